// Mixing kernels: eight frames per step with AVX where the processor has it, four with SSE,
// plain loops otherwise.
#include "DSPMixKernels.h"
#include "DSPVectorLevel.h"

#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#define ZVON_MIX_SSE 1
#endif
#if ZVON_KERNELS_AVX2
#include <immintrin.h>
#endif

namespace ZVON {

void ZVON_DSP_Connection_MixMonoToStereo_Plain(const float* src, float* dest, int frames, float left, float right)
{
    for (int i = 0; i < frames; ++i) {
        dest[2 * i] += left * src[i];
        dest[2 * i + 1] += right * src[i];
    }
}

void ZVON_DSP_Connection_MixStereoToStereo_Plain(const float* src, float* dest, int frames, float left, float right)
{
    for (int i = 0; i < frames; ++i) {
        dest[2 * i] += left * src[2 * i];
        dest[2 * i + 1] += right * src[2 * i + 1];
    }
}

#if ZVON_MIX_SSE

// Multiplies and adds are separate instructions (no fused multiply-add), so each lane computes
// exactly dest + level * src as the plain loop does.

#if ZVON_KERNELS_AVX2
namespace {

ZVON_TARGET_AVX2 void mixMonoToStereoAvx(const float* src, float* dest, int frames, float left, float right)
{
    const __m256 levels = _mm256_setr_ps(left, right, left, right, left, right, left, right);
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256 in = _mm256_loadu_ps(src + i);             // s0 .. s7
        const __m256 lo = _mm256_unpacklo_ps(in, in);           // s0 s0 s1 s1 | s4 s4 s5 s5
        const __m256 hi = _mm256_unpackhi_ps(in, in);           // s2 s2 s3 s3 | s6 s6 s7 s7
        const __m256 first = _mm256_permute2f128_ps(lo, hi, 0x20);  // s0 s0 s1 s1 s2 s2 s3 s3
        const __m256 second = _mm256_permute2f128_ps(lo, hi, 0x31); // s4 s4 s5 s5 s6 s6 s7 s7
        float* d = dest + 2 * i;
        _mm256_storeu_ps(d, _mm256_add_ps(_mm256_loadu_ps(d), _mm256_mul_ps(first, levels)));
        _mm256_storeu_ps(d + 8, _mm256_add_ps(_mm256_loadu_ps(d + 8), _mm256_mul_ps(second, levels)));
    }
    _mm256_zeroupper(); // the tail is plain code: leave no 256-bit state behind for it
    ZVON_DSP_Connection_MixMonoToStereo_Plain(src + i, dest + 2 * i, frames - i, left, right);
}

ZVON_TARGET_AVX2 void mixStereoToStereoAvx(const float* src, float* dest, int frames, float left, float right)
{
    const __m256 levels = _mm256_setr_ps(left, right, left, right, left, right, left, right);
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        float* d = dest + 2 * i;
        _mm256_storeu_ps(d, _mm256_add_ps(_mm256_loadu_ps(d), _mm256_mul_ps(_mm256_loadu_ps(src + 2 * i), levels)));
    }
    _mm256_zeroupper();
    ZVON_DSP_Connection_MixStereoToStereo_Plain(src + 2 * i, dest + 2 * i, frames - i, left, right);
}

} // namespace
#endif

namespace {

// The SSE steps of four frames: products(i, levels, a, b) gives frames i .. i + 3 of the source
// times the stereo levels as two vectors (eight floats), which are added to dest's. Returns the
// frames done; the plain loop does the rest.
template <class Products>
inline int mixFourFrameSteps(float* dest, int frames, float left, float right, Products products)
{
    const __m128 levels = _mm_setr_ps(left, right, left, right);
    const bool aligned = (reinterpret_cast<uintptr_t>(dest) & 15u) == 0;
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        __m128 a, b;
        products(i, levels, a, b);
        float* d = dest + 2 * i;
        if (aligned) {
            _mm_store_ps(d, _mm_add_ps(_mm_load_ps(d), a));
            _mm_store_ps(d + 4, _mm_add_ps(_mm_load_ps(d + 4), b));
        } else {
            _mm_storeu_ps(d, _mm_add_ps(_mm_loadu_ps(d), a));
            _mm_storeu_ps(d + 4, _mm_add_ps(_mm_loadu_ps(d + 4), b));
        }
    }
    return i;
}

} // namespace

void ZVON_DSP_Connection_MixMonoToStereo_SIMD(const float* src, float* dest, int frames, float left, float right)
{
#if ZVON_KERNELS_AVX2
    if (ZVON_DSP_GetVectorLevel() >= ZVON_VECTOR_AVX2) {
        mixMonoToStereoAvx(src, dest, frames, left, right);
        return;
    }
#endif
    const int i = mixFourFrameSteps(dest, frames, left, right, [src](int at, __m128 levels, __m128& a, __m128& b) {
        const __m128 in = _mm_loadu_ps(src + at);            // s0 s1 s2 s3
        a = _mm_mul_ps(_mm_unpacklo_ps(in, in), levels);    // s0 s0 s1 s1
        b = _mm_mul_ps(_mm_unpackhi_ps(in, in), levels);    // s2 s2 s3 s3
    });
    ZVON_DSP_Connection_MixMonoToStereo_Plain(src + i, dest + 2 * i, frames - i, left, right);
}

void ZVON_DSP_Connection_MixStereoToStereo_SIMD(const float* src, float* dest, int frames, float left, float right)
{
#if ZVON_KERNELS_AVX2
    if (ZVON_DSP_GetVectorLevel() >= ZVON_VECTOR_AVX2) {
        mixStereoToStereoAvx(src, dest, frames, left, right);
        return;
    }
#endif
    const int i = mixFourFrameSteps(dest, frames, left, right, [src](int at, __m128 levels, __m128& a, __m128& b) {
        const float* s = src + 2 * at;
        a = _mm_mul_ps(_mm_loadu_ps(s), levels);
        b = _mm_mul_ps(_mm_loadu_ps(s + 4), levels);
    });
    ZVON_DSP_Connection_MixStereoToStereo_Plain(src + 2 * i, dest + 2 * i, frames - i, left, right);
}

#else

void ZVON_DSP_Connection_MixMonoToStereo_SIMD(const float* src, float* dest, int frames, float left, float right)
{
    ZVON_DSP_Connection_MixMonoToStereo_Plain(src, dest, frames, left, right);
}

void ZVON_DSP_Connection_MixStereoToStereo_SIMD(const float* src, float* dest, int frames, float left, float right)
{
    ZVON_DSP_Connection_MixStereoToStereo_Plain(src, dest, frames, left, right);
}

#endif

} // namespace ZVON
