// One whole Helegom battle as the playthrough plays it (campaign, difficulty 3, the warrior hero,
// the seasoned profile and the guild policy) in the headless game, started by the battle loader
// and run through the battle screen's own update; then its record nearest the middle restored in
// a fresh game through the loader's replay and played on to the end. Reported: wall seconds and
// ticks per second of the play, of the loader's run with its replay (show to battle, the loading
// steps' drawn frames included) and of the play after it, beside the battle state's
// walking stand-in (the crowded path of BM_TicksWithCrowdedPath) measured in the same run, and
// the ratio of the two: what the real actors, screen and policy cost. Run by hand.
#include "GuildPolicy.h"
#include "HeadlessGame.h"

#include "model/DataGame.h"
#include "screens/FormGame.h"
#include "screens/FormGameLoader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The stand-in's ticks per second over a fixed run (BattleBench.cpp).
double crowdedPathTicksPerSecond(int nTicks);

namespace {

constexpr int HELEGOM = 7;
constexpr int SAVE_PERIOD = 600; // turns between two records, as the playthrough keeps them
// The playthrough's platform seed of this battle (map + 120 x difficulty + 1).
constexpr int SEED = 1 + HELEGOM + 120 * Data::DIFFICULTY_MASTER;

using Clock = std::chrono::steady_clock;

struct Record {
    std::vector<uint8_t> bytes;
    int nTurn = 0;
};

struct Run {
    bool bOk = false;
    bool bWon = false;
    int nEndTurn = 0;
    double fSeconds = 0;
    std::vector<Record> records;
};

FormGameLoader& loader(HeadlessGame& game)
{
    return *static_cast<FormGameLoader*>(game.game().getForm(Game::FORM_GAME_LOADER));
}

// Shows the loader (set up by the caller) and runs it until the battle screen shows.
bool load(HeadlessGame& game)
{
    Game& g = game.game();
    g.show(Game::FORM_GAME_LOADER, 0);
    return game.runUntil(
        [&] {
            if (loader(game).getStep() == FormGameLoader::STEP_TAP)
                game.tap(240, 160);
            return g.getCurrentForm() == g.getForm(Game::FORM_GAME) && g.getNextForm() == nullptr;
        },
        2000);
}

// Plays to the end with the policy, undrawn; bSaving keeps a record every SAVE_PERIOD turns.
Run play(HeadlessGame& game, bool bSaving)
{
    Run run;
    Data& data = game.data();
    DataGame& side = data.m_Game;
    GuildPolicy policy(false);
    int nNextSave = SAVE_PERIOD;
    const auto t0 = Clock::now();
    for (int n = 0; n < 2000000; ++n) {
        game.update();
        if (side.m_nTurnCounter == FormGame::TURN_WAIT_TAP)
            game.tap(240, 160);
        if (data.getStarRating() >= 0 && side.m_nTurnCounter >= 0) {
            run.bWon = true;
            break;
        }
        if (side.getLives() < 1)
            break;
        if (bSaving && side.m_nTurnCounter >= nNextSave) {
            nNextSave = side.m_nTurnCounter + SAVE_PERIOD;
            if (data.saveGame(true))
                if (auto bytes = game.store().get(Data::KEY_CAMPAIGN))
                    run.records.push_back({std::move(*bytes), side.m_nTurnCounter});
        }
        policy.play(side);
    }
    run.fSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.nEndTurn = side.m_nTurnCounter;
    run.bOk = true;
    return run;
}

void BM_HelegomBattlePlayedAndReplayed(benchmark::State& state)
{
    useSilentOutputInStep();
    const double fCrowded = crowdedPathTicksPerSecond(20000);
    Run first, after;
    double fReplaySeconds = 0;
    int nSavedTurn = 0;
    for (auto _ : state) {
        {
            HeadlessGame game(true, "", SEED);
            if (!game.ok()) {
                state.SkipWithError(game.error().c_str());
                return;
            }
            game.initializeData();
            seasonProfile(game.data().m_Profile, 0);
            loader(game).setData(Data::GAME_MODE_CAMPAIGN, false, HELEGOM, Data::DIFFICULTY_MASTER, 0, nullptr, nullptr,
                                 nullptr);
            if (!load(game)) {
                state.SkipWithError("the battle never started");
                return;
            }
            first = play(game, true);
        }
        const Record* pMiddle = nullptr;
        for (const Record& r : first.records)
            if (pMiddle == nullptr || std::abs(r.nTurn - first.nEndTurn / 2) < std::abs(pMiddle->nTurn - first.nEndTurn / 2))
                pMiddle = &r;
        if (pMiddle == nullptr) {
            state.SkipWithError("no record was kept");
            return;
        }
        HeadlessGame game(true, "", SEED);
        game.initializeData();
        seasonProfile(game.data().m_Profile, 0);
        game.store().put(Data::KEY_CAMPAIGN, pMiddle->bytes);
        Data& data = game.data();
        if (!data.loadGame(true)) {
            state.SkipWithError("the middle record does not load");
            return;
        }
        nSavedTurn = data.m_Game.m_nTurnCounter;
        loader(game).setData(data.getGameMode(), data.m_bEndless, data.m_nMap, data.m_nDifficulty, nSavedTurn,
                             &data.m_ViewRect, &data.m_Game.m_UserInputs, nullptr);
        const auto t0 = Clock::now();
        if (!load(game)) {
            state.SkipWithError("the replay never reached the battle");
            return;
        }
        fReplaySeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        static_cast<FormGame*>(game.game().getForm(Game::FORM_GAME))->setPause(false);
        after = play(game, false);
    }
    const double fPlayRate = first.nEndTurn / first.fSeconds;
    state.counters["play_s"] = first.fSeconds;
    state.counters["play_ticks"] = first.nEndTurn;
    state.counters["play_ticks/s"] = fPlayRate;
    state.counters["won"] = first.bWon ? 1 : 0;
    state.counters["replay_s"] = fReplaySeconds;
    state.counters["replay_ticks/s"] = nSavedTurn / fReplaySeconds;
    state.counters["after_s"] = after.fSeconds;
    state.counters["after_ticks/s"] = (after.nEndTurn - nSavedTurn) / after.fSeconds;
    state.counters["crowded_ticks/s"] = fCrowded;
    state.counters["crowded_vs_play"] = fCrowded / fPlayRate;
}
BENCHMARK(BM_HelegomBattlePlayedAndReplayed)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
