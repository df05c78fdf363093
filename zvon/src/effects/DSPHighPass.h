// "ZVON Highpass": a resonant two-pole high-pass (the bilinear biquad), per-channel history for
// 16 channels.
#pragma once

#include "effects/DSPBiquad.h"

namespace ZVON {

class DSPHighPass : public DSPBiquadUnit<DSPHighPass, 2> {
public:
    static constexpr int kType = 5;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    // The cutoff (index 0, Hz) is limited to rate / 2 - 10; index 1 is the resonance.
    ZVON_RESULT setParameterInternal(int index, float value);
    void updateCoefficients();

private:
    enum { kCutoff, kResonance };
};

} // namespace ZVON
