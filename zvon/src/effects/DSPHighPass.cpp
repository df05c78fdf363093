// "ZVON Highpass".
#include "effects/DSPHighPass.h"

#include <cmath>
#include <cstring>

namespace ZVON {

namespace {
// Filters each channel with a resonant high-pass biquad whose coefficients are worked out again
// only when a parameter target has changed. Setters leave targets behind, and the next read takes
// them over, clearing the history first if the cutoff jumps far. The two ends of the cutoff range
// skip the filter: the lowest values copy the input and the top one gives silence.
const ZVON_DSP_PARAMETER_RECORD kHighPassParameters[2] = {
    {1.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz",
     "Highpass cutoff frequency in hz.   10.0 to 22000.0.  Default = 5000.0."},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Highpass resonance Q value. 1.0 to 10.0.  Default = 1.0."},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPHighPass::getDescriptionEx()
{
    return describeUnit("ZVON Highpass", kHighPassParameters, kReset | kMemoryUsed);
}

void DSPHighPass::updateCoefficients()
{
    // Without a usable output rate the previous coefficients stay in force.
    int rate = 0;
    if (outputFormat(&rate, nullptr, nullptr) != ZVON_OK || rate <= 0)
        return;
    const float resonance = m_aValue[kResonance];
    const float w = m_aValue[kCutoff] * 6.2831855f / float(rate);
    const float c = std::cos(w);
    const float s = std::sin(w);
    DSPBiquad& q = m_oBiquad;
    // The three b terms add up to zero, which blocks a constant input. With a cutoff of a quarter
    // of the rate and resonance 1, c is 0 and s is 1, giving b = 0.5, -1, 0.5 and a = 1.5, 0, 0.5.
    q.fB0 = (1.0f + c) / 2.0f;
    q.fB2 = q.fB0;
    q.fB1 = -(1.0f + c);
    q.fA0 = 1.0f + s / (2.0f * resonance);
    q.fA1 = -2.0f * c;
    q.fA2 = 1.0f - s / (2.0f * resonance);
}

ZVON_RESULT DSPHighPass::setParameterInternal(int index, float value)
{
    // At a rate of 32000 the limit is 15990 Hz, so the silent setting at 22000 is out of reach
    // there.
    if (index == kCutoff)
        return setBelowNyquist(kCutoff, value, 10.0f);
    return DSPFilterUnit::setParameterInternal(index, value);
}

ZVON_RESULT DSPHighPass::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out)
        return ZVON_OK;
    if (targetsChanged()) {
        // A large jump would ring through the old history: start afresh.
        if (std::fabs(m_aTarget[kCutoff] - m_aValue[kCutoff]) >= 1000.0f)
            resetInternal();
        // Must follow the jump test, which compares the new target with the cutoff still in use.
        takeTargets();
        updateCoefficients();
    }
    if (passedThrough(in, out, length, inchannels))
        return ZVON_OK;
    const float cutoff = m_aValue[kCutoff];
    if (cutoff < 2.0f) {
        copyBlock(in, out, length, inchannels);
        return ZVON_OK;
    }
    // The history is cleared along with the output, so a later, lower cutoff starts from rest.
    if (cutoff == 22000.0f) {
        std::memset(out, 0, size_t(length) * size_t(inchannels) * sizeof(float));
        for (int c = 0; c < inchannels && c < kMaxChannels; ++c)
            m_oBiquad.aHistory[c] = DSPBiquad::History{};
        return ZVON_OK;
    }
    filterBiquad<DSPBiquad::DivideByA0>(in, out, length, inchannels);
    return ZVON_OK;
}

} // namespace ZVON
