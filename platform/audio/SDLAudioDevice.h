// The sound device on SDL2 audio (any of SDL's drivers, the dummy one included). Opening may
// wait long on a sound server: open devices through AudioDeviceOpening.
#pragma once

#include "audio/AudioDevice.h"

#include <cstdint>

namespace platform {

class SDLAudioDevice final : public AudioDevice {
public:
    SDLAudioDevice() = default;
    ~SDLAudioDevice() override;

    bool open(AudioFormat* format, Render render, void* user, std::string* error) override;
    bool start() override;
    void stop() override;
    void close() override;
    void stopCallbacks() override;
    bool isOpen() const override { return m_nDevice != 0; }

    bool openCapture(AudioFormat* format, Capture capture, void* user, std::string* error) override;
    void closeCapture() override;
    // SDL keeps per-thread data (its error text) that it frees only for threads it made.
    ThreadEnd threadEnd() const override;

private:
    static void playbackCallback(void* self, uint8_t* stream, int bytes);
    static void captureCallback(void* self, uint8_t* stream, int bytes);
    // Opens an SDL device paused (0 on failure, with the reason); format->frames becomes its slice.
    uint32_t openDevice(bool capture, AudioFormat* format, void (*callback)(void*, uint8_t*, int), std::string* error);
    // Starts SDL's audio driver unless it is up; the caller holds the opening lock.
    static bool startDriver(std::string* error);

    uint32_t m_nDevice = 0;         // SDL playback device id, 0 when closed
    uint32_t m_nCaptureDevice = 0;  // SDL capture device id, 0 when closed
    int m_nChannels = 2;
    int m_nCaptureChannels = 1;
    Render m_pfnRender = nullptr;
    void* m_pRenderUser = nullptr;  // borrowed
    Capture m_pfnCapture = nullptr;
    void* m_pCaptureUser = nullptr; // borrowed
};

} // namespace platform
