// The root of the fixed type tables: the forty enemy types, the nine maps and the speed names.
#pragma once

#include "BXString.h"
#include "model/DataMapType.h"
#include "model/DataWalkerType.h"

class DataType {
public:
    enum { WALKER_TYPE_COUNT = DataWalkerType::TYPE_COUNT, MAP_COUNT = 9, MOVE_SPEED_COUNT = 9, ATTACK_SPEED_COUNT = 7 };
    // Campaign map numbers.
    enum { MAP_DARIVIRUVO, MAP_CLOUDPASS, MAP_MARSHWOOD, MAP_SILVERKEEP, MAP_BREEWICH, MAP_GARDBRIDGE, MAP_TARNWOOD,
           MAP_HELEGOM, MAP_SIRIA };

    // Builds every table; nothing in it changes afterwards except the enemy sheets' pointers.
    DataType();
    virtual ~DataType() = default;
    DataType(const DataType&) = delete;
    DataType& operator=(const DataType&) = delete;

    // Speeds outside the lists take the nearest name: 1 or less "crawling", 9 or more "blazing".
    const char* getMoveSpeedName(int nSpeed) const;
    // 0 or less "very slow", 6 or more "dominating".
    const char* getAttackSpeedName(int nSpeed) const;

    DataWalkerType m_WalkerTypes[WALKER_TYPE_COUNT]; // by enemy type number 0-39
    DataMapType m_MapTypes[MAP_COUNT];               // by map number 0-8
    BXString m_strMoveSpeedNames[MOVE_SPEED_COUNT];  // speeds 1-9
    BXString m_strAttackSpeedNames[ATTACK_SPEED_COUNT]; // speeds 0-6

private:
    void buildWalkerTypes();
    void buildMapTypes();
};
