// The shared state of one system's mixer graph: its locks, the queue of graph edits applied at
// the start of each mix, the per-tree-level mix buffers, the scratch buffers and the pools.
#pragma once

#include "DSPConnectionPool.h"
#include "LinkedListNode.h"
#include "SpeakerLevelsPool.h"
#include "ZvonTypes.h"
#include "clock/Clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace ZVON {

class DSPI;
class DSPConnectionI;

struct DSPGraphSettings {
    unsigned int blockLength = 1024;  // frames per mix block
    int outputChannels = 2;
    int maxInputChannels = 6;
    ZVON_SPEAKERMODE speakerMode = ZVON_SPEAKERMODE_STEREO;
    int outputRate = 48000;           // Hz
    int resampler = 1;                // 0 no interpolation, otherwise linear
    int softwareVoices = 32;          // sizes the connection pool (2 x voices + 1)
    int channels = 32;                // entries of the speaker levels pool
};

class DSPGraph {
public:
    static constexpr int kMaxLevels = 128;
    static constexpr int kQueueLength = 1024;
    // Units whose reads run together (DSPI::batchRead) at most, one block each.
    static constexpr int kBatchUnits = 8;
    // Global callback types of refused edits: (system, type, unit, other unit).
    static constexpr int kCallbackCycle = 3;
    static constexpr int kCallbackTooDeep = 4;

    enum RequestKind : int {
        kAddInput = 0,
        kAddInputCheckLoop = 1,
        kDisconnectFrom = 2,
        kDisconnectAllInputs = 3,
        kDisconnectAllOutputs = 4,
        kDisconnectAll = 5,
        kInsertInputBetween = 6,
        kUpdate = 7,
    };

    DSPGraph();
    ~DSPGraph();
    DSPGraph(const DSPGraph&) = delete;
    DSPGraph& operator=(const DSPGraph&) = delete;

    // system is passed to the global callback when an edit is refused (may be null).
    ZVON_RESULT init(const DSPGraphSettings& settings, System* system = nullptr);
    void close();

    const DSPGraphSettings& getSettings() const { return m_oSettings; }
    unsigned int getBlockLength() const { return m_oSettings.blockLength; }

    // The blocks a run of batched units is pulled into (kBatchUnits of them); without them (the
    // default) every unit reads alone. Kept until close().
    ZVON_RESULT allocBatchBuffers();
    // The first batch block (the others follow every getBatchStride() floats), or null when there
    // are none or a run holds them already; giveBatchBuffers() ends the hold.
    float* takeBatchBuffers();
    void giveBatchBuffers() { m_bBatchBusy = false; }
    unsigned int getBatchStride() const { return (m_nBufferFloats + 3u) & ~3u; }
    // A block of zeros after the batch blocks, never written: a batched unit's silent output.
    float* getZeroBlock() const;
    int getOutputChannels() const { return m_oSettings.outputChannels; }
    int getMaxInputChannels() const { return m_oSettings.maxInputChannels; }
    ZVON_SPEAKERMODE getSpeakerMode() const { return m_oSettings.speakerMode; }
    int getOutputRate() const { return m_oSettings.outputRate; }
    int getResampler() const { return m_oSettings.resampler; }
    void setResampler(int resampler) { m_oSettings.resampler = resampler; }
    // Floats in every mix, scratch and private buffer (16-byte slack not counted).
    unsigned int getBufferFloats() const { return m_nBufferFloats; }

    // The root unit (level 0) that a mix pulls; borrowed.
    ZVON_RESULT setRoot(DSPI* root);
    DSPI* getRoot() const { return m_pRoot; }

    // Mixes frames into out (outputChannels interleaved floats): applies queued edits, then pulls
    // the root block by block under the mix lock, advancing the tick and the DSP clock.
    ZVON_RESULT mix(float* out, unsigned int frames);
    unsigned int getTick() const { return m_nTick; }
    void setTick(unsigned int tick) { m_nTick = tick; }
    // Output frames mixed so far. Written by the mixing thread, read by any thread.
    uint64_t getDSPClock() const { return m_nDSPClock.load(std::memory_order_acquire); }
    void setDSPClock(uint64_t clock) { m_nDSPClock.store(clock, std::memory_order_release); }

    // Queue of graph edits.
    ZVON_RESULT postRequest(RequestKind kind, DSPI* unit, DSPI* unit2, DSPConnectionI* connection, int index);
    ZVON_RESULT flushRequests(bool takeMixLock);
    int getPendingRequests() const;

    // Mix buffer of a tree level, aligned to 16 bytes; null until allocated.
    float* getLevelBuffer(int level) const;
    ZVON_RESULT allocLevelBuffer(int level);
    // The two scratch buffers used to pull inputs, and the one in turn (0 or 1).
    float* getScratchBuffer(int index) const { return m_apScratch[index & 1]; }
    int getScratchIndex() const { return m_nScratchIndex; }
    void setScratchIndex(int index) { m_nScratchIndex = index & 1; }

    std::recursive_mutex& getConnectionLock() { return m_oConnectionLock; }
    std::recursive_mutex& getMixLock() { return m_oMixLock; }
    DSPConnectionPool& getConnectionPool() { return m_oConnectionPool; }
    SpeakerLevelsPool& getSpeakerLevelsPool() { return m_oSpeakerLevelsPool; }

    // Reports a refused edit through the global callback.
    void reportRefused(int type, DSPI* unit, DSPI* other) const;

    // The clock the units' exclusive times are read from (borrowed): the machine's unless set.
    void setClock(const platform::Clock* clock) { m_pClock = clock ? clock : &platform::SystemClock::instance(); }
    unsigned int readClockMicros() const { return m_bTimed ? unsigned(m_pClock->monotonicMicros()) : 0u; }
    // A graph whose units' exclusive times nobody reads (a song's private graph, which no
    // profile shows) leaves the clock alone: every time reads 0.
    void setTimed(bool timed) { m_bTimed = timed; }
    // The latest exclusive-time reading, shared by a unit and the input it pulls (reading the
    // clock is a good part of a voice's cost): the unit's reading just before the pull is the
    // input's start, and the input's reading as it finishes is the end of the pull. unit is the
    // input the reading was taken for; finished tells which of the two it is.
    struct ClockNote {
        const DSPI* unit = nullptr; // borrowed; null once taken
        bool finished = false;
        unsigned int micros = 0;
    };
    ClockNote& getClockNote() { return m_oClockNote; }

private:
    struct Request {
        LinkedListNode m_oNode; // on the pending or the free list; data = this
        DSPI* m_pUnit;
        DSPI* m_pUnit2;
        DSPConnectionI* m_pConnection;
        RequestKind m_eKind;
        int m_nIndex;
    };
    void applyRequest(const Request& request);
    void freeBuffers();

    DSPGraphSettings m_oSettings;
    System* m_pSystem = nullptr; // borrowed; for the global callback
    DSPI* m_pRoot = nullptr;     // borrowed
    std::recursive_mutex m_oConnectionLock; // queue, connection pool, input and output lists
    std::recursive_mutex m_oMixLock;        // held while the graph executes or is edited directly
    Request m_aRequests[kQueueLength];
    LinkedListNode m_oPending;
    LinkedListNode m_oFree;
    bool m_bFlushing = false;
    void* m_apLevelRaw[kMaxLevels] = {}; // owned (pool memory); allocated on demand
    void* m_apScratchRaw[2] = {};        // owned
    float* m_apScratch[2] = {};          // aligned views of m_apScratchRaw
    void* m_pRootRaw = nullptr;          // owned; the buffer lent to the root
    void* m_pBatchRaw = nullptr;         // owned; kBatchUnits blocks, on request
    bool m_bBatchBusy = false;           // a run of batched units holds the blocks
    int m_nScratchIndex = 0;
    unsigned int m_nBufferFloats = 0;
    unsigned int m_nTick = 0;            // blocks mixed; the first block is tick 1
    std::atomic<uint64_t> m_nDSPClock{0}; // output frames
    DSPConnectionPool m_oConnectionPool;
    SpeakerLevelsPool m_oSpeakerLevelsPool;
    bool m_bInitialised = false;
    const platform::Clock* m_pClock = &platform::SystemClock::instance(); // borrowed
    bool m_bTimed = true;
    ClockNote m_oClockNote;               // written and read by the mixing thread only
};

} // namespace ZVON
