// The modulated delay line of the chorus and the flanger: interleaved 16-bit frames, written one
// frame per sample and read back at taps a cosine oscillator sweeps; and the unit form both are
// built on (the line's life with the unit's, the release and reset callbacks).
#pragma once

#include "effects/DSPDelayLine.h"
#include "effects/DSPEffect.h"

#include <algorithm>
#include <cstdint>

namespace ZVON {

// Frames of the read's channel count; nLength frames in use (at least 4), and one frame past
// them repeats frame 0.
struct DSPModulatedDelay : DSPDelayLine<int16_t> {
    int nLineChannels = 0;       // channels the line was sized for
    float fPhase = 0.0f;         // turns
    float fPhaseStep = 0.0f;     // turns per frame
    int nRate = 0;               // Hz, the mixer's
    DSPCosineTable oCosine;

    DSPModulatedDelay() { nLength = 4; }
    // Room for milliseconds of channels at rate (and 1,024 bytes more, cleared with the line),
    // silent; the oscillator at phase 0. ZVON_ERR_MEMORY when the pool has none.
    ZVON_RESULT build(int rate, int channels, float milliseconds);
    // frames in use from now on (at least 4), the line cleared.
    void resize(unsigned int frames)
    {
        nLength = std::max(frames, 4u);
        clear();
    }
    // The oscillator's speed, Hz (none before the rate is known).
    void setSpeed(float hz) { fPhaseStep = nRate > 0 ? hz / float(nRate) : 0.0f; }

    int16_t* frame(unsigned int position, size_t width) { return pLine + size_t(position) * width; }
    // Where a tap `position` frames past the write position reads: at, the offset of its frame
    // in the line (frames of width samples), and frac, the share of the frame after it.
    void tap(float position, size_t width, size_t& at, float& frac) const
    {
        const unsigned int whole = unsigned(position);
        at = size_t((nPosition + whole) % nLength) * width;
        frac = position - float(whole);
    }
    // After the frame at nPosition was written: the repeat past the end kept up to date (for the
    // channels keep(c) names), the position and the oscillator one frame on. Returns the phase the
    // taps of the next frame are read at, the oscillator's before it moved.
    template <class Keep>
    float advance(int channels, Keep keep)
    {
        const size_t width = size_t(channels);
        if (nPosition == 0) {
            // The frame past the end repeats frame 0 for the interpolation.
            for (int c = 0; c < channels; ++c) {
                if (keep(c))
                    pLine[size_t(nLength) * width + size_t(c)] = pLine[size_t(c)];
            }
        }
        if (++nPosition >= nLength)
            nPosition = 0;
        const float phase = fPhase;
        fPhase += fPhaseStep;
        if (fPhase >= 1.0f)
            fPhase -= 1.0f;
        return phase;
    }
};

// An effect unit T playing through one modulated delay line: the line made on create, freed on
// release and silenced on reset.
template <class T>
class DSPModulatedDelayUnit : public DSPEffectUnit<T> {
public:
    ZVON_RESULT releaseInternal()
    {
        m_oLine.release();
        return ZVON_OK;
    }
    ZVON_RESULT resetInternal()
    {
        m_oLine.clear();
        return ZVON_OK;
    }
    unsigned int getLineLength() const { return m_oLine.nLength; }

protected:
    // The block through the line frame by frame, the channels whose bit is clear passing
    // unchanged: taps() reads the frame's tap positions, sample(c, x, write) gives an enabled
    // channel's output for input x and stores what the line keeps in write[c]; then the line
    // moves on (keep(c) names the channels whose repeat frame is kept) and moved(phase) sets the
    // taps of the next frame from the oscillator's phase.
    template <class Taps, class Sample, class Keep, class Moved>
    void runFrames(const float* in, float* out, unsigned int length, int channels, Taps taps, Sample sample,
                   Keep keep, Moved moved)
    {
        DSPModulatedDelay& line = m_oLine;
        const size_t width = size_t(channels);
        for (unsigned int f = 0; f < length; ++f) {
            taps();
            int16_t* write = line.frame(line.nPosition, width);
            for (int c = 0; c < channels; ++c) {
                const size_t io = size_t(f) * width + size_t(c);
                const float x = in[io];
                if (!this->enabled(c)) {
                    out[io] = x;
                    continue;
                }
                out[io] = sample(c, x, write);
            }
            moved(line.advance(channels, keep));
        }
    }

    // The line made for milliseconds at the mixer's rate, as wide as its output (and, with
    // widestInput, as its widest input where that is wider), then the defaults applied.
    ZVON_RESULT createLine(float milliseconds, bool widestInput)
    {
        int rate = 0, outputChannels = 0, maxInput = 0;
        ZVON_RESULT r = this->outputFormat(&rate, &outputChannels, widestInput ? &maxInput : nullptr);
        if (r != ZVON_OK)
            return r;
        r = m_oLine.build(rate, std::max(outputChannels, maxInput), milliseconds);
        if (r != ZVON_OK)
            return r;
        return this->applyDefaults(true);
    }

    DSPModulatedDelay m_oLine;
};

} // namespace ZVON
