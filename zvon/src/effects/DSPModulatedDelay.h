// The modulated delay line of the chorus and the flanger: interleaved 16-bit frames, written one
// frame per sample and read back at taps a cosine oscillator sweeps.
#pragma once

#include "effects/DSPEffect.h"

#include <cstdint>

namespace ZVON {

struct DSPModulatedDelay {
    int16_t* pLine = nullptr;    // owned (pool memory); frames of the read's channel count
    unsigned int nLineBytes = 0;
    int nLineChannels = 0;       // channels the line was sized for
    unsigned int nLineLength = 4; // frames in use; one frame past them repeats frame 0
    unsigned int nPosition = 0;  // the frame written next
    float fPhase = 0.0f;         // turns
    float fPhaseStep = 0.0f;     // turns per frame
    int nRate = 0;               // Hz, the mixer's
    DSPCosineTable oCosine;

    // Room for milliseconds of channels at rate (and 1,024 bytes more), silent; the oscillator
    // at phase 0. ZVON_ERR_MEMORY when the pool has none.
    ZVON_RESULT allocate(int rate, int channels, float milliseconds);
    void release();
    // Back to the first frame, the line silent.
    void clear();
    // The oscillator's speed, Hz (none before the rate is known).
    void setSpeed(float hz) { fPhaseStep = nRate > 0 ? hz / float(nRate) : 0.0f; }

    int16_t* frame(unsigned int position, size_t width) { return pLine + size_t(position) * width; }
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
                    pLine[size_t(nLineLength) * width + size_t(c)] = pLine[size_t(c)];
            }
        }
        if (++nPosition >= nLineLength)
            nPosition = 0;
        const float phase = fPhase;
        fPhase += fPhaseStep;
        if (fPhase >= 1.0f)
            fPhase -= 1.0f;
        return phase;
    }
};

} // namespace ZVON
