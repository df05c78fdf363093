// "ZVON Lowpass Simple": two one-pole low-pass stages in a row; an exact copy at 22,000 Hz.
#pragma once

#include "effects/DSPBiquad.h"

namespace ZVON {

class DSPLowPassSimple : public DSPFilterUnit<DSPLowPassSimple, 1> {
public:
    static constexpr int kType = 19;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    // From the cutoff (index 0, Hz) taken last.
    void updateCoefficients();
    bool stateFinite(const float*, size_t) const { return historyFinite(m_aHistory); }

private:
    struct History {
        float s1, s2;
    };
    History m_aHistory[kMaxChannels] = {};
    float m_fAlpha = 1.0f, m_fOneMinusAlpha = 0.0f;
    float m_fDC = 1e-20f;
};

} // namespace ZVON
