// "ZVON Lowpass": a resonant four-pole low-pass, two bilinear-transformed second-order sections
// with prewarping; the history of a section is rescaled when its gain changes.
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

class DSPLowPass : public DSPEffectUnit<DSPLowPass> {
public:
    static constexpr int kType = 3;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal() { return ZVON_OK; }
    ZVON_RESULT resetInternal() { return ZVON_OK; }
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    void updateState(float resonance, float cutoff);
    // One sample of channel through both sections (the general path), with the unit's own offset.
    float filter(float sample, int channel);

private:
    struct Section {
        float a0, a1, a2, b0, b1, b2; // analogue prototype
    };
    static void prewarp(double* a1, double* a2, double cutoff, double rate);
    void bilinear(double a0, double a1, double a2, double b0, double b1, double b2, double rate, int section,
                  float* gain);
    float step(float x, float* h) const;

    float m_fResonance = 0.0f, m_fCutoff = 0.0f;
    float m_fResonanceTarget = 0.0f, m_fCutoffTarget = 0.0f;
    float m_aSectionGain[2] = {1.0f, 1.0f};
    float m_aHistory[kMaxChannels][4] = {};  // section 0 newest, older, section 1 newest, older
    float m_fK = 1.0f;                       // overall gain
    float m_aCoef[2][4] = {};                // per section beta1, beta2, alpha1, alpha2
    Section m_aPrototype[2] = {};
    float m_fDC = 1e-20f;
    float m_fFilterDC = 1e-20f;
};

} // namespace ZVON
