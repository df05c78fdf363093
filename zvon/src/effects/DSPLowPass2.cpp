// "ZVON IT Lowpass".
#include "effects/DSPLowPass2.h"

#include "DSPGraph.h"
#include "StateSink.h"

#include <cmath>
#include <cstring>

namespace ZVON {

namespace {
// Computes a two-pole recursive low-pass in which each output is built from the input and the last
// two outputs. prepareRead does everything up to the stereo case: it follows the targets, handles
// bypass and silence, and filters mono and mixed layouts itself. When stereo work is left, the
// state is copied into a lane, run through a kernel and copied back. readInternal does this for
// one unit, while readBatch gathers the lanes of many units into one kernel call.
const ZVON_DSP_PARAMETER_RECORD kLowPass2Parameters[2] = {
    {1.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Lowpass cutoff frequency in hz.  1.0 to 22000.0.  Default = 5000.0"},
    {1.0f, 127.0f, 1.0f, "Resonance", "", "Lowpass resonance Q value. 0.0 to 127.0.  Default = 1.0"},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPLowPass2::getDescriptionEx()
{
    return describeUnit("ZVON IT Lowpass", kLowPass2Parameters, kReset | kMemoryUsed);
}

ZVON_RESULT DSPLowPass2::resetInternal()
{
    std::memset(m_aHistory, 0, sizeof(m_aHistory));
    return ZVON_OK;
}

bool DSPLowPass2::addState(StateSink& sink) const
{
    // Together with the input, these values decide the samples still to come, so a new member that
    // affects the output has to be added here too.
    sink.append(m_aHistory, sizeof(m_aHistory));
    sink.append(m_aValue, sizeof(m_aValue));
    sink.append(m_aTarget, sizeof(m_aTarget));
    sink.add(m_fFG, m_fFB0, m_fFB1, m_fDC);
    return true;
}

void DSPLowPass2::updateCoefficients()
{
    int rate = 0;
    if (outputFormat(&rate, nullptr, nullptr) != ZVON_OK || rate <= 0)
        return;
    const float w = m_aValue[kCutoff] * 6.2831855f / float(rate);
    // Each step of resonance lowers the damping by 0.1875 dB: 1 gives about 0.979 and 127 about
    // 0.064.
    const float damp = float(std::pow(10.0, double(m_aValue[kResonance]) * -0.1875 / 20.0));
    // The term is positive only once damp falls below 0.5, at a resonance just above 32, and the
    // cap of 2 matters only there.
    float d = std::fmin((1.0f - 2.0f * damp) * w, 2.0f);
    d = (2.0f * damp - d) / w;
    const float e = (1.0f / w) * (1.0f / w);
    // The three coefficients add up to 1 before any snapping, so a constant input passes at its
    // own level. At 5000 Hz, a rate of 48000 and resonance 1 they are about 0.137, 1.183 and
    // -0.321.
    m_fFG = 1.0f / (1.0f + d + e);
    if (m_fFG < 0.00001f)
        m_fFG = 0.0f;
    m_fFB0 = (d + 2.0f * e) / (1.0f + d + e);
    m_fFB1 = -e / (1.0f + d + e);
    // At very low cutoffs the coefficients are snapped to exact values that prepareRead can
    // compare with. A cutoff of 1 Hz at 48000 ends as 0, 2 and -1, which is treated as silence.
    if (m_fFB0 > 1.999f && m_fFB1 < -0.999f) {
        m_fFB0 = 2.0f;
        m_fFB1 = -1.0f;
    }
}

bool DSPLowPass2::atRest(int channels) const
{
    for (int c = 0; c < channels; ++c) {
        if (std::fabs(m_aHistory[c].y1) >= kRest || std::fabs(m_aHistory[c].y2) >= kRest)
            return false;
    }
    return true;
}

bool DSPLowPass2::isSilent(const float* in, size_t samples)
{
    for (size_t i = 0; i < samples; ++i) {
        // Negative zero also counts as silent, and the first other sample ends the scan.
        if (in[i] != 0.0f)
            return false;
    }
    return true;
}

DSPLowPass2::Read DSPLowPass2::prepareRead(float* in, float* out, unsigned int length, int inchannels,
                                           bool silentInput)
{
    if (!in || !out)
        return Read::kDone;
    // Comes before the bypass and silence tests, so the coefficients are current whichever way the
    // block goes.
    followTargets();
    const size_t samples = size_t(length) * size_t(inchannels);
    if (!anyEnabled(inchannels)) {
        if (silentInput)
            return Read::kSilence;
        copyBlock(in, out, length, inchannels);
        return Read::kDone;
    }
    // With these values the recursion ignores its input and would carry on any slope left in the
    // history, so the history is cleared and the output is silence.
    if (m_fFG == 0.0f && m_fFB0 == 2.0f && m_fFB1 == -1.0f) {
        for (int c = 0; c < inchannels && c < kMaxChannels; ++c)
            m_aHistory[c] = History{};
        if (silentInput)
            return Read::kSilence;
        std::memset(out, 0, samples * sizeof(float));
        return Read::kDone;
    }
    const float fg = m_fFG, fb0 = m_fFB0, fb1 = m_fFB1;
    if (allEnabled(inchannels) && (inchannels == 1 || inchannels == 2)) {
        // A filter at rest (its history below -300 dB) given silence stays silent: a voice's
        // filter waiting for its next note costs a scan of its input, nothing where its voice
        // gave nothing. The offset keeps its phase, as if the frames had been filtered.
        if (atRest(inchannels) && (silentInput || isSilent(in, samples))) {
            for (int c = 0; c < inchannels; ++c)
                m_aHistory[c] = History{};
            // The sign flips once per frame, so only an odd number of frames leaves it changed.
            if (length & 1)
                m_fDC = -m_fDC;
            if (silentInput)
                return Read::kSilence;
            std::memset(out, 0, samples * sizeof(float));
            return Read::kDone;
        }
        // With silentInput the block holds no samples yet, so it must be zeroed before a filter
        // reads it.
        if (silentInput)
            std::memset(in, 0, samples * sizeof(float));
        if (inchannels == 2)
            return Read::kStereo;  // the stereo kernel, alone or beside other units
        // The history in registers: the same arithmetic as step() below, frame by frame.
        float dc = m_fDC;
        float l1 = m_aHistory[0].y1, l2 = m_aHistory[0].y2;
        for (unsigned int f = 0; f < length; ++f) {
            const float y = fg * (in[f] + dc) + fb0 * l1 + fb1 * l2;
            l2 = l1;
            l1 = y;
            out[f] = y;
            dc = -dc;
        }
        m_aHistory[0] = History{l1, l2};
        m_fDC = dc;
        return Read::kDone;
    }
    if (silentInput)
        std::memset(in, 0, samples * sizeof(float));
    auto step = [&](int c, float x) {
        History& h = m_aHistory[c];
        const float y = fg * x + fb0 * h.y1 + fb1 * h.y2;
        h.y2 = h.y1;
        h.y1 = y;
        return y;
    };
    // Reached when some but not all channels are enabled, or with more than two channels. Both
    // paths share one step and one offset, so the phase carries on between them.
    filterBlock(in, out, length, inchannels, m_fDC, step, m_fDC, step);
    return Read::kDone;
}

ZVON_LOWPASS_LANE DSPLowPass2::stereoLane(const float* in, float* out) const
{
    return ZVON_LOWPASS_LANE{in, out, m_fFG, m_fFB0, m_fFB1, m_fDC,
                             m_aHistory[0].y1, m_aHistory[0].y2, m_aHistory[1].y1, m_aHistory[1].y2};
}

void DSPLowPass2::keepLane(const ZVON_LOWPASS_LANE& lane)
{
    // Only the offset and the history come back; the coefficients in the lane are the unit's own.
    m_fDC = lane.dc;
    m_aHistory[0] = History{lane.l1, lane.l2};
    m_aHistory[1] = History{lane.r1, lane.r2};
}

ZVON_RESULT DSPLowPass2::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    // The caller's block is already filled, hence false, so kSilence cannot come back here.
    if (prepareRead(in, out, length, inchannels, false) == Read::kStereo) {
        ZVON_LOWPASS_LANE lane = stereoLane(in, out);
        ZVON_DSP_LowPass2_Stereo_Plain(&lane, 1, length);
        keepLane(lane);
    }
    return ZVON_OK;
}

void DSPLowPass2::readBatch(DSPI* const* units, float* const* blocks, const int* channels, bool* silence,
                            int count, unsigned int frames)
{
    ZVON_LOWPASS_LANE lanes[DSPGraph::kBatchUnits];
    DSPLowPass2* owners[DSPGraph::kBatchUnits];
    int n = 0;
    for (int j = 0; j < count && j < DSPGraph::kBatchUnits; ++j) {
        // Every unit must be a DSPLowPass2, and none may appear twice: lanes hold copies of the
        // state, and the second write-back would undo the first.
        auto* unit = static_cast<DSPLowPass2*>(units[j]);
        const Read read = unit->prepareRead(blocks[j], blocks[j], frames, channels[j], silence[j]);
        // The flag changes its meaning here, from silent input to silent output.
        silence[j] = read == Read::kSilence;
        if (read == Read::kStereo) {
            lanes[n] = unit->stereoLane(blocks[j], blocks[j]);
            // Only stereo units take a lane, so lane numbers can fall behind unit numbers, and
            // owners leads each lane back to its unit.
            owners[n++] = unit;
        }
    }
    ZVON_DSP_LowPass2_Stereo_SIMD(lanes, n, frames);
    // The state has to be back in its unit before keepFinite runs below.
    for (int k = 0; k < n; ++k)
        owners[k]->keepLane(lanes[k]);
    // What the read callback does after each unit's block, for each of them.
    for (int j = 0; j < count && j < DSPGraph::kBatchUnits; ++j) {
        // A silent unit's block was never written, so there are no samples in it to look at.
        if (!silence[j])
            static_cast<DSPLowPass2*>(units[j])->keepFinite(blocks[j], frames, channels[j]);
    }
}

} // namespace ZVON
