// One scheduled enemy that falls onto the map, rises from the ground or appears on a path.
#pragma once

#include <cstdint>

struct DataSpecialSpawn {
    enum { KIND_FALLING = 0, KIND_RISING = 1, KIND_APPEARING = 2 };

    int m_nType = 0;         // enemy type
    int m_nLevel = 0;        // 0-9
    int m_nTime = 0;         // turn at which it spawns
    int m_nPos = 0;          // falling: map x; otherwise the point index on the path
    int m_nHPDelta = 0;      // tenths added to the type's HP before the HP formula
    bool m_bNewWave = false; // its arrival counts as a new attack group on the HUD
    int8_t m_nKind = 0;      // KIND_*
    int8_t m_nPath = 0;      // rising and appearing: the path
    int8_t m_nAnim = 0;      // rising: animation whose frame is shown
    int8_t m_nFrame = 0;     // rising: frame within it
    int16_t m_nY = 0;        // falling: lands below this map y; 0 = on the lowest point
};
