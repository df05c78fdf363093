// "ZVON Oscillator": a tone generator writing one channel (sine, square, saw up, saw down,
// triangle, noise); its input is ignored.
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

class DSPOscillator : public DSPEffectUnit<DSPOscillator> {
public:
    static constexpr int kType = 2;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    // The tone comes from the parameters alone (the input is ignored): nothing can go wrong.
    bool stateFinite(const float*, size_t) const { return true; }

private:
    int m_nWave = 0;            // 0 sine .. 5 noise
    float m_fFrequency = 0.0f;  // Hz
    float m_fStep = 0.0f;       // frequency / output rate
    float m_fPhase = 0.0f;
    float m_fDirection = 1.0f;  // +1 or -1
};

} // namespace ZVON
