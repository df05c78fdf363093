// The sound device as the audio engine sees it: a stream of 16-bit signed interleaved frames
// pulled by a callback on the device's own thread, and an optional capture stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct AudioFormat {
    int rate = 48000;       // Hz
    int channels = 2;
    int frames = 1024;      // frames per callback, the device may choose fewer
};

class AudioDevice {
public:
    // Fills frames x channels samples. Runs on the device thread: it must not block on locks the
    // opening thread holds for long, nor allocate.
    using Render = void (*)(void* user, int16_t* samples, int frames);
    // Hands over frames x channels captured samples (borrowed for the call).
    using Capture = void (*)(void* user, const int16_t* samples, int frames);

    virtual ~AudioDevice() = default;

    // Opens the playback device paused. format may be adjusted to what the device took (rate
    // and channels are converted for us, so only frames may change). false with a reason.
    virtual bool open(AudioFormat* format, Render render, void* user, std::string* error) = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Closes playback (and capture). May wait as long as a sound server takes to answer, or for
    // ever: close devices through closeAudioDeviceLater, which calls it on a thread of its own.
    virtual void close() = 0;
    // Pauses playback and capture so that neither callback runs once it returns: it waits for a
    // callback under way, never for a sound server. What a caller does before it lets the device
    // go, so that the device's callbacks no longer reach what they fill.
    virtual void stopCallbacks() = 0;
    virtual bool isOpen() const = 0;

    // Opens and starts capture. false with a reason when there is no input device.
    virtual bool openCapture(AudioFormat* format, Capture capture, void* user, std::string* error) = 0;
    virtual void closeCapture() = 0;

    // What a thread of our own that opened or closed devices of this kind calls as it ends, to
    // give back what the device's library kept for that thread; null when there is nothing.
    // A plain function, so that it can be called once the device itself is gone.
    using ThreadEnd = void (*)();
    virtual ThreadEnd threadEnd() const { return nullptr; }
};

using AudioDeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;

// The device the engine opens: SDL2 unless a test installed a factory of its own.
std::unique_ptr<AudioDevice> createAudioDevice();
// Installs a factory (null restores SDL2). For tests; not thread-safe against createAudioDevice.
void setAudioDeviceFactory(AudioDeviceFactory factory);

} // namespace platform
