// One enemy type: per-level fighting values, speeds, ability bits, rewards and animations.
#pragma once

#include <cstdint>

#include "model/AbilityBits.h"
#include "BXPoint.h"
#include "BXRect.h"
#include "BXString.h"

class BXImage;

class DataWalkerType {
public:
    enum { TYPE_COUNT = 40 };
    // Enemy type numbers with names of their own; the others are used by number.
    enum { BALOON_GOBLIN = 23, BALOON_GOBLIN_ELITE = 24, BANSHEE = 38, BANSHEE_ELITE = 39 };

    enum {
        MAX_LEVEL = 10, // enemy levels 0-9
        MAX_RECT = 35,
        MAX_FRAMES = 80,
        ANIM_COUNT = 5,
        STANDBY_DURATION = 16, // steps of every type's standing animation
    };
    enum { ANIM_STANDBY = 0, ANIM_WALK = 1, ANIM_IDLE = 2, ANIM_ATTACK = 3, ANIM_DEATH = 4 };

    DataWalkerType() = default;

    // Empties the type; a new type leaves a corpse unless told otherwise.
    void init(int nTrackID);
    void setRadius(int nBase, int nStep);
    void setSpeed(int nMove, int nAttack);
    // v is the shown rating; level k holds b + (k b + 2) / 4 with b = 10 v.
    void setAttack(int nValue);
    void setHP(int nValue);
    void setArmor(int nValue);
    void setSpellPower(int nValue);
    // Appends nCount cells of w x h laid side by side from (x, y) to animation nAnim, each shown
    // for nRepeat steps; see AnimStrip for inset cells and shared cells.
    void addAnimSet(int nAnim, int nX, int nY, int nWidth, int nHeight, int nOffsetX, int nOffsetY, int nCount,
                    int nRepeat, bool bInset);

    // Enemies with any of these cannot be poisoned.
    bool isPoisonImmune() const
    {
        return (m_nSpecial & Special::POISON_IMMUNE_MASK) != 0;
    }

    // Fighting values in tenths. The attack, armour and spell-power tables are 32 bits wide: the
    // strongest ogre magi reach attack ratings above 32767 at the higher levels.
    int32_t m_nAttack[MAX_LEVEL] = {};
    int16_t m_nRadius[MAX_LEVEL] = {}; // map pixels
    int32_t m_nHP[MAX_LEVEL] = {};
    int32_t m_nArmor[MAX_LEVEL] = {};
    int32_t m_nSpellPower[MAX_LEVEL] = {};
    int16_t m_nMoveSpeed = 0;   // 1-9, see DataType::getMoveSpeedName
    int16_t m_nAttackSpeed = 0; // 0-6, see DataType::getAttackSpeedName
    uint32_t m_nSpecial = 0;
    uint32_t m_nSpecial2 = 0;
    int32_t m_nGold = 0;  // paid for a kill
    int32_t m_nScore = 0; // score of a kill before the level factor
    int32_t m_nLives = 0; // lives taken at the gate above difficulty 3
    bool m_bFlying = false;     // airborne: drawn higher, out of melee reach (not the Flying bit)
    bool m_bLeaveCorpse = true; // the last death frame stays on the map
    int32_t m_nColor = 0;       // tint 0xRRGGBB, 0 = none
    int32_t m_nScale = 0;       // drawing scale in 1/256, 0 = natural size
    int32_t m_nRank = 0;        // 1-4; cowards attack rank 1 only
    int32_t m_nMultiply = 0;    // maximum falling speed in pixels per update, 0 = no limit
    int32_t m_nTrackID = 0;     // statistics counter of kills of this type
    BXPoint m_HeadOffset;
    BXImage* m_pImage = nullptr; // sprite sheet, borrowed; assigned by the battle screen
    BXString m_strName;
    BXRect m_Rect[MAX_RECT];    // distinct cells in the sprite sheet
    BXPoint m_Offset[MAX_RECT]; // offset of each cell's top-left corner from the enemy's position
    uint8_t m_nFrame[ANIM_COUNT][MAX_FRAMES] = {}; // cell index shown at each step of an animation
    uint8_t m_nFrameCount[ANIM_COUNT] = {};
    int32_t m_nRectCount = 0;
};
