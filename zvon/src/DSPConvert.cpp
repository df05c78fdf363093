// Sample format conversion for the mixer's output and for units that read or write PCM.
#include "DSPConvert.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZVON {
namespace {

constexpr int kPCM8 = 1;
constexpr int kPCM16 = 2;
constexpr int kPCM24 = 3;
constexpr int kPCM32 = 4;
constexpr int kFloat = 5;

int32_t readPCM24(const uint8_t* p)
{
    const int32_t v = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
    return (v ^ 0x800000) - 0x800000;
}

// Scales a float, clamps it to lo..hi and truncates towards zero. The clamp happens before the
// conversion so that out-of-range and non-finite values never reach an undefined cast; NaN is no
// value at all and becomes silence, infinities the end of the range they point to.
template <typename T>
T clampTruncate(double scaled, double lo, double hi)
{
    if (scaled != scaled)
        return T(0);
    if (scaled < lo)
        return T(lo);
    if (scaled > hi)
        return T(hi);
    return T(scaled);
}

#if defined(__SSE2__)
// Contiguous float samples to 16-bit eight at a time, each as clampTruncate makes it: the same
// float product, NaN lanes masked to 0 (a NaN is unordered with itself), clamped in float and
// truncated. Returns the samples done; the caller does the rest.
unsigned toPCM16Packed(int16_t* out, const float* in, unsigned count, float k)
{
    const __m128 scale = _mm_set1_ps(k);
    const __m128 lo = _mm_set1_ps(-32768.0f);
    const __m128 hi = _mm_set1_ps(32767.0f);
    auto clamped = [&](const float* at) {
        const __m128 v = _mm_mul_ps(_mm_loadu_ps(at), scale);
        return _mm_min_ps(_mm_max_ps(_mm_and_ps(v, _mm_cmpord_ps(v, v)), lo), hi);
    };
    unsigned i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128 a = clamped(in + i);
        const __m128 b = clamped(in + i + 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b)));
    }
    return i;
}
#endif

template <typename Out, typename Fn>
void fromFloat(Out* out, const float* in, unsigned count, int outstride, int instride, Fn fn)
{
    for (unsigned i = 0; i < count; ++i) {
        *out = fn(*in);
        out += outstride;
        in += instride;
    }
}

template <typename In, typename Fn>
void toFloat(float* out, const In* in, unsigned count, int outstride, int instride, Fn fn)
{
    for (unsigned i = 0; i < count; ++i) {
        *out = fn(*in);
        out += outstride;
        in += instride;
    }
}

} // namespace

int ZVON_DSP_Convert(void* out, const void* in, int outformat, int informat, unsigned count,
                     int outstride, int instride, float volume)
{
    if (outformat != kFloat && informat != kFloat)
        return 15;

    if (informat == kFloat) {
        const float* src = static_cast<const float*>(in);
        switch (outformat) {
        case kPCM8: {
            const float k = volume * 128.0f;
            fromFloat(static_cast<int8_t*>(out), src, count, outstride, instride,
                      [k](float v) { return clampTruncate<int8_t>(double(k * v), -128.0, 127.0); });
            break;
        }
        case kPCM16: {
            // The mixer's commonest output: contiguous blocks go eight samples at a time.
            const float k = volume * 32768.0f;
            unsigned done = 0;
#if defined(__SSE2__)
            if (outstride == 1 && instride == 1)
                done = toPCM16Packed(static_cast<int16_t*>(out), src, count, k);
#endif
            fromFloat(static_cast<int16_t*>(out) + size_t(done) * size_t(outstride), src + size_t(done) * size_t(instride),
                      count - done, outstride, instride,
                      [k](float v) { return clampTruncate<int16_t>(double(k * v), -32768.0, 32767.0); });
            break;
        }
        case kPCM24: {
            const double k = double(volume) * 8388608.0;
            uint8_t* dst = static_cast<uint8_t*>(out);
            for (unsigned i = 0; i < count; ++i) {
                const int32_t v = clampTruncate<int32_t>(k * double(*src), -8388608.0, 8388607.0);
                dst[0] = uint8_t(v);
                dst[1] = uint8_t(v >> 8);
                dst[2] = uint8_t(v >> 16);
                dst += 3 * outstride;
                src += instride;
            }
            break;
        }
        case kPCM32: {
            // Clamped at both ends of the range, so the result never decreases as the input grows.
            const double k = double(volume) * 2147483648.0;
            fromFloat(static_cast<int32_t*>(out), src, count, outstride, instride,
                      [k](float v) { return clampTruncate<int32_t>(k * double(v), -2147483648.0, 2147483647.0); });
            break;
        }
        case kFloat:
            fromFloat(static_cast<float*>(out), src, count, outstride, instride, [volume](float v) {
                const float scaled = v * volume;
                return scaled == scaled ? scaled : 0.0f;
            });
            break;
        default:
            break;
        }
        return 0;
    }

    float* dst = static_cast<float*>(out);
    switch (informat) {
    case kPCM8: {
        const float k = volume / 128.0f;
        toFloat(dst, static_cast<const int8_t*>(in), count, outstride, instride, [k](int8_t v) { return float(v) * k; });
        break;
    }
    case kPCM16: {
        const float k = volume / 32768.0f;
        toFloat(dst, static_cast<const int16_t*>(in), count, outstride, instride, [k](int16_t v) { return float(v) * k; });
        break;
    }
    case kPCM24: {
        const float k = volume / 8388608.0f;
        const uint8_t* src = static_cast<const uint8_t*>(in);
        for (unsigned i = 0; i < count; ++i) {
            *dst = float(readPCM24(src)) * k;
            dst += outstride;
            src += 3 * instride;
        }
        break;
    }
    case kPCM32: {
        const float k = volume / 2147483648.0f;
        toFloat(dst, static_cast<const int32_t*>(in), count, outstride, instride, [k](int32_t v) { return float(v) * k; });
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace ZVON
