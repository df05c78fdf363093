// "ZVON Chorus": three taps a quarter turn apart swept by a low-frequency oscillator over a
// 16-bit delay line, with feedback.
#pragma once

#include "effects/DSPModulatedDelay.h"

namespace ZVON {

class DSPChorus : public DSPModulatedDelayUnit<DSPChorus> {
public:
    static constexpr int kType = 12;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    // The line: 200 ms of the widest mix; in use twice the delay.
    ZVON_RESULT createInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);

private:
    float m_fDepth = 0.0f, m_fDry = 0.0f, m_aTap[3] = {}, m_fFeedback = 0.0f;
    float m_fDelay = -1.0f;         // ms; below the range until the defaults set it
    float m_fRate = 0.0f;           // Hz
    float m_aTapPosition[3] = {};   // frames
    unsigned short m_nLastMask = 0xFFFF;
};

} // namespace ZVON
