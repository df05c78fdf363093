// SDL's sound device opened where the game opens it: on a thread of its own.
#include "audio/AudioDeviceClosing.h"
#include "audio/AudioDeviceOpening.h"
#include "audio/SDLAudioDevice.h"

#include "../../support/WaitUntil.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> gRendered{0};

void renderSilence(void*, int16_t* samples, int frames)
{
    std::fill(samples, samples + 2 * frames, int16_t(0));
    ++gRendered;
}

// Waits until the opening has opened its device or failed.
void awaitOpened(const platform::AudioDeviceOpening& opening)
{
    testing_support::waitUntil([&] { return opening.state() != platform::AudioDeviceOpening::State::Opening; },
                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}

// Opens, starts and closes a device on an opening thread; whether it played.
bool playOnce()
{
    platform::AudioFormat format;
    platform::AudioDeviceOpening opening(std::make_unique<platform::SDLAudioDevice>(), format, &renderSilence, nullptr);
    const auto nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    awaitOpened(opening);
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

// Every block SDL allocates, with the thread that allocated it, while it lives (through SDL's
// own memory functions, so the count sees nothing else).
struct SDLBlocks {
    static inline SDL_malloc_func s_pfnMalloc = nullptr;
    static inline SDL_calloc_func s_pfnCalloc = nullptr;
    static inline SDL_realloc_func s_pfnRealloc = nullptr;
    static inline SDL_free_func s_pfnFree = nullptr;
    static inline std::mutex s_oLock;
    static inline std::map<void*, std::thread::id>* s_pLive = nullptr;

    static void add(void* block)
    {
        if (block) {
            std::lock_guard<std::mutex> lock(s_oLock);
            (*s_pLive)[block] = std::this_thread::get_id();
        }
    }
    static void remove(void* block)
    {
        if (block) {
            std::lock_guard<std::mutex> lock(s_oLock);
            s_pLive->erase(block);
        }
    }
    static void* countedMalloc(size_t size)
    {
        void* block = s_pfnMalloc(size);
        add(block);
        return block;
    }
    static void* countedCalloc(size_t count, size_t size)
    {
        void* block = s_pfnCalloc(count, size);
        add(block);
        return block;
    }
    static void* countedRealloc(void* old, size_t size)
    {
        void* block = s_pfnRealloc(old, size);
        if (block || size == 0) {
            remove(old);
        }
        add(block);
        return block;
    }
    static void countedFree(void* block)
    {
        remove(block);
        s_pfnFree(block);
    }
    // Installs the counting functions; before SDL allocates anything.
    static bool install()
    {
        s_pLive = new std::map<void*, std::thread::id>;
        SDL_GetMemoryFunctions(&s_pfnMalloc, &s_pfnCalloc, &s_pfnRealloc, &s_pfnFree);
        return SDL_GetNumAllocations() == 0 &&
               SDL_SetMemoryFunctions(&countedMalloc, &countedCalloc, &countedRealloc, &countedFree) == 0;
    }
    // Blocks still alive that a thread other than this one allocated.
    static size_t othersLive()
    {
        std::lock_guard<std::mutex> lock(s_oLock);
        size_t n = 0;
        for (const auto& [block, thread] : *s_pLive) {
            n += thread != std::this_thread::get_id() ? 1 : 0;
        }
        return n;
    }
};

// The thread that opens the device ends without leaving SDL's per-thread block (its error text)
// behind: SDL frees that only for threads of its own, so each opening thread left one block, and
// a game that rebuilds its audio again and again leaked one each time. Once the device is closed
// and SDL's audio is shut down, no block another thread allocated is left.
TEST(SDLAudioDeviceTest, AnOpeningThreadLeavesNoBlockOfSDLsBehind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!SDLBlocks::install()) {
                std::fprintf(stderr, "cannot count SDL's blocks\n");
                std::exit(2);
            }
            // One opening that fails (a driver SDL does not have: the error text is set on the
            // opening thread), then one that plays.
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            {
                platform::AudioFormat format;
                platform::AudioDeviceOpening opening(std::make_unique<platform::SDLAudioDevice>(), format,
                                                     &renderSilence, nullptr);
                awaitOpened(opening);
                if (opening.state() != platform::AudioDeviceOpening::State::Failed) {
                    std::exit(3);
                }
            }
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            const bool played = playOnce();
            SDL_AudioQuit();
            // The opening threads end on their own (detached): what they leave is given back by then.
            const bool none = testing_support::waitUntil(
                [] { return SDLBlocks::othersLive() == 0; }, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); },
                std::chrono::seconds(10));
            std::fprintf(stderr, "played %d, blocks left %zu\n", played ? 1 : 0, SDLBlocks::othersLive());
            std::exit(played && none ? 0 : 1);
        },
        testing::ExitedWithCode(0), "played 1, blocks left 0");
}

// A device opened right after another was let go opens: the one let go closes on a thread of
// its own, and SDL's dummy driver, which has one device only, refused the new one while that
// close ran ("Audio device already open", 16 times in 60).
TEST(SDLAudioDeviceTest, ADeviceOpenedRightAfterOneWasLetGoOpens)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            constexpr int kRounds = 30;
            int failed = 0;
            std::unique_ptr<platform::AudioDevice> device;
            for (int round = 0; round < kRounds; ++round) {
                platform::closeAudioDeviceLater(std::move(device));
                platform::AudioFormat format;
                platform::AudioDeviceOpening opening(std::make_unique<platform::SDLAudioDevice>(), format,
                                                     &renderSilence, nullptr);
                awaitOpened(opening);
                device = opening.take(&format);
                if (!device) {
                    std::fprintf(stderr, "not open: %s\n", opening.error().c_str());
                    ++failed;
                    continue;
                }
                device->start();
            }
            platform::closeAudioDeviceLater(std::move(device));
            platform::awaitAudioDeviceCloses(std::chrono::seconds(10));
            std::fprintf(stderr, "failed %d of %d\n", failed, kRounds);
            std::exit(failed == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "failed 0 of 30");
}

} // namespace
