// Resampling kernels specialised per sample format and for mono and stereo data.
#include "DSPResamplerKernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZVON {
namespace {

// Reads sample i of a block as a float already scaled to -1..1.
struct ReadPCM8 {
    static float at(const void* d, uint64_t i) { return float(static_cast<const int8_t*>(d)[i]) * (1.0f / 128.0f); }
};
struct ReadPCM16 {
    static float at(const void* d, uint64_t i) { return float(static_cast<const int16_t*>(d)[i]) * (1.0f / 32768.0f); }
};
struct ReadPCM24 {
    // Three bytes little-endian, sign-extended.
    static float at(const void* d, uint64_t i)
    {
        const uint8_t* p = static_cast<const uint8_t*>(d) + i * 3;
        int32_t v = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
        v = (v ^ 0x800000) - 0x800000;
        return float(v) * (1.0f / 8388608.0f);
    }
};
struct ReadPCM32 {
    static float at(const void* d, uint64_t i) { return float(static_cast<const int32_t*>(d)[i]) * (1.0f / 2147483648.0f); }
};
struct ReadFloat {
    static float at(const void* d, uint64_t i) { return static_cast<const float*>(d)[i]; }
};

// Channels is 1 or 2 for the unrolled layouts, 0 for any other count given at run time.
template <typename Read, int Channels>
void noInterp(float* out, int frames, const void* data, ZVON_FIXED64* position, ZVON_FIXED64 speed, int channels)
{
    const int ch = Channels ? Channels : channels;
    ZVON_FIXED64 pos = *position;
    for (int i = 0; i < frames; ++i) {
        const uint64_t base = uint64_t(ZVON_FixedFrame(pos)) * uint64_t(ch);
        for (int c = 0; c < ch; ++c)
            out[c] = Read::at(data, base + uint64_t(c));
        out += ch;
        pos += speed;
    }
    *position = pos;
}

template <typename Read, int Channels>
void linear(float* out, int frames, const void* data, ZVON_FIXED64* position, ZVON_FIXED64 speed, int channels)
{
    const int ch = Channels ? Channels : channels;
    ZVON_FIXED64 pos = *position;
    for (int i = 0; i < frames; ++i) {
        const uint64_t base = uint64_t(ZVON_FixedFrame(pos)) * uint64_t(ch);
        const float f = float(ZVON_FixedFraction(pos)) * (1.0f / 4294967296.0f);
        const float g = 1.0f - f;
        for (int c = 0; c < ch; ++c) {
            const float a = Read::at(data, base + uint64_t(c));
            const float b = Read::at(data, base + uint64_t(ch) + uint64_t(c));
            out[c] = b * f + a * g;
        }
        out += ch;
        pos += speed;
    }
    *position = pos;
}

using Kernel = void (*)(float*, int, const void*, ZVON_FIXED64*, ZVON_FIXED64, int);

#if defined(__SSE2__)
// Mono 16-bit linear interpolation four frames at a time: the commonest voice by far (every
// game sound effect). Each output equals linear<ReadPCM16, 1>'s bit for bit:
// - a and b are whole numbers below 2^15, so float(a) / 32768 is exact, and scaling the finished
//   b * f + a * g by 1 / 32768 instead of each sample rounds the same (no result comes near the
//   subnormal range: the smallest nonzero product is 2^-32);
// - the fraction goes to float in two exact 16-bit halves and one rounding, as the plain
//   conversion of the unsigned word rounds;
// - the low words of the four positions are the low words of pos + k * speed, which take no
//   carry from the high words, so they advance as 32-bit lanes.
// The two neighbours of each frame are read as one 32-bit word, lane by lane (a vector gather
// is slower than four loads on the processors this runs on).
void linearMono16(float* out, int frames, const void* data, ZVON_FIXED64* position, ZVON_FIXED64 speed, int)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    ZVON_FIXED64 pos = *position;
    const uint32_t speedLow = ZVON_FixedFraction(speed);
    __m128i fraction = _mm_add_epi32(_mm_set1_epi32(int32_t(ZVON_FixedFraction(pos))),
                                     _mm_setr_epi32(0, int32_t(speedLow), int32_t(2 * speedLow), int32_t(3 * speedLow)));
    const __m128i fractionStep = _mm_set1_epi32(int32_t(4 * speedLow));
    const __m128i lowHalf = _mm_set1_epi32(0xFFFF);
    const __m128 highScale = _mm_set1_ps(1.0f / 65536.0f);
    const __m128 lowScale = _mm_set1_ps(1.0f / 4294967296.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 sampleScale = _mm_set1_ps(1.0f / 32768.0f);
    auto pair = [&] {
        int32_t v;
        std::memcpy(&v, bytes + size_t(ZVON_FixedFrame(pos)) * 2, sizeof v);
        pos += speed;
        return _mm_cvtsi32_si128(v);
    };
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128i p0 = pair();
        const __m128i p1 = pair();
        const __m128i p2 = pair();
        const __m128i p3 = pair();
        // Each lane holds a in its low half and b in its high half.
        const __m128i pairs = _mm_unpacklo_epi64(_mm_unpacklo_epi32(p0, p1), _mm_unpacklo_epi32(p2, p3));
        const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
        const __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(pairs, 16));
        const __m128 f = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fraction, 16)), highScale),
                                    _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(fraction, lowHalf)), lowScale));
        const __m128 g = _mm_sub_ps(one, f);
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(b, f), _mm_mul_ps(a, g)), sampleScale));
        fraction = _mm_add_epi32(fraction, fractionStep);
    }
    *position = pos;
    if (i < frames)
        linear<ReadPCM16, 1>(out + i, frames - i, data, position, speed, 1);
}
#endif


template <typename Read>
Kernel pickNoInterp(int channels)
{
    return channels == 1 ? &noInterp<Read, 1> : channels == 2 ? &noInterp<Read, 2> : &noInterp<Read, 0>;
}

template <typename Read>
Kernel pickLinear(int channels)
{
    return channels == 1 ? &linear<Read, 1> : channels == 2 ? &linear<Read, 2> : &linear<Read, 0>;
}

#if defined(__SSE2__)
template <>
Kernel pickLinear<ReadPCM16>(int channels)
{
    return channels == 1 ? &linearMono16 : channels == 2 ? &linear<ReadPCM16, 2> : &linear<ReadPCM16, 0>;
}
#endif



template <Kernel (*Pick8)(int), Kernel (*Pick16)(int), Kernel (*Pick24)(int), Kernel (*Pick32)(int),
          Kernel (*PickF)(int)>
Kernel pick(int format, int channels)
{
    switch (format) {
    case 1: return Pick8(channels);
    case 2: return Pick16(channels);
    case 3: return Pick24(channels);
    case 4: return Pick32(channels);
    case 5: return PickF(channels);
    default: return nullptr;
    }
}

} // namespace

void ZVON_Resampler_NoInterp(float* out, int frames, const void* data, int format,
                             ZVON_FIXED64* position, ZVON_FIXED64 speed, int channels)
{
    if (frames <= 0 || channels <= 0)
        return;
    Kernel k = pick<pickNoInterp<ReadPCM8>, pickNoInterp<ReadPCM16>, pickNoInterp<ReadPCM24>,
                    pickNoInterp<ReadPCM32>, pickNoInterp<ReadFloat>>(format, channels);
    if (k)
        k(out, frames, data, position, speed, channels);
}

void ZVON_Resampler_LinearPlain(float* out, int frames, const void* data, int format,
                                ZVON_FIXED64* position, ZVON_FIXED64 speed, int channels)
{
    if (frames <= 0 || channels <= 0)
        return;
    Kernel k = nullptr;
    switch (format) {
    case 1: k = channels == 1 ? &linear<ReadPCM8, 1> : channels == 2 ? &linear<ReadPCM8, 2> : &linear<ReadPCM8, 0>; break;
    case 2: k = channels == 1 ? &linear<ReadPCM16, 1> : channels == 2 ? &linear<ReadPCM16, 2> : &linear<ReadPCM16, 0>; break;
    case 3: k = channels == 1 ? &linear<ReadPCM24, 1> : channels == 2 ? &linear<ReadPCM24, 2> : &linear<ReadPCM24, 0>; break;
    case 4: k = channels == 1 ? &linear<ReadPCM32, 1> : channels == 2 ? &linear<ReadPCM32, 2> : &linear<ReadPCM32, 0>; break;
    case 5: k = channels == 1 ? &linear<ReadFloat, 1> : channels == 2 ? &linear<ReadFloat, 2> : &linear<ReadFloat, 0>; break;
    default: break;
    }
    if (k)
        k(out, frames, data, position, speed, channels);
}

void ZVON_Resampler_Linear(float* out, int frames, const void* data, int format,
                           ZVON_FIXED64* position, ZVON_FIXED64 speed, int channels)
{
    if (frames <= 0 || channels <= 0)
        return;
    Kernel k = pick<pickLinear<ReadPCM8>, pickLinear<ReadPCM16>, pickLinear<ReadPCM24>,
                    pickLinear<ReadPCM32>, pickLinear<ReadFloat>>(format, channels);
    if (k)
        k(out, frames, data, position, speed, channels);
}

} // namespace ZVON
