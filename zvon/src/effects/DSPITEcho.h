// "ZVON IT Echo": the tracker's two-sided echo, one float delay line per side (left is channel
// 0, right channel 1); further channels pass unchanged. Lines are rebuilt under the DSP lock.
#pragma once

#include "effects/DSPDelayLine.h"
#include "effects/DSPEffect.h"

namespace ZVON {

class DSPITEcho : public DSPEffectUnit<DSPITEcho> {
public:
    static constexpr int kType = 16;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal();
    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);

    unsigned int getLineLength(int side) const { return m_aSide[side].nLength; }

private:
    float m_fMix = 0.0f;        // 0..1, share of the delayed signal
    float m_fFeedback = 0.0f;   // 0..1
    float m_aDelay[2] = {};     // ms, left and right
    bool m_bPanDelay = false;   // stored and reported; each side always echoes itself
    DSPDelayLine<float> m_aSide[2];  // left, right; none made for a zero-length line
    int m_nRate = 0;
    unsigned short m_nLastMask = 0xFFFF;
};

} // namespace ZVON
