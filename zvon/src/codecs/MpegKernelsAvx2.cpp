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

void synthesisDctAvx2(const float* in, const float (*cosines)[16], float* out)
{
    mpegSynthesisDctSlots<__m256, 8>(in, cosines, out);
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
