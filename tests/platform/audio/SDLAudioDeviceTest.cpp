// SDL's sound device opened where the game opens it: on a thread of its own.
#include "audio/AudioDeviceOpening.h"
#include "audio/SDLAudioDevice.h"

#include "../../support/WaitUntil.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

std::atomic<int> gRendered{0};

void renderSilence(void*, int16_t* samples, int frames)
{
    std::fill(samples, samples + 2 * frames, int16_t(0));
    ++gRendered;
}

// Opens, starts and closes a device on an opening thread; whether it played.
bool playOnce()
{
    platform::AudioFormat format;
    platform::AudioDeviceOpening opening(std::make_unique<platform::SDLAudioDevice>(), format, &renderSilence, nullptr);
    const auto nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    testing_support::waitUntil([&] { return opening.state() != platform::AudioDeviceOpening::State::Opening; }, nap);
    std::unique_ptr<platform::AudioDevice> device = opening.take(&format);
    if (!device) {
        std::fprintf(stderr, "not open: %s\n", opening.error().c_str());
        return false;
    }
    const int before = gRendered;
    device->start();
    const bool played = testing_support::waitUntil([&] { return gRendered > before; }, nap);
    device->close();
    return played;
}

// The opening thread starts SDL's audio driver and nothing SDL counts: SDL keeps the counts of its
// subsystems without a lock, and the frame's thread starts and stops the ones it uses (events with
// the window, game controllers) whenever it likes. Starting SDL's audio subsystem there started and
// counted events too. A second device reuses the driver the first one started.
TEST(SDLAudioDeviceTest, AnOpeningThreadStartsNoSubsystemTheFrameThreadCounts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            const bool first = playOnce();
            const Uint32 counted = SDL_WasInit(SDL_INIT_EVERYTHING);
            const bool second = playOnce();
            std::fprintf(stderr, "played %d %d, counted 0x%x\n", first ? 1 : 0, second ? 1 : 0, counted);
            std::exit(first && second && counted == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "played 1 1, counted 0x0");
}

} // namespace
