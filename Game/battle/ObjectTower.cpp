// ObjectTower: the slot's lifecycle (build, advance, upgrade, sale, destruction), the sell value,
// Industrious upgrades, voices, touches and the drawing of the site and the building.
#include "battle/ObjectTower.h"

#include "BXAssert.h"
#include "BXForm.h"
#include "BXGraphics.h"
#include "battle/ObjectTrap.h"
#include "battle/TowerUI.h"
#include "model/AbilityBits.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/DataTowerUnit.h"
#include "model/Res.h"

#include <algorithm>
#include <cstdio>

namespace {
enum { SOUND_BUILD = 40, SOUND_SELL = 41, SOUND_UPGRADE = 42 };
enum { RES_ARCHMAGE_BANNER = 49, RES_LAST_LEVEL_BANNER = 48 };
constexpr int GLINT_STEP = 48; // pixels between the building site's glint pictures

// Pairs an index for Res::getRect() with the pixels added to the building's y.
struct Building {
    int nRect;
    int nOffsetY;
};

// Types that share a case share one picture. A type without a case, such as 4 or 20, gets
// rectangle 30 with no offset, so a new type draws that picture until it is given a case here.
Building buildingOf(int nType)
{
    switch (nType) {
    case 0: case 1: case 2: case 3: return {34, 1};
    case 5: case 6: return {33, 1};
    case 11: case 14: case 19: return {29, 0};
    case 12: case 13: return {32, 1};
    case 15: case 16: case 17: case 18: return {31, 0};
    case 21: return {39, 0};
    case 24: return {46, 2};
    default: return {30, 0};
    }
}

} // namespace

// The cases name just the ranged, magic and mounted types. Any other type from 0 up is melee by
// default, so a new shooter or caster fights hand to hand until it is listed.
int ObjectTower::attackClassOf(int nType)
{
    switch (nType) {
    case 1: case 11: case 12: case 13: case 14: case 19: return ATTACK_RANGED;
    case 3: case 15: case 16: case 17: case 18: return ATTACK_MAGIC;
    case 2: case 7: case 8: case 9: return ATTACK_MOUNTED;
    default: return nType < 0 ? ATTACK_NONE : ATTACK_MELEE;
    }
}

ObjectTower::ObjectTower(BXForm* pForm, DataGame* pDataGame, DataTower* pTower, TowerUI* pTowerUI,
                         BXImage* pUIImage, BXImage* pUnitImage)
    : BXObject(pForm)
    , m_pUIImage(pUIImage)
    , m_pUnitImage(pUnitImage)
    , m_pData(pTower)
    , m_pDataGame(pDataGame)
    , m_pTowerUI(pTowerUI)
{
    addToDrawLayer(0, true);
    m_pData->m_nKills = 0;
    m_pData->m_nCoins = 0;
    // A type outside the table leaves m_pType null. The other methods test that pointer, not
    // m_nType, to tell an empty slot from a guild.
    if (m_pData->m_nType >= 0 && m_pData->m_nType < DataTowerType::TYPE_COUNT)
        m_pType = &m_pDataGame->m_TowerTypes[m_pData->m_nType];
    // The glint clock starts at a random negative count, so that the slots of a map do not glint
    // together.
    m_nSlotSparkle = random(-900, 0);
    setBuildingRect();
    if (m_pType != nullptr) {
        addToDrawLayer(2, false);
        // Every unit of a preset guild is marked unused first, so that the call below starts it
        // inside with the step-out delay, whatever the record held.
        clearUnusedUnits(0);
    }
    adjustTowerUnitCount();
}

BattleHost& ObjectTower::host() const { return m_pDataGame->host(); }
Data& ObjectTower::data() const { return m_pDataGame->data(); }
int ObjectTower::random(int nLow, int nHigh) const { return m_pDataGame->randomIn(nLow, nHigh); }

DataTowerUnit& ObjectTower::unit(int n) const
{
    return m_pData->m_Units[n];
}

int ObjectTower::level() const
{
    // The stored level is clamped so that it can index the type's per-level tables.
    return std::clamp(m_pData->m_nLevel, 0, DataTowerType::MAX_LEVEL - 1);
}

int ObjectTower::unitCount() const
{
    // The table's count is capped at UNITS because the callers use it as the bound of loops over
    // the arrays of three units.
    return m_pType == nullptr ? 0 : std::clamp<int>(m_pType->m_nUnitCount[level()], 0, UNITS);
}

void ObjectTower::getPos(int& x, int& y)
{
    x = m_pData->m_Pos.m_nX;
    y = m_pData->m_Pos.m_nY;
}

void ObjectTower::setBuildingRect()
{
    if (m_pType == nullptr) {
        m_TexRect.set(0, 0, 0, 0);
        m_nTexOffsetY = 0;
        return;
    }
    const Building b = buildingOf(m_pData->m_nType);
    m_TexRect = host().getRes().getRect(b.nRect);
    m_nTexOffsetY = b.nOffsetY;
}

// Callers pass the unit count of the old type and level, before changing either. When an upgrade
// goes from two units to three, clearUnusedUnits(2) resets the third record, and the new unit then
// starts inside instead of resuming an old order.
void ObjectTower::clearUnusedUnits(int nFrom)
{
    for (int i = nFrom; i < UNITS; ++i) {
        unit(i).m_nTodo = DataTowerUnit::TODO_NOT_USED;
        unit(i).m_nAnim = 0;
        unit(i).m_nAnimFrame = 0;
    }
}

// Brings the units in line with the current type and level, so m_pType and m_nLevel must be set
// before the call. Units inside wait to step out, and units outside are called back in first. With
// an empty slot the loop does nothing, and just the attack class and the voice counters are reset.
void ObjectTower::adjustTowerUnitCount()
{
    const int n = unitCount();
    for (int i = 0; i < n; ++i) {
        DataTowerUnit& u = unit(i);
        if (u.m_nTodo <= DataTowerUnit::TODO_INSIDE) {
            u.m_nKillerSerial = -1;
            // The path index starts below zero as the waiting time: -30 stands for 30 ticks before
            // the unit steps out.
            u.m_nPathIdx = -STEP_OUT_DELAY;
            u.m_nTodo = DataTowerUnit::TODO_INSIDE;
            m_nShowUnitHP[i] = 0;
        } else {
            u.m_nTodo = DataTowerUnit::TODO_GO_INSIDE;
            u.m_nTodoParam1 = u.m_nSide;
            u.m_nTodoParam2 = 0;
            u.m_nTodoParam3 = 0;
            u.m_nTodoParam4 = 0;
            // The fifth parameter carries the wait once the unit is back inside, here
            // REFRESH_TIME. A death uses the same order with RESPAWN_TIME.
            u.m_nTodoParam5 = REFRESH_TIME;
            // The targets belong to the fight that is broken off, so a unit walking home must not
            // keep them.
            u.m_pTarget[0] = u.m_pTarget[1] = u.m_pTarget[2] = nullptr;
            setAnim(i, DataTowerType::ANIM_WALK);
        }
    }
    m_nAttackClass = m_pType == nullptr ? ATTACK_NONE : attackClassOf(m_pData->m_nType);
    m_nVoiceCycles = 0;
    m_nNextChatter = random(120, 480);
}

// Serves both a build on an empty slot and the advance of a guild whose stored level is 4 to
// another type. Either way the guild starts again at level 0. An illegal request returns before
// anything is changed or paid.
void ObjectTower::buildTower(int nUnitType, bool bFree)
{
    // A restored game is outside input: a build the slot cannot carry out is skipped.
    const bool bLegal = (m_pType == nullptr && m_pData->m_nType == DataTowerType::EMPTY) ||
                        (m_pType != nullptr && m_pData->m_nLevel == 4);
    if (!bLegal || nUnitType < 0 || nUnitType >= DataTowerType::TYPE_COUNT)
        return;
    // A guild advanced to another stands in the units' layer already. The screen sorts that layer
    // through a chain in the actors, where an actor standing twice would link to itself.
    if (m_pType == nullptr)
        addToDrawLayer(2, false);
    // This must run before the type and level change, since unitCount() reads both. On an empty
    // slot the count is 0 and all three units are reset.
    clearUnusedUnits(unitCount());
    m_pData->m_nType = nUnitType;
    m_pData->m_nLevel = 0;
    m_pType = &m_pDataGame->m_TowerTypes[nUnitType];
    // A free build must not be turned into gold. If the type sells for 60 at level 0, 60 is added
    // to the deduction, and getSellValue() gives 60 - 60 = 0.
    if (bFree)
        m_nSellAdjust += m_pType->getSellValue(0);
    else
        m_pDataGame->decGold(m_pType->m_nCost[0]);
    adjustTowerUnitCount();
    setBuildingRect();
    m_pDataGame->calcTowerSpecial();
    host().playSound(SOUND_BUILD);
    m_nPendingVoice = VOICE_BUILT;
    m_pDataGame->tracker().track(m_pType->m_nTrackID);
}

void ObjectTower::upgradeTower(bool bFree)
{
    // Levels count from 0, so m_nLevel + 1 is the index of the next one and must lie below both
    // limits. With a most of 5 levels, level 3 can rise to 4, and level 4 is refused.
    if (m_pType == nullptr || m_pData->m_nLevel + 1 >= std::min<int>(m_pType->m_nMaxLevel, DataTowerType::MAX_LEVEL))
        return;
    clearUnusedUnits(unitCount());
    const int nOld = m_pData->m_nLevel;
    ++m_pData->m_nLevel;
    // Just the gain in value is deducted. If a free upgrade lifts the sell value from 100 to 160,
    // the deduction grows by 60 and the guild still sells for 100.
    if (bFree)
        m_nSellAdjust += m_pType->getSellValue(m_pData->m_nLevel) - m_pType->getSellValue(nOld);
    else
        m_pDataGame->decGold(m_pType->m_nCost[m_pData->m_nLevel]);
    adjustTowerUnitCount();
    m_pDataGame->calcTowerSpecial();
    // The abilities are read after calcTowerSpecial(), at the new level. The null test keeps the
    // guild to one trap through later upgrades.
    if (m_pTrap == nullptr && (m_pData->m_nSpecial & Special::BUILD_TRAP) != 0)
        m_pTrap = new ObjectTrap(getOwner(), m_pUIImage, m_pDataGame, m_pData, m_pData->m_Pos.m_nX,
                                 m_pData->m_Pos.m_nY);
    host().playSound(SOUND_UPGRADE);
    // The last level's voice replaces whatever is waiting. An ordinary upgrade leaves a waiting
    // build voice in place, so a guild upgraded before its first unit steps out still speaks as
    // newly built.
    if (m_pData->m_nLevel + 1 == m_pType->m_nMaxLevel)
        m_nPendingVoice = VOICE_LAST_LEVEL;
    else if (m_nPendingVoice != VOICE_BUILT)
        m_nPendingVoice = VOICE_UPGRADED;
}

// Common end of a sale and a destruction. Just the sale returns gold and costs score, while the
// slot is cleared in the same way. The slot must hold a guild, which both callers check.
void ObjectTower::empty(bool bSold)
{
    // The refund has to come first: the track ID, the sell value and the level's price are read
    // through m_pType, which is cleared below.
    if (bSold) {
        m_pDataGame->tracker().trackDec(m_pType->m_nTrackID);
        m_pDataGame->addGold(getSellValue());
        m_pDataGame->decScore(data().calcScore(3000));
    }
    // buildTower() joins this layer whenever m_pType is null, so the slot has to leave it as the
    // pointer is cleared, or the next build would enter it twice.
    removeFromDrawLayer(2);
    m_pData->m_nType = DataTowerType::EMPTY;
    m_pType = nullptr;
    m_pData->m_nKills = 0;
    m_pData->m_nCoins = 0;
    m_nSellAdjust = 0;
    adjustTowerUnitCount();
    setBuildingRect();
    m_pDataGame->calcTowerSpecial();
    if (m_pTrap != nullptr) {
        // The form owns the trap, so it is marked finished and not deleted here. Dropping the
        // pointer lets a later guild on the slot make its own.
        m_pTrap->m_bFinished = true;
        m_pTrap = nullptr;
    }
    // A guild crushed on its slot is heard as a sale is.
    host().playSound(SOUND_SELL);
    m_nPendingVoice = -1;
}

void ObjectTower::sellTower()
{
    if (m_pType == nullptr)
        return;
    empty(true);
}

void ObjectTower::destroyTower()
{
    if (m_pType == nullptr)
        return;
    empty(false);
}

int ObjectTower::getSellValue() const
{
    BX_ASSERT(m_pType);
    // Deductions can exceed the type's value, since addToSellValue() adds to them too. A value of
    // 100 with 140 deducted sells for 0, never for a negative sum.
    return std::max(0, m_pType->getSellValue(level()) - m_nSellAdjust);
}

// Kill points are spent like gold on the next level's cost, as many times as they suffice. With
// 140 points and costs of 50 and 80 ahead, the guild rises twice and keeps 10.
void ObjectTower::checkIndustrious()
{
    if (m_pType == nullptr || (m_pData->m_nSpecial & Special::INDUSTRIOUS) == 0)
        return;
    // The two level limits repeat those of upgradeTower(). Were they looser here, points would be
    // taken for an upgrade that is then refused.
    while (m_pType != nullptr && m_pData->m_nLevel + 1 < m_pType->m_nMaxLevel &&
           m_pData->m_nLevel + 1 < DataTowerType::MAX_LEVEL &&
           m_pData->m_nKills >= m_pType->m_nCost[m_pData->m_nLevel + 1]) {
        // The points are taken before the upgrade, because upgradeTower() raises m_nLevel and the
        // same index would then name the cost after this one.
        m_pData->m_nKills -= m_pType->m_nCost[m_pData->m_nLevel + 1];
        // The menu's buttons are set up from the slot's record when the focus is gained, so the
        // focus is given up before the level changes under them.
        if (isInFocus())
            BXObject::removeFocus();
        upgradeTower(true);
    }
}

void ObjectTower::getAngryStat(char* pText) const
{
    pText[0] = 0;
    const int n = unitCount();
    int nLen = 0;
    for (int i = 0; i < n; ++i) {
        const DataTowerUnit& u = unit(i);
        const char* pSep = i == 0 ? "" : "/";
        // A unit inside shows as a dash. Otherwise rage is shown in units of 25, rounded to the
        // nearest: 300 gives 312 / 25 = 12, and 12 gives 24 / 25 = 0.
        if (u.m_nTodo <= DataTowerUnit::TODO_INSIDE)
            nLen += std::snprintf(pText + nLen, 16, "%s-", pSep);
        else
            nLen += std::snprintf(pText + nLen, 16, "%s%d", pSep, (u.m_nRage + 12) / 25);
    }
}

// Both results stay 0 when there is no further level, so nNeeded of 0 means that no upgrade is
// left. The Industrious ability itself is not tested here.
void ObjectTower::getKillForUpgradeStat(int& nKills, int& nNeeded) const
{
    nNeeded = 0;
    nKills = 0;
    if (m_pType != nullptr && m_pData->m_nLevel + 1 < m_pType->m_nMaxLevel &&
        m_pData->m_nLevel + 1 < DataTowerType::MAX_LEVEL) {
        nKills = m_pData->m_nKills;
        nNeeded = m_pType->m_nCost[m_pData->m_nLevel + 1];
    }
}

void ObjectTower::playVoice(int nKind)
{
    if (m_pData->m_nType >= 0)
        host().playVoice(m_pData->m_nType, m_pData->m_Pos.m_nX, m_pData->m_Pos.m_nY, nKind);
}

// Returns 0 for a hit and -1 for a miss. A mirrored slot, or one that already has the focus, does
// not answer. With bAct false the touch is tested without taking the focus.
int ObjectTower::onMouseDown(int x, int y, bool bAct)
{
    if (m_pData->m_nMirrorX != 0 || isInFocus())
        return -1;
    const BXPoint& p = m_pData->m_Pos;
    if (x < p.m_nX - 50 || x >= p.m_nX + 50 || y < p.m_nY - 96 || y > p.m_nY)
        return -1;
    if (bAct)
        setFocus();
    return 0;
}

void ObjectTower::onFocus(bool bGained)
{
    // Slots made without a menu (hand-built battles of the tests) take the focus without one.
    if (bGained) {
        if (m_pTowerUI != nullptr)
            m_pTowerUI->initButtons(m_pData);
        if (m_pType != nullptr) {
            bool bVoice = false;
            // A Baby Ogre guild answers only while all its units stand still. Other guilds answer
            // as soon as one unit is out and not on its way in.
            if (m_pData->m_nType == DataTowerType::BABY_OGRE) {
                bVoice = true;
                for (int i = 0; i < unitCount(); ++i)
                    bVoice = bVoice && unit(i).m_nTodo == DataTowerUnit::TODO_STAND;
            } else {
                for (int i = 0; i < unitCount(); ++i)
                    bVoice = bVoice || unit(i).m_nTodo > DataTowerUnit::TODO_GO_INSIDE;
            }
            if (bVoice)
                playVoice(VOICE_SELECTED);
        }
        if (m_pTowerUI != nullptr)
            addToDrawLayer(3, false);
    } else if (m_pTowerUI != nullptr) {
        removeFromDrawLayer(3);
        // The choice is asked for before releaseButtons() is called, and the closing sound is kept
        // for a menu left with nothing chosen.
        if (!m_pTowerUI->wasSelected())
            host().playSound(SOUND_MENU_CLOSED);
        m_pTowerUI->releaseButtons(m_pData);
    }
}

bool ObjectTower::onUpdate(int /*nElapsed*/)
{
    // The glint runs while the clock goes from 0 to 39, then the clock falls back to a random
    // negative count, a pause of about 150 to 900 updates.
    if (++m_nSlotSparkle > 39)
        m_nSlotSparkle = random(-900, -150);
    if (m_pType != nullptr) {
        for (int i = 0; i < unitCount(); ++i)
            onUpdateUnit(i);
        if (m_pTowerUI != nullptr && isInFocus() && m_pDataGame->m_nTurnCounter % 4 == 0)
            m_pTowerUI->updateInfoText();
    }
    return true;
}

// Layer 0 holds the site or the building with its banner, layer 2 the units, and layer 3 the menu
// while the slot has the focus.
void ObjectTower::onDraw(BXGraphics* pGraphics, int /*x*/, int /*y*/, int nLayer)
{
    const Res& res = host().getRes();
    const BXPoint& p = m_pData->m_Pos;
    const int nMirrorX = m_pData->m_nMirrorX;
    if (nLayer == 0) {
        if (m_pType == nullptr) {
            const BXRect& r = res.getRect(Res::RES_BUILDING_SITE);
            int f = 0;
            if (m_nSlotSparkle >= 0) {
                // Each glint picture lasts four updates, and the strip is played forth and back.
                // Clock 20 gives picture 5, clock 28 gives 7 and so 10 - 7 = 3, and clock 39 gives
                // 1.
                f = m_nSlotSparkle >> 2;
                if (f > 5)
                    f = 10 - f;
            }
            pGraphics->drawImageAutoMirror(m_pUIImage, p.m_nX - r.m_nWidth / 2, p.m_nY + 5 - r.m_nHeight,
                                           r.m_nX + GLINT_STEP * f, r.m_nY, r.m_nWidth, r.m_nHeight, nMirrorX);
            return;
        }
        const BXRect& r = m_TexRect;
        const int bx = p.m_nX - r.m_nWidth / 2;
        const int by = p.m_nY + m_nTexOffsetY - r.m_nHeight;
        pGraphics->drawImageAutoMirror(m_pUIImage, bx, by, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight, nMirrorX);
        BXRect d;
        int dx = bx + 30;
        // The first match wins: the Archmage's banner at any level, then the banner of level 5,
        // then the digits, where level 1 is frame 0. At level 0 heroes fly a flag, and other
        // guilds show nothing more.
        if (m_pData->m_nType == DataTowerType::ARCHMAGE) {
            d = res.getRect(RES_ARCHMAGE_BANNER);
        } else if (m_pData->m_nLevel == 5) {
            d = res.getRect(RES_LAST_LEVEL_BANNER);
        } else if (m_pData->m_nLevel >= 1) {
            d = res.getFrameRect(Res::RES_LEVEL_DIGITS, m_pData->m_nLevel - 1);
        } else if (m_pData->m_nType < DataTowerType::HERO_COUNT) {
            // The flag changes every four turns through pictures 0, 1, 2, 1, so three pictures
            // make a swing of sixteen turns.
            int f = (m_pDataGame->m_nTurnCounter & 15) >> 2;
            if (f == 3)
                f = 1;
            d = res.getRect(Res::RES_HERO_FLAG + f);
            dx = bx;
        } else {
            return;
        }
        const int dy = by - d.m_nHeight;
        // The banner is drawn unmirrored so that its digits stay readable, and only its place is
        // reflected. With nMirrorX 960, dx 130 and width 20 it lands at 810.
        if (nMirrorX != 0)
            dx = nMirrorX - dx - d.m_nWidth;
        if (pGraphics->isVisible(dx, dy, d.m_nWidth, d.m_nHeight))
            pGraphics->drawImage(m_pUIImage, dx, dy, d);
        return;
    }
    if (nLayer == 2) {
        if (m_pType == nullptr)
            return;
        for (int i = 0; i < unitCount(); ++i)
            drawUnit(pGraphics, i);
    }
    if (nLayer == 3 && m_pTowerUI != nullptr && isInFocus())
        m_pTowerUI->onDrawMapUI(pGraphics);
}
