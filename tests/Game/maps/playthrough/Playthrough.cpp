// playthrough: every battle of the nine maps played headless on the real battle screen by a
// simple policy, each restored twice from its middle record and played on; one CSV row and one
// drawn picture per map. A test program, not a game feature: see docs/building-and-testing.md for its usage.
#include "BattleSnapshot.h"
#include "GuildPolicy.h"
#include "GLTexelCache.h"
#include "HelpOption.h"
#include "HeadlessGame.h"

#include "battle/BattleActors.h"
#include "maps/MapScript.h"
#include "model/DataFreestyle.h"
#include "model/DataGame.h"
#include "model/DataProfile.h"
#include "model/DataTower.h"
#include "model/DataWalker.h"
#include "screens/FormGame.h"
#include "screens/FormGameLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int MAP_COUNT = 9;
constexpr int EXTRA_TURNS = 20000; // turns a battle may run past its stretched schedule
constexpr int SAVE_PERIOD = 600;   // turns between two records kept while a battle plays

struct Battle {
    int nMap = 0;
    int nMode = 0;
    bool bEndless = false;
    int nDifficulty = 0;
    int nHero = 0;
    int nSeed = 0; // the seed's number k of --seeds

    std::string name() const
    {
        char sz[160];
        std::snprintf(sz, sizeof sz, "map %s mode %d%s difficulty %d hero %d seed %d", MapScript::scriptFileName(nMap),
                      nMode, bEndless ? " endless" : "", nDifficulty, nHero, nSeed);
        return sz;
    }
    // The platform's random numbers are seeded from the battle alone.
    uint32_t platformSeed() const
    {
        return static_cast<uint32_t>(1 + nMap + 10 * nMode + 60 * (bEndless ? 1 : 0) + 120 * nDifficulty + 1000 * nHero +
                                     4000 * nSeed);
    }
};

using Snapshot = gametest::BattleSnapshot;

// Where every enemy and guild unit stands and how hurt it is: the state a restored battle must
// reach as the original did.
struct Field {
    std::vector<std::vector<int>> walkers; // type, path, path index, todo, hit points, x, y
    std::vector<std::vector<int>> units;   // slot, unit, todo, hit points, x, y
    bool operator==(const Field&) const = default;

    static Field of(const DataGame& side)
    {
        Field f;
        for (int i = 0; i < side.m_Walkers.size(); ++i) {
            const DataWalker* w = side.getWalker(i);
            const BXPoint p = w->m_pObject != nullptr ? w->m_pObject->getPos() : BXPoint();
            f.walkers.push_back({w->m_nType, w->m_nPath, w->m_nPathIdx, w->m_nTodo, w->m_nHP, p.m_nX, p.m_nY});
        }
        for (int i = 0; i < side.m_Towers.size(); ++i) {
            const DataTower* t = side.getTower(i);
            if (t->m_nType == DataTowerType::EMPTY || t->m_pObject == nullptr)
                continue;
            const int nUnits = side.m_TowerTypes[t->m_nType].m_nUnitCount[t->m_nLevel];
            for (int n = 0; n < nUnits && n < 3; ++n) {
                const BXPoint p = t->m_pObject->getUnitPos(n);
                f.units.push_back({i, n, t->m_Units[n].m_nTodo, t->m_Units[n].m_nHP, p.m_nX, p.m_nY});
            }
        }
        return f;
    }

    // The first difference from another field, in words.
    std::string differenceFrom(const Field& o) const
    {
        auto list = [](const std::vector<int>& v) {
            std::string s;
            for (int n : v)
                s += (s.empty() ? "" : " ") + std::to_string(n);
            return s;
        };
        if (walkers.size() != o.walkers.size())
            return std::to_string(walkers.size()) + " enemies, expected " + std::to_string(o.walkers.size());
        for (size_t i = 0; i < walkers.size(); ++i)
            if (walkers[i] != o.walkers[i])
                return "enemy " + std::to_string(i) + " [" + list(walkers[i]) + "], expected [" + list(o.walkers[i]) + "]";
        if (units.size() != o.units.size())
            return std::to_string(units.size()) + " guild units, expected " + std::to_string(o.units.size());
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i] != o.units[i])
                return "guild unit [" + list(units[i]) + "], expected [" + list(o.units[i]) + "]";
        return "";
    }
};

// A game record saved while the battle played, with the state it was saved in and the field after
// the update that followed (as the loader's replay ends one update past the saved turn).
struct Record {
    std::string key;
    std::vector<uint8_t> bytes;
    Snapshot state;
    Field field;
    int nFieldTurn = -1; // the turn after that update; -1 when the battle ended first
};

struct Outcome {
    bool bEnded = false;
    bool bWon = false;
    int nEndTurn = 0;
    int nStars = 0;
    int nScore = 0;
    std::string problem; // empty when the battle ran as it should
    bool operator==(const Outcome& o) const
    {
        return bEnded == o.bEnded && bWon == o.bWon && nEndTurn == o.nEndTurn && nStars == o.nStars && nScore == o.nScore;
    }
};

class BattleRunner {
public:
    explicit BattleRunner(const Battle& battle) : m_Battle(battle), m_Game(true, "", static_cast<int>(battle.platformSeed())) {}

    bool ok() const { return m_Game.ok(); }
    const std::string& error() const { return m_Game.error(); }
    HeadlessGame& headless() { return m_Game; }
    FormGame& screen() { return *static_cast<FormGame*>(m_Game.game().getForm(Game::FORM_GAME)); }
    DataGame& side() { return m_Game.data().m_Game; }

    // A new battle through the loader, up to its first update on the battle screen.
    bool start()
    {
        m_Game.initializeData();
        Data& data = m_Game.data();
        seasonProfile(data.m_Profile, m_Battle.nHero);
        if (m_Battle.nMode == Data::GAME_MODE_FREESTYLE) {
            data.m_Freestyle.m_nWaveCount = 5;
            data.m_Freestyle.startNewFreestyle(m_Battle.nMap, data.m_Profile, m_Game.system());
        }
        loader().setData(m_Battle.nMode, m_Battle.bEndless, m_Battle.nMap, m_Battle.nDifficulty, 0, nullptr, nullptr,
                         nullptr);
        return load();
    }

    // The battle of a record saved in another game, through the loader's replay.
    bool restore(const Record& record)
    {
        m_Game.initializeData();
        Data& data = m_Game.data();
        seasonProfile(data.m_Profile, m_Battle.nHero);
        m_Game.store().put(record.key, record.bytes);
        const bool bCampaign = record.key == Data::KEY_CAMPAIGN;
        if (!data.loadGame(bCampaign))
            return false;
        DataGame& battle = data.m_Game;
        loader().setData(data.getGameMode(), data.m_bEndless, data.m_nMap, data.m_nDifficulty, battle.m_nTurnCounter,
                         &data.m_ViewRect, &battle.m_UserInputs,
                         data.getGameMode() == Data::GAME_MODE_DUEL ? &data.m_GameOpponent.m_UserInputs : nullptr);
        return load();
    }

    // Plays to the end or the bound; bSaving keeps a record every SAVE_PERIOD turns.
    Outcome play(bool bSaving)
    {
        Outcome outcome;
        DataGame& player = side();
        const bool bDuel = m_Battle.nMode == Data::GAME_MODE_DUEL;
        GuildPolicy policy(m_Battle.bEndless);
        GuildPolicy opponentPolicy(m_Battle.bEndless);
        // The schedule as the difficulty stretched it, plus the room every battle gets; an
        // endless battle ends within its second pass.
        const int nCycle = std::max(player.m_nRepeatAdvanceTime, 1);
        const int nBound = (m_Battle.bEndless ? 2 * nCycle : nCycle) + EXTRA_TURNS;
        int nNextSave = SAVE_PERIOD;
        int nStill = 0;
        for (;;) {
            const int nBefore = player.m_nTurnCounter;
            const int nLivesBefore = player.getLives();
            if (m_bTrace)
                noteNearGate(player);
            m_Game.update();
            if (m_nPendingRecord >= 0) {
                // Where the battle stood after the update that followed the record.
                Record& r = m_Records[static_cast<size_t>(m_nPendingRecord)];
                r.nFieldTurn = player.m_nTurnCounter;
                r.field = Field::of(player);
                m_nPendingRecord = -1;
            }
            if (m_bTrace && player.getLives() < nLivesBefore)
                traceGate(player);
            if (player.m_nTurnCounter == FormGame::TURN_WAIT_TAP)
                m_Game.tap(240, 160);
            if (const int nRating = m_Game.data().getStarRating(); nRating >= 0 && player.m_nTurnCounter >= 0) {
                outcome = {true, true, player.m_nTurnCounter, nRating + 1, player.getScore(), {}};
                finish(outcome);
                break;
            }
            if (player.getLives() < 1) {
                outcome = {true, false, player.m_nTurnCounter, 0, player.getScore(), {}};
                finish(outcome);
                break;
            }
            if (player.m_nTurnCounter > nBound) {
                outcome.problem = "still running at turn " + std::to_string(player.m_nTurnCounter);
                break;
            }
            nStill = player.m_nTurnCounter == nBefore ? nStill + 1 : 0;
            if (nStill > 3000) {
                outcome.problem = "the turn stopped at " + std::to_string(player.m_nTurnCounter);
                break;
            }
            // Saved before this turn's commands, as a suspend between two updates saves it. The
            // player gives no command before the next update (the record would not hold it), so
            // that the field after it is where the restored battle must stand too.
            if (bSaving && player.m_nTurnCounter >= nNextSave) {
                nNextSave = player.m_nTurnCounter + SAVE_PERIOD;
                if (keepRecord()) {
                    m_nPendingRecord = static_cast<int>(m_Records.size()) - 1;
                    continue;
                }
            }
            policy.play(player);
            if (m_bTrace && player.m_nTurnCounter % 1000 == 0 && player.m_nTurnCounter != nBefore)
                trace(player);
            if (m_nTickTurn >= 0 && player.m_nTurnCounter >= m_nTickTurn && player.m_nTurnCounter < m_nTickTurn + TICK_LINES &&
                player.m_nTurnCounter != nBefore)
                traceTick(player);
            if (m_nShotTurn >= 0 && player.m_nTurnCounter >= m_nShotTurn && nBefore < m_nShotTurn)
                shot();
            if (bDuel)
                opponentPolicy.play(m_Game.data().m_GameOpponent);
        }
        return outcome;
    }

    const std::vector<Record>& records() const { return m_Records; }

    // The ending as the player meets it: the game-end banner runs its course and hands its
    // result to the battle screen, whose ending pays the rewards and leaves the battle.
    void finish(Outcome& outcome)
    {
        Game& game = m_Game.game();
        const BXForm* pBattle = game.getForm(Game::FORM_GAME);
        for (int n = 0; n < 1200; ++n) {
            if (game.getCurrentDialog() == nullptr && game.getCurrentForm() != pBattle)
                return;
            // The banner counts updates; the change of screen that follows it needs drawn frames.
            if (game.getCurrentDialog() != nullptr)
                m_Game.update();
            else
                m_Game.frame();
        }
        int nForm = -1, nDialog = -1;
        for (int i = 0; i < Game::FORM_COUNT; ++i) {
            if (game.getForm(i) == game.getCurrentForm())
                nForm = i;
            const void* pForm = game.getForm(i);
            if (game.getCurrentDialog() != nullptr && pForm == static_cast<const void*>(game.getCurrentDialog()))
                nDialog = i;
        }
        outcome.problem = "the battle screen was never left after the ending (form " + std::to_string(nForm) +
                          ", dialog " + std::to_string(nDialog) + ", next " + (game.getNextForm() ? "set" : "none") + ")";
    }

private:
    static constexpr int TICK_LINES = 250; // ticks printed by PLAYTHROUGH_TICKS

    static int envTurn(const char* pName)
    {
        const char* p = std::getenv(pName);
        return p != nullptr ? std::atoi(p) : -1;
    }

    // One line on stderr: turn, gold, lives, score and the guilds (slot:type/level); at turn 0
    // first what the profile made of the battle: skills, available types, the main unit types'
    // level-0 and level-4 attack, HP, armour, radius and cost, the spell kinds and enemy factors.
    static void trace(const DataGame& side)
    {
        if (side.m_nTurnCounter == 0) {
            std::fprintf(stderr, "trace: skills");
            for (int s : side.m_nHeroSkills)
                std::fprintf(stderr, " %d", s);
            std::fprintf(stderr, " available");
            for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
                if (side.m_TowerTypes[t].m_bAvailable)
                    std::fprintf(stderr, " %d", t);
            std::fprintf(stderr, "\ntrace: types");
            for (int t : {0, 3, 4, 6, 8, 11, 15, 16, 21}) {
                const DataTowerType& type = side.m_TowerTypes[t];
                std::fprintf(stderr, " [%d attack %d/%d hp %d armour %d radius %d cost %d]", t, type.m_nAttack[0],
                             type.m_nAttack[4], type.m_nHP[0], type.m_nArmor[0], type.m_nRadius[0], type.m_nCost[0]);
            }
            std::fprintf(stderr, "\ntrace: hero spell %d/%d archmage %d power %d mana %d enemy factors %d %d %d\n",
                         side.m_nHeroMageAttack, side.m_nHeroMageAttack2, side.m_nArchmageAttack, side.m_nSpellPower,
                         side.m_nMaxMana, side.m_nEnemyHPFactor, side.m_nEnemyAttackFactor, side.m_nEnemyArmorFactor);
        }
        std::fprintf(stderr, "trace: %s\n", Snapshot::of(side).text().c_str());
        std::fprintf(stderr, "trace: waves %d/%d special %d/%d spawners %d walkers %d:", side.m_nNextWave, side.m_Waves.size(),
                     side.m_nNextSpecialSpawn, side.m_SpecialSpawns.size(), side.m_SpawnObjects.size(), side.m_Walkers.size());
        for (int i = 0; i < side.m_Walkers.size() && i < 6; ++i) {
            const DataWalker* w = side.getWalker(i);
            std::fprintf(stderr, " [type %d path %d idx %d todo %d hp %d anim %d/%d", w->m_nType, w->m_nPath, w->m_nPathIdx, w->m_nTodo, w->m_nHP, w->m_nAnim, w->m_nAnimFrame);
            if (w->m_pTargetTower != nullptr) {
                const DataTowerUnit& u = w->m_pTargetTower->m_Units[w->m_nTargetUnit];
                std::fprintf(stderr, " fights slot type %d level %d unit %d hp %d todo %d", w->m_pTargetTower->m_nType,
                             w->m_pTargetTower->m_nLevel, w->m_nTargetUnit, u.m_nHP, u.m_nTodo);
                if (w->m_pObject != nullptr && w->m_pTargetTower->m_pObject != nullptr && w->m_pTargetTower->m_nType >= 0) {
                    const BXPoint a = w->m_pObject->getPos();
                    const BXPoint b = w->m_pTargetTower->m_pObject->getUnitPos(w->m_nTargetUnit);
                    std::fprintf(stderr, " at (%d, %d) facing %d, unit at (%d, %d)", a.m_nX, a.m_nY, w->m_bFacing ? 1 : 0,
                                 b.m_nX, b.m_nY);
                }
            }
            std::fprintf(stderr, "]");
        }
        std::fprintf(stderr, "\n");
    }

    // The enemies close to their gate before an update, so that those gone after it while a life
    // was lost can be named: which enemies, on which path, with what health, cost the lives.
    void noteNearGate(const DataGame& side)
    {
        m_NearGate.clear();
        for (int i = 0; i < side.m_Walkers.size(); ++i) {
            const DataWalker* w = side.getWalker(i);
            if (w->m_pObject != nullptr && w->m_nTodo >= DataWalker::TODO_WALK_FORWARD && w->m_pObject->distanceToGate() < 40)
                m_NearGate.push_back({w, "type " + std::to_string(w->m_nType) + " path " + std::to_string(w->m_nPath) +
                                             " hp " + std::to_string(w->m_nHP) + "/" + std::to_string(w->m_nMaxHP)});
        }
    }

    void traceGate(const DataGame& side) const
    {
        for (const auto& [pWalker, text] : m_NearGate) {
            bool bLive = false;
            for (int i = 0; i < side.m_Walkers.size() && !bLive; ++i)
                bLive = side.getWalker(i) == pWalker;
            if (!bLive)
                std::fprintf(stderr, "gate: turn %d %s\n", side.m_nTurnCounter, text.c_str());
        }
    }

    // One line per tick: the first enemy of the list and the guild unit it fights.
    static void traceTick(const DataGame& side)
    {
        if (side.m_Walkers.size() == 0)
            return;
        const DataWalker* w = side.getWalker(0);
        std::fprintf(stderr, "tick %d: type %d path %d idx %d todo %d anim %d/%d hp %d", side.m_nTurnCounter, w->m_nType,
                     w->m_nPath, w->m_nPathIdx, w->m_nTodo, w->m_nAnim, w->m_nAnimFrame, w->m_nHP);
        if (w->m_pTargetTower != nullptr) {
            const DataTowerUnit& u = w->m_pTargetTower->m_Units[w->m_nTargetUnit];
            std::fprintf(stderr, " fights slot type %d unit %d todo %d anim %d/%d hp %d", w->m_pTargetTower->m_nType,
                         w->m_nTargetUnit, u.m_nTodo, u.m_nAnim, u.m_nAnimFrame, u.m_nHP);
        }
        std::fprintf(stderr, "\n");
    }

    // The whole map drawn once, to PLAYTHROUGH_SHOT_DIR (default: the working folder) as
    // shot_MAP_MODE_DIFFICULTY_HERO_TURN.png. Drawing is outside the battle's arithmetic.
    void shot()
    {
        FormGame& form = screen();
        form.m_ViewRect = BXRect(0, 0, form.m_nMapWidth, form.m_nMapHeight);
        m_Game.frame();
        const char* pDir = std::getenv("PLAYTHROUGH_SHOT_DIR");
        const std::string name = std::string(pDir != nullptr ? pDir : ".") + "/shot_" + std::to_string(m_Battle.nMap) + "_" +
                                 std::to_string(m_Battle.nMode) + "_" + std::to_string(m_Battle.nDifficulty) + "_" +
                                 std::to_string(m_Battle.nHero) + "_" + std::to_string(side().m_nTurnCounter) + ".png";
        std::string error;
        if (!m_Game.surface().writeScreenshot(name, &error))
            std::fprintf(stderr, "playthrough: %s\n", error.c_str());
    }

    bool m_bTrace = std::getenv("PLAYTHROUGH_TRACE") != nullptr;
    int m_nTickTurn = envTurn("PLAYTHROUGH_TICKS"); // -1: off
    int m_nShotTurn = envTurn("PLAYTHROUGH_SHOT");  // -1: off
    std::vector<std::pair<const DataWalker*, std::string>> m_NearGate;
    FormGameLoader& loader() { return *static_cast<FormGameLoader*>(m_Game.game().getForm(Game::FORM_GAME_LOADER)); }

    bool load()
    {
        Game& game = m_Game.game();
        game.show(Game::FORM_GAME_LOADER, 0);
        FormGameLoader& form = loader();
        const bool bLoaded = m_Game.runUntil(
            [&] {
                if (form.getStep() == FormGameLoader::STEP_TAP)
                    m_Game.tap(240, 160);
                return game.getCurrentForm() == game.getForm(Game::FORM_GAME) && game.getNextForm() == nullptr;
            },
            400);
        return bLoaded;
    }

    bool keepRecord()
    {
        Data& data = m_Game.data();
        const bool bCampaign = data.getGameMode() == Data::GAME_MODE_CAMPAIGN;
        if (!data.saveGame(bCampaign))
            return false;
        const std::string key = bCampaign ? Data::KEY_CAMPAIGN : Data::KEY_CUSTOM;
        auto bytes = m_Game.store().get(key);
        if (!bytes)
            return false;
        m_Records.push_back({key, std::move(*bytes), Snapshot::of(side()), {}, -1});
        return true;
    }

    Battle m_Battle;
    HeadlessGame m_Game;
    std::vector<Record> m_Records;
    int m_nPendingRecord = -1; // the record whose next tick is to be taken
};

struct Row {
    Battle battle;
    Outcome first;
    int nSaveTurn = -1;
    bool bRestoredSame = false;
    Outcome replay;
    bool bReplayRepeat = false;
    bool bReplayed = false; // both restores played to their end
};

class Playthrough {
public:
    // nDifficulties: a bit per difficulty to play; nAgain: a bit per difficulty whose battles are
    // played a second time.
    Playthrough(std::filesystem::path out, int nSeeds, unsigned nDifficulties, unsigned nAgain)
        : m_Out(std::move(out)), m_nSeeds(nSeeds), m_nDifficulties(nDifficulties), m_nAgain(nAgain)
    {
    }

    // Plays every battle of the map; false on any problem.
    bool playMap(int nMap);

private:
    std::vector<Battle> battlesOf(int nMap) const;
    Row playBattle(const Battle& battle);
    void problem(const Battle& battle, const std::string& what)
    {
        std::fprintf(stderr, "problem: %s: %s\n", battle.name().c_str(), what.c_str());
        ++m_nProblems;
    }
    bool drawMiddle(int nMap);

    std::filesystem::path m_Out;
    int m_nSeeds;
    unsigned m_nDifficulties; // bit d: play difficulty d
    unsigned m_nAgain;        // bit d: play the battles of difficulty d twice
    int m_nProblems = 0;
};

std::vector<Battle> Playthrough::battlesOf(int nMap) const
{
    struct Variant {
        int nMode;
        bool bEndless;
        int nHero;
    };
    static const Variant variants[] = {
        {Data::GAME_MODE_CAMPAIGN, false, 0}, {Data::GAME_MODE_CLASSIC, false, 0}, {Data::GAME_MODE_CLASSIC, true, 0},
        {Data::GAME_MODE_EXTENDED, true, 0},  {Data::GAME_MODE_DUEL, false, 0},    {Data::GAME_MODE_FREESTYLE, false, 0},
        {Data::GAME_MODE_CAMPAIGN, false, 3},
    };
    std::vector<Battle> battles;
    for (const Variant& v : variants)
        for (int d = 0; d < Data::DIFFICULTY_COUNT; ++d) {
            if ((m_nDifficulties & (1u << d)) == 0)
                continue;
            for (int k = 0; k < m_nSeeds; ++k)
                battles.push_back({nMap, v.nMode, v.bEndless, d, v.nHero, k});
        }
    return battles;
}

Row Playthrough::playBattle(const Battle& battle)
{
    Row row{battle, {}, -1, false, {}, false};
    BattleRunner first(battle);
    if (!first.ok()) {
        problem(battle, first.error());
        return row;
    }
    if (!first.start()) {
        problem(battle, "the battle never started");
        return row;
    }
    row.first = first.play(true);
    if (!row.first.problem.empty()) {
        problem(battle, row.first.problem);
        return row;
    }
    // The record nearest the middle of the battle.
    const std::vector<Record>& records = first.records();
    const Record* pMiddle = nullptr;
    for (const Record& r : records)
        if (pMiddle == nullptr || std::abs(r.state.nTurn - row.first.nEndTurn / 2) < std::abs(pMiddle->state.nTurn - row.first.nEndTurn / 2))
            pMiddle = &r;
    if (pMiddle == nullptr)
        return row; // a battle too short to be saved
    row.nSaveTurn = pMiddle->state.nTurn;
    Outcome restored[2];
    for (int i = 0; i < 2; ++i) {
        BattleRunner again(battle);
        if (!again.ok() || !again.restore(*pMiddle)) {
            problem(battle, "the record of turn " + std::to_string(pMiddle->state.nTurn) + " could not be restored");
            return row;
        }
        if (i == 0) {
            // The loader ends a replay one update past the saved turn, with the saved gold,
            // lives and score given back.
            Snapshot expected = pMiddle->state;
            expected.nTurn = pMiddle->nFieldTurn;
            row.bRestoredSame = Snapshot::of(again.side()) == expected;
            if (!row.bRestoredSame)
                problem(battle, "restored as " + Snapshot::of(again.side()).text() + ", expected " + expected.text());
            // Every enemy and guild unit where it stood and as hurt as it was in the original.
            const std::string difference = pMiddle->nFieldTurn >= 0 ? Field::of(again.side()).differenceFrom(pMiddle->field)
                                                                    : "the original's next update was not taken";
            if (!difference.empty()) {
                row.bRestoredSame = false;
                problem(battle, "restored at turn " + std::to_string(expected.nTurn) + " with " + difference);
            }
        }
        // The loader leaves a restored battle paused: the player resumes it.
        again.screen().setPause(false);
        restored[i] = again.play(false);
        if (!restored[i].problem.empty()) {
            problem(battle, "restored: " + restored[i].problem);
            return row;
        }
    }
    row.replay = restored[0];
    row.bReplayRepeat = restored[0] == restored[1];
    row.bReplayed = true;
    return row;
}

std::string csvRow(const Row& r)
{
    const Battle& b = r.battle;
    std::ostringstream s;
    s << b.nMap << ',' << b.nMode << ',' << (b.bEndless ? 1 : 0) << ',' << b.nDifficulty << ',' << b.nHero << ','
      << b.nSeed << ',' << (r.first.bWon ? "won" : "lost") << ',' << r.first.nEndTurn << ',' << r.first.nStars << ','
      << r.first.nScore << ',' << r.nSaveTurn << ',' << (r.bRestoredSame ? "same" : "differs") << ','
      << (r.replay.bWon ? "won" : "lost") << ',' << r.replay.nEndTurn << ',' << (r.bReplayRepeat ? "same" : "differs");
    return s.str();
}

bool Playthrough::drawMiddle(int nMap)
{
    const Battle battle{nMap, Data::GAME_MODE_CAMPAIGN, false, Data::DIFFICULTY_MASTER, 0, 0};
    BattleRunner runner(battle);
    if (!runner.ok() || !runner.start())
        return false;
    // Undrawn to the middle of its schedule, then one frame.
    DataGame& side = runner.side();
    const int nMiddle = std::max(side.m_nRepeatAdvanceTime / 2, 1);
    GuildPolicy policy(false);
    for (int n = 0; side.m_nTurnCounter < nMiddle && n < 200000; ++n) {
        runner.headless().update();
        if (side.m_nTurnCounter == FormGame::TURN_WAIT_TAP)
            runner.headless().tap(240, 160);
        policy.play(side);
        if (side.getLives() < 1)
            break;
    }
    // The widest view, over the enemies where there are any.
    FormGame& screen = runner.screen();
    long long nX = 0, nY = 0;
    const int nWalkers = side.m_Walkers.size();
    for (int i = 0; i < nWalkers; ++i) {
        nX += side.getWalker(i)->m_pObject != nullptr ? side.getWalker(i)->m_pObject->getPos().m_nX : 0;
        nY += side.getWalker(i)->m_pObject != nullptr ? side.getWalker(i)->m_pObject->getPos().m_nY : 0;
    }
    const int cx = nWalkers > 0 ? static_cast<int>(nX / nWalkers) : screen.m_nMapWidth / 2;
    const int cy = nWalkers > 0 ? static_cast<int>(nY / nWalkers) : screen.m_nMapHeight / 2;
    screen.m_ViewRect = BXRect(std::clamp(cx - 480, 0, std::max(0, screen.m_nMapWidth - 960)),
                               std::clamp(cy - 320, 0, std::max(0, screen.m_nMapHeight - 640)), 960, 640);
    runner.headless().frame();
    const std::string script = MapScript::scriptFileName(nMap);
    std::string error;
    if (!runner.headless().surface().writeScreenshot((m_Out / (script.substr(0, script.size() - 4) + ".png")).string(), &error)) {
        std::fprintf(stderr, "playthrough: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool Playthrough::playMap(int nMap)
{
    const std::string script = std::string(MapScript::scriptFileName(nMap));
    const std::string stem = script.substr(0, script.size() - 4);
    m_nProblems = 0;
    std::vector<Row> rows;
    int nWon = 0, nLost = 0, nOther = 0;
    for (const Battle& battle : battlesOf(nMap)) {
        Row row = playBattle(battle);
        if (!row.first.bEnded)
            continue;
        (row.first.bWon ? nWon : nLost)++;
        if (row.bReplayed && row.replay.bWon != row.first.bWon)
            ++nOther;
        // The battles of the difficulties asked (3 by default) are played twice: a battle is its
        // seed's alone.
        if ((m_nAgain & (1u << battle.nDifficulty)) != 0) {
            const Row again = playBattle(battle);
            if (csvRow(again) != csvRow(row))
                problem(battle, "played again it ends otherwise: " + csvRow(again) + " / " + csvRow(row));
        }
        if (row.nSaveTurn >= 0 && !row.bRestoredSame)
            problem(battle, "the restored battle differs from the saved one at turn " + std::to_string(row.nSaveTurn));
        // (A restore that could not be played to its end has been named already.)
        if (row.bReplayed && !row.bReplayRepeat)
            problem(battle, "two restores of one record end differently");
        if (battle.nMode == Data::GAME_MODE_CAMPAIGN && battle.nDifficulty == 0 && battle.nHero == 0 && !row.first.bWon)
            problem(battle, "the campaign battle at difficulty 0 is lost");
        rows.push_back(row);
    }
    std::ofstream csv(m_Out / (stem + ".csv"), std::ios::binary | std::ios::trunc);
    csv << "map,mode,endless,difficulty,hero,seed,result,end_turn,stars,score,save_turn,restored,replay_result,"
           "replay_end_turn,replay_repeat\n";
    for (const Row& row : rows)
        csv << csvRow(row) << '\n';
    if (!drawMiddle(nMap)) {
        std::fprintf(stderr, "problem: %s: its middle frame could not be drawn\n", script.c_str());
        ++m_nProblems;
    }
    std::printf("%s: %zu battles, %d won, %d lost, %d replays ended otherwise, %d problems\n", script.c_str(),
                rows.size(), nWon, nLost, nOther, m_nProblems);
    std::fflush(stdout);
    return m_nProblems == 0;
}

const char* const kUsage =
    "usage: playthrough MAP... [--difficulty D[,D...]] [--again D[,D...]] [--seeds K] [--out DIR]\n"
    "  MAP a script name (map_d1) or a map index 0-8; D a difficulty 0-6 (default all;\n"
    "  --again: the difficulties whose battles are played twice, default 3)\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

std::optional<int> parseInt(const char* p, int nLow, int nHigh)
{
    char* pEnd = nullptr;
    const long n = std::strtol(p, &pEnd, 10);
    if (pEnd == p || *pEnd != 0 || n < nLow || n > nHigh)
        return std::nullopt;
    return static_cast<int>(n);
}

std::optional<int> parseMap(const std::string& arg)
{
    if (auto n = parseInt(arg.c_str(), 0, MAP_COUNT - 1))
        return n;
    for (int i = 0; i < MAP_COUNT; ++i) {
        const std::string script = MapScript::scriptFileName(i);
        if (arg == script || arg + ".map" == script)
            return i;
    }
    return std::nullopt;
}

// "D,D,...": a bit per difficulty named.
std::optional<unsigned> parseDifficulties(const std::string& list)
{
    unsigned nBits = 0;
    std::size_t nStart = 0;
    while (nStart <= list.size()) {
        const std::size_t nEnd = std::min(list.find(',', nStart), list.size());
        const auto n = parseInt(list.substr(nStart, nEnd - nStart).c_str(), 0, Data::DIFFICULTY_COUNT - 1);
        if (!n)
            return std::nullopt;
        nBits |= 1u << *n;
        nStart = nEnd + 1;
    }
    return nBits;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    useSilentOutputInStep();
    std::vector<int> maps;
    unsigned nDifficulties = (1u << Data::DIFFICULTY_COUNT) - 1;
    unsigned nAgain = 1u << Data::DIFFICULTY_MASTER;
    int nSeeds = 1;
    std::filesystem::path out = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "playthrough";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--difficulty" || arg == "--again" || arg == "--seeds" || arg == "--out") {
            if (i + 1 >= argc)
                return usage();
            const char* pValue = argv[++i];
            if (arg == "--out") {
                out = pValue;
                continue;
            }
            if (arg == "--difficulty" || arg == "--again") {
                const auto bits = parseDifficulties(pValue);
                if (!bits)
                    return usage();
                (arg == "--again" ? nAgain : nDifficulties) = *bits;
                continue;
            }
            const auto n = parseInt(pValue, 1, 1000);
            if (!n)
                return usage();
            nSeeds = *n;
        } else if (auto nMap = parseMap(arg)) {
            maps.push_back(*nMap);
        } else {
            return usage();
        }
    }
    if (maps.empty())
        return usage();
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "playthrough: cannot make %s: %s\n", out.c_str(), error.message().c_str());
        return 2;
    }
    // Every battle starts in a game of its own, which loads its pictures again: each picture is
    // decoded once.
    GLTexelCache texels;
    GLTexelCache::install(&texels);
    Playthrough playthrough(out, nSeeds, nDifficulties, nAgain);
    bool bOk = true;
    for (int nMap : maps)
        bOk = playthrough.playMap(nMap) && bOk;
    GLTexelCache::install(nullptr);
    return bOk ? 0 : 1;
}
