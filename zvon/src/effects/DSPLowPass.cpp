// "ZVON Lowpass": a fourth-order Butterworth-shaped low-pass at resonance 1, made of two
// second-order analogue prototypes brought over by the bilinear transform.
#include "effects/DSPLowPass.h"

#include <cmath>
#include <cstring>

namespace ZVON {

namespace {
// Runs each channel through two second-order sections in a row, whose coefficients come from fixed
// analogue prototypes. updateCoefficients divides the damping by the resonance, prewarps both
// polynomials to the cutoff and turns them into digital coefficients with bilinear. The gains of
// the two sections are multiplied into one factor, which step applies once at the input.
const ZVON_DSP_PARAMETER_RECORD kLowPassParameters[2] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz",
     "Lowpass cutoff frequency in hz.   1.0 to output 22000.0.  Default = 5000.0."},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Lowpass resonance Q value. 1.0 to 10.0.  Default = 1.0."},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPLowPass::getDescriptionEx()
{
    return describeUnit("ZVON Lowpass", kLowPassParameters, kMemoryUsed);
}

ZVON_RESULT DSPLowPass::createInternal()
{
    // The b terms are the two quadratic factors of a fourth-order Butterworth denominator; the a
    // terms leave a constant numerator. They are set before the base's create runs, so that any
    // coefficients worked out from then on find them in place.
    m_aPrototype[0] = Section{1.0f, 0.0f, 0.0f, 1.0f, 0.765367f, 1.0f};
    m_aPrototype[1] = Section{1.0f, 0.0f, 0.0f, 1.0f, 1.847759f, 1.0f};
    m_aSectionGain[0] = 1.0f;
    m_aSectionGain[1] = 1.0f;
    return DSPFilterUnit::createInternal();
}

void DSPLowPass::clearState()
{
    // Only the history is cleared; coefficients and section gains stay as they are.
    std::memset(m_aHistory, 0, sizeof(m_aHistory));
}

void DSPLowPass::prewarp(double* a1, double* a2, double cutoff, double rate)
{
    // The tangent makes up for the frequency squeeze of the bilinear transform, so the cutoff
    // lands where it was asked for. At a quarter of the rate the tangent is 1 and wp is twice the
    // rate.
    const double wp = 2.0 * rate * std::tan(3.1415927 * cutoff / rate);
    *a1 /= wp;
    *a2 /= wp * wp;
}

void DSPLowPass::bilinear(double a0, double a1, double a2, double b0, double b1, double b2, double rate, int section,
                          float* gain)
{
    // Each polynomial is divided by its own leading term, ad or bd, and the ratio of the two
    // becomes the section's gain. For section 0 at a quarter of the rate and resonance 1, ad is 1
    // and bd 2.765, so the gain is about 0.362 and the coefficients are 0, 0.446, 2 and 1.
    const double fs2 = rate * rate;
    const double ad = 4.0 * a2 * fs2 + 2.0 * a1 * rate + a0;
    const double bd = 4.0 * b2 * fs2 + 2.0 * b1 * rate + b0;
    *gain = float(ad / bd);
    float* coef = m_aCoef[section];
    coef[0] = float((2.0 * b0 - 8.0 * b2 * fs2) / bd);
    coef[1] = float((4.0 * b2 * fs2 - 2.0 * b1 * rate + b0) / bd);
    coef[2] = float((2.0 * a0 - 8.0 * a2 * fs2) / ad);
    coef[3] = float((4.0 * a2 * fs2 - 2.0 * a1 * rate + a0) / ad);
}

void DSPLowPass::updateCoefficients()
{
    const float resonance = m_aValue[kResonance];
    int rateInt = 0;
    if (outputFormat(&rateInt, nullptr, nullptr) != ZVON_OK || rateInt <= 0 || resonance < 1.0f)
        return;
    const double rate = double(float(rateInt));
    double fc = m_aValue[kCutoff];
    // The tangent in prewarp has its pole at half the rate, so the cutoff must stay below it:
    // 22000 at a rate of 22050 becomes 11015.
    if (fc >= rate / 2.0)
        fc = rate / 2.0 - 10.0;
    float k = 1.0f;
    for (int i = 0; i < 2; ++i) {
        const Section& p = m_aPrototype[i];
        double a0 = p.a0, a1 = p.a1, a2 = p.a2, b0 = p.b0, b1 = p.b1 / resonance, b2 = p.b2;
        prewarp(&a1, &a2, fc, rate);
        prewarp(&b1, &b2, fc, rate);
        float g = 1.0f;
        bilinear(a0, a1, a2, b0, b1, b2, rate, i, &g);
        if (m_aSectionGain[i] != 0.0f) {
            // The history carries the old gain: scale it so a change does not click.
            const float scale = g / m_aSectionGain[i];
            for (auto& h : m_aHistory)
                h[i] *= scale;
        }
        m_aSectionGain[i] = g;
        k *= g;
    }
    m_fK = k;
}

float DSPLowPass::step(float x, float* h) const
{
    float v = x * m_fK;
    for (int s = 0; s < 2; ++s) {
        const float* c = m_aCoef[s];
        float& h1 = h[2 * s];
        float& h2 = h[2 * s + 1];
        // The feedback part gives the new state n, and the next line adds the feed-forward part
        // from the same old history. h1 and h2 are references, so h2 must take the old h1 before n
        // replaces it.
        const float n = v - h1 * c[0] - h2 * c[1];
        v = n + h1 * c[2] + h2 * c[3];
        h2 = h1;
        h1 = n;
    }
    return v;
}

float DSPLowPass::filter(float sample, int channel)
{
    const float y = step(sample + m_fFilterDC, m_aHistory[channel]);
    // The sign flips on every call, whichever channel the call is for, so the tiny offset does not
    // build up in one direction.
    m_fFilterDC = -m_fFilterDC;
    return y;
}

ZVON_RESULT DSPLowPass::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    // When startBlock answers false, no filtering is left to do for this block.
    if (!startBlock(in, out, length, inchannels))
        return ZVON_OK;
    auto fast = [&](int c, float x) { return step(x, m_aHistory[c]); };
    // The general path's filter() adds its own offset; the sample arrives with the block's.
    float unused = 0.0f;
    auto general = [&](int c, float x) { return filter(x, c); };
    filterBlock(in, out, length, inchannels, m_fDC, fast, unused, general);
    return ZVON_OK;
}

} // namespace ZVON
