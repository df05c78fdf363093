// The profile's rules: a new profile, stars, net worth, high scores, item queries and the counters.
#include "model/DataProfile.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <climits>
#include <string>
#include <vector>

namespace {

// Receives what the tracker unlocks and keeps the identifiers in the order they arrive. Comparing
// the whole list therefore checks which achievements fired, in what order and how often. The list
// only grows, so a test that checks several steps has to clear it between them.
class RecordingSink : public DataTracker::AchievementSink {
public:
    // The text is copied into a std::string, so the pointer only has to be valid during the call.
    void unlockAchievement(const char* pIdentifier) override { m_Unlocked.emplace_back(pIdentifier); }
    std::vector<std::string> m_Unlocked;
};

// All the figures are read after reset(), so they describe the state reset() leaves behind.
TEST(DataProfile, NewProfileHasItsStartingValues)
{
    DataProfile profile;
    profile.reset();
    EXPECT_TRUE(profile.m_bNewProfile);
    EXPECT_EQ(profile.m_nTokens, 20);
    EXPECT_EQ(profile.m_nActiveHero, 0);
    const int kOptions[10] = {0x10000, 0x10000, 0x10000, 0, 0, 0x10000, 0x10000, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(profile.m_nOptions[i], kOptions[i]) << "option " << i;
    // Only slots 0, 4 and 11 start unlocked; the streamed index names the slot that differs.
    for (int i = 0; i < DataProfile::UNIT_SLOTS; ++i)
        EXPECT_EQ(profile.m_nUnitUnlocked[i], (i == 0 || i == 4 || i == 11) ? 1 : 0) << "unit " << i;
    const char* const kNames[4] = {"General", "Elwin", "Lovell", "Didora"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(profile.m_Heroes[i].m_Name.getText(), kNames[i]);
        EXPECT_EQ(profile.m_Heroes[i].m_nExp, 250);
        EXPECT_EQ(profile.m_Heroes[i].m_nReserved, -1);
    }
    EXPECT_EQ(profile.m_Heroes[0].m_nSkills[1], 3);
    EXPECT_EQ(profile.m_Heroes[3].m_nSkills[6], 3);
    ASSERT_EQ(profile.getEventCount(), 1);
    EXPECT_EQ(profile.getEvent(0).m_nType, 8);
    EXPECT_STREQ(profile.getEvent(0).m_Text.getText(), "A new quest appeared at Dariviruvo");
    // With no items held, the net worth is just the 20 starting tokens.
    EXPECT_EQ(profile.calcNetWorth(), 20);
    EXPECT_FALSE(profile.isMageHeroUnlocked());
    EXPECT_EQ(profile.getStoragePageCount(), 8);
}

TEST(DataProfile, StarQueries)
{
    DataProfile profile;
    profile.reset();
    // The stars go to hero 2 while hero 0 is active, so bestMapStars() has to look beyond the
    // active hero. This single entry is also enough to unlock the mage hero.
    profile.m_Heroes[2].m_nStars[6] = 3;
    EXPECT_EQ(profile.bestMapStars(6), 3);
    EXPECT_TRUE(profile.isMageHeroUnlocked());

    // Hero 0 is the active hero after reset(), so the gold star queries below read the values
    // written through this reference.
    DataHero& general = profile.m_Heroes[0];
    // Six stars on all nine maps satisfy the gold query but not the double gold one, which needs
    // seven.
    for (int i = 0; i < 9; ++i)
        general.m_nStars[i] = 6;
    EXPECT_TRUE(profile.allGoldStar());
    EXPECT_FALSE(profile.allDoubleGoldStar());
    EXPECT_EQ(profile.lowestUltimateLevel(), 0);
    for (int i = 0; i < 9; ++i) {
        general.m_nStars[i] = 7;
        // The levels run from 30 to 38, so the lowest one is 30, found on map 0.
        general.m_nUltimate[i] = 30 + i;
    }
    EXPECT_TRUE(profile.allDoubleGoldStar());
    EXPECT_EQ(profile.lowestUltimateLevel(), 30);
    // Hero 3 has no stars, so the same query turns false: it follows the active hero and does not
    // take the best of all heroes.
    profile.m_nActiveHero = 3;
    EXPECT_FALSE(profile.allGoldStar());
}

// An entry packs the score above the low byte, which holds the third argument: 500 with 2 becomes
// 500 * 256 + 2 = 128002. Each list has ten entries, and addScore() returns the position reached,
// or -1 when the score does not make the list.
TEST(DataProfile, HighScoresStayInDescendingOrder)
{
    DataProfile profile;
    profile.reset();
    EXPECT_EQ(profile.addScore(1, false, 2, 500), 0);
    EXPECT_EQ(profile.m_nHighscores[20], 500 * 256 + 2);
    // Scores 400 down to 392 fill the nine places left behind the 500, so the list is full from
    // here on.
    for (int i = 0; i < 9; ++i)
        profile.addScore(1, false, 0, 400 - i);
    EXPECT_EQ(profile.addScore(1, false, 0, 1), -1);            // an eleventh lower score
    EXPECT_EQ(profile.addScore(1, false, 2, 500), 0);           // equal to the best goes first
    // The earlier 500 has moved down one place. Both entries are identical, so only the returned
    // position shows that the newcomer went in front.
    EXPECT_EQ(profile.m_nHighscores[21], 500 * 256 + 2);
    EXPECT_EQ(profile.m_nHighscores[29], 393 * 256);            // 392 fell out
    // The flag selects a separate list of ten that starts right after this one, at index 30. It is
    // still empty, so even a score of 10 comes first.
    EXPECT_EQ(profile.addScore(1, true, 4, 10), 0);
    EXPECT_EQ(profile.m_nHighscores[30], 10 * 256 + 4);
    // The first index is 20 times the first argument, plus 10 when the flag is set: 4 * 20 + 10 =
    // 90.
    EXPECT_EQ(DataProfile::getHighscoreFirstIndex(4, true), 90);
}

// A score of 2^23 or more fills the entry's sign bit: it is stored whole in the upper 24 bits and
// ordered as an unsigned value, above every smaller score; only scores past 24 bits are cut.
TEST(DataProfile, LargeScoresKeepTheirValueMapAndOrder)
{
    DataProfile profile;
    profile.reset();
    const int nBase = DataProfile::getHighscoreFirstIndex(3, true);
    EXPECT_EQ(nBase, 70);
    EXPECT_EQ(profile.addScore(3, true, 1, 5000000), 0);
    // 8388608 * 256 is 2^31, which reads as a negative int. A signed comparison would place it
    // below 5000000, so the returned 0 depends on the unsigned order.
    EXPECT_EQ(profile.addScore(3, true, 5, 8388608), 0);
    EXPECT_EQ(profile.addScore(3, true, 8, 9500000), 0);
    EXPECT_EQ(profile.addScore(3, true, 2, 100), 3);
    const struct {
        unsigned nScore;
        int nMap;
    } expected[] = {{9500000, 8}, {8388608, 5}, {5000000, 1}, {100, 2}};
    for (int i = 0; i < 4; ++i) {
        // The cast comes before the shift because shifting a negative int right would drag the
        // sign bit into the score.
        const uint32_t nEntry = static_cast<uint32_t>(profile.m_nHighscores[nBase + i]);
        EXPECT_EQ(nEntry >> 8, expected[i].nScore) << "position " << i;
        EXPECT_EQ(static_cast<int>(nEntry & 255u), expected[i].nMap) << "position " << i;
    }
    // The score needs 31 bits but only 24 are kept. What remains is 0xFFFFFF, still above 9500000,
    // so the entry takes the first place.
    EXPECT_EQ(profile.addScore(3, true, 0, 0x7FFFFFFF), 0);
    EXPECT_EQ(static_cast<uint32_t>(profile.m_nHighscores[nBase]) >> 8, 0xFFFFFFu);
}

// hasArtifact() accepts part of a name, as "Seal" and "Imperial" both find "Imperial Seal". Each
// step puts the item in one place only, so the answer shows whether that place is searched.
TEST(DataProfile, ItemQueriesSearchTheirSlots)
{
    DataProfile profile;
    profile.reset();
    EXPECT_FALSE(profile.hasArtifact("Seal"));
    profile.m_Heroes[1].m_Items[0].set(3, "Imperial Seal", 87, -2, 15);   // Elwin's items are not searched
    EXPECT_FALSE(profile.hasArtifact("Seal"));
    profile.m_Heroes[3].m_Items[6].set(3, "Imperial Seal", 87, -2, 15);   // nor slots 5 and 6
    EXPECT_FALSE(profile.hasArtifact("Seal"));
    // A new profile has only its first 48 storage slots open, yet the last slot, 95, is searched
    // as well.
    profile.m_Storage[95].set(3, "Imperial Seal", 87, -2, 15);
    EXPECT_TRUE(profile.hasArtifact("Seal"));
    // Storage has to be emptied first, or the next check would pass without looking at the hero's
    // slot.
    profile.m_Storage[95].reset();
    profile.m_Heroes[3].m_Items[2].set(3, "Imperial Seal", 87, -2, 15);
    EXPECT_TRUE(profile.hasArtifact("Imperial"));

    profile.m_Heroes[0].m_Items[4].set(3, "Vahn's Amulet", 20, 33, 15);
    // The number must equal the fourth argument given to set(), here 33; the right name with 22 is
    // not a match.
    EXPECT_TRUE(profile.isEquipping("Vahn's Amulet", 33));
    EXPECT_FALSE(profile.isEquipping("Vahn's Amulet", 22));
    // The amulet stays with hero 0, so making hero 3 active is enough to lose the match.
    profile.m_nActiveHero = 3;
    EXPECT_FALSE(profile.isEquipping("Vahn's Amulet", 33));
}

TEST(DataProfile, InventoryFillsTheFirstEmptySlotAndIgnoresAFullOne)
{
    DataProfile profile;
    profile.reset();
    DataArtifact cap;
    cap.set(0, "Cap", 2, 2, 15);
    // The inventory holds six items, so the seventh call finds no empty slot and changes nothing.
    // The net worth below counts six caps of value 2, giving 32.
    for (int i = 0; i < 7; ++i)
        profile.addToInventory(cap);
    for (const DataArtifact& item : profile.m_Inventory)
        EXPECT_STREQ(item.m_strName.getText(), "Cap");
    EXPECT_EQ(profile.calcNetWorth(), 20 + 6 * 2);
    // A slot number of -1 marks the place as empty. Its value no longer counts although its other
    // fields are untouched.
    profile.m_Inventory[3].m_nSlot = -1;
    EXPECT_EQ(profile.calcNetWorth(), 20 + 5 * 2);
    profile.removeAllInventories();
    EXPECT_EQ(profile.calcNetWorth(), 20);
}

TEST(DataProfile, SecretsAndStoragePages)
{
    DataProfile profile;
    profile.reset();
    // Entry 10 is left at 0 and the query still succeeds, so that entry is not among the required
    // ones; clearing entry 15 makes it fail.
    for (int i = 0; i < 16; ++i)
        profile.m_nGoodies[i] = i == 10 ? 0 : 1;
    EXPECT_TRUE(profile.areAllSecretsUnlocked());
    profile.m_nGoodies[15] = 0;
    EXPECT_FALSE(profile.areAllSecretsUnlocked());
    // A value of 2 here raises the page count from 8 to 16. At six slots a page, that opens 96
    // slots.
    profile.m_nGoodies[13] = 2;
    EXPECT_EQ(profile.getStoragePageCount(), 16);
    EXPECT_EQ(profile.getOpenStorageCount(), 96);
}

TEST(DataTracker, CountsOnlyWhileEnabledForTheActiveHero)
{
    DataProfile profile;
    profile.reset();
    DataTracker& tracker = profile.m_Tracker;
    // Nothing is counted before enable(), so this call must leave the total at 0.
    tracker.track(5);
    EXPECT_EQ(tracker.getTotal(5), 0);
    tracker.enable();
    tracker.track(5);
    tracker.track(5);
    // The tracker belongs to the profile and follows its active hero, so the calls below go to
    // hero 3: one up and two down give -1. Counts may go below zero, and the total is 2 - 1 = 1.
    profile.m_nActiveHero = 3;
    tracker.track(5);
    tracker.trackDec(5);
    tracker.trackDec(5);
    EXPECT_EQ(tracker.getCount(0, 5), 2);
    EXPECT_EQ(tracker.getCount(3, 5), -1);
    EXPECT_EQ(tracker.getTotal(5), 1);
}

// An enabled tracker of a new profile, recording what it unlocks.
class DataTrackerUnlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile.reset();
        tracker.setAchievementSink(&sink);
        tracker.enable();
    }
    DataProfile profile;
    // The reference is bound when the fixture is built, in declaration order, so profile has to
    // stay declared above it.
    DataTracker& tracker = profile.m_Tracker;
    RecordingSink sink;
};

TEST_F(DataTrackerUnlocks, KillsUnlockOnMultiplesOf256AboveTheThresholds)
{
    for (int i = 0; i < 1000; ++i)
        tracker.trackKill(47);
    EXPECT_TRUE(sink.m_Unlocked.empty());   // 1000 is not a multiple of 256
    // These bring the count to 1024, which is 4 * 256. The single entry also shows that 256, 512
    // and 768 were passed without an unlock.
    for (int i = 0; i < 24; ++i)
        tracker.trackKill(47);
    EXPECT_EQ(sink.m_Unlocked, (std::vector<std::string>{"19343"}));

    sink.m_Unlocked.clear();
    // The counter is set directly to one below a multiple of 256: 10240 is 40 * 256. One kill then
    // reports every threshold already passed, not just the highest.
    tracker.m_nCounters[0][52] = 10239;
    tracker.trackKill(52);
    EXPECT_EQ(sink.m_Unlocked, (std::vector<std::string>{"19523", "19533"}));
    sink.m_Unlocked.clear();
    // One more kill gives 100096, which is 391 * 256, the first multiple above 100000.
    tracker.m_nCounters[0][49] = 100095;
    tracker.trackKill(49);
    EXPECT_EQ(sink.m_Unlocked, (std::vector<std::string>{"19403", "19413", "19423"}));
    sink.m_Unlocked.clear();
    tracker.m_nCounters[0][46] = 1023;
    tracker.trackKill(46);   // not a kill counter with achievements
    EXPECT_TRUE(sink.m_Unlocked.empty());
}

TEST_F(DataTrackerUnlocks, HealingCastsUnlockFromTheSixteenth)
{
    for (int i = 0; i < 8; ++i)
        tracker.trackCast(53);
    EXPECT_TRUE(sink.m_Unlocked.empty());
    // The sixteenth cast unlocks once. As the list holds one entry, casts 9 to 15 unlocked
    // nothing.
    for (int i = 0; i < 8; ++i)
        tracker.trackCast(53);
    EXPECT_EQ(sink.m_Unlocked, (std::vector<std::string>{"19493"}));
    sink.m_Unlocked.clear();
    // The next cast makes 1008, or 63 * 16, and all three identifiers are reported together, the
    // first one again.
    tracker.m_nCounters[0][53] = 1007;
    tracker.trackCast(53);
    EXPECT_EQ(sink.m_Unlocked, (std::vector<std::string>{"19493", "19503", "19513"}));
}

// Counters come from the saved record unchecked; one at either end of int stays there instead of
// wrapping, and the total over the heroes does not wrap either.
TEST_F(DataTrackerUnlocks, CountersAtTheEndsOfIntStayThere)
{
    tracker.m_nCounters[0][5] = INT_MAX;
    tracker.m_nCounters[0][6] = INT_MIN;
    tracker.m_nCounters[0][47] = INT_MAX;
    tracker.m_nCounters[0][53] = INT_MAX;
    tracker.track(5);
    tracker.trackDec(6);
    tracker.trackKill(47);
    tracker.trackCast(53);
    EXPECT_EQ(tracker.getCount(0, 5), INT_MAX);
    EXPECT_EQ(tracker.getCount(0, 6), INT_MIN);
    EXPECT_EQ(tracker.getCount(0, 47), INT_MAX);
    EXPECT_EQ(tracker.getCount(0, 53), INT_MAX);
    // A count held at INT_MAX is no multiple of 256 or of 16, and nothing is unlocked.
    EXPECT_TRUE(sink.m_Unlocked.empty());

    // Each hero's counter is set to the limit, so adding even two of them as int would overflow;
    // the total has to stop at the limit in both directions.
    for (auto& hero : tracker.m_nCounters) {
        hero[7] = INT_MAX;
        hero[8] = INT_MIN;
    }
    EXPECT_EQ(tracker.getTotal(7), INT_MAX);
    EXPECT_EQ(tracker.getTotal(8), INT_MIN);
}

} // namespace
