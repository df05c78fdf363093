// Runs the real Game on the real system object, headless, on a virtual clock that moves 33 ms a
// frame (one update step a frame), with saved data in memory. The bundle is searched first in a
// scratch folder of test pictures and sounds made by ImageMagick and sox, then in the build's.
#pragma once

#include "Game.h"
#include "GLBundle.h"
#include "InterfaceCPP.h"
#include "ZvonSoundEngine.h"
#include "clock/Clock.h"
#include "gl/Surface.h"
#include "kvstore/MemoryKeyValueStore.h"
#include "model/Data.h"
#include "vibration/Vibration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gametest {

inline bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// The scratch bundle: made once per process.
class TestBundle {
public:
    static const std::string& path();
    static bool haveTools() { return run("command -v sox > /dev/null 2>&1 && command -v convert > /dev/null 2>&1"); }
    // The sox tone every registered sound file holds (mono, 12 kHz, 16-bit).
    static constexpr int TONE_RATE = 12000;
};

class GameHarness {
public:
    // bSilent: the silent output (else $RAVELMOOR_AUDIO_OUTPUT or the device decides).
    // bTestBundle: the scratch bundle is searched first; else only the build's generated bundle.
    explicit GameHarness(bool bSilent = true, bool bTestBundle = true);
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    Game& game() { return *m_pGame; }
    GLSystem& system() { return *InterfaceCPP::getSystem(); }
    ZvonSoundEngine& zvon() { return *m_pGame->getZvon(); }
    Data& data() { return *m_pGame->m_pData; }
    platform::MemoryKeyValueStore& store() { return m_Store; }
    platform::gl::Surface& surface() { return *m_pSurface; }

    // One frame: 33 ms later, update, draw, and the shell's one mailbox command (answered
    // nowhere; kept in commands()).
    void frame();
    void frames(int n);
    // Frames until the predicate holds; false after nMax frames.
    bool runUntil(const std::function<bool()>& done, int nMax = 2000);
    // A tap at a screen point, as the shell delivers it.
    void tap(int x, int y);
    // Makes the data model without running the loading screen.
    void initializeData();
    // Shows a form at once (cut) and runs the frames its switch takes.
    void showForm(int nIndex);
    const std::vector<int>& commands() const { return m_Commands; }

private:
    std::unique_ptr<platform::gl::Surface> m_pSurface;
    platform::FakeClock m_Clock;
    platform::MemoryKeyValueStore m_Store;
    platform::RecordingVibration m_Vibration;
    std::vector<std::string> m_OldDirectories;
    Game* m_pGame = nullptr; // owned by the system object
    std::vector<int> m_Commands;
};

} // namespace gametest
