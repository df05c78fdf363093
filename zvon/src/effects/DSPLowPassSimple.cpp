// "ZVON Lowpass Simple".
#include "effects/DSPLowPassSimple.h"

#include <cstring>

namespace ZVON {

namespace {
// Runs each channel through two one-pole low-pass stages in a row, both with the same coefficient.
// updateCoefficients turns the cutoff and output rate into m_fAlpha and its complement, and
// readInternal uses that pair to pick between a copy, silence and the filter. The per-channel
// history carries the stages from block to block until a reset clears it.
const ZVON_DSP_PARAMETER_RECORD kLowPassSimpleParameters[1] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Lowpass cutoff frequency in hz.  1.0 to 22000.0.  Default = 5000.0"},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPLowPassSimple::getDescriptionEx()
{
    return describeUnit("ZVON Lowpass Simple", kLowPassSimpleParameters, kReset | kMemoryUsed);
}

ZVON_RESULT DSPLowPassSimple::resetInternal()
{
    std::memset(m_aHistory, 0, sizeof(m_aHistory));
    return ZVON_OK;
}

void DSPLowPassSimple::updateCoefficients()
{
    const float cutoff = m_aValue[0];
    if (cutoff >= 22000.0f) {
        m_fAlpha = 1.0f;
        m_fOneMinusAlpha = 0.0f;
        return;
    }
    // Without a usable rate the previous coefficients stay in force.
    int rate = 0;
    if (outputFormat(&rate, nullptr, nullptr) != ZVON_OK || rate <= 0)
        return;
    const float r = float(rate);
    const float c = r / 3.1415927f;
    // The curves meet at c, where both give 2/3; the upper one then climbs linearly to 1 at 22,000
    // Hz. At 48,000 Hz, c is about 15,279 and a 5,000 Hz cutoff gives about 0.396.
    if (cutoff <= c)
        m_fAlpha = (1.0f / r) / (1.0f / (cutoff * 6.2831855f) + 1.0f / r);
    else
        m_fAlpha = (cutoff - c) / ((22000.0f - c) * 3.0f) + 0.6666667f;
    m_fOneMinusAlpha = 1.0f - m_fAlpha;
}

ZVON_RESULT DSPLowPassSimple::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!startBlock(in, out, length, inchannels))
        return ZVON_OK;
    if (m_fAlpha == 1.0f) {
        copyBlock(in, out, length, inchannels);
        return ZVON_OK;
    }
    if (m_fAlpha == 0.0f) {
        std::memset(out, 0, size_t(length) * size_t(inchannels) * sizeof(float));
        std::memset(m_aHistory, 0, sizeof(m_aHistory));
        return ZVON_OK;
    }
    const float alpha = m_fAlpha, rest = m_fOneMinusAlpha;
    auto step = [&](int c, float x) {
        History& h = m_aHistory[c];
        // s1 is updated first because the second stage takes the new s1 as its input.
        h.s1 = rest * h.s1 + alpha * x;
        h.s2 = rest * h.s2 + alpha * h.s1;
        return h.s2;
    };
    filterBlock(in, out, length, inchannels, m_fDC, step, m_fDC, step);
    return ZVON_OK;
}

} // namespace ZVON
