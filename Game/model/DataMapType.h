// One campaign map: its display name, its place on the world map and the maps it requires.
#pragma once

#include <cstdint>

#include "BXPoint.h"
#include "BXString.h"

class DataMapType {
public:
    enum { MAX_REQ = 3 }; // at most two required maps can be listed

    DataMapType() = default;

    // Position (100, 100), no required maps.
    void init();
    // Appends a required map; a third one is a programming error.
    void addReq(int nMap);
    bool hasReq(int nMap) const;

    BXString m_strName;
    BXPoint m_WorldPos;          // marker position, world-map pixels
    int32_t m_nReq[MAX_REQ] = {}; // map numbers that must have been won; the first m_nReqCount count
    int32_t m_nReqCount = 0;
};
