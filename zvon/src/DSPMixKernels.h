// Mixing kernels: one input block added into a stereo destination at fixed levels.
#pragma once

namespace ZVON {

// dest[2i] += left * src[i]; dest[2i+1] += right * src[i], for i < frames.
// The vector path starts on a 16-byte aligned destination; an unaligned one is handled too,
// and every result equals the plain per-sample arithmetic.
void ZVON_DSP_Connection_MixMonoToStereo_SIMD(const float* src, float* dest, int frames, float left, float right);

// dest[2i] += left * src[2i]; dest[2i+1] += right * src[2i+1], for i < frames.
void ZVON_DSP_Connection_MixStereoToStereo_SIMD(const float* src, float* dest, int frames, float left, float right);

// The same arithmetic one sample at a time: the reference the vector kernels must match.
void ZVON_DSP_Connection_MixMonoToStereo_Plain(const float* src, float* dest, int frames, float left, float right);
void ZVON_DSP_Connection_MixStereoToStereo_Plain(const float* src, float* dest, int frames, float left, float right);

} // namespace ZVON
