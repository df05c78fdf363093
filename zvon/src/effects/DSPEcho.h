// "ZVON Echo": a feedback echo on a 16-bit delay line interleaved with the input's channels.
// The line is built in the block routine (so setting a parameter never blocks the caller) and
// rebuilt when the delay or the channel count changes.
#pragma once

#include "effects/DSPDelayLine.h"
#include "effects/DSPEffect.h"

#include <cstdint>

namespace ZVON {

class DSPEcho : public DSPEffectUnit<DSPEcho> {
public:
    static constexpr int kType = 6;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal();
    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    // The line, then the unit's own count; the unit's count calls back here through the
    // description, which the counted byte turns away.
    ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker) override;
    static ZVON_RESULT getMemoryUsedCallback(ZVON_DSP_STATE* state, MemoryTracker* tracker);

    // The line as built: frames and the channel count it was made for.
    unsigned int getLineLength() const { return m_oLine.nLength; }
    int getLineChannels() const { return m_nLineChannels; }

private:
    ZVON_RESULT buildLine();

    float m_fDelay = 0.0f, m_fDecay = 0.0f, m_fDry = 0.0f, m_fWet = 0.0f;  // as set (ms, factors)
    int m_nMaxChannels = 0;
    int m_nChannels = 0;       // as set: max channels, else the output's channel count
    float m_fDelayUsed = 0.0f, m_fDecayUsed = 0.0f, m_fDryUsed = 0.0f, m_fWetUsed = 0.0f;
    int m_nChannelsUsed = 0;
    static constexpr unsigned int kLineAlignment = 16;  // bytes, for the line's start
    DSPDelayLine<int16_t> m_oLine;  // frames of m_nLineChannels samples
    int m_nLineChannels = 0;
    unsigned short m_nLastMask = 0xFFFF;
    bool m_bCounted = false;
};

} // namespace ZVON
