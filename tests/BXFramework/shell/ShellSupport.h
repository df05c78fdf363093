// Helpers of the shell's tests: an application that writes what reaches it into a journal, and a
// system object over a test application on a test clock.
#pragma once

#include "BXApp.h"
#include "GLSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shelltest {

class RecordingApp : public BXApp {
public:
    void onUpdate(int nElapsed) override { m_Lines.push_back("update " + std::to_string(nElapsed)); }
    void onDraw() override { m_Lines.push_back("draw"); }
    void onMouseDown(int x, int y) override { m_Lines.push_back("down " + point(x, y)); }
    void onMouseUp(int x, int y) override { m_Lines.push_back("up " + point(x, y)); }
    void onMouseDoubleTap(int x, int y) override { m_Lines.push_back("double " + point(x, y)); }
    void onMouseDrag(const int* pTouches, int nCount) override
    {
        std::string line = "drag " + std::to_string(nCount);
        for (int i = 0; i < nCount; i++)
            line += " " + point(pTouches[i * 4], pTouches[i * 4 + 1]) + "<" + point(pTouches[i * 4 + 2], pTouches[i * 4 + 3]);
        m_Lines.push_back(line);
    }
    void onSuspend() override { m_Lines.push_back("suspend"); }
    void onResume() override { m_Lines.push_back("resume"); }
    void onMemoryWarning() override { m_Lines.push_back("memory"); }
    void onDestroy() override { m_Lines.push_back("destroy"); }

    static std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    std::vector<std::string> m_Lines;
};

// A system in nMode over a new App that reads the clock and draws from the seed (unset: the time
// in seconds); pApp is left pointing at the app, which the system owns.
template <typename App>
std::unique_ptr<GLSystem> systemOver(App*& pApp, const platform::Clock& clock, std::optional<uint32_t> seed,
                                     int nMode = GLSystem::MODE_LANDSCAPE)
{
    auto pOwned = std::make_unique<App>();
    pApp = pOwned.get();
    GLSystemServices services;
    services.m_pClock = &clock;
    services.m_nSeed = seed;
    return std::make_unique<GLSystem>(std::move(pOwned), nMode, services);
}

} // namespace shelltest
