// The battle screen's frame: one update step of the real FormGame and its draw on the headless
// surface (llvmpipe), finished, with 200 enemies walking a winding road, ten Ranger guilds with
// their 30 units and at least 100 projectiles kept in flight; the bundle's own pictures. BM_BattleFrame
// reports the update and draw times, the frame's share of the 33 ms budget, the frame's cost
// against the update alone and the allocations made while drawing (the goal: none);
// BM_BattleTick is the same update step without the draw.
#include "AllocationCounter.h"
#include "BattleScreenSupport.h"

#include "GLGraphics.h"
#include "GLImage.h"
#include "gl/Surface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace battletest;

constexpr double BUDGET_MS = 33.0;
constexpr int ENEMIES = 200;
constexpr int GUILDS = 10;
constexpr int PROJECTILES = 100;
constexpr int ARROW_IMAGE = 108;

// The battle on a hand-built map with the bundle's pictures, drawn by its own renderer.
class FrameBattle {
public:
    FrameBattle()
    {
        std::string error;
        m_pSurface = platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &error);
        if (!m_pSurface || !m_pSurface->makeCurrent())
            return;
        glViewport(0, 0, 320, 480);
        m_pGraphics = std::make_unique<GLGraphics>(480, 320);
        m_pGraphics->setup();
        for (const char* pFile : {"extra.png", "ingame_gui.png", "soldiers_warrior.png"}) {
            m_Shared.push_back(std::make_unique<GLImage>(pFile, 0, 0, BXImage::PF_AUTO));
            if (!m_Shared.back()->load())
                return;
        }
        b.app.m_pExtra = m_Shared[0].get();
        b.app.m_pGui = m_Shared[1].get();
        b.app.m_pSoldiers = m_Shared[2].get();
        b.app.m_MakeImage = [](const char* pFile) -> BXImage* { return new GLImage(pFile, 0, 0, BXImage::PF_AUTO); };
        for (BXImage*& p : b.form.m_pMonsterImages) {
            const std::string file = static_cast<StubImage*>(p)->m_strFile;
            delete p;
            p = new GLImage(file.c_str(), 0, 0, BXImage::PF_AUTO);
        }
        b.form.onInit();
        b.form.m_pFont = m_pGraphics->getFont("BookAntiqua19");
        build();
        m_bOk = true;
    }
    ~FrameBattle() { b.form.removeAll(); }

    bool ok() const { return m_bOk; }
    DataGame& game() { return b.game(); }

    // One update step with the crowd, the guilds and the projectiles kept at their numbers.
    void update()
    {
        topUp();
        b.form.update(33);
    }
    void draw()
    {
        m_pGraphics->clearScreen(0, 0, 0);
        b.form.onDraw(m_pGraphics.get(), 0, 0);
    }
    void finish() { m_pSurface->present(); }
    int units() const
    {
        int n = 0;
        for (int i = 0; i < b.data.m_Game.m_Towers.size(); ++i)
            for (const DataTowerUnit& u : b.data.m_Game.getTower(i)->m_Units)
                n += u.m_nTodo != DataTowerUnit::TODO_NOT_USED ? 1 : 0;
        return n;
    }
    int projectiles() const
    {
        const DataGame& g = b.data.m_Game;
        return g.m_Arrows.size() + g.m_StraightArrows.size() + g.m_Lightnings.size() + g.m_Frosts.size() +
               g.m_Meteors.size();
    }

private:
    // A road winding down the 960 x 640 map in five rows, with ten slots between the rows.
    void build()
    {
        b.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, Data::DIFFICULTY_MASTER);
        game().loadTowerData();
        b.form.m_nMapWidth = FormGame::MAP_WIDTH;
        b.form.m_pGuiImage = b.app.m_pGui;
        b.form.resetScreenFields();
        b.form.resetScreenResources();
        b.form.setMapHeight(640);
        b.form.setBackgrounds("map_d1.pvr", nullptr);
        for (int i = 0; i < Data::PATH_COUNT; ++i)
            b.path(i).reset();
        UnitPath& p = b.path(0);
        p.addAuto(-60, 60, UnitPath::TYPE_WALK);
        p.addAuto(-20, 60, UnitPath::TYPE_WALK);
        p.setWaitingLimit();
        for (int row = 0; row < 5; ++row) {
            const int y = 60 + 120 * row;
            const bool bRight = row % 2 == 0;
            p.addAuto(bRight ? 900 : 40, y, UnitPath::TYPE_WALK);
            if (row < 4)
                p.addAuto(bRight ? 900 : 40, y + 120, UnitPath::TYPE_WALK);
        }
        for (int i = 1; i < Data::PATH_COUNT; ++i)
            b.path(i).add(100, 300 + 10 * i, UnitPath::TYPE_WALK);
        for (int k = 0; k < GUILDS; ++k) {
            TowerTemplate* t = b.data.addTowerTemplate();
            const int x = 150 + 160 * (k % 5);
            const int y = 120 + 240 * (k / 5);
            t->m_Pos.set(x, y);
            for (int i = 0; i < Branch::PATH_LEN_MAX; ++i) {
                t->m_Path.m_Branch[0][0].add(x - i, y - i / 4);
                t->m_Path.m_Branch[1][0].add(x + i, y - i / 4);
            }
        }
        game().addWave(200);
        game().addSpawnToWave(3, 10, 30, 0, 0, -1);
        for (int t : {3, 10, 11, 12})
            b.form.markWalkerTypeUsed(t);
        b.form.prepareMapData(game(), 0, 0, 1000000, b.app.m_pSoldiers, 0, false);
        b.form.manageUI();
        while (b.form.loadMonsterImage() > 0) {
        }
        game().m_nTurnCounter = 0;
        game().m_nGold = 1000000;
        game().m_nLives = 1000000000;
        // Rangers at level 2: three units each.
        for (int k = 0; k < GUILDS; ++k) {
            game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, k, DataTowerType::RANGER, 0, 0);
            game().m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, k, 0, 1, 0);
            game().m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, k, 0, 2, 0);
        }
        b.form.m_ViewRect = BXRect(0, 0, 960, 640); // the whole map: every actor is drawn
        for (int i = 0; i < 100; ++i)
            update();
        // The first frames load the textures and the font: not what a frame of play costs.
        for (int i = 0; i < 3; ++i) {
            draw();
            finish();
        }
    }

    void topUp()
    {
        DataGame& g = game();
        const UnitPath* pPath = b.data.getPathPtr(0);
        const int nSpan = pPath->m_nLen - pPath->m_nWaitingLimit;
        for (int i = 0; g.m_Walkers.size() < ENEMIES; ++i)
            g.spawnMonsterImmediate(10 + (m_nSpawned + i) % 3, 0, 0,
                                    pPath->m_nWaitingLimit + ((m_nSpawned + i) * 53) % nSpan, 0, 0);
        m_nSpawned += 7;
        g.m_nLives = 1000000000;
        // Arrows from the slots at walkers on the road, never killing.
        for (int i = 0; projectiles() < PROJECTILES && i < g.m_Walkers.size(); ++i) {
            DataWalker* w = g.getWalker((m_nArrow + i) % g.m_Walkers.size());
            if (w->m_pObject == nullptr || w->m_nHP <= 0)
                continue;
            const DataTower* pSlot = g.getTower((m_nArrow + i) % GUILDS);
            g.addArrow(pSlot->m_Pos.m_nX, pSlot->m_Pos.m_nY - 20, 0, w, ARROW_IMAGE, 0);
        }
        m_nArrow += 13;
    }

    std::unique_ptr<platform::gl::Surface> m_pSurface;
    std::unique_ptr<GLGraphics> m_pGraphics;
    std::vector<std::unique_ptr<GLImage>> m_Shared;
    ScreenBattle b;
    int m_nSpawned = 0;
    int m_nArrow = 0;
    bool m_bOk = false;
};

using Clock = std::chrono::steady_clock;

double millis(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_BattleFrame(benchmark::State& state)
{
    FrameBattle battle;
    if (!battle.ok()) {
        state.SkipWithError("no headless surface or bundle pictures");
        return;
    }
    double fUpdate = 0, fDraw = 0;
    long long nAllocations = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        battle.update();
        const auto t1 = Clock::now();
        allocations::start();
        battle.draw();
        nAllocations += allocations::stop();
        battle.finish();
        const auto t2 = Clock::now();
        fUpdate += millis(t0, t1);
        fDraw += millis(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["update_ms"] = fUpdate / n;
    state.counters["draw_ms"] = fDraw / n;
    state.counters["frame_budget_%"] = 100.0 * (fUpdate + fDraw) / n / BUDGET_MS;
    state.counters["frame_vs_tick"] = (fUpdate + fDraw) / std::max(fUpdate, 1e-9);
    state.counters["draw_allocs"] = static_cast<double>(nAllocations); // over every frame measured
    state.counters["enemies"] = battle.game().m_Walkers.size();
    state.counters["units"] = battle.units();
    state.counters["projectiles"] = battle.projectiles();
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond);

void BM_BattleTick(benchmark::State& state)
{
    FrameBattle battle;
    if (!battle.ok()) {
        state.SkipWithError("no headless surface or bundle pictures");
        return;
    }
    for (auto _ : state)
        battle.update();
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["enemies"] = battle.game().m_Walkers.size();
    state.counters["units"] = battle.units();
}
BENCHMARK(BM_BattleTick)->Unit(benchmark::kMillisecond);

} // namespace
