// The MPEG decoder's inner transforms at each vector level: plain loops, SSE (what the whole
// build targets on x86-64) and AVX2 where the processor has it. Every level gives the bits of
// the plain loops (the kernel tests compare them); the decoder takes the level the mixer's
// kernels use (DSPVectorLevel.h).
#pragma once

#include "DSPVectorLevel.h"

#include <cstdint>

namespace ZVON {

struct MpegKernels {
    // The long IMDCT's 18-point DCT-IV: z[m] = sum over k of x[k] cosines[k][m], m < 18 (z
    // holds 24 floats; what lies past 18 is scratch).
    void (*dct4Long)(const float* x, const float (*cosines)[24], float* z);
    // The synthesis DCT-II of a granule's 18 time slots: `in` is 32 rows of 24 floats, row =
    // subband, column = time slot (columns 18..23 scratch); `out` gets each slot's 64-float
    // vector for the synthesis history, slot after slot (room for 24 slots: past 18 scratch).
    void (*synthesisDct)(const float* in, const float (*cosines)[16], float* out);
    // 32 samples of 16-bit PCM from the synthesis history at `history` (1,024 floats, newest
    // vector first) and the 512-point window: out[j] = sum over m of (history[128m + j]
    // window[64m + j] + history[128m + 96 + j] window[64m + 32 + j]), rounded to nearest
    // with halves away from zero and saturated. `fresh` holds the same 64 floats as the
    // history's newest vector, where they were written well before (reading the history's
    // copy at once would wait for its stores).
    void (*synthesisWindow)(const float* fresh, const float* history, const float* window, int16_t* pcm);
};

// The kernels of the level in use now.
const MpegKernels& mpegKernels();
// The plain loops, the reference every level matches.
const MpegKernels& mpegKernelsPlain();
#if ZVON_KERNELS_AVX2
// Built in MpegKernelsAvx2.cpp; only for processors with AVX2.
const MpegKernels& mpegKernelsAvx2();
#endif

} // namespace ZVON
