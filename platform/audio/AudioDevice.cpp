// The one place that chooses the sound device.
#include "audio/AudioDevice.h"

#include "audio/SDLAudioDevice.h"

namespace platform {

namespace {
AudioDeviceFactory& factory()
{
    static AudioDeviceFactory f;
    return f;
}
} // namespace

std::unique_ptr<AudioDevice> createAudioDevice()
{
    if (factory()) {
        return factory()();
    }
    return std::make_unique<SDLAudioDevice>();
}

void setAudioDeviceFactory(AudioDeviceFactory f) { factory() = std::move(f); }

} // namespace platform
