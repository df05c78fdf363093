// The enemy type operations; the forty types themselves are built by DataType.
#include "model/DataWalkerType.h"

#include <algorithm>
#include <span>

#include "model/AnimStrip.h"
#include "BXAssert.h"
#include "model/LevelFormula.h"

// Resets an enemy type and expands single ratings into its per-level tables. init clears through
// the same setters that fill the type later, so it has to run before them or their values are
// lost. Attack, HP, armour and spell power share one growth formula, radius grows by a fixed step,
// and the two speeds hold for every level.
void DataWalkerType::init(int nTrackID)
{
    m_pImage = nullptr;
    // Only the counts are cleared; m_Rect, m_Offset and m_nFrame keep their old entries.
    std::fill(std::begin(m_nFrameCount), std::end(m_nFrameCount), uint8_t{0});
    m_nRectCount = 0;
    m_nGold = 0;
    m_nScore = 0;
    m_nLives = 0;
    m_nRank = 0;
    m_nColor = 0;
    m_nScale = 0;
    m_nMultiply = 0;
    m_HeadOffset.set(0, 0);
    setRadius(0, 0);
    setSpeed(0, 0);
    setArmor(0);
    setHP(0);
    setAttack(0);
    setSpellPower(0);
    m_nSpecial = 0;
    m_nSpecial2 = 0;
    m_bFlying = false;
    m_bLeaveCorpse = true;
    m_nTrackID = nTrackID;
}

void DataWalkerType::setRadius(int nBase, int nStep)
{
    // Level 0 gets nBase itself; a base of 10 with a step of 2 ends at 28 on level 9.
    for (int k = 0; k < MAX_LEVEL; k++)
        m_nRadius[k] = static_cast<int16_t>(nBase + k * nStep);
}

void DataWalkerType::setSpeed(int nMove, int nAttack)
{
    m_nMoveSpeed = static_cast<int16_t>(nMove);
    m_nAttackSpeed = static_cast<int16_t>(nAttack);
}

void DataWalkerType::setAttack(int nValue)
{
    fillLevels(std::span<int32_t>(m_nAttack), nValue);
}

void DataWalkerType::setHP(int nValue)
{
    // A rating of 3 gives 30 at level 0, 38 at level 1 and 98 at level 9.
    fillLevels(std::span<int32_t>(m_nHP), nValue);
}

void DataWalkerType::setArmor(int nValue)
{
    fillLevels(std::span<int32_t>(m_nArmor), nValue);
}

void DataWalkerType::setSpellPower(int nValue)
{
    fillLevels(std::span<int32_t>(m_nSpellPower), nValue);
}

void DataWalkerType::addAnimSet(int nAnim, int nX, int nY, int nWidth, int nHeight, int nOffsetX, int nOffsetY,
                                int nCount, int nRepeat, bool bInset)
{
    BX_ASSERT(nAnim >= 0 && nAnim < ANIM_COUNT);
    addStrip(
        AnimSheet{m_Rect, m_Offset, m_nRectCount, MAX_RECT, m_nFrame[nAnim], m_nFrameCount[nAnim], MAX_FRAMES},
        AnimStrip{nX, nY, nWidth, nHeight, nOffsetX, nOffsetY, nCount, nRepeat, bInset});
}
