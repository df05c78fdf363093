// Non-finite samples (NaN, infinities) in a block of floats: found, and made silence. Wherever
// float data enters the mix (decoded or caller data, a caller's unit) and wherever a unit's
// state could have gone wrong, such values become 0 so that one bad sample cannot poison the
// mix for good.
#pragma once

#include <cstddef>

namespace ZVON {

// True when none of the count floats at samples is NaN or infinite.
bool ZVON_DSP_AllFinite(const float* samples, size_t count);
// Sets every NaN or infinite value among the count floats to 0; true when there was one.
bool ZVON_DSP_SilenceNonFinite(float* samples, size_t count);

} // namespace ZVON
