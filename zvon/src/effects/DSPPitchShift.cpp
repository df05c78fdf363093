// "ZVON Pitch Shifter".
#include "effects/DSPPitchShift.h"

#include "MathConstants.h"
#include "MemPool.h"

#include <cmath>
#include <cstring>
#include <new>

namespace ZVON {

namespace {
// Shifts pitch in the frequency domain, with one STFT state per channel. The parameters decide the
// window, the transform size and the number of states; readInternal hands each enabled channel to
// its state as a strided stream. The state collects a full window of samples, transforms it, moves
// each bin's magnitude and measured frequency to the bin scaled by the pitch, rebuilds the phases
// and overlap-adds the inverse transform. The states share the unit's window, cosine table and one
// work area, so channels have to run one after another. States must exist before a changed FFT
// size is accepted.
const ZVON_DSP_PARAMETER_RECORD kPitchShiftParameters[4] = {
    {0.5f, 2.0f, 1.0f, "Pitch", "x",
     "Pitch value.  0.5 to 2.0.  Default = 1.0. 0.5 = one octave down, 2.0 = one octave up.  1.0 does not change "
     "the pitch."},
    {256.0f, 4096.0f, 1024.0f, "FFT size", "",
     "FFT window size.  256, 512, 1024, 2048, 4096.  Default = 1024.  Increase this to reduce 'smearing'.  This "
     "effect is a warbling sound similar to when an mp3 is encoded at very low bitrates."},
    {1.0f, 32.0f, 4.0f, "Overlap", "",
     "Window overlap.  1 to 32.  Default = 4.  Increase this to reduce 'tremolo' effect.  Increasing it by a factor "
     "of 2 doubles the CPU usage."},
    {0.0f, 16.0f, 0.0f, "Max channels", "channels",
     "Maximum channels supported.  0 to 16.  0 = same as zvon's default output polyphony, 1 = mono, 2 = stereo etc.  "
     "See remarks for more.  Default = 0.  It is suggested to leave at 0!"},
};

// The rising half of a 1,024-point Hann window, from 0 at index 0 to 1 at index 512. Both ends are
// stored, hence 513 entries; the falling half is read by mirroring.
struct HalfWindow {
    float a[513];
    HalfWindow()
    {
        for (int i = 0; i <= 512; ++i)
            a[i] = float(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / 1024.0));
    }
};
} // namespace

// Built on the first call and then shared by all units; initialisation of a function's static is
// thread-safe in C++.
const float* DSPPitchShift::halfWindow1024()
{
    static const HalfWindow window;
    return window.a;
}

ZVON_DSP_DESCRIPTION_EX* DSPPitchShift::getDescriptionEx()
{
    return describeUnit("ZVON Pitch Shifter", kPitchShiftParameters, kRelease | kReset);
}

ZVON_RESULT DSPPitchShift::createInternal()
{
    m_oCosine.fill();
    m_nOverlap = kOverlap;
    m_fPitch = 1.0f;
    m_pStates = nullptr;
    m_nFFTSize = 0;
    return applyDefaults(true);
}

ZVON_RESULT DSPPitchShift::releaseInternal()
{
    // Clearing the pointer and count matters beyond release: setParameterInternal calls this to
    // replace the states, and an allocation that fails afterwards must leave none behind for
    // readInternal.
    ZVON_Memory_Free(m_pStates);
    m_pStates = nullptr;
    m_nChannels = 0;
    return ZVON_OK;
}

ZVON_RESULT DSPPitchShift::resetInternal()
{
    for (int c = 0; m_pStates && c < m_nChannels; ++c)
        m_pStates[c].stftInit();
    return ZVON_OK;
}

void DSPPitchShift::buildWindow()
{
    const float* v = halfWindow1024();
    const int n = m_nFFTSize;
    for (int i = 0; i < n; ++i) {
        if (n == 1024) {
            m_aWindow[i] = i <= 512 ? v[i] : v[1024 - i];
            continue;
        }
        // Position in the 1,024-point table: for n = 256, i = 64 maps to 256, where the window is
        // 0.5. Positions past 512 are mirrored back into the stored half.
        float x = float(i) * 1024.0f / float(n);
        int stepDir = 1;
        if (x > 512.0f) {
            x = 1024.0f - x;
            stepDir = -1;
        }
        const int k = int(x);
        float entry = v[k];
        if (x != float(k) && k + stepDir >= 0 && k + stepDir <= 512)
            entry += (x - float(k)) * (v[k + stepDir] - v[k]);
        m_aWindow[i] = entry;
    }
    // The window is applied twice, before the forward and after the inverse transform, so each
    // carries the square root of the scale. For n = 1024 and an overlap of 4 that is 32, dividing
    // by 1,024 in all.
    const float scale = std::sqrt(float(n) * 0.25f * float(m_nOverlap));
    for (int i = 0; i < n; ++i)
        m_aWindow[i] /= scale;
}

ZVON_RESULT DSPPitchShift::setParameterInternal(int index, float value)
{
    const float oldPitch = m_fPitch;
    const int oldSize = m_nFFTSize;
    const int oldOverlap = m_nOverlap;
    switch (index) {
    case 0: m_fPitch = value == 0.0f ? 1.0f : value; break;
    case 1: {
        // Rounds up to a power of two, which the FFT needs: 1,000 gives 1,024 and 1,025 gives
        // 2,048; values above 4,096 end at 4,096.
        int size = 256;
        while (size < 4096 && float(size) < value)
            size *= 2;
        m_nFFTSize = size;
        break;
    }
    // The requested overlap is ignored; readInternal passes the same constant, so window scale and
    // hop agree.
    case 2: m_nOverlap = kOverlap; break;
    case 3: m_nMaxChannels = int(value); break;
    default: break;
    }
    const bool sizeChanged = m_nFFTSize != oldSize || m_nOverlap != oldOverlap;
    // Up to two locks can be taken below, so they are counted and each way out releases exactly
    // those held.
    int locks = 0;
    if (sizeChanged) {
        lockDSP();
        ++locks;
    }
    auto unlockAll = [&]() {
        while (locks-- > 0)
            unlockDSP();
    };
    int rate = 0, channels = 0;
    ZVON_RESULT r = outputFormat(&rate, &channels, nullptr);
    if (r != ZVON_OK) {
        unlockAll();
        return r;
    }
    m_nRate = rate;
    if (m_nMaxChannels != 0) {
        if (m_nMaxChannels != m_nChannels) {
            lockDSP();
            ++locks;
        }
        // A maximum of 0 keeps the output's channel count instead.
        channels = m_nMaxChannels;
    }
    if (sizeChanged) {
        if (!m_pStates) {
            unlockAll();
            return ZVON_ERR_INVALID_HANDLE;
        }
        buildWindow();
        for (int c = 0; c < m_nChannels; ++c)
            m_pStates[c].m_pWindow = m_aWindow;
        // The FIFO positions depend on the FFT size, so old contents cannot be carried over; the
        // reset also makes the next block start at the new latency.
        resetInternal();
    }
    if (channels != m_nChannels || !m_pStates) {
        releaseInternal();
        // The allocator takes an int, so larger sizes are refused, as is a count of 0; both end as
        // a memory error.
        const size_t bytes = size_t(channels) * sizeof(DSPPitchShiftSTFT);
        void* memory = channels > 0 && bytes < 0x7FFFFFFF ? ZVON_Memory_Calloc(int(bytes)) : nullptr;
        if (!memory) {
            unlockAll();
            return ZVON_ERR_MEMORY;
        }
        m_pStates = static_cast<DSPPitchShiftSTFT*>(memory);
        m_nChannels = channels;
        for (int c = 0; c < channels; ++c) {
            DSPPitchShiftSTFT* state = new (&m_pStates[c]) DSPPitchShiftSTFT();
            // The shared pointers must be in place before stftInit, which clears the work area
            // only when it is set.
            state->m_pWindow = m_aWindow;
            state->m_pCosine = &m_oCosine;
            state->m_pWork = &m_oWork;
            state->stftInit();
        }
    }
    if (m_fPitch != oldPitch) {
        // Phases accumulated at the old pitch no longer fit; each state clears them at its next
        // block that isn't silent.
        for (int c = 0; c < m_nChannels; ++c)
            m_pStates[c].m_bResetPhase = true;
    }
    // The FFT's pass count: 1,024 gives 10. It has to match m_nFFTSize.
    m_nLog2FFTSize = 0;
    while ((1 << m_nLog2FFTSize) < m_nFFTSize)
        ++m_nLog2FFTSize;
    unlockAll();
    return ZVON_OK;
}

ZVON_RESULT DSPPitchShift::getParameterInternal(int index, float* value, char* text)
{
    switch (index) {
    case 0:
        reportParameter(value, m_fPitch, text, "%.02f", double(m_fPitch));
        break;
    case 1:
    case 2:
    case 3: {
        const int v = index == 1 ? m_nFFTSize : index == 2 ? m_nOverlap : m_nMaxChannels;
        reportParameter(value, float(v), text, "%d", v);
        break;
    }
    default: break;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPPitchShift::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out)
        return ZVON_OK;
    // Shifting needs a state for every input channel and a chosen FFT size.
    if (passedThrough(in, out, length, inchannels, m_nChannels >= inchannels && m_pStates && m_nFFTSize != 0))
        return ZVON_OK;
    for (int c = 0; c < inchannels; ++c) {
        if (!enabled(c)) {
            copyChannel(in, out, length, inchannels, c);
            continue;
        }
        DSPPitchShiftSTFT& state = m_pStates[c];
        state.m_nFrameSize = m_nFFTSize;
        state.m_nLog2FrameSize = m_nLog2FFTSize;
        state.stftPitchShift(m_fPitch, length, kOverlap, float(m_nRate), in + c, out + c, c, inchannels);
    }
    return ZVON_OK;
}

void DSPPitchShiftSTFT::stftInit()
{
    std::memset(m_aInFIFO, 0, sizeof(m_aInFIFO));
    std::memset(m_aOutFIFO, 0, sizeof(m_aOutFIFO));
    std::memset(m_aLastPhase, 0, sizeof(m_aLastPhase));
    std::memset(m_aSumPhase, 0, sizeof(m_aSumPhase));
    std::memset(m_aOutputAccum, 0, sizeof(m_aOutputAccum));
    if (m_pWork)
        std::memset(m_pWork, 0, sizeof(*m_pWork));
    // Zero marks a fresh start: the next block that isn't silent moves it to the latency.
    m_nRover = 0;
}

// The imaginary part comes first, then the real part. The zero cases are settled before the
// library call, and a bin of 0 gets phase 0.
float DSPPitchShiftSTFT::stftAtan2(float x, float y)
{
    if (x == 0.0f)
        return 0.0f;
    if (y == 0.0f)
        return x > 0.0f ? kPi / 2.0f : -kPi / 2.0f;
    return float(std::atan2(double(x), double(y)));
}

// In-place radix-2 transform of n complex values stored as real and imaginary pairs; sign -1 is
// forward, +1 inverse. Neither direction scales, so a round trip multiplies by n, which the
// window's scale takes into account.
void DSPPitchShiftSTFT::stftFft(float* data, int sign)
{
    const int n = m_nFrameSize;
    for (int i = 2; i < 2 * n - 2; i += 2) {
        int j = 0;
        for (int bitm = 2; bitm < 2 * n; bitm <<= 1) {
            if (i & bitm)
                ++j;
            j <<= 1;
        }
        // Bit-reversed order: with n = 8, element 1 (i = 2) trades places with element 4 (j = 8).
        // The test makes each pair swap once, not back again.
        if (i < j) {
            std::swap(data[i], data[j]);
            std::swap(data[i + 1], data[j + 1]);
        }
    }
    for (int k = 0, le = 2; k < m_nLog2FrameSize; ++k) {
        le <<= 1;
        const int le2 = le >> 1;
        float ur = 1.0f;
        float ui = 0.0f;
        const float turns = 0.5f / float(le / 4);
        const float wr = cosine(turns);
        // A cosine a quarter turn earlier is the sine. The first pass has turns = 0.5, so the
        // factor is -1; the second has 0.25, giving plus or minus i.
        const float wi = float(sign) * cosine(turns - 0.25f);
        for (int j = 0; j < le2; j += 2) {
            for (int i = j; i < 2 * n; i += le) {
                float* p1 = data + i;
                float* p2 = p1 + le2;
                const float tr = p2[0] * ur - p2[1] * ui;
                const float ti = p2[0] * ui + p2[1] * ur;
                p2[0] = p1[0] - tr;
                p2[1] = p1[1] - ti;
                p1[0] += tr;
                p1[1] += ti;
            }
            const float t = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = t;
        }
    }
}

void DSPPitchShiftSTFT::stftPitchShift(float pitch, unsigned int frames, int overlap, float rate, const float* input,
                                       float* output, int, int channels)
{
    const size_t stride = size_t(channels);
    float level = 0.0f;
    for (unsigned int i = 0; i < frames; ++i)
        level += std::fabs(input[i * stride]);
    // The sum covers the whole block. A nearly silent one outputs zeros and returns before the
    // FIFOs move, so the state resumes later where it stopped.
    if (level < 0.001f) {
        for (unsigned int i = 0; i < frames; ++i)
            output[i * stride] = 0.0f;
        return;
    }
    const int n = m_nFrameSize;
    const int half = n / 2;
    // With n = 1024 and an overlap of 4, a transform runs every 256 samples, the latency is 768
    // and each bin's expected phase advance is k times pi/2.
    const int step = n / overlap;
    const int latency = n - step;
    const float binWidth = rate / float(n);
    const float expected = 2.0f * kPi * float(step) / float(n);
    if (m_nRover == 0)
        m_nRover = latency;
    if (m_bResetPhase) {
        std::memset(m_aLastPhase, 0, sizeof(m_aLastPhase));
        std::memset(m_aSumPhase, 0, sizeof(m_aSumPhase));
        m_bResetPhase = false;
    }
    DSPPitchShiftWork& w = *m_pWork;
    // Bins are handled four at a time: up to three beyond the last are computed and ignored.
    const int bins = ((half + 1) + 3) & ~3;
    for (unsigned int s = 0; s < frames; ++s) {
        const float x = input[s * stride];
        // New input fills the last step places of the window while the output finished by the
        // previous transform is read from index 0 up.
        m_aInFIFO[m_nRover] = x;
        output[s * stride] = m_aOutFIFO[m_nRover - latency];
        if (++m_nRover < n)
            continue;
        m_nRover = latency;

        for (int k = 0; k < n; ++k) {
            w.aFFT[2 * k] = m_aInFIFO[k] * m_pWindow[k];
            w.aFFT[2 * k + 1] = 0.0f;
        }
        stftFft(w.aFFT, -1);

        for (int k = 0; k < bins; ++k) {
            const float re = k < n ? w.aFFT[2 * k] : 0.0f;
            const float im = k < n ? w.aFFT[2 * k + 1] : 0.0f;
            const float magn = 2.0f * std::sqrt(re * re + im * im);
            // A bin a non-finite input (or a sum past the float range) reached has no phase: taken
            // as 0, so that no NaN is turned into a whole number below; its magnitude carries the
            // fault to the output, where the unit's reset catches it.
            const float phase = std::isfinite(re + im) ? stftAtan2(im, re) : 0.0f;
            float d = phase - m_aLastPhase[k];
            m_aLastPhase[k] = phase;
            d -= float(k) * expected;
            // Wraps d to within pi of zero by removing an even number of half turns: d = 4 gives q
            // = 1, raised to 2, and leaves about -2.28.
            int q = int(d / kPi);
            if (q >= 0)
                q += q & 1;
            else
                q -= q & 1;
            d -= kPi * float(q);
            // The leftover phase as a fraction of a bin: pi/4 at an overlap of 4 is half a bin
            // above the centre.
            d = float(overlap) * d / (2.0f * kPi);
            w.aAnaMagn[k] = magn;
            w.aAnaFreq[k] = float(k) * binWidth + d * binWidth;
        }

        std::memset(w.aSynMagn, 0, sizeof(float) * size_t(n));
        std::memset(w.aSynFreq, 0, sizeof(float) * size_t(n));
        for (int k = 0; k <= half; ++k) {
            // Rounds to the nearest bin: k = 3 at pitch 1.5 lands in 5. Targets above half are
            // dropped; where several bins meet, magnitudes add up and the last frequency stands.
            const int j = int(float(k) * pitch + 0.5f);
            if (j <= half) {
                w.aSynFreq[j] = w.aAnaFreq[k] * pitch;
                w.aSynMagn[j] += w.aAnaMagn[k];
            }
        }

        for (int k = 0; k <= half; ++k) {
            float sum = m_aSumPhase[k];
            sum += (w.aSynFreq[k] / binWidth - float(k)) * 2.0f * kPi / float(overlap) + float(k) * expected;
            // Removing whole turns keeps the running sum small enough for float precision; 10
            // becomes about 3.72, the same angle.
            if (sum > kPi || sum < -kPi)
                sum -= 2.0f * kPi * float(int(sum / (2.0f * kPi)));
            m_aSumPhase[k] = sum;
            const float turns = sum / (2.0f * kPi);
            w.aFFT[2 * k] = w.aSynMagn[k] * cosine(turns);
            w.aFFT[2 * k + 1] = w.aSynMagn[k] * cosine(turns - 0.25f);
        }
        // Bin half occupies n and n + 1, so clearing starts after it. The upper bins stay empty
        // because only the real part of the result is used and the magnitudes were doubled.
        for (int k = n + 2; k < 2 * n; ++k)
            w.aFFT[k] = 0.0f;
        stftFft(w.aFFT, 1);

        for (int k = 0; k < n; ++k)
            m_aOutputAccum[k] += m_pWindow[k] * w.aFFT[2 * k];
        // No later window reaches these first step samples, so they are final and become the next
        // output.
        for (int k = 0; k < step; ++k)
            m_aOutFIFO[k] = m_aOutputAccum[k];
        std::memmove(m_aOutputAccum, m_aOutputAccum + step, sizeof(float) * size_t(n - step));
        for (int k = latency; k < n; ++k)
            m_aOutputAccum[k] = 0.0f;
        // Keeps the newest latency samples as the start of the next overlapping window.
        std::memmove(m_aInFIFO, m_aInFIFO + step, sizeof(float) * size_t(latency));
    }
}

} // namespace ZVON
