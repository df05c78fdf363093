// "ZVON Distortion".
#include "effects/DSPDistortion.h"

#include <cmath>

namespace ZVON {

namespace {
// Bends each sample along a curve that lifts the middle levels and leaves 0 and full scale in
// place. The level is turned into the curve's steepness once per block; enabled channels are
// shaped and the others copied.
const ZVON_DSP_PARAMETER_RECORD kDistortionParameters[1] = {
    {0.0f, 1.0f, 0.5f, "Level", "", "Distortion value.  0.0 to 1.0.  Default = 0.5."},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPDistortion::getDescriptionEx()
{
    return describeUnit("ZVON Distortion", kDistortionParameters, kRelease | kReset);
}

ZVON_RESULT DSPDistortion::setParameterInternal(int index, float value)
{
    if (index == 0)
        m_fLevel = value;
    return ZVON_OK;
}

ZVON_RESULT DSPDistortion::getParameterInternal(int index, float* value, char* text)
{
    if (index != 0)
        return ZVON_OK;
    reportParameter(value, m_fLevel, text, "%.02f", double(m_fLevel));
    return ZVON_OK;
}

ZVON_RESULT DSPDistortion::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out || passedThrough(in, out, length, inchannels))
        return ZVON_OK;
    // Level 0.5 gives k = 2, which takes 0.5 to 0.5 * 3 / 2 = 0.75 and keeps 1 at 1. At level 1
    // the formula would divide by zero, so a large fixed k is used.
    const float k = m_fLevel < 1.0f ? 2.0f * m_fLevel / (1.0f - m_fLevel) : 19994.682f;
    auto shape = [k](float x) { return x * (1.0f + k) / (1.0f + k * std::fabs(x)); };
    // Blocks of more than 16 channels fail this test and go channel by channel below, where
    // channels from 16 up are copied.
    if (allEnabled(inchannels)) {
        const size_t n = size_t(length) * size_t(inchannels);
        for (size_t i = 0; i < n; ++i)
            out[i] = shape(in[i]);
        return ZVON_OK;
    }
    for (int c = 0; c < inchannels; ++c) {
        if (!enabled(c)) {
            copyChannel(in, out, length, inchannels, c);
            continue;
        }
        for (unsigned int f = 0; f < length; ++f) {
            const size_t i = size_t(f) * size_t(inchannels) + size_t(c);
            out[i] = shape(in[i]);
        }
    }
    return ZVON_OK;
}

} // namespace ZVON
