// "ZVON Flange".
#include "effects/DSPFlange.h"

#include <algorithm>

namespace ZVON {

namespace {
// Mixes the dry signal with a copy read from a short 16-bit delay line at a moving, interpolated
// position. Setting the depth resizes the part of the line in use, and setting any parameter
// passes the rate on to the line. For each block the read takes the line's length and the mix
// values once, then runs frame by frame, with m_fTap carrying the tap position from one block to
// the next.
const ZVON_DSP_PARAMETER_RECORD kFlangeParameters[4] = {
    {0.0f, 1.0f, 0.45f, "Drymix", "%", "Volume of original signal to pass to output.  0.0 to 1.0. Default = 0.45."},
    {0.0f, 1.0f, 0.55f, "Wetmix", "%", "Volume of flange signal to pass to output.  0.0 to 1.0. Default = 0.55."},
    {0.01f, 1.0f, 1.0f, "Depth", "", "Flange depth.  0.01 to 1.0.  Default = 1.0."},
    {0.0f, 20.0f, 0.1f, "Rate", "hz", "Flange speed in hz.  0.0 to 20.0.  Default = 0.1."},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPFlange::getDescriptionEx()
{
    return describeUnit("ZVON Flange", kFlangeParameters, kRelease | kReset);
}

ZVON_RESULT DSPFlange::createInternal()
{
    // The full depth of 1.0 uses 10 ms, a quarter of the 40 ms asked for here.
    return createLine(40.0f, false);
}

ZVON_RESULT DSPFlange::setParameterInternal(int index, float value)
{
    lockDSP();
    switch (index) {
    case 0: m_fDry = value; break;
    case 1: m_fWet = value; break;
    case 2:
        // Only a real change resizes the line. m_fDepth starts at -1, so the first depth set
        // always gets through. At a line rate of 48000, depth 0.5 gives 48000 * 0.5 * 10 / 1000 =
        // 240 frames.
        if (value != m_fDepth) {
            m_fDepth = value;
            m_oLine.resize(unsigned(int(float(m_oLine.nRate) * value * 10.0f / 1000.0f)));
        }
        break;
    case 3: m_fRate = value; break;
    default: break;
    }
    m_oLine.setSpeed(m_fRate);
    unlockDSP();
    return ZVON_OK;
}

ZVON_RESULT DSPFlange::getParameterInternal(int index, float* value, char* text)
{
    switch (index) {
    case 0:
    case 1: {
        // The value is reported as stored, 0 to 1, but the text as a percentage: 0.45 reads
        // "45.0".
        const float v = index == 0 ? m_fDry : m_fWet;
        reportParameter(value, v, text, "%.1f", double(v * 100.0f));
        break;
    }
    case 2:
    case 3: {
        const float v = index == 2 ? m_fDepth : m_fRate;
        reportParameter(value, v, text, "%.02f", double(v));
        break;
    }
    default: break;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPFlange::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out)
        return ZVON_OK;
    // Wider input than the line was sized for passes unchanged.
    DSPModulatedDelay& line = m_oLine;
    if (passedThrough(in, out, length, inchannels, line.pLine && inchannels <= line.nLineChannels))
        return ZVON_OK;
    const unsigned int L = line.nLength;
    const float depth = m_fDepth, dry = m_fDry, wet = m_fWet;
    const size_t width = size_t(inchannels);
    size_t at = 0;
    float frac = 0.0f;
    // The tap moves between 0 and depth * (L - 1) frames as the cosine goes from -1 to 1, so with
    // depth 1.0 and 480 frames it stays within 0 to 479.
    runFrames(
        in, out, length, inchannels, [&] { line.tap(m_fTap, width, at, frac); },
        [&](int c, float x, int16_t* write) {
            const float l0 = float(line.pLine[at + size_t(c)]);
            // The next frame lies one width further on, so at + width must still be inside the
            // line's memory. With frac 0.25 the wet sample is a quarter of this one and three
            // quarters of l0.
            const float l1 = float(line.pLine[at + width + size_t(c)]);
            // Full scale 1.0 becomes 32768, which int16_t cannot hold, so it is clamped to 32767.
            // Only the stored copy is clamped; the dry part uses x as it came.
            write[c] = int16_t(std::clamp(x * 32768.0f, -32768.0f, 32767.0f));
            return (l1 / 32768.0f * frac + l0 / 32768.0f * (1.0f - frac)) * wet + x * dry;
        },
        [](int) { return true; },
        [&](float phase) { m_fTap = depth * 0.5f * (line.oCosine.cosine(phase - 0.25f) + 1.0f) * float(L - 1); });
    return ZVON_OK;
}

} // namespace ZVON
