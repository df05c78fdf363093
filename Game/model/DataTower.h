// One guild slot of a battle: its place, guild, level, abilities and potion.
#pragma once

#include "BXPoint.h"
#include "model/DataTowerUnit.h"

#include <cstdint>

struct TowerPath;
class TowerActor;

class DataTower {
public:
    BXPoint m_Pos;             // map pixels
    int m_nType = -1;          // unit type 0-24, or -1 (empty)
    int m_nLevel = 0;          // 0-5
    TowerPath* m_pPath = nullptr; // borrowed; the slot template's branches, owned by Data
    int m_nMirrorX = 0;        // mirror axis of the duel opponent's slots; 0 for the player's
    uint32_t m_nSpecial = 0;   // ability bits of the type at this level, with granted bits
    uint32_t m_nSpecial2 = 0;
    int m_nPotionKind = 0;     // potion code held, 0 = none
    int m_nPotionQty = 0;      // doses left
    TowerActor* m_pObject = nullptr; // borrowed; owned by the battle screen
    int m_nKills = 0;
    int m_nCoins = 0;
    DataTowerUnit m_Units[3];  // the guild's units; those the level does not have are not used
};
