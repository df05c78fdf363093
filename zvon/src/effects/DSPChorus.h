// "ZVON Chorus": three taps a quarter turn apart swept by a low-frequency oscillator over a
// 16-bit delay line, with feedback.
#pragma once

#include "effects/DSPEffect.h"

#include <cstdint>

namespace ZVON {

class DSPChorus : public DSPEffectUnit<DSPChorus> {
public:
    static constexpr int kType = 12;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal();
    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);

    unsigned int getLineLength() const { return m_nLineLength; }

private:
    float m_fDepth = 0.0f, m_fDry = 0.0f, m_aTap[3] = {}, m_fFeedback = 0.0f;
    float m_fDelay = -1.0f;         // ms; below the range until the defaults set it
    float m_fRate = 0.0f;           // Hz
    int16_t* m_pLine = nullptr;     // owned (pool memory)
    unsigned int m_nLineBytes = 0;
    int m_nLineChannels = 0;        // channels the line was sized for
    unsigned int m_nLineLength = 4; // frames, twice the delay
    unsigned int m_nPosition = 0;
    float m_aTapPosition[3] = {};   // frames
    float m_fPhase = 0.0f;          // turns
    float m_fPhaseStep = 0.0f;      // turns per frame
    int m_nRate = 0;
    unsigned short m_nLastMask = 0xFFFF;
    DSPCosineTable m_oCosine;
};

} // namespace ZVON
