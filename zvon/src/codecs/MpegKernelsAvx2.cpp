// The MPEG decoder's AVX2 kernels: eight lanes where the SSE kernels take four. This file alone
// is compiled for AVX2 (see zvon/CMakeLists.txt) and is reached only through
// mpegKernelsAvx2(), which the decoder asks for on processors that have it; so it includes
// nothing whose code another file could share (no inline functions of other headers).
#include "codecs/MpegKernels.h"

#if ZVON_KERNELS_AVX2 && defined(__AVX2__)
#include "codecs/MpegKernelLanes.h"

#include <immintrin.h>

namespace ZVON {

namespace {

void dct4LongAvx2(const float* x, const float (*cosines)[24], float* z)
{
    mpegDct4LongLanes<__m256, 8, 3>(x, cosines, z);
}

// An 8 x 8 transpose in registers.
struct Avx2Columns {
    static void store(const __m256* r, float* out)
    {
        const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
        const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
        const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
        const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
        const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
        const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
        const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
        const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
        const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44);
        const __m256 u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
        const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44);
        const __m256 u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
        const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44);
        const __m256 u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
        const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44);
        const __m256 u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
        _mm256_storeu_ps(out, _mm256_permute2f128_ps(u0, u4, 0x20));
        _mm256_storeu_ps(out + 64, _mm256_permute2f128_ps(u1, u5, 0x20));
        _mm256_storeu_ps(out + 128, _mm256_permute2f128_ps(u2, u6, 0x20));
        _mm256_storeu_ps(out + 192, _mm256_permute2f128_ps(u3, u7, 0x20));
        _mm256_storeu_ps(out + 256, _mm256_permute2f128_ps(u0, u4, 0x31));
        _mm256_storeu_ps(out + 320, _mm256_permute2f128_ps(u1, u5, 0x31));
        _mm256_storeu_ps(out + 384, _mm256_permute2f128_ps(u2, u6, 0x31));
        _mm256_storeu_ps(out + 448, _mm256_permute2f128_ps(u3, u7, 0x31));
    }
};

void synthesisDctAvx2(const float* in, const float (*cosines)[16], float* out)
{
    mpegSynthesisDctSlots<__m256, 8, Avx2Columns>(in, cosines, out);
}

void synthesisWindowAvx2(const float* fresh, const float* a, const float* d, int16_t* pcm)
{
    __m256 sums[4];
    mpegWindowSums<__m256, 8>(fresh, a, d, sums);
    // As the SSE kernel rounds: nearest with halves away from zero, the magnitude capped.
    const __m256 scale = _mm256_set1_ps(32767.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 limit = _mm256_set1_ps(40000.0f);
    const __m256 signMask = _mm256_set1_ps(-0.0f);
    __m256i words[4];
    for (int q = 0; q < 4; ++q) {
        const __m256 scaled = _mm256_mul_ps(sums[q], scale);
        const __m256 magnitude = _mm256_min_ps(_mm256_andnot_ps(signMask, scaled), limit);
        const __m256i rounded = _mm256_cvttps_epi32(_mm256_add_ps(magnitude, half));
        const __m256i negative = _mm256_srai_epi32(_mm256_castps_si256(_mm256_and_ps(scaled, signMask)), 31);
        words[q] = _mm256_sub_epi32(_mm256_xor_si256(rounded, negative), negative);
    }
    // The pack works within 128-bit halves: put the four quarters back in order.
    for (int h = 0; h < 2; ++h) {
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(words[2 * h], words[2 * h + 1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pcm + 16 * h), packed);
    }
}

const MpegKernels kAvx2 = {dct4LongAvx2, synthesisDctAvx2, synthesisWindowAvx2};

} // namespace

const MpegKernels& mpegKernelsAvx2()
{
    return kAvx2;
}

} // namespace ZVON
#endif
