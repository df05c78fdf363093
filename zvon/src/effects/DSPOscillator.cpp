// "ZVON Oscillator".
#include "effects/DSPOscillator.h"

#include "Global.h"
#include "MathConstants.h"

#include <cmath>

namespace ZVON {

namespace {
// Generates one channel of a periodic wave or noise, one value per frame. Setting a parameter
// derives m_fStep, the cycles per sample, from the frequency and output rate; readInternal then
// advances m_fPhase by it and carries phase and direction over to the next block. The phase has a
// different meaning per wave: radians for the sine, a fraction from 0 to 1 for the square and
// saws, and the output value itself for the triangle. Choosing a wave therefore restarts it at 0.
const ZVON_DSP_PARAMETER_RECORD kOscillatorParameters[2] = {
    {0.0f, 5.0f, 0.0f, "Oscillator type", "", "Select a waveform type"},
    {1.0f, 22000.0f, 220.0f, "Frequency", "hz",
     "Playback frequency of tone, for example music note A above middle C is 440.0."},
};
const char* const kWaveNames[6] = {"sine", "square", "saw up", "saw down", "triangle", "noise"};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPOscillator::getDescriptionEx()
{
    return describeUnit("ZVON Oscillator", kOscillatorParameters, kRelease | kMemoryUsed,
                        [](ZVON_DSP_DESCRIPTION_EX& d) { d.channels = 1; });
}

ZVON_RESULT DSPOscillator::setParameterInternal(int index, float value)
{
    if (index == 0) {
        m_nWave = int(value);
        m_fPhase = 0.0f;
    } else if (index == 1) {
        m_fFrequency = value;
    }
    // Any parameter change, the frequency included, sets the direction back to +1, while the phase
    // is kept unless the wave is set.
    m_fDirection = 1.0f;
    int rate = 0;
    const ZVON_RESULT r = outputFormat(&rate, nullptr, nullptr);
    if (r != ZVON_OK)
        return r;
    // 220 Hz at 48,000 Hz gives about 0.00458; a rate of 0 gives a step of 0, which holds the
    // periodic waves still.
    m_fStep = rate > 0 ? m_fFrequency / float(rate) : 0.0f;
    return ZVON_OK;
}

ZVON_RESULT DSPOscillator::getParameterInternal(int index, float* value, char* text)
{
    if (index == 0) {
        reportParameter(value, float(m_nWave), text, "%s", m_nWave >= 0 && m_nWave <= 5 ? kWaveNames[m_nWave] : "");
    } else if (index == 1) {
        reportParameter(value, m_fFrequency, text, "%.02f", double(m_fFrequency));
    }
    return ZVON_OK;
}

ZVON_RESULT DSPOscillator::readInternal(float* in, float* out, unsigned int length, int, int)
{
    if (!in || !out)
        return ZVON_OK;
    const float step = m_fStep;
    switch (m_nWave) {
    case 0:
        for (unsigned int i = 0; i < length; ++i) {
            out[i] = std::sin(m_fPhase);
            m_fPhase += step * kTwoPi;
            if (m_fPhase >= kTwoPi)
                m_fPhase = std::fmod(m_fPhase, kTwoPi);
        }
        break;
    case 1:
        for (unsigned int i = 0; i < length; ++i) {
            out[i] = m_fDirection;
            m_fPhase += step;
            if (m_fPhase >= 1.0f) {
                // A step of more than one cycle flips once per whole cycle passed.
                const float whole = std::floor(m_fPhase);
                m_fPhase -= whole;
                // An even count of flips cancels out: a step of 2.75 from phase 0 passes 2 whole
                // cycles, keeps the direction and leaves 0.75.
                if (std::fmod(whole, 2.0f) != 0.0f)
                    m_fDirection = -m_fDirection;
            }
        }
        break;
    case 2:
    case 3:
        for (unsigned int i = 0; i < length; ++i) {
            out[i] = m_nWave == 2 ? 2.0f * m_fPhase - 1.0f : 1.0f - 2.0f * m_fPhase;
            m_fPhase += step;
            if (m_fPhase >= 1.0f)
                m_fPhase -= std::floor(m_fPhase);
        }
        break;
    case 4:
        for (unsigned int i = 0; i < length; ++i) {
            out[i] = m_fPhase;
            if (step <= 0.5f) {
                m_fPhase += m_fDirection * step * 2.0f;
                if (m_fPhase > 1.0f || m_fPhase < -1.0f) {
                    // Turning round takes the step back, so the value stays within -1 to 1: with a
                    // step of 0.25, 0.75 goes to 1.25 and returns to 0.75, now falling.
                    m_fDirection = -m_fDirection;
                    m_fPhase += 2.0f * m_fDirection * step;
                }
                continue;
            }
            // A step wider than the whole range: taking it back would land where it started and
            // hold the output still, so walk the folded cycle instead (rising from -1 to 1 over
            // its first half, falling over its second).
            float t = m_fDirection > 0.0f ? m_fPhase + 1.0f : 3.0f - m_fPhase;
            // With a step of 0.75 and the phase rising through 0, t goes from 1 to 2.5, which
            // unfolds to 0.5, falling.
            t = std::fmod(t + 2.0f * step, 4.0f);
            m_fDirection = t < 2.0f ? 1.0f : -1.0f;
            m_fPhase = t < 2.0f ? t - 1.0f : 3.0f - t;
        }
        break;
    case 5:
        // A random value of 0 maps to -1 and 16,384 to 0.
        for (unsigned int i = 0; i < length; ++i)
            out[i] = float(gGlobal->nextRandom()) * (1.0f / 16384.0f) - 1.0f;
        break;
    default: break;
    }
    return ZVON_OK;
}

} // namespace ZVON
