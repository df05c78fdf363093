// "ZVON Flange": one tap swept over a short 16-bit delay line, mixed with the dry signal; no
// feedback.
#pragma once

#include "effects/DSPModulatedDelay.h"

namespace ZVON {

class DSPFlange : public DSPModulatedDelayUnit<DSPFlange> {
public:
    static constexpr int kType = 7;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    // The line: 40 ms of the mix's channels; in use depth x 10 ms.
    ZVON_RESULT createInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);

    // The stored sample of a frame and channel (interleaved with the input's width), for checks.
    int16_t getLineSample(unsigned int frame, int channel, int width) const
    {
        return m_oLine.pLine[size_t(frame) * size_t(width) + size_t(channel)];
    }

private:
    float m_fDepth = -1.0f;         // below the range until the defaults set it
    float m_fDry = 0.0f, m_fWet = 0.0f, m_fRate = 0.0f;
    float m_fTap = 0.0f;            // frames
};

} // namespace ZVON
