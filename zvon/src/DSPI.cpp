// Unit base: description, parameters, defaults, and the edits and queries of the mixer graph.
#include "DSPI.h"

#include "DSPAlign.h"
#include "DSPConnectionI.h"
#include "DSPConvert.h"
#include "DSPGraph.h"
#include "Global.h"
#include "MemPool.h"
#include "MemoryCount.h"
#include "PoolBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace ZVON {

namespace {

// Takes the connection lock and then the mix lock (the graph's one lock order) when asked.
class GraphLocks {
public:
    // Keeps the links between mixer units and forwards parameter, position and reset calls to the
    // callbacks in a unit's description. Edits such as addInput and disconnectFrom just queue a
    // request; DSPGraph later calls the matching Internal method, which changes the lists, counts,
    // tree levels and buffers together. Queries can flush that queue first so that they see edits
    // already posted. Internal methods take the graph's locks themselves when protect is true, and
    // expect the caller to have dealt with locking when it is false. A unit writes into a private
    // buffer, its tree level's buffer or the one lent by its caller.
    GraphLocks(DSPGraph* graph, bool take)
    {
        if (take && graph) {
            m_oConnection = std::unique_lock<std::recursive_mutex>(graph->getConnectionLock());
            m_oMix = std::unique_lock<std::recursive_mutex>(graph->getMixLock());
        }
    }

private:
    std::unique_lock<std::recursive_mutex> m_oConnection;
    std::unique_lock<std::recursive_mutex> m_oMix;
};

// Copies at most capacity - 1 characters and always terminates; a null source gives an empty
// string.
void copyText(char* dest, const char* src, int capacity)
{
    if (!dest || capacity <= 0)
        return;
    int i = 0;
    for (; src && src[i] && i < capacity - 1; ++i)
        dest[i] = src[i];
    dest[i] = '\0';
}

} // namespace

DSPI::DSPI() = default;

DSPI::~DSPI()
{
    // A unit destroyed while still linked would leave dangling connections behind.
    if (m_pGraph && (m_nNumInputs > 0 || m_nNumOutputs > 0)) {
        // Queued edits hold plain pointers to units, so they are applied while this one still
        // exists.
        m_pGraph->flushRequests(true);
        disconnectAllInternal(true, true, true);
    }
    freePrivateBuffer();
}

// The four clock methods share one note so that a pull costs two readings, not four. If the parent
// reads 500 before the pull, the input starts at 500; if the input reads 730 as it finishes, the
// parent takes 730 as the end of the pull.
unsigned int DSPI::clockAtEntry()
{
    if (!m_pGraph)
        return 0;
    DSPGraph::ClockNote& note = m_pGraph->getClockNote();
    if (note.unit == this && !note.finished) {
        // Clearing the note makes it good for one use; a later execute of this unit must not start
        // from an old reading.
        note.unit = nullptr;
        return note.micros;
    }
    return m_pGraph->readClockMicros();
}

unsigned int DSPI::clockBeforePull(const DSPI* input)
{
    if (!m_pGraph)
        return 0;
    const unsigned int now = m_pGraph->readClockMicros();
    m_pGraph->getClockNote() = {input, false, now};
    return now;
}

unsigned int DSPI::clockAfterPull(const DSPI* input)
{
    if (!m_pGraph)
        return 0;
    DSPGraph::ClockNote& note = m_pGraph->getClockNote();
    // If the input left no finishing note, for example because it returned early, the clock is
    // read afresh.
    if (note.unit == input && note.finished) {
        note.unit = nullptr;
        return note.micros;
    }
    return m_pGraph->readClockMicros();
}

unsigned int DSPI::clockAtExit()
{
    if (!m_pGraph)
        return 0;
    const unsigned int now = m_pGraph->readClockMicros();
    m_pGraph->getClockNote() = {this, true, now};
    return now;
}

DSPConnectionI* DSPI::connectionOfInputNode(LinkedListNode* node)
{
    return static_cast<DSPConnectionI*>(node->getData());
}

DSPConnectionI* DSPI::connectionOfOutputNode(LinkedListNode* node)
{
    return static_cast<DSPConnectionI*>(node->getData());
}

// Walks the list from the oldest link, since new ones join at the tail. A negative or too large
// index matches nothing and gives null.
DSPConnectionI* DSPI::inputConnection(int index) const
{
    int i = 0;
    for (LinkedListNode* n = m_oInputHead.getNext(); n != &m_oInputHead; n = n->getNext(), ++i)
        if (i == index)
            return connectionOfInputNode(n);
    return nullptr;
}

DSPConnectionI* DSPI::outputConnection(int index) const
{
    int i = 0;
    for (LinkedListNode* n = m_oOutputHead.getNext(); n != &m_oOutputHead; n = n->getNext(), ++i)
        if (i == index)
            return connectionOfOutputNode(n);
    return nullptr;
}

ZVON_RESULT DSPI::execute(void* in, void** out, unsigned int* length, int channels, int* outchannels,
                          ZVON_SPEAKERMODE speakermode, unsigned int tick)
{
    return execute(static_cast<float*>(in), reinterpret_cast<float**>(out), length, channels, outchannels, speakermode, tick);
}

ZVON_RESULT DSPI::execute(float*, float**, unsigned int*, int, int*, ZVON_SPEAKERMODE, unsigned int)
{
    // A unit type that does not override the float version fails its pull here, and the void
    // version above ends up here too.
    return ZVON_ERR_INTERNAL;
}

ZVON_RESULT DSPI::alloc(const ZVON_DSP_DESCRIPTION_EX* description)
{
    if (!description || description->channels < 0)
        return ZVON_ERR_INVALID_PARAM;
    switch (int(description->category)) {
    case ZVON_DSP_CATEGORY_FILTER:
        // Zero channels passes for a filter; a positive count may not exceed the graph's output
        // channels.
        if (m_pGraph && description->channels > m_pGraph->getOutputChannels())
            return ZVON_ERR_TOO_MANY_CHANNELS;
        break;
    case ZVON_DSP_CATEGORY_DECODER_MPEG:
    case ZVON_DSP_CATEGORY_DECODER_IMAADPCM:
    case 3:
    case ZVON_DSP_CATEGORY_DECODER_RAW:
        // Decoder units must state a channel count, while the multi-input resampler further down
        // must leave it at zero.
        if (description->channels == 0)
            return ZVON_ERR_INVALID_PARAM;
        break;
    case ZVON_DSP_CATEGORY_SOUNDCARD:
    case ZVON_DSP_CATEGORY_WAVETABLE:
        break;
    case ZVON_DSP_CATEGORY_RESAMPLER_MULTIINPUT:
        if (description->channels != 0)
            return ZVON_ERR_INVALID_PARAM;
        break;
    default:
        return ZVON_ERR_INVALID_PARAM;
    }
    // The description is copied whole once the checks have passed, so a refused one leaves the
    // unit unchanged. This also replaces user data set earlier.
    m_oDescription = *description;
    m_nLastTick = 0;
    clearFlags(kFlagActive | kFlagInserted);
    m_oState.speakermask = 0xFFFF;
    return ZVON_OK;
}

// With recurse the inputs are moved before the unit itself, and their results are dropped. A unit
// reachable by two paths has its callback run once per path.
ZVON_RESULT DSPI::setPosition(unsigned int position, bool recurse)
{
    if (recurse) {
        int count = 0;
        getNumInputs(&count, true);
        for (int i = 0; i < count; ++i) {
            DSPI* input = nullptr;
            // The count was read before the loop, so getInput checks the index again in case an
            // input's callback removed links.
            if (getInput(i, &input, nullptr, true) == ZVON_OK && input)
                input->setPosition(position, true);
        }
    }
    if (m_oDescription.setposition)
        return m_oDescription.setposition(prepareState(), position);
    return ZVON_OK;
}

ZVON_RESULT DSPI::release(bool freeThis)
{
    ZVON_RESULT result = ZVON_OK;
    if (m_pGraph) {
        m_pGraph->flushRequests(true);
        // removeInternal comes first because it joins the neighbours of an inserted unit; plain
        // disconnection is the fallback when that fails.
        if (removeInternal(true) != ZVON_OK)
            result = disconnectAllInternal(true, true, true);
    }
    freePrivateBuffer();
    // Freeing a private buffer points the output back at the level buffer, so the pointer is
    // cleared after it.
    m_pOutputBuffer = nullptr;
    m_oNode.removeNode();
    m_nHandle = kNoHandle;
    if (m_oDescription.release)
        m_oDescription.release(prepareState());
    // The result is held in a local because the object may be gone after this call.
    if (freeThis)
        Plugin::release();
    return result;
}

ZVON_RESULT DSPI::addInput(DSPI* input, DSPConnectionI** connection)
{
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    return addInputQueued(input, true, nullptr, connection);
}

// Takes effect at once under both locks, unlike disconnectAll, which queues its edit.
ZVON_RESULT DSPI::remove() { return removeInternal(true); }

ZVON_RESULT DSPI::reset()
{
    if (!m_oDescription.reset)
        return ZVON_ERR_UNSUPPORTED;
    return m_oDescription.reset(prepareState());
}

ZVON_RESULT DSPI::setParameter(int index, float value)
{
    if (!m_oDescription.setparameter)
        return ZVON_ERR_UNSUPPORTED;
    if (index < 0 || index >= m_oDescription.numparameters || !m_oDescription.paramdesc)
        return ZVON_ERR_INVALID_PARAM;
    const ZVON_DSP_PARAMETERDESC& p = m_oDescription.paramdesc[index];
    // The order of the two comparisons matters for NaN: it passes through the inner min and then
    // loses to p.min. With a range of 0 to 1, 1.7 becomes 1 and NaN becomes 0.
    value = std::max(p.min, std::min(value, p.max));
    return m_oDescription.setparameter(prepareState(), index, value);
}

ZVON_RESULT DSPI::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    if (!m_oDescription.getparameter)
        return ZVON_ERR_UNSUPPORTED;
    if (index < 0 || index >= m_oDescription.numparameters)
        return ZVON_ERR_INVALID_PARAM;
    // The callback gets local storage, so the caller may pass null for the value or the text. At
    // most 15 characters and a terminator are handed on.
    float v = 0.0f;
    char text[32] = {};
    const ZVON_RESULT r = m_oDescription.getparameter(prepareState(), index, &v, text);
    if (value)
        *value = v;
    copyText(valuestr, text, std::min(valuestrlen, 16));
    return r;
}

ZVON_RESULT DSPI::getNumParameters(int* count)
{
    if (!count)
        return ZVON_ERR_INVALID_PARAM;
    *count = m_oDescription.numparameters;
    return ZVON_OK;
}

ZVON_RESULT DSPI::getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen,
                                   float* min, float* max)
{
    if (index < 0 || index >= m_oDescription.numparameters || !m_oDescription.paramdesc)
        return ZVON_ERR_INVALID_PARAM;
    const ZVON_DSP_PARAMETERDESC& p = m_oDescription.paramdesc[index];
    if (name) {
        // The whole fixed-size field is copied, so the caller's array must be at least that large;
        // the same goes for label. The description text alone is bounded by a length the caller
        // gives.
        std::memcpy(name, p.name, sizeof(p.name));
        name[sizeof(p.name) - 1] = '\0';
    }
    if (label) {
        std::memcpy(label, p.label, sizeof(p.label));
        label[sizeof(p.label) - 1] = '\0';
    }
    copyText(description, p.description ? p.description : "", descriptionlen);
    if (min)
        *min = p.min;
    if (max)
        *max = p.max;
    return ZVON_OK;
}

ZVON_RESULT DSPI::showConfigDialog(void* hwnd, bool show)
{
    if (!m_oDescription.config)
        return ZVON_ERR_UNSUPPORTED;
    return m_oDescription.config(prepareState(), hwnd, show ? 1 : 0);
}

ZVON_RESULT DSPI::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    if (name) {
        // As in getParameterInfo, name must have room for the full field, and its last byte is
        // forced to a terminator.
        std::memcpy(name, m_oDescription.name, sizeof(m_oDescription.name));
        name[sizeof(m_oDescription.name) - 1] = '\0';
    }
    if (version)
        *version = m_oDescription.version;
    if (channels)
        *channels = m_oDescription.channels;
    if (configwidth)
        *configwidth = m_oDescription.configwidth;
    if (configheight)
        *configheight = m_oDescription.configheight;
    return ZVON_OK;
}

ZVON_RESULT DSPI::getType(int* type)
{
    if (type)
        *type = m_oDescription.type;
    return ZVON_OK;
}

ZVON_RESULT DSPI::setDefaults(float frequency, float volume, float pan, int priority)
{
    // Frequency is stored as given, while the others are clamped: volume 1.5 becomes 1, pan -2
    // becomes -1 and priority 300 becomes 256.
    m_fDefaultFrequency = frequency;
    m_fDefaultVolume = std::clamp(volume, 0.0f, 1.0f);
    m_fDefaultPan = std::clamp(pan, -1.0f, 1.0f);
    m_nDefaultPriority = std::clamp(priority, 0, 256);
    return ZVON_OK;
}

ZVON_RESULT DSPI::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    if (frequency)
        *frequency = m_fDefaultFrequency;
    if (volume)
        *volume = m_fDefaultVolume;
    if (pan)
        *pan = m_fDefaultPan;
    if (priority)
        *priority = m_nDefaultPriority;
    return ZVON_OK;
}

// The base unit keeps no history, so there is nothing to stop; DSPFilter overrides this.
ZVON_RESULT DSPI::stopBuffering() { return ZVON_OK; }

ZVON_RESULT DSPI::setTargetFrequency(int frequency)
{
    m_nTargetFrequency = frequency;
    return ZVON_OK;
}

ZVON_RESULT DSPI::getTargetFrequency(int* frequency)
{
    if (!frequency)
        return ZVON_ERR_INVALID_PARAM;
    *frequency = m_nTargetFrequency;
    return ZVON_OK;
}

ZVON_RESULT DSPI::convert(void* out, const void* in, ZVON_SOUND_FORMAT outformat, ZVON_SOUND_FORMAT informat,
                          unsigned int count, int outstride, int instride, float volume)
{
    return static_cast<ZVON_RESULT>(ZVON_DSP_Convert(out, in, outformat, informat, count, outstride, instride, volume));
}

ZVON_RESULT DSPI::setUserData(void* data)
{
    m_oDescription.userdata = data;
    return ZVON_OK;
}

ZVON_RESULT DSPI::getUserData(void** data)
{
    if (!data)
        return ZVON_ERR_INVALID_PARAM;
    *data = m_oDescription.userdata;
    return ZVON_OK;
}

// ---- queued edits

ZVON_RESULT DSPI::addInputQueued(DSPI* input, bool checkLoop, const DSPConnectionI* levelsFrom, DSPConnectionI** connection)
{
    if (!input)
        return ZVON_ERR_INVALID_PARAM;
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    // Checked here so that the caller hears of a refusal, and again in addInputInternal because
    // earlier queued edits may change the output count first.
    if ((getCategory() == ZVON_DSP_CATEGORY_RESAMPLER_MULTIINPUT && input->m_nNumOutputs > 0) ||
        input->getCategory() == ZVON_DSP_CATEGORY_SOUNDCARD)
        return static_cast<ZVON_RESULT>(14);
    std::lock_guard<std::recursive_mutex> guard(m_pGraph->getConnectionLock());
    DSPConnectionI* c = nullptr;
    const ZVON_RESULT r = m_pGraph->getConnectionPool().alloc(&c, true);
    if (r != ZVON_OK)
        return r;
    // Levels are set up now, not when the edit is applied, so changes the caller makes to the
    // returned connection in between survive.
    if (levelsFrom)
        c->copy(*levelsFrom);
    else
        c->reset();
    m_pGraph->postRequest(checkLoop ? DSPGraph::kAddInputCheckLoop : DSPGraph::kAddInput, this, input, c, 0);
    if (connection)
        *connection = c;
    return ZVON_OK;
}

ZVON_RESULT DSPI::disconnectFrom(DSPI* input, DSPConnectionI* connection)
{
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    std::lock_guard<std::recursive_mutex> guard(m_pGraph->getConnectionLock());
    // The flag is set after posting. A full queue makes postRequest flush, and applying an older
    // disconnect there would clear a flag set earlier.
    m_pGraph->postRequest(DSPGraph::kDisconnectFrom, this, input, connection, 0);
    (input ? input : this)->setFlags(kFlagDisconnectPending);
    return ZVON_OK;
}

ZVON_RESULT DSPI::disconnectAll(bool inputs, bool outputs)
{
    if (!inputs && !outputs)
        return ZVON_OK;
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    std::lock_guard<std::recursive_mutex> guard(m_pGraph->getConnectionLock());
    if (inputs && outputs) {
        m_pGraph->postRequest(DSPGraph::kDisconnectAll, this, nullptr, nullptr, 0);
        setFlags(kFlagDisconnectPending);
    } else if (inputs) {
        // Dropping just the inputs sets no pending flag, and applyRequest clears none for this
        // kind.
        m_pGraph->postRequest(DSPGraph::kDisconnectAllInputs, this, nullptr, nullptr, 0);
    } else {
        m_pGraph->postRequest(DSPGraph::kDisconnectAllOutputs, this, nullptr, nullptr, 0);
        setFlags(kFlagDisconnectPending);
    }
    return ZVON_OK;
}

ZVON_RESULT DSPI::insertInputBetween(DSPI* unit, int index, DSPConnectionI** connection, int room)
{
    if (!unit)
        return ZVON_ERR_INVALID_PARAM;
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    // The edit is applied later, where a refusal reaches nobody: a chain that would grow past
    // the deepest level the mixer runs is refused here, with the edits queued before it applied.
    m_pGraph->flushRequests(true);
    std::lock_guard<std::recursive_mutex> guard(m_pGraph->getConnectionLock());
    if (m_nTreeLevel >= 0) {
        // The new unit takes the level below this one and pushes the existing input's subtree down
        // by one. At level 5 with a subtree reaching level 9, the result is max(6, 9 + 1) = 10,
        // and room is added before the comparison with the limit.
        int deepest = m_nTreeLevel + 1;
        if (DSPConnectionI* below = inputConnection(index); below && below->m_pInputUnit && below->m_pInputUnit != unit)
            deepest = std::max(deepest, below->m_pInputUnit->deepestTreeLevel() + 1);
        if (deepest + room > kMaxTreeLevel) {
            m_pGraph->reportRefused(DSPGraph::kCallbackTooDeep, this, unit);
            return static_cast<ZVON_RESULT>(14);
        }
    }
    DSPConnectionI* c = nullptr;
    const ZVON_RESULT r = m_pGraph->getConnectionPool().alloc(&c, true);
    if (r != ZVON_OK)
        return r;
    c->reset();
    // The index is looked up when the edit is applied, against the inputs present then.
    m_pGraph->postRequest(DSPGraph::kInsertInputBetween, this, unit, c, index);
    if (connection)
        *connection = c;
    return ZVON_OK;
}

// ---- queries

std::unique_lock<std::recursive_mutex> DSPI::flushForQuery(bool flush)
{
    if (!flush || !m_pGraph)
        return {};
    // The returned lock has to live in a named variable of the caller: it keeps the lists and
    // counts steady until the query ends. Without flush the lock is empty and the caller answers
    // for locking.
    m_pGraph->flushRequests(true);
    return std::unique_lock<std::recursive_mutex>(m_pGraph->getConnectionLock());
}

ZVON_RESULT DSPI::getNumInputs(int* count, bool flush)
{
    if (!count)
        return ZVON_ERR_INVALID_PARAM;
    const auto guard = flushForQuery(flush);
    *count = m_nNumInputs;
    return ZVON_OK;
}

ZVON_RESULT DSPI::getNumOutputs(int* count, bool flush)
{
    if (!count)
        return ZVON_ERR_INVALID_PARAM;
    const auto guard = flushForQuery(flush);
    *count = m_nNumOutputs;
    return ZVON_OK;
}

ZVON_RESULT DSPI::getEdge(bool inputs, int index, DSPI** unit, DSPConnectionI** connection, bool flush)
{
    const auto guard = flushForQuery(flush);
    // The counts are trusted to match the lists, so an index within range that finds no link is
    // reported as an internal error.
    if (index < 0 || index >= (inputs ? m_nNumInputs : m_nNumOutputs))
        return ZVON_ERR_INVALID_PARAM;
    DSPConnectionI* c = inputs ? inputConnection(index) : outputConnection(index);
    if (!c)
        return ZVON_ERR_INTERNAL;
    if (unit)
        *unit = inputs ? c->m_pInputUnit : c->m_pOutputUnit;
    if (connection)
        *connection = c;
    return ZVON_OK;
}

ZVON_RESULT DSPI::getInput(int index, DSPI** unit, DSPConnectionI** connection, bool flush)
{
    return getEdge(true, index, unit, connection, flush);
}

ZVON_RESULT DSPI::getOutput(int index, DSPI** unit, DSPConnectionI** connection, bool flush)
{
    return getEdge(false, index, unit, connection, flush);
}

// Clips the request to one block, the length the buffers are sized for; the caller must go on with
// the reduced *length. Null means that there is nowhere to write and execution cannot proceed.
float* DSPI::beginExecute(float* in, float** out, unsigned int* length, int* outchannels) const
{
    if (!out || !length || !outchannels || !m_pGraph)
        return nullptr;
    *length = std::min(*length, m_pGraph->getBlockLength());
    // A unit with neither a private nor a level buffer writes into the buffer lent by whoever
    // pulls it.
    float* dest = m_pOutputBuffer ? m_pOutputBuffer : in;
    *out = dest;
    return dest;
}

const DSPI* DSPI::referenceUnit() const
{
    if (m_oDescription.soundcard)
        return m_oDescription.soundcard;
    return m_pGraph ? m_pGraph->getRoot() : nullptr;
}

// Searches this unit and everything feeding it, depth first. The queue is flushed once at the top;
// the recursive calls pass false.
ZVON_RESULT DSPI::doesUnitExist(const DSPI* target, bool flush)
{
    if (flush && m_pGraph)
        m_pGraph->flushRequests(true);
    if (target == this)
        return ZVON_OK;
    for (LinkedListNode* n = m_oInputHead.getNext(); n != &m_oInputHead; n = n->getNext()) {
        DSPI* input = connectionOfInputNode(n)->m_pInputUnit;
        if (input && input->doesUnitExist(target, false) == ZVON_OK)
            return ZVON_OK;
    }
    return ZVON_ERR_INVALID_PARAM;
}

// ---- immediate edits

void DSPI::repointOutputBuffer()
{
    // A private buffer takes precedence. The level buffer may still be null, in which case
    // beginExecute falls back on the lent one.
    if (m_pPrivateBuffer)
        m_pOutputBuffer = dspAlign16(m_pPrivateBuffer);
    else
        m_pOutputBuffer = m_pGraph ? m_pGraph->getLevelBuffer(m_nTreeLevel) : nullptr;
}

// Works in two passes: null resets m_bCounted, and a later call with a tracker counts through
// countOnce using that flag.
ZVON_RESULT DSPI::getMemoryUsed(MemoryTracker* tracker)
{
    if (!tracker) {
        // The clearing pass reaches what the unit's count reaches (its description's callback).
        m_bCounted = false;
        return getMemoryUsedImpl(nullptr);
    }
    return countOnce(m_bCounted, tracker, [this](MemoryTracker* t) { return getMemoryUsedImpl(t); });
}

ZVON_RESULT DSPI::getMemoryUsedImpl(MemoryTracker* tracker)
{
    // A negative size counts as zero, as converting it to unsigned would give a huge number.
    trackerAdd(tracker, MemoryTracker::kDSP, unsigned(std::max(m_oDescription.size, 0)));
    // Matches the request made in allocPrivateBuffer: 6144 floats give 6144 x 4 + 16 = 24592
    // bytes. Level buffers belong to the graph and are left out.
    if (m_pPrivateBuffer && m_pGraph)
        trackerAdd(tracker, MemoryTracker::kDSP, unsigned(m_pGraph->getBufferFloats() * sizeof(float) + 16));
    return m_oDescription.getmemoryused ? m_oDescription.getmemoryused(prepareState(), tracker) : ZVON_OK;
}

// Does nothing when a buffer exists already, so a third or fourth output can ask again.
ZVON_RESULT DSPI::allocPrivateBuffer()
{
    if (m_pPrivateBuffer || !m_pGraph)
        return ZVON_OK;
    m_pPrivateBuffer = ZVON_Memory_Calloc(poolBytes(m_pGraph->getBufferFloats(), sizeof(float), 16));
    if (!m_pPrivateBuffer)
        return ZVON_ERR_MEMORY;
    m_pOutputBuffer = dspAlign16(m_pPrivateBuffer);
    return ZVON_OK;
}

void DSPI::freePrivateBuffer()
{
    if (!m_pPrivateBuffer)
        return;
    ZVON_Memory_FreeAndClear(m_pPrivateBuffer);
    // The output pointer still refers to the freed memory. The private pointer is null by now, so
    // this selects the level buffer.
    repointOutputBuffer();
}

ZVON_RESULT DSPI::updateTreeLevel(int level)
{
    // A unit feeding parents at levels 2 and 4 belongs at level 5: a later call with 3 stops here,
    // while a deeper level goes through and moves its inputs down too.
    if (m_nNumOutputs >= 2 && m_nTreeLevel > level)
        return ZVON_OK; // a shared unit keeps its deepest level
    if (level > kMaxTreeLevel) {
        if (m_pGraph)
            m_pGraph->reportRefused(DSPGraph::kCallbackTooDeep, this, nullptr);
        return static_cast<ZVON_RESULT>(14);
    }
    m_nTreeLevel = int16_t(level);
    if (!m_pPrivateBuffer && level > 0 && m_pGraph) {
        // A unit at level 3 allocates buffer 2, the one its parent mixes into. A level therefore
        // gets its buffer once something feeds a unit there.
        const ZVON_RESULT r = m_pGraph->allocLevelBuffer(level - 1);
        if (r != ZVON_OK)
            return r;
    }
    ZVON_RESULT result = ZVON_OK;
    for (LinkedListNode* n = m_oInputHead.getNext(); n != &m_oInputHead; n = n->getNext()) {
        DSPI* input = connectionOfInputNode(n)->m_pInputUnit;
        if (!input)
            continue;
        const ZVON_RESULT r = input->updateTreeLevel(level + 1);
        // The first failure is kept for the caller, but the remaining inputs are still updated.
        if (r != ZVON_OK && result == ZVON_OK)
            result = r;
    }
    // Comes after the inputs because their updates allocate the buffer of this unit's level;
    // earlier it could still be null.
    if (!m_pPrivateBuffer)
        repointOutputBuffer();
    return result;
}

// Gives the level of the deepest unit feeding this one, or its own when it has no inputs.
// insertInputBetween uses it to predict the depth of a chain.
int DSPI::deepestTreeLevel()
{
    int deepest = m_nTreeLevel;
    for (LinkedListNode* n = m_oInputHead.getNext(); n != &m_oInputHead; n = n->getNext()) {
        DSPI* input = connectionOfInputNode(n)->m_pInputUnit;
        if (input)
            deepest = std::max(deepest, input->deepestTreeLevel());
    }
    return deepest;
}

void DSPI::updateDSPTick(unsigned int tick)
{
    // A shared unit and what feeds it are left unmarked, since another output may still need to
    // pull it in this tick.
    if (m_nNumOutputs > 1)
        return;
    m_nLastTick = tick;
    for (LinkedListNode* n = m_oInputHead.getNext(); n != &m_oInputHead; n = n->getNext()) {
        DSPI* input = connectionOfInputNode(n)->m_pInputUnit;
        if (input)
            input->updateDSPTick(tick);
    }
}

// Links input below this unit, then assigns levels and buffers. A null connection means that one
// is taken from the pool here; otherwise the one handed out by the queued add is used.
ZVON_RESULT DSPI::addInputInternal(DSPI* input, bool checkLoop, DSPConnectionI* connection,
                                   DSPConnectionI** connectionOut, bool protect)
{
    if (!input)
        return ZVON_ERR_INVALID_PARAM;
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    const ZVON_RESULT refused = static_cast<ZVON_RESULT>(14);
    if ((getCategory() == ZVON_DSP_CATEGORY_RESAMPLER_MULTIINPUT && input->m_nNumOutputs > 0) ||
        input->getCategory() == ZVON_DSP_CATEGORY_SOUNDCARD)
        return refused;
    // If this unit already feeds the input, the new link would close a loop and the pull would
    // recurse without end. The test runs before anything is linked.
    if (checkLoop && input->doesUnitExist(this, false) == ZVON_OK) {
        m_pGraph->reportRefused(DSPGraph::kCallbackCycle, this, input);
        return refused;
    }
    GraphLocks locks(m_pGraph, protect);
    const bool fresh = connection == nullptr;
    if (fresh) {
        const ZVON_RESULT r = m_pGraph->getConnectionPool().alloc(&connection, false);
        if (r != ZVON_OK)
            return r;
    }
    connection->m_oInputNode.addBefore(&m_oInputHead);
    connection->m_oOutputNode.addBefore(&input->m_oOutputHead);
    // Counts and lists change together: getEdge checks indexes against the counts, and
    // disconnectAllInternal loops until they reach zero.
    ++m_nNumInputs;
    ++input->m_nNumOutputs;
    connection->m_pInputUnit = input;
    connection->m_pOutputUnit = this;
    // A connection from a queued add is not reset here, which would wipe levels copied or set
    // since it was handed out.
    if (fresh)
        connection->reset();

    if (m_nTreeLevel >= 0) {
        const ZVON_RESULT r = input->updateTreeLevel(m_nTreeLevel + 1);
        if (r != ZVON_OK) {
            // Too deep or out of memory: the edge is taken back so the graph stays mixable. A
            // connection handed out by a queued add stays out of the pool, as the caller may
            // still hold it.
            connection->m_oInputNode.removeNode();
            connection->m_oOutputNode.removeNode();
            --m_nNumInputs;
            --input->m_nNumOutputs;
            connection->m_pInputUnit = nullptr;
            connection->m_pOutputUnit = nullptr;
            if (fresh)
                m_pGraph->getConnectionPool().free(connection, false);
            return r;
        }
        // The input's update has just allocated this level's buffer if it was missing, so this
        // unit can now switch to it.
        if (!m_pPrivateBuffer)
            repointOutputBuffer();
    }
    // Units on one level share a buffer, so with a second output the samples need a place of their
    // own where another unit cannot overwrite them before both have read them.
    if (input->m_nNumOutputs > 1) {
        const ZVON_RESULT r = input->allocPrivateBuffer();
        if (r != ZVON_OK) {
            // Unlike the level failure above, the edge stays linked here, so the connection is
            // handed back along with the error.
            if (connectionOut)
                *connectionOut = connection;
            return r;
        }
    }
    if (connectionOut)
        *connectionOut = connection;
    return ZVON_OK;
}

ZVON_RESULT DSPI::disconnectFromInternal(DSPI* target, DSPConnectionI* connection, bool protect)
{
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    // Naming neither a unit nor a connection means cutting every link, on both sides.
    if (!target && !connection)
        return disconnectAllInternal(true, true, protect);
    GraphLocks locks(m_pGraph, protect);
    if (!connection) {
        // Where the same unit is linked more than once, the oldest link is the one removed.
        for (LinkedListNode* n = m_oInputHead.getNext(); n != &m_oInputHead; n = n->getNext()) {
            if (connectionOfInputNode(n)->m_pInputUnit == target) {
                connection = connectionOfInputNode(n);
                break;
            }
        }
        if (!connection)
            return static_cast<ZVON_RESULT>(16);
    }
    // A queued add that was refused and taken back leaves its connection without units. It is in
    // no list, so there is nothing to undo.
    if (!connection->m_pInputUnit && !connection->m_pOutputUnit)
        return ZVON_OK;
    // The link must be an input of this unit, or the wrong unit's count would be lowered.
    if (connection->m_pOutputUnit != this)
        return static_cast<ZVON_RESULT>(16);
    // Read before the connection goes back to the pool, as the input is still needed afterwards.
    DSPI* input = connection->m_pInputUnit;
    connection->m_oInputNode.removeNode();
    connection->m_oOutputNode.removeNode();
    --m_nNumInputs;
    if (input)
        --input->m_nNumOutputs;
    m_pGraph->getConnectionPool().free(connection, false);
    // With one output or none left, the input no longer needs samples kept apart and returns to
    // its level buffer.
    if (input && input->m_nNumOutputs <= 1)
        input->freePrivateBuffer();
    return ZVON_OK;
}

ZVON_RESULT DSPI::disconnectAllInternal(bool inputs, bool outputs, bool protect)
{
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    GraphLocks locks(m_pGraph, protect);
    if (inputs) {
        // Takes the first link until none is left, as each removal changes the list. A failure
        // returns at once, since retrying the same link would loop forever.
        while (m_nNumInputs > 0) {
            DSPConnectionI* c = inputConnection(0);
            if (!c)
                return ZVON_ERR_INTERNAL;
            const ZVON_RESULT r = disconnectFromInternal(c->m_pInputUnit, c, false);
            if (r != ZVON_OK)
                return r;
        }
    }
    if (outputs) {
        while (m_nNumOutputs > 0) {
            DSPConnectionI* c = outputConnection(0);
            if (!c || !c->m_pOutputUnit)
                return ZVON_ERR_INTERNAL;
            // An output link is cut through the unit that receives it, because
            // disconnectFromInternal works from the receiving side and lowers both counts.
            const ZVON_RESULT r = c->m_pOutputUnit->disconnectFromInternal(this, c, false);
            if (r != ZVON_OK)
                return r;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT DSPI::removeInternal(bool protect)
{
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    GraphLocks locks(m_pGraph, protect);
    if (getFlags() & kFlagInserted) {
        // One input and one output is the shape an insertion leaves, and the one where it is clear
        // which two units to join.
        if (m_nNumInputs == 1 && m_nNumOutputs == 1) {
            // Both neighbours are noted first, as cutting the links below loses them.
            DSPI* above = inputConnection(0)->m_pInputUnit;
            DSPI* below = outputConnection(0)->m_pOutputUnit;
            clearFlags(kFlagActive);
            ZVON_RESULT r = disconnectAllInternal(true, true, false);
            if (r != ZVON_OK)
                return r;
            // The joining link is new: it starts with default levels and goes to the end of the
            // receiving unit's inputs. No loop check is needed, since the two were already
            // connected through this unit.
            r = below->addInputInternal(above, false, nullptr, nullptr, false);
            // The flag goes only once the neighbours are joined.
            if (r == ZVON_OK)
                clearFlags(kFlagInserted);
            return r;
        }
        // An inserted unit that has no links yet keeps its flag.
        if (m_nNumInputs == 0 && m_nNumOutputs == 0)
            return ZVON_OK;
    }
    clearFlags(kFlagInserted);
    return disconnectAllInternal(true, true, false);
}

ZVON_RESULT DSPI::insertInputBetweenInternal(DSPI* unit, int index, DSPConnectionI* connection, bool protect)
{
    if (!unit)
        return ZVON_ERR_INVALID_PARAM;
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    GraphLocks locks(m_pGraph, protect);
    // The unit leaves its old place before the index is looked up, because removing it can change
    // this unit's own input list.
    if (unit->getFlags() & kFlagInserted)
        unit->removeInternal(false);
    else
        unit->disconnectAllInternal(true, true, false);
    DSPI* previous = nullptr;
    // With input A at the index, A is cut off, the unit becomes an input of this one and A becomes
    // an input of the unit. If nothing is at the index, the unit is simply added.
    if (DSPConnectionI* c = inputConnection(index)) {
        previous = c->m_pInputUnit;
        disconnectFromInternal(previous, c, false);
    }
    // The caller's connection becomes the link between the unit and this one; the link from the
    // previous input gets a fresh one. Linking this side first gives the unit its level before its
    // own input is attached.
    ZVON_RESULT r = addInputInternal(unit, false, connection, nullptr, false);
    if (previous)
        r = unit->addInputInternal(previous, false, nullptr, nullptr, false);
    return r;
}

} // namespace ZVON
