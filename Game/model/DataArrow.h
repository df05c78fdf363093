// One projectile or flying object over the battle map: arrow, straight arrow, lightning, ice bolt,
// meteor or dropped coin.
#pragma once

class DataTower;
class DataWalker;
class TowerActor;

struct DataArrow {
    enum : unsigned {
        FLAG_GREED = 0x2,
        FLAG_POISON = 0x4,
        FLAG_SLOW = 0x800,
        FLAG_AT_UNIT = 0x80000000u, // a meteor aimed at a guild unit: m_pTargetSlot is set
    };

    float m_fSteps = 0.0f;  // arcing: progress counting up from 0; others: steps left
    int m_nStartX = 0;      // start point; a meteor at a unit keeps the unit index here
    int m_nStartY = 0;
    int m_nTargetX = 0;
    int m_nTargetY = 0;
    int m_nDX = 0;          // aiming offset, movement per step, or a bolt's length
    int m_nDY = 0;
    DataWalker* m_pTarget = nullptr;      // borrowed target enemy; cleared when it is gone; null for coins
    TowerActor* m_pTargetSlot = nullptr;  // borrowed; a meteor at a guild unit (FLAG_AT_UNIT): the slot's actor
    DataTower* m_pTower = nullptr;        // borrowed; lightning: the casting slot
    int m_nX = 0;           // current point, map pixels
    int m_nY = 0;
    int m_nAngle = 0;       // degrees 0..359
    int m_nDamage = 0;      // tenths
    int m_nImage = 0;       // sprite table index
    int m_nStep = 0;        // animation frame
    unsigned m_nFlags = 0;  // FLAG_*
};
