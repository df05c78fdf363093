// The IT low-pass's stereo kernels: two units in each SSE register, four registers side by side
// (eight units whose chains overlap); plain loops where there is no SSE.
#include "effects/DSPLowPass2Kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZVON_LOWPASS_SSE 1
#endif

namespace ZVON {

void ZVON_DSP_LowPass2_Stereo_Plain(ZVON_LOWPASS_LANE* lanes, int count, unsigned int frames)
{
    for (int k = 0; k < count; ++k) {
        ZVON_LOWPASS_LANE& lane = lanes[k];
        const float fg = lane.fg, fb0 = lane.fb0, fb1 = lane.fb1;
        const float* in = lane.in;
        float* out = lane.out;
        float dc = lane.dc;
        float l1 = lane.l1, l2 = lane.l2, r1 = lane.r1, r2 = lane.r2;
        for (unsigned int f = 0; f < frames; ++f) {
            const float left = fg * (in[2 * f] + dc) + fb0 * l1 + fb1 * l2;
            const float right = fg * (in[2 * f + 1] + dc) + fb0 * r1 + fb1 * r2;
            l2 = l1;
            l1 = left;
            r2 = r1;
            r1 = right;
            out[2 * f] = left;
            out[2 * f + 1] = right;
            dc = -dc;
        }
        lane.dc = dc;
        lane.l1 = l1;
        lane.l2 = l2;
        lane.r1 = r1;
        lane.r2 = r2;
    }
}

#if ZVON_LOWPASS_SSE
namespace {

// Two lanes in one register: (a left, a right, b left, b right).
struct Pair {
    __m128 fg, fb0, fb1, dc, y1, y2;
    const float* inA;
    const float* inB;
    float* outA;
    float* outB;
};

Pair makePair(const ZVON_LOWPASS_LANE& a, const ZVON_LOWPASS_LANE& b)
{
    return Pair{_mm_setr_ps(a.fg, a.fg, b.fg, b.fg),   _mm_setr_ps(a.fb0, a.fb0, b.fb0, b.fb0),
                _mm_setr_ps(a.fb1, a.fb1, b.fb1, b.fb1), _mm_setr_ps(a.dc, a.dc, b.dc, b.dc),
                _mm_setr_ps(a.l1, a.r1, b.l1, b.r1),   _mm_setr_ps(a.l2, a.r2, b.l2, b.r2),
                a.in, b.in, a.out, b.out};
}

void keepPair(const Pair& p, ZVON_LOWPASS_LANE& a, ZVON_LOWPASS_LANE& b)
{
    alignas(16) float h1[4], h2[4], d[4];
    _mm_store_ps(h1, p.y1);
    _mm_store_ps(h2, p.y2);
    _mm_store_ps(d, p.dc);
    b.dc = d[2];
    b.l1 = h1[2];
    b.l2 = h2[2];
    b.r1 = h1[3];
    b.r2 = h2[3];
    a.dc = d[0];
    a.l1 = h1[0];
    a.l2 = h2[0];
    a.r1 = h1[1];
    a.r2 = h2[1];
}

inline __m128 loadFrame(const Pair& p, unsigned int f)
{
    const __m128 lo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.inA + 2 * f)));
    return _mm_loadh_pi(lo, reinterpret_cast<const __m64*>(p.inB + 2 * f));
}

// The multiplies and adds are separate instructions (no fused multiply-add): each lane computes
// what the plain loop does, in its order.
inline void filterFrame(Pair& p, __m128 x, __m128 sign)
{
    const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.fg, _mm_add_ps(x, p.dc)), _mm_mul_ps(p.fb0, p.y1)),
                                _mm_mul_ps(p.fb1, p.y2));
    p.y2 = p.y1;
    p.y1 = y;
    p.dc = _mm_xor_ps(p.dc, sign);
}

inline void storeFrame(const Pair& p, unsigned int f)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p.outA + 2 * f), p.y1);
    _mm_storeh_pi(reinterpret_cast<__m64*>(p.outB + 2 * f), p.y1);
}

// Eight lanes, four registers whose chains overlap. A lane may appear more than once (a group
// of fewer lanes is filled up with repeats): its copies compute the same values, and every frame
// is loaded for all lanes before any is stored, so a copy never reads what another wrote.
void eightLanes(ZVON_LOWPASS_LANE* const* l, unsigned int frames)
{
    Pair p0 = makePair(*l[0], *l[1]);
    Pair p1 = makePair(*l[2], *l[3]);
    Pair p2 = makePair(*l[4], *l[5]);
    Pair p3 = makePair(*l[6], *l[7]);
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (unsigned int f = 0; f < frames; ++f) {
        const __m128 x0 = loadFrame(p0, f);
        const __m128 x1 = loadFrame(p1, f);
        const __m128 x2 = loadFrame(p2, f);
        const __m128 x3 = loadFrame(p3, f);
        filterFrame(p0, x0, sign);
        filterFrame(p1, x1, sign);
        filterFrame(p2, x2, sign);
        filterFrame(p3, x3, sign);
        storeFrame(p0, f);
        storeFrame(p1, f);
        storeFrame(p2, f);
        storeFrame(p3, f);
    }
    keepPair(p3, *l[6], *l[7]);
    keepPair(p2, *l[4], *l[5]);
    keepPair(p1, *l[2], *l[3]);
    keepPair(p0, *l[0], *l[1]);
}

} // namespace

void ZVON_DSP_LowPass2_Stereo_SIMD(ZVON_LOWPASS_LANE* lanes, int count, unsigned int frames)
{
    constexpr int kGroup = 8;
    for (int k = 0; k < count; k += kGroup) {
        const int n = count - k < kGroup ? count - k : kGroup;
        ZVON_LOWPASS_LANE* group[kGroup];
        for (int j = 0; j < kGroup; ++j)
            group[j] = &lanes[k + j % n];
        eightLanes(group, frames);
    }
}
#else
void ZVON_DSP_LowPass2_Stereo_SIMD(ZVON_LOWPASS_LANE* lanes, int count, unsigned int frames)
{
    ZVON_DSP_LowPass2_Stereo_Plain(lanes, count, frames);
}
#endif

} // namespace ZVON
