// Opening a sound device on a thread of its own. Opening may wait as long as a sound server
// takes to answer (half a minute for one that accepts and never answers), so the caller does
// not wait: it asks whether the device is open yet, and takes it once it is. Dropping an opening
// never waits either: its thread closes the device when open returns, and a device open and never
// taken is closed on a thread of its own (closeAudioDeviceLater).
#pragma once

#include "audio/AudioDevice.h"

#include <memory>
#include <string>

namespace platform {

class AudioDeviceOpening {
public:
    enum class State { Opening, Open, Failed };

    // Opens device (owned) paused with the format, render callback and user of
    // AudioDevice::open. render is called only once the caller has taken the device and started it.
    AudioDeviceOpening(std::unique_ptr<AudioDevice> device, const AudioFormat& format, AudioDevice::Render render,
                       void* user);
    ~AudioDeviceOpening();
    AudioDeviceOpening(const AudioDeviceOpening&) = delete;
    AudioDeviceOpening& operator=(const AudioDeviceOpening&) = delete;

    // Never waits on the device.
    State state() const;
    // The open, paused device and the format it took, once the state is Open; null before that,
    // after a failure, and once taken.
    std::unique_ptr<AudioDevice> take(AudioFormat* format);
    // Why the device did not open, once the state is Failed.
    std::string error() const;

private:
    struct Shared;
    // The opening thread's body: opens pDevice (owned by pShared) and publishes the outcome.
    static void run(const std::shared_ptr<Shared>& pShared, AudioDevice* pDevice, AudioFormat format,
                    AudioDevice::Render render, void* user);

    std::shared_ptr<Shared> m_pShared;  // with the opening thread, which may outlive this object
};

} // namespace platform
