// DataGame: the wave schedule as the map scripts and the freestyle generator build it, its
// stretch by difficulty, and the scheduler that turns it into enemies and spawn animations.
#include "model/DataGame.h"

#include "battle/BattleActors.h"
#include "BXAssert.h"
#include "BXRandom.h"
#include "model/ClampToInt.h"
#include "model/Data.h"
#include "model/DataSpawn.h"
#include "model/DataSpecialSpawn.h"
#include "model/DataType.h"
#include "model/DataWalker.h"
#include "model/WaveSchedule.h"
#include "battle/UnitPath.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
// Enemies released by these types multiply the gold of their group.
int splitFactor(int nType)
{
    if (nType == 15 || nType == 16)
        return 2;
    // addSpawnToWave multiplies count and unit gold by this factor, so 3 enemies of type 17 worth
    // 5 gold each are booked as 3 * 5 * 31 = 465.
    if (nType == 17 || nType == 18)
        return 31;
    if (nType == 19 || nType == 20)
        return 6;
    return 1;
}

// Single bosses that the hardest difficulties strengthen rather than double.
bool isLoneBossType(int nType)
{
    // Used by rescaleSchedule for groups of exactly one enemy: at difficulty 5 these types stay
    // single, at difficulty 6 they gain HP instead of company.
    switch (nType) {
    case 2: case 14: case 27: case 28: case 29: case 30:
        return true;
    default:
        return false;
    }
}

// Draws the random numbers a shower needs, guarding the empty ranges BXRandom cannot draw from.
int draw(BXRandom& random, int n)
{
    // An empty range yields 0 without advancing the generator, so a shower with a zero time range
    // consumes one number less per enemy.
    return n > 0 ? random.generate(n) : 0;
}

// Both bounds are forced into 0..65535 and the upper one is raised to the lower, so a reversed
// pair such as 80 and 20 draws from 80 to 80.
int draw(BXRandom& random, int nLow, int nHigh)
{
    nLow = std::clamp(nLow, 0, 65535);
    nHigh = std::clamp(nHigh, nLow, 65535);
    return random.generate(nLow, nHigh);
}

// rescaleSchedule multiplies the counts of wave groups but leaves the number of special spawns
// alone, so showers get their extra enemies here. The division rounds down: 5 enemies become 7 at
// difficulty 2 and 15 at difficulty 1 or below.
int showerCount(int nCount, int nDifficulty)
{
    if (nDifficulty <= 1)
        return nCount * 3;
    if (nDifficulty == 2)
        return nCount * 3 / 2;
    return nCount;
}

// A shower that finds no level stretch after this many draws leaves that enemy out.
constexpr int LEVEL_POINT_TRIES = 10000;
// The asserts in the addRisingToWave overloads spell this distance out as 60 and must change along
// with it.
constexpr int LEVEL_STRETCH = 60; // points before and after an accepted index
} // namespace

// Finds the group that addSpawnToWave has just written for the same w: with -1 it appended to the
// last wave, so the last group is meant; with an index it inserted at the front, so group 0 is
// meant. The setters below therefore belong right after the matching addSpawnToWave call, with the
// same w.
DataWave* DataGame::groupOf(int w, int& nGroup) const
{
    BX_ASSERT(m_Waves.size() > 0);
    if (w == -1) {
        DataWave* pWave = m_Waves.at<DataWave>(m_Waves.size() - 1);
        // A wave starts without groups until addSpawnToWave gives it one; without this check the
        // group index would be -1.
        BX_ASSERT(pWave->m_nSpawnCount > 0);
        nGroup = pWave->m_nSpawnCount - 1;
        return pWave;
    }
    BX_ASSERT(w >= 0 && w < m_Waves.size());
    nGroup = 0;
    return m_Waves.at<DataWave>(w);
}

// Waves have to be added in the order they come on, because checkForWave walks them by index and
// stops at the first one whose spawn time is not reached. The newest wave is also the one that
// special spawns and calls with w == -1 refer to.
void DataGame::addWave(int nAttackTime)
{
    DataWave* pWave = new DataWave();
    pWave->m_nAttackTime = nAttackTime;
    m_Waves.add(pWave);
}

// Writes one group into a wave and returns the gold its enemies are worth, including those
// released by splitting types. With w == -1 the group goes behind the others of the last wave;
// with an index it goes in front of the groups of that wave.
int DataGame::addSpawnToWave(int nType, int nCount, int nSpacing, int nLevel, int nPath, int w)
{
    const int walkerType = nType;
    const int level = nLevel;
    const int path = nPath;
    BX_ASSERT(level < DataWalkerType::MAX_LEVEL);
    BX_ASSERT(level >= 0 && walkerType >= 0 && walkerType < DataWalkerType::TYPE_COUNT);
    // The two balloon types are accepted on paths 0 and 1 only.
    BX_ASSERT((walkerType != DataWalkerType::BALOON_GOBLIN && walkerType != DataWalkerType::BALOON_GOBLIN_ELITE) ||
              path < 2);
    BX_ASSERT(path >= 0 && path < Data::PATH_COUNT);
    BX_ASSERT(m_Waves.size() > 0);

    DataWave* pWave = nullptr;
    int g = 0;
    if (w == -1) {
        pWave = m_Waves.at<DataWave>(m_Waves.size() - 1);
        BX_ASSERT(pWave->m_nSpawnCount < DataWave::MAX_SPAWNS_PER_WAVE);
        g = pWave->m_nSpawnCount;
    } else {
        BX_ASSERT(w >= 0 && w < m_Waves.size());
        pWave = m_Waves.at<DataWave>(w);
        BX_ASSERT(pWave->m_nSpawnCount + 1 < DataWave::MAX_SPAWNS_PER_WAVE);
        // Moves the groups up by one slot from the top down, so that no entry is overwritten
        // before it is copied. A group is spread over parallel arrays: a new per-group field needs
        // a line here and a start value below, or inserted groups would mix up their data.
        for (int i = pWave->m_nSpawnCount; i > 0; --i) {
            pWave->m_nWalkerType[i] = pWave->m_nWalkerType[i - 1];
            pWave->m_nCount[i] = pWave->m_nCount[i - 1];
            pWave->m_nSpacing[i] = pWave->m_nSpacing[i - 1];
            pWave->m_nLevel[i] = pWave->m_nLevel[i - 1];
            pWave->m_nPath[i] = pWave->m_nPath[i - 1];
            pWave->m_nSpawnDelay[i] = pWave->m_nSpawnDelay[i - 1];
            pWave->m_nAttackDelay[i] = pWave->m_nAttackDelay[i - 1];
            pWave->m_bPriority[i] = pWave->m_bPriority[i - 1];
            pWave->m_nHP[i] = pWave->m_nHP[i - 1];
            pWave->m_nSpawnHP[i] = pWave->m_nSpawnHP[i - 1];
            pWave->m_nFeatures[i] = pWave->m_nFeatures[i - 1];
        }
        g = 0;
    }
    ++pWave->m_nSpawnCount;

    const DataWalkerType& type = walkerTypeOf(nType);
    pWave->m_nWalkerType[g] = nType;
    pWave->m_nCount[g] = nCount;
    pWave->m_nSpacing[g] = nSpacing;
    pWave->m_nLevel[g] = nLevel;
    pWave->m_nPath[g] = nPath;
    pWave->m_nSpawnDelay[g] = 0;
    pWave->m_nAttackDelay[g] = 0;
    pWave->m_bPriority[g] = false;
    // HP is copied from the type's table at this level now, so a later change of type or level in
    // the group does not alter it by itself.
    pWave->m_nHP[g] = type.m_nHP[nLevel];
    pWave->m_nSpawnHP[g] = 0;
    pWave->m_nFeatures[g] = 0;
    return nCount * type.m_nGold * splitFactor(nType);
}

// Starts again from the table value of the group's present type and level, so a second call
// replaces the earlier delta instead of adding to it.
void DataGame::setSpawnModHP(int nDelta, int w)
{
    int g = 0;
    DataWave* pWave = groupOf(w, g);
    pWave->m_nHP[g] = walkerTypeOf(pWave->m_nWalkerType[g]).m_nHP[pWave->m_nLevel[g]] + nDelta;
}

// The first delay shifts the turn the enemies are created, the second the turn they attack;
// spawnMonster adds each to the times it derives from the wave's attack time.
void DataGame::setSpawnExtraDelay(int nSpawnDelay, int nAttackDelay, int w)
{
    int g = 0;
    DataWave* pWave = groupOf(w, g);
    pWave->m_nSpawnDelay[g] = nSpawnDelay;
    pWave->m_nAttackDelay[g] = nAttackDelay;
}

// Makes spawnMonster create the actors with 2 instead of 1 as second argument, the same value
// flying types get.
void DataGame::setSpawnPriority(int w)
{
    int g = 0;
    groupOf(w, g)->m_bPriority[g] = true;
}

// The value reaches the walker as it stands; spawnMonster does not pass it through calcMonsterHP
// as it does with the group's HP.
void DataGame::setSpawnModSpawnHP(int nValue, int w)
{
    int g = 0;
    groupOf(w, g)->m_nSpawnHP[g] = nValue;
}

// Bits accumulate over several calls; addSpawnToWave clears them when it writes the group.
void DataGame::setSpawnFeature(int nBits)
{
    int g = 0;
    groupOf(-1, g)->m_nFeatures[g] |= nBits;
}

// Takes effect only when the battle runs at exactly the given difficulty, and then shortens the
// distance: 100 becomes 75 at difficulty 1 or below and 80 at 2. A matching difficulty of 3 or
// more leaves the spacing unchanged.
void DataGame::setSpawnDistanceIf(int nDifficulty, int nSpacing)
{
    if (difficulty() != nDifficulty)
        return;
    int g = 0;
    DataWave* pWave = groupOf(-1, g);
    if (nDifficulty <= 1)
        pWave->m_nSpacing[g] = nSpacing * 3 / 4;
    else if (nDifficulty == 2)
        pWave->m_nSpacing[g] = nSpacing * 4 / 5;
}

// Only the level changes here; the group's HP stays at what the earlier level gave it until
// setSpawnModHP is called afterwards.
void DataGame::setSpawnLevelIfNotHeroic(int nLevel)
{
    if (difficulty() == Data::DIFFICULTY_HEROIC)
        return;
    BX_ASSERT(nLevel >= 0 && nLevel < DataWalkerType::MAX_LEVEL);
    int g = 0;
    groupOf(-1, g)->m_nLevel[g] = nLevel;
}

// Turns a time counted from the last wave's attack into an absolute turn, so the wave must exist
// first and an entry may pass through here only once. Entries are appended, not sorted in:
// checkForWave stops at the first one not yet due, so a late entry holds back earlier ones listed
// behind it.
void DataGame::addSpecialSpawn(DataSpecialSpawn* pSpawn)
{
    BX_ASSERT(pSpawn->m_nLevel >= 0 && pSpawn->m_nLevel < DataWalkerType::MAX_LEVEL);
    BX_ASSERT(m_Waves.size() > 0);
    pSpawn->m_nTime += m_Waves.at<DataWave>(m_Waves.size() - 1)->m_nAttackTime;
    m_SpecialSpawns.add(pSpawn);
}

// Fills what the three kinds share. nPos is a map x for a falling enemy and a path index for the
// other two; height, animation, frame and the new-wave flag are left to the caller.
DataSpecialSpawn* DataGame::newSpecialSpawn(int nKind, int nType, int nLevel, int nPath, int nPos, int nTime,
                                            int nHPDelta)
{
    auto* p = new DataSpecialSpawn();
    p->m_nKind = static_cast<int8_t>(nKind);
    p->m_nType = nType;
    p->m_nLevel = nLevel;
    p->m_nPath = static_cast<int8_t>(nPath);
    p->m_nPos = nPos;
    p->m_nTime = nTime;
    p->m_nHPDelta = nHPDelta;
    return p;
}

// Stores path 0 as a filler, since the landing point is searched by x when the enemy is released.
// A height of 0 has a special meaning there: checkForWave then asks for the lowest landing point
// instead of the nearest one below.
void DataGame::addFallingToWave(int nType, int nLevel, int nX, int t, int nHPDelta, bool bNewWave, int nY)
{
    DataSpecialSpawn* p = newSpecialSpawn(DataSpecialSpawn::KIND_FALLING, nType, nLevel, 0, nX, t, nHPDelta);
    p->m_bNewWave = bNewWave;
    p->m_nY = static_cast<int16_t>(nY);
    addSpecialSpawn(p);
}

// The animation and frame choose the still picture shown while the enemy rises; showFrame sets no
// picture if either is out of the type's range.
void DataGame::addRisingToWave(int nType, int nLevel, int nPath, int nIdx, int nAnim, int nFrame, int t,
                               int nHPDelta, bool bNewWave)
{
    DataSpecialSpawn* p = newSpecialSpawn(DataSpecialSpawn::KIND_RISING, nType, nLevel, nPath, nIdx, t, nHPDelta);
    p->m_bNewWave = bNewWave;
    p->m_nAnim = static_cast<int8_t>(nAnim);
    p->m_nFrame = static_cast<int8_t>(nFrame);
    addSpecialSpawn(p);
}

// The type is not checked here but in addAppearWalker, which accepts the two banshee types only,
// so a wrong type shows up when its turn comes.
void DataGame::addAppearToWave(int nType, int nLevel, int nPath, int nIdx, int t, int nHPDelta, bool bNewWave)
{
    DataSpecialSpawn* p = newSpecialSpawn(DataSpecialSpawn::KIND_APPEARING, nType, nLevel, nPath, nIdx, t, nHPDelta);
    p->m_bNewWave = bNewWave;
    addSpecialSpawn(p);
}

// Draws path indexes until one has 60 path points on either side and a height within 1 of the
// points at both ends of that stretch; points in between are not compared. On a path of 500 points
// only 60 to 439 can pass. Rejected tries use up random numbers too, so a changed path shifts
// whatever the same generator draws next.
int DataGame::pickLevelPoint(BXRandom& random, const UnitPath& unitPath, int nIdxMin, int nIdxMax) const
{
    for (int nTry = 0; nTry < LEVEL_POINT_TRIES; ++nTry) {
        const int i = draw(random, nIdxMin, nIdxMax);
        if (i - LEVEL_STRETCH < 0 || i + LEVEL_STRETCH >= unitPath.m_nLen)
            continue;
        const int y = unitPath.m_nY[i];
        if (std::abs(y - unitPath.m_nY[i - LEVEL_STRETCH]) <= 1 && std::abs(y - unitPath.m_nY[i + LEVEL_STRETCH]) <= 1)
            return i;
    }
    return -1;
}

// Builds a group of special spawns from a generator seeded by the shower itself, so equal
// arguments give the same shower whatever else the battle has drawn. Enemies are drawn one after
// another, so a difficulty with a higher count repeats the enemies of a lower count and adds more
// behind them.
void DataGame::addShower(const Shower& shower)
{
    BX_ASSERT(shower.nLevel >= 0 && shower.nLevel < DataWalkerType::MAX_LEVEL);
    BX_ASSERT(shower.nKind != DataSpecialSpawn::KIND_RISING ||
              (shower.nAnim >= 0 && shower.nAnim < DataWalkerType::ANIM_COUNT));
    BXRandom random;
    random.seed(static_cast<uint32_t>(shower.nSeed));
    const int nFrames =
        shower.nKind == DataSpecialSpawn::KIND_RISING ? walkerTypeOf(shower.nType).m_nFrameCount[shower.nAnim] : 0;
    std::vector<DataSpecialSpawn*> spawns;
    const int n = showerCount(shower.nCount, difficulty());
    for (int i = 0; i < n; ++i) {
        // Place first (falling: a map x; otherwise a level point of one of the paths), then the
        // time, then a rising enemy's frame: the order every seeded map was built with.
        int nPath = shower.nPath[0];
        int nPos = 0;
        if (shower.nKind == DataSpecialSpawn::KIND_FALLING) {
            nPos = draw(random, 960);
        } else {
            // The bit is drawn only when there are two paths to choose from; drawing it for a
            // single path as well would shift the numbers that follow and rearrange existing
            // seeded showers.
            const int nWhich = shower.bTwoPaths ? random.generateBit(1) : 0;
            nPath = shower.nPath[nWhich];
            nPos = pickLevelPoint(random, path(nPath), shower.nIdxMin[nWhich], shower.nIdxMax[nWhich]);
            if (nPos < 0)
                continue;
        }
        const int nTime = shower.t0 + draw(random, shower.tRange);
        DataSpecialSpawn* p =
            newSpecialSpawn(shower.nKind, shower.nType, shower.nLevel, nPath, nPos, nTime, shower.nHPDelta);
        if (shower.nKind == DataSpecialSpawn::KIND_RISING) {
            p->m_nFrame = static_cast<int8_t>(draw(random, nFrames));
            p->m_nAnim = static_cast<int8_t>(shower.nAnim);
        }
        spawns.push_back(p);
    }
    // Times were drawn in no particular order, while the scheduler needs them ascending, so the
    // batch is sorted before it joins the list.
    insertSpecialSpawnsSorted(spawns.data(), static_cast<int>(spawns.size()), shower.bNewWave);
}

// Sorts one batch by time, keeping the order of equal times, and marks only its earliest entry as
// the start of a new wave: times 90, 30, 30 become 30, 30, 90 with the flag on the first 30. An
// empty batch adds nothing, and its flag is lost.
void DataGame::insertSpecialSpawnsSorted(DataSpecialSpawn** ppSpawns, int nCount, bool bNewWave)
{
    std::stable_sort(ppSpawns, ppSpawns + nCount,
                     [](const DataSpecialSpawn* a, const DataSpecialSpawn* b) { return a->m_nTime < b->m_nTime; });
    for (int i = 0; i < nCount; ++i) {
        ppSpawns[i]->m_bNewWave = bNewWave && i == 0;
        addSpecialSpawn(ppSpawns[i]);
    }
}

void DataGame::addFallingToWave(int nType, int nLevel, int t0, int tRange, int nCount, int nHPDelta, bool bNewWave,
                                int nSeed)
{
    addShower({DataSpecialSpawn::KIND_FALLING, nType, nLevel, {0, 0}, {0, 0}, {0, 0}, false, 0, t0, tRange, nCount,
               nHPDelta, bNewWave, nSeed});
}

// Path and index range are given twice to fill both slots; with the two-path flag false, addShower
// reads the first slot only.
void DataGame::addAppearToWave(int nType, int nLevel, int nPath, int nIdxMin, int nIdxMax, int t0, int tRange,
                               int nCount, int nHPDelta, bool bNewWave, int nSeed)
{
    addShower({DataSpecialSpawn::KIND_APPEARING, nType, nLevel, {nPath, nPath}, {nIdxMin, nIdxMin},
               {nIdxMax, nIdxMax}, false, 0, t0, tRange, nCount, nHPDelta, bNewWave, nSeed});
}

void DataGame::addRisingToWave(int nType, int nLevel, int nPath, int nIdxMin, int nIdxMax, int nAnim, int t0,
                               int tRange, int nCount, int nHPDelta, bool bNewWave, int nSeed)
{
    const int pathIdxStart = nIdxMin;
    const int pathIdxEnd = nIdxMax;
    const UnitPath* pPath = &path(nPath);
    // The whole index range must leave the 60 points that pickLevelPoint needs on each side;
    // otherwise part of the draws could never be accepted.
    BX_ASSERT(pathIdxStart >= 60);
    BX_ASSERT(pathIdxEnd + 60 < pPath->m_nLen);
    addShower({DataSpecialSpawn::KIND_RISING, nType, nLevel, {nPath, nPath}, {nIdxMin, nIdxMin}, {nIdxMax, nIdxMax},
               false, nAnim, t0, tRange, nCount, nHPDelta, bNewWave, nSeed});
}

// Each enemy first draws which of the two paths it uses and then an index from that path's own
// range. Only the starts of the ranges are asserted; pickLevelPoint turns down an index too near
// the end of the path.
void DataGame::addRisingToWave(int nType, int nLevel, int nPath1, int nIdxMin1, int nIdxMax1, int nPath2,
                               int nIdxMin2, int nIdxMax2, int nAnim, int t0, int tRange, int nCount, int nHPDelta,
                               bool bNewWave, int nSeed)
{
    const int path1IdxStart = nIdxMin1;
    const int path2IdxStart = nIdxMin2;
    BX_ASSERT(path1IdxStart >= 60 && path2IdxStart >= 60);
    addShower({DataSpecialSpawn::KIND_RISING, nType, nLevel, {nPath1, nPath2}, {nIdxMin1, nIdxMin2},
               {nIdxMax1, nIdxMax2}, true, nAnim, t0, tRange, nCount, nHPDelta, bNewWave, nSeed});
}

// Appends a wave with one group whose count, level and HP grow with P, and returns its gold. It
// also reports in turns how long the group takes to pass a point and how long the walk from the
// waiting limit to the path's end lasts.
int DataGame::addWaveRandom(BXRandom& random, int nAttackTime, int nType, int nPath, int P, int& nOutLength,
                            int& nOutWalkTime)
{
    addWave(nAttackTime);
    const DataWalkerType& type = walkerTypeOf(nType);
    const int g = type.m_nGold > 0 ? type.m_nGold : 1;
    const int k = random.generate(6);
    int nCount = 0;
    int nHPDelta = 0;
    int nLevel = 0;
    int nSpacing = 0;
    // A crowd of ordinary enemies, packed closer as k rises. With P = 400 and k = 1 the count is
    // drawn from 45 to 56 and divided by the type's gold, the level is 1 and the spacing 160 - 40
    // = 120; it never falls below 60.
    if (k <= 2) {
        nCount = std::max(4, draw(random, (P + 50) / 10, (P + 50) / 8) / g);
        nHPDelta = draw(random, 0, P / 2);
        nLevel = P / 400;
        nSpacing = std::max(60, 160 - P * (k + 1) / 20);
    } else if (k == 3) {
        // Fewer enemies of a higher level: P = 400 draws 20 to 26 before the division by gold, at
        // level 3.
        nCount = std::max(4, draw(random, P / 20, P / 15) / g);
        nHPDelta = draw(random, 0, P);
        nLevel = P / 160 + 1;
        nSpacing = draw(random, 80, 120);
    } else if (k == 4) {
        // A handful of strong enemies, their count independent of the type's gold: P = 400 gives
        // level 6 before the cap, with 1000 to 2000 extra HP.
        nCount = draw(random, 2, 4);
        nLevel = P / 200 + 4;
        nHPDelta = draw(random, 50 * P / 20, 5 * P);
        nSpacing = draw(random, 80, 120);
    } else {
        // The level stays low as in the crowd, but P = 400 adds 800 to 1600 HP to each enemy.
        nCount = std::max(4, draw(random, P / 20, P / 15) / g);
        nLevel = P / 400;
        nHPDelta = draw(random, 2 * P, 4 * P);
        nSpacing = draw(random, 80, 120);
    }
    // The limit is drawn even when the count is already below it, so the use of random numbers
    // does not depend on the count.
    nCount = std::min(nCount, draw(random, 30, 40));
    nLevel = std::min(nLevel, DataWalkerType::MAX_LEVEL - 1);
    // The HP delta has to be set after the group is added, because addSpawnToWave writes the plain
    // table HP.
    const int nGold = addSpawnToWave(nType, nCount, nSpacing, nLevel, nPath, -1);
    setSpawnModHP(nHPDelta, -1);
    const int s = type.m_nMoveSpeed > 0 ? type.m_nMoveSpeed : 1;
    const UnitPath& unitPath = path(nPath);
    // Spacing is a distance along the path, so dividing by speed gives turns: 10 enemies 120 apart
    // at speed 2 take 120 * 9 / 2 = 540 turns from first to last.
    nOutLength = nSpacing * (nCount - 1) / s;
    nOutWalkTime = (unitPath.m_nLen - unitPath.m_nWaitingLimit) / s;
    return nGold;
}

// Puts a single boss in front of the groups of an existing wave instead of making a new one.
// Without a given wave it picks one from three to four fifths of the way through the schedule, so
// with 10 waves between index 6 and 8.
int DataGame::addBossRandom(BXRandom& random, int nAttackTime, int nType, int nPath, int P, int& nOutLength,
                            int& nOutWalkTime, int w)
{
    const int n = m_Waves.size();
    BX_ASSERT(n > 0);
    if (w == -1)
        w = draw(random, 3 * n / 5, 4 * n / 5);
    w = std::clamp(w, 0, n - 1);
    int nLevel = std::min(P / 200 + 1, DataWalkerType::MAX_LEVEL - 1);
    int nHPDelta = 0;
    int nSpawnHP = 0;
    // Types 25, 31 and 15 have their own strength rules. With P = 400, type 25 is held to level 4
    // with 200 to 600 extra HP, type 31 to level 0 with up to 200, and type 15 gets a fixed 2000
    // plus a spawn HP of 4000 without a draw; other types gain 4000 to 8000.
    if (nType == 25) {
        nLevel = std::min(nLevel, 4);
        nHPDelta = draw(random, P / 2, 30 * P / 20);
    } else if (nType == 31) {
        nLevel = 0;
        nHPDelta = draw(random, 0, P / 2);
    } else if (nType == 15) {
        nHPDelta = 5 * P;
        nSpawnHP = 10 * P;
    } else {
        nHPDelta = draw(random, 10 * P, 20 * P);
    }
    const int nGold = addSpawnToWave(nType, 1, 0, nLevel, nPath, w);
    setSpawnModHP(nHPDelta, w);
    setSpawnModSpawnHP(nSpawnHP, w);
    // The boss shares the attack time of its host wave, so the difference goes into its attack
    // delay and it attacks at nAttackTime: 5000 in a wave at 4200 gives a delay of 800.
    setSpawnExtraDelay(0, nAttackTime - getWave(w)->m_nAttackTime, w);
    setSpawnPriority(w);
    const DataWalkerType& type = walkerTypeOf(nType);
    const int s = type.m_nMoveSpeed > 0 ? type.m_nMoveSpeed : 1;
    const UnitPath& unitPath = path(nPath);
    nOutLength = 0;
    nOutWalkTime = (unitPath.m_nLen - unitPath.m_nWaitingLimit) / s;
    return nGold;
}

// Adapts the finished schedule to the difficulty. It changes times and counts in place, so it must
// run once per built schedule, and before scheduleWaves, which derives spawn times from the
// stretched attack times. Difficulties 3 and 4 keep the schedule as built.
void DataGame::rescaleSchedule(int nRepeatAdvanceTime)
{
    using WaveSchedule::scale;
    using WaveSchedule::stretch;
    BX_ASSERT(m_Waves.size() > 0);
    BX_ASSERT(nRepeatAdvanceTime > 0);
    m_nRepeatAdvanceTime = nRepeatAdvanceTime;
    m_nAttackGroupGap = 150;

    const int nDifficulty = difficulty();
    // The first wave's attack time is the fixed origin of the stretch. It is read before the loop,
    // which rewrites the time of wave 0 itself.
    const int t0 = getWave(0)->m_nAttackTime;
    auto stretchAll = [&](int nNum, int nDen, int nBigNum, int nBigDen) {
        for (int i = 0; i < m_Waves.size(); ++i) {
            DataWave* pWave = getWave(i);
            pWave->m_nAttackTime = stretch(pWave->m_nAttackTime, nNum, nDen, t0);
            for (int g = 0; g < pWave->m_nSpawnCount; ++g) {
                pWave->m_nSpacing[g] = scale(pWave->m_nSpacing[g], nNum, nDen);
                pWave->m_nSpawnDelay[g] = scale(pWave->m_nSpawnDelay[g], nNum, nDen);
                pWave->m_nAttackDelay[g] = scale(pWave->m_nAttackDelay[g], nNum, nDen);
                // Groups of up to four keep their size, so bosses and small escorts are not
                // multiplied: at a factor of 3, a group of 5 becomes 15 while a group of 4 stays
                // 4.
                if (pWave->m_nCount[g] > 4)
                    pWave->m_nCount[g] = scale(pWave->m_nCount[g], nBigNum, nBigDen);
            }
        }
        for (int i = 0; i < m_SpecialSpawns.size(); ++i)
            getSpecialSpawn(i)->m_nTime = stretch(getSpecialSpawn(i)->m_nTime, nNum, nDen, t0);
        // The repeat interval is stretched with the waves, so that in endless play the next pass
        // keeps its place behind the stretched schedule.
        m_nRepeatAdvanceTime = stretch(m_nRepeatAdvanceTime, nNum, nDen, t0);
    };

    const WaveSchedule::Stretch k = WaveSchedule::stretchOf(nDifficulty);
    if (nDifficulty <= 1) {
        const int nMap = m_pData != nullptr ? m_pData->m_nMap : 0;
        // Maps 0, 7 and 8 only double their large groups where the others triple them. Without
        // game data the map counts as 0.
        const bool bDouble = nMap == 0 || nMap == 7 || nMap == 8;
        stretchAll(k.nNum, k.nDen, bDouble ? 2 : 3, 1);
        // Attack delays have just been stretched, so the gap by which checkForWave separates
        // attack groups is widened from 150 as well.
        m_nAttackGroupGap = 200;
    } else if (nDifficulty == 2) {
        stretchAll(k.nNum, k.nDen, 3, 2);
        m_nAttackGroupGap = 187;
    } else if (nDifficulty == 5 || nDifficulty == 6) {
        const int U = m_pData != nullptr ? m_pData->getCappedUltimateLevel() : 0;
        const int q = m_pData != nullptr ? m_pData->m_Profile.lowestUltimateLevel() / 20 : 0;
        for (int i = 0; i < m_Waves.size(); ++i) {
            DataWave* pWave = getWave(i);
            for (int g = 0; g < pWave->m_nSpawnCount; ++g) {
                // At the two hardest difficulties only groups of a single enemy change; larger
                // groups stay as they are.
                if (pWave->m_nCount[g] != 1)
                    continue;
                const bool bLoneBoss = isLoneBossType(pWave->m_nWalkerType[g]);
                if (nDifficulty == 5) {
                    if (!bLoneBoss) {
                        pWave->m_nCount[g] = 2;
                        pWave->m_nSpacing[g] = 180;
                    }
                } else if (bLoneBoss) {
                    // Adds U/80 of the HP, so 1000 HP at U = 40 become 1500. The product is formed
                    // in 64 bits and limited to the int range.
                    pWave->m_nHP[g] = clampToInt(pWave->m_nHP[g] + static_cast<long long>(pWave->m_nHP[g]) * U / 80);
                } else {
                    // With U = 40 and q = 2 a single enemy becomes 40 / 20 + 3 = 5 enemies, 180 *
                    // 2 + 360 = 720 apart.
                    pWave->m_nCount[g] = U / 20 + 3;
                    pWave->m_nSpacing[g] = 180 * q + 360;
                }
            }
        }
    }
}

// Works back from each wave's attack time to the turn its enemies must be created, and resets the
// release positions. It has to follow the last change to times, delays or groups, since spawn
// times are not updated by the building methods.
void DataGame::scheduleWaves()
{
    BX_ASSERT(m_Waves.size() > 0);
    for (int i = m_Waves.size() - 1; i >= 0; --i) {
        DataWave* pWave = getWave(i);
        if (i == 0) {
            pWave->m_nSpawnTime = 0;
            continue;
        }
        // The group with the longest lead-in decides for the whole wave, so that the slowest one
        // can still reach its waiting place. Wave 0 skips this and is released at turn 0.
        long long L = 0;
        for (int g = 0; g < pWave->m_nSpawnCount; ++g)
            L = std::max(L, WaveSchedule::groupLeadIn(walkerTypeOf(pWave->m_nWalkerType[g]).m_nMoveSpeed,
                                                      path(pWave->m_nPath[g]).m_nWaitingLimit,
                                                      pWave->m_nSpawnDelay[g]));
        pWave->m_nSpawnTime = clampToInt(pWave->m_nAttackTime - WaveSchedule::SPAWN_MARGIN - L);
        // A later wave whose attack time leaves no room for margin and lead-in fails here; it
        // needs a later attack time.
        BX_ASSERT(pWave->m_nSpawnTime >= 0);
    }
    m_nNextWave = 0;
    m_nNextSpecialSpawn = 0;
    m_nAttackGroupCount = 0;
}

// Releases whatever is due by the present turn, special spawns first, then waves. Returns true if
// a special spawn was released in this call or waves are still to come.
bool DataGame::checkForWave(int nMirrorX)
{
    const bool bEndless = m_pData != nullptr && m_pData->m_bEndless;
    // In endless play a new pass begins once both lists are used up. The stored times are moved on
    // by the repeat interval rather than rebuilt, so attack, spawn and special times must advance
    // together.
    if (bEndless && m_nNextWave >= m_Waves.size() && m_nNextSpecialSpawn >= m_SpecialSpawns.size()) {
        m_nNextWave = 0;
        m_nNextSpecialSpawn = 0;
        m_nCycleStart += m_nRepeatAdvanceTime;
        ++m_nCycleCount;
        // The multiplier doubles with each pass, 64-bit arithmetic and the clamp keeping it at the
        // int limit instead of wrapping round.
        m_nCycleHPMultiplier = clampToInt(2LL * m_nCycleHPMultiplier);
        for (int i = 0; i < m_Waves.size(); ++i) {
            getWave(i)->m_nAttackTime += m_nRepeatAdvanceTime;
            getWave(i)->m_nSpawnTime += m_nRepeatAdvanceTime;
        }
        for (int i = 0; i < m_SpecialSpawns.size(); ++i)
            getSpecialSpawn(i)->m_nTime += m_nRepeatAdvanceTime;
    }

    bool bSpecial = false;
    while (m_nNextSpecialSpawn < m_SpecialSpawns.size() &&
           getSpecialSpawn(m_nNextSpecialSpawn)->m_nTime <= m_nTurnCounter) {
        const DataSpecialSpawn* p = getSpecialSpawn(m_nNextSpecialSpawn);
        switch (p->m_nKind) {
        case DataSpecialSpawn::KIND_FALLING:
            // Neighbours in the list face opposite ways by the parity of their index. Path -1
            // leaves the landing path to the search in addFallingWalker.
            addFallingWalker(p->m_nPos, p->m_nY, p->m_nType, p->m_nLevel, (m_nNextSpecialSpawn & 1) != 0,
                             p->m_nHPDelta, p->m_nY == 0, p->m_bNewWave, -3, 0, -1);
            break;
        case DataSpecialSpawn::KIND_RISING:
            addRisingWalker(p->m_nPath, p->m_nPos, p->m_nAnim, p->m_nFrame, p->m_nType, p->m_nLevel, p->m_nHPDelta,
                            p->m_bNewWave, 0);
            break;
        default:
            addAppearWalker(p->m_nPath, p->m_nPos, p->m_nType, p->m_nLevel, p->m_nHPDelta, p->m_bNewWave, 0);
            break;
        }
        ++m_nNextSpecialSpawn;
        bSpecial = true;
    }

    while (m_nNextWave < m_Waves.size() && getWave(m_nNextWave)->m_nSpawnTime <= m_nTurnCounter) {
        const DataWave* pWave = getWave(m_nNextWave);
        // These start values match no real group, since types are never negative, so the first
        // group of a wave opens a new attack group.
        int nPrevDelay = -1000;
        int nPrevType = -1;
        for (int g = 0; g < pWave->m_nSpawnCount; ++g) {
            // Neighbouring groups of the same type share an attack group while their attack delays
            // are at most the gap apart. Each is compared with the one before it, not with the
            // first: with a gap of 150, delays of 0, 100 and 200 stay together, while 0 and 151
            // are split.
            if (std::abs(pWave->m_nAttackDelay[g] - nPrevDelay) > m_nAttackGroupGap ||
                pWave->m_nWalkerType[g] != nPrevType)
                ++m_nAttackGroupCount;
            nPrevDelay = pWave->m_nAttackDelay[g];
            nPrevType = pWave->m_nWalkerType[g];
            for (int k = 0; k < pWave->m_nCount[g]; ++k) {
                // Only the very first enemy of wave 0 skips the lead-in calculation; in endless
                // play this holds for each pass.
                const bool bImmediate = m_nNextWave == 0 && g == 0 && k == 0;
                spawnMonster(pWave->m_nWalkerType[g], pWave->m_nLevel[g], pWave->m_nPath[g], pWave->m_nAttackTime,
                             pWave->m_nSpawnDelay[g], pWave->m_nAttackDelay[g], k * pWave->m_nSpacing[g], nMirrorX,
                             bImmediate, pWave->m_bPriority[g], pWave->m_nHP[g], m_nAttackGroupCount,
                             pWave->m_nSpawnHP[g], pWave->m_nFeatures[g]);
            }
        }
        ++m_nNextWave;
    }
    return bSpecial || m_nNextWave < m_Waves.size();
}

// The enemy factors are in thousandths, so armor 30 at a factor of 1200 becomes 36; spell power
// follows the attack factor. HP is left to the callers because it also depends on time and pass.
// The serial rises with each walker, so numbers follow the order of creation.
void DataGame::fillWalkerStats(DataWalker& walker, int nType, int nLevel)
{
    const DataWalkerType& type = walkerTypeOf(nType);
    walker.m_nType = nType;
    walker.m_nLevel = nLevel;
    walker.m_nArmor = clampToInt(static_cast<long long>(type.m_nArmor[nLevel]) * m_nEnemyArmorFactor / 1000);
    walker.m_nAttack = clampToInt(static_cast<long long>(type.m_nAttack[nLevel]) * m_nEnemyAttackFactor / 1000);
    walker.m_nSpellPower =
        clampToInt(static_cast<long long>(type.m_nSpellPower[nLevel]) * m_nEnemyAttackFactor / 1000);
    walker.m_nSpeed = type.m_nMoveSpeed;
    walker.m_nSerial = ++m_nWalkerSerial;
}

// Creates the walker object at once, though it usually enters later. A is the turn it attacks and
// Tc the turn it comes into being; the offset within the group is a distance and is divided by
// speed to get turns.
void DataGame::spawnMonster(int nType, int nLevel, int nPath, int nAttackBase, int nSpawnDelay, int nAttackDelay,
                            int nOffset, int nMirrorX, bool bImmediate, bool bPriority, int nHP, int nAttackGroup,
                            int nSpawnHP, int nFeatures)
{
    const DataWalkerType& type = walkerTypeOf(nType);
    const int s = std::max<int>(1, type.m_nMoveSpeed);
    const int W = path(nPath).m_nWaitingLimit;
    const int A = nAttackBase + nOffset / s + nAttackDelay;
    int Tc = 0;
    // Otherwise Tc is early enough to walk to the waiting limit, rounded up to whole turns, plus a
    // random reserve. For an attack base of 3000, W = 601, speed 2, no offset or delay and a draw
    // of 200: 3000 - 301 - 200 = 2499.
    if (bImmediate)
        Tc = m_nTurnCounter + 1 + nSpawnDelay;
    else
        Tc = nAttackBase + nOffset / s + nSpawnDelay - (W - 1 + s) / s - rand(150, 300);

    auto* pWalker = new DataWalker();
    fillWalkerStats(*pWalker, nType, nLevel);
    pWalker->m_nPath = nPath;
    // HP grows with the turn of the attack, not the turn of creation, so the random reserve in Tc
    // does not affect it.
    pWalker->m_nHP = pWalker->m_nMaxHP = calcMonsterHP(nHP, A, false);
    // A negative index counts the turns until creation: at turn 2400 with Tc = 2499 it starts at
    // -99.
    pWalker->m_nPathIdx = m_nTurnCounter - Tc;
    pWalker->m_nAttackGroup = nAttackGroup;
    pWalker->m_nSpawnHP = nSpawnHP;
    pWalker->m_nFeatures = nFeatures;
    pWalker->m_bFacing = true;
    // A group whose attack would come before its creation (a spawn delay longer than the attack
    // delay) attacks as soon as it is created.
    pWalker->m_nAttackTimeDelay = std::max(0, A - Tc);
    pWalker->m_nMirrorX = nMirrorX;
    pWalker->m_nTodo = Tc <= m_nTurnCounter ? DataWalker::TODO_FREE : DataWalker::TODO_NOT_SPAWNED;
    // A walker still waiting to be created holds an attack delay of at least 1; only one that is
    // created at once can hold 0.
    if (pWalker->m_nTodo == DataWalker::TODO_NOT_SPAWNED && pWalker->m_nAttackTimeDelay == 0)
        pWalker->m_nAttackTimeDelay = 1;
    m_Walkers.add(pWalker);
    pWalker->m_pObject = createActor(*pWalker, bPriority || type.m_bFlying ? 2 : 1);
}

// Puts an enemy on the path already walking towards its end, without waiting place or attack
// delay. It belongs to no attack group (-1) and is counted as attacking right here.
DataWalker* DataGame::spawnMonsterImmediate(int nType, int nLevel, int nPath, int nPathIdx, int nMirrorX,
                                            int nHPDelta)
{
    const DataWalkerType& type = walkerTypeOf(nType);
    BX_ASSERT(nLevel >= 0 && nLevel < DataWalkerType::MAX_LEVEL);
    // The reduction by difficulty comes on top of the one in calcMonsterHP. At difficulty 3 in the
    // first pass, with an enemy HP factor of 1000, 1000 HP become 800 there and 640 here.
    int H = calcMonsterHP(type.m_nHP[nLevel] + nHPDelta, m_nTurnCounter, true);
    const int nDifficulty = difficulty();
    if (nDifficulty <= 1)
        H = H / 2;
    else if (nDifficulty == 2)
        H = WaveSchedule::scale(H, 3, 4);
    else if (nDifficulty == 3)
        H = WaveSchedule::scale(H, 4, 5);

    auto* pWalker = new DataWalker();
    fillWalkerStats(*pWalker, nType, nLevel);
    pWalker->m_nHP = pWalker->m_nMaxHP = H;
    pWalker->m_nPath = nPath;
    pWalker->m_nPathIdx = nPathIdx;
    pWalker->m_nAttackGroup = -1;
    pWalker->m_nAttackTimeDelay = 0;
    pWalker->m_nAnim = DataWalkerType::ANIM_WALK;
    pWalker->m_nAnimFrame = 0;
    pWalker->m_nTodo = DataWalker::TODO_WALK_FORWARD;
    const UnitPath& unitPath = path(nPath);
    pWalker->m_nTarget = unitPath.m_nLen;
    pWalker->m_nMirrorX = nMirrorX;
    // Facing is read from the x of the point 10 further on; nearer to the path's end, or off the
    // path, the walker keeps its initial facing.
    if (nPathIdx >= 0 && nPathIdx + 10 < unitPath.m_nLen)
        pWalker->m_bFacing = unitPath.m_nX[nPathIdx + 10] > unitPath.m_nX[nPathIdx];
    m_Walkers.add(pWalker);
    pWalker->m_pObject = createActor(*pWalker, 2);
    incAttackingWalkerCount(pWalker);
    if (pWalker->m_pObject != nullptr)
        pWalker->m_pObject->placeOnPath(nPathIdx);
    return pWalker;
}

// Scales HP by difficulty, by time in steps of 3000 turns and, in later endless passes, by the
// pass multiplier. At turn 9000 and difficulty 1, 1000 HP give 1000 * 13 / 20 = 650 on map 0 and
// 1000 * 8 / 10 = 800 elsewhere, before the enemy HP factor.
int DataGame::calcMonsterHP(int nHP, int nTime, bool bImmediate) const
{
    const int nDifficulty = difficulty();
    const int nMap = m_pData != nullptr ? m_pData->m_nMap : 0;
    // False throughout the first pass, whose start is 0. Enemies placed directly on the path count
    // as belonging to the new pass only 3600 turns after it began.
    const bool bLaterPass =
        m_nCycleStart > 0 && m_nTurnCounter >= m_nCycleStart + (bImmediate ? 3600 : 0);
    const long long hp = nHP;
    const long long k = nTime / 3000;
    const long long m = m_nCycleHPMultiplier;
    long long v = hp;
    if (nDifficulty <= 1) {
        v = nMap == 0 ? hp * (k + 10) / 20 : hp * (k + 5) / 10;
        if (bLaterPass)
            v *= m;
    } else if (nDifficulty == 2) {
        // From step 10 on, time counts double, which makes a jump: step 9 gives 24/20 of the HP,
        // step 10 gives 35/20.
        const long long k2 = k > 9 ? 2 * k : k;
        v = hp * (k2 + 15) / 20;
        if (bLaterPass)
            v *= m;
    } else if (nDifficulty == 3) {
        v = bLaterPass ? hp * (k + 10) / 10 * m : hp * 4 / 5;
    } else {
        v = bLaterPass ? hp * (k + 5) / 5 * m : hp;
    }
    v = v * m_nEnemyHPFactor / 1000;
    // However small the factors, an enemy keeps at least 1 HP.
    return std::max(1, clampToInt(v));
}

// Fills what the four ways of entering share. The caller still has to set velocity and state,
// place the object and add it to m_SpawnObjects.
DataSpawn* DataGame::newSpawnObject(int nPath, int nIdx, int nType, int nLevel, int nHPDelta, bool bNewWave,
                                    int nStartDelay)
{
    auto* pObj = new DataSpawn();
    pObj->m_nPath = nPath;
    pObj->m_nPathIdx = nIdx;
    pObj->m_nType = nType;
    pObj->m_nLevel = nLevel;
    pObj->m_nHPDelta = nHPDelta;
    pObj->m_bNewWave = bNewWave;
    pObj->m_nStartDelay = nStartDelay;
    pObj->m_pImage = walkerTypeOf(nType).m_pImage;
    return pObj;
}

// Copies the picture rectangle and offset of one animation step and returns its index. For a step
// the type does not have it returns -1 and leaves the object untouched; this also covers callers
// that ask for the last frame of an animation with none, which is step -1.
int DataGame::showFrame(DataSpawn& spawn, const DataWalkerType& type, int nAnim, int nStep)
{
    if (nAnim < 0 || nAnim >= DataWalkerType::ANIM_COUNT || nStep < 0 || nStep >= type.m_nFrameCount[nAnim])
        return -1;
    const int idx = type.m_nFrame[nAnim][nStep];
    const DataWalkerType* pWalkerType = &type;
    BX_ASSERT(idx < pWalkerType->m_nRectCount);
    spawn.m_Src = type.m_Rect[idx];
    spawn.m_Offset = type.m_Offset[idx];
    return idx;
}

// Finds where an enemy dropped at nX, nY will land and creates the falling object for it. Landing
// points are walkable path points with exactly this x and a greater y, as y grows downwards.
void DataGame::addFallingWalker(int nX, int nY, int nType, int nLevel, bool bFacing, int nHPDelta, bool bLowest,
                                bool bNewWave, int nVelocityY, int nStartDelay, int nPath)
{
    const DataWalkerType& type = walkerTypeOf(nType);
    int nFoundPath = -1;
    int nFoundIdx = -1;
    int nFoundY = 0;
    // The best point found so far is kept outside the lambda, so successive calls compare across
    // paths: bGreatest keeps the lowest point on the map, otherwise the one nearest below the
    // start wins. On equal heights the first one found stays.
    auto search = [&](int nSearchPath, bool bGreatest) {
        const UnitPath& p = path(nSearchPath);
        for (int i = 0; i < p.m_nLen; ++i) {
            if (p.m_nType[i] != UnitPath::TYPE_WALK || p.m_nX[i] != nX || p.m_nY[i] <= nY)
                continue;
            if (nFoundIdx < 0 || (bGreatest ? p.m_nY[i] > nFoundY : p.m_nY[i] < nFoundY)) {
                nFoundPath = nSearchPath;
                nFoundIdx = i;
                nFoundY = p.m_nY[i];
            }
        }
    };
    if (bLowest) {
        search(0, true);
        search(1, true);
    } else if (nPath == -1) {
        for (int p = 0; p < 4; ++p)
            search(p, false);
    } else {
        search(nPath, false);
    }
    // Without ground below this x there is nowhere to land, and the enemy is left out without a
    // trace.
    if (nFoundIdx < 0)
        return;

    DataSpawn* pObj = newSpawnObject(nFoundPath, nFoundIdx, nType, nLevel, nHPDelta, bNewWave, nStartDelay);
    pObj->m_Pos.set(nX, nY);
    showFrame(*pObj, type, DataWalkerType::ANIM_STANDBY, type.m_nFrameCount[DataWalkerType::ANIM_STANDBY] - 1);
    pObj->m_Velocity.set(0, nVelocityY);
    BX_ASSERT(pObj->m_Velocity.m_nX == 0);
    pObj->m_StartPos = pObj->m_Pos;
    pObj->m_bFacing = bFacing;
    // For a falling object this is the height of the landing point; addSpawnWalker stores a
    // picture height in the same field.
    pObj->m_nTargetY = nFoundY;
    pObj->m_nMultiply = type.m_nMultiply;
    pObj->m_nState = DataSpawn::STATE_FALLING;
    m_SpawnObjects.add(pObj);
}

namespace {
// An index off the path leaves position and facing as they were. Within the last 10 points there
// is nothing ahead to compare with, so the object does not get the facing flag.
void placeOnPathPoint(DataSpawn& spawn, const UnitPath& path, int nIdx)
{
    if (nIdx < 0 || nIdx >= path.m_nLen)
        return;
    spawn.m_Pos.set(path.m_nX[nIdx], path.m_nY[nIdx]);
    spawn.m_StartPos = spawn.m_Pos;
    spawn.m_bFacing = nIdx + 10 < path.m_nLen && path.m_nX[nIdx + 10] > path.m_nX[nIdx];
}
} // namespace

void DataGame::addRisingWalker(int nPath, int nIdx, int nAnim, int nFrame, int nType, int nLevel, int nHPDelta,
                               bool bNewWave, int nStartDelay)
{
    DataSpawn* pObj = newSpawnObject(nPath, nIdx, nType, nLevel, nHPDelta, bNewWave, nStartDelay);
    placeOnPathPoint(*pObj, path(nPath), nIdx);
    showFrame(*pObj, walkerTypeOf(nType), nAnim, nFrame);
    pObj->m_Velocity.set(0, 2);
    pObj->m_nState = DataSpawn::STATE_RISING;
    m_SpawnObjects.add(pObj);
}

// Unlike the other entrances this one chooses no frame; only the type's image is set, by
// newSpawnObject.
void DataGame::addAppearWalker(int nPath, int nIdx, int nType, int nLevel, int nHPDelta, bool bNewWave,
                               int nStartDelay)
{
    const int walkerType = nType;
    BX_ASSERT(walkerType == DataWalkerType::BANSHEE || walkerType == DataWalkerType::BANSHEE_ELITE);
    DataSpawn* pObj = newSpawnObject(nPath, nIdx, nType, nLevel, nHPDelta, bNewWave, nStartDelay);
    placeOnPathPoint(*pObj, path(nPath), nIdx);
    pObj->m_Velocity.set(0, 2);
    pObj->m_nState = DataSpawn::STATE_APPEARING;
    m_SpawnObjects.add(pObj);
}

// Enters in the rising state like addRisingWalker, but shows the last walking frame instead of a
// chosen one and carries nExtra along.
void DataGame::addSpawnWalker(int nPath, int nIdx, int nType, int nLevel, int nHPDelta, bool bNewWave,
                              int nStartDelay, int nExtra)
{
    const DataWalkerType& type = walkerTypeOf(nType);
    DataSpawn* pObj = newSpawnObject(nPath, nIdx, nType, nLevel, nHPDelta, bNewWave, nStartDelay);
    placeOnPathPoint(*pObj, path(nPath), nIdx);
    // The target is the height of the frame just chosen, so it can be set only after showFrame has
    // filled the source rectangle, and is skipped when there is no such frame.
    if (showFrame(*pObj, type, DataWalkerType::ANIM_WALK, type.m_nFrameCount[DataWalkerType::ANIM_WALK] - 1) >= 0)
        pObj->m_nTargetY = pObj->m_Src.m_nHeight;
    pObj->m_Velocity.set(0, 2);
    pObj->m_nExtra = nExtra;
    pObj->m_nState = DataSpawn::STATE_RISING;
    m_SpawnObjects.add(pObj);
}
