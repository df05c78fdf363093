// Frame cost of the game standing on a screen: the real Game on the real system object, headless
// (llvmpipe), on a virtual clock that moves 33 ms a frame, with the build's bundle. Each
// iteration is one frame; update and draw are timed apart and reported as milliseconds per frame,
// frames per second and shares of the 33 ms frame budget.
#include "Game.h"
#include "InterfaceCPP.h"
#include "clock/Clock.h"
#include "gl/Surface.h"
#include "kvstore/MemoryKeyValueStore.h"
#include "model/Data.h"
#include "screens/FormLoading.h"
#include "screens/FormMenu.h"
#include "screens/FormWorldMap.h"
#include "vibration/Vibration.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr double BUDGET_MS = 33.0;

class Session {
public:
    Session() : m_Clock(0, 1'767'268'800'000'000)
    {
        std::string error;
        m_pSurface = platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &error);
        if (!m_pSurface || !m_pSurface->makeCurrent())
            return;
        GLSystemServices services;
        services.m_pClock = &m_Clock;
        services.m_pStore = &m_Store;
        services.m_pVibration = &m_Vibration;
        services.m_bSilentAudio = true;
        services.m_nSeed = 7;
        InterfaceCPP::initApp(std::make_unique<Game>(), services);
        m_pGame = Game::getInstance();
        static_cast<FormLoading*>(m_pGame->getForm(Game::FORM_LOADING))->initializeSystem();
    }
    ~Session()
    {
        if (m_pGame != nullptr) {
            InterfaceCPP::destroyApp();
            InterfaceCPP::releaseApp();
        }
    }
    bool ok() const { return m_pGame != nullptr; }
    Game& game() { return *m_pGame; }
    void frame()
    {
        m_Clock.advanceMicros(33'000);
        InterfaceCPP::updateApp();
        InterfaceCPP::drawApp();
        InterfaceCPP::getCmd();
    }
    template <typename Done>
    void runUntil(Done done)
    {
        for (int i = 0; i < 2000 && !done(); i++)
            frame();
    }
    // One timed frame; adds its update and draw times in milliseconds.
    void timedFrame(double& fUpdate, double& fDraw)
    {
        using Clock = std::chrono::steady_clock;
        m_Clock.advanceMicros(33'000);
        const auto t0 = Clock::now();
        InterfaceCPP::updateApp();
        const auto t1 = Clock::now();
        InterfaceCPP::drawApp();
        m_pSurface->present(); // a headless surface finishes the drawing here
        const auto t2 = Clock::now();
        InterfaceCPP::getCmd();
        fUpdate += std::chrono::duration<double, std::milli>(t1 - t0).count();
        fDraw += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }

private:
    std::unique_ptr<platform::gl::Surface> m_pSurface;
    platform::FakeClock m_Clock;
    platform::MemoryKeyValueStore m_Store;
    platform::RecordingVibration m_Vibration;
    Game* m_pGame = nullptr; // owned by the system object
};

void report(benchmark::State& state, double fUpdate, double fDraw)
{
    const double n = static_cast<double>(state.iterations());
    const double fUpdateMs = fUpdate / n;
    const double fDrawMs = fDraw / n;
    state.counters["update_ms"] = fUpdateMs;
    state.counters["draw_ms"] = fDrawMs;
    state.counters["fps"] = 1000.0 / (fUpdateMs + fDrawMs);
    state.counters["update_budget_%"] = 100.0 * fUpdateMs / BUDGET_MS;
    state.counters["draw_budget_%"] = 100.0 * fDrawMs / BUDGET_MS;
    state.counters["frame_budget_%"] = 100.0 * (fUpdateMs + fDrawMs) / BUDGET_MS;
}

void BM_MainMenuAtRest(benchmark::State& state)
{
    Session session;
    if (!session.ok()) {
        state.SkipWithError("no headless surface");
        return;
    }
    auto* pMenu = static_cast<FormMenu*>(session.game().getForm(Game::FORM_MENU));
    session.game().show(Game::FORM_MENU, 0);
    session.runUntil([&] { return pMenu->getStep() == FormMenu::STEP_WAIT_BUTTONS_INPUT; });
    double fUpdate = 0, fDraw = 0;
    for (auto _ : state)
        session.timedFrame(fUpdate, fDraw);
    report(state, fUpdate, fDraw);
}
BENCHMARK(BM_MainMenuAtRest)->Unit(benchmark::kMillisecond);

// bDrag: every frame a drag record moves the view 7 pixels, turning back at either end.
void worldMap(benchmark::State& state, bool bDrag)
{
    Session session;
    if (!session.ok()) {
        state.SkipWithError("no headless surface");
        return;
    }
    // Stars on the first maps, so that cities, stars and buildings are drawn.
    DataHero& hero = session.game().m_pData->m_Profile.m_Heroes[0];
    for (int i = 0; i < 5; i++)
        hero.m_nStars[i] = 1 + i;
    auto* pMap = static_cast<FormWorldMap*>(session.game().getForm(Game::FORM_WORLD_MAP));
    pMap->setGameMode(Data::GAME_MODE_CAMPAIGN, false);
    session.game().show(Game::FORM_WORLD_MAP, 0);
    session.runUntil([&] { return pMap->getStep() == FormWorldMap::STEP_WAIT_INPUT; });
    double fUpdate = 0, fDraw = 0;
    int nDirection = 7;
    for (auto _ : state) {
        if (bDrag) {
            const int x = pMap->getViewRect().m_nX;
            if (x + nDirection < 0 || x + nDirection > FormWorldMap::MAP_W - 480)
                nDirection = -nDirection;
            // Device coordinates of the portrait screen: screen (x, 160) is device (159, x).
            const int touches[4] = {159, 240 - nDirection, 159, 240};
            InterfaceCPP::mouseDrag(touches, 1);
        }
        session.timedFrame(fUpdate, fDraw);
    }
    report(state, fUpdate, fDraw);
}

void BM_WorldMapAtRest(benchmark::State& state)
{
    worldMap(state, false);
}
BENCHMARK(BM_WorldMapAtRest)->Unit(benchmark::kMillisecond);

void BM_WorldMapWhileDragging(benchmark::State& state)
{
    worldMap(state, true);
}
BENCHMARK(BM_WorldMapWhileDragging)->Unit(benchmark::kMillisecond);

} // namespace
