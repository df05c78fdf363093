// The nine campaign maps as the loader builds them: hero slots, the classic set-up, unlocks,
// schedules, seeded showers, HQ pictures, decorations, sorting, the shift, duel and freestyle,
// and a sweep over every mode, difficulty, hero and option.
#include "MapTestSupport.h"

#include "model/DataSpecialSpawn.h"

#include <gtest/gtest.h>

#include <functional>

using namespace maptest;

namespace {

// Makes a Battle from the setup, loads the map into it and hands it over by value. The check is
// EXPECT_TRUE because gtest's ASSERT macros return without a value and so need a void function. A
// failed load is therefore reported with the loader's error text, but the caller still gets the
// battle and goes on with it.
Battle loaded(int nMap, LoadSetup setup = LoadSetup())
{
    Battle battle(setup);
    EXPECT_TRUE(battle.load(nMap)) << battle.loader().error().format();
    return battle;
}

// Special spawns of the player's state that match.
int countSpecial(const DataGame& g, const std::function<bool(const DataSpecialSpawn&)>& match)
{
    int n = 0;
    // The match result is a bool, so each spawn that matches adds 1 and the others add 0.
    for (int i = 0; i < g.m_SpecialSpawns.size(); ++i)
        n += match(*g.getSpecialSpawn(i));
    return n;
}

// True when some recorded call starts with the name. It compares a prefix, so an entry that
// carries more text after the name still counts, and so would a longer call name with the same
// beginning. An entry shorter than the name can't match.
bool called(const MapLoaderRecorder& host, const std::string& name)
{
    for (const std::string& s : host.m_Calls)
        if (s.compare(0, name.size(), name) == 0)
            return true;
    return false;
}

} // namespace

// Loads each listed map twice, with hero 0 and with hero 3, and looks at both hero slots each
// time. The slot of the hero in play must hold that hero's type and the other must be empty (-1),
// while both positions stay the same. On map 0 with hero 3, slot 10 gives -1 and slot 6 gives 3.
TEST(MapCampaignTest, HeroSlotsHoldTheActiveHeroOnly)
{
    // One row per map: the slot index and position for hero 0, then the same for hero 3.
    struct Case {
        int nMap;
        int nSlotHero0, nX0, nY0;
        int nSlotHero3, nX3, nY3;
    };
    // Positions as shown (Silverkeep's after its shift; its hero slots are tested apart).
    const Case cases[] = {
        {0, 10, 662, 300, 6, 493, 517},   {1, 15, 100, 972, 10, 514, 727},  {2, 14, 730, 185, 5, 504, 621},
        {4, 21, 785, 1154, 20, 610, 1154}, {5, 12, 55, 993, 16, 593, 746},  {6, 26, 900, 283, 36, 432, 891},
        {7, 38, 80, 1725, 30, 585, 1556},  {8, 32, 831, 1387, 28, 441, 1314},
    };
    for (const Case& c : cases) {
        for (int nHero : {0, 3}) {
            LoadSetup setup;
            setup.nHero = nHero;
            Battle battle = loaded(c.nMap, setup);
            const TowerTemplate& s0 = battle.slot(c.nSlotHero0);
            const TowerTemplate& s3 = battle.slot(c.nSlotHero3);
            EXPECT_EQ(s0.m_Pos, BXPoint(c.nX0, c.nY0)) << c.nMap;
            EXPECT_EQ(s3.m_Pos, BXPoint(c.nX3, c.nY3)) << c.nMap;
            EXPECT_EQ(s0.m_nType, nHero == 0 ? 0 : -1) << c.nMap << " hero " << nHero;
            EXPECT_EQ(s3.m_nType, nHero == 3 ? 3 : -1) << c.nMap << " hero " << nHero;
        }
    }
}

// Slot 11 goes with hero 3 and slot 21 with hero 0; the slot of the hero not in play stays at -1.
// In modes 0, 1 and 3 at difficulty 3 or 5 the slot holds a substitute type, 16 in slot 11 or 6 in
// slot 21. In modes 2 and 4, or at difficulty 6, it holds the hero's own type, 3 or 0.
TEST(MapCampaignTest, SilverkeepHeroSlotsHoldArchmageOrBarogUnlessTheHeroMayStand)
{
    // The last two fields are the types expected in slots 11 and 21, with -1 for an empty slot.
    struct Case {
        int nMode, nDifficulty, nHero;
        int nSlot11, nSlot21;
    };
    const Case cases[] = {
        {0, 3, 3, 16, -1}, {0, 3, 0, -1, 6}, {0, 5, 3, 16, -1}, {1, 3, 0, -1, 6}, {3, 3, 3, 16, -1},
        {2, 3, 3, 3, -1},  {2, 3, 0, -1, 0}, {4, 3, 3, 3, -1},  {0, 6, 0, -1, 0}, {0, 6, 3, 3, -1},
    };
    for (const Case& c : cases) {
        LoadSetup setup;
        setup.nMode = c.nMode;
        setup.nDifficulty = c.nDifficulty;
        setup.nHero = c.nHero;
        Battle battle = loaded(3, setup);
        // The y is written as the unshifted value plus the map's shift of 103, so 357 becomes 460;
        // x is not shifted.
        EXPECT_EQ(battle.slot(11).m_Pos, BXPoint(374, 357 + 103));
        EXPECT_EQ(battle.slot(21).m_Pos, BXPoint(60, 139 + 103));
        EXPECT_EQ(battle.slot(11).m_nType, c.nSlot11) << c.nMode << " " << c.nDifficulty << " " << c.nHero;
        EXPECT_EQ(battle.slot(21).m_nType, c.nSlot21) << c.nMode << " " << c.nDifficulty << " " << c.nHero;
    }
}

// Checks three things per map in classic mode: which tower types are open, which bonuses the
// loader passes on when it prepares the state, and the combat figures of type 0. The expected
// figures are computed with the type's own methods, not written as numbers, so a change to those
// rules doesn't need new table values.
TEST(MapCampaignTest, ClassicModeSetUpPerMap)
{
    // nSkill is the combat skill level to apply to type 0, and available lists the open type
    // indexes in rising order, because it is compared as a whole vector.
    struct Case {
        int nMap;
        int nSkill, nGold, nLives;
        std::vector<int> available;
        bool bTahlAsel;
    };
    const std::vector<int> full = {4, 5, 11, 12, 15, 21};
    const Case cases[] = {
        {0, 2, 0, 0, {4, 11}, false},          {1, 4, 10, 0, {4, 5, 11}, false},
        {2, 6, 10, 1, {4, 5, 11, 12}, false},  {3, 6, 10, 1, {4, 5, 11, 12}, false},
        {4, 10, 10, 1, full, false},           {5, 10, 10, 1, full, false},
        {6, 20, 10, 1, full, false},           {7, 50, 10, 1, full, false},
        {8, 50, 10, 1, full, true},
    };
    // No map is loaded into this battle, so its tower types serve as the untouched starting
    // figures. The cases work on copies, which keeps one map's skill from adding to the next.
    Battle plain;
    for (const Case& c : cases) {
        LoadSetup setup;
        setup.nMode = Data::GAME_MODE_CLASSIC;
        Battle battle = loaded(c.nMap, setup);
        const DataGame& g = battle.player();
        std::vector<int> available;
        // Walking the types by index gives a sorted list, which the vector comparison with the
        // table relies on.
        for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
            if (g.m_TowerTypes[t].m_bAvailable)
                available.push_back(t);
        EXPECT_EQ(available, c.available) << c.nMap;
        // One battle state is in play, so one preparation is expected; the ASSERT also guards the
        // index 0 below.
        ASSERT_EQ(battle.host().m_Preparations.size(), 1u);
        const auto& prep = battle.host().m_Preparations[0];
        EXPECT_EQ(prep.nGoldBonus, c.nGold) << c.nMap;
        EXPECT_EQ(prep.nLivesBonus, c.nLives) << c.nMap;
        EXPECT_FALSE(prep.bDoubleLives) << c.nMap;
        // In classic mode the bonuses come from the map's set-up, so the profile must not be
        // applied on top of them.
        EXPECT_FALSE(called(battle.host(), "applyProfile")) << c.nMap;

        // The combat skill as the type's own rule gives it, and Tahl-Asel on Siria only.
        DataTowerType expected = plain.player().m_TowerTypes[0];
        // The skill is applied before Tahl-Asel, so the second step works on figures already
        // raised by the first.
        expected.applyCombatSkill(c.nSkill);
        // A full copy of the type array, since addTahlAsel takes all types as a span of fixed
        // size. The 25 here and in the span has to equal TYPE_COUNT, because a fixed-size span
        // can't be built from another count.
        std::vector<DataTowerType> others(plain.player().m_TowerTypes, plain.player().m_TowerTypes + 25);
        if (c.bTahlAsel)
            expected.addTahlAsel(std::span<DataTowerType, DataTowerType::TYPE_COUNT>(others.data(), 25));
        EXPECT_EQ(g.m_TowerTypes[0].m_nHP[0], expected.m_nHP[0]) << c.nMap;
        EXPECT_EQ(g.m_TowerTypes[0].m_nAttack[0], expected.m_nAttack[0]) << c.nMap;
        EXPECT_EQ(g.m_TowerTypes[0].m_nArmor[0], expected.m_nArmor[0]) << c.nMap;
    }
}

// Loads each map with the default setup and checks the unlock reported to the host apart from the
// type made available. The two usually agree, but map 3 unlocks type 21 and makes no type
// available.
TEST(MapCampaignTest, CampaignUnlocksAndAvailableTypes)
{
    struct Case {
        int nMap;
        int nUnlock;     // -1: none
        int nAvailable;  // -1: none
    };
    const Case cases[] = {{0, -1, -1}, {1, 5, 5}, {2, 12, 12}, {3, 21, -1}, {4, 15, 15},
                          {5, -1, -1}, {6, -1, -1}, {7, -1, -1}, {8, -1, -1}};
    for (const Case& c : cases) {
        Battle battle = loaded(c.nMap);
        EXPECT_EQ(battle.host().m_nUnlockUnitType, c.nUnlock) << c.nMap;
        // Looks at all types, not just the expected one, so a second open type fails too. With
        // nAvailable at -1 no index can be equal, and every type must be closed.
        for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
            EXPECT_EQ(battle.player().m_TowerTypes[t].m_bAvailable, t == c.nAvailable) << c.nMap << " type " << t;
        // The profile, not the script, gives the bonuses outside classic mode.
        EXPECT_TRUE(called(battle.host(), "applyProfile")) << c.nMap;
    }
}

// Pins the size and timing of each map's schedule at difficulty 3, together with the map height,
// heroic score and slot count that the load produces. Any edit to a map's waves or slots that
// alters these figures needs its row changed as well.
TEST(MapCampaignTest, SchedulesWaveCountsAttackTurnsAndEndTurn)
{
    struct Case {
        // nFirst and nLast are the attack times of the first and last wave. nSlots is a count, so
        // map 0 with 11 slots has indexes 0 to 10.
        int nMap, nWaves, nFirst, nLast, nEndTurn, nHeight, nHeroic, nSlots;
    };
    const Case cases[] = {
        {0, 23, 600, 18420, 18900, 972, 222085, 11},   {1, 24, 600, 17190, 21050, 1024, 332010, 16},
        {2, 12, 600, 14190, 21900, 1024, 361265, 15},  {3, 16, 600, 11130, 13000, 1184, 307645, 22},
        {4, 31, 600, 23490, 26700, 1856, 620550, 38},  {5, 16, 600, 9480, 13000, 1152, 268715, 19},
        {6, 16, 600, 23501, 24900, 1693, 513530, 40},  {7, 34, 600, 33529, 38300, 1904, 1422665, 39},
        {8, 24, 600, 34200, 37400, 2016, 2582225, 33},
    };
    for (const Case& c : cases) {
        LoadSetup setup;
        setup.nDifficulty = 3;
        Battle battle = loaded(c.nMap, setup);
        const DataGame& g = battle.player();
        // Must stop the test on a mismatch, because the lines below index the first and the last
        // wave by the table's count.
        ASSERT_EQ(g.m_Waves.size(), c.nWaves) << c.nMap;
        EXPECT_EQ(g.getWave(0)->m_nAttackTime, c.nFirst) << c.nMap;
        EXPECT_EQ(g.getWave(c.nWaves - 1)->m_nAttackTime, c.nLast) << c.nMap;
        EXPECT_EQ(battle.loader().getEndTurn(), c.nEndTurn) << c.nMap;
        // Compares two table values, both matched with the loaded map just above: the battle has
        // to end after its last wave has begun. Map 6 has its last wave at 23501 and ends at
        // 24900.
        EXPECT_GT(c.nEndTurn, c.nLast) << c.nMap;
        EXPECT_EQ(battle.host().m_nMapHeight, c.nHeight) << c.nMap;
        EXPECT_EQ(battle.host().m_nHeroicScore, c.nHeroic) << c.nMap;
        EXPECT_EQ(battle.data().getTowerTemplateCount(), c.nSlots) << c.nMap;
        ASSERT_EQ(battle.host().m_Preparations.size(), 1u);
        // The same end turn has to reach the host's preparation, not just the loader's getter.
        EXPECT_EQ(battle.host().m_Preparations[0].nEndTurn, c.nEndTurn) << c.nMap;
        // The difficulty's rescaling keeps the schedule whole.
        battle.player().rescaleSchedule(c.nEndTurn);
        EXPECT_EQ(g.m_Waves.size(), c.nWaves);
    }
}

// The last two of the 16 waves have no spawn groups of their own; their golems come as special
// spawns flagged as new waves. The second golem's time, 23501, is also the attack time of the
// map's last wave in the schedule test. The picture option changes only the type expected here, 34
// or 35, and not the places or times.
TEST(MapCampaignTest, TarnwoodEndsWithTwoGrouplessWavesOfOneFallingGolem)
{
    for (bool bHQ : {false, true}) {
        LoadSetup setup;
        setup.bHQ = bHQ;
        Battle battle = loaded(6, setup);
        const DataGame& g = battle.player();
        ASSERT_EQ(g.m_Waves.size(), 16);
        EXPECT_EQ(g.getWave(14)->m_nSpawnCount, 0);
        EXPECT_EQ(g.getWave(15)->m_nSpawnCount, 0);
        // The exact count guards the two lookups below, which also rely on the order in which the
        // spawns were added.
        ASSERT_EQ(g.m_SpecialSpawns.size(), 2);
        const int nType = bHQ ? 35 : 34;
        const DataSpecialSpawn& a = *g.getSpecialSpawn(0);
        const DataSpecialSpawn& b = *g.getSpecialSpawn(1);
        EXPECT_EQ(a.m_nKind, DataSpecialSpawn::KIND_FALLING);
        EXPECT_EQ(a.m_nType, nType);
        EXPECT_EQ(a.m_nPos, 91);
        EXPECT_EQ(a.m_nY, 803);
        EXPECT_EQ(a.m_nTime, 23500);
        EXPECT_EQ(b.m_nType, nType);
        EXPECT_EQ(b.m_nPos, 869);
        EXPECT_EQ(b.m_nY, 970);
        EXPECT_EQ(b.m_nTime, 23501);
        EXPECT_TRUE(a.m_bNewWave && b.m_bNewWave);
    }
}

// Counts the spawns of one shower at each difficulty, then checks that loading again gives the
// same spawns. The showers are seeded, so neither a new battle nor a map loaded earlier may change
// the outcome.
TEST(MapCampaignTest, SeededShowersScaleWithDifficultyAndRepeat)
{
    struct Case {
        const char* pName;
        int nMap;
        // Picks one shower out of all the map's special spawns by values that set it apart, such
        // as its HP delta, its type or a time limit. Changing those values in the map would make
        // the count drop without the shower being gone.
        std::function<bool(const DataSpecialSpawn&)> match;
        int nCounts[7]; // by difficulty 0-6
    };
    // In three of the rows, difficulties 0 and 1 give three times the count of difficulty 3, and
    // difficulty 2 gives one and a half times, cut down: 45, 22 and 15 from a base of 15.
    // Marshwood's last shower differs, with 6 at the two lowest. From difficulty 3 up the counts
    // no longer fall.
    const Case cases[] = {
        {"Marshwood's first fall-shower", 2, [](const DataSpecialSpawn& s) { return s.m_nHPDelta == 725; },
         {9, 9, 4, 3, 3, 3, 3}},
        {"Marshwood's last fall-shower", 2,
         [](const DataSpecialSpawn& s) { return s.m_nType == 17 && s.m_nTime >= 9930 + 10105; },
         {6, 6, 4, 3, 3, 3, 3}},
        {"Silverkeep's first rise-shower", 3,
         [](const DataSpecialSpawn& s) { return s.m_nType == 36 && s.m_nHPDelta == 1000; },
         {45, 45, 22, 15, 15, 15, 15}},
        {"Helegom's first rise-shower", 7,
         [](const DataSpecialSpawn& s) { return s.m_nType == 36 && s.m_nHPDelta == -200 && s.m_nTime < 1770 + 900; },
         {81, 81, 40, 27, 27, 27, 27}},
    };
    for (const Case& c : cases) {
        for (int nDifficulty = 0; nDifficulty < 7; ++nDifficulty) {
            LoadSetup setup;
            setup.nDifficulty = nDifficulty;
            Battle first = loaded(c.nMap, setup);
            EXPECT_EQ(countSpecial(first.player(), c.match), c.nCounts[nDifficulty]) << c.pName << " " << nDifficulty;
            // The repeat check runs at two difficulties with different counts, 1 and 3, which
            // covers both a multiplied shower and a plain one.
            if (nDifficulty != 1 && nDifficulty != 3)
                continue;
            // Another load, and a load in a root that built another map first: the same spawns.
            Battle second(setup);
            // Map 0 goes first so that anything it leaves behind, such as spawns or a moved random
            // state, would show up as a difference after the second load.
            ASSERT_TRUE(second.load(0));
            ASSERT_TRUE(second.load(c.nMap));
            const DataGame& a = first.player();
            const DataGame& b = second.player();
            // Spawns left over from map 0 would fail here; equal sizes also make the shared index
            // below valid.
            ASSERT_EQ(a.m_SpecialSpawns.size(), b.m_SpecialSpawns.size()) << c.pName;
            for (int i = 0; i < a.m_SpecialSpawns.size(); ++i) {
                const DataSpecialSpawn& x = *a.getSpecialSpawn(i);
                const DataSpecialSpawn& y = *b.getSpecialSpawn(i);
                EXPECT_TRUE(x.m_nTime == y.m_nTime && x.m_nPos == y.m_nPos && x.m_nPath == y.m_nPath &&
                            x.m_nType == y.m_nType && x.m_nFrame == y.m_nFrame)
                    << c.pName << " spawn " << i;
            }
        }
    }
}

// With the option on, a map must use the new golem type in place of the old one, and with it off
// the reverse. This is checked in two places that have to agree: the host's flags for used types,
// and the spawns themselves.
TEST(MapCampaignTest, HQPicturesReplaceGolemTypesAndMarkOnlyTheNewType)
{
    struct Case {
        int nMap, nOld, nNew;
    };
    const Case cases[] = {{4, 31, 32}, {5, 31, 32}, {8, 31, 32}, {6, 34, 35}, {7, 34, 35}};
    for (const Case& c : cases) {
        for (bool bHQ : {false, true}) {
            LoadSetup setup;
            setup.bHQ = bHQ;
            Battle battle = loaded(c.nMap, setup);
            const int nUsed = bHQ ? c.nNew : c.nOld;
            const int nNot = bHQ ? c.nOld : c.nNew;
            EXPECT_TRUE(battle.host().m_bUsedWalkerTypes[nUsed]) << c.nMap << " hq " << bHQ;
            EXPECT_FALSE(battle.host().m_bUsedWalkerTypes[nNot]) << c.nMap << " hq " << bHQ;
            // Adds up the golems in wave groups and in special spawns, since a type may occur in
            // either; Tarnwood's two falling ones are special spawns.
            int nFound = 0;
            const DataGame& g = battle.player();
            for (int w = 0; w < g.m_Waves.size(); ++w)
                for (int k = 0; k < g.getWave(w)->m_nSpawnCount; ++k) {
                    EXPECT_NE(g.getWave(w)->m_nWalkerType[k], nNot) << c.nMap;
                    nFound += g.getWave(w)->m_nWalkerType[k] == nUsed;
                }
            nFound += countSpecial(g, [&](const DataSpecialSpawn& s) { return s.m_nType == nUsed; });
            EXPECT_EQ(countSpecial(g, [&](const DataSpecialSpawn& s) { return s.m_nType == nNot; }), 0);
            // Without this, a map holding neither type would pass the two checks for the unwanted
            // one.
            EXPECT_GT(nFound, 0) << c.nMap;
        }
    }
}

// Decorations and snow need the option as well as a map that has them. Map 8 gives 8 decorations
// and snow with it on, and none of either with it off.
TEST(MapCampaignTest, ExtraAnimBringsDecorationsAndSnow)
{
    struct Case {
        int nMap, nDecorations;
        bool bSnow;
        int nSheet;
    };
    const Case cases[] = {{0, 0, false, 0}, {4, 0, false, 0}, {6, 2, false, 0}, {7, 1, true, 0}, {8, 8, true, 1}};
    for (const Case& c : cases) {
        for (bool bAnim : {false, true}) {
            LoadSetup setup;
            setup.bExtraAnim = bAnim;
            Battle battle = loaded(c.nMap, setup);
            // The cast keeps both sides unsigned, as size() is, and avoids a signed comparison.
            EXPECT_EQ(battle.host().m_Decorations.size(), bAnim ? size_t(c.nDecorations) : 0u) << c.nMap;
            EXPECT_EQ(battle.host().m_bSnow, bAnim && c.bSnow) << c.nMap;
            // Runs only where decorations exist, so the sheet number in the rows for maps 0 and 4
            // is never compared.
            for (const MapDecoration& d : battle.host().m_Decorations)
                EXPECT_EQ(d.nSheet, c.nSheet) << c.nMap;
        }
    }
    LoadSetup setup;
    setup.bExtraAnim = true;
    Battle tarnwood = loaded(6, setup);
    const MapDecoration& d = tarnwood.host().m_Decorations[0];
    // Gathering the nine fields in a vector makes one failure print them all side by side.
    EXPECT_EQ((std::vector<int>{d.nSrcX, d.nSrcY, d.nWidth, d.nHeight, d.nStep, d.nFrames, d.nX, d.nY, d.nPeriod}),
              (std::vector<int>{11, 717, 51, 42, 72, 12, 44, 1388, 2}));
}

// Sorting by y is off on map 4 in modes 0 to 3 and on in freestyle.
TEST(MapCampaignTest, BreewichDrawsUnsortedExceptInFreestyle)
{
    for (int nMode = 0; nMode <= 4; ++nMode) {
        LoadSetup setup;
        setup.nMode = nMode;
        Battle battle = loaded(4, setup);
        EXPECT_EQ(battle.host().m_bSortByY, nMode == Data::GAME_MODE_FREESTYLE) << nMode;
    }
    // The contrast case: map 0 sorts in the default mode, so the unsorted drawing comes from
    // Breewich and not from the mode.
    EXPECT_TRUE(loaded(0).host().m_bSortByY);
}

// Path and slot positions here are the values after the shift, while the markers keep the ones
// they were given. Marker 0 at y 584 lies close to the first path point at y 591; adding the 103
// of the slots to it would give 687 and part the two.
TEST(MapCampaignTest, SilverkeepShiftMovesPathsAndSlotsButNotMarkers)
{
    Battle battle = loaded(3);
    EXPECT_EQ(battle.path(0).m_nX[0], -20);
    EXPECT_EQ(battle.path(0).m_nY[0], 591);
    EXPECT_EQ(battle.path(0).m_nDestType, UnitPath::DEST_RESPAWN);
    EXPECT_EQ(battle.path(0).m_nDestParam, 2);
    EXPECT_EQ(battle.path(1).m_nDestType, UnitPath::DEST_RESPAWN);
    EXPECT_EQ(battle.path(1).m_nDestParam, 2);
    // Stops the test if a marker is absent, since both are indexed next.
    ASSERT_EQ(battle.host().m_Markers.size(), 2u);
    EXPECT_EQ(battle.host().m_Markers[0].nX, 30);
    EXPECT_EQ(battle.host().m_Markers[0].nY, 584);
    EXPECT_EQ(battle.host().m_Markers[1].nX, 735);
    EXPECT_EQ(battle.host().m_Markers[1].nY, 867);
    EXPECT_EQ(battle.slot(0).m_Pos, BXPoint(553, 965));
    EXPECT_EQ(battle.host().m_strUpper, "map_f2a.pvr");
    EXPECT_EQ(battle.host().m_strLower, "map_f2b.pvr");
}

// For each map, some paths must have points of the special kind and a named neighbour must have
// none, so a flag set on all paths would fail. The number of such points is left open.
TEST(MapCampaignTest, TunnelAndFallPointsWhereTheMapsHaveThem)
{
    // Counts the points of one kind, reading only the first m_nLen entries that belong to the
    // path.
    auto kinds = [](const UnitPath& p, int nKind) {
        int n = 0;
        for (int i = 0; i < p.m_nLen; ++i)
            n += p.m_nType[i] == nKind;
        return n;
    };
    Battle breewich = loaded(4);
    EXPECT_GT(kinds(breewich.path(1), UnitPath::TYPE_TUNNEL), 0);
    EXPECT_GT(kinds(breewich.path(3), UnitPath::TYPE_TUNNEL), 0);
    EXPECT_EQ(kinds(breewich.path(0), UnitPath::TYPE_TUNNEL), 0);
    Battle helegom = loaded(7);
    EXPECT_GT(kinds(helegom.path(5), UnitPath::TYPE_FALL), 0);
    EXPECT_EQ(kinds(helegom.path(4), UnitPath::TYPE_FALL), 0);
    Battle siria = loaded(8);
    for (int p : {0, 1, 3, 4, 5})
        EXPECT_GT(kinds(siria.path(p), UnitPath::TYPE_TUNNEL), 0) << p;
    EXPECT_EQ(kinds(siria.path(2), UnitPath::TYPE_TUNNEL), 0);
}

// Loads each map as a duel and compares the two battle states by value, wave by wave and group by
// group. For special spawns only the numbers are compared.
TEST(MapCampaignTest, DuelGivesBothStatesTheSameWavesAndOneMarkerPerRecord)
{
    for (int nMap = 0; nMap < MapScript::MAP_COUNT; ++nMap) {
        LoadSetup setup;
        setup.nMode = Data::GAME_MODE_DUEL;
        Battle battle = loaded(nMap, setup);
        const DataGame& a = battle.player();
        const DataGame& b = battle.opponent();
        ASSERT_EQ(a.m_Waves.size(), b.m_Waves.size()) << nMap;
        for (int w = 0; w < a.m_Waves.size(); ++w) {
            const DataWave& x = *a.getWave(w);
            const DataWave& y = *b.getWave(w);
            EXPECT_EQ(x.m_nAttackTime, y.m_nAttackTime);
            ASSERT_EQ(x.m_nSpawnCount, y.m_nSpawnCount);
            for (int k = 0; k < x.m_nSpawnCount; ++k)
                EXPECT_TRUE(x.m_nWalkerType[k] == y.m_nWalkerType[k] && x.m_nCount[k] == y.m_nCount[k] &&
                            x.m_nHP[k] == y.m_nHP[k] && x.m_nAttackDelay[k] == y.m_nAttackDelay[k])
                    << nMap << " wave " << w;
        }
        EXPECT_EQ(a.m_SpecialSpawns.size(), b.m_SpecialSpawns.size()) << nMap;
        // The expected count comes from the script's own marker records. Although two states are
        // filled, a marker must be added once per record, not once per state.
        size_t nMarkers = 0;
        for (const MapRecord& r : mapScript(nMap).records())
            nMarkers += r.nKeyword == MapRecord::KW_MARKER;
        EXPECT_EQ(battle.host().m_Markers.size(), nMarkers) << nMap;
        ASSERT_EQ(battle.host().m_Preparations.size(), 2u);
        // Compares addresses: the second preparation has to refer to the opponent's state itself,
        // not to an equal copy. The player's therefore comes first.
        EXPECT_EQ(battle.host().m_Preparations[1].pGame, &b);
        EXPECT_EQ(battle.host().m_Preparations[1].nMirrorX, 1949);
    }
}

// Loads each map twice, as a campaign and as freestyle, and compares what should stay the same:
// paths, slots, markers and decorations. The script's waves must be gone by the time the wave
// source is asked for its own.
TEST(MapCampaignTest, FreestyleKeepsTheMapButNotItsWaves)
{
    for (int nMap = 0; nMap < MapScript::MAP_COUNT; ++nMap) {
        LoadSetup campaign;
        // Turned on for both loads, as there would be no decorations to compare without it.
        campaign.bExtraAnim = true;
        LoadSetup freestyle = campaign;
        freestyle.nMode = Data::GAME_MODE_FREESTYLE;
        Battle a = loaded(nMap, campaign);
        // Not made with loaded(), because the wave source has to be set before the load starts.
        Battle b(freestyle);
        // Notes what the script left for the generator, and adds one wave of its own.
        struct Peek : FreestyleWaveSource {
            int generateWaves(Data& data, MapLoaderHost&, int, int) override
            {
                // Read before adding the wave below, so it holds just what the script left.
                nWaves = data.m_Game.m_Waves.size();
                data.m_Game.addWave(600);
                data.m_Game.addSpawnToWave(0, 1, 0, 0, 0, -1);
                // The return value becomes the battle's end turn, checked at the end of the loop;
                // it lies after the wave at 600.
                return 1000;
            }
            // Starts at -1 so that a source that was never called can't pass for one that found 0
            // waves.
            int nWaves = -1;
        } peek;
        b.loader().setFreestyleSource(&peek);
        ASSERT_TRUE(b.load(nMap)) << b.loader().error().format();
        EXPECT_EQ(peek.nWaves, 0) << nMap;
        // The script's waves must leave no walker type marked as used either, or the host would
        // still be told of types that don't appear.
        for (int t = 0; t < 40; ++t)
            EXPECT_FALSE(b.host().m_bUsedWalkerTypes[t]) << nMap << " type " << t;
        for (int p = 0; p < Data::PATH_COUNT; ++p) {
            // Has to come before the comparison below: std::equal takes its length from the first
            // range alone and would read past a shorter second path.
            ASSERT_EQ(a.path(p).m_nLen, b.path(p).m_nLen) << nMap;
            EXPECT_TRUE(std::equal(a.path(p).m_nY, a.path(p).m_nY + a.path(p).m_nLen, b.path(p).m_nY)) << nMap;
        }
        ASSERT_EQ(a.data().getTowerTemplateCount(), b.data().getTowerTemplateCount());
        for (int s = 0; s < a.data().getTowerTemplateCount(); ++s)
            EXPECT_EQ(a.slot(s).m_Pos, b.slot(s).m_Pos) << nMap;
        EXPECT_EQ(a.host().m_Markers.size(), b.host().m_Markers.size());
        EXPECT_EQ(a.host().m_Decorations.size(), b.host().m_Decorations.size());
        EXPECT_EQ(b.loader().getEndTurn(), 1000);
    }
}

// Every map in modes 0-3 (endless on and off), every difficulty, heroes 0 and 3, both options,
// and mode 4 with the stand-in generator: each loads, and each battle state in play holds a
// schedule that the difficulty's rescaling accepts.
TEST(MapCampaignTest, EveryMapLoadsInEveryModeDifficultyHeroAndOption)
{
    int nLoads = 0;
    for (int nMap = 0; nMap < MapScript::MAP_COUNT; ++nMap)
        for (int nMode = 0; nMode <= 4; ++nMode)
            for (bool bEndless : {false, true}) {
                // Freestyle is run once, with endless off, which makes nine mode settings: four
                // modes times two, plus one.
                if (nMode == Data::GAME_MODE_FREESTYLE && bEndless)
                    continue;
                for (int nDifficulty = 0; nDifficulty < 7; ++nDifficulty)
                    for (int nHero : {0, 3})
                        for (int nOptions = 0; nOptions < 4; ++nOptions) {
                            // The values follow the field order of LoadSetup, so moving a field
                            // there changes their meaning here. The two bits of nOptions set the
                            // last two flags, and 0 to 3 gives all four pairs.
                            LoadSetup setup{nMode, bEndless, nDifficulty, nHero, (nOptions & 1) != 0, (nOptions & 2) != 0};
                            Battle battle(setup);
                            ASSERT_TRUE(battle.load(nMap)) << nMap << " mode " << nMode << " difficulty "
                                                           << nDifficulty << ": " << battle.loader().error().format();
                            ++nLoads;
                            ASSERT_GT(battle.player().m_Waves.size(), 0);
                            // Runs after the load because it needs the end turn that the load has
                            // set.
                            battle.player().rescaleSchedule(battle.loader().getEndTurn());
                            if (nMode == Data::GAME_MODE_DUEL) {
                                ASSERT_EQ(battle.opponent().m_Waves.size(), battle.player().m_Waves.size());
                                battle.opponent().rescaleSchedule(battle.loader().getEndTurn());
                            } else {
                                // Outside a duel the opponent's state isn't in play and must stay
                                // without waves.
                                ASSERT_EQ(battle.opponent().m_Waves.size(), 0);
                            }
                        }
            }
    // Nine maps, nine mode settings, seven difficulties, two heroes and four option pairs make
    // 4536 loads. The count shows that no loop was cut short; a new map or mode needs its factor
    // changed.
    EXPECT_EQ(nLoads, 9 * 9 * 7 * 2 * 4);
}
