// "ZVON Lowpass Simple": two one-pole low-pass stages in a row; an exact copy at 22,000 Hz.
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

class DSPLowPassSimple : public DSPEffectUnit<DSPLowPassSimple> {
public:
    static constexpr int kType = 19;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal() { return ZVON_OK; }
    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    void updateCoefficients(float cutoff);

private:
    struct History {
        float s1, s2;
    };
    float m_fCutoff = 0.0f, m_fCutoffTarget = 0.0f;
    History m_aHistory[kMaxChannels] = {};
    float m_fAlpha = 1.0f, m_fOneMinusAlpha = 0.0f;
    float m_fDC = 1e-20f;
};

} // namespace ZVON
