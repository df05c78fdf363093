// A radix-2 transform whose groups take their twiddle from the bit-reversed group start, so the
// results come out bit-reversed and are read back through the same reversal.
#include "spectrum/DSPFFT.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ZVON {

namespace {

// Mirrors the lowest bits of value, so 6 (110) over 3 bits becomes 3 (011). Applying it twice
// gives the value back, which is why it serves both the twiddles and the read-out.
unsigned int reverseIndexBits(unsigned int value, int bits)
{
    unsigned int r = 0;
    for (int b = 0; b < bits; ++b) {
        r = (r << 1) | ((value >> b) & 1u);
    }
    return r;
}

} // namespace

DSPFFT::DSPFFT()
{
    for (int i = 0; i < kTableSize; ++i) {
        m_aCosine[i] = float(std::cos(double(i) * M_PI / 16384.0));
    }
    std::fill(std::begin(m_aWork), std::end(m_aWork), Complex{0.0f, 0.0f});
}

DSPFFT& DSPFFT::shared()
{
    // Built once (its table takes a moment) and never freed: queries from any voice use it
    // under the caller's lock.
    static DSPFFT* s_pShared = new DSPFFT();
    return *s_pShared;
}

float DSPFFT::cosine(float x) const
{
    // Cosine is even, so the sign can go, and the mask drops whole turns: x = 1.0 gives step
    // 32768, which wraps to 0. The window terms in 2x and 3x rely on this.
    const unsigned int k = unsigned(std::lround(double(std::fabs(x)) * 32768.0)) & 32767u;
    switch (k >> 13) {
    case 0: return m_aCosine[k];
    // The mirrored quarters count down from 16383 and 32767 to keep the index within 0..8191: k =
    // 8192 reads entry 8191, k = 16383 entry 0.
    case 1: return -m_aCosine[16383 - k];
    case 2: return -m_aCosine[k - 16384];
    default: return m_aCosine[32767 - k];
    }
}

void DSPFFT::process(int bits)
{
    const unsigned int points = 1u << bits;
    unsigned int half = points / 2;
    unsigned int groups = 1;
    for (int stage = 0; stage < bits; ++stage) {
        for (unsigned int g = 0; g < groups; ++g) {
            const unsigned int start = 2 * half * g;
            // start / half is 2g. For 8 points, stage 1 and g = 1 it is 2, which reversed over 3
            // bits stays 2, a quarter turn.
            const float angle = float(reverseIndexBits(start / half, bits)) / float(points);
            const float wr = cosine(angle);
            // Cosine a quarter turn back is sine, so the twiddle is cos - i sin, that of a forward
            // transform.
            const float wi = -cosine(angle - 0.25f);
            for (unsigned int i = 0; i < half; ++i) {
                Complex& p = m_aWork[start + i];
                Complex& q = m_aWork[start + i + half];
                const float tr = q.re * wr - q.im * wi;
                const float ti = q.re * wi + q.im * wr;
                // q goes first because it needs p before the sum overwrites it.
                q.re = p.re - tr;
                q.im = p.im - ti;
                p.re += tr;
                p.im += ti;
            }
        }
        half /= 2;
        groups *= 2;
    }
}

ZVON_RESULT DSPFFT::getSpectrum(const float* pcm, unsigned int position, unsigned int length, float* spectrum,
                                int size, int channel, int channels, int window)
{
    // The length check also keeps the modulo below from dividing by zero.
    if (!pcm || !spectrum || size < 128 || size > kMaxPoints || (size & (size - 1)) != 0 || channels < 1 ||
        channel < 0 || channel >= channels || length < unsigned(size)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int bits = 0;
    while ((1 << bits) < size) {
        ++bits;
    }
    const float n = float(size);
    unsigned int at = position % length;
    for (int i = 0; i < size; ++i) {
        const float x = float(i) / n;
        float w = 1.0f;
        switch (window) {
        case ZVON_DSP_FFT_WINDOW_TRIANGLE: w = 1.0f - std::fabs(2.0f * x - 1.0f); break;
        case ZVON_DSP_FFT_WINDOW_HAMMING: w = 0.54f - 0.46f * cosine(x); break;
        case ZVON_DSP_FFT_WINDOW_HANNING: w = 0.5f * (1.0f - cosine(x)); break;
        case ZVON_DSP_FFT_WINDOW_BLACKMAN: w = 0.42f - 0.5f * cosine(x) + 0.08f * cosine(2.0f * x); break;
        case ZVON_DSP_FFT_WINDOW_BLACKMANHARRIS:
            w = 0.35875f - 0.48829f * cosine(x) + 0.14128f * cosine(2.0f * x) - 0.01168f * cosine(3.0f * x);
            break;
        default: break;
        }
        m_aWork[i].re = pcm[size_t(at) * unsigned(channels) + unsigned(channel)] * w / n;
        // Not divided by n, so silence leaves about 2.5 * size * 1e-8 in bin 0, 3.2e-6 for 128
        // points.
        m_aWork[i].im = 1e-8f;
        at = at + 1 == length ? 0 : at + 1;
    }
    process(bits);
    // Every one of the size / 2 values is written, the last one included.
    for (int i = 0; i < size / 2; ++i) {
        const Complex& c = m_aWork[reverseIndexBits(unsigned(i), bits)];
        // A sine of amplitude 0.4 centred on a bin, under the rectangle, has magnitude 0.2 here
        // and reads 0.5; from amplitude 0.8 up it clamps to 1.
        spectrum[i] = std::min(1.0f, 2.5f * std::sqrt(c.re * c.re + c.im * c.im));
    }
    return ZVON_OK;
}

} // namespace ZVON
