// DataHero: experience curve, reputation, skill resets and the hero's saved record.
#include "model/DataHero.h"

#include "BXAssert.h"
#include "BXBuffer.h"
#include "model/ClampToInt.h"

#include <algorithm>
#include <climits>

// Keeps one hero's progress and turns it into levels, reputation and the right to wear items.
// Experience feeds a level loop that pays out skill points, while stars and ultimate levels per
// map are summed into a percentage that gives the reputation rank, which in turn gates equipment.
// The persist methods use one code path for both reading and writing, so the order of their calls
// is the record layout. Two further readers take older layouts and fill in what those lack. Each
// full read ends in acceptRead, which refuses or repairs out-of-range values.
DataHero::DataHero()
    : m_nLevel(0), m_nExp(0), m_nSkillPoints(0), m_nReserved(-1), m_nSkills{}, m_nStars{}, m_nUltimate{}
{
}

void DataHero::resetTo(const char* pName, int s0, int s1, int s2, int s6, int s7, int s8)
{
    m_Name.set(pName);
    m_nLevel = 0;
    // Half of the 500 that level 0 needs, so a new hero starts partway to level 1.
    m_nExp = 250;
    m_nSkillPoints = 0;
    m_nReserved = -1;
    std::fill(std::begin(m_nSkills), std::end(m_nSkills), 0);
    m_nSkills[0] = s0;
    m_nSkills[1] = s1;
    m_nSkills[2] = s2;
    m_nSkills[6] = s6;
    m_nSkills[7] = s7;
    m_nSkills[8] = s8;
    for (DataArtifact& item : m_Items)
        item.reset();
    std::fill(std::begin(m_nStars), std::end(m_nStars), 0);
    std::fill(std::begin(m_nUltimate), std::end(m_nUltimate), 0);
}

// Takes 1 + rand(3) levels and refunds the points as if none had been spent. Items, stars and
// ultimate levels stay.
void DataHero::resetSkills(int nHero, DataArtifact::Random& random)
{
    BX_ASSERT(nHero >= 0 && nHero < 4 && "IMPOSSIBLE PATH");
    int nLost = 1 + random.rand(3);
    int nLevel = std::max(m_nLevel - nLost, 0);
    // Experience must stay below the need of the lower level, or the next addExpAndGainLevel would
    // hand a lost level straight back. Falling to level 0 with 530 leaves 499.
    if (m_nExp >= calcExpNeed(nLevel))
        m_nExp = calcExpNeed(nLevel) - 1;
    m_nLevel = nLevel;
    // Two points per level, matching what addExpAndGainLevel pays; the starting skills set below
    // come on top.
    m_nSkillPoints = clampToInt(2LL * nLevel);
    std::fill(std::begin(m_nSkills), std::end(m_nSkills), 0);
    if (nHero == GENERAL) {
        m_nSkills[0] = 1;
        m_nSkills[1] = 3;
    } else if (nHero == DIDORA) {
        m_nSkills[6] = 3;
        m_nSkills[7] = 1;
    }
}

void DataHero::resetLevel(int nHero, DataArtifact::Random& random)
{
    // Called for its skill wipe and starting skills; the level, points and experience it sets are
    // overwritten here.
    resetSkills(nHero, random);
    m_nLevel = 0;
    m_nSkillPoints = 0;
    m_nExp = 100;
}

int DataHero::calcExpNeed(int nLevel)
{
    // Past level 42,949,286 (only a damaged save gets there) the need stays at INT_MAX, so that it
    // is never negative and experience cannot raise levels without end.
    if (nLevel >= 100)
        return clampToInt((static_cast<long long>(nLevel) * 5000 + 1933100) / 100);
    // Works in hundredths so that the 4% growth per level keeps its fractions: 50000, 52000, 54080
    // give needs of 500, 520 and 540. From level 100 the need grows by a flat 50 per level
    // instead.
    int a = 50000;
    for (int i = 0; i < nLevel; ++i)
        a = a + a / 25;
    return a / 100;
}

// Returns the number of levels gained, carrying the remainder over. Level 0 with 250 plus 800
// makes 1050: minus 500, minus 520, leaves 30 at level 2, with four new skill points.
int DataHero::addExpAndGainLevel(int nExp)
{
    long long nSum = static_cast<long long>(m_nExp) + nExp;
    m_nExp = clampToInt(nSum);
    int nGained = 0;
    for (;;) {
        int nNeed = calcExpNeed(m_nLevel);
        if (m_nExp < nNeed || m_nLevel == INT_MAX)
            return nGained;
        ++m_nLevel;
        m_nExp -= nNeed;
        m_nSkillPoints = m_nSkillPoints > INT_MAX - 2 ? INT_MAX : m_nSkillPoints + 2;
        ++nGained;
    }
}

int DataHero::calcExpGainedFromScore(int nScore, int /*nHeroicScore*/, bool bEndless)
{
    // Wide: a saturated score must not wrap.
    const long long nExp = (static_cast<long long>(nScore) + 75) / 150;
    // Rounding to the nearest 150 happens before the halving, which truncates: a score of 450
    // gives 3, or 1 in endless mode.
    return static_cast<int>(bEndless ? nExp / 2 : nExp);
}

int DataHero::countMapStars() const
{
    int n = 0;
    for (int i = 0; i < PLAYED_MAPS; ++i)
        n += m_nStars[i];
    return n;
}

int DataHero::countUltimateLevels() const
{
    long long n = 0;
    for (int i = 0; i < PLAYED_MAPS; ++i)
        n += m_nUltimate[i];
    // The cap keeps the multiplication by 5 in getReputationInPercent within int.
    return static_cast<int>(std::min<long long>(n, INT_MAX / 5));
}

int DataHero::getReputationInPercent() const
{
    // Nine stars or 180 ultimate levels are worth 100 percent, which is one rank. Each term
    // truncates by itself: 27 stars and 20 ultimate levels give 300 + 11 = 311, so rank 3.
    return countMapStars() * 100 / 9 + countUltimateLevels() * 5 / 9;
}

int DataHero::getReputation() const
{
    return std::clamp(getReputationInPercent() / 100, 0, MAX_REPUTATION);
}

const char* DataHero::getReputationName(int nReputation) const
{
    // -1 asks for the hero's own current rank.
    return getRankName(nReputation == -1 ? getReputation() : nReputation);
}

const char* DataHero::getRankName(int nReputation)
{
    static const char* const kNames[MAX_REPUTATION + 1] = {
        "Unknown", "Respected", "Celebrated", "Distinguished", "Eminent", "Renowned",
        "Glorious", "Legend", "Mythic", "Immortal", "Demigod"};
    BX_ASSERT(nReputation >= 0 && nReputation <= MAX_REPUTATION && "Impossible path");
    return kNames[nReputation];
}

bool DataHero::canEquip(const DataArtifact& item, int nActiveHero) const
{
    // An empty item passes before the reputation and user checks, whatever the hero.
    if (item.isEmpty())
        return true;
    if (getReputation() < item.getRequiredReputation())
        return false;
    // m_nUsers is a bit mask: bit 0 admits GENERAL, bit 2 admits DIDORA.
    if (nActiveHero == GENERAL)
        return (item.m_nUsers & 1) != 0;
    BX_ASSERT(nActiveHero == DIDORA);
    return (item.m_nUsers & 4) != 0;
}

bool DataHero::persistIdentity(BXBuffer& buffer, bool bReading)
{
    if (!buffer.persistVersion(VER, bReading))
        return false;
    buffer.persist(m_Name, bReading);
    buffer.persist(m_nLevel, bReading);
    buffer.persist(m_nExp, bReading);
    // The reserved int comes before the skill points in the record.
    buffer.persist(m_nReserved, bReading);
    buffer.persist(m_nSkillPoints, bReading);
    return true;
}

bool DataHero::persistHead(BXBuffer& buffer, bool bReading, int* pRepairs)
{
    if (!persistIdentity(buffer, bReading))
        return false;
    for (int& nSkill : m_nSkills)
        buffer.persist(nSkill, bReading);
    for (DataArtifact& item : m_Items)
        if (!item.persistData(buffer, bReading, pRepairs))
            return false;
    // Stops a failed read before the caller goes on to the map data; when writing, the buffer
    // state is not consulted.
    return !bReading || !buffer.isFailed();
}

// Without pRepairs a record with bad values is refused; with it, they are zeroed and counted. A
// level of -3 and one negative star count add two repairs.
bool DataHero::acceptRead(const BXBuffer& buffer, int* pRepairs)
{
    // Must come first: a failed read is refused even when repairs are allowed.
    if (buffer.isFailed())
        return false;
    if (isValid())
        return true;
    if (pRepairs == nullptr)
        return false;
    if (m_nLevel < 0) {
        m_nLevel = 0;
        ++*pRepairs;
    }
    // These checks mirror isValid, so a condition added there needs a repair here, or a bad value
    // would be accepted.
    for (int i = 0; i < MAP_COUNT; ++i) {
        if (m_nStars[i] < 0 || m_nStars[i] > MAX_STARS) {
            m_nStars[i] = 0;
            ++*pRepairs;
        }
        if (m_nUltimate[i] < 0) {
            m_nUltimate[i] = 0;
            ++*pRepairs;
        }
    }
    return true;
}

bool DataHero::persistData(BXBuffer& buffer, bool bReading, int* pRepairs)
{
    if (!persistHead(buffer, bReading, pRepairs))
        return false;
    // Stars and ultimate level alternate map by map, and all MAP_COUNT maps are stored, although
    // only the first PLAYED_MAPS count towards reputation.
    for (int i = 0; i < MAP_COUNT; ++i) {
        buffer.persist(m_nStars[i], bReading);
        buffer.persist(m_nUltimate[i], bReading);
    }
    return !bReading || acceptRead(buffer, pRepairs);
}

// Reads a layout that has the same head, but then one plain run of stars and no ultimate levels.
bool DataHero::persistData5or6(BXBuffer& buffer, bool bReading, int* pRepairs)
{
    BX_ASSERT(bReading);
    if (!persistHead(buffer, bReading, pRepairs))
        return false;
    for (int& nStars : m_nStars)
        buffer.persist(nStars, bReading);
    std::fill(std::begin(m_nUltimate), std::end(m_nUltimate), 0);
    return acceptRead(buffer, pRepairs);
}

bool DataHero::persistData3(BXBuffer& buffer, bool bReading, int* pRepairs)
{
    BX_ASSERT(bReading);
    int nIgnored = 0;
    if (!persistIdentity(buffer, bReading))
        return false;
    buffer.persist(m_nSkills[0], bReading);
    buffer.persist(m_nSkills[1], bReading);
    // The third and seventh of the eight stored skills have no slot now, but must still be
    // consumed to keep the later fields aligned.
    buffer.persist(nIgnored, bReading);
    buffer.persist(m_nSkills[2], bReading);
    buffer.persist(m_nSkills[3], bReading);
    buffer.persist(m_nSkills[4], bReading);
    buffer.persist(nIgnored, bReading);
    buffer.persist(m_nSkills[5], bReading);
    for (DataArtifact& item : m_Items)
        if (!item.persistData(buffer, bReading, pRepairs))
            return false;
    // Fields absent from this layout are cleared before acceptRead, which would otherwise judge
    // values left over in the object.
    m_nSkills[6] = m_nSkills[7] = m_nSkills[8] = 0;
    std::fill(std::begin(m_nStars), std::end(m_nStars), 0);
    std::fill(std::begin(m_nUltimate), std::end(m_nUltimate), 0);
    return acceptRead(buffer, pRepairs);
}

// Covers just the level and map data; experience, skill points and skills are not checked.
bool DataHero::isValid() const
{
    if (m_nLevel < 0)
        return false;
    for (int i = 0; i < MAP_COUNT; ++i)
        if (m_nStars[i] < 0 || m_nStars[i] > MAX_STARS || m_nUltimate[i] < 0)
            return false;
    return true;
}
