// The finiteness scan of sample blocks: a float is non-finite when its exponent bits are all set.
#include "DSPFinite.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace ZVON {
namespace {

constexpr uint32_t kExponent = 0x7F800000u;

bool finite(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return (bits & kExponent) != kExponent;
}

} // namespace

bool ZVON_DSP_AllFinite(const float* samples, size_t count)
{
    if (!samples)
        return true;
    size_t i = 0;
#if defined(__SSE2__)
    // x times 0 is 0 for every finite x and NaN for the rest: sums of those, four lanes in each
    // of four independent sums, are NaN exactly when a sample was not finite.
    const __m128 zero = _mm_setzero_ps();
    __m128 a = zero, b = zero, c = zero, d = zero;
    for (; i + 16 <= count; i += 16) {
        a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(samples + i), zero));
        b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(samples + i + 4), zero));
        c = _mm_add_ps(c, _mm_mul_ps(_mm_loadu_ps(samples + i + 8), zero));
        d = _mm_add_ps(d, _mm_mul_ps(_mm_loadu_ps(samples + i + 12), zero));
    }
    const __m128 sum = _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d));
    if (_mm_movemask_ps(_mm_cmpunord_ps(sum, sum)) != 0)
        return false;
#endif
    for (; i < count; ++i) {
        if (!finite(samples[i]))
            return false;
    }
    return true;
}

bool ZVON_DSP_SilenceNonFinite(float* samples, size_t count)
{
    if (ZVON_DSP_AllFinite(samples, count))
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!finite(samples[i]))
            samples[i] = 0.0f;
    }
    return true;
}

} // namespace ZVON
