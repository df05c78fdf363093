// The windowed FFT behind a voice's spectrum query: a quarter-wave cosine table instead of
// trigonometric calls, an in-place radix-2 transform, magnitudes scaled and clamped to 0..1.
#pragma once

#include "ZvonTypes.h"

namespace ZVON {

// Windows a spectrum query may ask for; other values use the rectangle.
enum ZVON_DSP_FFT_WINDOW : int {
    ZVON_DSP_FFT_WINDOW_RECT = 0,
    ZVON_DSP_FFT_WINDOW_TRIANGLE = 1,
    ZVON_DSP_FFT_WINDOW_HAMMING = 2,
    ZVON_DSP_FFT_WINDOW_HANNING = 3,
    ZVON_DSP_FFT_WINDOW_BLACKMAN = 4,
    ZVON_DSP_FFT_WINDOW_BLACKMANHARRIS = 5,
};

class DSPFFT {
public:
    static constexpr int kMaxPoints = 16384;
    static constexpr int kTableSize = 8192;   // a quarter turn

    DSPFFT();
    DSPFFT(const DSPFFT&) = delete;
    DSPFFT& operator=(const DSPFFT&) = delete;

    // The shared analyser, built on first use and kept for the program's life.
    static DSPFFT& shared();

    // cos(2 pi x): x in turns, read from the table to the nearest of 32,768 steps a turn.
    float cosine(float x) const;
    // In-place transform of 2^bits points of the work array; results in bit-reversed order.
    void process(int bits);
    // Transforms `size` samples (a power of two, 128..16,384) of one channel of an interleaved
    // ring of `length` frames, starting at frame `position` and wrapping, and writes size / 2
    // magnitudes: min(1, 2.5 |X[k]| / size) of the windowed samples. ZVON_ERR_INVALID_PARAM
    // for a size out of range, a channel out of range or a short ring.
    ZVON_RESULT getSpectrum(const float* pcm, unsigned int position, unsigned int length, float* spectrum, int size,
                            int channel, int channels, int window);

private:
    struct Complex {
        float re;
        float im;
    };

    Complex m_aWork[kMaxPoints];       // the points being transformed
    float m_aCosine[kTableSize];       // cos(i pi / 16384), i = 0..8191
};

} // namespace ZVON
