// "ZVON Reverb".
#include "effects/DSPReverb.h"

#include <algorithm>

namespace ZVON {

namespace {
// Fits a comb and allpass reverb model to the effect unit interface. Parameter values are clamped
// to 0..1 and passed to the model under the DSP lock, with the first five also kept for reading
// back. For each block, speaker mask bits 0 and 1 choose which of the first two channels the model
// writes, and the remaining channels are copied through. The rows of this table follow the index
// order of the set and get switches.
const ZVON_DSP_PARAMETER_RECORD kReverbParameters[6] = {
    {0.0f, 1.0f, 0.5f, "Roomsize", "", "Roomsize.  0.0 to 1.0.  Default = 0.5"},
    {0.0f, 1.0f, 0.5f, "Damp", "", "Damp.  0.0 to 1.0.  Default = 0.5"},
    {0.0f, 1.0f, 0.33f, "Wet", "", "Wet mix.  0.0 to 1.0.  Default = 0.33"},
    {0.0f, 1.0f, 0.66f, "Dry", "", "Dry mix.  0.0 to 1.0.  Default = 0.66"},
    {0.0f, 1.0f, 1.0f, "Width", "", "Width.  0.0 to 1.0.  Default = 1.0"},
    {0.0f, 1.0f, 0.0f, "Mode", "", "Mode.  0, 1.  Default = 0"},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPReverb::getDescriptionEx()
{
    return describeUnit("ZVON Reverb", kReverbParameters, 0, [](ZVON_DSP_DESCRIPTION_EX& d) {
        d.release = &doNothingCallback;
        d.reset = &doNothingCallback;
    });
}

ZVON_RESULT DSPReverb::createInternal()
{
    // The model was built with the object, its lines muted.
    return applyDefaults(true);
}

ZVON_RESULT DSPReverb::setParameterInternal(int index, float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    lockDSP();
    if (index >= 0 && index < 5)
        m_afValues[index] = value;
    switch (index) {
    case 0: m_oModel.setroomsize(value); break;
    case 1: m_oModel.setdamp(value); break;
    case 2: m_oModel.setwet(value); break;
    case 3: m_oModel.setdry(value); break;
    case 4: m_oModel.setwidth(value); break;
    // The continuous value becomes a switch: 0.49 gives 0 and 0.5 gives 1. Mode has no entry in
    // m_afValues, so reading it back asks the model.
    case 5: m_oModel.setmode(value >= 0.5f ? 1.0f : 0.0f); break;
    default: break;
    }
    unlockDSP();
    return ZVON_OK;
}

ZVON_RESULT DSPReverb::getParameterInternal(int index, float* value, char* text)
{
    float v = 0.0f;
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: v = m_afValues[index]; break;
    case 5:
        v = m_oModel.getmode();
        reportParameter(value, v, text, "%s", v >= 1.0f ? "FREEZE" : "NORMAL");
        return ZVON_OK;
    default: return ZVON_OK;
    }
    reportParameter(value, v, text, "%0.2f", double(v));
    return ZVON_OK;
}

ZVON_RESULT DSPReverb::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out || inchannels <= 0)
        return ZVON_OK;
    const unsigned short sides = speakerMask() & 3u;
    if (inchannels == 1) {
        // One channel: processed in place of the stereo pair, never touching a second column.
        if (sides & 1u)
            m_oModel.processmono(in, out, length, 1);
        else
            copyBlock(in, out, length, 1);
        return ZVON_OK;
    }
    if (sides == 0) {
        copyBlock(in, out, length, inchannels);
        return ZVON_OK;
    }
    // processreplace writes only the enabled sides of channels 0 and 1, so the rest must already
    // be in the output. With six channels and sides 1, channels 1 to 5 come from this copy; stereo
    // with both sides enabled needs none.
    if (inchannels > 2 || sides != 3u)
        copyBlock(in, out, length, inchannels);
    m_oModel.processreplace(in, in + 1, out, out + 1, length, inchannels, sides);
    return ZVON_OK;
}

} // namespace ZVON
