// Helpers of the movie player's tests: movies made by FFmpeg's command-line tool, a main run
// loop on a fake clock, a sound device that counts itself, and the notifications heard.
#pragma once

#include "audio/AudioDevice.h"
#include "audio/FakeAudioDevice.h"
#include "clock/Clock.h"
#include "movie/MoviePlayer.h"
#include "notify/NotificationCenter.h"
#include "runloop/RunLoop.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace movietest {

// The test movie: 160 x 90 pictures at 30 a second for 4 s, a red band over the top 20 rows,
// a blue band over the bottom 20, green between; a white bar (rows 76..83) whose right edge
// moves from the left edge at 0 s to the right edge at 4 s; a 440 Hz stereo tone at 44.1 kHz.
inline constexpr int kWidth = 160;
inline constexpr int kHeight = 90;
inline constexpr double kSeconds = 4.0;
inline constexpr int kToneHz = 440;
// Made once per test program in its temporary folder; the path.
const std::string& testMovie();
// Runs a command line through the shell; its standard output, or empty when it failed.
std::string run(const std::string& command);
// A file's bytes, and a file of bytes.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// A path in the test's temporary folder.
std::string tempPath(const std::string& name);

// The main run loop on a fake clock for the test's life.
class FakeMainLoop {
public:
    FakeMainLoop() : m_Loop(m_Clock), m_pPrevious(platform::RunLoop::installMain(&m_Loop)) {}
    ~FakeMainLoop() { platform::RunLoop::installMain(m_pPrevious); }
    // Moves the clock on by ms and runs what became due.
    void advance(int64_t nMillis)
    {
        m_Clock.advanceMillis(nMillis);
        m_Loop.pump();
    }
    void pump() { m_Loop.pump(); }
    platform::FakeClock m_Clock;
    platform::RunLoop m_Loop;

private:
    platform::RunLoop* m_pPrevious;
};

// What the default centre delivered of a player's two notifications: "preload" and
// "finish REASON" (with " error" when an error text came along).
class Heard {
public:
    explicit Heard(const platform::Object* pSender = nullptr);
    ~Heard();
    std::vector<std::string> m_Lines;
};

// A sound device behind the fake one that counts the devices alive, so that a test sees the
// player let its device go. The latest device made is reachable while it lives. Devices are
// opened, and may be closed and destroyed, on the player's opening thread.
class CountedDevice final : public platform::AudioDevice {
public:
    CountedDevice();
    ~CountedDevice() override;
    bool open(platform::AudioFormat* format, Render render, void* user, std::string* error) override
    {
        return m_Fake.open(format, render, user, error);
    }
    bool start() override { return m_Fake.start(); }
    void stop() override { m_Fake.stop(); }
    void close() override { m_Fake.close(); }
    void stopCallbacks() override { m_Fake.stopCallbacks(); }
    bool isOpen() const override { return m_Fake.isOpen(); }
    bool openCapture(platform::AudioFormat*, Capture, void*, std::string*) override { return false; }
    void closeCapture() override {}

    platform::FakeAudioDevice m_Fake;
    static std::atomic<int> s_nAlive;
    static std::atomic<CountedDevice*> s_pLatest;  // borrowed; null once it is gone
    // Where the devices made from now on hold their open (null: they open at once).
    static std::shared_ptr<platform::AudioOpenGate> s_pOpenGate;
    // Where the devices made from now on hold their close (null: they close at once).
    static std::shared_ptr<platform::AudioOpenGate> s_pCloseGate;
};

// Installs the counted device as the one createAudioDevice() makes, for a scope.
class ScopedCountedDevices {
public:
    ScopedCountedDevices();
    ~ScopedCountedDevices();
};

} // namespace movietest
