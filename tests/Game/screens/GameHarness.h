// Runs the real Game on the real system object, headless, on a virtual clock that moves 33 ms a
// frame (one update step a frame), with saved data in memory. The bundle is searched first in a
// scratch folder of test pictures and sounds made by ImageMagick and sox, then in the build's.
#pragma once

#include "HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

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

// The headless game with the scratch bundle searched first; a surface that cannot be made fails
// the test that asked for it.
class GameHarness : public HeadlessGame {
public:
    // bSilent: the silent output (else $RAVELMOOR_AUDIO_OUTPUT or the device decides).
    // bTestBundle: the scratch bundle is searched first; else only the build's generated bundle.
    explicit GameHarness(bool bSilent = true, bool bTestBundle = true)
        : HeadlessGame(bSilent, bTestBundle ? TestBundle::path() : std::string())
    {
        if (!ok())
            ADD_FAILURE() << error();
    }
};

// The fixture of the screens' tests: a fresh headless game for each case, skipped where sox or
// ImageMagick is missing. A case may call SetUp again to start afresh: one game at a time, the old
// one goes first.
class GameHarnessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestBundle::haveTools())
            GTEST_SKIP() << "sox or ImageMagick is not installed";
        m_pHarness.reset();
        m_pHarness = std::make_unique<GameHarness>();
        prepare();
    }
    // What the fixture sets up on each fresh game.
    virtual void prepare() {}
    Game& game() { return m_pHarness->game(); }

    std::unique_ptr<GameHarness> m_pHarness;
};

} // namespace gametest
