// "ZVON Normalize".
#include "effects/DSPNormalize.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

namespace {
// Follows the loudest enabled channel with a held peak and multiplies the enabled channels by its
// inverse. The parameters set how fast the peak falls, how low it may go and the highest gain.
// readInternal carries the peak from block to block in m_fPeak, which creation and reset put back
// to 1, so the gain starts low and rises as the peak decays.
const ZVON_DSP_PARAMETER_RECORD kNormalizeParameters[3] = {
    {0.0f, 20000.0f, 5000.0f, "Fade in time", "seconds",
     "Time to ramp the silence to full in ms.  0.0 to 20000.0. Default = 5000.0."},
    {0.0f, 1.0f, 0.1f, "Lowest volume", "",
     "Lower volume range threshold to ignore.  0.0 to 1.0.  Default = 0.1.  Raise higher to stop amplification of "
     "very quiet signals."},
    {0.0f, 100000.0f, 20.0f, "Maximum amp", "x",
     "Maximum amplification allowed.  1.0 to 100000.0.  Default = 20.0.  1.0 = no amplifaction, higher values allow "
     "more boost."},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPNormalize::getDescriptionEx()
{
    return describeUnit("ZVON Normalize", kNormalizeParameters, kRelease | kReset | kMemoryUsed);
}

ZVON_RESULT DSPNormalize::createInternal()
{
    m_fPeak = 1.0f;
    // The rate has to be known before the defaults are applied, since setParameterInternal divides
    // by it to get the decay.
    const ZVON_RESULT r = outputFormat(&m_nRate, nullptr, nullptr);
    if (r != ZVON_OK)
        return r;
    return applyDefaults(true);
}

ZVON_RESULT DSPNormalize::resetInternal()
{
    m_fPeak = 1.0f;
    return ZVON_OK;
}

ZVON_RESULT DSPNormalize::setParameterInternal(int index, float value)
{
    switch (index) {
    case 0: m_fFadeMs = value; break;
    case 1: m_fLowest = value; break;
    case 2: m_fMaxAmp = value; break;
    default: break;
    }
    // Recomputed on each change: 5,000 ms at 48,000 Hz lowers the peak by 1/240,000 per frame. A
    // time of 0 would divide by zero, so the decay becomes 1, a full-scale drop in one frame.
    m_fDecay = m_fFadeMs == 0.0f ? 1.0f : 1.0f / (m_fFadeMs * float(m_nRate) / 1000.0f);
    return ZVON_OK;
}

ZVON_RESULT DSPNormalize::getParameterInternal(int index, float* value, char* text)
{
    float v = 0.0f;
    switch (index) {
    case 0: v = m_fFadeMs; break;
    case 1: v = m_fLowest; break;
    case 2: v = m_fMaxAmp; break;
    default: return ZVON_OK;
    }
    reportParameter(value, v, text, "%.02f", double(v));
    return ZVON_OK;
}

ZVON_RESULT DSPNormalize::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out || passedThrough(in, out, length, inchannels))
        return ZVON_OK;
    float peak = m_fPeak;
    for (unsigned int f = 0; f < length; ++f) {
        const size_t base = size_t(f) * size_t(inchannels);
        peak -= m_fDecay;
        if (peak < m_fLowest)
            peak = m_fLowest;
        // The whole frame is scanned before any of it is written, so one gain serves all enabled
        // channels, a loud sample lowers the gain for its own frame, and in may equal out.
        for (int c = 0; c < inchannels && c < kMaxChannels; ++c) {
            if (enabled(c))
                peak = std::max(peak, std::fabs(in[base + size_t(c)]));
        }
        // A held peak of 0 (lowest volume 0 on silence) is limited by the maximum gain.
        const float gain = peak > 0.0f ? std::min(m_fMaxAmp, 1.0f / peak) : m_fMaxAmp;
        for (int c = 0; c < inchannels; ++c) {
            const float x = in[base + size_t(c)];
            out[base + size_t(c)] = enabled(c) ? x * gain : x;
        }
    }
    m_fPeak = peak;
    return ZVON_OK;
}

} // namespace ZVON
