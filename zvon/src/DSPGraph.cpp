// Graph edit queue, mix buffers and the block loop that pulls the root unit.
#include "DSPGraph.h"

#include "DSPAlign.h"
#include "DSPI.h"
#include "Global.h"
#include "MemPool.h"
#include "PoolBytes.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

// Runs the mixer by moving fixed request records between a free and a pending list and by pulling
// the root unit one block at a time. Threads that edit the graph append requests under the
// connection lock; mix() applies them first, then takes the mix lock, executes the root and copies
// its result to the caller. init() must succeed before mixing and setRoot() must name a unit to
// pull. Where both locks are needed, the connection lock comes first. The constructor points each
// record's node back at its record, which is how a list entry leads to its request.
DSPGraph::DSPGraph()
{
    for (Request& r : m_aRequests) {
        r.m_oNode.setData(&r);
        r.m_oNode.addBefore(&m_oFree);
    }
}

DSPGraph::~DSPGraph() { close(); }

// The settings are checked before close() runs, so a refused call leaves an earlier set-up intact.
// A failure after that leaves the graph uninitialised, and mix() then refuses to run.
ZVON_RESULT DSPGraph::init(const DSPGraphSettings& settings, System* system)
{
    if (settings.blockLength == 0 || settings.outputChannels < 1 || settings.maxInputChannels < 1 ||
        settings.outputChannels > DSPConnectionI::kMaxRows || settings.maxInputChannels > DSPConnectionI::kMaxColumns)
        return ZVON_ERR_INVALID_PARAM;
    // A block length the caller gave that no buffer can hold is refused before anything is kept.
    const uint64_t floats = uint64_t(std::max(settings.maxInputChannels, settings.outputChannels)) * settings.blockLength;
    // The wider of the input and output layouts sizes the buffers: with the defaults 6 x 1024 =
    // 6144 floats. The extra 16 bytes leave room to move the start up to an aligned address.
    const int bytes = poolBytes(floats, sizeof(float), 16);
    if (bytes < 0)
        return ZVON_ERR_MEMORY;
    close();
    m_oSettings = settings;
    m_pSystem = system;
    m_nBufferFloats = unsigned(floats);
    for (int i = 0; i < 2; ++i) {
        m_apScratchRaw[i] = ZVON_Memory_Calloc(bytes);
        m_apScratch[i] = m_apScratchRaw[i] ? dspAlign16(m_apScratchRaw[i]) : nullptr;
    }
    m_pRootRaw = ZVON_Memory_Calloc(bytes);
    if (!m_apScratchRaw[0] || !m_apScratchRaw[1] || !m_pRootRaw) {
        freeBuffers();
        return ZVON_ERR_MEMORY;
    }
    // With the default 32 voices this asks for 2 x 32 + 1 = 65 connections, with at least two
    // output rows even for a mono graph.
    ZVON_RESULT r = m_oConnectionPool.init(2 * settings.softwareVoices + 1, std::max(settings.outputChannels, 2),
                                           settings.maxInputChannels, &m_oConnectionLock);
    if (r != ZVON_OK) {
        freeBuffers();
        return r;
    }
    m_oSpeakerLevelsPool.init(settings.channels, settings.outputChannels, settings.maxInputChannels, settings.speakerMode);
    m_nTick = 0;
    m_nDSPClock = 0;
    m_bInitialised = true;
    return ZVON_OK;
}

void DSPGraph::freeBuffers()
{
    for (void*& b : m_apLevelRaw) {
        ZVON_Memory_FreeAndClear(b);
    }
    for (int i = 0; i < 2; ++i) {
        ZVON_Memory_FreeAndClear(m_apScratchRaw[i]);
        m_apScratch[i] = nullptr;
    }
    ZVON_Memory_FreeAndClear(m_pRootRaw);
    ZVON_Memory_FreeAndClear(m_pBatchRaw);
    m_bBatchBusy = false;
}

ZVON_RESULT DSPGraph::allocBatchBuffers()
{
    if (!m_bInitialised)
        return ZVON_ERR_UNINITIALISED;
    // One block more than a run can use is allocated, and that last one is the zero block. The
    // stride rounds up to four floats (1026 becomes 1028), which keeps the start of each block on
    // a 16-byte boundary.
    if (!m_pBatchRaw)
        m_pBatchRaw = ZVON_Memory_Calloc(poolBytes(uint64_t(kBatchUnits + 1) * getBatchStride(), sizeof(float), 16));
    return m_pBatchRaw ? ZVON_OK : ZVON_ERR_MEMORY;
}

float* DSPGraph::getZeroBlock() const
{
    return m_pBatchRaw ? dspAlign16(m_pBatchRaw) + size_t(kBatchUnits) * getBatchStride() : nullptr;
}

float* DSPGraph::takeBatchBuffers()
{
    // Lending the same blocks twice would let two runs overwrite each other's samples, so a second
    // request gets null until giveBatchBuffers().
    if (!m_pBatchRaw || m_bBatchBusy)
        return nullptr;
    m_bBatchBusy = true;
    return dspAlign16(m_pBatchRaw);
}

void DSPGraph::close()
{
    std::lock_guard<std::recursive_mutex> guard(m_oConnectionLock);
    // Pending edits refer to units that may be gone; they are dropped, not applied.
    while (!m_oPending.isEmpty()) {
        LinkedListNode* n = m_oPending.getNext();
        n->removeNode();
        n->addBefore(&m_oFree);
    }
    freeBuffers();
    m_oConnectionPool.close();
    m_oSpeakerLevelsPool.release();
    m_pRoot = nullptr;
    m_bInitialised = false;
}

ZVON_RESULT DSPGraph::setRoot(DSPI* root)
{
    // Level 0 is passed down from the root, which numbers the units below it and allocates the
    // level buffers they need; a failure there is returned although the root is already set.
    if (!root)
        return ZVON_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> c(m_oConnectionLock);
    std::lock_guard<std::recursive_mutex> m(m_oMixLock);
    m_pRoot = root;
    return root->updateTreeLevel(0);
}

float* DSPGraph::getLevelBuffer(int level) const
{
    if (level < 0 || level >= kMaxLevels || !m_apLevelRaw[level])
        return nullptr;
    return dspAlign16(m_apLevelRaw[level]);
}

ZVON_RESULT DSPGraph::allocLevelBuffer(int level)
{
    if (level < 0 || level >= kMaxLevels)
        return ZVON_ERR_INVALID_PARAM;
    // Repeated calls for a level are harmless, which updateTreeLevel relies on when several units
    // share a level.
    if (m_apLevelRaw[level])
        return ZVON_OK;
    m_apLevelRaw[level] = ZVON_Memory_Calloc(poolBytes(m_nBufferFloats, sizeof(float), 16));
    return m_apLevelRaw[level] ? ZVON_OK : ZVON_ERR_MEMORY;
}

ZVON_RESULT DSPGraph::postRequest(RequestKind kind, DSPI* unit, DSPI* unit2, DSPConnectionI* connection, int index)
{
    std::lock_guard<std::recursive_mutex> guard(m_oConnectionLock);
    if (m_oFree.isEmpty())
        flushRequests(true); // recycles every record; no edit is lost
    LinkedListNode* node = m_oFree.getNext();
    node->removeNode();
    // Joining the tail while flushRequests takes from the front keeps edits in the order they were
    // posted.
    node->addBefore(&m_oPending);
    Request* r = static_cast<Request*>(node->getData());
    r->m_pUnit = unit;
    r->m_pUnit2 = unit2;
    r->m_pConnection = connection;
    r->m_eKind = kind;
    r->m_nIndex = index;
    // Success means that the edit is queued; whether it can be applied shows only later.
    return ZVON_OK;
}

int DSPGraph::getPendingRequests() const { return m_oPending.count(); }

void DSPGraph::applyRequest(const Request& r)
{
    DSPI* unit = r.m_pUnit;
    if (!unit)
        return;
    switch (r.m_eKind) {
    case kAddInput:
    case kAddInputCheckLoop:
        unit->addInputInternal(r.m_pUnit2, r.m_eKind == kAddInputCheckLoop, r.m_pConnection, nullptr, false);
        break;
    case kDisconnectFrom:
        // The flag is cleared on the same unit that DSPI::disconnectFrom set it on: the input if
        // one was named, otherwise the unit itself.
        unit->disconnectFromInternal(r.m_pUnit2, r.m_pConnection, false);
        (r.m_pUnit2 ? r.m_pUnit2 : unit)->clearFlags(DSPI::kFlagDisconnectPending);
        break;
    case kDisconnectAllInputs:
        unit->disconnectAllInternal(true, false, false);
        break;
    case kDisconnectAllOutputs:
        unit->disconnectAllInternal(false, true, false);
        unit->clearFlags(DSPI::kFlagDisconnectPending);
        break;
    case kDisconnectAll:
        unit->disconnectAllInternal(true, true, false);
        unit->clearFlags(DSPI::kFlagDisconnectPending);
        break;
    case kInsertInputBetween:
        unit->insertInputBetweenInternal(r.m_pUnit2, r.m_nIndex, r.m_pConnection, false);
        if (r.m_pUnit2) {
            // This flag later tells removeInternal to join the unit's two neighbours again when
            // the unit is taken out.
            r.m_pUnit2->setFlags(DSPI::kFlagInserted);
            r.m_pUnit2->reset();
            r.m_pUnit2->setFlags(DSPI::kFlagActive);
        }
        break;
    case kUpdate:
        if (unit->getDescription().update)
            unit->getDescription().update(unit->prepareState());
        break;
    }
}

ZVON_RESULT DSPGraph::flushRequests(bool takeMixLock)
{
    std::lock_guard<std::recursive_mutex> guard(m_oConnectionLock);
    // The locks are recursive, so a callback run by an edit can get here again on the same thread.
    // It returns at once, and the outer loop picks up what was posted meanwhile.
    if (m_bFlushing || m_oPending.isEmpty())
        return ZVON_OK;
    m_bFlushing = true;
    std::unique_lock<std::recursive_mutex> mixGuard;
    if (takeMixLock)
        mixGuard = std::unique_lock<std::recursive_mutex>(m_oMixLock);
    while (!m_oPending.isEmpty()) {
        LinkedListNode* node = m_oPending.getNext();
        const Request& r = *static_cast<Request*>(node->getData());
        applyRequest(r); // results of applied edits are dropped; refusals go to the global callback
        // The record is recycled after the edit, not before, since r refers to it and a nested
        // post could otherwise overwrite it.
        node->removeNode();
        node->addBefore(&m_oFree);
    }
    m_bFlushing = false;
    return ZVON_OK;
}

void DSPGraph::reportRefused(int type, DSPI* unit, DSPI* other) const
{
    gGlobal->callback(m_pSystem, static_cast<ZVON_CALLBACK_TYPE>(type), unit, other);
}

ZVON_RESULT DSPGraph::mix(float* out, unsigned int frames)
{
    if (!m_bInitialised || !out)
        return ZVON_ERR_INVALID_PARAM;
    flushRequests(false);
    if (!m_pRoot)
        return ZVON_ERR_INTERNAL;
    std::lock_guard<std::recursive_mutex> guard(m_oMixLock);
    const int channels = m_oSettings.outputChannels;
    float* rootIn = dspAlign16(m_pRootRaw);
    while (frames > 0) {
        // A request for 2500 frames with 1024-frame blocks runs as 1024, 1024 and 452.
        unsigned int length = std::min(frames, m_oSettings.blockLength);
        ++m_nTick;
        m_nScratchIndex = 0;
        float* result = nullptr;
        int outchannels = channels;
        const ZVON_RESULT r = m_pRoot->execute(rootIn, &result, &length, channels, &outchannels,
                                               m_oSettings.speakerMode, m_nTick);
        // A failed pull ends the mix: blocks already written stay and are counted in the clock,
        // and the rest of out is not written.
        if (r != ZVON_OK)
            return r;
        // A root reporting no frames would keep this loop from ending, so the block counts as
        // having its requested length.
        if (length == 0)
            length = std::min(frames, m_oSettings.blockLength);
        if (!result || m_pRoot->isSilent()) {
            std::fill_n(out, size_t(length) * size_t(channels), 0.0f);
        } else if (outchannels == channels) {
            std::memcpy(out, result, size_t(length) * size_t(channels) * sizeof(float));
        } else {
            // A root delivering another channel count: copy what fits, silence the rest.
            for (unsigned int f = 0; f < length; ++f)
                for (int c = 0; c < channels; ++c)
                    out[f * unsigned(channels) + unsigned(c)] = c < outchannels ? result[f * unsigned(outchannels) + unsigned(c)] : 0.0f;
        }
        m_pRoot->setLastTick(m_nTick);
        out += size_t(length) * size_t(channels);
        frames -= length;
        // Advancing per block, not per call, lets other threads see the clock move during a long
        // mix.
        m_nDSPClock += length;
    }
    return ZVON_OK;
}

} // namespace ZVON
