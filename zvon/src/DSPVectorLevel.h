// Which vector instruction set the mixing and resampling kernels use: the widest this build and
// processor offer, unless capped lower (the kernel tests check every level against the plain
// arithmetic; every level gives the same bits).
#pragma once

// Kernels for wider levels are compiled where the compiler can target them one function at a
// time and the processor family has them.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define ZVON_KERNELS_AVX2 1
#define ZVON_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define ZVON_KERNELS_AVX2 0
#endif

namespace ZVON {

enum ZVON_VECTOR_LEVEL {
    ZVON_VECTOR_BASELINE = 0, // what the whole build targets (SSE2 on x86-64)
    ZVON_VECTOR_AVX2 = 1,     // 256-bit integer and float vectors
};

// The widest level this build and processor support.
ZVON_VECTOR_LEVEL ZVON_DSP_GetBestVectorLevel();
// The level the kernels use now: the best, or the cap when that is lower.
ZVON_VECTOR_LEVEL ZVON_DSP_GetVectorLevel();
// Caps the level; ZVON_DSP_GetBestVectorLevel() lifts the cap. Takes effect from the next block.
void ZVON_DSP_SetVectorLevelCap(ZVON_VECTOR_LEVEL cap);

} // namespace ZVON
