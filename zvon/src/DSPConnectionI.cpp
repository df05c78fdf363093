// Connection levels, ramps and the mixing of one input into a destination buffer.
#include "DSPConnectionI.h"

#include "DSPI.h"
#include "DSPMixKernels.h"
#include "StateSink.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ZVON {

namespace {
// Mixes one input into a destination buffer through a matrix of gains, with a row for each output
// channel and a column for each input channel. m_pLevel holds the target gains without the overall
// volume m_fMix, m_pCurrent the gains in use with that volume multiplied in, and m_pDelta the step
// per frame. setLevels, setPan and setMix change a target and call rampTo, which computes the
// steps; mix then spends the ramp through mixAndRamp and handles the remaining frames with
// constant gains. init must run before the rest, as it gives the rows their memory.
constexpr ZVON_RESULT kNotUnity = static_cast<ZVON_RESULT>(65);
}

DSPConnectionI::DSPConnectionI()
{
    // Both list nodes store this address, so the connection must stay where it was built while
    // they are in use.
    m_oInputNode.setData(this);
    m_oOutputNode.setData(this);
}

// Carves the three tables out of the caller's block and moves memory past them, so the next user
// can continue from there. It takes 3 * rows * columns floats: 2 rows and 6 columns use 36. The
// floats are not cleared here; reset or setUnity fills them.
ZVON_RESULT DSPConnectionI::init(float*& memory, int rows, int columns)
{
    rows = std::clamp(rows, 1, kMaxRows);
    m_nRows = int16_t(rows);
    // There are at least as many columns as rows, so a full diagonal fits.
    m_nColumns = int16_t(std::max(rows, columns));
    for (int r = 0; r < kMaxRows; ++r) {
        if (r < rows) {
            m_pLevel[r] = memory;
            m_pCurrent[r] = memory + m_nColumns;
            m_pDelta[r] = memory + 2 * m_nColumns;
            memory += 3 * m_nColumns;
        } else {
            m_pLevel[r] = m_pCurrent[r] = m_pDelta[r] = nullptr;
        }
    }
    return ZVON_OK;
}

// Leaves the volume at 1 but every gain at 0, so the connection is silent until levels are set.
ZVON_RESULT DSPConnectionI::reset()
{
    m_fMix = 1.0f;
    for (int r = 0; r < m_nRows; ++r) {
        std::fill_n(m_pLevel[r], m_nColumns, 0.0f);
        std::fill_n(m_pCurrent[r], m_nColumns, 0.0f);
        std::fill_n(m_pDelta[r], m_nColumns, 0.0f);
    }
    m_nRampCount = 0;
    m_bLevelsSet = false;
    return ZVON_OK;
}

// Writes the gains in use directly, so unity applies at once without a ramp.
ZVON_RESULT DSPConnectionI::setUnity()
{
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            const float v = r == c ? 1.0f : 0.0f;
            m_pLevel[r][c] = v;
            m_pCurrent[r][c] = v;
            m_pDelta[r][c] = 0.0f;
        }
    }
    m_fMix = 1.0f;
    m_nRampCount = 0;
    return ZVON_OK;
}

// Tells apart differing channel counts, an invalid parameter, and gains that are not a plain
// pass-through, kNotUnity. Exact comparison works because setUnity stores exact ones and zeros.
ZVON_RESULT DSPConnectionI::checkUnity(int inchannels, int outchannels) const
{
    if (inchannels != outchannels)
        return ZVON_ERR_INVALID_PARAM;
    if (m_fMix != 1.0f || outchannels > m_nRows || outchannels > m_nColumns)
        return kNotUnity;
    for (int r = 0; r < outchannels; ++r)
        for (int c = 0; c < outchannels; ++c)
            if (m_pLevel[r][c] != (r == c ? 1.0f : 0.0f))
                return kNotUnity;
    return ZVON_OK;
}

ZVON_RESULT DSPConnectionI::setLevels(const float* levels, int numlevels)
{
    if (!levels || numlevels < 0)
        return ZVON_ERR_INVALID_PARAM;
    if (numlevels == 0)
        return ZVON_OK;
    // numlevels is also the row stride of the caller's array, which must hold m_nRows * numlevels
    // floats. With 2 rows and numlevels 1, levels[0] and levels[1] fill column 0 and the other
    // columns become 0.
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nColumns; ++c)
            m_pLevel[r][c] = c < numlevels ? levels[r * numlevels + c] : 0.0f;
    m_bLevelsSet = true;
    return rampTo();
}

// Returns the targets, without the volume and regardless of a running ramp. The buffer needs room
// for m_nRows * numlevels floats.
ZVON_RESULT DSPConnectionI::getLevels(float* levels, int numlevels) const
{
    if (!levels || numlevels < 0)
        return ZVON_ERR_INVALID_PARAM;
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < numlevels; ++c)
            levels[r * numlevels + c] = c < m_nColumns ? m_pLevel[r][c] : 0.0f;
    return ZVON_OK;
}

// A negative volume inverts the signal. An unchanged one returns early and leaves a running ramp
// alone.
ZVON_RESULT DSPConnectionI::setMix(float volume)
{
    volume = std::clamp(volume, -1.0f, 1.0f);
    if (volume == m_fMix)
        return ZVON_OK;
    m_fMix = volume;
    return rampTo();
}

ZVON_RESULT DSPConnectionI::setPan(float pan, int outchannels, int inchannels, ZVON_SPEAKERMODE speakermode)
{
    if (!m_pInputUnit || !m_pInputUnit->getGraph())
        return ZVON_ERR_INTERNAL;
    const int rows = std::min(outchannels, int(m_nRows));
    const int cols = std::min(inchannels, int(m_nColumns));
    for (int r = 0; r < m_nRows; ++r)
        std::fill_n(m_pLevel[r], m_nColumns, 0.0f);

    // Maps pan from -1..1 to p in 0..1. L and R form a balance that lowers only the side panned
    // away from: pan 0.5 gives p 0.75, L 0.5 and R 1, while the centre keeps both at 1.
    const float p = (pan + 1.0f) / 2.0f;
    const float L = p <= 0.5f ? 1.0f : 2.0f * (1.0f - p);
    const float R = p <= 0.5f ? 2.0f * p : 1.0f;
    auto identity = [&] {
        for (int i = 0; i < std::min(rows, cols); ++i)
            m_pLevel[i][i] = 1.0f;
    };
    // Writes one row from a table, cut to the connection's columns.
    auto row = [&](int r, std::initializer_list<float> values) {
        if (r >= rows)
            return;
        int c = 0;
        for (float v : values) {
            if (c < cols)
                m_pLevel[r][c] = v;
            ++c;
        }
    };

    switch (speakermode) {
    case ZVON_SPEAKERMODE_RAW:
        identity();
        break;
    case ZVON_SPEAKERMODE_MONO:
        // Inputs are summed at full gain, not averaged.
        for (int c = 0; c < cols && rows > 0; ++c)
            m_pLevel[0][c] = 1.0f;
        break;
    case ZVON_SPEAKERMODE_STEREO:
    case ZVON_SPEAKERMODE_STEREO_LINEAR:
        if (inchannels == 1) {
            // The square root keeps the summed power constant, about 0.707 per side at the centre;
            // the linear law keeps the summed gain constant, 0.5 per side.
            const bool linearLaw = speakermode != ZVON_SPEAKERMODE_STEREO;
            row(0, {linearLaw ? 1.0f - p : std::sqrt(1.0f - p)});
            row(1, {linearLaw ? p : std::sqrt(p)});
        } else if (inchannels == 2) {
            row(0, {L, 0.0f});
            row(1, {0.0f, R});
        } else if (inchannels == 4) {
            row(0, {L, 0.0f, 0.707f * L, -0.707f * L});
            row(1, {0.0f, R, 0.707f * R, -0.707f * R});
        } else if (inchannels == 6) {
            // Column 3 has gain 0 in both rows, so that input is dropped from the stereo mix; the
            // 8-channel table does the same.
            row(0, {L, 0.0f, 0.707f * L, 0.0f, -0.872f * L, -0.49f * L});
            row(1, {0.0f, R, 0.707f * R, 0.0f, 0.49f * R, 0.872f * R});
        } else if (inchannels == 8) {
            row(0, {L, 0.0f, 0.707f * L, 0.0f, -0.872f * L, -0.49f * L, L, 0.0f});
            row(1, {0.0f, R, 0.707f * R, 0.0f, 0.49f * R, 0.872f * R, 0.0f, R});
        } else {
            identity();
        }
        break;
    // Mono and stereo inputs reach only the first two outputs here; the other rows keep the zeros
    // written above.
    default:
        if (inchannels == 1) {
            row(0, {std::sqrt(1.0f - p)});
            row(1, {std::sqrt(p)});
        } else if (inchannels == 2) {
            row(0, {L, 0.0f});
            row(1, {0.0f, R});
        } else {
            identity();
        }
        break;
    }
    m_bLevelsSet = true;
    return rampTo();
}

ZVON_RESULT DSPConnectionI::rampTo()
{
    float sum = 0.0f;
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            // The step starts from the gain in use, so a change in the middle of a ramp continues
            // without a jump. Going from 0.2 to 1.0 takes steps of 0.8 / kRampLength.
            const float d = (m_fMix * m_pLevel[r][c] - m_pCurrent[r][c]) / float(kRampLength);
            m_pDelta[r][c] = d;
            sum += std::fabs(d);
        }
    }
    // A negligible total change starts no ramp; with the count at 0, mix does not read the deltas.
    if (sum >= 0.000001f)
        m_nRampCount = kRampLength;
    return ZVON_OK;
}

void DSPConnectionI::finishRamp()
{
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            m_pCurrent[r][c] = m_fMix * m_pLevel[r][c];
            m_pDelta[r][c] = 0.0f;
        }
    }
    m_nRampCount = 0;
}

void DSPConnectionI::mixAndRamp(float* dest, const float* src, int outchannels, int inchannels, unsigned frames)
{
    const int rows = std::min(outchannels, int(m_nRows));
    const int cols = std::min(inchannels, int(m_nColumns));
    for (unsigned f = 0; f < frames; ++f) {
        for (int j = 0; j < rows; ++j) {
            float* cur = m_pCurrent[j];
            const float* del = m_pDelta[j];
            float sum = 0.0f;
            for (int k = 0; k < cols; ++k) {
                // The gain is applied before it is stepped, so the first frame still uses the old
                // value.
                sum += cur[k] * src[k];
                cur[k] += del[k];
            }
            dest[j] += sum;
        }
        // Strides use the buffers' channel counts, not the clipped rows and cols, so channels
        // beyond the matrix are skipped over.
        dest += outchannels;
        src += inchannels;
    }
    m_nRampCount = int16_t(m_nRampCount - int(frames));
    if (m_nRampCount <= 0)
        finishRamp(); // land exactly on the target, whatever the summed deltas drifted to
}

bool DSPConnectionI::mixesZerosAsNothing() const
{
    // A running ramp must see its frames to advance, so it cannot be skipped. The finite checks
    // matter because zero times infinity or NaN is NaN, which would reach the destination.
    if (m_nRampCount > 0 || !std::isfinite(m_fMix))
        return false;
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            if (!std::isfinite(m_pCurrent[r][c]))
                return false;
        }
    }
    return true;
}

void DSPConnectionI::addState(StateSink& sink) const
{
    sink.add(m_nRows, m_nColumns, m_nRampCount, m_bLevelsSet, m_fMix);
    for (int r = 0; r < m_nRows; ++r) {
        sink.append(m_pLevel[r], sizeof(float) * size_t(m_nColumns));
        sink.append(m_pCurrent[r], sizeof(float) * size_t(m_nColumns));
        // Without a ramp the deltas have no effect on the output, yet rampTo may have left tiny
        // values in them, so they are kept out of the state.
        if (m_nRampCount > 0) {
            sink.append(m_pDelta[r], sizeof(float) * size_t(m_nColumns));
        }
    }
}

ZVON_RESULT DSPConnectionI::mix(float* dest, const float* src, int outchannels, int inchannels, unsigned frames)
{
    if (!src)
        return ZVON_OK;
    // Only the ramp's share goes through the slower path: with 100 ramp frames left and 256 asked
    // for, 100 are ramped and 156 use constant gains.
    if (m_nRampCount > 0 && frames > 0) {
        const unsigned n = std::min(frames, unsigned(m_nRampCount));
        mixAndRamp(dest, src, outchannels, inchannels, n);
        dest += size_t(n) * size_t(outchannels);
        src += size_t(n) * size_t(inchannels);
        frames -= n;
    }
    // The zero volume test comes after the ramp, so a fade to silence is still played out.
    if (frames == 0 || m_fMix == 0.0f)
        return ZVON_OK;

    const int rows = std::min(outchannels, int(m_nRows));
    const int cols = std::min(inchannels, int(m_nColumns));
    if (outchannels == 2 && rows == 2 && inchannels == 1) {
        const float l = m_pCurrent[0][0], r = m_pCurrent[1][0];
        // A stereo float frame is 8 bytes, so a destination on an 8-byte boundary reaches the
        // kernel's 16-byte alignment after at most one frame.
        while (frames > 0 && (reinterpret_cast<uintptr_t>(dest) & 15u) != 0) {
            dest[0] += l * src[0];
            dest[1] += r * src[0];
            dest += 2;
            src += 1;
            --frames;
        }
        ZVON_DSP_Connection_MixMonoToStereo_SIMD(src, dest, int(frames), l, r);
        return ZVON_OK;
    }
    if (outchannels == 2 && rows == 2 && inchannels == 2 && cols == 2) {
        const float ll = m_pCurrent[0][0], lr = m_pCurrent[0][1];
        const float rl = m_pCurrent[1][0], rr = m_pCurrent[1][1];
        // The kernel takes only the two straight gains, so cross gains under 0.0001 are treated as
        // none; larger ones use the full 2x2 loop.
        if (std::fabs(lr) < 0.0001f && std::fabs(rl) < 0.0001f) {
            while (frames > 0 && (reinterpret_cast<uintptr_t>(dest) & 15u) != 0) {
                dest[0] += ll * src[0];
                dest[1] += rr * src[1];
                dest += 2;
                src += 2;
                --frames;
            }
            ZVON_DSP_Connection_MixStereoToStereo_SIMD(src, dest, int(frames), ll, rr);
        } else {
            for (unsigned f = 0; f < frames; ++f) {
                const float a = src[2 * f], b = src[2 * f + 1];
                dest[2 * f] += ll * a + lr * b;
                dest[2 * f + 1] += rl * a + rr * b;
            }
        }
        return ZVON_OK;
    }
    for (unsigned f = 0; f < frames; ++f) {
        for (int j = 0; j < rows; ++j) {
            const float* lev = m_pCurrent[j];
            float sum = 0.0f;
            for (int k = 0; k < cols; ++k)
                sum += src[k] * lev[k];
            dest[j] += sum;
        }
        dest += outchannels;
        src += inchannels;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPConnectionI::copy(const DSPConnectionI& source)
{
    m_fMix = source.m_fMix;
    const int rows = std::min(m_nRows, source.m_nRows);
    const int cols = std::min(m_nColumns, source.m_nColumns);
    for (int r = 0; r < rows; ++r) {
        // Values are copied, not row pointers, so each connection keeps its own memory. Cells
        // outside the shared size keep their old contents.
        std::copy_n(source.m_pLevel[r], cols, m_pLevel[r]);
        std::copy_n(source.m_pCurrent[r], cols, m_pCurrent[r]);
        std::copy_n(source.m_pDelta[r], cols, m_pDelta[r]);
    }
    // The count goes with the current gains and deltas, so a ramp under way in the source
    // continues here from the same point.
    m_nRampCount = source.m_nRampCount;
    m_bLevelsSet = source.m_bLevelsSet;
    return ZVON_OK;
}

} // namespace ZVON
