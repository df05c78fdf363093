// "ZVON ParamEQ": a peaking equaliser (biquad) around a centre frequency, octave range and
// linear gain; per-channel history for 16 channels.
#pragma once

#include "effects/DSPBiquad.h"

namespace ZVON {

class DSPParamEq : public DSPBiquadUnit<DSPParamEq, 3> {
public:
    static constexpr int kType = 10;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    // The centre (index 0, Hz) is limited to rate / 2 - 100; index 1 is the range in octaves,
    // index 2 the linear gain.
    ZVON_RESULT setParameterInternal(int index, float value);
    void updateCoefficients();

private:
    enum { kCentre, kRange, kGain };
};

} // namespace ZVON
