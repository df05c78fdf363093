// "ZVON ParamEQ": a peaking equaliser (biquad) around a centre frequency, octave range and
// linear gain; per-channel history for 16 channels.
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

class DSPParamEq : public DSPEffectUnit<DSPParamEq> {
public:
    static constexpr int kType = 10;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal() { return ZVON_OK; }
    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    void updateCoefficients(float centre, float range, float gain);

private:
    struct History {
        float x1, x2, y1, y2;
    };
    float m_fCentre = 0.0f, m_fRange = 0.0f, m_fGain = 0.0f;  // the coefficients' values
    float m_fCentreTarget = 0.0f;  // Hz, already limited to rate / 2 - 100
    float m_fRangeTarget = 0.0f;   // octaves
    float m_fGainTarget = 0.0f;    // linear
    History m_aHistory[kMaxChannels] = {};
    float m_fB0 = 0.0f, m_fB1 = 0.0f, m_fB2 = 0.0f, m_fA0 = 1.0f, m_fA1 = 0.0f, m_fA2 = 0.0f;
    float m_fDC = 1e-20f;
};

} // namespace ZVON
