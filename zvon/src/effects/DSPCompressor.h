// "ZVON Compressor": a peak compressor with attack and release smoothing and make-up gain.
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

class DSPCompressor : public DSPEffectUnit<DSPCompressor> {
public:
    static constexpr int kType = 17;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    // Peaks and envelope: all it keeps.
    bool stateFinite(const float*, size_t) const
    {
        return ZVON_DSP_AllFinite(m_aPeak, kMaxChannels) && ZVON_DSP_AllFinite(&m_fEnvelope, 1);
    }
    // Peaks and envelope as at creation.
    void clearState();

private:
    float m_fThresholdDB = 0.0f, m_fThreshold = 1.0f;  // linear
    float m_fAttackMs = 0.0f, m_fAttack = 0.0f;        // smoothing coefficients
    float m_fReleaseMs = 0.0f, m_fRelease = 0.0f;
    float m_fGainDB = 0.0f, m_fGain = 1.0f;            // make-up gain
    float m_fPeakDecay = 0.0f;                         // per sample
    float m_fEnvelope = 1.0f;
    float m_aPeak[kMaxChannels] = {};
};

} // namespace ZVON
