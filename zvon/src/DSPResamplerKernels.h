// Sample-rate conversion kernels: read PCM data at a 32.32 fixed-point position and speed.
#pragma once

#include "DSPFinite.h"

#include <cstddef>
#include <cstdint>

namespace ZVON {

// Positions and speeds are unsigned 32.32 fixed point: the high word is a frame index into the
// data, the low word the fraction of a frame. A speed of 1 << 32 plays at the data's own rate;
// a backwards speed is the two's complement of the forwards one.
using ZVON_FIXED64 = uint64_t;
constexpr ZVON_FIXED64 ZVON_FIXED_ONE = uint64_t(1) << 32;

inline uint32_t ZVON_FixedFrame(ZVON_FIXED64 position) { return uint32_t(position >> 32); }
inline uint32_t ZVON_FixedFraction(ZVON_FIXED64 position) { return uint32_t(position); }

// The step per output frame that plays data of the given frequency (Hz, not negative) at
// outputRate Hz; 0 without an output rate, and at most 2^63 so that it stays a forwards step.
inline ZVON_FIXED64 ZVON_FixedSpeed(float frequency, int outputRate)
{
    if (outputRate <= 0)
        return 0;
    const float speed = frequency / float(outputRate) * 4294967296.0f;
    return speed >= 9.2e18f ? ZVON_FIXED64(1) << 63 : ZVON_FIXED64(speed);
}

// Both kernels write frames x channels interleaved floats to out, reading data (of the given
// sample format: 1 PCM8, 2 PCM16, 3 PCM24, 4 PCM32, 5 float) at the position's frame, and advance
// *position by speed after each output frame. Other formats write nothing and leave the position.
// The linear kernel reads one frame ahead of the position; the caller keeps that frame readable.
void ZVON_Resampler_NoInterp(float* out, int frames, const void* data, int format,
                             ZVON_FIXED64* position, ZVON_FIXED64 speed, int channels);
void ZVON_Resampler_Linear(float* out, int frames, const void* data, int format,
                           ZVON_FIXED64* position, ZVON_FIXED64 speed, int channels);
// The linear kernel one sample at a time: the reference the vector paths must equal exactly.
void ZVON_Resampler_LinearPlain(float* out, int frames, const void* data, int format,
                                ZVON_FIXED64* position, ZVON_FIXED64 speed, int channels);

// Output frames until a position moving at speed has covered distance (rounded up, so the
// boundary is reached), capped at remaining; *reached tells whether the boundary came first.
inline unsigned int ZVON_Resampler_FramesTo(ZVON_FIXED64 distance, ZVON_FIXED64 speed, unsigned int remaining,
                                            bool* reached)
{
    const ZVON_FIXED64 frames = (distance + speed - 1) / speed;
    *reached = frames <= remaining;
    return *reached ? unsigned(frames) : remaining;
}

// One segment with the kernel its speed calls for: exact copies at speed 1.0 or with
// interpolation off, linear otherwise. step is the speed, negated when reading backwards. Float
// data may hold NaN or infinities (a caller's memory, say): those come out as silence.
inline void ZVON_Resampler_Segment(float* out, int frames, const void* data, int format, ZVON_FIXED64* position,
                                   ZVON_FIXED64 step, int channels, bool interpolate)
{
    if (step == ZVON_FIXED_ONE || !interpolate)
        ZVON_Resampler_NoInterp(out, frames, data, format, position, step, channels);
    else
        ZVON_Resampler_Linear(out, frames, data, format, position, step, channels);
    if (format == 5 && frames > 0 && channels > 0)
        ZVON_DSP_SilenceNonFinite(out, size_t(frames) * size_t(channels));
}

} // namespace ZVON
