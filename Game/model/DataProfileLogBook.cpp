// DataProfile's log book: at most twenty entries, oldest first, and the texts of each kind of entry.
#include "model/DataProfile.h"

#include "BXAssert.h"

#include <cstdio>
#include <string>

namespace {

// The named entries are formatted into an area of this size, so longer texts are cut.
constexpr size_t ENTRY_AREA = 64;

// Decimal digits with a comma between groups of three: 1234567 gives 1,234,567.
std::string groupedNumber(int nValue)
{
    // Widened before the sign is dropped, because the smallest int has no positive counterpart:
    // -2147483648 comes out as -2,147,483,648.
    std::string digits = std::to_string(nValue < 0 ? -static_cast<long long>(nValue) : nValue);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in when the digits still to come divide by three: for 1234567 that is
        // before i = 1 (six left) and i = 4 (three left). The test on i keeps 123456 from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return nValue < 0 ? "-" + out : out;
}

const char* ultimateName(int nLowestUltimate)
{
    // Each name covers twenty levels: 0-19, 20-39 and 40-59, with the last name for 60 and up.
    switch (nLowestUltimate / 20) {
    case 0: return "Mythic";
    case 1: return "Immortal";
    case 2: return "Demigod";
    default: return "Ultima";
    }
}

} // namespace

// Makes room before appending, so the count stays within EVENT_LIMIT, which persistEvents also
// demands when it reads the log back. At the limit every remaining entry moves down one index.
void DataProfile::addEvent(int nType, const char* pText, const char* pText2)
{
    if (static_cast<int>(m_Events.size()) >= EVENT_LIMIT)
        m_Events.erase(m_Events.begin());
    m_Events.push_back(std::make_unique<DataEvent>(nType, pText, pText2));
}

void DataProfile::removeAllEvents()
{
    m_Events.clear();
}

// The reference lasts as long as its entry: it ends when addEvent drops that entry at the limit,
// when the log is cleared or when a record is read. Other additions leave it valid, since the
// vector holds pointers.
const DataEvent& DataProfile::getEvent(int nIndex) const
{
    BX_ASSERT(nIndex >= 0 && nIndex < getEventCount());
    return *m_Events[static_cast<size_t>(nIndex)];
}

void DataProfile::addEventGainLevel(int nLevels)
{
    char text[ENTRY_AREA];
    // The name is the active hero's, so the entry must be added while the hero who gained the
    // levels is still active.
    const char* pName = getActiveHero().m_Name.getText();
    if (nLevels == 1)
        std::snprintf(text, sizeof(text), "%s gained a level", pName);
    else
        std::snprintf(text, sizeof(text), "%s gained %d levels", pName, nLevels);
    addEvent(6, text, nullptr);
}

void DataProfile::addEventUnlockMap(const char* pMapName)
{
    char text[ENTRY_AREA];
    std::snprintf(text, sizeof(text), "A new quest appeared at %s", pMapName);
    addEvent(8, text, nullptr);
}

void DataProfile::addEventUnlockMode(const char* pMapName)
{
    char text[ENTRY_AREA];
    std::snprintf(text, sizeof(text), "Custom Game is unlocked for %s", pMapName);
    addEvent(9, text, nullptr);
}

void DataProfile::addEventUnlockDif(const char* pMapName, int nDifficulty)
{
    static const char* const kNames[] = {"Novice", "Casual", "Veteran", "Master", "Heroic"};
    // The table has five names, so 4 is the last index it can serve; Legend and the ultimate
    // difficulties have methods of their own.
    BX_ASSERT(nDifficulty >= 0 && nDifficulty <= 4 && "impossible");
    char text[ENTRY_AREA];
    std::snprintf(text, sizeof(text), "%s is unlocked for %s", kNames[nDifficulty], pMapName);
    addEvent(10, text, nullptr);
}

void DataProfile::addEventUnlockLegend()
{
    addEvent(10, "Legend difficulty is unlocked", nullptr);
}

void DataProfile::addEventUnlockUltimate()
{
    char text[ENTRY_AREA];
    // The name comes from the active hero's levels at this moment, so stars and ultimate levels
    // must be updated first. With a lowest level of 25 the text says Immortal.
    std::snprintf(text, sizeof(text), "%s difficulty is unlocked", ultimateName(lowestUltimateLevel()));
    addEvent(10, text, nullptr);
}

void DataProfile::addEventNewUnit(const char* pUnitName)
{
    char text[ENTRY_AREA];
    std::snprintf(text, sizeof(text), "A new unit has joined: %s", pUnitName);
    addEvent(11, text, nullptr);
}

void DataProfile::addEventUnlockHumanShop() { addEvent(12, "Trade Shop is unlocked", nullptr); }
void DataProfile::addEventUnlockHumanLibray() { addEvent(13, "Great Library is unlocked", nullptr); }
// Shares type 13 with the entry above, as the two Elf Hut entries share 14; only the text tells
// them apart.
void DataProfile::addEventMoreSecretsAtLibrary() { addEvent(13, "New secrets available", nullptr); }
void DataProfile::addEventUnlockElfShop() { addEvent(14, "Elf Hut is unlocked", nullptr); }
void DataProfile::addEventUnlockElfShopLevel2() { addEvent(14, "Elf Hut level 2 is unlocked", nullptr); }
void DataProfile::addEventUnlockStronghold() { addEvent(15, "Stronghold is unlocked", nullptr); }
void DataProfile::addEventUnlockMageHero() { addEvent(17, "Didora has joined (switch at Stronghold)", nullptr); }

void DataProfile::addEventReceiveItem(const char* pItemName)
{
    char text[ENTRY_AREA];
    std::snprintf(text, sizeof(text), "Spoil of War: %s", pItemName);
    addEvent(15, text, nullptr);
}

void DataProfile::addEventMapComplete(const char* pMapName, int nStars, int nDifficulty, int nScore, int nTokens,
                                      int nExp, int nMode, bool bEndless, int nResult)
{
    static const char* const kDifficulties[] = {"Novice", "Casual", "Veteran", "Master", "Heroic", "Legend"};
    BX_ASSERT(nDifficulty >= 0 && nDifficulty <= 6);
    // Difficulty 6 has no place in the table and takes its name from the active hero's lowest
    // ultimate level. Only the campaign text below shows the difficulty.
    const char* pDifficulty = nDifficulty == 6 ? ultimateName(lowestUltimateLevel()) : kDifficulties[nDifficulty];
    const bool bWon = nResult == 1;

    char text[ENTRY_AREA];
    switch (nMode) {
    case 0:
        std::snprintf(text, sizeof(text), bWon ? "Victory at %s (%s)" : "Defeat at %s (%s)", pMapName, pDifficulty);
        break;
    case 1:
        // An endless Classic game ends completed, whether the schedule was cleared or lives ran out.
        if (bEndless)
            std::snprintf(text, sizeof(text), "Completed Classic Ext at %s", pMapName);
        else
            std::snprintf(text, sizeof(text), bWon ? "Won Classic at %s" : "Lose Classic at %s", pMapName);
        break;
    case 2:
        std::snprintf(text, sizeof(text), bWon ? "Won Extended at %s" : "Completed Extended at %s", pMapName);
        break;
    case 3:
        std::snprintf(text, sizeof(text), bWon ? "Won Duel at %s" : "Lose Duel at %s", pMapName);
        break;
    default:
        std::snprintf(text, sizeof(text), bWon ? "Won Freestyle at %s" : "Lose Freestyle at %s", pMapName);
        break;
    }

    char text2[ENTRY_AREA];
    // The strings from groupedNumber are temporaries that live until this statement ends, so their
    // c_str() pointers hold for the call but must not be kept.
    std::snprintf(text2, sizeof(text2), "Token: %d   Score: %s   Exp: %s", nTokens, groupedNumber(nScore).c_str(),
                  groupedNumber(nExp).c_str());

    int nType;
    // A win is typed by its stars: 0 or 1 gives 0, 4 gives 3 and 6 gives 5. Seven stars jump to
    // 16, because 7 - 1 = 6 is already the type of the level entry.
    if (bWon)
        nType = nStars > 6 ? 16 : std::max(nStars, 1) - 1;
    else
        nType = bEndless ? 18 : 19;
    addEvent(nType, text, text2);
}
