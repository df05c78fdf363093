// The kernels' vector level: found once from the processor, read on every kernel choice.
#include "DSPVectorLevel.h"

#include <algorithm>
#include <atomic>

namespace ZVON {
namespace {

ZVON_VECTOR_LEVEL detect()
{
#if ZVON_KERNELS_AVX2
    // The check also asks whether the system saves the 256-bit registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return ZVON_VECTOR_AVX2;
#endif
    return ZVON_VECTOR_BASELINE;
}

std::atomic<int> gCap{ZVON_VECTOR_AVX2}; // the widest level there is: no cap

} // namespace

ZVON_VECTOR_LEVEL ZVON_DSP_GetBestVectorLevel()
{
    static const ZVON_VECTOR_LEVEL best = detect();
    return best;
}

ZVON_VECTOR_LEVEL ZVON_DSP_GetVectorLevel()
{
    return ZVON_VECTOR_LEVEL(std::min(int(ZVON_DSP_GetBestVectorLevel()), gCap.load(std::memory_order_relaxed)));
}

void ZVON_DSP_SetVectorLevelCap(ZVON_VECTOR_LEVEL cap)
{
    gCap.store(int(cap), std::memory_order_relaxed);
}

} // namespace ZVON
