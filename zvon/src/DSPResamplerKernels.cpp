// Resampling kernels specialised per sample format and for mono and stereo data.
#include "DSPResamplerKernels.h"
#include "DSPVectorLevel.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if ZVON_KERNELS_AVX2
#include <immintrin.h>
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
// Mono 16-bit linear interpolation several frames at a time: the commonest voice by far (every
// game sound effect). Each output equals linear<ReadPCM16, 1>'s bit for bit:
// - a and b are whole numbers below 2^15, so float(a) / 32768 is exact, and scaling the finished
//   b * f + a * g by 1 / 32768 instead of each sample rounds the same (no result comes near the
//   subnormal range: the smallest nonzero product is 2^-32);
// - the fraction goes to float in two exact 16-bit halves and one rounding, as the plain
//   conversion of the unsigned word rounds;
// - the low words of the lanes' positions are the low words of pos + k * speed, which take no
//   carry from the high words, so they advance as 32-bit lanes.
// Multiplies and adds stay separate instructions (no fused multiply-add) in every level.

// The two neighbours of the frame under pos as one 32-bit word: a in the low half, b in the high.
inline int32_t readPair(const unsigned char* bytes, ZVON_FIXED64 pos)
{
    int32_t v;
    std::memcpy(&v, bytes + size_t(ZVON_FixedFrame(pos)) * 2, sizeof v);
    return v;
}

// The fractions of pos + k * speed for the lanes k = 0, 1, 2, ...
inline __m128i laneFractions4(ZVON_FIXED64 pos, uint32_t speedLow)
{
    return _mm_add_epi32(_mm_set1_epi32(int32_t(ZVON_FixedFraction(pos))),
                         _mm_setr_epi32(0, int32_t(speedLow), int32_t(2 * speedLow), int32_t(3 * speedLow)));
}

// The lanes' fractions as floats: two exact 16-bit halves and one rounding.
inline __m128 fraction4(__m128i fraction)
{
    return _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fraction, 16)), _mm_set1_ps(1.0f / 65536.0f)),
                      _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(fraction, _mm_set1_epi32(0xFFFF))),
                                 _mm_set1_ps(1.0f / 4294967296.0f)));
}

// Four interpolated frames from the lanes' neighbour pairs and fractions.
inline __m128 interpolate4(__m128i pairs, __m128i fraction)
{
    const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
    const __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(pairs, 16));
    const __m128 f = fraction4(fraction);
    const __m128 g = _mm_sub_ps(_mm_set1_ps(1.0f), f);
    return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(b, f), _mm_mul_ps(a, g)), _mm_set1_ps(1.0f / 32768.0f));
}

// Mono 8-bit linear interpolation four frames at a time (tracker songs' samples). Each output
// equals linear<ReadPCM8, 1>'s bit for bit: the neighbours are scaled to -1..1 exactly as there,
// the fraction is made as in interpolate4, and b * f + a * g is computed in the same order.

// The two neighbours of the frame under pos as one 16-bit word: a in the low byte, b in the high.
inline int32_t readPair8(const unsigned char* bytes, ZVON_FIXED64 pos)
{
    uint16_t v;
    std::memcpy(&v, bytes + size_t(ZVON_FixedFrame(pos)), sizeof v);
    return int32_t(v);
}

inline __m128 interpolate4x8(__m128i pairs, __m128i fraction)
{
    const __m128 a = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 24), 24)), _mm_set1_ps(1.0f / 128.0f));
    const __m128 b = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 24)), _mm_set1_ps(1.0f / 128.0f));
    const __m128 f = fraction4(fraction);
    const __m128 g = _mm_sub_ps(_mm_set1_ps(1.0f), f);
    return _mm_add_ps(_mm_mul_ps(b, f), _mm_mul_ps(a, g));
}

// The formats the four-frame kernel serves: how a lane's neighbour pair is read and blended,
// and the plain kernel's reader for the last frames.
struct Mono16 {
    using Read = ReadPCM16;
    static int32_t pair(const unsigned char* bytes, ZVON_FIXED64 pos) { return readPair(bytes, pos); }
    static __m128 blend(__m128i pairs, __m128i fraction) { return interpolate4(pairs, fraction); }
};
struct Mono8 {
    using Read = ReadPCM8;
    static int32_t pair(const unsigned char* bytes, ZVON_FIXED64 pos) { return readPair8(bytes, pos); }
    static __m128 blend(__m128i pairs, __m128i fraction) { return interpolate4x8(pairs, fraction); }
};

// Four frames per step, the pairs read lane by lane; the rest one at a time.
template <typename Format>
void linearMono4(float* out, int frames, const void* data, ZVON_FIXED64* position, ZVON_FIXED64 speed, int)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    ZVON_FIXED64 pos = *position;
    const uint32_t speedLow = ZVON_FixedFraction(speed);
    __m128i fraction = laneFractions4(pos, speedLow);
    const __m128i fractionStep = _mm_set1_epi32(int32_t(4 * speedLow));
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        const int32_t p0 = Format::pair(bytes, pos);
        const int32_t p1 = Format::pair(bytes, pos + speed);
        const int32_t p2 = Format::pair(bytes, pos + 2 * speed);
        const int32_t p3 = Format::pair(bytes, pos + 3 * speed);
        pos += 4 * speed;
        _mm_storeu_ps(out + i, Format::blend(_mm_setr_epi32(p0, p1, p2, p3), fraction));
        fraction = _mm_add_epi32(fraction, fractionStep);
    }
    *position = pos;
    if (i < frames)
        linear<typename Format::Read, 1>(out + i, frames - i, data, position, speed, 1);
}

#if ZVON_KERNELS_AVX2
// Eight interpolated frames, as interpolate4 makes four.
ZVON_TARGET_AVX2 inline __m256 interpolate8(__m256i pairs, __m256i fraction)
{
    const __m256 a = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
    const __m256 b = _mm256_cvtepi32_ps(_mm256_srai_epi32(pairs, 16));
    const __m256 f = _mm256_add_ps(
        _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fraction, 16)), _mm256_set1_ps(1.0f / 65536.0f)),
        _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(fraction, _mm256_set1_epi32(0xFFFF))),
                      _mm256_set1_ps(1.0f / 4294967296.0f)));
    const __m256 g = _mm256_sub_ps(_mm256_set1_ps(1.0f), f);
    return _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(b, f), _mm256_mul_ps(a, g)), _mm256_set1_ps(1.0f / 32768.0f));
}

// Below this speed (6/7 of a frame per output frame) eight output frames starting anywhere in
// a frame read at most the eight frames from that one on.
constexpr ZVON_FIXED64 kWindowSpeed = (ZVON_FIXED64(6) << 32) / 7;

// Eight frames per step. Forwards and slower than kWindowSpeed (the usual case: sounds made at
// 22,050 or 44,100 Hz mixed at 48 kHz), the eight frames' pairs are picked with one byte
// shuffle out of sixteen bytes read at once, as long as those bytes lie within what the plain
// kernel reads; otherwise they are read lane by lane. The last frames go to the four-frame path.
ZVON_TARGET_AVX2 void linearMono16Avx2(float* out, int frames, const void* data, ZVON_FIXED64* position,
                                       ZVON_FIXED64 speed, int)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    ZVON_FIXED64 pos = *position;
    int i = 0;
    if (speed < kWindowSpeed && frames >= 8) {
        // The last frame the plain kernel reads (the neighbour of the last output frame's).
        const ZVON_FIXED64 last = pos + ZVON_FIXED64(frames - 1) * speed;
        const uint64_t lastRead = last >= pos ? uint64_t(ZVON_FixedFrame(last)) + 1 : 0;
        // Lanes 0, 1, 4, 5 and 2, 3, 6, 7 ahead of lane 0, so that one in-lane shuffle of the
        // two position vectors below puts their low words, and one their high words, in order.
        const __m256i lanesA = _mm256_setr_epi64x(0, int64_t(speed), int64_t(4 * speed), int64_t(5 * speed));
        const __m256i lanesB = _mm256_setr_epi64x(int64_t(2 * speed), int64_t(3 * speed), int64_t(6 * speed),
                                                  int64_t(7 * speed));
        // Byte k of each 32-bit lane from byte 2 * offset + k of the window.
        const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4,
                                                8, 8, 8, 8, 12, 12, 12, 12);
        const __m256i byteInPair = _mm256_set1_epi32(0x03020100);
        for (; i + 8 <= frames && uint64_t(ZVON_FixedFrame(pos)) + 7 <= lastRead; i += 8) {
            const __m256i window = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + size_t(ZVON_FixedFrame(pos)) * 2)));
            const __m256i from = _mm256_set1_epi64x(int64_t(ZVON_FixedFraction(pos)));
            // The lanes' positions from the start of the window's first frame.
            const __m256 positionsA = _mm256_castsi256_ps(_mm256_add_epi64(from, lanesA));
            const __m256 positionsB = _mm256_castsi256_ps(_mm256_add_epi64(from, lanesB));
            const __m256i fraction =
                _mm256_castps_si256(_mm256_shuffle_ps(positionsA, positionsB, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m256i offset = // whole frames into the window, 0..6
                _mm256_castps_si256(_mm256_shuffle_ps(positionsA, positionsB, _MM_SHUFFLE(3, 1, 3, 1)));
            const __m256i select =
                _mm256_add_epi32(_mm256_shuffle_epi8(_mm256_add_epi32(offset, offset), spread), byteInPair);
            _mm256_storeu_ps(out + i, interpolate8(_mm256_shuffle_epi8(window, select), fraction));
            pos += 8 * speed;
        }
    }
    const uint32_t speedLow = ZVON_FixedFraction(speed);
    __m256i fraction = _mm256_add_epi32(_mm256_set1_epi32(int32_t(ZVON_FixedFraction(pos))),
                                        _mm256_mullo_epi32(_mm256_set1_epi32(int32_t(speedLow)),
                                                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i fractionStep = _mm256_set1_epi32(int32_t(8 * speedLow));
    for (; i + 8 <= frames; i += 8) {
        const __m128i low = _mm_setr_epi32(readPair(bytes, pos), readPair(bytes, pos + speed),
                                           readPair(bytes, pos + 2 * speed), readPair(bytes, pos + 3 * speed));
        const __m128i high = _mm_setr_epi32(readPair(bytes, pos + 4 * speed), readPair(bytes, pos + 5 * speed),
                                            readPair(bytes, pos + 6 * speed), readPair(bytes, pos + 7 * speed));
        pos += 8 * speed;
        _mm256_storeu_ps(out + i, interpolate8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), fraction));
        fraction = _mm256_add_epi32(fraction, fractionStep);
    }
    *position = pos;
    // The compiler clears the upper halves on return but not before a tail call: code built
    // for SSE alone would pay for them on every instruction.
    _mm256_zeroupper();
    if (i < frames)
        linearMono4<Mono16>(out + i, frames - i, data, position, speed, 1);
}
#endif
#endif

template <typename Read>
Kernel pickNoInterp(int channels)
{
    return channels == 1 ? &noInterp<Read, 1> : channels == 2 ? &noInterp<Read, 2> : &noInterp<Read, 0>;
}

#if defined(__SSE2__)
// Stereo 16-bit linear interpolation two frames (four samples) at a time: streams and music
// voices, decoded MP3 and IMA ADPCM blocks among them. Each output equals
// linear<ReadPCM16, 2>'s bit for bit: the samples are scaled to -1..1 before the blend as
// there (by a power of two, exactly), each frame's fraction is made as in fraction4 and serves
// both its channels, and b * f + a * g is computed in the same order. A frame reads the same
// eight bytes the plain kernel reads (its neighbours a and b, left and right).
void linearStereo16(float* out, int frames, const void* data, ZVON_FIXED64* position, ZVON_FIXED64 speed, int)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    ZVON_FIXED64 pos = *position;
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    int i = 0;
    for (; i + 2 <= frames; i += 2) {
        const ZVON_FIXED64 next = pos + speed;
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + size_t(ZVON_FixedFrame(pos)) * 4));
        const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + size_t(ZVON_FixedFrame(next)) * 4));
        // As 16-bit words: a left, a right of both frames, then b left, b right of both.
        const __m128i pairs = _mm_unpacklo_epi32(first, second);
        const __m128i a = _mm_srai_epi32(_mm_unpacklo_epi16(pairs, pairs), 16);
        const __m128i b = _mm_srai_epi32(_mm_unpackhi_epi16(pairs, pairs), 16);
        const int32_t f0 = int32_t(ZVON_FixedFraction(pos));
        const int32_t f1 = int32_t(ZVON_FixedFraction(next));
        const __m128 f = fraction4(_mm_setr_epi32(f0, f0, f1, f1));
        const __m128 g = _mm_sub_ps(_mm_set1_ps(1.0f), f);
        const __m128 blended = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(b), scale), f),
                                          _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(a), scale), g));
        _mm_storeu_ps(out + 2 * i, blended);
        pos = next + speed;
    }
    *position = pos;
    if (i < frames)
        linear<ReadPCM16, 2>(out + 2 * i, frames - i, data, position, speed, 2);
}
#endif

template <typename Read>
Kernel pickLinear(int channels)
{
    return channels == 1 ? &linear<Read, 1> : channels == 2 ? &linear<Read, 2> : &linear<Read, 0>;
}

#if defined(__SSE2__)
template <>
Kernel pickLinear<ReadPCM16>(int channels)
{
    if (channels != 1)
        return channels == 2 ? &linearStereo16 : &linear<ReadPCM16, 0>;
#if ZVON_KERNELS_AVX2
    if (ZVON_DSP_GetVectorLevel() >= ZVON_VECTOR_AVX2)
        return &linearMono16Avx2;
#endif
    return &linearMono4<Mono16>;
}

template <>
Kernel pickLinear<ReadPCM8>(int channels)
{
    if (channels != 1)
        return channels == 2 ? &linear<ReadPCM8, 2> : &linear<ReadPCM8, 0>;
    return &linearMono4<Mono8>;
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
