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

struct Avx2Ops {
    using Lane = __m256;
    using Integers = __m256i;

    static Lane min(Lane a, Lane b) { return _mm256_min_ps(a, b); }
    // The pack works within 128-bit halves: put the four quarters back in order.
    static void packStore(Integers a, Integers b, int16_t* pcm)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pcm), _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8));
    }

    // An 8 x 8 transpose in registers.
    static void store(const Lane* r, float* out)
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

} // namespace

const MpegKernels& mpegKernelsAvx2()
{
    return MpegLaneKernels<Avx2Ops>::kKernels;
}

} // namespace ZVON
#endif
