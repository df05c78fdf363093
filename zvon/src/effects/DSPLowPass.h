// "ZVON Lowpass": a resonant four-pole low-pass, two bilinear-transformed second-order sections
// with prewarping; the history of a section is rescaled when its gain changes.
#pragma once

#include "effects/DSPBiquad.h"

namespace ZVON {

class DSPLowPass : public DSPFilterUnit<DSPLowPass, 2> {
public:
    static constexpr int kType = 3;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    // From the cutoff (index 0, Hz) and resonance (index 1) taken last.
    void updateCoefficients();
    // One sample of channel through both sections (the general path), with the unit's own offset.
    float filter(float sample, int channel);
    // The sections' history: a non-finite value stays in it. The unit has no reset of its own.
    bool stateFinite(const float*, size_t) const { return historyFinite(m_aHistory); }
    void clearState();

private:
    enum { kCutoff, kResonance };
    struct Section {
        float a0, a1, a2, b0, b1, b2; // analogue prototype
    };
    static void prewarp(double* a1, double* a2, double cutoff, double rate);
    void bilinear(double a0, double a1, double a2, double b0, double b1, double b2, double rate, int section,
                  float* gain);
    float step(float x, float* h) const;

    float m_aSectionGain[2] = {1.0f, 1.0f};
    float m_aHistory[kMaxChannels][4] = {};  // section 0 newest, older, section 1 newest, older
    float m_fK = 1.0f;                       // overall gain
    float m_aCoef[2][4] = {};                // per section beta1, beta2, alpha1, alpha2
    Section m_aPrototype[2] = {};
    float m_fDC = 1e-20f;
    float m_fFilterDC = 1e-20f;
};

} // namespace ZVON
