// "ZVON Highpass": a resonant two-pole high-pass (the bilinear biquad), per-channel history for
// 16 channels.
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

class DSPHighPass : public DSPEffectUnit<DSPHighPass> {
public:
    static constexpr int kType = 5;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal() { return ZVON_OK; }
    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    void updateCoefficients(float resonance, float cutoff);

private:
    struct History {
        float x1, x2, y1, y2;
    };
    float m_fCutoff = 0.0f;        // Hz, the coefficients' value
    float m_fResonance = 0.0f;
    float m_fCutoffTarget = 0.0f;  // Hz, already limited to rate / 2 - 10
    float m_fResonanceTarget = 0.0f;
    History m_aHistory[kMaxChannels] = {};
    float m_fB0 = 0.0f, m_fB1 = 0.0f, m_fB2 = 0.0f, m_fA0 = 1.0f, m_fA1 = 0.0f, m_fA2 = 0.0f;
    float m_fDC = 1e-20f;          // alternating offset keeping the history out of denormals
};

} // namespace ZVON
