// "ZVON Normalize": a slow automatic gain that lifts quiet passages towards full scale.
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

class DSPNormalize : public DSPEffectUnit<DSPNormalize> {
public:
    static constexpr int kType = 9;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    // The held peak is all it keeps (an infinite one would hold the gain at 0 for good).
    bool stateFinite(const float*, size_t) const { return ZVON_DSP_AllFinite(&m_fPeak, 1); }

private:
    float m_fLowest = 0.0f;     // held peaks below this count as this
    float m_fMaxAmp = 1.0f;     // highest gain
    float m_fFadeMs = 0.0f;     // time for the held peak to fall from 1 to 0
    float m_fDecay = 1.0f;      // per sample
    float m_fPeak = 1.0f;
    int m_nRate = 0;            // read once at creation
};

} // namespace ZVON
