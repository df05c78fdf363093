// The MPEG decoder's transforms written once over a lane type: a float, or a GCC vector of
// floats whose every lane goes through exactly the plain float arithmetic (element-wise adds,
// subtracts and multiplies in the same order, no fused multiply-add), so that every vector
// level gives the bits of the plain code. Included by the kernel files, each compiling it for
// its own instruction set; everything here has internal linkage so that no copy built for a
// wider set can stand in for another.
#pragma once

#include "codecs/MpegKernels.h"

namespace ZVON {
namespace {

// DCT-II of N points, halving recursively (stage = log2(32 / N)); a lane per transform.
template <int N, typename Lane>
[[gnu::always_inline]] inline void mpegDctLanes(const Lane* in, Lane* out, const float (*cosines)[16], int stage)
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        Lane even[N / 2];
        Lane odd[N / 2];
        for (int k = 0; k < N / 2; ++k) {
            even[k] = in[k] + in[N - 1 - k];
            odd[k] = (in[k] - in[N - 1 - k]) * cosines[stage][k];
        }
        Lane evenOut[N / 2];
        Lane oddOut[N / 2];
        mpegDctLanes<N / 2>(even, evenOut, cosines, stage + 1);
        mpegDctLanes<N / 2>(odd, oddOut, cosines, stage + 1);
        for (int m = 0; m < N / 2; ++m) {
            out[2 * m] = evenOut[m];
            // The last odd output adds a zero too: -0 becomes +0, as it always has.
            out[2 * m + 1] = oddOut[m] + (m + 1 < N / 2 ? oddOut[m + 1] : Lane{} + 0.0f);
        }
    }
}

// The 64 values the synthesis history takes from the 32 DCT outputs x.
template <typename Lane>
[[gnu::always_inline]] inline void mpegHistoryLanes(const Lane* x, Lane* v)
{
    for (int i = 0; i < 16; ++i) {
        v[i] = x[i + 16];
    }
    v[16] = Lane{};
    for (int i = 17; i < 48; ++i) {
        v[i] = -x[48 - i];
    }
    for (int i = 48; i < 64; ++i) {
        v[i] = -x[i - 48];
    }
}

// The synthesis DCT of a granule's time slots: `in` holds 32 rows of kMpegSlotStride floats
// (row = subband, column = time slot), `out` each slot's history vector (64 floats a slot, 24
// slots of which those past 18 are scratch); each `Lane` of `Width` floats transforms `Width`
// slots side by side. `Columns::store(rows, out)` writes `Width` lanes of `Width` rows
// transposed: lane l of rows[r] to out[64 l + r].
constexpr int kMpegSlotStride = 24;

template <typename Lane, int Width, typename Columns>
[[gnu::always_inline]] inline void mpegSynthesisDctSlots(const float* in, const float (*cosines)[16], float* out)
{
    for (int slot = 0; slot < 18; slot += Width) {
        Lane column[32];
        for (int s = 0; s < 32; ++s) {
            __builtin_memcpy(&column[s], in + s * kMpegSlotStride + slot, sizeof(Lane));
        }
        Lane x[32];
        mpegDctLanes<32>(column, x, cosines, 0);
        Lane v[64];
        mpegHistoryLanes(x, v);
        for (int r = 0; r < 64; r += Width) {
            Columns::store(v + r, out + slot * 64 + r);
        }
    }
}

// The 18-point DCT-IV of the long IMDCT: z[m] = sum over k in order of x[k] cos[k][m]; a lane
// per output, Accumulators * Width >= 18 (rows of the table padded with zeros).
template <typename Lane, int Width, int Accumulators>
[[gnu::always_inline]] inline void mpegDct4LongLanes(const float* x, const float (*cosines)[24], float* z)
{
    Lane sums[Accumulators];
    for (int a = 0; a < Accumulators; ++a) {
        sums[a] = Lane{};
    }
#pragma GCC unroll 18
    for (int k = 0; k < 18; ++k) {
        const float xk = x[k];
#pragma GCC unroll 6
        for (int a = 0; a < Accumulators; ++a) {
            Lane c;
            __builtin_memcpy(&c, cosines[k] + a * Width, sizeof(Lane));
            sums[a] = sums[a] + xk * c;
        }
    }
    for (int a = 0; a < Accumulators; ++a) {
        __builtin_memcpy(z + a * Width, &sums[a], sizeof(Lane));
    }
}

// The synthesis window's 32 sums, `Width` outputs a lane: sum over m in order of
// (history[128m + j] window[64m + j] + history[128m + 96 + j] window[64m + 32 + j]), the
// newest vector read from `fresh` (see MpegKernels::synthesisWindow).
template <typename Lane, int Width>
[[gnu::always_inline]] inline void mpegWindowSums(const float* fresh, const float* history, const float* window,
                                                  Lane* sums)
{
    constexpr int kLanes = 32 / Width;
#pragma GCC unroll 32
    for (int q = 0; q < kLanes; ++q) {
        sums[q] = Lane{};
    }
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m) {
        const float* near = m == 0 ? fresh : history + 128 * m;
        const float* far = history + 128 * m + 96;
        const float* w = window + 64 * m;
#pragma GCC unroll 32
        for (int q = 0; q < kLanes; ++q) {
            const int j = Width * q;
            Lane a, b, c, e;
            __builtin_memcpy(&a, near + j, sizeof(Lane));
            __builtin_memcpy(&b, w + j, sizeof(Lane));
            __builtin_memcpy(&c, far + j, sizeof(Lane));
            __builtin_memcpy(&e, w + 32 + j, sizeof(Lane));
            sums[q] = sums[q] + (a * b + c * e);
        }
    }
}

// The kernels of one level, written once over its lane operations `Ops`: the types Lane (a
// float or a vector of floats) and, where the window rounds in lanes, Integers (the instruction
// set's vector of as many 32-bit integers); min(a, b) (a < b ? a : b in each lane, so b where
// either is a NaN); packStore(a, b, pcm) (a's integers then b's, saturated to 16 bits);
// store(rows, out) (see mpegSynthesisDctSlots).
template <typename Ops>
struct MpegLaneKernels {
    using Lane = typename Ops::Lane;
    static constexpr int kWidth = sizeof(Lane) / sizeof(float);

    static void dct4Long(const float* x, const float (*cosines)[24], float* z)
    {
        mpegDct4LongLanes<Lane, kWidth, (18 + kWidth - 1) / kWidth>(x, cosines, z);
    }

    static void synthesisDct(const float* in, const float (*cosines)[16], float* out)
    {
        mpegSynthesisDctSlots<Lane, kWidth, Ops>(in, cosines, out);
    }

    static void synthesisWindow(const float* fresh, const float* history, const float* window, int16_t* pcm)
    {
        using Words = decltype(Lane{} < Lane{});
        constexpr int kLanes = 32 / kWidth;
        Lane sums[kLanes];
        mpegWindowSums<Lane, kWidth>(fresh, history, window, sums);
        // To 16 bits as the plain kernel rounds: nearest with halves away from zero, saturated
        // by the pack. The magnitude is capped first so that no conversion overflows (a NaN
        // becomes the cap); the sign is put back as (w ^ m) - m, m all ones where it is set.
        typename Ops::Integers words[kLanes];
        for (int q = 0; q < kLanes; ++q) {
            const Words bits = __builtin_bit_cast(Words, sums[q] * 32767.0f);
            const Lane magnitude = __builtin_bit_cast(Lane, bits & 0x7fffffff);
            const Words rounded = __builtin_convertvector(Ops::min(magnitude, Lane{} + 40000.0f) + 0.5f, Words);
            const Words negative = bits >> 31;
            words[q] = __builtin_bit_cast(typename Ops::Integers, (rounded ^ negative) - negative);
        }
        for (int h = 0; h < kLanes / 2; ++h) {
            Ops::packStore(words[2 * h], words[2 * h + 1], pcm + 2 * kWidth * h);
        }
    }

    static constexpr MpegKernels kKernels = {dct4Long, synthesisDct, synthesisWindow};
};

} // namespace
} // namespace ZVON
