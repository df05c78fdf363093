// A looping OpenAL source of a mono 16-bit buffer, for the audio tests and benchmarks that hear
// OpenAL Soft beside the engine.
#pragma once

#include <AL/al.h>

#include <cstdint>
#include <vector>

// Loads `samples` (mono, 16-bit, at `rate` Hz) into a new buffer and makes a looping source of it
// in the current context, not yet playing; the caller deletes both.
inline void makeLoopingSource(const std::vector<int16_t>& samples, int rate, ALuint* buffer, ALuint* source)
{
    alGenBuffers(1, buffer);
    alBufferData(*buffer, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), rate);
    alGenSources(1, source);
    alSourcei(*source, AL_BUFFER, ALint(*buffer));
    alSourcei(*source, AL_LOOPING, AL_TRUE);
}
