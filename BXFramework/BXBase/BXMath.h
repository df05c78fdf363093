// Lookup tables for the game's per-update geometry: sine and cosine per whole degree in 16.16 fixed
// point and a 33 x 33 direction grid, so that replayed battles compute the same angles everywhere.
#pragma once

#include <cstdint>

struct BXMath {
    static constexpr int ANGLE_GRID = 16; // the direction grid spans -16..16 on both axes

    // Fills the three tables; the application calls it once from its default onInit.
    void init();

    // Direction of (dx, dy) in whole degrees 0..359 with y downwards: 90 points down the
    // screen, 270 up. Quantised to the 33 x 33 grid; (0, 0) gives 90.
    int calcAngle(int nDX, int nDY) const;
    // Integer square root of a value >= 0.
    static int calcSqrt(int nValue);

    int m_nSin[361];  // index = whole degrees 0..360, 65536 = 1.0
    int m_nCos[361];  // index = whole degrees 0..360, 65536 = 1.0
    int m_nAngle[2 * ANGLE_GRID + 1][2 * ANGLE_GRID + 1]; // [dy + 16][dx + 16], degrees 0..359
};
