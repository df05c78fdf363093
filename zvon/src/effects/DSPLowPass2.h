// "ZVON IT Lowpass": the tracker's resonant two-pole low-pass with its damping curve.
#pragma once

#include "effects/DSPBiquad.h"
#include "effects/DSPLowPass2Kernels.h"

namespace ZVON {

class DSPLowPass2 : public DSPFilterUnit<DSPLowPass2, 2> {
public:
    static constexpr int kType = 4;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    // From the cutoff (index 0, Hz) and resonance (index 1) taken last.
    void updateCoefficients();
    bool stateFinite(const float*, size_t) const { return historyFinite(m_aHistory); }
    // Its history, coefficients, parameters and the phase of its offset.
    bool addState(StateSink& sink) const override;

    // The reads of count units of this kind at once, each in place on its block (frames of
    // channels[j] channels): the stereo filters run side by side, each unit's samples exactly
    // as its own read computes them.
    static void readBatch(DSPI* const* units, float* const* blocks, const int* channels, bool* silence, int count,
                          unsigned int frames);
    BatchRead batchRead() const override { return &readBatch; }

private:
    enum { kCutoff, kResonance };
    struct History {
        float y1, y2;
    };
    static constexpr float kRest = 1e-15f;  // history below this is a filter at rest
    bool atRest(int channels) const;
    // A read up to the stereo filter proper: kStereo when that is left to do (the stereo kernel on
    // stereoLane, its state kept back with keepLane). With silentInput, in holds nothing yet and
    // stands for silence; kSilence then says the output is silence, neither block touched.
    enum class Read { kDone, kStereo, kSilence };
    Read prepareRead(float* in, float* out, unsigned int length, int inchannels, bool silentInput);
    ZVON_LOWPASS_LANE stereoLane(const float* in, float* out) const;
    void keepLane(const ZVON_LOWPASS_LANE& lane);
    static bool isSilent(const float* in, size_t samples);
    History m_aHistory[kMaxChannels] = {};
    float m_fFG = 0.0f, m_fFB0 = 0.0f, m_fFB1 = 0.0f;
    float m_fDC = 1e-20f;
};

} // namespace ZVON
