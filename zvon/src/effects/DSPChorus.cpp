// "ZVON Chorus".
#include "effects/DSPChorus.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

namespace {
// Row order is the parameter index that the switches in setParameterInternal and
// getParameterInternal use, so reordering rows means changing both.
const ZVON_DSP_PARAMETER_RECORD kChorusParameters[8] = {
    {0.0f, 1.0f, 0.5f, "Dry mix", "", "Volume of original signal to pass to output.  0.0 to 1.0. Default = 0.5."},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 1", "", "Volume of 1st chorus tap.  0.0 to 1.0.  Default = 0.5."},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 2", "",
     "Volume of 2nd chorus tap. This tap is 90 degrees out of phase of the first tap.  0.0 to 1.0.  Default = 0.5."},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 3", "",
     "Volume of 3rd chorus tap. This tap is 90 degrees out of phase of the second tap.  0.0 to 1.0.  Default = 0.5."},
    {0.0f, 100.0f, 40.0f, "Delay", "ms", "Chorus delay in ms.  0.1 to 100.0.  Default = 40.0 ms."},
    {0.0f, 20.0f, 0.8f, "Rate", "hz", "Chorus modulation rate in hz.  0.0 to 20.0.  Default = 0.8 hz."},
    {0.0f, 1.0f, 0.03f, "Depth", "", "Chorus modulation depth.  0.0 to 1.0.  Default = 0.03."},
    {0.0f, 1.0f, 0.0f, "Feedback", "",
     "Chorus feedback.  Controls how much of the wet signal gets fed back into the chorus buffer.  0.0 to 1.0.  "
     "Default = 0.0."},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPChorus::getDescriptionEx()
{
    return describeUnit("ZVON Chorus", kChorusParameters, kRelease | kReset);
}

ZVON_RESULT DSPChorus::createInternal()
{
    // With all bits set, the first block sees every disabled channel as a change and silences its
    // column.
    m_nLastMask = 0xFFFF;
    // 200 is twice the largest Delay, 100 ms, matching the doubling in setParameterInternal.
    return createLine(200.0f, true);
}

ZVON_RESULT DSPChorus::setParameterInternal(int index, float value)
{
    lockDSP();
    switch (index) {
    case 0: m_fDry = value; break;
    case 1:
    case 2:
    case 3: m_aTap[index - 1] = value; break;
    case 4:
        if (value != m_fDelay) {
            m_fDelay = value;
            // The line is twice the delay because the taps sweep upward from its middle: 40 ms at
            // 48000 Hz is 1920 samples, so 3840 are asked for.
            m_oLine.resize(2u * unsigned(int(value * float(m_oLine.nRate) / 1000.0f)));
        }
        break;
    case 5: m_fRate = value; break;
    case 6: m_fDepth = value; break;
    case 7: m_fFeedback = value; break;
    // An unknown index changes no parameter and still returns ZVON_OK.
    default: break;
    }
    m_oLine.setSpeed(m_fRate);
    unlockDSP();
    return ZVON_OK;
}

ZVON_RESULT DSPChorus::getParameterInternal(int index, float* value, char* text)
{
    float v = 0.0f;
    switch (index) {
    case 0: v = m_fDry; break;
    case 1:
    case 2:
    case 3: v = m_aTap[index - 1]; break;
    case 4: v = m_fDelay; break;
    case 5: v = m_fRate; break;
    case 6: v = m_fDepth; break;
    case 7: v = m_fFeedback; break;
    // An unknown index leaves value and text untouched.
    default: return ZVON_OK;
    }
    reportParameter(value, v, text, "%.02f", double(v));
    return ZVON_OK;
}

ZVON_RESULT DSPChorus::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out)
        return ZVON_OK;
    DSPModulatedDelay& line = m_oLine;
    const unsigned int L = line.nLength;
    const unsigned short mask = speakerMask();
    const bool fits = line.pLine && inchannels <= line.nLineChannels;
    // The XOR picks the channels switched on or off since the last block, whose columns may hold
    // old sound. Columns exist for nLineChannels channels, hence the check on fits.
    if (fits)
        line.silenceColumns(mask ^ m_nLastMask, inchannels);
    m_nLastMask = mask;
    // Wider input than the line was sized for passes unchanged.
    if (passedThrough(in, out, length, inchannels, fits))
        return ZVON_OK;
    const float dry = m_fDry, depth = m_fDepth;
    // What goes round the line is the sum of the three taps times the feedback: kept below 1
    // (kDelayLoopGainLimit), so that the line dies away once the input ends.
    const float tapSum = m_aTap[0] + m_aTap[1] + m_aTap[2];
    // With taps of 0.5 each the sum is 1.5, so a feedback of 1 becomes the limit / 1.5. A zero sum
    // takes the other branch and is not divided by.
    const float feedback =
        m_fFeedback * tapSum > kDelayLoopGainLimit ? kDelayLoopGainLimit / tapSum : m_fFeedback;
    const size_t width = size_t(inchannels);
    size_t at[3] = {};
    float frac[3] = {};
    runFrames(
        in, out, length, inchannels,
        [&] {
            for (int k = 0; k < 3; ++k)
                line.tap(m_aTapPosition[k], width, at[k], frac[k]);
        },
        [&](int c, float x, int16_t* write) {
            float v[3];
            for (int k = 0; k < 3; ++k) {
                const int16_t* p = line.pLine + at[k] + size_t(c);
                // Linear interpolation between neighbouring frames: samples are interleaved, so
                // p[width] is the same channel one frame on.
                v[k] = frac[k] * float(p[width]) + (1.0f - frac[k]) * float(p[0]);
            }
            // The line holds 16-bit samples, so the input is scaled up to match the taps.
            const float s = v[0] * m_aTap[0] + x * dry * 32768.0f + v[1] * m_aTap[1] + v[2] * m_aTap[2];
            // Clamped because converting an out-of-range float to int16_t is undefined. The
            // returned output is not clamped.
            const float stored = std::clamp(s * feedback + x * 32767.0f, -32768.0f, 32767.0f);
            write[c] = int16_t(stored);
            return s / 32767.0f;
        },
        [&](int c) { return enabled(c); },
        [&](float phase) {
            // Each tap swings between L/2 and L/2 + L * depth, a quarter turn apart from the next.
            // With L = 3840 and depth 0.03, span is 57.6 and the range 1920 to 2035.2 samples.
            const float half = float(L / 2u);
            const float span = float(L) * depth / 2.0f;
            m_aTapPosition[0] = half + span * (line.oCosine.cosine(phase - 0.25f) + 1.0f);
            m_aTapPosition[1] = half + span * (line.oCosine.cosine(phase) + 1.0f);
            m_aTapPosition[2] = half + span * (line.oCosine.cosine(phase + 0.25f) + 1.0f);
        });
    return ZVON_OK;
}

} // namespace ZVON
