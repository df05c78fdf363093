// Test support for the vector kernels: runs a check once per vector level the processor has.
#pragma once

#include "DSPVectorLevel.h"

#include <gtest/gtest.h>

namespace zvontest {

// Calls check(level) with the kernels capped at each level in turn, then lifts the cap.
template <typename Check>
void forEachVectorLevel(Check check)
{
    for (ZVON::ZVON_VECTOR_LEVEL level : {ZVON::ZVON_VECTOR_BASELINE, ZVON::ZVON_VECTOR_AVX2}) {
        if (level > ZVON::ZVON_DSP_GetBestVectorLevel())
            continue;
        ZVON::ZVON_DSP_SetVectorLevelCap(level);
        SCOPED_TRACE(level == ZVON::ZVON_VECTOR_AVX2 ? "AVX2 kernels" : "baseline kernels");
        check(level);
    }
    ZVON::ZVON_DSP_SetVectorLevelCap(ZVON::ZVON_DSP_GetBestVectorLevel());
}

} // namespace zvontest
