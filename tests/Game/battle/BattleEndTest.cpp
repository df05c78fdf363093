// The end of a battle on the battle screen with the recording application: the dialogs' results,
// tokens and experience, stars and unlocks, units and bonus items, achievements, leaderboard
// values, the profile saved once and read back, and whole battles won and lost.
#include "BattleScreenSupport.h"

#include "battle/BattleRewards.h"
#include "model/AbilityBits.h"
#include "model/DataProfile.h"
#include "model/DataProfileStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

using namespace battletest;

namespace {

// A battle screen whose battle has just ended: no waves and no enemies, so it has a star rating.
// Profile saves show up in the application's call log as "save profile".
struct Ending : ScreenBattle {
    // The random value and the save hook are in place before start() runs, and start() then
    // empties the call log, so whatever the setup itself logged is gone before a test begins to
    // count.
    explicit Ending(int nMode = Data::GAME_MODE_CAMPAIGN, bool bEndless = false, int nMap = 0,
                    int nDifficulty = Data::DIFFICULTY_CASUAL)
    {
        system.m_nFixedRand = 99; // no remainder ever earns the extra token unless a test says so
        // The hook captures this, so an Ending has to stay where it was constructed. Filtering on
        // the key keeps stored battles, which are written under other keys, out of the "save
        // profile" count.
        system.m_OnSave = [this](const std::string& strKey) {
            if (strKey == DataProfileStore::KEY)
                app.log("save profile");
        };
        start(nMode, bEndless, nMap, nDifficulty);
    }
    // Also called a second time on the same object to play another battle on one profile. It
    // resets events, tokens and the application's logs but does not clear stars or unlocked units,
    // which is what a "joins only once" check needs.
    void start(int nMode, bool bEndless, int nMap, int nDifficulty)
    {
        form.restart(nMode, bEndless, nMap, nDifficulty);
        game().loadTowerData();
        game().m_nTurnCounter = 100; // in battle: a game in progress can be stored
        data.m_Profile.removeAllEvents();
        data.m_Profile.m_nTokens = 0;
        app.m_Calls.clear();
        app.m_Leaderboards.clear();
        app.m_Screens.clear();
    }
    DataProfile& profile() { return data.m_Profile; }
    DataHero& hero() { return profile().getActiveHero(); }
    // Builds a fresh calculator from the form's current fields on each call, so a test sets
    // skills, passes and bits first and then asks for the amount without running an ending.
    BattleRewards rewards() { return BattleRewards(data, app, BattleRewards::Battle{form.m_nHeroicScore, form.m_nUnlockUnitType}); }
    // Plays a closed dialog: the application reports which dialog it was, event code 3 delivers
    // the choice, and the dialog is then reset so that a later event cannot be taken for the same
    // result.
    void result(int nDialog, int nChoice)
    {
        app.m_nResultDialog = nDialog;
        form.onEvent(3, nullptr, nChoice);
        app.m_nResultDialog = BattleApp::RESULT_OTHER;
    }
    // Compares whole strings, so a call with arguments has to be given in full, such as "story 0 0
    // 1"; a prefix counts as 0.
    int count(const std::string& strCall) const
    {
        return static_cast<int>(std::count(app.m_Calls.begin(), app.m_Calls.end(), strCall));
    }
    // Copies the texts in index order, and the tests rely on that order: after a victory, index 0
    // is the event every victory leaves and the unlocks follow from index 1.
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < data.m_Profile.getEventCount(); ++i)
            out.emplace_back(data.m_Profile.getEvent(i).m_Text.getText());
        return out;
    }
    bool hasEvent(const std::string& strText) const
    {
        const std::vector<std::string> all = events();
        return std::find(all.begin(), all.end(), strText) != all.end();
    }
    // Cuts the 12 characters of "achievement " and keeps order and duplicates, so comparing the
    // result with a list also proves that nothing was reported twice.
    std::vector<std::string> achievements() const
    {
        std::vector<std::string> out;
        for (const std::string& s : app.m_Calls)
            if (s.rfind("achievement ", 0) == 0)
                out.push_back(s.substr(12));
        return out;
    }
};

// The bit goes on the tower type of the hero active at this moment, so a test that switches heroes
// has to do so first. Or-ing leaves the type's other bits as they were.
void setDoubleBit(Ending& e, uint32_t nBit)
{
    e.game().m_TowerTypes[e.data.m_Profile.m_nActiveHero].m_nSpecial2[0] |= nBit;
}

} // namespace

// Tokens: T = s + map + 4 (doubled for a Freestyle victory, 3 x L more for L > 1 passes in the
// Extended variant and Classic), plus the bonus percent of it, the remainder settled by the draw.
TEST(BattleEndTokens, EveryTermOfTheRule)
{
    struct Row {
        const char* pName;
        int nMode;
        bool bEndless;
        int nMap;
        int nDifficulty;
        int nStars;
        bool bVictory;
        // A percentage added to T. Morale 10 on T = 7 is 70 hundredths: no whole token, and a
        // remainder of 70 for the draw to settle.
        int nMorale;
        int nPasses;
        // The remainder pays one more token when the draw is strictly below it: with remainder 70,
        // a draw of 69 gives 8 and a draw of 70 gives 7. With remainder 0 even a draw of 0 adds
        // nothing.
        int nDraw;       // the platform's random(100)
        bool bDouble;    // the double-tokens bit
        int nExpected;
    };
    // Traced examples: Legend with 7 stars on map 8 has T = 7 + 8 + 4 = 19, and 50 percent is 9
    // with remainder 50, so 28 or 29. Extended with three passes has 5 + 2 + 4 + 9 = 20, plus 50
    // percent is 30. An Extended run without a pass skips the formula and pays a flat 2, which the
    // double bit still turns into 4.
    const Row rows[] = {
        {"3 stars on map 0", 0, false, 0, 1, 3, true, 0, 0, 99, false, 7},
        {"the same in Freestyle", 4, false, 0, 1, 3, true, 0, 0, 99, false, 14},
        {"morale 10, draw under the remainder 70", 0, false, 0, 1, 3, true, 10, 0, 69, false, 8},
        {"morale 10, draw at the remainder", 0, false, 0, 1, 3, true, 10, 0, 70, false, 7},
        {"morale 100 doubles without a draw", 0, false, 0, 1, 3, true, 100, 0, 0, false, 14},
        {"Legend without the double gold star", 0, false, 8, 5, 6, true, 0, 0, 0, false, 18},
        {"Legend with it: +50", 0, false, 8, 5, 7, true, 0, 0, 99, false, 28},
        {"Legend with it, the draw wins the half", 0, false, 8, 5, 7, true, 0, 0, 49, false, 29},
        {"passes are no victory's term", 0, false, 0, 1, 3, true, 0, 5, 99, false, 7},
        {"double tokens", 0, false, 0, 1, 3, true, 0, 0, 99, true, 14},
        {"Extended, lost before the first pass", 2, true, 3, 1, 2, false, 0, 0, 0, false, 2},
        {"the same with double tokens", 2, true, 3, 1, 2, false, 0, 0, 0, true, 4},
        {"Extended, one pass: no pass term", 2, true, 0, 1, 2, false, 0, 1, 99, false, 6},
        {"Extended, three passes on Legend: +9, +50 whatever the stars", 2, true, 2, 5, 5, false, 0, 3, 99, false, 30},
        {"Classic won, no pass: no 2-token rule", 1, false, 1, 1, 3, false, 0, 0, 99, false, 8},
        {"Classic Extended, two passes", 1, true, 1, 1, 3, false, 0, 2, 99, false, 14},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pName);
        // A new screen for each row, so skills, passes and the double bit of one row cannot reach
        // the next.
        Ending e(r.nMode, r.bEndless, r.nMap, r.nDifficulty);
        e.system.m_nFixedRand = r.nDraw;
        e.game().m_nHeroSkills[1] = r.nMorale;
        e.game().m_nCycleCount = r.nPasses;
        if (r.bDouble)
            setDoubleBit(e, Special2::DOUBLE_TOKENS);
        EXPECT_EQ(e.rewards().calcTokens(r.nStars, r.bVictory), r.nExpected);
    }
}

// The bonus is 51 percent plus the map's ultimate level, after that level is capped by the lowest
// level over the maps. Level 30 capped at 20 gives 71 percent: 11 * 71 = 781, so 7 tokens on top
// of 11. The fixed draw of 99 drops the remainder of 81.
TEST(BattleEndTokens, UltimateBonusUsesTheCappedLevel)
{
    struct Row {
        const char* pName;
        int nLevelOnMap;
        int nLowest;      // every map's ultimate level, all with a double gold star; -1 not all
        int nStars;
        bool bVictory;
        int nExpected;
    };
    // Map 0, difficulty 6: T = s + 4.
    const Row rows[] = {
        {"not all double gold: lowest 0, the level capped at 20", 30, -1, 7, true, 11 + 11 * 71 / 100},
        {"lowest 40: cap 60", 70, 40, 7, true, 11 + 11 * (51 + 60) / 100},
        {"lowest 60: no cap", 70, 60, 7, true, 11 + 11 * (51 + 70) / 100},
        {"a victory under 7 stars earns no bonus", 30, -1, 6, true, 10},
        {"an Extended ending earns it under 7 stars", 30, -1, 6, false, 10 + 10 * 71 / 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pName);
        // Classic serves for the row that is no victory because it has no flat payment for zero
        // passes, so the full formula runs without setting a pass count.
        Ending e(r.bVictory ? Data::GAME_MODE_CAMPAIGN : Data::GAME_MODE_CLASSIC, false, 0, Data::DIFFICULTY_ULTIMATE);
        // With nLowest at -1 the loop body is skipped altogether: the maps keep no stars, and the
        // lowest level then counts as 0.
        for (int m = 0; m < Data::MAP_COUNT && r.nLowest >= 0; ++m) {
            e.hero().m_nStars[m] = 7;
            e.hero().m_nUltimate[m] = r.nLowest;
        }
        // Must follow the loop, which also writes map 0. In the rows that run the loop the other
        // maps still hold nLowest, so raising map 0 to 70 leaves the lowest at 40 or 60.
        e.hero().m_nUltimate[0] = r.nLevelOnMap;
        EXPECT_EQ(e.rewards().calcTokens(r.nStars, r.bVictory), r.nExpected);
    }
}

TEST(BattleEndTokens, AboutSeventyPercentOfRemainder70EndingsEarnTheExtraToken)
{
    Ending e;
    // Lifts the fixed value so that the seeded generator supplies the draws; with 99 still in
    // place each of the 2000 results would be 7.
    e.system.m_nFixedRand = -1;
    e.system.seed(2024);
    e.game().m_nHeroSkills[1] = 10; // T = 7, B = 10: bonus 0, remainder 70
    int nExtra = 0;
    constexpr int N = 2000;
    for (int i = 0; i < N; ++i) {
        const int n = e.rewards().calcTokens(3, true);
        ASSERT_TRUE(n == 7 || n == 8) << n;
        nExtra += n == 8;
    }
    // The standard deviation of this share is about sqrt(0.7 * 0.3 / 2000) = 0.010, so the
    // tolerance is roughly four of them. The fixed seed makes the outcome the same on each run.
    EXPECT_NEAR(nExtra / static_cast<double>(N), 0.70, 0.04);
}

TEST(BattleEndTokens, TokensAndExperienceSaturateInTheProfile)
{
    Ending e;
    // Only 3 below the limit, while a victory with 3 stars on map 0 pays at least 7, so a plain
    // addition would overflow.
    e.profile().m_nTokens = INT_MAX - 3;
    // With the level already at the limit, the experience has to stop at INT_MAX too instead of
    // being turned into a further level.
    e.hero().m_nLevel = INT_MAX;
    e.hero().m_nExp = INT_MAX - 1;
    e.game().m_nScore = INT_MAX;
    e.game().m_nHeroSkills[2] = 1000;
    setDoubleBit(e, Special2::DOUBLE_EXPERIENCE);
    e.game().m_nCycleCount = INT_MAX;
    e.form.showVictory(3);
    EXPECT_EQ(e.profile().m_nTokens, INT_MAX);
    EXPECT_EQ(e.hero().m_nExp, INT_MAX);
    EXPECT_EQ(e.hero().m_nLevel, INT_MAX);

    // The Extended formula has the pass term that a victory lacks: 3 x L with L = INT_MAX is past
    // the range of int before the bonus percent is even applied.
    Ending x(Data::GAME_MODE_EXTENDED, true, 8, Data::DIFFICULTY_ULTIMATE);
    x.game().m_nCycleCount = INT_MAX;
    x.game().m_nHeroSkills[1] = 1000;
    x.hero().m_nUltimate[8] = INT_MAX;
    EXPECT_EQ(x.rewards().calcTokens(7, false), INT_MAX);
}

// The steps have a fixed order: base, cunning percent rounded half up, then doubling. A score of
// 1500 gives 1575 / 150 = 10; cunning 25 makes 12.5, rounded to 13; the double bit makes 26.
// Doubling before the rounding would give 25.
TEST(BattleEndExperience, ScoreCunningAndTheDoubleBit)
{
    struct Row {
        const char* pName;
        bool bEndless;
        int nScore;
        int nCunning;
        bool bDouble;
        int nExpected;
    };
    const Row rows[] = {
        {"(score + 75) / 150", false, 1500, 0, false, 10},
        {"cunning rounds to the nearest", false, 1500, 25, false, 13},
        {"cunning 5 of 10 rounds half up", false, 1500, 5, false, 11},
        {"doubled after cunning", false, 1500, 25, true, 26},
        {"Extended halves the base", true, 1500, 0, false, 5},
        {"no score, no experience", false, 0, 50, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pName);
        Ending e(r.bEndless ? Data::GAME_MODE_EXTENDED : Data::GAME_MODE_CAMPAIGN, r.bEndless);
        e.game().m_nScore = r.nScore;
        e.game().m_nHeroSkills[2] = r.nCunning;
        if (r.bDouble)
            setDoubleBit(e, Special2::DOUBLE_EXPERIENCE);
        EXPECT_EQ(e.rewards().calcExperience(), r.nExpected);
    }
}

// Every dialog result: which ending runs, which screen follows, what the profile earned.
TEST(BattleEndDialogs, ResultsPickTheEndingAndTheScreen)
{
    enum { OPT = BattleApp::RESULT_GAME_OPTIONS, END = BattleApp::RESULT_GAME_END };
    struct Row {
        const char* pName;
        int nDialog;
        int nChoice;
        int nMode;
        bool bEndless;
        // Compared in full and in order; an empty list means that the battle screen stays. 4 is
        // the story screen and 10 the log book.
        std::vector<int> screens;
        // A won row pays s + 0 + 4 with s = 4, hence 8, and Freestyle doubles that to 16. Quitting
        // a campaign or Freestyle battle pays 1, and a lost battle pays 2. The lost Extended run
        // also gets 2, as it made no pass.
        int nTokens;            // tokens earned
        // Each listed call has to appear exactly once; other calls in the log do not fail the row.
        std::vector<std::string> calls; // calls that must be present
    };
    const std::vector<Row> rows = {
        {"options: music picker", OPT, 0, 0, false, {}, 0, {"musicPicker"}},
        {"options: menu saves the battle", OPT, 1, 0, false, {1}, 0, {}},
        {"options: quit a campaign battle", OPT, 2, 0, false, {4}, 1, {"storyDefeat"}},
        {"options: quit a Freestyle battle", OPT, 2, 4, false, {4}, 1, {"storyDefeat"}},
        {"options: quit Classic", OPT, 2, 1, false, {3}, 0, {}},
        {"options: quit an Extended run", OPT, 2, 2, true, {3}, 0, {}},
        {"options: quit Classic Extended", OPT, 2, 1, true, {3}, 0, {}},
        {"game end: lost campaign", END, 0, 0, false, {4}, 2, {"storyDefeat"}},
        {"game end: lost duel", END, 0, 3, false, {4}, 2, {"storyDefeat"}},
        {"game end: lost Classic", END, 0, 1, false, {10}, 2, {}},
        {"game end: lost Extended run", END, 0, 2, true, {10}, 2, {}},
        {"game end: won campaign", END, 1, 0, false, {4}, 8, {"vibrate", "story 0 0 1"}},
        {"game end: won Freestyle", END, 1, 4, false, {4}, 16, {"vibrate", "story 0 4 1"}},
        {"game end: won Classic", END, 1, 1, false, {10}, 8, {"vibrate"}},
        {"game end: won duel", END, 1, 3, false, {10}, 8, {"vibrate"}},
        {"another dialog's result", BattleApp::RESULT_OTHER, 1, 0, false, {}, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pName);
        Ending e(r.nMode, r.bEndless);
        // Switched on beforehand so that the check further down proves that leaving the battle
        // switched it off.
        e.form.m_bFastForward = true;
        const int nTokens = e.profile().m_nTokens;
        e.result(r.nDialog, r.nChoice);
        EXPECT_EQ(e.app.m_Screens, r.screens);
        EXPECT_EQ(e.profile().m_nTokens - nTokens, r.nTokens);
        for (const std::string& s : r.calls)
            EXPECT_EQ(e.count(s), 1) << s;
        // The music picker and the foreign dialog stay on the battle screen, so pause and speed
        // are checked just where a screen follows.
        if (!r.screens.empty()) {
            EXPECT_TRUE(e.form.m_bPause);
            EXPECT_FALSE(e.form.m_bFastForward);
        }
        // Of these rows, only the menu choice may leave a stored battle. The argument true selects
        // the campaign record; Freestyle and Classic battles use the one behind false.
        EXPECT_EQ(e.data.gameExists(true), r.nDialog == OPT && r.nChoice == 1);
        // In these rows an ending that pays tokens is one that writes the profile, and it does so
        // once. The picker, the menu and quitting Classic or Extended pay nothing and save
        // nothing.
        EXPECT_EQ(e.count("save profile"), r.nTokens == 0 ? 0 : 1);
    }
    // Only code 3 is a dialog's result.
    Ending e;
    // Set by hand because result() would send code 3. With this dialog and choice 1, code 3 would
    // run a whole victory, so an empty screen list shows that code 0 was ignored.
    e.app.m_nResultDialog = BattleApp::RESULT_GAME_END;
    e.form.onEvent(0, nullptr, 1);
    EXPECT_TRUE(e.app.m_Screens.empty());
}

TEST(BattleEndDialogs, ALostExtendedRunIsRatedByItsDifficulty)
{
    // With one pass the tokens are s + map + 4 plus the difficulty's bonus, rising with s.
    const int expected[Data::DIFFICULTY_COUNT] = {1, 2, 3, 3, 4, 5, 6};
    for (int d = 0; d < Data::DIFFICULTY_COUNT; ++d) {
        SCOPED_TRACE(d);
        Ending e(Data::GAME_MODE_EXTENDED, true, 0, d);
        // One pass is needed: without it the run pays a flat 2 whatever s is, and the tokens would
        // say nothing about the rating. One pass adds no pass term of its own.
        e.game().m_nCycleCount = 1;
        const int nTokens = e.rewards().calcTokens(expected[d], false);
        // Guards the method itself: the rating is read off the tokens, which works just as long as
        // the next higher star count pays a different amount.
        ASSERT_NE(nTokens, e.rewards().calcTokens(expected[d] + 1, false));
        const int nBefore = e.profile().m_nTokens;
        e.result(BattleApp::RESULT_GAME_END, 0);
        EXPECT_EQ(e.profile().m_nTokens - nBefore, nTokens);
        EXPECT_EQ(e.app.m_Screens, std::vector<int>{BattleApp::SCREEN_LOG_BOOK});
        // The completion event is looked for at the end of the list, so it must be the last one
        // the ending adds.
        EXPECT_EQ(e.events().back(), "Completed Extended at Dariviruvo");
    }
}

TEST(BattleEndDialogs, MenuAndMapKeepOrDropTheRightRecord)
{
    // A Freestyle battle left through the menu goes into the record that campaign battles do not
    // use, and the campaign record stays absent.
    Ending e(Data::GAME_MODE_FREESTYLE);
    e.result(BattleApp::RESULT_GAME_OPTIONS, 1);
    EXPECT_TRUE(e.data.gameExists(false));
    EXPECT_FALSE(e.data.gameExists(true));

    Ending m(Data::GAME_MODE_CLASSIC);
    // Stored first so that quitting has a record to remove. Quitting Classic drops it and leaves
    // no event in the log.
    m.data.saveGame(false);
    ASSERT_TRUE(m.data.gameExists(false));
    m.result(BattleApp::RESULT_GAME_OPTIONS, 2);
    EXPECT_FALSE(m.data.gameExists(false));
    EXPECT_EQ(m.profile().getEventCount(), 0);

    Ending v;
    // A victory has to delete the stored campaign battle, or the finished battle could be
    // continued and won again.
    v.data.saveGame(true);
    v.form.showVictory(3);
    EXPECT_FALSE(v.data.gameExists(true));
}

TEST(BattleEndStars, DifficultyUnlocksByStars)
{
    struct Row {
        int nOld;
        int nStars;
        bool bMaster;
        bool bHeroic;
    };
    // Master opens when the stars pass from below 2 to 2 or more, Heroic when they pass from below
    // 4 to 4 or more. From 0 to 4 crosses both and gives both events; from 4 to 5 crosses neither.
    const Row rows[] = {
        {0, 1, false, false}, {0, 2, true, false}, {1, 3, true, false}, {2, 4, false, true},
        {0, 4, true, true},   {3, 5, false, true}, {4, 5, false, false}, {5, 5, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.nOld) + " -> " + std::to_string(r.nStars));
        Ending e(Data::GAME_MODE_CAMPAIGN, false, 1);
        e.hero().m_nStars[1] = r.nOld;
        e.form.showVictory(r.nStars);
        EXPECT_EQ(e.hero().m_nStars[1], std::max(r.nOld, r.nStars));
        EXPECT_EQ(e.hasEvent("Master is unlocked for Cloudpass"), r.bMaster);
        EXPECT_EQ(e.hasEvent("Heroic is unlocked for Cloudpass"), r.bHeroic);
        // One mark however many events there are: from 0 to 4 opens two difficulties and still
        // counts 1. An old value of 0 marks the log book even with 1 star, since a first win
        // unlocks the Custom Game.
        EXPECT_EQ(e.count("logBookNew"), r.bMaster || r.bHeroic || r.nOld == 0 ? 1 : 0);
    }
}

TEST(BattleEndStars, FirstWinsUnlockTheModeTheNextMapsAndTheShops)
{
    struct Row {
        int nMap;
        std::vector<std::string> events; // after "Custom Game is unlocked for ..."
    };
    const std::vector<Row> rows = {
        {0, {"A new quest appeared at Cloudpass", "Trade Shop is unlocked"}},
        {1, {"A new quest appeared at Marshwood", "Great Library is unlocked"}},
        {2, {"A new quest appeared at Silverkeep", "A new quest appeared at Breewich", "New secrets available",
             "Stronghold is unlocked"}},
        {3, {"New secrets available"}},
        {4, {"A new quest appeared at Tarnwood", "New secrets available", "Elf Hut is unlocked"}},
        {5, {"New secrets available"}},
        {6, {"A new quest appeared at Helegom", "New secrets available", "Elf Hut level 2 is unlocked",
             "Didora has joined (switch at Stronghold)"}},
        {7, {"A new quest appeared at Siria", "New secrets available"}},
        {8, {"New secrets available"}},
    };
    const char* const names[] = {"Dariviruvo", "Cloudpass", "Marshwood", "Silverkeep", "Breewich",
                                 "Gardbridge", "Tarnwood", "Helegom", "Siria"};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.nMap);
        // The profile is fresh, so the played map is the sole one with stars. The events listed
        // are therefore what this one win opens.
        Ending e(Data::GAME_MODE_CAMPAIGN, false, r.nMap);
        e.form.showVictory(1);
        std::vector<std::string> all = e.events();
        // Has to be an assertion: the next lines read index 1 and take the range from begin() + 2,
        // which would be out of bounds on a shorter list.
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[1], std::string("Custom Game is unlocked for ") + names[r.nMap]);
        EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()), r.events);
        // Map 6 is the one whose win raises the Elf Hut to level 2, and that is when its stock is
        // made anew.
        EXPECT_EQ(e.count("regenerateElfHut"), r.nMap == 6 ? 1 : 0);
        EXPECT_EQ(e.count("logBookNew"), 1);

        // Another hero's later first win on the map unlocks nothing again.
        Ending again(Data::GAME_MODE_CAMPAIGN, false, r.nMap);
        // The star belongs to a hero who is not playing, while the active hero has none on this
        // map. Unlocks must therefore look at the stars of every hero; what remains is the
        // victory's own event.
        again.profile().m_Heroes[DataHero::DIDORA].m_nStars[r.nMap] = 1;
        again.form.showVictory(1);
        EXPECT_EQ(again.events().size(), 1u);
    }
    // A required map without stars keeps the next one locked: Breewich's requirement is met only
    // by Marshwood, so winning Marshwood with Breewich already won lists only Silverkeep.
    Ending e(Data::GAME_MODE_CAMPAIGN, false, 2);
    // Index 4 is Breewich in the names above. Having a star of its own is what keeps it from being
    // announced as a new quest.
    e.hero().m_nStars[4] = 3;
    e.form.showVictory(1);
    EXPECT_TRUE(e.hasEvent("A new quest appeared at Silverkeep"));
    EXPECT_FALSE(e.hasEvent("A new quest appeared at Breewich"));
}

TEST(BattleEndStars, LegendAndUltimateUnlockEventsDoNotMarkTheLogBook)
{
    Ending e(Data::GAME_MODE_CAMPAIGN, false, 8, Data::DIFFICULTY_HEROIC);
    for (int m = 0; m < Data::MAP_COUNT; ++m)
        e.hero().m_nStars[m] = 6;
    // After the loop, which wrote 6 here too. This is the last map below a gold star, so the win
    // with 6 completes the set and opens Legend. Starting from 5 rather than 0 also avoids the
    // first-win and Heroic unlocks, which would mark the log book.
    e.hero().m_nStars[8] = 5;
    e.form.showVictory(6);
    EXPECT_TRUE(e.hasEvent("Legend difficulty is unlocked"));
    EXPECT_EQ(e.count("logBookNew"), 0);

    Ending u(Data::GAME_MODE_CAMPAIGN, false, 8, Data::DIFFICULTY_LEGEND);
    for (int m = 0; m < Data::MAP_COUNT; ++m)
        u.hero().m_nStars[m] = 7;
    u.hero().m_nStars[8] = 6;
    u.form.showVictory(7);
    // The victory's own event and the unlock of the Ultimate difficulty, now that the last map has
    // reached 7 stars.
    EXPECT_EQ(u.events().size(), 2u);
    EXPECT_EQ(u.count("logBookNew"), 0);
}

// Each win with 7 stars adds 1 to the played map's level, up to a cap that follows the lowest
// level over the maps: 20 while it is 0, 60 while it is 40, none from 60 on. A tier opens when the
// lowest itself reaches the next step of 20, so one map lagging at 19 holds it back.
TEST(BattleEndStars, UltimateLevelRisesUpToTheCap)
{
    struct Row {
        const char* pName;
        int nOthers;  // every other map's ultimate level (all maps double gold)
        int nBefore;  // the played map's
        int nAfter;
        bool bEvent;  // the next ultimate tier is unlocked
    };
    const Row rows[] = {
        {"lowest 0, below the cap", 10, 0, 1, false},
        {"lowest 19 on this map only: 20 opens tier 1", 25, 19, 20, true},
        {"lowest 19 on other maps too: no tier", 19, 19, 20, false},
        {"lowest 0 at the cap 20 stays", 0, 20, 20, false},
        {"lowest 40 at the cap 60 stays", 40, 60, 60, false},
        {"lowest 59 on this map only: 60 opens tier 3", 70, 59, 60, true},
        {"lowest 60: no cap", 60, 90, 91, false},
        {"never wraps", 60, INT_MAX, INT_MAX, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pName);
        Ending e(Data::GAME_MODE_CAMPAIGN, false, 4, Data::DIFFICULTY_ULTIMATE);
        for (int m = 0; m < Data::MAP_COUNT; ++m) {
            e.hero().m_nStars[m] = 7;
            e.hero().m_nUltimate[m] = r.nOthers;
        }
        // Overrides the loop's value for the played map. With the others at 25 and this one at 19,
        // the win lifts the lowest from 19 to 20 and opens the tier; with the others at 19 the
        // lowest does not move.
        e.hero().m_nUltimate[4] = r.nBefore;
        e.form.showVictory(7);
        EXPECT_EQ(e.hero().m_nUltimate[4], r.nAfter);
        // The victory always leaves one event; a newly opened tier adds the second.
        EXPECT_EQ(e.events().size(), r.bEvent ? 2u : 1u);
        EXPECT_EQ(e.hero().m_nStars[4], 7);
    }
    // Only 7 stars on difficulty 6 raise it.
    Ending e(Data::GAME_MODE_CAMPAIGN, false, 4, Data::DIFFICULTY_LEGEND);
    e.hero().m_nStars[4] = 7;
    e.form.showVictory(7);
    EXPECT_EQ(e.hero().m_nUltimate[4], 0);
}

TEST(BattleEndUnits, ANewUnitJoinsOnlyOnce)
{
    Ending e(Data::GAME_MODE_CAMPAIGN, false, 3);
    // Stars above the 2 won below, so this win unlocks no mode, map or difficulty and the single
    // log book mark can come from the unit alone.
    e.hero().m_nStars[3] = 5;
    e.form.m_nUnlockUnitType = 15;
    ASSERT_EQ(e.profile().m_nUnitUnlocked[15], 0);
    e.form.showVictory(2);
    EXPECT_EQ(e.profile().m_nUnitUnlocked[15], 1);
    const std::string strEvent = std::string("A new unit has joined: ") + e.game().m_TowerTypes[15].m_strName.getText();
    EXPECT_TRUE(e.hasEvent(strEvent));
    EXPECT_EQ(e.count("logBookNew"), 1);

    // The second battle runs on the same profile, where unit 15 is already unlocked. Offering it
    // again must give neither an event nor a mark.
    e.start(Data::GAME_MODE_CAMPAIGN, false, 3, 1);
    e.form.m_nUnlockUnitType = 15;
    e.profile().removeAllEvents();
    e.form.showVictory(2);
    EXPECT_FALSE(e.hasEvent(strEvent));
    EXPECT_EQ(e.count("logBookNew"), 0);
}

TEST(BattleEndItems, TheBonusItemTakesTheFirstEmptyOpenSlot)
{
    Ending e;
    // Stars already at the maximum keep unlock events away, so the event list holds just the
    // victory and, if one was stored, the item.
    e.hero().m_nStars[0] = 7;
    e.game().m_nBonusItem = 2;
    // Occupies slot 0, so the bonus item has to skip it and land in slot 1.
    e.profile().m_Storage[0].createSpecialItem(1);
    e.form.showVictory(3);
    EXPECT_EQ(std::string(e.profile().m_Storage[1].m_strName.getText()), "Merry Roper's Ale Bottle");
    EXPECT_TRUE(e.hasEvent("Spoil of War: Merry Roper's Ale Bottle"));

    // Eight open pages, all full: the item is forfeited and never lands on a closed page.
    Ending full;
    full.hero().m_nStars[0] = 7;
    full.game().m_nBonusItem = 1;
    const int nOpen = full.profile().getOpenStorageCount();
    // Without at least one closed slot the final loop would have nothing to check and the test
    // would pass for no reason.
    ASSERT_LT(nOpen, DataProfile::STORAGE_COUNT);
    for (int i = 0; i < nOpen; ++i)
        full.profile().m_Storage[i].createSpecialItem(2);
    full.form.showVictory(3);
    for (int i = nOpen; i < DataProfile::STORAGE_COUNT; ++i)
        EXPECT_TRUE(full.profile().m_Storage[i].isEmpty()) << i;
    // The victory's event alone: a forfeited item must not be announced as a spoil either.
    EXPECT_EQ(full.events().size(), 1u);

    // No bonus item, no item.
    Ending none;
    none.form.showVictory(3);
    EXPECT_TRUE(none.profile().m_Storage[0].isEmpty());
}

TEST(BattleEndAchievements, ByStarsModeAndItemsWornEachOnce)
{
    // Slots 0 to 2 take the kind of the same number, while slots 3 and 4 both hold kind 3, the
    // extras. That is why an amulet may be worn in either of the last two.
    auto wear = [](Ending& e, int nSlot, const char* pName, int nRating) {
        e.hero().m_Items[nSlot].set(nSlot < 3 ? nSlot : 3, pName, 1, nRating, 15);
    };
    struct Row {
        const char* pName;
        int nMode;
        int nStars;
        // Empty for rows without equipment. Calling an empty std::function throws, hence the check
        // before the call.
        std::function<void(Ending&)> fnDress;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"campaign 5 stars", 0, 5, nullptr, {}},
        {"campaign gold star", 0, 6, nullptr, {"19183"}},
        {"campaign double gold star", 0, 7, nullptr, {"19193"}},
        {"Freestyle, any stars", 4, 2, nullptr, {"19203"}},
        {"Invisibility of rating 1", 0, 3, [&](Ending& e) { wear(e, 0, "Cloak of Invisibility", 1); }, {"19223"}},
        {"Invisibility of another rating", 0, 3, [&](Ending& e) { wear(e, 0, "Cloak of Invisibility", 2); }, {}},
        {"Vahn's Amulet of 33", 4, 3, [&](Ending& e) { wear(e, 3, "Vahn's Amulet", 33); }, {"19203", "19263"}},
        {"Juleck's Amulet of 22", 0, 7, [&](Ending& e) { wear(e, 4, "Juleck's Amulet", 22); }, {"19193", "19263"}},
        {"both amulets: once", 0, 3,
         [&](Ending& e) {
             // Either amulet earns the same achievement, so wearing both shows that it is reported
             // once and not once per item.
             wear(e, 3, "Vahn's Amulet", 33);
             wear(e, 4, "Juleck's Amulet", 22);
         },
         {"19263"}},
        {"Vahn's Amulet of 22", 0, 3, [&](Ending& e) { wear(e, 3, "Vahn's Amulet", 22); }, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pName);
        Ending e(r.nMode);
        // The stored stars are 7 in every row, yet a campaign win with 5 earns nothing: the
        // achievements follow the stars of this ending, not the best result on record.
        e.hero().m_nStars[0] = 7;
        if (r.fnDress)
            r.fnDress(e);
        e.form.showVictory(r.nStars);
        EXPECT_EQ(e.achievements(), r.expected);
    }
    // Defeats and other endings report none.
    Ending d;
    d.form.showDefeat(false);
    Ending x(Data::GAME_MODE_EXTENDED, true);
    // Called with 7 stars and the victory flag, which would earn an achievement in the campaign,
    // so the empty list comes from the kind of ending.
    x.form.showEndingForEndlessAndClassic(7, true);
    EXPECT_TRUE(d.achievements().empty());
    EXPECT_TRUE(x.achievements().empty());
}

TEST(BattleEndLeaderboards, SampleProfileAndBattleGiveTheseValuesInOrder)
{
    Ending e(Data::GAME_MODE_FREESTYLE, false, 2, Data::DIFFICULTY_MASTER);
    DataHero& h = e.hero();
    h.m_nLevel = 11;
    h.m_nStars[0] = 5;
    h.m_nStars[1] = 4;
    h.m_nUltimate[0] = 0;
    // A long name is posted with each word cut to three letters, giving ExcEliIroHeloftheBea,
    // while the short "Iron Sword" merely loses its space.
    h.m_Items[0].set(0, "Exceptional Elite Iron Helm of the Bear", 3, 450, 15);
    h.m_Items[1].set(1, "Iron Sword", 4, 120, 15);
    h.m_Items[3].set(3, "Ring", 5, 80, 15);
    h.m_Items[4].set(3, "Amulet", 6, 95, 15);
    e.profile().m_nTokens = 1000;
    e.game().m_nScore = 4321;
    DataTracker& t = e.profile().m_Tracker;
    // The first index is the hero and the second the counter; victories on a map are counted at 27
    // + map, so map 2 is 29. The victory below raises it to 7 before the values are posted.
    t.m_nCounters[0][29] = 6;       // victories on map 2 (7 after this one)
    t.m_nCounters[0][3] = 3000;     // 5000 with hero 3's
    t.m_nCounters[3][3] = 2000;
    t.m_nCounters[0][4] = 4999;     // not above 4999
    t.m_nCounters[1][47] = 10000;
    t.m_nCounters[0][53] = 99;      // not above 99
    t.m_nCounters[2][1] = 100;
    e.form.showVictory(3);
    // Read after the ending because the posted wealth uses the tokens including this victory's
    // reward. The ratings of the four worn items, 450 + 120 + 80 + 95 = 745, are added to it.
    const int nTokens = e.profile().m_nTokens;
    // The whole list is compared, so this fixes the order as well and proves that the counters at
    // 4999 and 99 post nothing.
    const std::vector<std::string> expected = {
        "43763 11",
        "74573 100 1 (" + std::string(h.getReputationName(-1)) + ")",
        "22393 4321",
        "22433 120 120 (IronSword)",
        "22863 7",
        "43783 " + std::to_string(nTokens + 450 + 120 + 80 + 95),
        "22463 450 450 (ExcEliIroHeloftheBea)",
        "22503 95 95 (Amulet)",
        "22513 10000",
        "22603 5000",
        "43823 100",
    };
    EXPECT_EQ(e.app.m_Leaderboards, expected);
}

TEST(BattleEndLeaderboards, HeroIdentifiersArmourAndTheBetterExtra)
{
    Ending e(Data::GAME_MODE_CAMPAIGN, false, 8);
    // Has to come before hero(), which returns the record of whoever is active. This hero's level
    // goes to 43773 instead of 43763.
    e.profile().m_nActiveHero = DataHero::DIDORA;
    DataHero& h = e.hero();
    h.m_nLevel = 3;
    h.m_Items[2].set(2, "Robe", 7, 60, 15);
    // Both extras are rated 40, and the tie goes to the earlier slot: the ring is posted. The
    // wealth counts both: 0 tokens + 60 + 40 + 40 = 140.
    h.m_Items[3].set(3, "Ring", 5, 40, 15);
    h.m_Items[4].set(3, "Charm", 6, 40, 15);
    e.profile().m_Tracker.m_nCounters[DataHero::DIDORA][35] = 2;
    // Posts the values without running an ending, so the victory counter stays at the 2 set above.
    e.form.updateLeaderboards();
    const std::vector<std::string> expected = {
        "43773 3",
        "74583 0 0 (" + std::string(h.getReputationName(-1)) + ")",
        "43803 2",
        "43783 140",
        "22483 60 60 (Robe)",
        "22503 40 40 (Ring)",
    };
    EXPECT_EQ(e.app.m_Leaderboards, expected);

    // Extras rated 0 or below are not posted; an empty slot loses to any item.
    Ending q(Data::GAME_MODE_CAMPAIGN, false, 8);
    q.hero().m_Items[3].createSpecialItem(2); // rating -1
    q.form.updateLeaderboards();
    for (const std::string& s : q.app.m_Leaderboards)
        EXPECT_NE(s.substr(0, 5), "22503") << s;
    q.app.m_Leaderboards.clear();
    // The other extra slot still holds the item rated -1, so the charm's 5 is both the better
    // rating and above 0, and is posted.
    q.hero().m_Items[4].set(3, "Charm", 6, 5, 15);
    q.form.updateLeaderboards();
    EXPECT_NE(std::find(q.app.m_Leaderboards.begin(), q.app.m_Leaderboards.end(), "22503 5 5 (Charm)"),
              q.app.m_Leaderboards.end());
}

TEST(BattleEndLeaderboards, StatisticsPostedOnlyAboveTheirThresholds)
{
    struct Row {
        int nCounter;
        const char* pId;
        // The highest total that is still not posted. Counter 47 at 9999 stays silent and at 10000
        // appears.
        int nAbove;
    };
    const Row rows[] = {{47, "22513", 9999}, {53, "22573", 99}, {3, "22603", 4999}, {8, "22653", 1999},
                        {10, "22663", 499},  {54, "75463", 99}, {24, "22803", 99},   {0, "43813", 99}};
    for (const Row& r : rows) {
        for (int nDelta : {0, 1}) {
            SCOPED_TRACE(std::string(r.pId) + " at " + std::to_string(r.nAbove + nDelta));
            Ending e;
            // The count is stored for hero 2 alone; what is posted is the total over the heroes.
            e.profile().m_Tracker.m_nCounters[2][r.nCounter] = r.nAbove + nDelta;
            e.form.updateLeaderboards();
            const std::string strRow = std::string(r.pId) + " " + std::to_string(r.nAbove + nDelta);
            const bool bPosted = std::find(e.app.m_Leaderboards.begin(), e.app.m_Leaderboards.end(), strRow) !=
                                 e.app.m_Leaderboards.end();
            EXPECT_EQ(bPosted, nDelta == 1);
        }
    }
}

// The profile is saved once per ending, after every change and before any leaderboard value, and
// reads back from the store with what the ending gave.
TEST(BattleEndProfile, SavedOnceBeforeTheLeaderboardsAndReadBack)
{
    struct Row {
        const char* pName;
        int nMode;
        bool bEndless;
        std::function<void(FormGame&)> fnEnd;
        bool bLeaderboards;
    };
    const std::vector<Row> rows = {
        {"victory", 0, false, [](FormGame& f) { f.showVictory(4); }, true},
        {"defeat", 0, false, [](FormGame& f) { f.showDefeat(false); }, false},
        {"quit", 4, false, [](FormGame& f) { f.showDefeat(true); }, false},
        {"Extended", 2, true, [](FormGame& f) { f.showEndingForEndlessAndClassic(3, false); }, true},
        {"Classic", 1, false, [](FormGame& f) { f.showEndingForEndlessAndClassic(5, true); }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pName);
        Ending e(r.nMode, r.bEndless, 1, Data::DIFFICULTY_CASUAL);
        e.game().m_nScore = 30000;
        // Two passes take the Extended row past its flat payment for a run without a pass.
        e.game().m_nCycleCount = 2;
        const int nExpBefore = e.hero().m_nExp;
        r.fnEnd(e.form);
        EXPECT_EQ(e.count("save profile"), 1);
        const auto itSave = std::find(e.app.m_Calls.begin(), e.app.m_Calls.end(), "save profile");
        const auto itBoard = std::find_if(e.app.m_Calls.begin(), e.app.m_Calls.end(),
                                          [](const std::string& s) { return s.rfind("leaderboard ", 0) == 0; });
        EXPECT_EQ(itBoard != e.app.m_Calls.end(), r.bLeaderboards);
        // Also holds for the rows without leaderboard values, where itBoard is end(): a save that
        // was found lies before end(), and a missing save makes the two equal and fails.
        EXPECT_LT(itSave, itBoard);
        EXPECT_GT(e.profile().m_nTokens, 0);
        // 30000 points: 200 experience, half of it in the Extended variant.
        EXPECT_TRUE(e.hero().m_nLevel > 0 || e.hero().m_nExp == nExpBefore + (r.bEndless ? 100 : 200));

        // A second root over the same store reads everything back.
        Data again(*e.pTypes, &e.system);
        again.init();
        const DataProfile& p = again.m_Profile;
        EXPECT_EQ(p.m_nTokens, e.profile().m_nTokens);
        EXPECT_EQ(p.getActiveHero().m_nLevel, e.hero().m_nLevel);
        EXPECT_EQ(p.getActiveHero().m_nExp, e.hero().m_nExp);
        EXPECT_EQ(p.getActiveHero().m_nStars[1], e.hero().m_nStars[1]);
        // A high score keeps the points above the low 8 bits and the map in them: 30000 on map 1
        // is 30000 * 256 + 1 = 7680001. Defeats and quits record it too, since every row is
        // checked.
        EXPECT_EQ(p.m_nHighscores[DataProfile::getHighscoreFirstIndex(r.nMode, r.bEndless)], 30000 * 256 + 1);
        ASSERT_EQ(p.getEventCount(), e.profile().getEventCount());
        for (int i = 0; i < p.getEventCount(); ++i)
            EXPECT_STREQ(p.getEvent(i).m_Text.getText(), e.profile().getEvent(i).m_Text.getText());
        // The victory counter of map 1. A won Classic battle does not raise it, nor does an
        // Extended run.
        EXPECT_EQ(p.m_Tracker.getTotal(BattleRewards::VICTORY_COUNTER + 1), std::string(r.pName) == "victory" ? 1 : 0);
    }
}

TEST(BattleEndProfile, AFailedSaveIsStillOneEndingAndTheScreenMovesOn)
{
    Ending e;
    // The store now refuses writes, so the save hook does not log. The rewards must still be in
    // the profile in memory and the story screen must still follow.
    e.system.m_bFull = true;
    e.form.showVictory(3);
    EXPECT_EQ(e.count("save profile"), 0);
    EXPECT_EQ(e.app.m_Screens, std::vector<int>{BattleApp::SCREEN_STORY});
    EXPECT_GT(e.profile().m_nTokens, 0);
}

// A short hand-built battle, guilds built by queued commands, played until the banner's event.
TEST(BattleEndWhole, AWonBattleRaisesTheBannerAndPaysItsRewards)
{
    Ending e;
    e.system.seed(11);
    e.buildMap(Data::GAME_MODE_CAMPAIGN, 640, 3, 400); // difficulty 3
    // The road winds back and forth past the two guilds, so that they can hold three goblins.
    UnitPath& road = e.path(0);
    // One turn adds 240 points to the left and 240 to the right, 1920 over four turns. Each run
    // starts one step past the last point of the run before, so no point is doubled at the bends.
    for (int nLoop = 0; nLoop < 4; ++nLoop) {
        for (int x = 299; x >= 60; --x)
            road.add(x, 200, UnitPath::TYPE_WALK);
        for (int x = 61; x <= 300; ++x)
            road.add(x, 200, UnitPath::TYPE_WALK);
    }
    e.startBattle();
    const int nLives = e.game().getLives();
    // Enough gold for both guilds and their upgrades, so that no queued command fails for its
    // price.
    e.game().m_nGold = 5000;
    e.game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 0, DataTowerType::ARCHER, 5, 0);
    e.game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 1, DataTowerType::WARRIOR, 10, 0);
    // Four upgrades for each guild, at 100, 120, 140 and 160 for the first and 10 later for the
    // second. Both are built by then, at 5 and 10.
    for (int t = 100; t <= 160; t += 20) {
        e.game().m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, 0, 0, t, 0);
        e.game().m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, 1, 0, t + 10, 0);
    }
    // The limit turns a battle that does not end into a failed assertion below instead of an
    // endless loop.
    for (int i = 0; i < 5000 && e.app.m_GameEnds.empty(); ++i)
        e.steps(1);
    ASSERT_FALSE(e.app.m_GameEnds.empty());
    EXPECT_EQ(e.game().getLives(), nLives) << "no goblin reached the gate";
    // Read before the result is delivered, while the battle is still as the banner saw it. The
    // stars shown and earned are this rating plus 1.
    const int nRating = e.data.getStarRating();
    ASSERT_GE(nRating, 0);
    EXPECT_EQ(e.app.m_GameEnds.front(), std::make_pair(1, nRating + 1));
    EXPECT_GT(e.game().getScore(), 0);

    // Kept before the ending runs, so the high score is compared with the battle's final score and
    // not with anything the ending may leave behind.
    const int nScore = e.game().getScore();
    e.result(BattleApp::RESULT_GAME_END, 1);
    EXPECT_EQ(e.hero().m_nStars[0], nRating + 1);
    EXPECT_EQ(e.profile().m_nTokens, nRating + 1 + 0 + 4);
    // The low 8 bits are 0 because the battle was on map 0; difficulty 3 leaves no trace in the
    // value.
    EXPECT_EQ(e.profile().m_nHighscores[0], nScore * 256);
    EXPECT_TRUE(e.hasEvent("Custom Game is unlocked for Dariviruvo"));
    EXPECT_EQ(e.app.m_Screens, std::vector<int>{BattleApp::SCREEN_STORY});
    // The arguments are map, mode and difficulty, as in the Freestyle row "story 0 4 1" above.
    EXPECT_EQ(e.count("story 0 0 3"), 1);
    EXPECT_EQ(e.count("vibrate"), 1);
    ASSERT_FALSE(e.app.m_Leaderboards.empty());
    EXPECT_EQ(e.app.m_Leaderboards.front(), "43763 " + std::to_string(e.hero().m_nLevel));
    // The first victory on map 0, already counted when the values are posted.
    EXPECT_NE(std::find(e.app.m_Leaderboards.begin(), e.app.m_Leaderboards.end(), "22823 1"),
              e.app.m_Leaderboards.end());
}

TEST(BattleEndWhole, ALostBattleRaisesTheDefeatBannerAndPaysTheDefeats)
{
    Ending e;
    e.buildMap(Data::GAME_MODE_CAMPAIGN, 640, 3, 60);
    e.startBattle();
    // No guild is built in this battle and one life is left, so the first goblin to reach the gate
    // ends it.
    e.game().m_nLives = 1;
    for (int i = 0; i < 5000 && e.app.m_GameEnds.empty(); ++i)
        e.steps(1);
    ASSERT_FALSE(e.app.m_GameEnds.empty());
    // A lost battle raises the banner with 0 for the outcome and 0 stars, where a won one has 1
    // and the rating plus 1.
    EXPECT_EQ(e.app.m_GameEnds.front(), std::make_pair(0, 0));
    e.result(BattleApp::RESULT_GAME_END, 0);
    EXPECT_EQ(e.profile().m_nTokens, BattleRewards::TOKENS_FOR_DEFEAT);
    // A defeat pays its tokens but records no star, so the map still counts as not won.
    EXPECT_EQ(e.hero().m_nStars[0], 0);
    EXPECT_EQ(e.count("storyDefeat"), 1);
    EXPECT_EQ(e.app.m_Screens, std::vector<int>{BattleApp::SCREEN_STORY});
    EXPECT_TRUE(e.app.m_Leaderboards.empty());
    EXPECT_TRUE(e.achievements().empty());
}
