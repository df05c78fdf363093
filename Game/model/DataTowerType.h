// One guild (unit) type: cost, per-level fighting values, ability bits and animations.
#pragma once

#include <cstdint>
#include <span>

#include "model/AbilityBits.h"
#include "BXPoint.h"
#include "BXRect.h"
#include "BXString.h"

class DataTowerType {
public:
    // Unit type numbers; the unnamed ones (0-2 the warrior, archer and cavalry heroes, 6 Barog,
    // 13 Orrin) are used by number.
    enum {
        EMPTY = -1,
        HERO_MAGE = 3,
        WARRIOR = 4,
        BERSERKER = 5,
        KNIGHT = 7,
        CAVALRY = 8,
        AMAZON = 9,
        PALADIN = 10,
        ARCHER = 11,
        RANGER = 12,
        SNIPER = 14,
        MAGE = 15,
        ARCHMAGE = 16,
        MAGE_SUN = 17,
        MAGE_MOON = 18,
        ELF = 19,
        DWARF = 20,
        HALFLING = 21,
        GNOME = 22,
        LIZARDMAN = 23,
        BABY_OGRE = 24,
    };

    enum {
        TYPE_COUNT = 25,
        HERO_COUNT = 4, // types 0-3
        MAX_LEVEL = 6,  // levels 0-5; the sixth only after the ultimate effect
        MAX_RECT = 20,
        MAX_FRAMES = 160,
        ANIM_COUNT = 4,
    };

    // Animations; the attack animation's length is the time between two blows, in ticks.
    enum { ANIM_STAND = 0, ANIM_STANDBY = ANIM_STAND, ANIM_WALK = 1, ANIM_IDLE = 2, ANIM_ATTACK = 3 };

    // Build groups (m_nGroup).
    enum { GROUP_HUMAN = 0, GROUP_EMBASSY = 1, GROUP_SUN_MOON = 2 };

    DataTowerType() = default;

    // Builds all 25 types from the fixed table, animations included. Every battle state keeps its
    // own copy and rebuilds it before each battle, so profile changes never outlive a battle.
    static void loadTable(std::span<DataTowerType, TYPE_COUNT> types);

    void init(const char* pName, const char* pPossessive, int nTrackID);

    // Call setBasicUnitTotalCost before setCost: the totals include the basic guild's cost.
    void setBasicUnitTotalCost(int nCost) { m_nBasicUnitTotalCost = static_cast<int16_t>(nCost); }
    void setCost(int nCost);
    void setCostAsPercentage(int nPercent);
    void addCost(int nDelta);

    void setRadius(int nRadius, int nStep);
    void addRadius(int nDelta);

    // n units at levels 0-1; n + 1 at levels 2-5 when bExtra.
    void setUnitCount(int nCount, bool bExtra);
    // Levels 0-3 get a, b, c, d; levels 4-5 get e.
    void setUnitCount(int nA, int nB, int nC, int nD, int nE);

    void setSpeed(int nMove, int nAttack);
    void addWalkspeed(int nDelta) { m_nMoveSpeed = static_cast<int16_t>(m_nMoveSpeed + nDelta); }

    // v is the shown rating; level k holds b + (k b + 2) / 4 with b = 10 v.
    void setAttack(int nValue);
    void setHP(int nValue);
    void setArmor(int nValue);
    void setResist(int nValue);

    // Add 10 v at every level.
    void addAttack(int nValue);
    void addMaxHP(int nValue);
    void addArmor(int nValue);
    void addResist(int nValue);

    // a..e go to levels 0..4; level 5 then mirrors level 4.
    void addSpecial(uint32_t nA, uint32_t nB, uint32_t nC, uint32_t nD, uint32_t nE);
    void removeSpecial(uint32_t nA, uint32_t nB, uint32_t nC, uint32_t nD, uint32_t nE);
    void addSpecial2(uint32_t nA, uint32_t nB, uint32_t nC, uint32_t nD, uint32_t nE);

    // Appends nCount cells of w x h, laid side by side from (x, y), to animation nAnim, each shown
    // for nRepeat ticks. Inset cells drop their top and left pixel row (and shift the offset to
    // match); cells equal to one already stored, offset included, reuse its index.
    void addAnimSet(int nAnim, int nX, int nY, int nWidth, int nHeight, int nOffsetX, int nOffsetY, int nCount,
                    int nRepeat, bool bInset);

    // Gold returned when a guild of this level is sold: three quarters of what it cost, rounded.
    int getSellValue(int nLevel) const;

    // Profile skills and items, applied per battle.
    void applyCombatSkill(int nSkill);
    void applySorcerySkill(int nSkill);
    void applyInfantrySkill(int nPercent);
    void applyBowmenSkill(int nPercent, bool bKeepRadius);
    void applyMageSkill(int nPercent, bool bWithRadius);
    // Opens the sixth level. Applies to this type only.
    void applyUltimateEffect(bool bExtraUnit, bool bDoubleAttack, bool bResist);
    // The Tahl-Asel artefact: this (hero) type gets attack and Golem Slayer, and the player's
    // berserker family and embassy guilds in playerTypes get the ultimate effect.
    void addTahlAsel(std::span<DataTowerType, TYPE_COUNT> playerTypes);

    BXString m_strName;
    BXString m_strPossessive;
    int16_t m_nCost[MAX_LEVEL] = {};      // gold to build (0) and to upgrade to level k
    int16_t m_nTotalCost[MAX_LEVEL] = {}; // gold invested up to level k, basic guild included
    int16_t m_nUnitCount[MAX_LEVEL] = {};
    int32_t m_nAttack[MAX_LEVEL] = {}; // tenths; also the spell power of magic units
    int16_t m_nRadius[MAX_LEVEL] = {}; // map pixels
    int32_t m_nHP[MAX_LEVEL] = {};     // tenths
    int32_t m_nArmor[MAX_LEVEL] = {};  // tenths
    int32_t m_nResist[MAX_LEVEL] = {}; // tenths
    bool m_bAvailable = false;         // may be built or advanced to in this battle
    int16_t m_nMinRadius = 0;          // archers' minimum attack distance, map pixels
    int16_t m_nMoveSpeed = 0;          // path points per tick
    int16_t m_nAttackSpeed = 0;        // class 0-6, see DataType::getAttackSpeedName
    int16_t m_nBasicUnitTotalCost = 0; // cost of the basic guild this one advances from, 0 for basic
    bool m_bHero = false;
    uint32_t m_nSpecial[MAX_LEVEL] = {};
    uint32_t m_nSpecial2[MAX_LEVEL] = {};
    int m_nGroup = GROUP_HUMAN;
    int m_nTrackID = 0; // statistics counter of guilds of this type
    BXPoint m_HeadOffset;
    bool m_bWander = false; // idle units stroll about
    BXRect m_Rect[MAX_RECT];     // cells in the soldiers image
    BXPoint m_Offset[MAX_RECT];  // drawing offset of each cell from the unit's position
    uint8_t m_nFrame[ANIM_COUNT][MAX_FRAMES] = {}; // cell index shown at each tick of an animation
    uint8_t m_nFrameCount[ANIM_COUNT] = {};        // ticks per animation; attack = ticks between blows
    int m_nRectCount = 0;
    int m_nColor = 0;       // tint 0xRRGGBB, 0 = none
    bool m_bLocked = false; // can be neither upgraded, advanced nor sold
    int m_nMaxLevel = 5;    // levels reachable: 5 (0-4), 6 after the ultimate effect
};
