// A sound device that plays nothing until a test pulls frames from it, and can feed capture.
#pragma once

#include "audio/AudioDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Holds a fake device's open() (or close()) until the test releases it, as a sound server that accepts and
// does not answer holds the thread that opens. The wait ends by itself after the safety net, so
// that code which waits on the open stops a test instead of hanging it; the test then sees that
// the net, not the test, ended it.
class AudioOpenGate {
public:
    explicit AudioOpenGate(std::chrono::milliseconds safetyNet = std::chrono::seconds(60)) : m_SafetyNet(safetyNet) {}

    void release();
    // Called by open(): waits until released or the safety net passed.
    void pass();
    // Opens that have come to the gate, and those that went through it.
    int arrived() const { return m_nArrived.load(); }
    int passed() const { return m_nPassed.load(); }
    bool endedBySafetyNet() const { return m_bEndedBySafetyNet.load(); }

private:
    std::chrono::milliseconds m_SafetyNet;
    std::mutex m_Mutex;
    std::condition_variable m_Released;
    bool m_bReleased = false;  // guarded by m_Mutex
    std::atomic<int> m_nArrived{0};
    std::atomic<int> m_nPassed{0};
    std::atomic<bool> m_bEndedBySafetyNet{false};
};

// What became of fake devices, readable after the device is gone (an opening thread may close and
// delete one the test no longer holds).
struct FakeAudioDeviceJournal {
    std::atomic<int> m_nOpened{0};
    std::atomic<int> m_nStarted{0};
    std::atomic<int> m_nClosed{0};     // close() of an open device
    std::atomic<int> m_nCallbacksStopped{0};  // stopCallbacks() calls
    std::atomic<int> m_nDestroyed{0};
};

class FakeAudioDevice final : public AudioDevice {
public:
    FakeAudioDevice() = default;
    ~FakeAudioDevice() override;
    bool open(AudioFormat* format, Render render, void* user, std::string* error) override;
    bool start() override;
    void stop() override { m_bStarted = false; }
    // Waits at m_pCloseGate first, when there is one.
    void close() override;
    void stopCallbacks() override;
    bool isOpen() const override { return m_bOpen; }
    bool openCapture(AudioFormat* format, Capture capture, void* user, std::string* error) override;
    void closeCapture() override { m_bCaptureOpen = false; }

    // Runs the render callback for frames frames (only while started) and returns the samples.
    std::vector<int16_t> pull(int frames);
    // Hands samples to the capture callback (only while capture is open).
    void feed(const std::vector<int16_t>& samples);

    bool isStarted() const { return m_bStarted; }
    const AudioFormat& getFormat() const { return m_oFormat; }

    // Behaviour a test may set before open.
    bool m_bFailOpen = false;
    bool m_bHasCapture = false;
    std::shared_ptr<AudioOpenGate> m_pOpenGate;           // open() waits at it; null: no wait
    // close() waits at it, as at a sound server that stopped answering; null: no wait.
    std::shared_ptr<AudioOpenGate> m_pCloseGate;
    std::shared_ptr<FakeAudioDeviceJournal> m_pJournal;   // null: nothing recorded

private:
    AudioFormat m_oFormat;
    Render m_pfnRender = nullptr;
    void* m_pRenderUser = nullptr;  // borrowed
    Capture m_pfnCapture = nullptr;
    void* m_pCaptureUser = nullptr; // borrowed
    AudioFormat m_oCaptureFormat;
    std::atomic<bool> m_bOpen{false};     // set on the thread that opens, read by the test's
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bCaptureOpen{false};
};

} // namespace platform
