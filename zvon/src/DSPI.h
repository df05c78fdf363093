// The base of every unit of the software mixer's pull graph: inputs and outputs joined by
// connections, tree levels that pick the shared mix buffers, and the queued graph edits.
#pragma once

#include "DSPDescription.h"
#include "LinkedListNode.h"
#include "Plugin.h"
#include "ZvonTypes.h"
#include "zvon.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace ZVON {

class DSPConnectionI;
class DSPGraph;
class MemoryTracker;
class StateSink;

// A unit is also the public DSP handle callers hold (DSP forwards to the unit after checking
// that some system still lists it).
class DSPI : public Plugin, public DSP {
public:
    // Unit flags.
    static constexpr uint32_t kFlagActive = 0x2;
    static constexpr uint32_t kFlagBypass = 0x4;            // inputs still mixed, read callback skipped
    static constexpr uint32_t kFlagFinished = 0x8;          // a voice unit played its data out
    static constexpr uint32_t kFlagSilent = 0x10;           // no signal produced yet this tick
    static constexpr uint32_t kFlagInserted = 0x20;         // placed between two units; remove splices it out
    static constexpr uint32_t kFlagDisconnectPending = 0x100; // not executed until the queued edit is applied

    static constexpr int kMaxTreeLevel = 127;
    // Levels a voice takes below its group's unit: the channel's head unit and its resampler.
    static constexpr int kVoiceLevels = 2;

    DSPI();
    virtual ~DSPI();

    // The graph the unit belongs to (borrowed); set once before alloc by whoever creates it.
    void setGraph(DSPGraph* graph) { m_pGraph = graph; }
    DSPGraph* getGraph() const { return m_pGraph; }

    // Execute contract: in is lent by the caller for this unit's output (length x max(channels,
    // unit channels) floats); *out receives the buffer holding the result; *length is clamped to
    // the block length; *outchannels receives the result's channel count; tick numbers the block.
    // A unit runs at most once per tick.
    virtual ZVON_RESULT execute(void* in, void** out, unsigned int* length, int channels, int* outchannels,
                                ZVON_SPEAKERMODE speakermode, unsigned int tick);
    virtual ZVON_RESULT execute(float* in, float** out, unsigned int* length, int channels, int* outchannels,
                                ZVON_SPEAKERMODE speakermode, unsigned int tick);
    virtual ZVON_RESULT alloc(const ZVON_DSP_DESCRIPTION_EX* description);
    // Runs the description's create callback (after alloc); ZVON_OK when there is none.
    ZVON_RESULT create() { return m_oDescription.create ? m_oDescription.create(prepareState()) : ZVON_OK; }
    // Runs the read callback once on one block outside the graph (offline processing, checks).
    ZVON_RESULT process(float* in, float* out, unsigned int length, int inchannels, int outchannels)
    {
        if (!m_oDescription.read)
            return ZVON_ERR_UNSUPPORTED;
        return m_oDescription.read(prepareState(), in, out, length, inchannels, outchannels);
    }
    virtual ZVON_RESULT setPosition(unsigned int position, bool recurse);
    // Takes the unit out of the graph, out of its owner's list and runs the release callback;
    // with freeThis the object is destroyed and its memory given back to the pool (units freed
    // this way are made in pool memory, PluginFactory::allocPlugin).
    virtual ZVON_RESULT release(bool freeThis);
    ZVON_RESULT release() override { return release(true); }
    virtual ZVON_RESULT addInput(DSPI* input, DSPConnectionI** connection);
    virtual ZVON_RESULT remove();
    virtual ZVON_RESULT reset();
    virtual ZVON_RESULT setParameter(int index, float value);
    virtual ZVON_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    virtual ZVON_RESULT getNumParameters(int* count);
    virtual ZVON_RESULT getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen,
                                         float* min, float* max);
    virtual ZVON_RESULT showConfigDialog(void* hwnd, bool show);
    virtual ZVON_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    virtual ZVON_RESULT getType(int* type);
    virtual ZVON_RESULT setDefaults(float frequency, float volume, float pan, int priority);
    virtual ZVON_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    virtual ZVON_RESULT stopBuffering();
    virtual ZVON_RESULT setTargetFrequency(int frequency);
    virtual ZVON_RESULT getTargetFrequency(int* frequency);
    // Units whose read can run beside their siblings' of the same kind (a voice's filter): the
    // parent pulls each one's inputs with the read left undone (DSPFilter units only), runs the
    // reads of the whole run through this function, in place on each unit's block, then mixes
    // them in list order. silence[j] true on entry: no input gave the unit anything, its block
    // holds nothing yet (the read treats it as silence); true on return: the unit's output is
    // silence and its block was left alone. Null for units that read alone.
    using BatchRead = void (*)(DSPI* const* units, float* const* blocks, const int* channels, bool* silence,
                               int count, unsigned int frames);
    virtual BatchRead batchRead() const { return nullptr; }
    // Adds to sink what the unit keeps of its own that shapes its next blocks (a filter's history,
    // a playback position; not its inputs nor its flags): equal bytes at two moments, the same
    // output from equal input. False when the unit cannot tell (a read callback with a memory
    // this code does not know); a unit that only mixes its inputs keeps nothing.
    virtual bool addState(StateSink& sink) const
    {
        (void)sink;
        return !m_oDescription.read;
    }
    // f(connection) for each input's connection in the order the unit mixes them (the caller holds
    // the mix lock or runs where the mix does).
    template <class F>
    void forEachInput(F f) const
    {
        for (const LinkedListNode* n = m_oInputHead.getNext(); n != &m_oInputHead; n = n->getNext()) {
            f(*static_cast<const DSPConnectionI*>(n->getData()));
        }
    }

    // Queued edits: posted now, applied at the start of the next mix (or a query with flush).
    ZVON_RESULT addInputQueued(DSPI* input, bool checkLoop, const DSPConnectionI* levelsFrom, DSPConnectionI** connection);
    ZVON_RESULT disconnectFrom(DSPI* input, DSPConnectionI* connection = nullptr);
    ZVON_RESULT disconnectAll(bool inputs, bool outputs);
    // Refused with 14 when the units below would sink past the deepest level the mixer runs,
    // keeping `room` more levels free under them (the voices a group's unit still takes).
    ZVON_RESULT insertInputBetween(DSPI* unit, int index, DSPConnectionI** connection, int room = 0);

    // Queries; with flush the queued edits are applied first.
    ZVON_RESULT getNumInputs(int* count, bool flush);
    ZVON_RESULT getNumOutputs(int* count, bool flush);
    ZVON_RESULT getInput(int index, DSPI** unit, DSPConnectionI** connection, bool flush);
    ZVON_RESULT getOutput(int index, DSPI** unit, DSPConnectionI** connection, bool flush);
    // ZVON_OK when target is this unit or lies below it, else ZVON_ERR_INVALID_PARAM.
    ZVON_RESULT doesUnitExist(const DSPI* target, bool flush);

    // Immediate edits, for the graph's flush and for callers holding the locks (protect takes
    // the connection lock, then the mix lock).
    ZVON_RESULT addInputInternal(DSPI* input, bool checkLoop, DSPConnectionI* connection,
                                 DSPConnectionI** connectionOut, bool protect);
    ZVON_RESULT disconnectFromInternal(DSPI* target, DSPConnectionI* connection, bool protect);
    ZVON_RESULT disconnectAllInternal(bool inputs, bool outputs, bool protect);
    ZVON_RESULT removeInternal(bool protect);
    ZVON_RESULT insertInputBetweenInternal(DSPI* unit, int index, DSPConnectionI* connection, bool protect);
    ZVON_RESULT updateTreeLevel(int level);
    // The deepest tree level of this unit and everything that plays into it.
    int deepestTreeLevel();
    // Marks this branch as executed for tick (units with several outputs are left alone).
    void updateDSPTick(unsigned int tick);

    // Converts count samples between formats with strides and a volume (see ZVON_DSP_Convert).
    static ZVON_RESULT convert(void* out, const void* in, ZVON_SOUND_FORMAT outformat, ZVON_SOUND_FORMAT informat,
                               unsigned int count, int outstride, int instride, float volume);

    // Fills a level matrix for a voice of inchannels channels from the levels wanted at the
    // eight speakers: one row per speaker of the mode, *numlevels columns per row (0 when the
    // combination is not supported). maptype: 0 default channel order, 1 all channels to the
    // centre, 2 even channels left and odd right, 3 the alternative six-channel order.
    static ZVON_RESULT calculateSpeakerLevels(float frontleft, float frontright, float center, float lfe,
                                              float backleft, float backright, float sideleft, float sideright,
                                              ZVON_SPEAKERMODE speakermode, int inchannels, int maptype,
                                              float* levels, int* numlevels);

    ZVON_RESULT setUserData(void* data);
    ZVON_RESULT getUserData(void** data);

    // Flags are set from the application thread (active, disconnect pending) while the mixer
    // reads and sets others, so every change is one atomic read-modify-write.
    uint32_t getFlags() const { return m_nFlags.load(std::memory_order_relaxed); }
    void setFlags(uint32_t flags) { m_nFlags.fetch_or(flags, std::memory_order_relaxed); }
    void clearFlags(uint32_t flags) { m_nFlags.fetch_and(~flags, std::memory_order_relaxed); }
    bool isActive() const { return (getFlags() & kFlagActive) != 0; }
    void setActive(bool active) { active ? setFlags(kFlagActive) : clearFlags(kFlagActive); }
    // Bit n set: channel n is processed by the unit's read callback (all set at alloc).
    void setSpeakerMask(unsigned short mask) { m_oState.speakermask = mask; }
    unsigned short getSpeakerMask() const { return m_oState.speakermask; }
    bool isSilent() const { return (getFlags() & kFlagSilent) != 0; }
    int getTreeLevel() const { return m_nTreeLevel; }
    unsigned int getLastTick() const { return m_nLastTick; }
    void setLastTick(unsigned int tick) { m_nLastTick = tick; }
    int getLastOutChannels() const { return m_nLastOutChannels; }
    float* getOutputBuffer() const { return m_pOutputBuffer; }
    bool hasPrivateBuffer() const { return m_pPrivateBuffer != nullptr; }
    int getNumInputsUnlocked() const { return m_nNumInputs; }
    int getNumOutputsUnlocked() const { return m_nNumOutputs; }
    const ZVON_DSP_DESCRIPTION_EX& getDescription() const { return m_oDescription; }
    ZVON_DSP_CATEGORY getCategory() const { return m_oDescription.category; }
    // Microseconds spent in this unit alone during its last execute.
    unsigned int getExclusiveTime() const { return m_nExclusiveTime; }
    // Memory accounting, once per pass (a pass without a tracker clears the mark): the unit's
    // object as its description sizes it, its private buffer and what the description's memory
    // callback reports, under the DSP category.
    ZVON_RESULT getMemoryUsed(MemoryTracker* tracker);
    virtual ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker);

protected:
    // The unit whose last tick is "now" for the finished test of playback units: the one the
    // description names, else the graph's root.
    const DSPI* referenceUnit() const;
    // Common start of a playback unit's execute: clamps *length to the block length and hands out
    // the destination (the unit's output buffer, else the lent in buffer). Null when an argument
    // or the graph is missing.
    float* beginExecute(float* in, float** out, unsigned int* length, int* outchannels) const;
    // With flush: applies the queued edits and holds the connection lock for the caller.
    std::unique_lock<std::recursive_mutex> flushForQuery(bool flush);
    ZVON_RESULT getEdge(bool inputs, int index, DSPI** unit, DSPConnectionI** connection, bool flush);
    ZVON_DSP_STATE* prepareState()
    {
        m_oState.instance = this;
        return &m_oState;
    }
    // The connection of the index-th input (list order); null when there is none.
    DSPConnectionI* inputConnection(int index) const;
    DSPConnectionI* outputConnection(int index) const;
    static DSPConnectionI* connectionOfInputNode(LinkedListNode* node);
    static DSPConnectionI* connectionOfOutputNode(LinkedListNode* node);
    // Points the output buffer at the private buffer or at this level's shared buffer.
    void repointOutputBuffer();
    ZVON_RESULT allocPrivateBuffer();
    void freePrivateBuffer();
    // Readings of the graph's microsecond clock for the exclusive-time accounting. A pull shares
    // its readings with the input pulled (see DSPGraph::ClockNote): the input's entry takes the
    // reading its parent noted for it just before the pull, the parent takes the input's exit
    // reading as the end of the pull; either reads the clock itself when no such note is there
    // (the root, an input run already this tick, a unit that keeps no time).
    unsigned int clockAtEntry();
    unsigned int clockBeforePull(const DSPI* input);
    unsigned int clockAfterPull(const DSPI* input);
    unsigned int clockAtExit();

    friend class DSPGraph;
    friend class DSPConnectionI;

    ZVON_DSP_STATE m_oState = {nullptr, nullptr, 0xFFFF};
    LinkedListNode m_oInputHead;  // sentinel of the connections feeding this unit (their input nodes)
    LinkedListNode m_oOutputHead; // sentinel of the connections this unit feeds (their output nodes)
    int m_nNumInputs = 0;
    int m_nNumOutputs = 0;
    void* m_pPrivateBuffer = nullptr; // owned (pool memory); only while the unit has several outputs
    int m_nTargetFrequency = 0;       // Hz
    int16_t m_nTreeLevel = -1;        // 0 the root, -1 not under the root
    int16_t m_nLastOutChannels = 0;
    uint16_t m_nExclusiveTime = 0;    // microseconds, last execute
    uint16_t m_nExclusiveTimeAcc = 0; // microseconds, running
    ZVON_DSP_DESCRIPTION_EX m_oDescription = {};
    float m_fDefaultVolume = 1.0f;    // 0..1
    float m_fDefaultFrequency = 44100.0f; // Hz
    float m_fDefaultPan = 0.0f;       // -1..1
    int m_nDefaultPriority = 128;     // 0..256
    float* m_pOutputBuffer = nullptr; // borrowed: the level's mix buffer, or the aligned private buffer
    unsigned int m_nLastTick = 0;
    std::atomic<uint32_t> m_nFlags{0};
    DSPGraph* m_pGraph = nullptr;     // borrowed
    bool m_bCounted = false;          // memory accounting: already counted in this pass
};

} // namespace ZVON
