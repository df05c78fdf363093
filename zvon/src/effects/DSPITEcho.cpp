// "ZVON IT Echo".
#include "effects/DSPITEcho.h"

#include <algorithm>

namespace ZVON {

namespace {
// Echoes the first two channels separately, each through its own circular float line that feeds
// back into itself. Setting a parameter stores it and, under the DSP lock, rebuilds a side's line
// when its delay changed or it has no memory. The read first silences a side whose speaker bit has
// changed, then filters the enabled sides and copies the rest.
const ZVON_DSP_PARAMETER_RECORD kITEchoParameters[5] = {
    {0.0f, 100.0f, 50.0f, "WetDryMix", "",
     "Ratio of wet (processed) signal to dry (unprocessed) signal. Must be in the range from 0.0 through 100.0 (all "
     "wet). The default value is 50."},
    {0.0f, 100.0f, 50.0f, "Feedback", "%",
     "Percentage of output fed back into input, in the range from 0.0 through 100.0. The default value is 50."},
    {1.0f, 2000.0f, 500.0f, "LeftDelay", "ms",
     "Delay for left channel, in milliseconds, in the range from 1.0 through 2000.0. The default value is 500 ms."},
    {1.0f, 2000.0f, 500.0f, "RightDelay", "ms",
     "Delay for right channel, in milliseconds, in the range from 1.0 through 2000.0. The default value is 500 ms."},
    {0.0f, 1.0f, 0.0f, "PanDelay", "",
     "Value that specifies whether to swap left and right delays with each successive echo. The default value is "
     "zero, meaning no swap. Possible values are defined as 0.0 (equivalent to FALSE) and 1.0 (equivalent to TRUE)."},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPITEcho::getDescriptionEx()
{
    return describeUnit("ZVON IT Echo", kITEchoParameters, kRelease | kReset);
}

ZVON_RESULT DSPITEcho::createInternal()
{
    // Starting with all bits set means that the first read sees a change only on sides whose
    // speaker bit is off.
    m_nLastMask = 0xFFFF;
    return applyDefaults(true);
}

ZVON_RESULT DSPITEcho::releaseInternal()
{
    m_aSide[0].release();
    m_aSide[1].release();
    return ZVON_OK;
}

ZVON_RESULT DSPITEcho::resetInternal()
{
    for (DSPDelayLine<float>& side : m_aSide)
        side.clear();
    return ZVON_OK;
}

ZVON_RESULT DSPITEcho::setParameterInternal(int index, float value)
{
    int rate = 0;
    ZVON_RESULT r = outputFormat(&rate, nullptr, nullptr);
    // The delay lengths depend on the output rate, so without a format the call fails before
    // anything is stored.
    if (r != ZVON_OK)
        return r;
    m_nRate = rate;
    lockDSP();
    // The old delays tell the loop below which side changed, so a new mix or feedback value leaves
    // running echoes alone.
    const float before[2] = {m_aDelay[0], m_aDelay[1]};
    switch (index) {
    case 0: m_fMix = value / 100.0f; break;
    case 1: m_fFeedback = value / 100.0f; break;
    case 2: m_aDelay[0] = value; break;
    case 3: m_aDelay[1] = value; break;
    case 4: m_bPanDelay = value >= 0.5f; break;
    default: break;
    }
    bool rebuilt = false;
    r = ZVON_OK;
    for (int s = 0; s < 2; ++s) {
        DSPDelayLine<float>& side = m_aSide[s];
        // A side with a nonzero delay but no memory falls through and is built again on any set
        // call, for example after an allocation that failed.
        if (m_aDelay[s] == before[s] && side.pMemory)
            continue;
        if (m_aDelay[s] == before[s] && side.nLength == 0 && m_aDelay[s] == 0.0f)
            continue;  // still no delay set: nothing to build
        side.release();
        rebuilt = true;
        // The product is truncated to whole units before the division: 44100 * 500 ms = 22050000,
        // and / 1000 gives 22050 frames. At 48000 and 2000 ms it is 96000000, which still fits an
        // int.
        const unsigned int length = unsigned(int(float(rate) * m_aDelay[s])) / 1000u;
        if (length == 0)
            continue;  // a zero-length line is never read or written
        r = side.allocate(size_t(length) * sizeof(float), 0);
        // Leaves the loop rather than the method, so that the lock is released below.
        if (r != ZVON_OK)
            break;
        side.nLength = length;
    }
    // Clears both lines, so a new delay on one side also empties the echo of the other.
    if (rebuilt && r == ZVON_OK)
        resetInternal();
    unlockDSP();
    return r;
}

ZVON_RESULT DSPITEcho::getParameterInternal(int index, float* value, char* text)
{
    switch (index) {
    case 0:
    case 1: {
        const float v = (index == 0 ? m_fMix : m_fFeedback) * 100.0f;
        reportParameter(value, v, text, "%.1f", double(v));
        break;
    }
    case 2:
    case 3: reportParameter(value, m_aDelay[index - 2], text, "%.02f", double(m_aDelay[index - 2])); break;
    case 4: reportParameter(value, m_bPanDelay ? 1.0f : 0.0f, text, "%s", m_bPanDelay ? "on" : "off"); break;
    default: break;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPITEcho::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out)
        return ZVON_OK;
    const int sides = std::min(inchannels, 2);
    const unsigned short mask = speakerMask();
    for (int s = 0; s < sides; ++s) {
        // The exclusive or marks the bits that differ: 0xFFFE after 0xFFFF gives 1, so only side 0
        // is silenced. Turning a speaker on or off thus never replays an old echo.
        if ((mask ^ m_nLastMask) >> s & 1)
            m_aSide[s].silence();
    }
    m_nLastMask = mask;
    // With more than two channels the whole block is copied first, and the loop below then
    // overwrites channels 0 and 1 alone.
    if (!anyEnabled(sides) || inchannels > 2)
        copyBlock(in, out, length, inchannels);
    if (!anyEnabled(sides))
        return ZVON_OK;
    const float mix = m_fMix, feedback = m_fFeedback;
    for (int s = 0; s < sides; ++s) {
        DSPDelayLine<float>& side = m_aSide[s];
        if (!enabled(s) || !side.pLine || side.nLength == 0) {
            copyChannel(in, out, length, inchannels, s);
            continue;
        }
        for (unsigned int f = 0; f < length; ++f) {
            const size_t i = size_t(f) * size_t(inchannels) + size_t(s);
            const float x = in[i];
            // The slot holds what was written nLength frames ago, so it must be read before it is
            // overwritten. With mix and feedback at 0.5, a single 1.0 gives 0.5 at once, then 0.5
            // one delay later, then 0.25. Keeping x in a local lets in and out be the same block.
            const float d = side.pLine[side.nPosition];
            out[i] = mix * d + (1.0f - mix) * x;
            side.pLine[side.nPosition] = x + d * feedback;
            if (++side.nPosition >= side.nLength)
                side.nPosition = 0;
        }
    }
    return ZVON_OK;
}

} // namespace ZVON
