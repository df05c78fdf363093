// The chorus's and the flanger's delay line.
#include "effects/DSPModulatedDelay.h"

namespace ZVON {

// Sizes and allocates the line: 40 ms of stereo at 48,000 Hz gives 1,920 frames, 7,680 bytes plus
// 1,024; the phase restarts only once allocation succeeds.
ZVON_RESULT DSPModulatedDelay::build(int rate, int channels, float milliseconds)
{
    oCosine.fill();
    nRate = rate;
    nLineChannels = channels;
    const size_t frames = size_t(int(float(rate) * milliseconds)) / 1000u;
    const ZVON_RESULT r = allocate(frames * size_t(channels) * sizeof(int16_t) + 1024, 0);
    if (r != ZVON_OK)
        return r;
    fPhase = 0.0f;
    return ZVON_OK;
}

} // namespace ZVON
