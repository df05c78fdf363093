// DataProfile: a new profile and the rules shared by the battle and the screens.
#include "model/DataProfile.h"

#include "BXAssert.h"
#include "model/ClampToInt.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

// Puts a profile into its starting state and answers the questions asked of it about stars, worth,
// secrets, scores and items. The constructor zeroes the plain fields and hands this profile to the
// tracker; reset() then sets up heroes, options, units and the first log entry. Gold stars,
// ultimate levels and equipment are judged for the active hero, so those answers change with
// m_nActiveHero. Best stars, net worth and owned items look at several heroes.
DataProfile::DataProfile()
    : m_bNewProfile(true), m_nTokens(0), m_nActiveHero(0), m_nUnitUnlocked{}, m_nOptions{}, m_nHighscores{},
      m_nGoodies{}
{
    m_Tracker.setProfile(this);
}

DataProfile::~DataProfile() = default;

void DataProfile::reset()
{
    m_nTokens = 20;
    m_bNewProfile = true;
    m_Text.set("");
    m_nActiveHero = DataHero::GENERAL;
    // The numbers are skills 0, 1, 2, 6, 7 and 8 in that order, so Didora starts with 3 in skill 6
    // and 1 in skill 7.
    m_Heroes[0].resetTo("General", 1, 3, 0, 0, 0, 0);
    m_Heroes[1].resetTo("Elwin", 3, 1, 0, 0, 0, 0);
    m_Heroes[2].resetTo("Lovell", 1, 3, 0, 0, 0, 0);
    m_Heroes[3].resetTo("Didora", 0, 0, 0, 3, 1, 0);
    std::fill(std::begin(m_nUnitUnlocked), std::end(m_nUnitUnlocked), 0);
    m_nUnitUnlocked[0] = m_nUnitUnlocked[4] = m_nUnitUnlocked[11] = 1;
    std::fill(std::begin(m_nOptions), std::end(m_nOptions), 0);
    for (int nOption : {OPT_MUSIC, OPT_VOICE, OPT_SOUND, OPT_AUTO_FLIP, OPT_EXTRA_ANIM})
        m_nOptions[nOption] = OPTION_ON;
    std::fill(std::begin(m_nHighscores), std::end(m_nHighscores), 0);
    std::fill(std::begin(m_nGoodies), std::end(m_nGoodies), 0);
    m_Tracker.reset();
    removeAllStorage();
    removeAllInventories();
    // Old entries go before the quest is added, so a new log book holds exactly one entry.
    removeAllEvents();
    addEventUnlockMap("Dariviruvo");
}

int DataProfile::bestMapStars(int nMap) const
{
    BX_ASSERT(nMap >= 0 && nMap < DataHero::MAP_COUNT);
    int nBest = 0;
    for (const DataHero& hero : m_Heroes)
        nBest = std::max(nBest, hero.m_nStars[nMap]);
    return nBest;
}

bool DataProfile::isMageHeroUnlocked() const
{
    const DataHero& didora = m_Heroes[DataHero::DIDORA];
    // Any hero's star on map 6 is enough. A level or unspent skill point of Didora's also counts,
    // so a hero already developed stays unlocked without that star.
    return bestMapStars(6) > 0 || didora.m_nLevel > 0 || didora.m_nSkillPoints > 0;
}

bool DataProfile::allGoldStar() const
{
    const DataHero& hero = getActiveHero();
    return std::all_of(hero.m_nStars, hero.m_nStars + DataHero::PLAYED_MAPS, [](int n) { return n >= 6; });
}

bool DataProfile::allDoubleGoldStar() const
{
    const DataHero& hero = getActiveHero();
    return std::all_of(hero.m_nStars, hero.m_nStars + DataHero::PLAYED_MAPS, [](int n) { return n >= 7; });
}

int DataProfile::lowestUltimateLevel() const
{
    // A result of 0 has two meanings: some played map is still below 7 stars, or all have 7 and
    // the lowest ultimate level is 0.
    if (!allDoubleGoldStar())
        return 0;
    const DataHero& hero = getActiveHero();
    return *std::min_element(hero.m_nUltimate, hero.m_nUltimate + DataHero::PLAYED_MAPS);
}

// The sum is kept in 64 bits because many item values together can exceed an int. All seven item
// places of all four heroes count, including places 5 and 6, which the equipment checks skip.
long long DataProfile::calcNetWorth() const
{
    long long nWorth = m_nTokens;
    auto add = [&nWorth](const DataArtifact& item) {
        if (!item.isEmpty())
            nWorth += item.m_nValue;
    };
    std::for_each(std::begin(m_Inventory), std::end(m_Inventory), add);
    std::for_each(std::begin(m_Storage), std::end(m_Storage), add);
    for (const DataHero& hero : m_Heroes)
        std::for_each(std::begin(hero.m_Items), std::end(hero.m_Items), add);
    return nWorth;
}

bool DataProfile::areAllSecretsUnlocked() const
{
    // Only the first sixteen secrets matter, and number 10 may stay locked without spoiling the
    // result.
    for (int i = 0; i < 16; ++i)
        if (i != 10 && m_nGoodies[i] == GOODIES_NOT_UNLOCKED)
            return false;
    return true;
}

int DataProfile::getStoragePageCount() const
{
    return m_nGoodies[GOODIE_STORAGE] == 2 ? 16 : 8;
}

int DataProfile::getHighscoreFirstIndex(int nMode, bool bEndless)
{
    // Each mode has twenty entries, the normal table before the endless one: mode 3 endless starts
    // at 3 * 20 + 10 = 70 and ends at 79.
    return nMode * 20 + (bEndless ? 10 : 0);
}

int DataProfile::addScore(int nMode, bool bEndless, int nMap, int nScore)
{
    const int nBase = getHighscoreFirstIndex(nMode, bEndless);
    BX_ASSERT(nBase >= 0 && nBase + 10 <= HIGHSCORE_COUNT);
    // An entry is the score in the upper 24 bits and the map in the lower 8, read as an unsigned
    // 32-bit value: a score of 2^23 or more (endless tables reach it) fills the sign bit and still
    // orders and reads back whole. Scores beyond 24 bits are cut to the largest that fits.
    const uint32_t nScore24 = static_cast<uint32_t>(std::clamp(nScore, 0, 0xFFFFFF));
    const uint32_t nEntry = (nScore24 << 8) | (static_cast<uint32_t>(nMap) & 0xFFu);
    int* pTable = m_nHighscores + nBase;
    for (int i = 0; i < 10; ++i) {
        // An equal entry goes above the older one. With equal scores the higher map number ranks
        // first, because it sits in the low byte: 1000 on map 3 gives 256003 and beats 256002 for
        // map 2.
        if (static_cast<uint32_t>(pTable[i]) <= nEntry) {
            // Moves ranks i to 8 down by one and drops rank 9. The copy runs from the back because
            // the two ranges overlap.
            std::copy_backward(pTable + i, pTable + 9, pTable + 10);
            pTable[i] = static_cast<int>(nEntry);
            return i;
        }
    }
    return -1;
}

// Matches any part of the name. Of the heroes, only Didora and the General are searched, in their
// five equipment slots, while storage is searched whole, including pages not yet open.
bool DataProfile::hasArtifact(const char* pText) const
{
    auto owns = [pText](const DataArtifact& item) { return !item.isEmpty() && item.m_strName.contains(pText); };
    if (std::any_of(std::begin(m_Inventory), std::end(m_Inventory), owns))
        return true;
    for (int nHero : {DataHero::DIDORA, DataHero::GENERAL}) {
        const DataArtifact* pItems = m_Heroes[nHero].m_Items;
        if (std::any_of(pItems, pItems + DataHero::EQUIP_SLOTS, owns))
            return true;
    }
    return std::any_of(std::begin(m_Storage), std::end(m_Storage), owns);
}

bool DataProfile::isEquipping(const char* pText, int nValue) const
{
    const DataArtifact* pItems = getActiveHero().m_Items;
    return std::any_of(pItems, pItems + DataHero::EQUIP_SLOTS, [&](const DataArtifact& item) {
        // Name and value must match on the same item, so another item with the same name but a
        // different value does not count.
        return !item.isEmpty() && item.m_nValue == nValue && item.m_strName.contains(pText);
    });
}

// Takes the first empty slot; when all six are taken nothing changes, and no result tells the
// caller.
void DataProfile::addToInventory(const DataArtifact& item)
{
    for (DataArtifact& slot : m_Inventory) {
        if (slot.isEmpty()) {
            slot.copy(item);
            return;
        }
    }
}

void DataProfile::removeAllInventories()
{
    for (DataArtifact& item : m_Inventory)
        item.m_nSlot = -1;
}

void DataProfile::removeAllStorage()
{
    for (DataArtifact& item : m_Storage)
        item.m_nSlot = -1;
}

void DataProfile::printItemDescForChallenge(char* pOut, size_t nOutSize,
                                            const DataArtifact::ToolTipContext& context) const
{
    static const char* const kLabels[DataHero::EQUIP_SLOTS] = {"Helmet: ", "Weapon: ", "Armor: ", "Extra: ", "Extra: "};
    if (pOut == nullptr || nOutSize == 0)
        return;
    char* pEnd = pOut + nOutSize;
    *pOut = '\0';
    const DataHero& hero = getActiveHero();
    for (int i = 0; i < DataHero::EQUIP_SLOTS && pEnd - pOut > 1; ++i) {
        // One byte is kept back for the terminator: with 5 bytes left, "Helmet: " is cut to "Helm"
        // and the loop then ends.
        size_t nLabel = std::min(std::strlen(kLabels[i]), static_cast<size_t>(pEnd - pOut - 1));
        std::memcpy(pOut, kLabels[i], nLabel);
        pOut += nLabel;
        *pOut = '\0';
        const DataArtifact& item = hero.m_Items[i];
        if (item.isEmpty())
            pOut = DataArtifact::printDesc(pOut, static_cast<size_t>(pEnd - pOut), "n/a");
        else
            pOut = item.printToolTip(pOut, static_cast<size_t>(pEnd - pOut), context, false);
    }
}
