// "ZVON ParamEQ".
#include "effects/DSPParamEq.h"

#include <cmath>

namespace ZVON {

namespace {
// Computes one set of peaking biquad coefficients from centre, range and gain, and runs each block
// through it. A parameter passes through setParameterInternal, which treats the centre apart, and
// updateCoefficients fills m_oBiquad for readInternal to use.
const ZVON_DSP_PARAMETER_RECORD kParamEqParameters[3] = {
    {20.0f, 22000.0f, 8000.0f, "Center freq", "hz", "Frequency center.  20.0 to 22000.0.  Default = 8000.0."},
    {0.2f, 5.0f, 1.0f, "Octave range", "octaves",
     "Octave range around the center frequency to filter.  0.2 to 5.0.  Default = 1.0."},
    {0.05f, 3.0f, 1.0f, "Frequency gain", "", "Frequency Gain.  0.05 to 3.0.  Default = 1.0."},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPParamEq::getDescriptionEx()
{
    return describeUnit("ZVON ParamEQ", kParamEqParameters, kReset | kMemoryUsed);
}

void DSPParamEq::updateCoefficients()
{
    int rate = 0;
    // No valid rate leaves the old coefficients standing.
    if (outputFormat(&rate, nullptr, nullptr) != ZVON_OK || rate <= 0)
        return;
    const float gain = m_aValue[kGain];
    const float w = m_aValue[kCentre] * 6.2831855f / float(rate);
    const float alpha = std::sin(w) * m_aValue[kRange] / 2.0f;
    DSPBiquad& q = m_oBiquad;
    // A gain of 1 makes the b and a terms equal, so the signal passes unaltered. The terms are
    // stored without division by a0.
    q.fB0 = 1.0f + alpha * gain;
    q.fB1 = -2.0f * std::cos(w);
    q.fA1 = q.fB1;
    q.fB2 = 1.0f - alpha * gain;
    q.fA0 = 1.0f + alpha / gain;
    q.fA2 = 1.0f - alpha / gain;
}

ZVON_RESULT DSPParamEq::setParameterInternal(int index, float value)
{
    // Below half the rate w stays under pi; beyond it sin(w) and alpha turn negative and the
    // filter becomes unstable.
    if (index == kCentre)
        return setBelowNyquist(kCentre, value, 100.0f);
    return DSPFilterUnit::setParameterInternal(index, value);
}

ZVON_RESULT DSPParamEq::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!startBlock(in, out, length, inchannels))
        return ZVON_OK;
    filterBiquad<DSPBiquad::MultiplyByInverse>(in, out, length, inchannels);
    return ZVON_OK;
}

} // namespace ZVON
