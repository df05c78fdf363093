// The MPEG decoder's plain and SSE kernels and the choice by vector level.
#include "codecs/MpegKernels.h"

#include "codecs/MpegKernelLanes.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ZVON {

namespace {

int16_t toPcm(float v)
{
    const float scaled = v * 32767.0f;
    if (scaled >= 32767.0f) {
        return 32767;
    }
    if (scaled <= -32768.0f) {
        return -32768;
    }
    // Nearest, halves away from zero.
    return int16_t(scaled >= 0.0f ? int(scaled + 0.5f) : -int(0.5f - scaled));
}

void dct4LongPlain(const float* x, const float (*cosines)[24], float* z)
{
    mpegDct4LongLanes<float, 1, 18>(x, cosines, z);
}

struct PlainColumns {
    static void store(const float* rows, float* out) { out[0] = rows[0]; }
};

void synthesisDctPlain(const float* in, const float (*cosines)[16], float* out)
{
    mpegSynthesisDctSlots<float, 1, PlainColumns>(in, cosines, out);
}

void synthesisWindowPlain(const float* fresh, const float* a, const float* d, int16_t* pcm)
{
    float sums[32];
    mpegWindowSums<float, 1>(fresh, a, d, sums);
    for (int j = 0; j < 32; ++j) {
        pcm[j] = toPcm(sums[j]);
    }
}

const MpegKernels kPlain = {dct4LongPlain, synthesisDctPlain, synthesisWindowPlain};

#if defined(__SSE2__)
void dct4LongSse(const float* x, const float (*cosines)[24], float* z)
{
    mpegDct4LongLanes<__m128, 4, 5>(x, cosines, z);
}

struct SseColumns {
    static void store(const __m128* rows, float* out)
    {
        __m128 r0 = rows[0], r1 = rows[1], r2 = rows[2], r3 = rows[3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(out, r0);
        _mm_storeu_ps(out + 64, r1);
        _mm_storeu_ps(out + 128, r2);
        _mm_storeu_ps(out + 192, r3);
    }
};

void synthesisDctSse(const float* in, const float (*cosines)[16], float* out)
{
    mpegSynthesisDctSlots<__m128, 4, SseColumns>(in, cosines, out);
}

void synthesisWindowSse(const float* fresh, const float* a, const float* d, int16_t* pcm)
{
    __m128 sums[8];
    mpegWindowSums<__m128, 4>(fresh, a, d, sums);
    // To 16 bits as toPcm does: nearest with halves away from zero, saturated. The magnitude
    // is capped first so that no conversion overflows (a NaN becomes the cap).
    const __m128 scale = _mm_set1_ps(32767.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 limit = _mm_set1_ps(40000.0f);
    const __m128 signMask = _mm_set1_ps(-0.0f);
    __m128i words[8];
    for (int q = 0; q < 8; ++q) {
        const __m128 scaled = _mm_mul_ps(sums[q], scale);
        const __m128 sign = _mm_and_ps(scaled, signMask);
        const __m128 magnitude = _mm_min_ps(_mm_andnot_ps(signMask, scaled), limit);
        const __m128i rounded = _mm_cvttps_epi32(_mm_add_ps(magnitude, half));
        // Negate where the sign is set: (x ^ m) - m with m all ones there.
        const __m128i negative = _mm_srai_epi32(_mm_castps_si128(sign), 31);
        words[q] = _mm_sub_epi32(_mm_xor_si128(rounded, negative), negative);
    }
    for (int h = 0; h < 4; ++h) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 8 * h), _mm_packs_epi32(words[2 * h], words[2 * h + 1]));
    }
}

const MpegKernels kSse = {dct4LongSse, synthesisDctSse, synthesisWindowSse};
#endif

} // namespace

const MpegKernels& mpegKernelsPlain()
{
    return kPlain;
}

const MpegKernels& mpegKernels()
{
#if ZVON_KERNELS_AVX2
    if (ZVON_DSP_GetVectorLevel() >= ZVON_VECTOR_AVX2) {
        return mpegKernelsAvx2();
    }
#endif
#if defined(__SSE2__)
    return kSse;
#else
    return kPlain;
#endif
}

} // namespace ZVON
