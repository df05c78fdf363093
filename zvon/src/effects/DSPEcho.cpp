// "ZVON Echo".
#include "effects/DSPEcho.h"

#include "MemoryTracker.h"

#include <algorithm>

namespace ZVON {

namespace {
// Mixes the input with what was stored one delay earlier, and stores the input plus the decayed
// echo for the next round. Parameter calls only record the wanted values; the block routine copies
// them into the "used" set and rebuilds the line when delay or channel count differ. The line's
// length is the delay itself, so one position serves for both reading and writing. Channels that
// are switched off bypass the line, and blocks it cannot hold are copied through.
const ZVON_DSP_PARAMETER_RECORD kEchoParameters[5] = {
    {1.0f, 5000.0f, 500.0f, "Delay", "ms", "Echo delay in ms.  10  to 5000.  Default = 500."},
    {0.0f, 1.0f, 0.5f, "Decay", "%",
     "Echo decay per delay.  0 to 1.  1.0 = No decay, 0.0 = total decay.  Default = 0.5."},
    {0.0f, 16.0f, 0.0f, "Max channels", "channels",
     "Maximum channels supported.  0 to 16.  0 = same as zvon's default output polyphony, 1 = mono, 2 = stereo etc.  "
     "Default = 0.  It is suggested to leave at 0!"},
    {0.0f, 1.0f, 1.0f, "Drymix", "%", "Volume of original signal to pass to output.  0.0 to 1.0. Default = 1.0."},
    {0.0f, 1.0f, 1.0f, "Wetmix", "%", "Volume of echo delay signal to pass to output.  0.0 to 1.0. Default = 1.0."},
};

// Clamps before converting, since a float outside the range of int16_t has no defined conversion.
// The fraction is cut off towards zero.
int16_t toLine(float v)
{
    if (v > 1.0f)
        return 32767;
    if (v < -1.0f)
        return -32768;
    return int16_t(v * 32767.0f);
}
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPEcho::getDescriptionEx()
{
    return describeUnit("ZVON Echo", kEchoParameters, kRelease | kReset | kMemoryUsed);
}

ZVON_RESULT DSPEcho::getMemoryUsedCallback(ZVON_DSP_STATE* state, MemoryTracker* tracker)
{
    DSPEcho* unit = unitOf(state);
    return unit ? unit->getMemoryUsedImpl(tracker) : ZVON_ERR_INVALID_PARAM;
}

ZVON_RESULT DSPEcho::getMemoryUsedImpl(MemoryTracker* tracker)
{
    if (!tracker) {
        m_bCounted = false;
        return ZVON_OK;
    }
    if (m_bCounted)
        return ZVON_OK;
    // Set before the base class counts, because that count comes back into this method and would
    // add the line again. A call with a null tracker clears the flag and so opens the next count.
    m_bCounted = true;
    if (m_oLine.pMemory)
        tracker->add(kMemoryCategory, m_oLine.nBytes + kLineAlignment);
    return DSPEffect::getMemoryUsedImpl(tracker);
}

ZVON_RESULT DSPEcho::createInternal()
{
    m_nLastMask = 0xFFFF;
    ZVON_RESULT r = applyDefaults(true);
    if (r != ZVON_OK)
        return r;
    // buildLine reads the used values, not the set ones, so they must be copied before it runs.
    m_fDelayUsed = m_fDelay;
    m_fDecayUsed = m_fDecay;
    m_fDryUsed = m_fDry;
    m_fWetUsed = m_fWet;
    m_nChannelsUsed = m_nChannels;
    return buildLine();
}

ZVON_RESULT DSPEcho::releaseInternal()
{
    m_oLine.release();
    return ZVON_OK;
}

ZVON_RESULT DSPEcho::resetInternal()
{
    m_oLine.clear();
    return ZVON_OK;
}

ZVON_RESULT DSPEcho::buildLine()
{
    int rate = 0;
    ZVON_RESULT r = outputFormat(&rate, nullptr, nullptr);
    if (r != ZVON_OK)
        return r;
    // The old line goes first, so a failure further down leaves no line; the next block sees that
    // and tries to build again.
    releaseInternal();
    // Frames in one delay: 48000 Hz * 500 ms / 1000 = 24000, which for stereo takes 96000 bytes.
    const unsigned int length = unsigned(int(float(rate) * m_fDelayUsed)) / 1000u;
    const int channels = m_nChannelsUsed > 0 ? m_nChannelsUsed : 1;
    const size_t bytes = size_t(length) * size_t(channels) * sizeof(int16_t);
    // A line of no frames must not reach readInternal: each run there would be 0 frames long and
    // its loop would never end.
    if (length == 0)
        return ZVON_ERR_MEMORY;
    r = m_oLine.allocate(bytes, kLineAlignment);
    if (r != ZVON_OK)
        return r;
    m_oLine.nLength = length;
    m_nLineChannels = channels;
    return ZVON_OK;
}

ZVON_RESULT DSPEcho::setParameterInternal(int index, float value)
{
    int outputChannels = 0;
    const ZVON_RESULT r = outputFormat(nullptr, &outputChannels, nullptr);
    if (r != ZVON_OK)
        return r;
    switch (index) {
    case 0: m_fDelay = value; break;
    case 1: m_fDecay = value; break;
    case 2: m_nMaxChannels = int(value); break;
    case 3: m_fDry = value; break;
    case 4: m_fWet = value; break;
    default: break;
    }
    // Worked out again on each call, whatever the index, so with max channels at 0 the count
    // follows the output format as of the latest parameter set.
    m_nChannels = m_nMaxChannels != 0 ? m_nMaxChannels : outputChannels;
    return ZVON_OK;
}

ZVON_RESULT DSPEcho::getParameterInternal(int index, float* value, char* text)
{
    switch (index) {
    case 0:
        reportParameter(value, m_fDelay, text, "%.02f", double(m_fDelay));
        break;
    case 1:
    case 3:
    case 4: {
        const float v = index == 1 ? m_fDecay : index == 3 ? m_fDry : m_fWet;
        reportParameter(value, v, text, "%.1f", double(v * 100.0f));
        break;
    }
    case 2:
        reportParameter(value, float(m_nMaxChannels), text, "%d", m_nMaxChannels);
        break;
    default: break;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPEcho::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out)
        return ZVON_OK;
    // Compared before the used values are overwritten below, or a change would go unnoticed. Decay
    // and mix changes keep the line; a rebuild starts from silence and drops the echoes still in
    // it.
    const bool rebuild = !m_oLine.pLine || m_fDelay != m_fDelayUsed || m_nChannels != m_nChannelsUsed;
    m_nChannelsUsed = m_nChannels;
    m_fDelayUsed = m_fDelay;
    m_fDecayUsed = m_fDecay;
    m_fDryUsed = m_fDry;
    m_fWetUsed = m_fWet;
    if (rebuild) {
        const ZVON_RESULT r = buildLine();
        if (r != ZVON_OK)
            return r;
    }
    // Channels switched on or off start with an empty column. Input wider than the line passes
    // through below without touching it (its frames are only as wide as the line's channel
    // count): the change is seen by the next block the line takes.
    const unsigned short mask = speakerMask();
    const unsigned short changed = mask ^ m_nLastMask;
    if (inchannels <= m_nLineChannels || !m_oLine.pLine) {
        // A mask going from 0x3 to 0x1 gives 0x2, so column 1 is wiped; otherwise its old sound
        // would be heard when the channel comes back on.
        if (changed && m_oLine.pLine)
            m_oLine.silenceColumns(changed, inchannels);
        m_nLastMask = mask;
    }

    // The line holds m_nLineChannels columns; wider input is passed through untouched.
    if (passedThrough(in, out, length, inchannels,
                      m_nChannelsUsed >= inchannels && m_nLineChannels >= inchannels && m_oLine.pLine))
        return ZVON_OK;
    const float decay = m_fDecayUsed, dry = m_fDryUsed, wet = m_fWetUsed;
    const bool all = allEnabled(inchannels);
    unsigned int done = 0;
    while (done < length) {
        // A run stops at the line's end: with 24000 frames, position 23500 and a block of 1024,
        // the runs are 500 and 524. A block longer than the delay goes round the line several
        // times and hears its own echoes.
        const unsigned int run = std::min(length - done, m_oLine.nLength - m_oLine.nPosition);
        for (unsigned int f = 0; f < run; ++f) {
            const size_t io = size_t(done + f) * size_t(inchannels);
            // Frames are packed to the input's width, so input narrower than the line uses only
            // the front part of the memory.
            int16_t* line = m_oLine.pLine + size_t(m_oLine.nPosition + f) * size_t(inchannels);
            for (int c = 0; c < inchannels; ++c) {
                const float x = in[io + size_t(c)];
                if (!all && !enabled(c)) {
                    out[io + size_t(c)] = x;
                    continue;
                }
                const float e = float(line[c]) * 0.00003051851f;
                out[io + size_t(c)] = e * wet + x * dry;
                // The line takes the input and the decayed echo but neither mix factor, so dry and
                // wet never alter later repeats. With decay 0.5 a click of 0.8 returns at 0.8,
                // 0.4, 0.2.
                line[c] = toLine(x + decay * e);
            }
        }
        done += run;
        m_oLine.nPosition += run;
        if (m_oLine.nPosition >= m_oLine.nLength)
            m_oLine.nPosition = 0;
    }
    return ZVON_OK;
}

} // namespace ZVON
