// "ZVON Highpass".
#include "effects/DSPHighPass.h"

#include <cmath>
#include <cstring>

namespace ZVON {

namespace {
const ZVON_DSP_PARAMETER_RECORD kParameters[2] = {
    {1.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz",
     "Highpass cutoff frequency in hz.   10.0 to 22000.0.  Default = 5000.0."},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Highpass resonance Q value. 1.0 to 10.0.  Default = 1.0."},
};
ZVON_DSP_DESCRIPTION_EX gDescription;
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPHighPass::getDescriptionEx()
{
    describeUnit(gDescription, "ZVON Highpass", kType, kParameters, 2);
    gDescription.reset = &resetCallback;
    gDescription.getmemoryused = &getMemoryUsedCallback;
    return &gDescription;
}

ZVON_RESULT DSPHighPass::createInternal()
{
    ZVON_RESULT r = applyDefaults(true);
    if (r != ZVON_OK)
        return r;
    resetInternal();
    m_fCutoff = m_fCutoffTarget;
    m_fResonance = m_fResonanceTarget;
    updateCoefficients(m_fResonance, m_fCutoff);
    return ZVON_OK;
}

ZVON_RESULT DSPHighPass::resetInternal()
{
    std::memset(m_aHistory, 0, sizeof(m_aHistory));
    return ZVON_OK;
}

void DSPHighPass::updateCoefficients(float resonance, float cutoff)
{
    int rate = 0;
    if (outputFormat(&rate, nullptr, nullptr) != ZVON_OK || rate <= 0)
        return;
    const float w = cutoff * 6.2831855f / float(rate);
    const float c = std::cos(w);
    const float s = std::sin(w);
    m_fB0 = (1.0f + c) / 2.0f;
    m_fB2 = m_fB0;
    m_fB1 = -(1.0f + c);
    m_fA0 = 1.0f + s / (2.0f * resonance);
    m_fA1 = -2.0f * c;
    m_fA2 = 1.0f - s / (2.0f * resonance);
}

ZVON_RESULT DSPHighPass::setParameterInternal(int index, float value)
{
    if (index == 0) {
        int rate = 0;
        const ZVON_RESULT r = outputFormat(&rate, nullptr, nullptr);
        if (r != ZVON_OK)
            return r;
        m_fCutoffTarget = std::fmin(value, float(rate) / 2.0f - 10.0f);
    } else if (index == 1) {
        m_fResonanceTarget = value;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPHighPass::getParameterInternal(int index, float* value, char* text)
{
    float v = 0.0f;
    if (index == 0)
        v = m_fCutoffTarget;
    else if (index == 1)
        v = m_fResonanceTarget;
    else
        return ZVON_OK;
    if (value)
        *value = v;
    formatText(text, "%.02f", double(v));
    return ZVON_OK;
}

ZVON_RESULT DSPHighPass::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out)
        return ZVON_OK;
    if (m_fCutoffTarget != m_fCutoff || m_fResonanceTarget != m_fResonance) {
        // A large jump would ring through the old history: start afresh.
        if (std::fabs(m_fCutoffTarget - m_fCutoff) >= 1000.0f)
            resetInternal();
        m_fCutoff = m_fCutoffTarget;
        m_fResonance = m_fResonanceTarget;
        updateCoefficients(m_fResonance, m_fCutoff);
    }
    if (!anyEnabled(inchannels)) {
        copyBlock(in, out, length, inchannels);
        return ZVON_OK;
    }
    if (m_fCutoff < 2.0f) {
        copyBlock(in, out, length, inchannels);
        return ZVON_OK;
    }
    if (m_fCutoff == 22000.0f) {
        std::memset(out, 0, size_t(length) * size_t(inchannels) * sizeof(float));
        for (int c = 0; c < inchannels && c < kMaxChannels; ++c)
            m_aHistory[c] = History{};
        return ZVON_OK;
    }
    const float b0 = m_fB0, b1 = m_fB1, b2 = m_fB2, a0 = m_fA0, a1 = m_fA1, a2 = m_fA2;
    auto step = [&](int c, float x) {
        History& h = m_aHistory[c];
        const float y = (b1 * h.x1 + b0 * x + b2 * h.x2 - a1 * h.y1 - a2 * h.y2) / a0;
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
