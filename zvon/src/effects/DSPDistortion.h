// "ZVON Distortion": a soft waveshaper whose level runs from clean (0) to near a hard clip (1).
#pragma once

#include "effects/DSPEffect.h"

namespace ZVON {

class DSPDistortion : public DSPEffectUnit<DSPDistortion> {
public:
    static constexpr int kType = 8;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    // Each sample is shaped alone: there is no state to go wrong.
    bool stateFinite(const float*, size_t) const { return true; }

private:
    float m_fLevel = 0.0f;
};

} // namespace ZVON
