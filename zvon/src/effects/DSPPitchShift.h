// "ZVON Pitch Shifter": changes pitch without changing duration. Each processed channel runs its
// own short-time Fourier transform phase vocoder (DSPPitchShiftSTFT): windowed analysis, true
// frequencies from phase differences, bins moved by the pitch, phases accumulated, inverse
// transform and overlap-add. Overlap 4; FFT sizes 256 to 4096; the output lags by 3/4 of the
// FFT size.
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

// Scratch arrays of one pitch shifter, used by its channels one after another inside a block.
// Each unit owns its own, so units mixed by different systems on different threads never share.
struct DSPPitchShiftWork {
    float aFFT[2 * 4096];   // interleaved complex
    float aAnaFreq[4096];
    float aAnaMagn[4096];
    float aSynFreq[4096];
    float aSynMagn[4096];
};

class DSPPitchShiftSTFT {
public:
    static constexpr int kMaxFrame = 4096;

    // Clears the FIFOs, phases, accumulator and the unit's scratch arrays; rover 0.
    void stftInit();
    // One channel of an interleaved block: reads and writes every channels-th sample.
    void stftPitchShift(float pitch, unsigned int frames, int overlap, float rate, const float* input,
                        float* output, int channel, int channels);
    // In-place complex FFT of the frame size; sign -1 forward, +1 inverse (unscaled).
    void stftFft(float* data, int sign);
    static float stftAtan2(float x, float y);
    float cosine(float turns) const { return m_pCosine->cosine(turns); }

    float m_aInFIFO[kMaxFrame];
    float m_aOutFIFO[kMaxFrame];
    float m_aLastPhase[kMaxFrame / 2 + 4];
    float m_aSumPhase[kMaxFrame / 2 + 4];
    float m_aOutputAccum[2 * kMaxFrame];
    const float* m_pWindow;          // the unit's window table
    int m_nRover;
    int m_nFrameSize;
    int m_nLog2FrameSize;
    const DSPCosineTable* m_pCosine; // the unit's cosine table
    DSPPitchShiftWork* m_pWork;      // the unit's scratch arrays
    bool m_bResetPhase;
};

class DSPPitchShift : public DSPEffectUnit<DSPPitchShift> {
public:
    static constexpr int kType = 11;
    static constexpr int kOverlap = 4;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal();
    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);

    // First half of a 1024-point Hann window (513 entries).
    static const float* halfWindow1024();

private:
    void buildWindow();

    DSPCosineTable m_oCosine;
    float m_aWindow[DSPPitchShiftSTFT::kMaxFrame] = {};
    float m_fPitch = 1.0f;
    int m_nFFTSize = 0;
    int m_nOverlap = kOverlap;
    int m_nMaxChannels = 0;
    DSPPitchShiftSTFT* m_pStates = nullptr;  // owned (pool memory), m_nChannels entries
    int m_nRate = 0;
    int m_nChannels = 0;
    int m_nLog2FFTSize = 0;
    DSPPitchShiftWork m_oWork;
};

} // namespace ZVON
