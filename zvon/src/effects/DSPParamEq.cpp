// "ZVON ParamEQ".
#include "effects/DSPParamEq.h"

#include <cmath>
#include <cstring>

namespace ZVON {

namespace {
const ZVON_DSP_PARAMETER_RECORD kParameters[3] = {
    {20.0f, 22000.0f, 8000.0f, "Center freq", "hz", "Frequency center.  20.0 to 22000.0.  Default = 8000.0."},
    {0.2f, 5.0f, 1.0f, "Octave range", "octaves",
     "Octave range around the center frequency to filter.  0.2 to 5.0.  Default = 1.0."},
    {0.05f, 3.0f, 1.0f, "Frequency gain", "", "Frequency Gain.  0.05 to 3.0.  Default = 1.0."},
};
ZVON_DSP_DESCRIPTION_EX gDescription;
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPParamEq::getDescriptionEx()
{
    describeUnit(gDescription, "ZVON ParamEQ", kType, kParameters, 3);
    gDescription.reset = &resetCallback;
    gDescription.getmemoryused = &getMemoryUsedCallback;
    return &gDescription;
}

ZVON_RESULT DSPParamEq::createInternal()
{
    ZVON_RESULT r = applyDefaults(true);
    if (r != ZVON_OK)
        return r;
    resetInternal();
    m_fCentre = m_fCentreTarget;
    m_fRange = m_fRangeTarget;
    m_fGain = m_fGainTarget;
    updateCoefficients(m_fCentre, m_fRange, m_fGain);
    return ZVON_OK;
}

ZVON_RESULT DSPParamEq::resetInternal()
{
    std::memset(m_aHistory, 0, sizeof(m_aHistory));
    return ZVON_OK;
}

void DSPParamEq::updateCoefficients(float centre, float range, float gain)
{
    int rate = 0;
    if (outputFormat(&rate, nullptr, nullptr) != ZVON_OK || rate <= 0)
        return;
    const float w = centre * 6.2831855f / float(rate);
    const float alpha = std::sin(w) * range / 2.0f;
    m_fB0 = 1.0f + alpha * gain;
    m_fB1 = -2.0f * std::cos(w);
    m_fA1 = m_fB1;
    m_fB2 = 1.0f - alpha * gain;
    m_fA0 = 1.0f + alpha / gain;
    m_fA2 = 1.0f - alpha / gain;
}

ZVON_RESULT DSPParamEq::setParameterInternal(int index, float value)
{
    switch (index) {
    case 0: {
        int rate = 0;
        const ZVON_RESULT r = outputFormat(&rate, nullptr, nullptr);
        if (r != ZVON_OK)
            return r;
        m_fCentreTarget = std::fmin(value, float(rate) / 2.0f - 100.0f);
        break;
    }
    case 1: m_fRangeTarget = value; break;
    case 2: m_fGainTarget = value; break;
    default: break;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPParamEq::getParameterInternal(int index, float* value, char* text)
{
    float v = 0.0f;
    switch (index) {
    case 0: v = m_fCentreTarget; break;
    case 1: v = m_fRangeTarget; break;
    case 2: v = m_fGainTarget; break;
    default: return ZVON_OK;
    }
    if (value)
        *value = v;
    formatText(text, "%.02f", double(v));
    return ZVON_OK;
}

ZVON_RESULT DSPParamEq::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out)
        return ZVON_OK;
    if (m_fCentreTarget != m_fCentre || m_fRangeTarget != m_fRange || m_fGainTarget != m_fGain) {
        m_fCentre = m_fCentreTarget;
        m_fRange = m_fRangeTarget;
        m_fGain = m_fGainTarget;
        updateCoefficients(m_fCentre, m_fRange, m_fGain);
    }
    if (!anyEnabled(inchannels)) {
        copyBlock(in, out, length, inchannels);
        return ZVON_OK;
    }
    const float b0 = m_fB0, b1 = m_fB1, b2 = m_fB2, a1 = m_fA1, a2 = m_fA2;
    const float inverse = 1.0f / m_fA0;
    auto step = [&](int c, float x) {
        History& h = m_aHistory[c];
        const float y = (b1 * h.x1 + b0 * x + b2 * h.x2 - a1 * h.y1 - a2 * h.y2) * inverse;
        h.x2 = h.x1;
        h.x1 = x;
        h.y2 = h.y1;
        h.y1 = y;
        return y;
    };
    filterBlock(in, out, length, inchannels, m_fDC, step, m_fDC, step);
    return ZVON_OK;
}

} // namespace ZVON
