// The MPEG decoder's plain and SSE kernels and the choice by vector level.
#include "codecs/MpegKernels.h"

#include "codecs/MpegKernelLanes.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ZVON {

namespace {

// The scalar rounding that the lane version of synthesisWindow must match bit for bit. A sum of
// 0.5 scales to 16383.5 and gives 16384, and -0.5 gives -16384.
int16_t toPcm(float v)
{
    const float scaled = v * 32767.0f;
    if (scaled >= 32767.0f) {
        return 32767;
    }
    // Both limits are tested before the conversion to int, so a loud sum saturates instead of
    // overflowing it.
    if (scaled <= -32768.0f) {
        return -32768;
    }
    // Nearest, halves away from zero.
    return int16_t(scaled >= 0.0f ? int(scaled + 0.5f) : -int(0.5f - scaled));
}

// A float a lane; the window rounds each sum with toPcm.
struct PlainOps {
    using Lane = float;
    // With one lane the transpose is a plain copy: row r of a slot goes to out[r].
    static void store(const float* rows, float* out) { out[0] = rows[0]; }
};

void synthesisWindowPlain(const float* fresh, const float* a, const float* d, int16_t* pcm)
{
    float sums[32];
    mpegWindowSums<float, 1>(fresh, a, d, sums);
    for (int j = 0; j < 32; ++j) {
        pcm[j] = toPcm(sums[j]);
    }
}

// PlainOps has no Integers, min or packStore, which the shared synthesisWindow needs, so the table
// is put together by hand instead of taking kKernels.
const MpegKernels kPlain = {MpegLaneKernels<PlainOps>::dct4Long, MpegLaneKernels<PlainOps>::synthesisDct,
                            synthesisWindowPlain};

#if defined(__SSE2__)
struct SseOps {
    using Lane = __m128;
    using Integers = __m128i;

    static Lane min(Lane a, Lane b) { return _mm_min_ps(a, b); }
    static void packStore(Integers a, Integers b, int16_t* pcm)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm), _mm_packs_epi32(a, b));
    }

    static void store(const Lane* rows, float* out)
    {
        // The transpose macro works in place, so it gets copies of the const rows.
        __m128 r0 = rows[0], r1 = rows[1], r2 = rows[2], r3 = rows[3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        // Each register now holds four successive values of one time slot, and slots lie 64 floats
        // apart.
        _mm_storeu_ps(out, r0);
        _mm_storeu_ps(out + 64, r1);
        _mm_storeu_ps(out + 128, r2);
        _mm_storeu_ps(out + 192, r3);
    }
};
#endif

} // namespace

const MpegKernels& mpegKernelsPlain()
{
    return kPlain;
}

const MpegKernels& mpegKernels()
{
#if ZVON_KERNELS_AVX2
    // The widest level is tried first, and the level is read on each call.
    if (ZVON_DSP_GetVectorLevel() >= ZVON_VECTOR_AVX2) {
        return mpegKernelsAvx2();
    }
#endif
#if defined(__SSE2__)
    return MpegLaneKernels<SseOps>::kKernels;
#else
    return kPlain;
#endif
}

} // namespace ZVON
