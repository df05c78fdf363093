// The system's mixer graph: building its soundcard and target units, units made for callers,
// the DSP lock and clock, and CPU use.
#include "SystemI.h"

#include "DSPFilter.h"
#include "DSPSoundCard.h"
#include "Output.h"
#include "OutputSoftware.h"
#include "PluginFactory.h"
#include "effects/DSPEffectSetUp.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

// Starts from an all-zero description, so every field not set here, such as channels, category and
// size, stays zero until the caller fills it in. The copy stops one byte short of the name field,
// which keeps a long name cut off but terminated.
ZVON_DSP_DESCRIPTION_EX SystemI::describeUnit(const char* name, ZVON_SOUND_FORMAT format)
{
    ZVON_DSP_DESCRIPTION_EX description = {};
    std::strncpy(description.name, name, sizeof(description.name) - 1);
    description.version = 0x10100;
    description.format = format;
    return description;
}

// Makes one of the system's own units: allocate, attach to graph and system, then alloc from the
// description. The caller's pointer is set to null first and filled in only on success, so a
// member passed as out never points at a released unit. Units made here are not linked into the
// m_oDSPHead list.
template <class T>
ZVON_RESULT SystemI::makeUnit(const ZVON_DSP_DESCRIPTION_EX& description, T** out)
{
    *out = nullptr;
    T* unit = nullptr;
    ZVON_RESULT r = PluginFactory::allocPlugin<T>(description.size, &unit);
    if (r != ZVON_OK) {
        return r;
    }
    unit->setGraph(&m_oGraph);
    unit->m_pSystem = this;
    r = unit->alloc(&description);
    if (r != ZVON_OK) {
        unit->release(true);
        return r;
    }
    *out = unit;
    return ZVON_OK;
}

// Builds from the output end inwards: the software output, the graph, the soundcard unit as the
// graph's root, then the group target that feeds it. The order matters, since each unit is
// attached to the graph and the target's description names the soundcard. The first failure is
// returned at once.
ZVON_RESULT SystemI::createMixer()
{
    m_pSoftware = ZVON_Object_Alloc(OutputSoftware);
    if (!m_pSoftware) {
        return ZVON_ERR_MEMORY;
    }
    m_pSoftware->m_pSystem = this;
    // An input may need at least as many channels as the output has: with 6 outputs and a maximum
    // of 2, the maximum is raised to 6.
    m_nMaxInputChannels = std::max(m_nMaxInputChannels, m_nOutputChannels);
    DSPGraphSettings settings;
    settings.blockLength = m_nDSPBufferLength;
    settings.outputChannels = m_nOutputChannels;
    settings.maxInputChannels = m_nMaxInputChannels;
    settings.speakerMode = m_eSpeakerMode;
    settings.outputRate = m_nMixerRate;
    settings.resampler = m_nResampleMethod;
    settings.softwareVoices = m_nSoftwareVoices;
    // The graph is told of at least one channel even when none were asked for.
    settings.channels = std::max(m_nNumChannels, 1);
    ZVON_RESULT r = m_oGraph.init(settings, this);
    if (r != ZVON_OK) {
        return r;
    }

    ZVON_DSP_DESCRIPTION_EX description = describeUnit(DSPSoundCard::kName, m_eMixerFormat);
    description.channels = m_nOutputChannels;
    description.category = ZVON_DSP_CATEGORY_SOUNDCARD;
    r = makeUnit(description, &m_pSoundCard);
    if (r != ZVON_OK) {
        return r;
    }
    m_pSoundCard->setActive(true);
    r = m_oGraph.setRoot(m_pSoundCard);
    if (r != ZVON_OK) {
        return r;
    }

    description = describeUnit("ZVON ChannelGroup Target Unit", ZVON_SOUND_FORMAT_PCMFLOAT);
    description.soundcard = m_pSoundCard;
    r = makeUnit(description, &m_pGroupTarget);
    if (r != ZVON_OK) {
        return r;
    }
    m_pGroupTarget->setDefaults(float(m_nMixerRate), 1.0f, 0.0f, 128);
    m_pGroupTarget->setActive(true);
    return m_pSoundCard->addInputInternal(m_pGroupTarget, false, nullptr, nullptr, true);
}

// Before createMixer has made the soundcard unit, this writes null and returns an error, so
// callers must check the result.
ZVON_RESULT SystemI::getDSPHead(DSPI** out) const
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = m_pSoundCard;
    return m_pSoundCard ? ZVON_OK : ZVON_ERR_INTERNAL;
}

// The lock is recursive: a thread may take it again while holding it, but must call unlockDSP once
// for each lockDSP, on that same thread. Recording calls and getCPUUsage take the same lock and
// wait while another thread holds it.
ZVON_RESULT SystemI::lockDSP()
{
    m_oDSPLock.lock();
    return ZVON_OK;
}

ZVON_RESULT SystemI::unlockDSP()
{
    m_oDSPLock.unlock();
    return ZVON_OK;
}

// The 64-bit clock is read once and then split, so the two halves belong to the same moment. A
// clock of 0x100000005 gives hi 1 and lo 5.
ZVON_RESULT SystemI::getDSPClock(unsigned int* hi, unsigned int* lo) const
{
    const uint64_t clock = m_oGraph.getDSPClock();
    if (hi) {
        *hi = unsigned(clock >> 32);
    }
    if (lo) {
        *lo = unsigned(clock & 0xFFFFFFFFu);
    }
    return ZVON_OK;
}

ZVON_RESULT SystemI::getCPUUsage(float* dsp, float* stream, float* update, float* total)
{
    // Each stamp is read under the lock its writer holds (a stamp that cannot report counts 0).
    float values[3] = {};
    auto read = [](const TimeStamp& stamp, float* value) {
        if (stamp.getCPUUsage(value) != ZVON_OK) {
            *value = 0.0f;
        }
    };
    {
        // The two locks are taken one after the other in separate scopes, never together, so this
        // call sets no locking order between them.
        std::lock_guard<std::recursive_mutex> guard(m_oDSPLock);
        read(m_oMixerStamp, &values[0]);
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_oStreamListLock);
        read(m_oStreamStamp, &values[1]);
    }
    read(m_oUpdateStamp, &values[2]);
    if (dsp) {
        *dsp = values[0];
    }
    if (stream) {
        *stream = values[1];
    }
    if (update) {
        *update = values[2];
    }
    // The total is built from the local values, so it is right even when the caller passes null
    // for the separate figures.
    if (total) {
        *total = values[0] + values[1] + values[2];
    }
    return ZVON_OK;
}

// Before init the counts are read from the output object, so one of the configured type has to be
// selected first; if that fails, the caller's values are not touched. After init all three counts
// are 0.
ZVON_RESULT SystemI::getHardwareChannels(int* num2d, int* num3d, int* total)
{
    int n2 = 0;
    int n3 = 0;
    int all = 0;
    if (!m_bInitialised) {
        ZVON_RESULT r = setOutput(m_eOutputType);
        if (r != ZVON_OK) {
            return r;
        }
        n2 = m_pOutput->m_nHardware2D;
        n3 = m_pOutput->m_nHardware3D;
        all = m_pOutput->m_nHardwareTotal;
    }
    // After init every voice is a software one: this platform has no hardware voice pools.
    if (num2d) {
        *num2d = n2;
    }
    if (num3d) {
        *num3d = n3;
    }
    if (total) {
        *total = all;
    }
    return ZVON_OK;
}

ZVON_RESULT SystemI::recordStart(int driver, Sound* sound, bool loop)
{
    if (!m_bInitialised || !m_pOutput) {
        return ZVON_ERR_UNINITIALISED;
    }
    std::lock_guard<std::recursive_mutex> guard(m_oDSPLock);
    return m_pOutput->recordStart(driver, sound, loop);
}

ZVON_RESULT SystemI::recordStop(int driver)
{
    if (!m_bInitialised || !m_pOutput) {
        return ZVON_ERR_UNINITIALISED;
    }
    // An output without the driver count callback leaves this at 0, so the range check below
    // refuses every driver.
    int drivers = 0;
    if (m_pOutput->getDescription().recordgetnumdrivers) {
        m_pOutput->getDescription().recordgetnumdrivers(m_pOutput->prepareState(), &drivers);
    }
    if (driver < 0 || driver >= drivers) {
        return ZVON_ERR_INVALID_PARAM;
    }
    std::lock_guard<std::recursive_mutex> guard(m_oDSPLock);
    // A null info means nothing is recording on this driver, and stopping it then succeeds without
    // doing anything.
    ZVON_RECORDING_INFO* info = nullptr;
    m_pOutput->recordGetInfo(driver, &info);
    return info ? m_pOutput->recordStop(info) : ZVON_OK;
}

// A driver with no recording is not an error here: the position reads 0 and the flag false. Both
// are read under one hold of the DSP lock, so they describe the same recording.
ZVON_RESULT SystemI::getRecordPosition(int driver, unsigned int* position, bool* recording)
{
    if (!m_bInitialised || !m_pOutput) {
        return ZVON_ERR_UNINITIALISED;
    }
    std::lock_guard<std::recursive_mutex> guard(m_oDSPLock);
    ZVON_RECORDING_INFO* info = nullptr;
    m_pOutput->recordGetInfo(driver, &info);
    if (position) {
        *position = info ? info->m_nWritePosition : 0;
    }
    if (recording) {
        *recording = info != nullptr;
    }
    return ZVON_OK;
}

// Makes a unit, readies it at the mixer's rate and adds it to the list findDSP searches. The unit
// is not connected to anything in the graph yet.
ZVON_RESULT SystemI::createDSP(const ZVON_DSP_DESCRIPTION_EX* description, DSPI** out)
{
    if (!description || !out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    if (m_nFlags & ZVON_INIT_SOFTWARE_DISABLE) {
        return ZVON_ERR_NEEDS_SOFTWARE;
    }
    // A built-in effect unit is made as its own class; any other description gets the generic
    // unit that runs its callbacks.
    DSPFilter* unit = nullptr;
    ZVON_RESULT r = ZVON_OK;
    // The returned flag tells which kind of unit was chosen, while r tells whether making it
    // worked, so r is still checked after a built-in match.
    const bool builtIn = allocBuiltInEffect(*description, &unit, &r);
    if (!builtIn) {
        r = PluginFactory::allocPlugin<DSPFilter>(description->size, &unit);
    }
    if (r != ZVON_OK) {
        return r;
    }
    unit->setCallerRead(!builtIn);
    unit->setGraph(&m_oGraph);
    unit->m_pSystem = this;
    // Each step runs only if the one before succeeded, and any failure ends in a single release
    // below. The unit joins the list after all of them, so a half-made unit cannot be found by its
    // handle.
    r = unit->alloc(description);
    if (r == ZVON_OK) {
        // A unit made for a caller runs at the mixer's rate; played on a channel, it plays there.
        r = unit->setDefaults(float(m_nMixerRate), 1.0f, 0.0f, 128);
    }
    if (r == ZVON_OK) {
        r = unit->create();
    }
    if (r != ZVON_OK) {
        unit->release(true);
        return r;
    }
    unit->m_oNode.addBefore(&m_oDSPHead);
    *out = unit;
    return ZVON_OK;
}

ZVON_RESULT SystemI::findDSP(DSP* handle, DSPI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    if (!handle) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // The handle may name a unit already freed, or no unit at all, so it is only compared with
    // the public face of every live unit, never cast down or read: the unit handed out is the
    // live one the search found.
    DSPI* found = nullptr;
    anySystem([&](SystemI& system) {
        // These two were made by makeUnit and are not in the list, so they are compared
        // separately; either may be null if the mixer was not built.
        for (DSPI* own : {static_cast<DSPI*>(system.m_pSoundCard), static_cast<DSPI*>(system.m_pGroupTarget)}) {
            if (own && static_cast<DSP*>(own) == handle) {
                found = own;
                return true;
            }
        }
        for (LinkedListNode* n = system.m_oDSPHead.getNext(); n != &system.m_oDSPHead; n = n->getNext()) {
            DSPI* unit = static_cast<DSPI*>(static_cast<Plugin*>(n->getData()));
            if (static_cast<DSP*>(unit) == handle) {
                found = unit;
                return true;
            }
        }
        return false;
    });
    if (!found) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    *out = found;
    return ZVON_OK;
}

// Puts unit on the path from bottom to its output, above units already inserted there. With bottom
// feeding inserted unit A, and A feeding a mixer, the climb makes A the top and stops at the
// mixer, and the new unit goes between A and the mixer.
ZVON_RESULT SystemI::addDSPAbove(DSPI* bottom, DSPI* unit, int room)
{
    if (!bottom || !unit || bottom == unit) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Climb through the units inserted above bottom before.
    DSPI* top = bottom;
    DSPI* above = nullptr;
    for (int guard = 0; guard < DSPI::kMaxTreeLevel; ++guard) {
        above = nullptr;
        if (top->getOutput(0, &above, nullptr, true) != ZVON_OK || !above) {
            return ZVON_ERR_INVALID_PARAM;  // bottom plays into nothing
        }
        int outputs = 0;
        above->getNumOutputs(&outputs, false);
        // The climb passes only inserted units with a single output. Going above a unit with
        // several would put the new one on the path of output 0 alone.
        if (!(above->getFlags() & DSPI::kFlagInserted) || above == unit || outputs != 1) {
            break;
        }
        top = above;
    }
    // The insertion works by input index, so the slot through which top feeds above is looked up
    // first; the other inputs of above keep their connections.
    int count = 0;
    above->getNumInputs(&count, true);
    for (int i = 0; i < count; ++i) {
        DSPI* input = nullptr;
        if (above->getInput(i, &input, nullptr, true) == ZVON_OK && input == top) {
            return above->insertInputBetween(unit, i, nullptr, room);
        }
    }
    return ZVON_ERR_INVALID_PARAM;
}

// Type 1 is described here on the spot, without any callbacks; other types take their description
// from the plugin factory. Both then go through createDSP, so they get the same set-up, clean-up
// and listing.
ZVON_RESULT SystemI::createDSPByType(int type, DSPI** out)
{
    if (!m_pPluginFactory) {
        return ZVON_ERR_UNINITIALISED;
    }
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (type == 1) {
        ZVON_DSP_DESCRIPTION_EX description = describeUnit("ZVON Mixer unit", ZVON_SOUND_FORMAT_PCMFLOAT);
        description.type = 1;
        return createDSP(&description, out);
    }
    ZVON_DSP_DESCRIPTION_EX* description = nullptr;
    ZVON_RESULT r = m_pPluginFactory->getDSPByType(type, &description);
    if (r != ZVON_OK) {
        return r;
    }
    return createDSP(description, out);
}

} // namespace ZVON
