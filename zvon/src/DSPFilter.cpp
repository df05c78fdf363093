// The generic pull execute: each input is pulled once per tick and mixed through its connection.
#include "DSPFilter.h"

#include "DSPConnectionI.h"
#include "DSPGraph.h"
#include "Global.h"
#include "MemPool.h"
#include "MemoryTracker.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ZVON {

namespace {
void clearFrames(float* buffer, unsigned int length, int channels)
{
    if (buffer && channels > 0)
        std::fill_n(buffer, size_t(length) * size_t(channels), 0.0f);
}
} // namespace

DSPFilter::~DSPFilter()
{
    ZVON_Memory_Free(m_pHistory);
    m_pHistory = nullptr;
}

ZVON_RESULT DSPFilter::release(bool freeThis)
{
    stopBuffering();
    return DSPI::release(freeThis);
}

ZVON_RESULT DSPFilter::execute(float* in, float** out, unsigned int* length, int channels, int* outchannels,
                               ZVON_SPEAKERMODE speakermode, unsigned int tick)
{
    if (!out || !length || !outchannels || !m_pGraph)
        return ZVON_ERR_INVALID_PARAM;
    unsigned int start = clockAtEntry();
    *length = std::min(*length, m_pGraph->getBlockLength());
    const unsigned int frames = *length;
    *out = in;
    *outchannels = channels;
    setFlags(kFlagSilent);

    if (m_nLastTick == tick) {
        // Already ran this tick for another parent.
        if (m_pOutputBuffer) {
            *out = m_pOutputBuffer;
            *outchannels = m_nBufferChannels ? m_nBufferChannels : channels;
        }
        clearFlags(kFlagSilent);
        return ZVON_OK;
    }

    float* dest = m_pOutputBuffer ? m_pOutputBuffer : in;
    if (m_pOutputBuffer)
        m_nBufferChannels = channels;
    float* result = dest;
    if (m_nNumInputs == 0)
        clearFrames(dest, frames, channels);

    ZVON_RESULT error = ZVON_OK;
    unsigned int accumulated = 0;
    int i = 0;
    for (LinkedListNode* n = m_oInputHead.getNext(); n != &m_oInputHead; n = n->getNext(), ++i) {
        DSPConnectionI* c = connectionOfInputNode(n);
        DSPI* u = c->m_pInputUnit;
        bool contributes = false;
        float* uout = nullptr;
        int uch = channels;
        if (u && u->isActive() && !(u->getFlags() & (kFlagFinished | kFlagDisconnectPending))) {
            const int next = m_pGraph->getScratchIndex() ^ 1;
            m_pGraph->setScratchIndex(next);
            accumulated += clockBeforePull(u) - start;
            unsigned int ulength = frames;
            error = u->execute(m_pGraph->getScratchBuffer(next), &uout, &ulength, channels, &uch, speakermode, tick);
            start = clockAfterPull(u);
            if (error != ZVON_OK) {
                u->setLastTick(tick);
                break;
            }
            contributes = !u->isSilent();
        }
        if (!contributes) {
            if (i == 0)
                clearFrames(dest, frames, channels);
            result = dest;
            *outchannels = channels;
        } else {
            const bool fixedChannels = m_oDescription.read && m_oDescription.channels > 0;
            const bool passThrough = m_nNumInputs <= 1 && c->getMix() == 1.0f &&
                (getCategory() != ZVON_DSP_CATEGORY_SOUNDCARD || c->checkUnity(uch, channels) == ZVON_OK) &&
                (!c->getLevelsSet() || c->checkUnity(uch, channels) == ZVON_OK) &&
                (!fixedChannels || uch == m_oDescription.channels);
            clearFlags(kFlagSilent);
            if (passThrough) {
                result = uout;
                *outchannels = uch;
                if (m_nNumOutputs > 1 && getCategory() != ZVON_DSP_CATEGORY_RESAMPLER_MULTIINPUT && m_pOutputBuffer) {
                    if (uout)
                        std::memmove(m_pOutputBuffer, uout, size_t(frames) * size_t(uch) * sizeof(float));
                    else
                        clearFrames(m_pOutputBuffer, frames, uch);
                    result = m_pOutputBuffer;
                    m_nBufferChannels = uch;
                }
                if (c->getRampCount() > 0)
                    c->finishRamp();
            } else {
                if (!c->getLevelsSet()) {
                    if (uch == channels && c->getMix() == 1.0f)
                        c->setUnity();
                    else
                        c->setPan(0.0f, channels, uch, speakermode);
                }
                if (uout == dest) {
                    // The input left its result where we mix: move our mix to a free scratch buffer.
                    const int k = uout == m_pGraph->getScratchBuffer(0) ? 1 : 0;
                    dest = m_pGraph->getScratchBuffer(k);
                    m_pGraph->setScratchIndex(k);
                }
                if (i == 0)
                    clearFrames(dest, frames, channels);
                c->mix(dest, uout, channels, uch, frames);
                result = dest;
                *outchannels = channels;
            }
        }
        if (u)
            u->setLastTick(tick);
    }

    if (m_oDescription.read && !(getFlags() & kFlagBypass)) {
        const int inchannels = *outchannels;
        if (m_oDescription.channels > 0) {
            *outchannels = m_oDescription.channels;
            if (in != result)
                clearFrames(in, frames, *outchannels);
        } else if (m_nNumInputs == 0) {
            clearFrames(result, frames, inchannels);
        }
        m_oDescription.read(prepareState(), result, in, frames, inchannels, *outchannels);
        result = in;
        clearFlags(kFlagSilent);
        if (m_pPrivateBuffer && m_pOutputBuffer) {
            // A shared unit keeps its processed result for the other parents of this tick.
            std::memcpy(m_pOutputBuffer, in, size_t(frames) * size_t(*outchannels) * sizeof(float));
            result = m_pOutputBuffer;
            m_nBufferChannels = *outchannels;
        }
    }

    if (m_pHistory && result && m_nHistoryLength > 0) {
        const int ch = std::min(*outchannels, m_nHistoryChannels);
        for (unsigned int f = 0; f < frames; ++f) {
            float* h = m_pHistory + size_t(m_nHistoryPosition) * size_t(m_nHistoryChannels);
            for (int k = 0; k < m_nHistoryChannels; ++k)
                h[k] = k < ch ? result[size_t(f) * size_t(*outchannels) + size_t(k)] : 0.0f;
            if (++m_nHistoryPosition >= m_nHistoryLength)
                m_nHistoryPosition = 0;
        }
    }

    *out = result;
    m_nLastOutChannels = int16_t(*outchannels);
    accumulated += clockAtExit() - start;
    m_nExclusiveTime = uint16_t(std::min(accumulated, 0xFFFFu));
    m_nExclusiveTimeAcc = 0;
    return error;
}

ZVON_RESULT DSPFilter::startBuffering(unsigned int length)
{
    if (!m_pGraph || length == 0)
        return ZVON_ERR_INVALID_PARAM;
    if (m_pHistory && m_nHistoryLength == length)
        return ZVON_OK;
    std::lock_guard<std::recursive_mutex> guard(m_pGraph->getMixLock());
    ZVON_Memory_Free(m_pHistory);
    m_pHistory = nullptr;
    m_nHistoryLength = 0;
    m_nHistoryPosition = 0;
    const int ch = std::max(m_pGraph->getOutputChannels(), m_pGraph->getMaxInputChannels());
    m_pHistory = static_cast<float*>(ZVON_Memory_Calloc(int(size_t(length) * size_t(ch) * sizeof(float))));
    if (!m_pHistory)
        return ZVON_ERR_MEMORY;
    m_nHistoryChannels = ch;
    m_nHistoryLength = length;
    return ZVON_OK;
}

ZVON_RESULT DSPFilter::getMemoryUsedImpl(MemoryTracker* tracker)
{
    if (m_pHistory)
        trackerAdd(tracker, MemoryTracker::kDSP,
                   unsigned(size_t(m_nHistoryLength) * size_t(m_nHistoryChannels) * sizeof(float)));
    return DSPI::getMemoryUsedImpl(tracker);
}

ZVON_RESULT DSPFilter::stopBuffering()
{
    if (!m_pHistory)
        return ZVON_OK;
    std::unique_lock<std::recursive_mutex> guard;
    if (m_pGraph)
        guard = std::unique_lock<std::recursive_mutex>(m_pGraph->getMixLock());
    ZVON_Memory_Free(m_pHistory);
    m_pHistory = nullptr;
    m_nHistoryLength = 0;
    m_nHistoryPosition = 0;
    return ZVON_OK;
}

ZVON_RESULT DSPFilter::getHistoryBuffer(float** buffer, unsigned int* position, unsigned int* length) const
{
    if (buffer)
        *buffer = m_pHistory;
    if (position)
        *position = m_nHistoryPosition;
    if (length)
        *length = m_nHistoryLength;
    return ZVON_OK;
}

} // namespace ZVON
