// Runs the real Game on the real system object, headless, on a virtual clock that moves 33 ms a
// frame (one update step a frame), with saved data in memory. The bundle is searched first in a
// scratch folder of test pictures and sounds made by ImageMagick and sox, then in the build's.
#pragma once

#include "HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace gametest
