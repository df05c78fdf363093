// The log book: its limit of twenty entries and the texts and kinds of the named entries.
#include "model/DataProfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The limit is tested by counting entries: reset already leaves one in the book, so the twenty
// added here make 21 and push that one out. What then stands at index 0 is the oldest entry left,
// and index 19 is the newest.
TEST(DataProfileLogBook, KeepsTwentyEntriesAndDropsTheOldest)
{
    DataProfile profile;
    profile.reset();
    for (int i = 1; i <= 20; ++i)
        profile.addEvent(i % 20, ("entry " + std::to_string(i)).c_str(), nullptr);
    ASSERT_EQ(profile.getEventCount(), 20);
    EXPECT_STREQ(profile.getEvent(0).m_Text.getText(), "entry 1");   // the first entry of reset went
    EXPECT_STREQ(profile.getEvent(19).m_Text.getText(), "entry 20");
    // The loop passed a null second text, which reads back as an empty string.
    EXPECT_STREQ(profile.getEvent(19).m_Text2.getText(), "");
    // The twenty-second entry overall: "entry 1" falls out, the others move down one index and the
    // count stays at twenty.
    profile.addEvent(3, "entry 21", "second line");
    ASSERT_EQ(profile.getEventCount(), 20);
    EXPECT_STREQ(profile.getEvent(0).m_Text.getText(), "entry 2");
    EXPECT_STREQ(profile.getEvent(19).m_Text2.getText(), "second line");
    profile.removeAllEvents();
    EXPECT_EQ(profile.getEventCount(), 0);
}

// One row of the table below. fnAdd must add exactly one entry, because the test looks for it at
// index 1, right behind the entry that reset makes.
struct NamedEntry {
    const char* sWhat;
    std::function<void(DataProfile&)> fnAdd;
    int nType;
    const char* sText;
};

TEST(DataProfileLogBook, NamedEntriesHaveTheirKindAndText)
{
    // Kinds are shared between related entries: 10 covers all three difficulty texts, 13 both
    // library texts and 14 both levels of the Elf Hut. The text is therefore checked along with
    // the kind.
    const NamedEntry entries[] = {
        {"one level", [](DataProfile& p) { p.addEventGainLevel(1); }, 6, "General gained a level"},
        {"levels", [](DataProfile& p) { p.addEventGainLevel(3); }, 6, "General gained 3 levels"},
        {"map", [](DataProfile& p) { p.addEventUnlockMap("Cloudpass"); }, 8, "A new quest appeared at Cloudpass"},
        {"mode", [](DataProfile& p) { p.addEventUnlockMode("Siria"); }, 9, "Custom Game is unlocked for Siria"},
        {"difficulty", [](DataProfile& p) { p.addEventUnlockDif("Helegom", 3); }, 10, "Master is unlocked for Helegom"},
        {"legend", [](DataProfile& p) { p.addEventUnlockLegend(); }, 10, "Legend difficulty is unlocked"},
        {"ultimate", [](DataProfile& p) { p.addEventUnlockUltimate(); }, 10, "Mythic difficulty is unlocked"},
        {"unit", [](DataProfile& p) { p.addEventNewUnit("Berserker"); }, 11, "A new unit has joined: Berserker"},
        {"shop", [](DataProfile& p) { p.addEventUnlockHumanShop(); }, 12, "Trade Shop is unlocked"},
        {"library", [](DataProfile& p) { p.addEventUnlockHumanLibray(); }, 13, "Great Library is unlocked"},
        {"secrets", [](DataProfile& p) { p.addEventMoreSecretsAtLibrary(); }, 13, "New secrets available"},
        {"elf hut", [](DataProfile& p) { p.addEventUnlockElfShop(); }, 14, "Elf Hut is unlocked"},
        {"elf hut 2", [](DataProfile& p) { p.addEventUnlockElfShopLevel2(); }, 14, "Elf Hut level 2 is unlocked"},
        {"stronghold", [](DataProfile& p) { p.addEventUnlockStronghold(); }, 15, "Stronghold is unlocked"},
        {"spoil", [](DataProfile& p) { p.addEventReceiveItem("Tahl Asel"); }, 15, "Spoil of War: Tahl Asel"},
        {"mage", [](DataProfile& p) { p.addEventUnlockMageHero(); }, 17, "Didora has joined (switch at Stronghold)"},
    };
    for (const NamedEntry& entry : entries) {
        DataProfile profile;
        profile.reset();
        entry.fnAdd(profile);
        // A wrong count ends the test here, before getEvent(1) is asked for an entry that may not
        // exist.
        ASSERT_EQ(profile.getEventCount(), 2) << entry.sWhat;
        EXPECT_EQ(profile.getEvent(1).m_nType, entry.nType) << entry.sWhat;
        EXPECT_STREQ(profile.getEvent(1).m_Text.getText(), entry.sText) << entry.sWhat;
    }
}

// The nine maps of hero 0 get the levels nLevel to nLevel + 8, so the lowest one is nLevel itself.
// With 19 the others reach 27, yet the name stays "Mythic"; a rule using the highest level would
// already say "Immortal", which starts at 20.
TEST(DataProfileLogBook, UltimateRankFollowsTheLowestUltimateLevel)
{
    const std::pair<int, const char*> cases[] = {{0, "Mythic"}, {19, "Mythic"}, {20, "Immortal"}, {45, "Demigod"},
                                                 {60, "Ultima"}, {500, "Ultima"}};
    for (auto [nLevel, pName] : cases) {
        DataProfile profile;
        profile.reset();
        for (int i = 0; i < 9; ++i) {
            profile.m_Heroes[0].m_nStars[i] = 7;
            profile.m_Heroes[0].m_nUltimate[i] = nLevel + i;
        }
        profile.addEventUnlockUltimate();
        EXPECT_EQ(std::string(profile.getEvent(1).m_Text.getText()), std::string(pName) + " difficulty is unlocked");
    }
}

// One battle and the entry expected for it. In these rows a win has the kind nStars - 1, so 3
// stars give 2, except that 7 stars give 16. A lost battle gives 19, or 18 if it was endless. Mode
// 0 names the difficulty in its text, the other modes name themselves.
struct Result {
    int nStars, nDifficulty, nMode;
    bool bEndless;
    int nResult, nType;
    const char* sText;
};

TEST(DataProfileLogBook, BattleResultsNameTheOutcome)
{
    const Result results[] = {
        {7, 2, 0, false, 1, 16, "Victory at Marshwood (Veteran)"},
        {3, 0, 0, false, 1, 2, "Victory at Marshwood (Novice)"},
        {1, 5, 0, false, 1, 0, "Victory at Marshwood (Legend)"},
        {0, 6, 0, false, 0, 19, "Defeat at Marshwood (Mythic)"},
        {4, 1, 1, false, 1, 3, "Won Classic at Marshwood"},
        {0, 1, 1, true, 0, 18, "Completed Classic Ext at Marshwood"},
        // A Classic Extended schedule cleared: rated like a victory, named as the endless game it was.
        {3, 1, 1, true, 1, 2, "Completed Classic Ext at Marshwood"},
        {0, 1, 1, false, 0, 19, "Lose Classic at Marshwood"},
        {0, 1, 2, false, 0, 19, "Completed Extended at Marshwood"},
        {5, 1, 2, false, 1, 4, "Won Extended at Marshwood"},
        {6, 1, 3, false, 1, 5, "Won Duel at Marshwood"},
        {2, 1, 4, false, 1, 1, "Won Freestyle at Marshwood"},
        {0, 1, 4, false, 0, 19, "Lose Freestyle at Marshwood"},
    };
    for (const Result& r : results) {
        DataProfile profile;
        profile.reset();
        // The numbers are passed as score, tokens and experience, but the second text puts the
        // tokens first. Three different values expose a swap, and 42 beside 1,234,567 shows that
        // separators appear only from a thousand up.
        profile.addEventMapComplete("Marshwood", r.nStars, r.nDifficulty, 1234567, 42, 1000, r.nMode, r.bEndless,
                                    r.nResult);
        const DataEvent& event = profile.getEvent(1);
        EXPECT_STREQ(event.m_Text.getText(), r.sText);
        EXPECT_EQ(event.m_nType, r.nType) << r.sText;
        EXPECT_STREQ(event.m_Text2.getText(), "Token: 42   Score: 1,234,567   Exp: 1,000");
    }
}

} // namespace
