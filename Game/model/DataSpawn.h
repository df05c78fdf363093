// One spawn animation in progress (falling, rising, appearing or released enemy); the spawn engine
// moves it and creates the enemy when it ends.
#pragma once

#include "BXPoint.h"
#include "BXRect.h"

class BXImage;

struct DataSpawn {
    enum { STATE_FALLING = 1, STATE_RISING = 3, STATE_APPEARING = 5 };

    BXPoint m_Pos;              // map pixels
    BXRect m_Src;               // sprite cell of the frame shown
    BXImage* m_pImage = nullptr;// borrowed: the enemy type's sprite sheet
    BXPoint m_Velocity;         // pixels per update; x is always 0
    BXPoint m_StartPos;
    BXPoint m_Offset;           // the frame's drawing offset
    bool m_bFacing = false;     // faces right
    int m_nTargetY = 0;         // falling: landing y; released: the frame's height
    int m_nMultiply = 0;        // falling: the type's fall-speed limit
    bool m_bNewWave = false;
    int m_nStartDelay = 0;      // updates before the animation starts
    int m_nCounter = 0;
    int m_nExtra = 0;           // released enemies: the releaser's argument
    int m_nState = 0;           // STATE_*; the engine moves it on
    int m_nPath = 0;            // where the enemy will walk from
    int m_nPathIdx = 0;
    int m_nType = 0;            // the enemy to create
    int m_nLevel = 0;
    int m_nHPDelta = 0;         // tenths
};
