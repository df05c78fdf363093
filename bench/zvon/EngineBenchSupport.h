// The engine side of the mixing benchmarks: a system mixing 16-bit stereo without a device, as
// fast as it is asked, and a looping mono 16-bit sound played from memory.
#pragma once

#include "zvon.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// `count` 16-bit samples of a `hz` tone at `rate` Hz with a little noise from a fixed generator
// seeded with `seed`, so that no kernel can skip silence.
inline std::vector<int16_t> noisyTone(size_t count, int rate, double hz, double amplitude, uint32_t seed)
{
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < s.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        s[i] = int16_t(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate) + double(seed >> 24) - 128.0);
    }
    return s;
}

// A system rendering at mixRate (Hz) on `voices` software voices in blocks of `block` frames,
// with room for `channels` channels; null when any step fails.
inline ZVON::System* openBenchSystem(int mixRate, int voices, unsigned int block, int channels)
{
    ZVON::System* system = nullptr;
    if (ZVON_System_Create(&system) != ZVON_OK || system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT) != ZVON_OK ||
        system->setSoftwareFormat(mixRate, ZVON_SOUND_FORMAT_PCM16, 2, 2, 1) != ZVON_OK ||
        system->setSoftwareChannels(voices) != ZVON_OK || system->setDSPBufferSize(block, 4) != ZVON_OK ||
        system->init(channels, 0, nullptr) != ZVON_OK) {
        return nullptr;
    }
    return system;
}

// The samples (mono, at sampleRate Hz) as a looping software sound with the extra mode bits;
// null when it does not load.
inline ZVON::Sound* loadBenchSound(ZVON::System* system, const std::vector<int16_t>& samples, int sampleRate,
                                   ZVON_MODE extraMode)
{
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(samples.size() * 2);
    info.numchannels = 1;
    info.defaultfrequency = sampleRate;
    info.format = ZVON_SOUND_FORMAT_PCM16;
    ZVON::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(samples.data()),
                            ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE | extraMode |
                                ZVON_MODE_LOOP_NORMAL,
                            &info, &sound) != ZVON_OK) {
        return nullptr;
    }
    return sound;
}
