// "ZVON Flange": one tap swept over a short 16-bit delay line, mixed with the dry signal; no
// feedback.
#pragma once

#include "effects/DSPModulatedDelay.h"

namespace ZVON {

class DSPFlange : public DSPEffectUnit<DSPFlange> {
public:
    static constexpr int kType = 7;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal();
    ZVON_RESULT resetInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);

    unsigned int getLineLength() const { return m_oLine.nLineLength; }
    // The stored sample of a frame and channel (interleaved with the input's width), for checks.
    int16_t getLineSample(unsigned int frame, int channel, int width) const
    {
        return m_oLine.pLine[size_t(frame) * size_t(width) + size_t(channel)];
    }

private:
    float m_fDepth = -1.0f;         // below the range until the defaults set it
    float m_fDry = 0.0f, m_fWet = 0.0f, m_fRate = 0.0f;
    DSPModulatedDelay m_oLine;      // 40 ms of the mix's channels; in use depth x 10 ms
    float m_fTap = 0.0f;            // frames
};

} // namespace ZVON
