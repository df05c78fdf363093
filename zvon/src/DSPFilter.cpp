// The generic pull execute: each input is pulled once per tick and mixed through its connection.
#include "DSPFilter.h"

#include "DSPConnectionI.h"
#include "DSPFinite.h"
#include "DSPGraph.h"
#include "Global.h"
#include "MemPool.h"
#include "MemoryTracker.h"
#include "PoolBytes.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ZVON {

namespace {
// Runs a unit for one tick: execute pulls each input, mixes it through its connection or passes a
// lone unity input on uncopied, then runs the unit's own read and records the history if one is
// kept. Neighbouring inputs with the same batch read go through executeBatch, which pulls them
// with their reads deferred, runs these in one call and mixes the results in list order. The
// parent stamps each input with the tick after pulling it, and that stamp lets a shared unit
// answer its other parents from its output buffer.
void clearAllFrames(float* buffer, unsigned int length, int channels)
{
    if (buffer && channels > 0)
        std::fill_n(buffer, size_t(length) * size_t(channels), 0.0f);
}
} // namespace

DSPFilter::~DSPFilter()
{
    ZVON_Memory_FreeAndClear(m_pHistory);
}

// The history is dropped first, while the object and its graph pointer are still usable, since the
// base release may destroy the unit.
ZVON_RESULT DSPFilter::release(bool freeThis)
{
    stopBuffering();
    return DSPI::release(freeThis);
}

// A unit may have its read deferred only if nothing needs the result before the parent's batch
// call. A second output or a private buffer would need it for other parents, a history would
// record samples not yet processed, and a fixed channel count would change the layout. The cast
// relies on units with a batchRead being DSPFilters.
bool DSPFilter::batchable(const DSPI* input, unsigned int tick) const
{
    if (!input || !input->batchRead() || !input->isActive() ||
        (input->getFlags() & (kFlagFinished | kFlagDisconnectPending | kFlagBypass)) ||
        input->getLastTick() == tick || input->getNumOutputsUnlocked() != 1 || input->hasPrivateBuffer())
        return false;
    const ZVON_DSP_DESCRIPTION_EX& description = input->getDescription();
    return description.read && description.channels <= 0 && !static_cast<const DSPFilter*>(input)->m_pHistory;
}

// Takes the run of batchable inputs starting at node and returns the node after it, with index
// advanced by the units mixed. Null means no batch was formed; that is decided before any unit is
// pulled, so execute can pull the same node alone. After a failed pull the return is still
// non-null, and the caller has to look at error.
template <class Mix>
LinkedListNode* DSPFilter::executeBatch(LinkedListNode* node, int& index, unsigned int frames, int channels,
                                        ZVON_SPEAKERMODE speakermode, unsigned int tick, unsigned int& start,
                                        unsigned int& accumulated, ZVON_RESULT& error, Mix& mix)
{
    constexpr int kMax = DSPGraph::kBatchUnits;
    DSPI* first = connectionOfInputNode(node)->m_pInputUnit;
    if (!batchable(first, tick))
        return nullptr;
    const BatchRead read = first->batchRead();
    DSPConnectionI* connections[kMax];
    DSPFilter* units[kMax];
    int count = 0;
    LinkedListNode* n = node;
    for (; n != &m_oInputHead && count < kMax; n = n->getNext()) {
        DSPConnectionI* c = connectionOfInputNode(n);
        DSPI* u = c->m_pInputUnit;
        // The run ends at the first input with another read function, so list order, and with it
        // the order of the sums, is kept.
        if (!batchable(u, tick) || u->batchRead() != read)
            break;
        connections[count] = c;
        units[count++] = static_cast<DSPFilter*>(u);
    }
    // One unit gains nothing from a batch, so at least two are needed. Buffers taken here are
    // given back at the end, also after an error.
    float* blocks = count >= 2 ? m_pGraph->takeBatchBuffers() : nullptr;
    if (!blocks)
        return nullptr;
    // Each unit is pulled as it would be alone, into its own block, its read left undone.
    float* outs[kMax];
    int outChannels[kMax];
    DSPI* deferred[kMax];
    float* deferredBlocks[kMax];
    int deferredChannels[kMax];
    bool deferredSilence[kMax];
    int deferredIndex[kMax];
    int waiting = 0;
    int pulled = 0;
    for (; pulled < count; ++pulled) {
        DSPFilter* u = units[pulled];
        float* block = blocks + size_t(pulled) * m_pGraph->getBatchStride();
        // The scratch index flips as in a single pull, although the unit itself gets its own
        // block, so the units behind it choose scratch buffers the same way.
        const int next = m_pGraph->getScratchIndex() ^ 1;
        m_pGraph->setScratchIndex(next);
        accumulated += clockBeforePull(u) - start;
        unsigned int ulength = frames;
        outs[pulled] = nullptr;
        outChannels[pulled] = channels;
        u->m_bDeferRead = true;
        // Zeroed before the pull, so that a positive count afterwards shows that execute really
        // left its read to this batch.
        u->m_nDeferredChannels = 0;
        error = u->execute(block, &outs[pulled], &ulength, channels, &outChannels[pulled], speakermode, tick);
        u->m_bDeferRead = false;
        start = clockAfterPull(u);
        if (error != ZVON_OK)
            break;
        if (u->m_nDeferredChannels > 0) {
            deferred[waiting] = u;
            deferredBlocks[waiting] = block;
            deferredChannels[waiting] = u->m_nDeferredChannels;
            deferredSilence[waiting] = u->m_bDeferredSilence;
            deferredIndex[waiting++] = pulled;
        }
    }
    // start was last set after the final pull, so the time of the joint read counts towards this
    // parent, not towards the units whose reads run here.
    if (waiting > 0)
        read(deferred, deferredBlocks, deferredChannels, deferredSilence, waiting, frames);
    // A unit whose output is silence is mixed from the graph's block of zeros: the same sums, or
    // none where adding zeros changes nothing.
    bool zeros[kMax] = {};
    for (int w = 0; w < waiting; ++w) {
        if (deferredSilence[w]) {
            outs[deferredIndex[w]] = m_pGraph->getZeroBlock();
            zeros[deferredIndex[w]] = true;
        }
    }
    // Mixing waits until all reads are done. After an error the units pulled before the failing
    // one are still mixed, and the failing one is only stamped with the tick.
    for (int j = 0; j < pulled; ++j) {
        mix(connections[j], index, !units[j]->isSilent(), outs[j], outChannels[j], zeros[j]);
        units[j]->setLastTick(tick);
        ++index;
    }
    if (error != ZVON_OK)
        units[pulled]->setLastTick(tick);
    m_pGraph->giveBatchBuffers();
    return n;
}

// Produces at most one DSP block, in the caller's buffer in, in the unit's own output buffer or in
// an input's buffer, so callers must use *out and *outchannels rather than assume in and channels.
// An error from an input stops further pulls, but this unit's read, history and timing still run
// before it is returned.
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
    // The unit counts as silent until an input contributes or its own read runs.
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

    // A unit with an output buffer mixes there, because scratch buffers are reused by later pulls.
    float* dest = m_pOutputBuffer ? m_pOutputBuffer : in;
    if (m_pOutputBuffer)
        m_nBufferChannels = channels;
    float* result = dest;
    // Read by the parent's batch: silence heard is said there, not written here.
    const bool defer = m_bDeferRead && m_oDescription.read && !(getFlags() & kFlagBypass);
    if (m_nNumInputs == 0 && !defer)
        clearAllFrames(dest, frames, channels);

    ZVON_RESULT error = ZVON_OK;
    unsigned int accumulated = 0;
    // Sums into dest start from +0.0 (cleared at the first input) and only add, so they never
    // hold -0.0 and a block of zeros adds nothing to them - unless dest moved to a scratch block.
    bool sumsFromZero = true;
    // Mixes the pulled output of the index-th input (its unit pulled already when contributes);
    // zeros: uout is a block of zeros.
    auto mixInput = [&](DSPConnectionI* c, int index, bool contributes, float* uout, int uch, bool zeros) {
        if (!contributes) {
            // Only index 0 clears, and it does so even when it gives nothing, since later inputs
            // add to dest without clearing. A lone input of a deferred unit needs no clearing: its
            // silence is reported by flag.
            if (index == 0 && !(defer && m_nNumInputs == 1))
                clearAllFrames(dest, frames, channels);
            result = dest;
            *outchannels = channels;
            return;
        }
        const bool fixedChannels = m_oDescription.read && m_oDescription.channels > 0;
        // The input's buffer can stand as the result only if mixing would change nothing. Unset
        // levels are accepted except in a soundcard unit, which needs matching counts: with
        // channels at 2, a mono input passes through an ordinary unit as mono, but in a soundcard
        // unit checkUnity fails and the input is spread by setPan.
        const bool passThrough = m_nNumInputs <= 1 && c->getMix() == 1.0f &&
            (getCategory() != ZVON_DSP_CATEGORY_SOUNDCARD || c->checkUnity(uch, channels) == ZVON_OK) &&
            (!c->getLevelsSet() || c->checkUnity(uch, channels) == ZVON_OK) &&
            (!fixedChannels || uch == m_oDescription.channels);
        clearFlags(kFlagSilent);
        if (passThrough) {
            result = uout;
            *outchannels = uch;
            // Other parents of this tick read m_pOutputBuffer, so the passed-through samples and
            // their channel count must be stored there.
            if (m_nNumOutputs > 1 && getCategory() != ZVON_DSP_CATEGORY_RESAMPLER_MULTIINPUT && m_pOutputBuffer) {
                if (uout)
                    std::memmove(m_pOutputBuffer, uout, size_t(frames) * size_t(uch) * sizeof(float));
                else
                    clearAllFrames(m_pOutputBuffer, frames, uch);
                result = m_pOutputBuffer;
                m_nBufferChannels = uch;
            }
            // Nothing was mixed, so the ramp was not advanced; ending it keeps it from resuming
            // from old levels on a later tick.
            if (c->getRampCount() > 0)
                c->finishRamp();
        } else {
            // An edge without levels gets its default mapping at the first real mix, and later
            // ticks reuse it.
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
                sumsFromZero = sumsFromZero && index == 0;
            }
            // Clearing follows the buffer switch above; done earlier, it would wipe the input's
            // samples whenever uout and dest are the same buffer.
            if (index == 0)
                clearAllFrames(dest, frames, channels);
            if (!zeros || !sumsFromZero || !c->mixesZerosAsNothing())
                c->mix(dest, uout, channels, uch, frames);
            result = dest;
            *outchannels = channels;
        }
    };
    int i = 0;
    // The loop header has no step, because a batch moves n past several inputs at once while a
    // single pull moves it by one.
    for (LinkedListNode* n = m_oInputHead.getNext(); n != &m_oInputHead;) {
        if (LinkedListNode* after = executeBatch(n, i, frames, channels, speakermode, tick, start, accumulated,
                                                 error, mixInput)) {
            n = after;
            if (error != ZVON_OK)
                break;
            continue;
        }
        DSPConnectionI* c = connectionOfInputNode(n);
        DSPI* u = c->m_pInputUnit;
        bool contributes = false;
        float* uout = nullptr;
        int uch = channels;
        if (u && u->isActive() && !(u->getFlags() & (kFlagFinished | kFlagDisconnectPending))) {
            const int next = m_pGraph->getScratchIndex() ^ 1;
            m_pGraph->setScratchIndex(next);
            // Adds only the time since the last pull ended, so the time spent inside inputs stays
            // out of this unit's exclusive time.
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
        mixInput(c, i, contributes, uout, uch, false);
        if (u)
            u->setLastTick(tick);
        n = n->getNext();
        ++i;
    }

    if (m_oDescription.read && (defer || !(getFlags() & kFlagBypass))) {
        const int inchannels = *outchannels;
        if (m_oDescription.channels > 0) {
            *outchannels = m_oDescription.channels;
            // With a fixed channel count the read's output layout can differ from its input's, so
            // in is cleared unless it holds the input itself.
            if (in != result)
                clearAllFrames(in, frames, *outchannels);
        } else if (m_nNumInputs == 0 && !defer) {
            clearAllFrames(result, frames, inchannels);
        }
        if (defer) {
            // The parent runs the read beside its siblings', in place at in; silence (no input
            // gave anything) is not copied there but said.
            m_bDeferredSilence = isSilent();
            if (result != in && !m_bDeferredSilence)
                std::memmove(in, result, size_t(frames) * size_t(inchannels) * sizeof(float));
            m_nDeferredChannels = inchannels;
        } else {
            m_oDescription.read(prepareState(), result, in, frames, inchannels, *outchannels);
            if (m_bCallerRead)
                ZVON_DSP_SilenceNonFinite(in, size_t(frames) * size_t(*outchannels));
        }
        result = in;
        // A unit with a read counts as audible even when its inputs were silent, since the read
        // may produce sound of its own.
        clearFlags(kFlagSilent);
        if (m_pPrivateBuffer && m_pOutputBuffer) {
            // A shared unit keeps its processed result for the other parents of this tick.
            std::memcpy(m_pOutputBuffer, in, size_t(frames) * size_t(*outchannels) * sizeof(float));
            result = m_pOutputBuffer;
            m_nBufferChannels = *outchannels;
        }
    }

    if (m_pHistory && result && m_nHistoryLength > 0) {
        // The history keeps its own channel count: a stereo result in an 8-channel history fills
        // channels 0 and 1 and zeroes 2 to 7, while surplus result channels are dropped.
        const int ch = std::min(*outchannels, m_nHistoryChannels);
        for (unsigned int f = 0; f < frames; ++f) {
            float* h = m_pHistory + size_t(m_nHistoryPosition) * size_t(m_nHistoryChannels);
            for (int k = 0; k < m_nHistoryChannels; ++k)
                h[k] = k < ch ? result[size_t(f) * size_t(*outchannels) + size_t(k)] : 0.0f;
            // The position is the next frame to write and wraps at the end: with a length of 1024
            // and a position of 1000, 64 frames fill 1000 to 1023, then 0 to 39, and leave it at
            // 40.
            if (++m_nHistoryPosition >= m_nHistoryLength)
                m_nHistoryPosition = 0;
        }
    }

    *out = result;
    m_nLastOutChannels = int16_t(*outchannels);
    accumulated += clockAtExit() - start;
    // The field has 16 bits, so longer times stay at 65535 instead of wrapping to a small value.
    m_nExclusiveTime = uint16_t(std::min(accumulated, 0xFFFFu));
    m_nExclusiveTimeAcc = 0;
    return error;
}

// Asking again for the current length keeps the recorded samples; another length starts over with
// a zeroed ring.
ZVON_RESULT DSPFilter::startBuffering(unsigned int length)
{
    if (!m_pGraph || length == 0)
        return ZVON_ERR_INVALID_PARAM;
    if (m_pHistory && m_nHistoryLength == length)
        return ZVON_OK;
    // execute writes through m_pHistory, so the exchange happens under the graph's mix lock.
    std::lock_guard<std::recursive_mutex> guard(m_pGraph->getMixLock());
    ZVON_Memory_FreeAndClear(m_pHistory);
    // Length and position are zeroed before allocating, so a failure leaves the unit consistently
    // without a history.
    m_nHistoryLength = 0;
    m_nHistoryPosition = 0;
    const int ch = std::max(m_pGraph->getOutputChannels(), m_pGraph->getMaxInputChannels());
    // The product is formed in 64 bits, because a large length times the channel count could
    // overflow 32.
    m_pHistory = static_cast<float*>(ZVON_Memory_Calloc(poolBytes(uint64_t(length) * unsigned(ch), sizeof(float))));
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
    // A unit without a graph has no mix lock to take and frees its history directly.
    if (m_pGraph)
        guard = std::unique_lock<std::recursive_mutex>(m_pGraph->getMixLock());
    ZVON_Memory_FreeAndClear(m_pHistory);
    m_nHistoryLength = 0;
    m_nHistoryPosition = 0;
    return ZVON_OK;
}

// Hands out the live ring without copying or locking, and any of the pointers may be null.
// position is the next frame to be written, which in a full ring is the oldest. The buffer stays
// owned by the unit and ends with stopBuffering or a startBuffering of another length; without a
// history the results are null and 0.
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
