// A sound device that plays nothing until a test pulls frames from it, and can feed capture.
#pragma once

#include "audio/AudioDevice.h"

#include <vector>

namespace platform {

class FakeAudioDevice final : public AudioDevice {
public:
    bool open(AudioFormat* format, Render render, void* user, std::string* error) override;
    bool start() override;
    void stop() override { m_bStarted = false; }
    void close() override;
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

private:
    AudioFormat m_oFormat;
    Render m_pfnRender = nullptr;
    void* m_pRenderUser = nullptr;  // borrowed
    Capture m_pfnCapture = nullptr;
    void* m_pCaptureUser = nullptr; // borrowed
    AudioFormat m_oCaptureFormat;
    bool m_bOpen = false;
    bool m_bStarted = false;
    bool m_bCaptureOpen = false;
};

} // namespace platform
