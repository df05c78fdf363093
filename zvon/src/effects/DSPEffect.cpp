// Shared parts of the built-in effect units.
#include "effects/DSPEffect.h"

#include "MemoryTracker.h"
#include "SystemI.h"

#include <cmath>
#include <cstring>

namespace ZVON {

// Gives the effect units their common ground: counting their memory, copying blocks they do not
// process, filling descriptions, applying defaults and testing the speaker mask. Defaults go
// through the engine's own parameter entry, so they reach a unit the same way as later changes.
// Format queries and locking are passed to the owning system.
ZVON_RESULT DSPEffect::getMemoryUsedCallback(ZVON_DSP_STATE* state, MemoryTracker* tracker)
{
    if (!state || !state->instance)
        return ZVON_ERR_INVALID_PARAM;
    trackerAdd(tracker, kMemoryCategory, unsigned(state->instance->getDescription().size));
    return ZVON_OK;
}

void DSPEffect::copyBlock(const float* in, float* out, unsigned int frames, int channels)
{
    // memmove rather than memcpy, so in and out may overlap in part.
    if (in && out && in != out && channels > 0)
        std::memmove(out, in, size_t(frames) * size_t(channels) * sizeof(float));
}

void DSPEffect::copyChannel(const float* in, float* out, unsigned int frames, int channels, int channel)
{
    if (in == out)
        return;
    for (unsigned int f = 0; f < frames; ++f)
        out[size_t(f) * size_t(channels) + size_t(channel)] = in[size_t(f) * size_t(channels) + size_t(channel)];
}

void DSPEffect::describe(ZVON_DSP_DESCRIPTION_EX& description, const char* name, int type, int size,
                         const ZVON_DSP_PARAMETER_RECORD* parameters, int count)
{
    // Clearing first leaves callbacks that a unit does not name null, and the last byte of name
    // zero, so a name cut short by strncpy still ends there. The parameter table is kept by
    // pointer and must outlive the description.
    std::memset(&description, 0, sizeof(description));
    std::strncpy(description.name, name, sizeof(description.name) - 1);
    description.version = kVersion;
    description.channels = 0;
    description.numparameters = count;
    description.paramdesc = parameters;
    description.format = ZVON_SOUND_FORMAT_PCMFLOAT;
    description.type = type;
    description.size = size;
    description.category = ZVON_DSP_CATEGORY_FILTER;
}

ZVON_RESULT DSPEffect::applyDefaults(bool stopOnFailure)
{
    ZVON_RESULT first = ZVON_OK;
    for (int i = 0; i < m_oDescription.numparameters; ++i) {
        const ZVON_RESULT r = setParameter(i, m_oDescription.paramdesc[i].defaultval);
        if (r != ZVON_OK && stopOnFailure)
            return r;
        // Keeps the earliest failure while the remaining defaults are still applied.
        if (first == ZVON_OK)
            first = r;
    }
    return stopOnFailure ? ZVON_OK : first;
}

ZVON_RESULT DSPEffect::outputFormat(int* rate, int* outputChannels, int* maxInputChannels) const
{
    if (!m_pSystem)
        return ZVON_ERR_UNINITIALISED;
    return m_pSystem->getSoftwareFormat(rate, nullptr, outputChannels, maxInputChannels, nullptr, nullptr);
}

ZVON_RESULT DSPEffect::lockDSP()
{
    // Without a system there is nothing to lock; unlockDSP answers the same way, so the pair stays
    // matched.
    return m_pSystem ? m_pSystem->lockDSP() : ZVON_OK;
}

ZVON_RESULT DSPEffect::unlockDSP()
{
    return m_pSystem ? m_pSystem->unlockDSP() : ZVON_OK;
}

void DSPCosineTable::fill()
{
    aTable[0] = 1.0f;
    // The last entry is about 0.00019, not 0: the quarter's end point is left out, and cosine()
    // mirrors its index so that it never asks for entry 8192.
    for (int i = 1; i < kSize; ++i)
        aTable[i] = std::cos(float(i) * 1.5707964f / float(kSize));
}

bool DSPEffect::anyEnabled(int channels) const
{
    const int n = channels < kMaxChannels ? channels : kMaxChannels;
    if (n <= 0)
        return false;
    // Six channels give 0x3F. With more than 16 only the lowest 16 mask bits are looked at.
    const unsigned int bits = n >= 16 ? 0xFFFFu : (1u << n) - 1u;
    return (speakerMask() & bits) != 0;
}

bool DSPEffect::allEnabled(int channels) const
{
    // Channels from 16 up have no mask bit and enabled() refuses them, so a wider block can never
    // count as fully enabled.
    if (channels <= 0 || channels > kMaxChannels)
        return false;
    const unsigned int bits = channels >= 16 ? 0xFFFFu : (1u << channels) - 1u;
    return (speakerMask() & bits) == bits;
}

} // namespace ZVON
