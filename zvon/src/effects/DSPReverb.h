// "ZVON Reverb": the comb and allpass reverberator on channels 0 and 1 of its input, with room
// size, damping, wet and dry levels, stereo width and a freeze mode.
#pragma once

#include "effects/DSPEffect.h"
#include "effects/ReverbModel.h"

namespace ZVON {

class DSPReverb : public DSPEffectUnit<DSPReverb> {
public:
    static constexpr int kType = 13;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT createInternal();
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);

    const reverbmodel& getModel() const { return m_oModel; }
    // The tail a reset keeps, gone: for a tail that went non-finite.
    void clearState() { m_oModel.clear(); }

private:
    // The tail outlives a reset; the lines go with the object.
    static ZVON_RESULT doNothingCallback(ZVON_DSP_STATE*) { return ZVON_OK; }

    reverbmodel m_oModel;
    // The values as set, 0..1: undoing the model's scaling in single precision would not give
    // them back exactly.
    float m_afValues[5] = {};
};

} // namespace ZVON
