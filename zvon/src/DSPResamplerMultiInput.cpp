// Multi-input resampling: each ring block is the generic mix of the inputs, pulled as often as
// the ring needs within one tick.
#include "DSPResamplerMultiInput.h"

#include "DSPGraph.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

const ZVON_DSP_DESCRIPTION_EX* DSPResamplerMultiInput::getDescriptionEx()
{
    static const ZVON_DSP_DESCRIPTION_EX description = [] {
        ZVON_DSP_DESCRIPTION_EX d = {};
        std::strcpy(d.name, "ZVON Resampler Unit");
        d.version = 0x10100;
        d.format = ZVON_SOUND_FORMAT_PCMFLOAT;
        d.size = int(sizeof(DSPResamplerMultiInput));
        d.category = ZVON_DSP_CATEGORY_RESAMPLER_MULTIINPUT;
        return d;
    }();
    return &description;
}

ZVON_RESULT DSPResamplerMultiInput::alloc(const ZVON_DSP_DESCRIPTION_EX* description)
{
    if (!description || description->category != ZVON_DSP_CATEGORY_RESAMPLER_MULTIINPUT)
        return ZVON_ERR_INVALID_PARAM;
    // The inputs are mixed a graph block at a time, so the ring's blocks are graph blocks.
    ZVON_DSP_DESCRIPTION_EX d = *description;
    d.resamplerblocklength = 0;
    const ZVON_RESULT r = DSPResampler::alloc(&d);
    m_nWidest = m_nRingChannels;
    m_nCapacity = m_nRingChannels;
    return r;
}

void DSPResamplerMultiInput::limitChannels(int channels)
{
    m_nWidest = channels > 0 ? std::min(channels, m_nCapacity) : m_nCapacity;
}

ZVON_RESULT DSPResamplerMultiInput::addInput(DSPI* input, DSPConnectionI** connection)
{
    const ZVON_RESULT r = DSPI::addInput(input, connection);
    if (r == ZVON_OK) {
        resetRing();
        m_nSourcePosition = 0;
    }
    return r;
}

ZVON_RESULT DSPResamplerMultiInput::fillBlock(uint8_t* at, unsigned int tick)
{
    updateDSPTick(tick - 1); // the branch runs again for every block the ring takes in
    m_pGraph->setScratchIndex(m_nEntryScratch);
    float* block = reinterpret_cast<float*>(at);
    // Mixed straight into the ring: the output buffer already holds this tick's finished frames.
    float* const outputBuffer = m_pOutputBuffer;
    m_pOutputBuffer = nullptr;
    float* result = nullptr;
    unsigned int length = m_nBlockLength;
    int mixed = m_nRequestedChannels;
    const ZVON_RESULT r = DSPFilter::execute(block, &result, &length, m_nRequestedChannels, &mixed, m_eSpeakerMode, tick);
    m_pOutputBuffer = outputBuffer;
    const int channels = std::clamp(mixed, 1, m_nRingChannels);
    if (r != ZVON_OK || isSilent() || !result) {
        std::fill_n(block, size_t(m_nBlockLength) * size_t(channels), 0.0f);
        clearFlags(kFlagSilent);
        return r;
    }
    if (result != block)
        std::memmove(block, result, size_t(m_nBlockLength) * size_t(channels) * sizeof(float));
    return ZVON_OK;
}

ZVON_RESULT DSPResamplerMultiInput::execute(float* in, float** out, unsigned int* length, int channels, int* outchannels,
                                            ZVON_SPEAKERMODE speakermode, unsigned int tick)
{
    if (!out || !length || !outchannels || !m_pGraph)
        return ZVON_ERR_INVALID_PARAM;
    *length = std::min(*length, m_pGraph->getBlockLength());
    *out = in;
    *outchannels = channels;
    if (m_pPlayState->finishedTick <= tick) {
        setFlags(kFlagSilent);
        return ZVON_OK;
    }
    if (!m_pOutputBuffer || !m_pRingStart)
        return ZVON_ERR_INTERNAL;
    *out = m_pOutputBuffer;
    if (m_nLastTick == tick) {
        *outchannels = m_nLastOutChannels ? m_nLastOutChannels : channels;
        return ZVON_OK;
    }
    const unsigned int startTime = clockAtEntry();
    // The ring's frames have the parent's channel count (at most the widest the ring holds).
    m_nRequestedChannels = std::clamp(channels, 1, m_nWidest);
    m_nRingChannels = m_nRequestedChannels;
    m_nEntryScratch = m_pGraph->getScratchIndex();
    m_eSpeakerMode = speakermode;
    clearFlags(kFlagFinished);
    playRing(m_pOutputBuffer, 0, *length, tick);
    clearFlags(kFlagSilent);
    *outchannels = m_nRingChannels;
    m_nLastOutChannels = int16_t(m_nRingChannels);
    m_nExclusiveTime = uint16_t(std::min(clockAtExit() - startTime, 0xFFFFu));
    return ZVON_OK;
}

} // namespace ZVON
