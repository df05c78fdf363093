// Battle-state benchmarks: full ticks with 200 live enemies on a long path (walked by a stand-in,
// the bare state's measure, and by the real enemy actors), and the replay of a saved 30,000-tick
// battle as a restored game runs it.
#include "BattleTestSupport.h"
#include "EnemyTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The crowded path's ticks per second over a fixed run, for the whole-battle benchmark.
double crowdedPathTicksPerSecond(int nTicks);

namespace {

using namespace battletest;

constexpr int WALKERS = 200;
constexpr int REPLAY_TURNS = 30000;

// A long winding path 0 of about 11,000 points with its waiting area.
void buildLongPath(UnitPath* p)
{
    p->reset();
    p->addAuto(-60, 100, UnitPath::TYPE_WALK);
    p->addAuto(-20, 100, UnitPath::TYPE_WALK);
    p->setWaitingLimit();
    for (int i = 0; i < 3; ++i) {
        p->addAuto(900, 100 + 80 * i, UnitPath::TYPE_WALK);
        p->addAuto(900, 140 + 80 * i, UnitPath::TYPE_WALK);
        p->addAuto(40, 140 + 80 * i, UnitPath::TYPE_WALK);
        p->addAuto(40, 180 + 80 * i, UnitPath::TYPE_WALK);
    }
}

// The long path and four guild slots.
void buildLongMap(Battle& b)
{
    b.buildPaths();
    buildLongPath(b.data.getPathPtr(0));
    b.data.prepare();
    for (int i = 0; i < 4; ++i) {
        b.data.addTowerTemplate();
        b.data.setTowerTemplatePos(100 + 200 * i, 60);
    }
}

void prepareStates(Battle& b)
{
    DataGame& g = b.game();
    g.rescaleSchedule(6000);
    g.scheduleWaves();
    g.m_nGold = 1000;
    g.m_nLives = 50;
    std::vector<BXPoint> points;
    for (int i = 0; i < b.data.getTowerTemplateCount(); ++i)
        points.push_back(b.data.getTowerTemplate(i)->m_Pos);
    b.addSlots(points);
    g.calcTowerSpecial();
    g.initDataForNewMap();
    g.m_nTurnCounter = 0;
}

// A fresh map of the long path in `nMode` at `nDifficulty`, with `nWaves` waves that start 300
// ticks in and `nSpacing` ticks apart; `spawn(g, w)` fills wave w.
template <typename Spawn>
void setUpLongMap(Battle& b, int nMode, int nDifficulty, int nWaves, int nSpacing, Spawn spawn)
{
    b.data.restart(nMode, true, 1, nDifficulty);
    buildLongMap(b);
    DataGame& g = b.game();
    for (int w = 0; w < nWaves; ++w) {
        g.addWave(300 + nSpacing * w);
        spawn(g, w);
    }
    prepareStates(b);
}

// 200 stand-in walkers on the long path with four archer guilds, kept near that number.
class CrowdedPath {
public:
    CrowdedPath()
    {
        setUpLongMap(b, Data::GAME_MODE_CAMPAIGN, 3, 20, 600,
                     [](DataGame& g, int w) { g.addSpawnToWave(w % 2 == 0 ? 0 : 3, 10, 40, w % 10, 0, -1); });
        DataGame& g = b.game();
        const UnitPath* pPath = b.data.getPathPtr(0);
        for (int i = 0; i < WALKERS; ++i)
            g.spawnMonsterImmediate(i % 40, i % 10, 0,
                                    pPath->m_nWaitingLimit + i * (pPath->m_nLen - pPath->m_nWaitingLimit) / WALKERS, 0, 0);
        for (int i = 0; i < 4; ++i)
            g.m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, i, DataTowerType::ARCHER, 0, 0);
    }
    void tick()
    {
        DataGame& g = b.game();
        walkEnemies(g, *b.data.getPathPtr(0), true);
        b.data.checkForWave(0);
        b.data.tick();
        if (g.m_Walkers.size() > WALKERS + 50) {
            // Keep the crowd near its size over long runs: drop the newest arrivals.
            while (g.m_Walkers.size() > WALKERS) {
                DataWalker* w = g.getWalker(g.m_Walkers.size() - 1);
                w->m_nTodo = DataWalker::TODO_FREE;
                w->m_nAttackTimeDelay = 0;
                g.removeWalker(w);
            }
        }
    }
    int walkers() { return b.game().m_Walkers.size(); }

private:
    Battle b;
};

void BM_TicksWithCrowdedPath(benchmark::State& state)
{
    CrowdedPath crowd;
    for (auto _ : state)
        crowd.tick();
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["enemies"] = crowd.walkers();
}
BENCHMARK(BM_TicksWithCrowdedPath);

// The same crowd driven by the real enemy actors: walking, the attack delays of the waves, and
// the gate; the crowd is topped up to its size from the waiting point.
void BM_TicksWithEnemies(benchmark::State& state)
{
    EnemyBattle b(Data::DIFFICULTY_MASTER);
    buildLongPath(b.data.getPathPtr(0));
    DataGame& g = b.game();
    for (int w = 0; w < 20; ++w) {
        g.addWave(300 + 600 * w);
        g.addSpawnToWave(w % 2 == 0 ? 0 : 3, 10, 40, w % 10, 0, -1);
    }
    g.rescaleSchedule(6000);
    g.scheduleWaves();
    g.m_nLives = 1000000000;
    const UnitPath* pPath = b.data.getPathPtr(0);
    auto fill = [&](int nFrom, int nSpan) {
        for (int i = nFrom; g.m_Walkers.size() < WALKERS; ++i)
            g.spawnMonsterImmediate(i % 38, i % 10, 0, pPath->m_nWaitingLimit + (i * nSpan / WALKERS) % nSpan, 0, 0);
    };
    fill(0, pPath->m_nLen - pPath->m_nWaitingLimit);
    int n = 0;
    for (auto _ : state) {
        b.host.m_Form.update(33);
        b.data.checkForWave(0);
        b.data.tick();
        if (g.m_Walkers.size() < WALKERS - 20)
            fill(++n, 50);
    }
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["enemies"] = g.m_Walkers.size();
}
BENCHMARK(BM_TicksWithEnemies);

// The map of the saved battle: endless waves on the long path.
void setUpReplayMap(Battle& b, int nMode, int nDifficulty)
{
    setUpLongMap(b, nMode, nDifficulty, 12, 450,
                 [](DataGame& g, int w) { g.addSpawnToWave(w % 3 == 0 ? 3 : 0, 12, 30, w % 6, 0, -1); });
}

void advance(Battle& b)
{
    walkEnemies(b.game(), *b.data.getPathPtr(0), false);
    b.data.checkForWave(0);
    b.data.tick();
}

// Plays 30,000 ticks with a command every 150 ticks and stores the game.
const std::map<std::string, std::vector<uint8_t>>& savedLongBattle()
{
    static const std::map<std::string, std::vector<uint8_t>> store = [] {
        Battle b;
        setUpReplayMap(b, Data::GAME_MODE_CAMPAIGN, 3);
        DataGame& g = b.game();
        while (g.m_nTurnCounter < REPLAY_TURNS) {
            if (g.m_nTurnCounter % 150 == 0) {
                const int nSlot = (g.m_nTurnCounter / 150) % 4;
                const bool bBuilt = g.getTower(nSlot)->m_nType >= 0;
                const int nKind = !bBuilt ? DataUserInput::KIND_BUILD
                                          : (g.getTower(nSlot)->m_nLevel < 3 ? DataUserInput::KIND_UPGRADE
                                                                             : DataUserInput::KIND_SELL);
                g.m_UserInputs.queueAtTime(nKind, nSlot, DataTowerType::WARRIOR, g.m_nTurnCounter, 0);
                g.m_nGold = 1000; // the stand-in guilds earn nothing
            }
            advance(b);
        }
        b.data.saveGame(true);
        return b.system.m_Store;
    }();
    return store;
}

void BM_ReplaySavedBattle(benchmark::State& state)
{
    const auto& store = savedLongBattle();
    int nCommands = 0;
    for (auto _ : state) {
        Battle b;
        b.system.m_Store = store;
        if (!b.data.loadGame(true)) {
            state.SkipWithError("the saved battle does not load");
            return;
        }
        DataUserInputVector saved;
        saved.copy(b.game().m_UserInputs);
        const int nTurn = b.game().m_nTurnCounter;
        setUpReplayMap(b, b.data.getGameMode(), b.data.m_nDifficulty);
        b.game().setAssetsTemporarily();
        b.game().m_UserInputs.copy(saved);
        while (b.game().m_nTurnCounter < nTurn)
            advance(b);
        b.game().restoreSavedAssets();
        nCommands = saved.size();
        benchmark::DoNotOptimize(b.game().getGold());
    }
    state.counters["commands"] = nCommands;
    state.counters["ticks"] = REPLAY_TURNS;
}
BENCHMARK(BM_ReplaySavedBattle)->Unit(benchmark::kMillisecond);

} // namespace

// The crowded path's ticks per second over nTicks ticks: the peer the whole-battle benchmark
// measures in its own run.
double crowdedPathTicksPerSecond(int nTicks)
{
    CrowdedPath crowd;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < nTicks; ++i)
        crowd.tick();
    return nTicks / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
