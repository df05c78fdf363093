// The map loader against its recording host: the order of its calls in each mode, conditions,
// presets, the classic set-up, failures that leave nothing behind.
#include "MapTestSupport.h"

#include "model/DataSpecialSpawn.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace maptest;

namespace {

// Two paths, waves with modifiers and showers, two hero slots and a shift, every condition.
const char* const kFixture = R"(// fixture
background up.pvr low.pvr
height 800
heroic 1000
intro 1 0
classic 3 7 2 4 11
classic-tahlasel
unlock 5
available 12
animation lower 1 2 3 4 5 6 7 8 9
if:extra-anim animation extra 10 20 30 40 50 2 60 70 3
if:extra-anim snow 1
if:not-freestyle nosort
endturn 5000

marker 1 30 400
marker 0 930 400

path 0
point -20 400 0
point 100 400 0
wait
point 900 400 0
path 4
point -20 300 0
point 500 300 0
wait
point 1010 300 0

wave 600
spawn 31 5 100 0 0
hp 50
delay 10 20
priority
spawnhp 7
feature 1
spacing-if 2 90
level-unless-heroic 3
spawn 0 3 80 1 4
wave 1200
if:difficulty<=1 spawn 3 4 100 0 0
if:difficulty>=2 spawn 3 8 100 0 0
fall-shower 17 0 100 50 2 0 1 0x1234ABCD
rise-shower 36 1 0 100 500 2 0 300 2 0 1 42
wave 1800
fall 34 0 91 0 0 1 803

slot 300 400 hero 0
branch 0 0 200 400
branch 1 0 400 400
slot 600 400 hero 3 16
branch 0 0 500 400
branch 1 0 700 400
shift 10
)";

// Parsed on the first call and then shared by the tests through a const reference. A test that
// needs a different script edits the text of kFixture and parses the result, which leaves this
// copy as it is.
const MapScript& fixture()
{
    static const MapScript script = parsed(kFixture);
    return script;
}

// Keeps the calls whose text begins with the prefix, in the order they were made. A bare call name
// therefore matches whatever arguments follow it, and an empty result means the host was not
// called that way.
std::vector<std::string> callsNamed(const MapLoaderRecorder& host, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& s : host.m_Calls)
        if (s.compare(0, prefix.size(), prefix) == 0)
            out.push_back(s);
    return out;
}

// The host calls other than the enemy-type check and marks, in order.
std::vector<std::string> screenCalls(const MapLoaderRecorder& host)
{
    std::vector<std::string> out;
    // Searching backwards from position 0 can match at the start of the string and nowhere else,
    // so rfind works here as a "begins with" test.
    for (const std::string& s : host.m_Calls)
        if (s.rfind("checkWalkerType", 0) != 0 && s.rfind("markWalkerTypeUsed", 0) != 0)
            out.push_back(s);
    return out;
}

// Notes the state of the data root at some of the host's calls, to show where the loader's
// own calls on the data fall between them.
class ProbingRecorder : public MapLoaderRecorder {
public:
    // The base class gets the same data root that the probes read. It is held by reference, so the
    // root must outlive the recorder.
    explicit ProbingRecorder(Data& data) : MapLoaderRecorder(data), m_rData(data) {}
    void resetScreenFields() override
    {
        // The probe is taken before the base class acts, so it shows what the loader had done up
        // to this call and nothing the recorder itself adds.
        note("fields");
        MapLoaderRecorder::resetScreenFields();
    }
    void resetScreenResources() override
    {
        note("resources");
        MapLoaderRecorder::resetScreenResources();
    }
    void addMarker(int nDirection, int nX, int nY) override
    {
        note("marker");
        MapLoaderRecorder::addMarker(nDirection, nX, nY);
    }
    int checkWalkerType(int nType) override
    {
        // Each record's type is checked before its calls on the states: in a duel both states
        // hold the same groups whenever a record begins.
        m_Probes.push_back("type " + std::to_string(groups(m_rData.m_Game)) + "/" +
                           std::to_string(groups(m_rData.m_GameOpponent)) + " slots " +
                           std::to_string(m_rData.getTowerTemplateCount()));
        // Hands back the recorder's own answer, so probing does not change what the loader goes on
        // to do with the type.
        return MapLoaderRecorder::checkWalkerType(nType);
    }
    void setInGameSnow(bool bSnow) override
    {
        note("snow");
        MapLoaderRecorder::setInGameSnow(bSnow);
    }
    // Counts groups and special spawns, not enemies: the fixture's first spawn of 5 adds 1. Two
    // groups in the first wave and one in the second give 3, and the fall-shower's 2 x 3 spawns
    // raise that to 9.
    static int groups(const DataGame& g)
    {
        int n = 0;
        for (int i = 0; i < g.m_Waves.size(); ++i)
            n += g.getWave(i)->m_nSpawnCount;
        return n + g.m_SpecialSpawns.size();
    }
    void note(const char* pWhen)
    {
        // Path 0 stands in for the paths as a whole. Its length tells whether it is built, and its
        // first y whether the shift has run: 400 in the script, 410 afterwards. An empty path
        // reports 0 instead of whatever its first point holds.
        const UnitPath& p0 = *m_rData.getPathPtr(0);
        m_Probes.push_back(std::string(pWhen) + " path0 " + std::to_string(p0.m_nLen) + " waves " +
                           std::to_string(m_rData.m_Game.m_Waves.size()) + " slots " +
                           std::to_string(m_rData.getTowerTemplateCount()) + " y0 " +
                           std::to_string(p0.m_nLen ? p0.m_nY[0] : 0));
    }
    std::vector<std::string> m_Probes;
    Data& m_rData;
};

} // namespace

TEST(MapLoaderTest, FixtureInCampaignMakesTheCallsInOrder)
{
    LoadSetup setup;
    setup.bExtraAnim = true;
    Battle battle(setup);
    // These values are set so they can be traced into the last expected call: gold 30 and lives 4
    // come first, then 5000 from the endturn record, and the double lives show as the final 1.
    battle.host().m_nProfileGold = 30;
    battle.host().m_nProfileLives = 4;
    battle.host().m_bProfileDoubleLives = true;
    ASSERT_TRUE(battle.load(0, fixture())) << battle.loader().error().format();
    // The order is the loader's, not the file's: the snow record stands above the markers, yet its
    // call follows theirs. The classic records and the shift leave no call in this list.
    const std::vector<std::string> expected = {
        "regenerateShops",
        "resetScreenFields",
        "resetScreenResources",
        "setBackgrounds up.pvr low.pvr",
        "setMapHeight 800",
        "setHeroicScore 1000",
        "setIntro 1 0",
        "setUnlockUnitType 5",
        "addDecoration 0 1 2 3 4 5 6 7 8 9",
        "addDecoration 1 10 20 30 40 50 2 60 70 3",
        "setSortByY 0",
        "addMarker 1 30 400",
        "addMarker 0 930 400",
        "setInGameSnow 1",
        "preparePlayerData player",
        "applyProfile player",
        "getImageSoldiers",
        "prepareMapData player 30 4 5000 0 1",
    };
    EXPECT_EQ(screenCalls(battle.host()), expected);
    // Every enemy type of a wave record is checked and marked, in file order; HQ is off.
    EXPECT_EQ(callsNamed(battle.host(), "checkWalkerType"),
              (std::vector<std::string>{"checkWalkerType 31", "checkWalkerType 0", "checkWalkerType 3",
                                        "checkWalkerType 17", "checkWalkerType 36", "checkWalkerType 34"}));
}

TEST(MapLoaderTest, DataCallsFallBetweenTheScreenCallsInStepOrder)
{
    // Both modes must pass through the same steps. They differ in the type probes, where a duel
    // fills the opponent's state along with the player's and a campaign leaves it at 0.
    for (int nMode : {Data::GAME_MODE_CAMPAIGN, Data::GAME_MODE_DUEL}) {
        LoadSetup setup;
        setup.nMode = nMode;
        Battle battle(setup);
        // A map built before: the loader must take it down in its steps.
        ASSERT_TRUE(battle.load(0, fixture()));
        // A second recorder and loader work on the root that still holds the first map, so the
        // probes show the old map being taken down as well as the new one being built.
        ProbingRecorder host(battle.data());
        MapLoader loader(battle.data(), host);
        ASSERT_TRUE(loader.loadMap(0, fixture())) << loader.error().format();
        const std::vector<std::string>& p = host.m_Probes;
        // The slices below need this: four probes come before the first type check (fields,
        // resources and two markers) and the snow probe ends the list.
        ASSERT_GE(p.size(), 5u);
        // Step 2 sees the old map; by step 5 the paths are reset and the waves removed; the
        // markers come before the paths; the slots after the waves; the shift before the finish.
        // (Data::restart, not the loader, empties the slot list.)
        EXPECT_EQ(p[0], "fields path0 1841 waves 3 slots 2 y0 410") << nMode;
        EXPECT_EQ(p[1], "resources path0 0 waves 0 slots 2 y0 0") << nMode;
        EXPECT_EQ(p[2], "marker path0 0 waves 0 slots 2 y0 0") << nMode;
        const std::string strLast = p.back();
        // Path 0 runs from x -20 to 900, which is 920 pixels at two points each plus the starting
        // one, hence 1841. The slot count is 4 because the two new slots join the two left from
        // the first load.
        EXPECT_EQ(strLast, "snow path0 1841 waves 3 slots 4 y0 410") << nMode;
        // Type checks: once per record, before that record's calls on either state (the showers
        // give three times their count at difficulty 1).
        std::vector<std::string> types(p.begin() + 4, p.end() - 1);
        // The number grows by what the record before added: 1 for each spawn group, then 6 for
        // each shower. The spawn for difficulty 2 and up leaves no probe, because its condition
        // fails and its type is not checked.
        const std::vector<std::string> expectedTypes = nMode == Data::GAME_MODE_DUEL
            ? std::vector<std::string>{"type 0/0 slots 2", "type 1/1 slots 2", "type 2/2 slots 2",
                                       "type 3/3 slots 2", "type 9/9 slots 2", "type 15/15 slots 2"}
            : std::vector<std::string>{"type 0/0 slots 2", "type 1/0 slots 2", "type 2/0 slots 2",
                                       "type 3/0 slots 2", "type 9/0 slots 2", "type 15/0 slots 2"};
        EXPECT_EQ(types, expectedTypes) << nMode;
    }
}

TEST(MapLoaderTest, FixtureAppliesRecordsToTheDataRoot)
{
    Battle battle;
    ASSERT_TRUE(battle.load(0, fixture()));
    const DataGame& g = battle.player();
    ASSERT_EQ(g.m_Waves.size(), 3);
    const DataWave& w0 = *g.getWave(0);
    // The modifier lines of the script belong to the group last spawned before them. Group 0 has
    // the delays, priority, spawn HP and feature, while the second group must come out without the
    // priority.
    EXPECT_EQ(w0.m_nAttackTime, 600);
    ASSERT_EQ(w0.m_nSpawnCount, 2);
    EXPECT_EQ(w0.m_nWalkerType[0], 31);
    EXPECT_EQ(w0.m_nCount[0], 5);
    EXPECT_EQ(w0.m_nSpawnDelay[0], 10);
    EXPECT_EQ(w0.m_nAttackDelay[0], 20);
    EXPECT_TRUE(w0.m_bPriority[0]);
    EXPECT_EQ(w0.m_nSpawnHP[0], 7);
    EXPECT_EQ(w0.m_nFeatures[0], 1);
    EXPECT_EQ(w0.m_nPath[1], 4);
    EXPECT_FALSE(w0.m_bPriority[1]);
    // The difficulty conditions: difficulty 1 takes the group of 4.
    ASSERT_EQ(g.getWave(1)->m_nSpawnCount, 1);
    EXPECT_EQ(g.getWave(1)->m_nCount[0], 4);
    EXPECT_EQ(g.getWave(2)->m_nSpawnCount, 0);
    // Showers: 2 x 3 falling and rising at difficulty 1, then the one falling golem.
    ASSERT_EQ(g.m_SpecialSpawns.size(), 13);
    // The showers fill indices 0 to 11, so the single fall record is the last one. Its time is the
    // attack time of the wave it stands in, and its y stays 803 because the shift does not reach
    // it.
    const DataSpecialSpawn& fall = *g.getSpecialSpawn(12);
    EXPECT_EQ(fall.m_nType, 34);
    EXPECT_EQ(fall.m_nPos, 91);
    EXPECT_EQ(fall.m_nY, 803);
    EXPECT_EQ(fall.m_nTime, 1800);
    // The shift moved paths and slots, not markers.
    EXPECT_EQ(battle.path(0).m_nY[0], 410);
    // The paths and slots all move by the 10 of the shift record, including the points inside a
    // slot's branches, so an enemy path and the branches beside it stay in line.
    EXPECT_EQ(battle.path(4).m_nY[0], 310);
    EXPECT_EQ(battle.slot(0).m_Pos.m_nY, 410);
    EXPECT_EQ(battle.slot(0).m_Path.m_Branch[0][0].m_nY[0], 410);
    EXPECT_EQ(battle.host().m_Markers[0].nY, 400);
    // Campaign: the profile gives the bonuses, the available record applies, the classic set-up does not.
    EXPECT_TRUE(g.m_TowerTypes[12].m_bAvailable);
    // Type 4 is named by the classic record alone, so finding it available here would mean that
    // record had been applied in a campaign.
    EXPECT_FALSE(g.m_TowerTypes[4].m_bAvailable);
    EXPECT_EQ(battle.loader().getEndTurn(), 5000);
    EXPECT_EQ(battle.loader().getMapHeight(), 800);
}

TEST(MapLoaderTest, DifficultyConditionPicksTheOtherGroup)
{
    LoadSetup setup;
    // At 2 the "<=1" record is skipped and the ">=2" record holds. The group of 8 therefore lands
    // at index 0, where the group of 4 stands at difficulty 1.
    setup.nDifficulty = 2;
    Battle battle(setup);
    ASSERT_TRUE(battle.load(0, fixture()));
    EXPECT_EQ(battle.player().getWave(1)->m_nCount[0], 8);
}

TEST(MapLoaderTest, ExtraAnimOffLeavesDecorationAndSnowOut)
{
    Battle battle;
    ASSERT_TRUE(battle.load(0, fixture()));
    // The "animation lower" record has no condition of its own, yet it is left out too: the option
    // governs decorations as such, not just the records that carry if:extra-anim.
    EXPECT_TRUE(battle.host().m_Decorations.empty());
    EXPECT_FALSE(battle.host().m_bSnow);
    // The snow call is still made, with 0, so a map without snow also turns off what an earlier
    // one may have set.
    EXPECT_EQ(callsNamed(battle.host(), "setInGameSnow"), (std::vector<std::string>{"setInGameSnow 0"}));
}

TEST(MapLoaderTest, ClassicModeSetsUpFromTheRecordInsteadOfTheProfile)
{
    LoadSetup setup;
    setup.nMode = Data::GAME_MODE_CLASSIC;
    Battle battle(setup);
    // This battle loads no map, so its tower types give the values to compare the raised ones
    // against.
    Battle plain;
    battle.host().m_nProfileGold = 99; // must not be asked
    ASSERT_TRUE(battle.load(0, fixture()));
    const DataGame& g = battle.player();
    EXPECT_TRUE(callsNamed(battle.host(), "applyProfile").empty());
    // The 7 and 2 are the second and third fields of the classic record. The 99 set on the profile
    // must not appear in their place.
    EXPECT_EQ(callsNamed(battle.host(), "prepareMapData"),
              (std::vector<std::string>{"prepareMapData player 7 2 5000 0 0"}));
    std::vector<int> available;
    for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
        if (g.m_TowerTypes[t].m_bAvailable)
            available.push_back(t);
    // Types 4 and 11 are the last two fields of the classic record and 12 comes from the available
    // record. Type 5 is missing because unlock is passed to the host and does not make a type
    // available here.
    EXPECT_EQ(available, (std::vector<int>{4, 11, 12}));
    // Combat skill 3 raised unit type 0's level 0; Tahl-Asel raised its attack further.
    const DataTowerType& base = plain.player().m_TowerTypes[0];
    EXPECT_GT(g.m_TowerTypes[0].m_nHP[0], base.m_nHP[0]);
    EXPECT_GT(g.m_TowerTypes[0].m_nAttack[0], base.m_nAttack[0]);
}

TEST(MapLoaderTest, DuelAppliesEachWaveRecordToBothStatesAndMirrorsTheOpponent)
{
    LoadSetup setup;
    setup.nMode = Data::GAME_MODE_DUEL;
    Battle battle(setup);
    ASSERT_TRUE(battle.load(0, fixture()));
    const DataGame& a = battle.player();
    const DataGame& b = battle.opponent();
    // This must be an ASSERT: the loop below indexes the opponent's waves by the player's count
    // and would run past the end if the opponent had fewer.
    ASSERT_EQ(a.m_Waves.size(), b.m_Waves.size());
    for (int i = 0; i < a.m_Waves.size(); ++i) {
        EXPECT_EQ(a.getWave(i)->m_nAttackTime, b.getWave(i)->m_nAttackTime);
        EXPECT_EQ(a.getWave(i)->m_nSpawnCount, b.getWave(i)->m_nSpawnCount);
        for (int k = 0; k < a.getWave(i)->m_nSpawnCount; ++k)
            EXPECT_EQ(a.getWave(i)->m_nWalkerType[k], b.getWave(i)->m_nWalkerType[k]);
    }
    ASSERT_EQ(a.m_SpecialSpawns.size(), b.m_SpecialSpawns.size());
    for (int i = 0; i < a.m_SpecialSpawns.size(); ++i) {
        EXPECT_EQ(a.getSpecialSpawn(i)->m_nTime, b.getSpecialSpawn(i)->m_nTime);
        EXPECT_EQ(a.getSpecialSpawn(i)->m_nPos, b.getSpecialSpawn(i)->m_nPos);
    }
    // Two markers, not four: what belongs to the screen is added once, although the map data goes
    // to two states.
    EXPECT_EQ(battle.host().m_Markers.size(), 2u);
    // The player is prepared before the opponent and both get the same end turn. The fourth value
    // tells the two calls apart: it is 0 for the player.
    EXPECT_EQ(callsNamed(battle.host(), "prepareMapData"),
              (std::vector<std::string>{"prepareMapData player 0 0 5000 0 0",
                                        "prepareMapData opponent 0 0 5000 1949 0"}));
    EXPECT_EQ(callsNamed(battle.host(), "applyProfile"), (std::vector<std::string>{"applyProfile player"}));
    // Six records give six checks, so a type is checked once for a record and not once more for
    // the second state.
    EXPECT_EQ(callsNamed(battle.host(), "checkWalkerType").size(), 6u);
}

TEST(MapLoaderTest, FreestyleSkipsTheWavesAndHandsOnToTheGenerator)
{
    LoadSetup setup;
    setup.nMode = Data::GAME_MODE_FREESTYLE;
    setup.bExtraAnim = true;
    Battle battle(setup);
    ASSERT_TRUE(battle.load(0, fixture())) << battle.loader().error().format();
    const StandInFreestyle& gen = battle.freestyle();
    EXPECT_EQ(gen.m_nCalls, 1);
    // The script's own waves must not reach the data, so the generator starts from an empty
    // schedule.
    EXPECT_EQ(gen.m_nWavesBefore, 0);
    EXPECT_EQ(gen.m_nTemplatesBefore, 2); // the slots come before the generator
    EXPECT_EQ(gen.m_nMapHeight, 800);
    EXPECT_EQ(battle.player().m_Waves.size(), 2);
    // The end turn comes from the generator and replaces the 5000 of the endturn record. The same
    // number must reach prepareMapData below.
    EXPECT_EQ(battle.loader().getEndTurn(), 4321);
    EXPECT_EQ(callsNamed(battle.host(), "prepareMapData"),
              (std::vector<std::string>{"prepareMapData player 0 0 4321 0 0"}));
    // Only the generator's type was checked; nosort does not apply; decorations and markers do.
    EXPECT_EQ(callsNamed(battle.host(), "checkWalkerType"), (std::vector<std::string>{"checkWalkerType 3", "checkWalkerType 3"}));
    // The nosort record carries if:not-freestyle, so sorting stays on here, while the campaign
    // load of the same script turns it off.
    EXPECT_TRUE(battle.host().m_bSortByY);
    EXPECT_EQ(battle.host().m_Decorations.size(), 2u);
    EXPECT_EQ(battle.host().m_Markers.size(), 2u);
}

TEST(MapLoaderTest, FreestyleWithoutGeneratorOrWithAnEmptyScheduleBuildsNothing)
{
    LoadSetup setup;
    setup.nMode = Data::GAME_MODE_FREESTYLE;
    {
        Battle battle(setup);
        // A missing generator is found before the first host call, so this load is refused with
        // nothing touched.
        battle.loader().setFreestyleSource(nullptr);
        EXPECT_FALSE(battle.load(0, fixture()));
        EXPECT_NE(battle.loader().error().strReason.find("wave generator"), std::string::npos);
        EXPECT_TRUE(battle.host().m_Calls.empty());
    }
    {
        Battle battle(setup);
        // An empty schedule comes to light after the slots and paths were built, so here the
        // loader has to take them down again. The empty path and slot list show that it did, and
        // prepareMapData must not have been reached.
        battle.freestyle().m_nWaves = 0;
        EXPECT_FALSE(battle.load(0, fixture()));
        EXPECT_EQ(battle.data().getTowerTemplateCount(), 0);
        EXPECT_EQ(battle.path(0).m_nLen, 0);
        EXPECT_TRUE(callsNamed(battle.host(), "prepareMapData").empty());
    }
}

TEST(MapLoaderTest, HeroPresetsFollowTheActiveHeroModeAndDifficulty)
{
    struct Case {
        int nMode, nDifficulty, nHero;
        // A slot gets -1 when its hero is not the active one. For the slot "hero 3 16" an active
        // hero 3 gives either 3 or the substitute 16, depending on mode and difficulty.
        int nSlot0, nSlot1; // hero 0 slot, hero 3 slot (else 16)
    };
    // In mode 0 the substitute 16 still stands at difficulty 5 and gives way to hero 3 at 6. Modes
    // 2 and 4 give hero 3 already at difficulty 1, while modes 1 and 3 give 16 at difficulty 3.
    const Case cases[] = {
        {0, 1, 0, 0, -1}, {0, 1, 3, -1, 16}, {0, 5, 3, -1, 16}, {0, 6, 3, -1, 3}, {2, 1, 3, -1, 3},
        {4, 1, 3, -1, 3}, {1, 3, 3, -1, 16}, {3, 3, 3, -1, 16}, {2, 1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        LoadSetup setup;
        setup.nMode = c.nMode;
        setup.nDifficulty = c.nDifficulty;
        setup.nHero = c.nHero;
        Battle battle(setup);
        ASSERT_TRUE(battle.load(0, fixture()));
        EXPECT_EQ(battle.slot(0).m_nType, c.nSlot0) << c.nMode << " " << c.nDifficulty << " " << c.nHero;
        EXPECT_EQ(battle.slot(1).m_nType, c.nSlot1) << c.nMode << " " << c.nDifficulty << " " << c.nHero;
    }
}

TEST(MapLoaderTest, BadMapIndexOrScriptBuildsNothingAndSaysWhy)
{
    Battle battle;
    ASSERT_TRUE(battle.load(0, fixture()));
    const int nWaves = battle.player().m_Waves.size();
    const int nPath0 = battle.path(0).m_nLen;
    // Cleared after the good load, so that the check for an empty list at the end covers the
    // failing loads alone.
    battle.host().m_Calls.clear();

    // The valid indices are 0 to 8, so 9 is the first one past the end. A failed load also sets
    // the end turn to -1, although the load before it had left 5000.
    for (int nMap : {9, -1, 100}) {
        EXPECT_FALSE(battle.loader().loadMap(nMap, fixture()));
        EXPECT_NE(battle.loader().error().strReason.find("no map with this index"), std::string::npos);
        EXPECT_EQ(battle.loader().getEndTurn(), -1);
    }
    const MapScript bad = parsed(std::string(kFixture) + "wave 99\n"); // a wave record after the slots
    EXPECT_FALSE(battle.load(0, bad));
    EXPECT_EQ(battle.loader().error().nLine, 55);
    EXPECT_NE(battle.loader().error().strReason.find("after the slots section"), std::string::npos);
    // The 11 characters are cut but the line break stays, so the line numbers of the rest do not
    // move. A record that is absent has no line, and the message names the file alone.
    const MapScript unchecked = parsed(std::string(kFixture).replace(std::string(kFixture).find("heroic 1000"), 11, ""));
    EXPECT_FALSE(battle.load(0, unchecked));
    EXPECT_EQ(battle.loader().error().format(), "test.map: no heroic record");
    // A wave whose enemies could not be created before it attacks would stop the schedule.
    const MapScript early = parsed(std::string(kFixture).replace(std::string(kFixture).find("wave 1200"), 9, "wave 100"));
    EXPECT_FALSE(battle.load(0, early));
    EXPECT_EQ(battle.loader().error().nLine, 40);
    EXPECT_NE(battle.loader().error().strReason.find("before its enemies can be created"), std::string::npos)
        << battle.loader().error().format();
    // No call at all: the earlier map stands as it was.
    EXPECT_TRUE(battle.host().m_Calls.empty());
    EXPECT_EQ(battle.player().m_Waves.size(), nWaves);
    EXPECT_EQ(battle.path(0).m_nLen, nPath0);
}

namespace {
// Serves bundle files from memory, as the bundle would.
class FileSystem : public MemoryStoreSystem {
public:
    int rand(int) override { return 0; }
    int rand(int nLow, int) override { return nLow; }
    int randBit(int) override { return 0; }
    std::unique_ptr<uint8_t[]> readFile(const char* pName, int& nSize) override
    {
        // Noted before the lookup, so a file that is missing still counts as asked for.
        m_Asked.emplace_back(pName);
        auto it = m_Files.find(pName);
        // A null result is how a missing file is told to the caller. The size is left as it was in
        // that case, so it means nothing without a buffer.
        if (it == m_Files.end())
            return nullptr;
        nSize = static_cast<int>(it->second.size());
        // One byte more than the text is allocated, and make_unique sets it to 0, so the text ends
        // in a 0 byte that nSize does not count.
        auto p = std::make_unique<uint8_t[]>(it->second.size() + 1);
        std::copy(it->second.begin(), it->second.end(), p.get());
        return p;
    }
    std::map<std::string, std::string> m_Files;
    std::vector<std::string> m_Asked;
};
} // namespace

TEST(MapLoaderTest, LoadMapReadsTheScriptFromTheBundle)
{
    // Battle is not handed this object. Declaring it first makes it exist before the battle and
    // outlive it.
    FileSystem system;
    system.m_Files["map_d2.map"] = scriptText(1);
    // The reader's problem is reported although this text also lacks a background, an endturn and
    // more: the checks for such records are not reached while the reader finds faults.
    system.m_Files["map_d1.map"] = "height 972\nbogus 1\n";
    Battle battle;
    EXPECT_TRUE(battle.loader().loadMap(1)) << battle.loader().error().format();
    EXPECT_EQ(battle.host().m_nHeroicScore, 332010);
    EXPECT_FALSE(battle.loader().loadMap(0));
    EXPECT_EQ(battle.loader().error().format(), "map_d1.map:2: unknown keyword 'bogus'");
    EXPECT_FALSE(battle.loader().loadMap(2));
    EXPECT_EQ(battle.loader().error().format(), "map_f1.map: missing or unreadable");
    // One request for each load, in order: the script is read when its map is loaded and a failed
    // load is not tried again.
    EXPECT_EQ(system.m_Asked, (std::vector<std::string>{"map_d2.map", "map_d1.map", "map_f1.map"}));
}
