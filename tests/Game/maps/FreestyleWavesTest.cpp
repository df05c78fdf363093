// The freestyle generator and its table: the table file's rows and checks, and the properties
// of the drawn schedules over many seeds on every map.
#include "MapTestSupport.h"

#include "BXBuffer.h"
#include "BXRandom.h"
#include "maps/FreestyleTable.h"
#include "maps/FreestyleWaves.h"

#include <gtest/gtest.h>

#include <random>

using namespace maptest;

namespace {

// Checks the freestyle wave table and the generator that draws a battle's waves from it. table()
// parses and builds the data file once for all tests; a FreestyleBattle draws a state from a seed
// and hands its generator to the loader, and load() then makes the run that run() returns. Tests
// that need a special state change m_Freestyle between construction and load(), since the
// generator works from what it finds there. The results are held against the table's rows, the
// state, the player's waves and, for the order of draws, a second random generator with the same
// seed.
std::string tableText()
{
    return readText(std::string(RAVELMOOR_SOURCE_DIR) + "/data/maps/" + FreestyleTable::FILE_NAME);
}

// Built on the first call and never deleted, so the reference stays good for the whole run. Errors
// in the file are reported as failures of whichever test calls it first; later tests get the same
// table without a second report.
const FreestyleTable& table()
{
    static const FreestyleTable* pTable = [] {
        auto* p = new FreestyleTable();
        std::vector<MapScriptError> errors;
        const MapScript script = parsed(tableText(), &errors);
        p->build(script, errors);
        for (const MapScriptError& e : errors)
            ADD_FAILURE() << e.format();
        return p;
    }();
    return *pTable;
}

// The platform's random numbers from a seed, for drawing freestyle states.
class SeededSystem : public MemoryStoreSystem {
public:
    explicit SeededSystem(unsigned nSeed) : m_Random(nSeed) {}
    // The standard fixes the output of std::mt19937, and a plain remainder, unlike the library's
    // distributions, gives the same draws on every platform. A limit of 0 or less returns 0
    // without taking a draw, which also avoids a division by zero.
    int rand(int n) override { return n > 0 ? static_cast<int>(m_Random() % static_cast<unsigned>(n)) : 0; }
    int rand(int nLow, int nHigh) override { return nLow + rand(nHigh - nLow + 1); }
    int randBit(int nMask) override { return static_cast<int>(m_Random()) & nMask; }

private:
    std::mt19937 m_Random;
};

// A freestyle battle on map nMap with a state drawn from the seed for a seasoned profile.
struct FreestyleBattle {
    // The loader is given the address of the generator member, so a FreestyleBattle has to stay
    // where it was built until load() is done.
    FreestyleBattle(int nMap, unsigned nSeed, int nWaveCount = 5, bool bHQ = false)
        : battle(LoadSetup{Data::GAME_MODE_FREESTYLE, false, 1, 0, bHQ, false}), generator(table())
    {
        Data& data = battle.data();
        for (DataHero& hero : data.m_Profile.m_Heroes)
            for (int& n : hero.m_nStars)
                n = 3;
        for (int& n : data.m_Profile.m_nUnitUnlocked)
            n = 1;
        // The profile is filled in before this point because startNewFreestyle takes it as input.
        // The system is needed only for that call: the waves themselves are drawn from m_nSeed in
        // the state.
        SeededSystem system(nSeed);
        data.m_Freestyle.m_nWaveCount = nWaveCount;
        data.m_Freestyle.startNewFreestyle(nMap, data.m_Profile, system);
        battle.loader().setFreestyleSource(&generator);
        map = nMap;
    }
    bool load() { return battle.load(map); }
    const FreestyleWaves::Run& run() const { return generator.lastRun(); }

    Battle battle;
    FreestyleWaves generator;
    int map = 0;
};

// The row type a pattern wave's type came from.
int rowType(int nType)
{
    // The generator puts 12 in place of a row's 10 when type 15 is enabled, so 12 has to be turned
    // back before it is looked up in the rows or in m_bEnabled.
    return nType == 12 ? 10 : nType;
}

} // namespace

TEST(FreestyleTableTest, TheTableFileHoldsEveryMapsEntryAndRows)
{
    const int nRows[MapScript::MAP_COUNT] = {14, 8, 14, 10, 26, 14, 14, 14, 20};
    int nTotal = 0;
    for (int m = 0; m < MapScript::MAP_COUNT; ++m) {
        EXPECT_EQ(static_cast<int>(table().map(m).rows.size()), nRows[m]) << m;
        nTotal += static_cast<int>(table().map(m).rows.size());
    }
    EXPECT_EQ(nTotal, 134);
    // Breewich's set-up, map 7's doubled path-4 row, map 3's single-path rows and thresholds.
    const FreestyleTable::Setup& s = table().map(4).setup;
    EXPECT_EQ((std::vector<int>{s.nA[0], s.nA[1], s.nB[0], s.nB[1], s.nW[0], s.nW[1]}),
              (std::vector<int>{1, 3, 2, 0, 4, -1}));
    const auto& helegom = table().map(7).rows;
    for (int i : {12, 13})
        EXPECT_TRUE(helegom[i].nThreshold == 699 && helegom[i].nType == 8 && helegom[i].nPath == 4) << i;
    const auto& silverkeep = table().map(3).rows;
    EXPECT_EQ(silverkeep[0].nThreshold, 599);
    EXPECT_TRUE(silverkeep[4].nType == 0 && silverkeep[4].nPath == 0);
    EXPECT_TRUE(silverkeep[5].nType == 5 && silverkeep[5].nPath == 1);
    EXPECT_EQ(table().map(4).rows[24].nThreshold, 499);
    EXPECT_TRUE(FreestyleTable::isTable(parsed(tableText())));
    EXPECT_FALSE(FreestyleTable::isTable(mapScript(0)));
}

TEST(FreestyleTableTest, MalformedTablesAreRefused)
{
    std::string text = tableText();
    auto edit = [&](const std::string& from, const std::string& to) {
        // Each edit works on a fresh copy and replaces the first match only. The searched text has
        // to match the data file exactly: when it is missing, the expectation fails and replace
        // throws std::out_of_range.
        std::string out = text;
        const size_t n = out.find(from);
        EXPECT_NE(n, std::string::npos) << from;
        return out.replace(n, from.size(), to);
    };
    // 31 rows pass the limit of 30 by themselves, whatever number map 1 already has.
    std::string manyRows;
    for (int i = 0; i < 31; ++i)
        manyRows += "row 1 499 3 1\n";
    struct Case {
        std::string text;
        // 0 means the line isn't compared. The cases with 6 edit map 0's set-up entry, so lines
        // added above it in the data file move this number.
        int nLine;
        const char* pReason;
    };
    const Case cases[] = {
        {edit("setup 2 0 1 1 -1 5 -1\n", ""), 0, "no set-up entry for map 2"},
        {edit("setup 2 0 1 1 -1 5 -1\n", "setup 2 0 1 1 -1 5 -1\nsetup 2 0 1 1 -1 5 -1\n"), 0, "set-up entry already"},
        {edit("row 1 399 36 1\n", ""), 0, "map 1 has no row of enemy type 36"},
        {text + manyRows, 0, "more than 30 rows"},
        {edit("row 0 499 3 0", "if:extra-anim row 0 499 3 0"), 0, "no conditions"},
        {edit("setup 0 0 -1 0 -1 4 -1", "setup 0 0 -1 0 -1 6 -1"), 6, "out of range"},
        {edit("setup 0 0 -1 0 -1 4 -1", "setup 9 0 -1 0 -1 4 -1"), 6, "out of range"},
        {"height 5\n" + text, 0, "belongs in a map script"},
    };
    for (const Case& c : cases) {
        std::vector<MapScriptError> errors;
        const MapScript script = parsed(c.text, &errors);
        FreestyleTable t;
        if (errors.empty()) {
            EXPECT_FALSE(t.build(script, errors)) << c.pReason;
        }
        ASSERT_FALSE(errors.empty()) << c.pReason;
        bool bFound = false;
        for (const MapScriptError& e : errors)
            bFound = bFound || e.strReason.find(c.pReason) != std::string::npos;
        EXPECT_TRUE(bFound) << c.pReason << ": " << errors[0].format();
        if (c.nLine > 0) {
            EXPECT_EQ(errors[0].nLine, c.nLine) << c.pReason;
        }
    }
    // And the other way: the table's records in a map script.
    std::vector<MapScriptError> errors;
    MapLoader::check(parsed(scriptText(0) + "setup 0 0 -1 0 -1 4 -1\n"), MapLoadContext(), errors);
    ASSERT_FALSE(errors.empty());
}

TEST(FreestyleWavesTest, RunsAreReproducibleAndWithinTheirRanges)
{
    for (int nMap = 0; nMap < MapScript::MAP_COUNT; ++nMap) {
        for (unsigned nSeed = 0; nSeed < 24; ++nSeed) {
            // Seeds 0, 3, 6 and so on ask for the longer run, 30 to 40 waves; the others for 20 to
            // 30.
            const int nWaveCount = nSeed % 3 == 0 ? 0 : 5;
            FreestyleBattle a(nMap, nSeed, nWaveCount);
            ASSERT_TRUE(a.load()) << a.battle.loader().error().format();
            const FreestyleWaves::Run& run = a.run();
            const DataFreestyle& state = a.battle.data().m_Freestyle;
            const int n = run.nWaves;
            if (nWaveCount == 5)
                EXPECT_TRUE(n >= 20 && n <= 30) << n;
            else
                EXPECT_TRUE(n >= 30 && n <= 40) << n;
            // The middle boss comes about three quarters in but never later than n - 2, which
            // keeps it apart from the final boss at n - 1. For n = 20 the range 17 to 20 is cut to
            // 17 to 18; for n = 40 it is 32 to 35.
            EXPECT_GE(run.nMid, std::min(3 * n / 4 + 2, n - 2));
            EXPECT_LE(run.nMid, std::min(3 * n / 4 + 5, n - 2));
            ASSERT_EQ(static_cast<int>(run.waves.size()), n);
            // Bosses join waves; every other index adds one.
            EXPECT_EQ(a.battle.player().m_Waves.size(), n - 2);
            EXPECT_TRUE(run.waves[run.nMid].bBoss && run.waves[n - 1].bBoss);
            EXPECT_EQ(a.battle.loader().getEndTurn(), run.nEndTurn);
            EXPECT_GT(run.nEndTurn, run.waves[n - 1].nTurn);
            // The introduction is aimed at the final boss's path.
            const int nBossPath = run.waves[n - 1].nPath;
            EXPECT_EQ(a.battle.host().m_nIntroPath, nBossPath);
            EXPECT_EQ(a.battle.host().m_bIntroScrollDown,
                      a.battle.path(nBossPath).m_nY[0] >= a.battle.host().m_nMapHeight / 2);
            EXPECT_EQ(run.waves[n - 1].nType, state.m_nChampion);
            EXPECT_EQ(run.waves[run.nMid].nType, state.m_nMidBoss);
            // The ally stands on a slot of its own at level 2.
            if (state.m_nAllyGuild != -1) {
                ASSERT_GE(run.nAllySlot, 0);
                EXPECT_EQ(a.battle.slot(run.nAllySlot).m_nType, state.m_nAllyGuild);
                EXPECT_EQ(a.battle.slot(run.nAllySlot).m_nLevel, 2);
            } else {
                EXPECT_EQ(run.nAllySlot, -1);
            }

            // Far enough back that a type's first use always passes the distance check, even at
            // wave 0: 0 - (-1000) > 2.
            std::vector<int> lastUsed(40, -1000);
            for (int i = 0; i < n; ++i) {
                const FreestyleWaves::Wave& w = run.waves[i];
                EXPECT_TRUE(a.battle.host().m_bUsedWalkerTypes[w.nType]) << w.nType;
                if (w.bBoss)
                    continue;
                const int t = rowType(w.nType);
                // Enabled types only, type 12 only in place of 10 with type 15 enabled, and no
                // row type again within two waves.
                EXPECT_TRUE(state.m_bEnabled[t]) << nMap << " seed " << nSeed << " type " << t;
                EXPECT_EQ(w.nType == 12, t == 10 && state.m_bEnabled[15]);
                // A type used at wave 3 may come back at wave 6 at the earliest, since 5 - 3 is
                // not above 2.
                EXPECT_GT(i - lastUsed[t], 2) << nMap << " seed " << nSeed << " wave " << i;
                lastUsed[t] = i;
                if (nMap == 7 && t == 8) {
                    EXPECT_EQ(w.nPath, 4);
                }
                bool bRow = false;
                for (const FreestyleTable::Row& row : table().map(nMap).rows)
                    bRow = bRow || (row.nType == t && row.nPath == w.nPath);
                EXPECT_TRUE(bRow) << nMap << " type " << t << " path " << w.nPath;
            }

            // The same state again gives the same run and schedule.
            if (nSeed % 6 == 1) {
                FreestyleBattle b(nMap, nSeed, nWaveCount);
                ASSERT_TRUE(b.load());
                ASSERT_EQ(b.run().waves.size(), run.waves.size());
                for (size_t i = 0; i < run.waves.size(); ++i)
                    EXPECT_TRUE(b.run().waves[i].nTurn == run.waves[i].nTurn &&
                                b.run().waves[i].nType == run.waves[i].nType &&
                                b.run().waves[i].nPath == run.waves[i].nPath);
                EXPECT_EQ(b.run().nEndTurn, run.nEndTurn);
                EXPECT_EQ(b.run().nAllySlot, run.nAllySlot);
            }
        }
    }
}

TEST(FreestyleWavesTest, AStoredStateRebuildsTheSameSchedule)
{
    FreestyleBattle a(6, 11);
    ASSERT_TRUE(a.load());
    BXBuffer buffer;
    ASSERT_TRUE(a.battle.data().m_Freestyle.persistData(buffer, false));
    BXBuffer copy = BXBuffer::copyOf(buffer.getData(), buffer.getSize());
    // This battle never calls startNewFreestyle, so whatever the generator needs has to come out
    // of the stored record. Its setup equals the one FreestyleBattle uses by default, or the
    // schedules could differ for other reasons.
    Battle b(LoadSetup{Data::GAME_MODE_FREESTYLE, false, 1, 0, false, false});
    ASSERT_TRUE(b.data().m_Freestyle.persistData(copy, true));
    FreestyleWaves generator(table());
    b.loader().setFreestyleSource(&generator);
    ASSERT_TRUE(b.load(6));
    const DataGame& x = a.battle.player();
    const DataGame& y = b.player();
    ASSERT_EQ(x.m_Waves.size(), y.m_Waves.size());
    for (int w = 0; w < x.m_Waves.size(); ++w) {
        EXPECT_EQ(x.getWave(w)->m_nAttackTime, y.getWave(w)->m_nAttackTime);
        ASSERT_EQ(x.getWave(w)->m_nSpawnCount, y.getWave(w)->m_nSpawnCount);
        for (int g = 0; g < x.getWave(w)->m_nSpawnCount; ++g)
            EXPECT_TRUE(x.getWave(w)->m_nWalkerType[g] == y.getWave(w)->m_nWalkerType[g] &&
                        x.getWave(w)->m_nPath[g] == y.getWave(w)->m_nPath[g] &&
                        x.getWave(w)->m_nCount[g] == y.getWave(w)->m_nCount[g] &&
                        x.getWave(w)->m_nHP[g] == y.getWave(w)->m_nHP[g]);
    }
    EXPECT_EQ(a.battle.loader().getEndTurn(), b.loader().getEndTurn());
}

TEST(FreestyleWavesTest, GardbridgeSlot17IsEmptiedInFreestyleOnly)
{
    FreestyleBattle a(5, 3);
    ASSERT_TRUE(a.load());
    EXPECT_NE(a.battle.slot(17).m_nType, 13);
    EXPECT_NE(a.run().nAllySlot, -2);
    Battle campaign;
    ASSERT_TRUE(campaign.load(5));
    EXPECT_EQ(campaign.slot(17).m_nType, 13);
    // Another map's slot 17 keeps its preset.
    FreestyleBattle b(6, 3);
    ASSERT_TRUE(b.load());
    // Slot 17 of map 6 is empty (-1) by preset and may still be the one drawn for the ally, in
    // which case it holds the ally's type.
    EXPECT_EQ(b.battle.slot(17).m_nType, b.run().nAllySlot == 17 ? b.battle.data().m_Freestyle.m_nAllyGuild : -1);
}

TEST(FreestyleWavesTest, LongerRunsEndLater)
{
    long long nShort = 0, nLong = 0;
    for (unsigned nSeed = 0; nSeed < 12; ++nSeed) {
        FreestyleBattle a(0, nSeed, 5);
        FreestyleBattle b(0, nSeed, 0);
        ASSERT_TRUE(a.load() && b.load());
        EXPECT_LT(a.run().nWaves, 31);
        EXPECT_GE(b.run().nWaves, 30);
        nShort += a.run().nEndTurn;
        nLong += b.run().nEndTurn;
    }
    // The two ranges meet at 30 waves, so a single pair of runs could be equally long; the totals
    // over 12 seeds are compared instead, with a margin of a fifth.
    EXPECT_GT(nLong, nShort + nShort / 5);
}

TEST(FreestyleWavesTest, MidBossPassesTheTypeCheckAndTheChampionDoesNot)
{
    FreestyleBattle a(2, 5, 5, true);
    DataFreestyle& state = a.battle.data().m_Freestyle;
    // 34 is stored as the middle boss, but the run shows 35 in this battle, set up with bHQ true.
    // The change happens before types are marked as used, so 35 is flagged for the host and 34 is
    // not.
    state.m_nMidBoss = 34;
    state.m_bEnabled[34] = true;
    ASSERT_TRUE(a.load());
    EXPECT_EQ(a.run().waves[a.run().nMid].nType, 35);
    EXPECT_TRUE(a.battle.host().m_bUsedWalkerTypes[35]);
    EXPECT_FALSE(a.battle.host().m_bUsedWalkerTypes[34]);
}

TEST(FreestyleWavesTest, AStateThatEnablesNoRowTypeFailsInsteadOfHanging)
{
    FreestyleBattle a(4, 9);
    DataFreestyle& state = a.battle.data().m_Freestyle;
    // With each flag off no row can ever pass, so drawing until one applies would never end; the
    // generator has to give up with an error.
    for (bool& b : state.m_bEnabled)
        b = false;
    EXPECT_FALSE(a.load());
    EXPECT_NE(a.battle.loader().error().strReason.find("no pattern row applies"), std::string::npos)
        << a.battle.loader().error().format();
    EXPECT_EQ(a.battle.player().m_Waves.size(), 0);
    EXPECT_EQ(a.battle.data().getTowerTemplateCount(), 0);
    EXPECT_TRUE(a.battle.host().m_Preparations.empty());
}

TEST(FreestyleWavesTest, StoredStatesThatNoDrawGivesAreRefusedWhenRead)
{
    // Each damaged state clears flags startNewFreestyle always sets.
    const std::vector<std::vector<int>> cleared = {{3, 21}, {0, 5}, {8}, {36, 10}, {}};
    for (unsigned nSeed = 0; nSeed < 8; ++nSeed) {
        FreestyleBattle a(4, nSeed);
        const DataFreestyle drawn = a.battle.data().m_Freestyle;
        for (size_t k = 0; k < cleared.size() + 2; ++k) {
            DataFreestyle state = drawn;
            if (k < cleared.size()) {
                for (int t : cleared[k])
                    state.m_bEnabled[t] = false;
            } else if (k == cleared.size())
                state.m_bEnabled[state.m_nChampion] = false;
            else
                state.m_bEnabled[state.m_nMidBoss] = false;
            // k = 4 is the empty list in cleared: nothing is changed, so this state is the one
            // that must be accepted. After the five lists, k = 5 clears the champion's flag and k
            // = 6 the middle boss's.
            const bool bDrawable = k == cleared.size() - 1;
            BXBuffer out;
            ASSERT_TRUE(state.persistData(out, false));
            BXBuffer in = BXBuffer::copyOf(out.getData(), out.getSize());
            DataFreestyle read;
            // A marker value: a refused read must leave the object's seed as it was.
            read.m_nSeed = 4321;
            EXPECT_EQ(read.persistData(in, true), bDrawable) << "seed " << nSeed << " case " << k;
            if (!bDrawable) {
                EXPECT_EQ(read.m_nSeed, 4321);
            }
        }
    }
}

// The draws up to wave 0's row, followed with a second generator of the same seed: n, mid, the
// ally's slot draws (only with an ally), then the first attempt's single draw (it takes the
// set-up entry) and the attempts (row, then threshold draw) until a row applies. Any other
// order gives other waves for a stored game's seed.
TEST(FreestyleWavesTest, DrawsComeInTheirOrderUpToTheFirstWave)
{
    for (int nMap : {3, 4, 7}) {
        for (int nAlly : {-1, 11}) {
            for (unsigned nSeed = 0; nSeed < 6; ++nSeed) {
                FreestyleBattle a(nMap, nSeed);
                DataFreestyle& state = a.battle.data().m_Freestyle;
                // Set after the draw but before load(), so the same seed runs once without and
                // once with the ally's slot draws.
                state.m_nAllyGuild = nAlly;
                ASSERT_TRUE(a.load()) << a.battle.loader().error().format();

                Battle plain;
                ASSERT_TRUE(plain.load(nMap)); // the slots as the script leaves them
                BXRandom random;
                random.seed(static_cast<uint32_t>(state.m_nSeed));
                const int n = random.generate(20, 30);
                // The draw is made in full and then capped, so it takes one number from the
                // sequence in either case.
                const int nMid = std::min(random.generate(3 * n / 4 + 2, 3 * n / 4 + 5), n - 2);
                EXPECT_EQ(a.run().nWaves, n);
                EXPECT_EQ(a.run().nMid, nMid);
                if (nAlly != -1) {
                    const int nSlots = plain.data().getTowerTemplateCount();
                    int nSlot = -1;
                    // Occupied slots are drawn again, and each miss uses up a number, so the
                    // search has to be repeated exactly.
                    do {
                        nSlot = random.generate(nSlots);
                    } while (plain.slot(nSlot).m_nType != -1);
                    EXPECT_EQ(a.run().nAllySlot, nSlot) << nMap << " seed " << nSeed;
                }
                // The value is not needed, but skipping the draw would shift each later one.
                random.generate(1000); // the first attempt: the set-up entry
                const auto& rows = table().map(nMap).rows;
                int nRow = -1;
                while (nRow < 0) {
                    // The draw covers MAX_ROWS and not the map's own count, so d = 12 on map 3
                    // with its 10 rows is a miss. The threshold is drawn before d is tested, so a
                    // miss uses up two numbers as well.
                    const int d = random.generate(FreestyleTable::MAX_ROWS);
                    const int r = random.generate(1000) + 1;
                    // A threshold of 599 lets through r from 600 up. The rule against repeating a
                    // type needs no check here, as no wave precedes wave 0.
                    if (d < static_cast<int>(rows.size()) && r > rows[d].nThreshold && state.m_bEnabled[rows[d].nType])
                        nRow = d;
                }
                EXPECT_EQ(rowType(a.run().waves[0].nType), rows[nRow].nType) << nMap << " seed " << nSeed;
                EXPECT_EQ(a.run().waves[0].nPath, rows[nRow].nPath) << nMap << " seed " << nSeed;
            }
        }
    }
}
