// "ZVON IT Lowpass": the tracker's resonant two-pole low-pass with its damping curve.
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

class DSPLowPass2 : public DSPEffectUnit<DSPLowPass2> {
public:
    static constexpr int kType = 4;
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
        float y1, y2;
    };
    static constexpr float kRest = 1e-15f;  // history below this is a filter at rest
    bool atRest(int channels) const;
    static bool isSilent(const float* in, size_t samples);
    float m_fResonance = 0.0f, m_fCutoff = 0.0f;
    float m_fResonanceTarget = 0.0f, m_fCutoffTarget = 0.0f;
    History m_aHistory[kMaxChannels] = {};
    float m_fFG = 0.0f, m_fFB0 = 0.0f, m_fFB1 = 0.0f;
    float m_fDC = 1e-20f;
};

} // namespace ZVON
