// "ZVON Compressor".
#include "effects/DSPCompressor.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

namespace {
// Turns the signal down when its peaks pass a threshold, then applies make-up gain. Parameter
// calls convert dB and milliseconds into the linear factors and smoothing coefficients that the
// block routine reads. That routine follows a falling peak per channel, takes the loudest enabled
// one and smooths its ratio to the threshold into one envelope, so a single gain serves the
// enabled channels and keeps their balance. Peaks and envelope carry over between blocks.
const ZVON_DSP_PARAMETER_RECORD kCompressorParameters[4] = {
    {-60.0f, 0.0f, 0.0f, "Threshold", "dB", "Compressor threshold [-60dB, 0dB]  Default = 0dB."},
    {10.0f, 200.0f, 50.0f, "Attack", "ms", "Compressor attack time. [10ms,200ms]  Default = 50ms."},
    {20.0f, 1000.0f, 50.0f, "Release", "ms", "Compressor release time. [10ms,1000ms]  Default = 50ms."},
    {0.0f, 30.0f, 0.0f, "Make up gain", "dB", "Compressor make up gain [0dB, 30dB]  Default = 0dB."},
};
} // namespace

ZVON_DSP_DESCRIPTION_EX* DSPCompressor::getDescriptionEx()
{
    return describeUnit("ZVON Compressor", kCompressorParameters, 0);
}

ZVON_RESULT DSPCompressor::createInternal()
{
    applyDefaults(false);
    clearState();
    return ZVON_OK;
}

void DSPCompressor::clearState()
{
    std::fill(std::begin(m_aPeak), std::end(m_aPeak), 0.0f);
    m_fEnvelope = 1.0f;
}

ZVON_RESULT DSPCompressor::setParameterInternal(int index, float value)
{
    int rate = 0;
    const ZVON_RESULT r = outputFormat(&rate, nullptr, nullptr);
    if (r != ZVON_OK)
        return r;
    const float fr = float(rate);
    // A peak falls by 10 per second: at 48000 Hz about 0.00021 per sample, so a peak of 1 is gone
    // after 4800 samples (100 ms).
    m_fPeakDecay = 10.0f / fr;
    switch (index) {
    case 0:
        m_fThresholdDB = value;
        m_fThreshold = std::pow(10.0f, value / 20.0f);
        break;
    case 1:
        m_fAttackMs = value;
        // The share of a step still left after one sample: 50 ms at 48000 Hz gives exp(-1/2400),
        // so about 37 % remains after 2400 samples.
        m_fAttack = std::exp(-1000.0f / (value * fr));
        break;
    case 2:
        m_fReleaseMs = value;
        m_fRelease = std::exp(-1000.0f / (value * fr));
        break;
    case 3:
        m_fGainDB = value;
        m_fGain = std::pow(10.0f, value / 20.0f);
        break;
    default: break;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPCompressor::getParameterInternal(int index, float* value, char* text)
{
    float v = 0.0f;
    switch (index) {
    case 0: v = m_fThresholdDB; break;
    case 1: v = m_fAttackMs; break;
    case 2: v = m_fReleaseMs; break;
    case 3: v = m_fGainDB; break;
    default: return ZVON_OK;
    }
    reportParameter(value, v, text, "%.02f", double(v));
    return ZVON_OK;
}

ZVON_RESULT DSPCompressor::readInternal(float* in, float* out, unsigned int length, int inchannels, int)
{
    if (!in || !out || passedThrough(in, out, length, inchannels))
        return ZVON_OK;
    const float decay = m_fPeakDecay, threshold = m_fThreshold, gain = m_fGain;
    float envelope = m_fEnvelope;
    for (unsigned int f = 0; f < length; ++f) {
        const size_t base = size_t(f) * size_t(inchannels);
        float level = 0.0f;
        for (int c = 0; c < inchannels && c < kMaxChannels; ++c) {
            if (!enabled(c))
                continue;
            // The argument order matters: a NaN sample compares false in std::max, so the decayed
            // peak stays instead of turning NaN.
            m_aPeak[c] = std::max(m_aPeak[c] - decay, std::fabs(in[base + size_t(c)]));
            level = std::max(level, m_aPeak[c]);
        }
        const float r = level / threshold;
        const float coefficient = r > 1.0f ? m_fAttack : m_fRelease;
        envelope = r + coefficient * (envelope - r);
        // An envelope settled at 4 means a peak four times the threshold; dividing by it brings
        // that peak to the threshold, times the make-up gain. At 1 or below only the make-up gain
        // acts.
        const float scale = envelope > 1.0f ? gain / envelope : gain;
        for (int c = 0; c < inchannels; ++c) {
            const float x = in[base + size_t(c)];
            out[base + size_t(c)] = enabled(c) ? x * scale : x;
        }
    }
    m_fEnvelope = envelope;
    return ZVON_OK;
}

} // namespace ZVON
