// The system object: creation and the handle check, init step by step, the per-frame update,
// close and release, and the settings, speakers and listeners the rest of the engine reads.
#include "SystemI.h"

#include "AsyncThread.h"
#include "ChannelStream.h"
#include "CodecSetUp.h"
#include "DSPFilter.h"
#include "DSPSoundCard.h"
#include "File.h"
#include "Global.h"
#include "MemPool.h"
#include "Output.h"
#include "OutputEmulated.h"
#include "OutputFactory.h"
#include "OutputPolled.h"
#include "OutputSoftware.h"
#include "PluginFactory.h"
#include "effects/DSPEffectSetUp.h"
#include "SampleFormat.h"
#include "SoundGroupI.h"
#include "SpeakerAngle.h"
#include "ZvonOS.h"
#include "decode/DSPCodec.h"
#include "decode/DSPCodecPool.h"
#include "profile/Profile.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace ZVON {

namespace {
int gProfilingSystems = 0; // initialised systems sharing the statistics server; under the lifecycle lock
} // namespace

namespace {

// Callers hold gGlobal->m_oSystemListLock.
template <class F>
void forEachSystemLocked(F f)
{
    // The list is a ring closed by the head node, which carries no system; it is empty when the
    // head's next is the head itself. The next node is read after f returns, so f must not unlink
    // or free the system it is given.
    LinkedListNode& head = gGlobal->m_oSystemHead;
    for (LinkedListNode* n = head.getNext(); n != &head; n = n->getNext()) {
        f(static_cast<SystemI*>(n->getData()));
    }
}

template <class F>
void forEachSystem(F f)
{
    // This mutex is not recursive, so f must not call anything that takes it again, such as
    // validate(), getInstance() or countSystems(), and must not free a system.
    std::lock_guard<std::mutex> lock(gGlobal->m_oSystemListLock);
    forEachSystemLocked(f);
}

} // namespace

SystemI::SystemI()
{
    // Lets the list walks get from a node back to its system. The node is linked later, in
    // create(), once the index is set, so no walk meets a system without an index.
    m_oNode.setData(this);
    // Places on a square around the listener: x runs from -1 at the left to 1 at the right, y from
    // -1 behind to 1 in front. The back right speaker is thus at (1, -1), and the low frequency
    // one sits in the middle.
    const struct {
        ZVON_SPEAKER speaker;
        float x;
        float y;
    } places[ZVON_SPEAKER_COUNT] = {
        {ZVON_SPEAKER_FRONT_LEFT, -1, 1}, {ZVON_SPEAKER_FRONT_RIGHT, 1, 1}, {ZVON_SPEAKER_FRONT_CENTER, 0, 1},
        {ZVON_SPEAKER_LOW_FREQUENCY, 0, 0}, {ZVON_SPEAKER_BACK_LEFT, -1, -1}, {ZVON_SPEAKER_BACK_RIGHT, 1, -1},
        {ZVON_SPEAKER_SIDE_LEFT, -1, 0}, {ZVON_SPEAKER_SIDE_RIGHT, 1, 0},
    };
    for (const auto& p : places) {
        set3DSpeakerPosition(p.speaker, p.x, p.y, true);
    }
    // Only a starting value: initOutput() replaces it when the output settles on another mode.
    setSpeakerMode(ZVON_SPEAKERMODE_STEREO);
}

SystemI::~SystemI()
{
    // Runs even if the system was closed before, or was never initialised. The steps of closeEx()
    // test their own pointer or flag, so what is already gone is passed over.
    closeEx(false);
    releaseOutput();
    // Goes after the output, which was created from a description this factory handed out.
    if (m_pPluginFactory) {
        m_pPluginFactory->release();
        m_pPluginFactory = nullptr;
    }
    // Waits for a walk of the list in progress, so the node is not unlinked while forEachSystem()
    // stands on it. Taken this late because the lock must not be held through the whole close.
    std::lock_guard<std::mutex> lock(gGlobal->m_oSystemListLock);
    m_oNode.removeNode();
}

ZVON_RESULT SystemI::create(SystemI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    // The index is chosen and the new system linked under one hold of the lock, so that two
    // systems created at once never share an index.
    std::lock_guard<std::mutex> lock(gGlobal->m_oSystemListLock);
    // Indices run from 1 to kMaxSystems and slot 0 stays unused, hence the extra element. The
    // lowest free index is taken: with systems 1 and 3 alive, the next one becomes 2, so an index
    // is reused after its system has gone.
    bool used[kMaxSystems + 1] = {};
    // The locked variant is needed because the list lock is already held here and cannot be taken
    // twice.
    forEachSystemLocked([&](SystemI* s) {
        if (s->m_nIndex >= 1 && s->m_nIndex <= kMaxSystems) {
            used[s->m_nIndex] = true;
        }
    });
    int index = 1;
    while (index <= kMaxSystems && used[index]) {
        ++index;
    }
    if (index > kMaxSystems) {
        return ZVON_ERR_MEMORY;
    }
    SystemI* system = ZVON_Object_Alloc(SystemI);
    if (!system) {
        return ZVON_ERR_MEMORY;
    }
    system->m_nIndex = index;
    // Linking before the head puts the system at the end of the ring. From here on its handle
    // passes validate(), so the index has to be set by now.
    system->m_oNode.addBefore(&gGlobal->m_oSystemHead);
    *out = system;
    return ZVON_OK;
}

ZVON_RESULT SystemI::validate(System* handle, SystemI** out)
{
    if (!handle) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    SystemI* found = nullptr;
    forEachSystem([&](SystemI* s) {
        // Addresses are compared and the handle is not read. The cast makes the comparison with
        // the System part of the object, which is what callers hold.
        if (static_cast<System*>(s) == handle) {
            found = s;
        }
    });
    *out = found;
    return found ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT SystemI::getInstance(int index, SystemI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    forEachSystem([&](SystemI* s) {
        if (s->m_nIndex == index) {
            *out = s;
        }
    });
    return *out ? ZVON_OK : ZVON_ERR_INVALID_PARAM;
}

int SystemI::countSystems()
{
    int n = 0;
    forEachSystem([&](SystemI*) { ++n; });
    return n;
}

ZVON_RESULT SystemI::setUpPlugins()
{
    // Neither this flag nor the factory is reset by closeEx(), so a system that is closed and
    // initialised again keeps its plugins. The flag is set after the last registration, so a
    // failed set-up is tried again by the next setOutput().
    if (m_bPluginsSetUp) {
        return ZVON_OK;
    }
    if (!m_pPluginFactory) {
        ZVON_RESULT r = PluginFactory::create(this, &m_pPluginFactory);
        if (r != ZVON_OK) {
            return r;
        }
    }
    ZVON_RESULT r = OutputFactory::registerBuiltIns(*m_pPluginFactory);
    if (r != ZVON_OK) {
        return r;
    }
    r = registerBuiltInCodecs(*m_pPluginFactory);
    if (r != ZVON_OK) {
        return r;
    }
    r = registerBuiltInEffects(*m_pPluginFactory);
    if (r != ZVON_OK) {
        return r;
    }
    m_bPluginsSetUp = true;
    return ZVON_OK;
}

ZVON_OUTPUTTYPE SystemI::defaultOutputType()
{
    // Holds if the platform call below leaves the value alone. The environment variable, when set
    // and not empty, overrides both.
    ZVON_OUTPUTTYPE type = ZVON_OUTPUTTYPE_DEVICE;
    ZVON_OS_Output_GetDefault(&type);
    const char* chosen = std::getenv(kOutputEnvironment);
    if (!chosen || !chosen[0]) {
        return type;
    }
    static const struct {
        const char* name;
        ZVON_OUTPUTTYPE type;
    } kNames[] = {
        {"device", ZVON_OUTPUTTYPE_DEVICE},           {"nosound", ZVON_OUTPUTTYPE_NOSOUND},
        {"wavwriter", ZVON_OUTPUTTYPE_WAVWRITER},     {"nosound_nrt", ZVON_OUTPUTTYPE_NOSOUND_NRT},
        {"wavwriter_nrt", ZVON_OUTPUTTYPE_WAVWRITER_NRT},
    };
    for (const auto& n : kNames) {
        if (strcasecmp(chosen, n.name) == 0) {
            return n.type;
        }
    }
    char* end = nullptr;
    const long number = std::strtol(chosen, &end, 10);
    // The whole text must be a positive number: "12" is taken as type 12, while "12x", "0" and
    // "-1" fall through to the default. The number is not compared with known types here;
    // setOutput() answers ZVON_ERR_PLUGIN_MISSING if no output has it.
    if (end && *end == '\0' && number > 0) {
        return static_cast<ZVON_OUTPUTTYPE>(number);
    }
    static std::atomic<bool> logged{false};
    // exchange() lets exactly one caller see false, so the message appears once per process even
    // when several systems or threads get here.
    if (!logged.exchange(true)) {
        ZVON_OS_Log("audio: %s=\"%s\" names no output; using the default", kOutputEnvironment, chosen);
    }
    return type;
}

void SystemI::releaseOutput()
{
    if (m_pOutput) {
        m_pOutput->release();
        m_pOutput = nullptr;
    }
}

ZVON_RESULT SystemI::setOutput(ZVON_OUTPUTTYPE type)
{
    if (m_bInitialised) {
        return ZVON_ERR_ALREADY_INITIALISED;
    }
    // Autodetect is resolved to a concrete type first, so the comparison below can recognise an
    // output that already fits and keep it. That is the usual case when init() calls this after an
    // explicit setOutput().
    const ZVON_OUTPUTTYPE wanted = type == ZVON_OUTPUTTYPE_AUTODETECT ? defaultOutputType() : type;
    if (m_pOutput && m_pOutput->getDescription().type == wanted) {
        return ZVON_OK;
    }
    // From here on the old output is gone, so a failure below leaves the system with no output at
    // all.
    releaseOutput();
    ZVON_RESULT r = setUpPlugins();
    if (r != ZVON_OK) {
        return r;
    }
    int count = 0;
    m_pPluginFactory->getNumOutputs(&count);
    for (int i = 0; i < count; ++i) {
        unsigned int handle = 0;
        ZVON_OUTPUT_DESCRIPTION_EX* description = nullptr;
        // The order of the tests matters: description is read only after getOutput() has filled
        // it. Entries that cannot be read are skipped, and the first one of the wanted type is
        // used.
        if (m_pPluginFactory->getOutputHandle(i, &handle) != ZVON_OK ||
            m_pPluginFactory->getOutput(handle, &description) != ZVON_OK || description->type != wanted) {
            continue;
        }
        Output* output = nullptr;
        r = OutputFactory::create(*description, &output);
        if (r != ZVON_OK) {
            return r;
        }
        output->m_pSystem = this;
        output->m_nHandle = handle;
        m_pOutput = output;
        // Stores the type as asked, not as resolved: a system set to autodetect resolves it afresh
        // in its next init.
        m_eOutputType = type;
        m_nOutputHandle = handle;
        return ZVON_OK;
    }
    return ZVON_ERR_PLUGIN_MISSING;
}

ZVON_RESULT SystemI::getOutputType(ZVON_OUTPUTTYPE* type) const
{
    // A live output reports its own type, so a system left on autodetect reads back the output it
    // really has; without an output the asked type is given.
    return answer(type, m_pOutput ? m_pOutput->getDescription().type : m_eOutputType);
}

ZVON_RESULT SystemI::initOutput(void* driverData)
{
    // The output may change rate and format directly in the members it is given. The speaker mode
    // goes through a copy, because a change to it has to be made by setSpeakerMode() and not by a
    // bare write.
    ZVON_SPEAKERMODE mode = m_eSpeakerMode;
    ZVON_RESULT r = m_pOutput->callInit(m_nDriver, m_nFlags, &m_nMixerRate, m_nOutputChannels, &m_eMixerFormat, &mode,
                                        m_nDSPBufferLength, getDSPBlockCount(), driverData);
    if (r != ZVON_OK) {
        return r;
    }
    if (mode != m_eSpeakerMode) {
        setSpeakerMode(mode);
    }
    return ZVON_OK;
}

ZVON_RESULT SystemI::init(int channelCount, ZVON_INITFLAGS flags, void* driverData)
{
    if (channelCount < 0 || channelCount > kMaxChannels) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_bInitialised) {
        return ZVON_ERR_ALREADY_INITIALISED;
    }
    // Clears whatever an earlier, failed init left behind, but keeps the output object picked by
    // setOutput().
    ZVON_RESULT r = closeEx(true);
    if (r != ZVON_OK) {
        return r;
    }
    m_nFlags = flags;
    m_oGeometryMgr.setUseClosest((flags & ZVON_INIT_GEOMETRY_USECLOSEST) != 0);
    m_nNumChannels = channelCount;
    // Remembered for isOwnThread(), which compares the calling thread with the one that ran the
    // latest init.
    ZVON_OS_Thread_GetCurrentID(&m_nInitThreadId);
    r = setOutput(m_eOutputType);
    if (r != ZVON_OK) {
        return r;
    }
    r = initOutput(driverData);
    if (r != ZVON_OK) {
        return r;
    }
    // Tells closeEx() that callClose() is due. The returns above need no clean-up of their own:
    // the output object they may leave is kept for the next attempt.
    m_bOutputInitialised = true;
    // From here on a failure takes down what was built.
    auto fail = [this](ZVON_RESULT result) {
        closeEx(true);
        return result;
    };
    // Without the software mixer the output is initialised but not started, and updateInternal()
    // moves the DSP clock on by elapsed time instead.
    if (!(flags & ZVON_INIT_SOFTWARE_DISABLE)) {
        r = createMixer();
        if (r != ZVON_OK) {
            return fail(r);
        }
        r = m_pSoftware->init(m_nSoftwareVoices);
        if (r != ZVON_OK) {
            return fail(r);
        }
        // Started after the mixer is complete, since a running output may ask for a mix at once.
        // The flag below is set only on success, so closeEx() does not stop an output that never
        // ran.
        r = m_pOutput->start();
        if (r != ZVON_OK) {
            return fail(r);
        }
        m_bOutputStarted = true;
    }
    if (channelCount > 0) {
        m_pEmulated = ZVON_Object_Alloc(OutputEmulated);
        if (!m_pEmulated) {
            return fail(ZVON_ERR_MEMORY);
        }
        m_pEmulated->m_pSystem = this;
        r = m_pEmulated->init(channelCount);
        if (r != ZVON_OK) {
            return fail(r);
        }
    }
    // With ZVON_INIT_STREAM_FROM_UPDATE there is no thread, and updateInternal() refills the
    // streams on the caller's thread; the application must then update often enough to keep the
    // rings filled.
    if (!(flags & ZVON_INIT_STREAM_FROM_UPDATE) && !m_bStreamThreadStarted) {
        r = m_oStreamThread.initThread("ZVON stream thread", &SystemI::streamThreadCallback, this,
                                       ZVON_THREAD_PRIORITY_VERY_HIGH, nullptr, 48 * 1024, false, 10);
        if (r != ZVON_OK) {
            return fail(r);
        }
        m_bStreamThreadStarted = true;
    }
    {
        std::lock_guard<std::mutex> lifecycle(gGlobal->m_oLifecycleLock);
        // One section serves all systems, so it is made by whichever init comes first; the
        // lifecycle lock keeps two inits from both making it.
        if (!gGlobal->m_pDiskBusyCrit) {
            r = ZVON_OS_CriticalSection_Create(&gGlobal->m_pDiskBusyCrit);
        }
    }
    if (r != ZVON_OK) {
        return fail(r);
    }
    // Makes the first update measure a delta of 0 instead of the time since some earlier session.
    m_bUpdatedOnce = false;
    m_nDeviceCheckMs = 0;
    if (!m_pMasterSoundGroup) {
        SoundGroupI* master = nullptr;
        const ZVON_RESULT made = createSoundGroup(SoundGroupI::kMasterName, &master);
        if (made != ZVON_OK) {
            return fail(made);
        }
        m_pMasterSoundGroup = master;
    }
    r = initReverbs();
    if (r != ZVON_OK) {
        return fail(r);
    }
    if (flags & ZVON_INIT_ENABLE_PROFILE) {
        // The server is shared: made by the first system that profiles, taken down by the last.
        std::lock_guard<std::mutex> lifecycle(gGlobal->m_oLifecycleLock);
        // Modules register in this order and so update in it.
        r = ZVON_Profile_Create(m_nProfilePort);
        // The first failure stops the rest: the remaining functions are passed over and r keeps
        // the error that came first.
        for (auto create : {ZVON_ProfileDsp_Create, ZVON_ProfileCpu_Create, ZVON_ProfileChannel_Create,
                            ZVON_ProfileCodec_Create}) {
            if (r == ZVON_OK) {
                r = create();
            }
        }
        if (r != ZVON_OK) {
            // Another system may already be using the server, so a failed set-up takes it down
            // only when nobody counts as profiling.
            if (gProfilingSystems == 0) {
                ZVON_Profile_Release();
            }
            // This closes the system while the lifecycle lock is held. The blocks of closeEx()
            // that take this lock run only if m_bProfiling or m_bInitialised is set, and neither
            // is yet; setting one of them earlier would block here for ever.
            return fail(r);
        }
        m_bProfiling = true;
        ++gProfilingSystems;
    }
    // Set once everything has been built, so updates are refused until then. The count below is
    // what lets closeEx() recognise the last system, which shuts down the shared loader and file
    // threads.
    m_bInitialised = true;
    std::lock_guard<std::mutex> lifecycle(gGlobal->m_oLifecycleLock);
    ++gGlobal->m_nSystemsInitialised;
    return ZVON_OK;
}

ZVON_RESULT SystemI::setProfilePort(unsigned short port)
{
    // The port is read once, when init() creates the statistics server, so a later change could
    // have no effect and is refused.
    if (m_bInitialised) {
        return ZVON_ERR_ALREADY_INITIALISED;
    }
    m_nProfilePort = port;
    return ZVON_OK;
}

void SystemI::streamThreadCallback(void* self) { static_cast<SystemI*>(self)->updateStreams(); }

void SystemI::updateStreams()
{
    // The whole walk holds the list lock, so a voice leaving the list (its stop takes the lock)
    // waits for the walk and is never freed under it; the pass is timed so CPU use reports it.
    std::lock_guard<std::recursive_mutex> list(m_oStreamListLock);
    m_oStreamStamp.stampIn();
    for (LinkedListNode* n = m_oStreamVoices.getNext(); n != &m_oStreamVoices;) {
        // Read before updateStream(), so the walk can go on even if the voice leaves the list in
        // that call. The lock is recursive, so removeStreamVoice() on this thread would not block.
        LinkedListNode* next = n->getNext();
        auto* voice = static_cast<ChannelStream*>(n->getData());
        if (!voice->isFinished()) {
            voice->updateStream();
        }
        n = next;
    }
    m_oStreamStamp.stampOut(95);
}

void SystemI::addStreamVoice(ChannelStream* voice)
{
    std::lock_guard<std::recursive_mutex> list(m_oStreamListLock);
    // Unlinking first means that adding a voice twice moves it to the end of the list instead of
    // linking one node in two places.
    voice->m_oStreamNode.removeNode();
    voice->m_oStreamNode.addBefore(&m_oStreamVoices);
}

void SystemI::removeStreamVoice(ChannelStream* voice)
{
    std::lock_guard<std::recursive_mutex> list(m_oStreamListLock);
    voice->m_oStreamNode.removeNode();
}

bool SystemI::isOwnThread() const
{
    unsigned int id = 0;
    ZVON_OS_Thread_GetCurrentID(&id);
    return id == m_nInitThreadId;
}

ZVON_RESULT SystemI::update() { return updateInternal(true); }

ZVON_RESULT SystemI::updateInternal(bool driveOutput)
{
    if (!m_bInitialised) {
        return ZVON_ERR_UNINITIALISED;
    }
    m_oUpdateStamp.stampIn();
    m_oGeometryMgr.clearGeometryMoved();
    uint64_t now = 0;
    ZVON_OS_Time_GetMs(&now);
    // On the first update both times are equal and the delta is 0, so clock and timers do not
    // jump.
    if (!m_bUpdatedOnce) {
        m_nLastUpdateMs = now;
        m_bUpdatedOnce = true;
    }
    // A clock that went backwards counts from its new start.
    const unsigned int delta = unsigned(now >= m_nLastUpdateMs ? now - m_nLastUpdateMs : now);
    m_nLastUpdateMs = now;

    ZVON_RESULT r = ZVON_OK;
    if (m_pEmulated) {
        r = m_pEmulated->update();
    }
    if (r == ZVON_OK && !m_pSoftware) {
        // With no mixer to count frames, the clock follows real time: 20 ms at 48000 Hz add 960
        // frames. The product is formed in 64 bits so that it cannot overflow before the division,
        // which drops any fraction of a frame.
        addDSPClock(uint64_t(delta) * uint64_t(m_nMixerRate) / 1000);
    }
    // From here the steps are chained through r: after a failure the later ones are skipped, but
    // control still reaches stampOut(), so the time measurement is closed properly.
    if (r == ZVON_OK && m_pOutput && driveOutput) {
        if (!(m_nFlags & ZVON_INIT_STREAM_FROM_UPDATE) &&
            (m_pOutput->getDescription().type == ZVON_OUTPUTTYPE_NOSOUND_NRT ||
             m_pOutput->getDescription().type == ZVON_OUTPUTTYPE_WAVWRITER_NRT)) {
            // A non-real-time output mixes as fast as it is asked: the rings are topped up first.
            updateStreams();
        }
        // The output's own update may mix whole blocks, so the stamp is paused meanwhile and that
        // work is not booked as update time.
        m_oUpdateStamp.setPaused(true);
        r = m_pOutput->callUpdate();
        m_oUpdateStamp.setPaused(false);
    }
    if (r == ZVON_OK && gGlobal->m_pfnCallback) {
        // The accumulator is tested before this call's time is added.
        if (m_nDeviceCheckMs >= 1000) {
            m_nDeviceCheckMs = 0;
            bool changed = false;
            ZVON_OS_CheckDriverList(&changed);
            if (changed) {
                gGlobal->callback(this, ZVON_CALLBACK_DEVICE_LIST_CHANGED, nullptr, nullptr);
            }
        }
        m_nDeviceCheckMs += delta;
    }
    if (r == ZVON_OK) {
        // Cleared at the end, after the steps that may read the flags. If one of those failed, the
        // flags stay set and the next update still sees the movement.
        for (int i = 0; i < m_nNumListeners; ++i) {
            m_aListeners[i].m_bMoved = false;
            m_aListeners[i].m_bTurned = false;
        }
        r = AsyncThread::update();
    }
    m_oUpdateStamp.stampOut(95);
    if (r != ZVON_OK) {
        return r;
    }
    // Runs after the update stamp is closed, since updateStreams() keeps its own; otherwise the
    // same time would be reported twice.
    if (m_nFlags & ZVON_INIT_STREAM_FROM_UPDATE) {
        updateStreams();
    }
    // Left out of the update that closeEx() makes, so a closing system sends no last round of
    // statistics.
    if (m_bProfiling && driveOutput) {
        r = ZVON_Profile_Update(this, delta);
        if (r != ZVON_OK) {
            return r;
        }
    }
    if ((m_nFlags & ZVON_INIT_SYNCMIXERWITHUPDATE) && m_pOutput && m_pOutput->getDescription().polling) {
        // The polling flag comes from the description and does not prove the class, so the cast is
        // checked and an output of another kind is left alone.
        if (auto* polled = dynamic_cast<OutputPolled*>(m_pOutput)) {
            r = polled->wakeFromUpdate();
        }
    }
    return r;
}

bool SystemI::beginOpen()
{
    // Counts first and looks at the signal second, while stopOpens() raises the signal first and
    // reads the count second. Whatever the timing, either this open sees the signal or the closing
    // thread sees the count. With the two steps swapped here, an open could slip in unnoticed by
    // both.
    ++m_nOpensInProgress;
    if (isReleasing()) {
        --m_nOpensInProgress;
        return false;
    }
    return true;
}

void SystemI::stopOpens()
{
    m_oReleaseSignal.raise();
    // Returns only when the last open has left, so calling this from inside an open on the same
    // thread would never end. The signal stays raised until closeEx() lowers it.
    while (m_nOpensInProgress.load() > 0) {
        ZVON_OS_Time_Sleep(2);
    }
}

ZVON_RESULT SystemI::closeEx(bool keepOutput)
{
    // Also serves as the clean-up of a half-finished init, so each step below tests its own flag
    // or pointer and resets it afterwards.
    stopOpens();
    const bool wasInitialised = m_bInitialised;
    if (wasInitialised) {
        // Settles channel state only: a non-real-time output must not mix blocks nobody asked for,
        // so its file holds exactly the blocks the application's updates mixed.
        updateInternal(false);
    }
    // The sounds go while the loader, the stream thread and the file layer they may wait for
    // still run.
    releaseSounds();
    if (m_bStreamThreadStarted) {
        m_oStreamThread.closeThread();
        m_bStreamThreadStarted = false;
    }
    ZVON_RESULT result = ZVON_OK;
    if (m_pOutput) {
        std::lock_guard<std::recursive_mutex> guard(m_oDSPLock);
        // Takes the first recording each time until the list is empty, which relies on
        // recordStop() unlinking the entry it is given.
        while (!m_pOutput->m_oRecordHead.isEmpty()) {
            m_pOutput->recordStop(static_cast<ZVON_RECORDING_INFO*>(m_pOutput->m_oRecordHead.getNext()->getData()));
        }
    }
    if (m_bProfiling) {
        // The server and its modules are shared; the last system using them takes them down.
        std::lock_guard<std::mutex> lifecycle(gGlobal->m_oLifecycleLock);
        if (--gProfilingSystems == 0) {
            ZVON_Profile_Release();
        }
        m_bProfiling = false;
    }
    if (wasInitialised) {
        // Whether this is the last initialised system and that it no longer counts are settled
        // at once: two systems closing together each saw the other still counted, and neither
        // took the loader and file threads down. A system that starts meanwhile counts only once
        // they are down, and makes its own when it needs them.
        std::lock_guard<std::mutex> lifecycle(gGlobal->m_oLifecycleLock);
        // Compared with 1 and not 0, because this system is still in the count until the decrement
        // below.
        if (gGlobal->m_nSystemsInitialised == 1) {
            result = AsyncThread::shutDown();
            File::shutDown();
        }
        --gGlobal->m_nSystemsInitialised;
    }
    // Must happen before the voices, mixer and units below are released, so the output no longer
    // asks for a mix through them.
    if (m_pOutput && m_bOutputStarted) {
        m_pOutput->stop();
    }
    m_bOutputStarted = false;
    // Voices first: their units hang below the target unit.
    if (m_pEmulated) {
        m_pEmulated->release();
        m_pEmulated = nullptr;
    }
    if (m_pSoftware) {
        m_pSoftware->release();
        m_pSoftware = nullptr;
    }
    // The reverbs' units, which no voice sends to any more.
    releaseReverbs();
    // The decoding units, which no voice holds any more.
    if (m_pCodecPoolMPEG) {
        // The pool lets go of its units before its memory is freed; the pointer is cleared so that
        // initDSPCodecPool() makes a new pool after the next init.
        m_pCodecPoolMPEG->close();
        ZVON_Object_Free(m_pCodecPoolMPEG);
        m_pCodecPoolMPEG = nullptr;
    }
    if (m_pCodecPoolADPCM) {
        m_pCodecPoolADPCM->close();
        ZVON_Object_Free(m_pCodecPoolADPCM);
        m_pCodecPoolADPCM = nullptr;
    }
    // Releases the units left on the system's list, from the front. The loop ends because
    // releasing a unit takes it off the list.
    while (!m_oDSPHead.isEmpty()) {
        static_cast<Plugin*>(m_oDSPHead.getNext()->getData())->release();
    }
    if (m_pGroupTarget) {
        m_pGroupTarget->release(true);
        m_pGroupTarget = nullptr;
    }
    if (m_pOutput && m_bOutputInitialised) {
        m_pOutput->callClose();
    }
    m_bOutputInitialised = false;
    // init() keeps the output object, so the choice made by setOutput() survives; the destructor
    // lets it go.
    if (!keepOutput) {
        releaseOutput();
    }
    if (m_pSoundCard) {
        m_pSoundCard->release(true);
        m_pSoundCard = nullptr;
    }
    m_oGraph.close();
    releaseSoundGroups();
    m_bInitialised = false;
    // Lowered as the last step, so beginOpen() refuses throughout the close and opens can start
    // again afterwards.
    m_oReleaseSignal.lower();
    return result;
}

ZVON_RESULT SystemI::release()
{
    if (m_bInitialised) {
        ZVON_RESULT r = close();
        if (r != ZVON_OK) {
            // The object is not freed when the close fails. closeEx() runs to its end and clears
            // m_bInitialised even then, so a second release() skips the close and frees the
            // system.
            return r;
        }
    }
    ZVON_Object_Free(this);
    return ZVON_OK;
}

ZVON_RESULT SystemI::setSoftwareFormat(int rate, ZVON_SOUND_FORMAT format, int outputChannels, int maxInputChannels,
                                       int resampleMethod)
{
    if (m_bInitialised) {
        return ZVON_ERR_ALREADY_INITIALISED;
    }
    // Everything is checked before anything is stored, so a refused call changes nothing. The
    // format test relies on the order of the enum from PCM8 to PCMFLOAT. An outputChannels of 0 is
    // allowed and keeps the present count.
    if (rate < 8000 || rate > 192000 || format < ZVON_SOUND_FORMAT_PCM8 || format > ZVON_SOUND_FORMAT_PCMFLOAT ||
        outputChannels < 0 || outputChannels > ZVON_SPEAKER_COUNT || maxInputChannels < 1 || maxInputChannels > 16 ||
        resampleMethod < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_nMixerRate = rate;
    m_eMixerFormat = format;
    if (outputChannels > 0) {
        m_nOutputChannels = outputChannels;
    }
    m_nMaxInputChannels = maxInputChannels;
    m_nResampleMethod = resampleMethod;
    return ZVON_OK;
}

ZVON_RESULT SystemI::getSoftwareFormat(int* rate, ZVON_SOUND_FORMAT* format, int* outputChannels,
                                       int* maxInputChannels, int* resampleMethod, int* bits) const
{
    if (rate) {
        *rate = m_nMixerRate;
    }
    if (format) {
        *format = m_eMixerFormat;
    }
    if (outputChannels) {
        *outputChannels = m_nOutputChannels;
    }
    if (maxInputChannels) {
        *maxInputChannels = m_nMaxInputChannels;
    }
    if (resampleMethod) {
        *resampleMethod = m_nResampleMethod;
    }
    // The one value that is derived rather than stored, and so the one that can fail; the others
    // have been written by then.
    if (bits) {
        return SampleFormat::getBitsFromFormat(m_eMixerFormat, bits);
    }
    return ZVON_OK;
}

ZVON_RESULT SystemI::setSoftwareChannels(int count)
{
    if (m_bInitialised) {
        return ZVON_ERR_ALREADY_INITIALISED;
    }
    return setChecked(count >= 0 && count <= kMaxChannels, m_nSoftwareVoices, count);
}

ZVON_RESULT SystemI::setDSPBufferSize(unsigned int length, int count)
{
    if (m_bInitialised) {
        return ZVON_ERR_ALREADY_INITIALISED;
    }
    // At least two blocks are required. Length and total are what is stored: 1024 frames in 4
    // blocks give a total of 4096.
    if (length == 0 || count < 2) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_nDSPBufferLength = length;
    m_nDSPBufferTotal = length * unsigned(count);
    return ZVON_OK;
}

ZVON_RESULT SystemI::getDSPBufferSize(unsigned int* length, int* count) const
{
    if (length) {
        *length = m_nDSPBufferLength;
    }
    if (count) {
        *count = getDSPBlockCount();
    }
    return ZVON_OK;
}

ZVON_RESULT SystemI::initDSPCodecPool(ZVON_SOUND_FORMAT format)
{
    if (format != ZVON_SOUND_FORMAT_IMAADPCM && format != ZVON_SOUND_FORMAT_MPEG) {
        return ZVON_ERR_FORMAT;
    }
    if (!m_pSoftware) {
        return ZVON_ERR_NEEDS_SOFTWARE;
    }
    // Held over both the making and the filling of a pool, so that two sounds opened at once on
    // different threads do not each build one.
    std::lock_guard<std::mutex> lock(m_oCodecPoolLock);
    const bool mpeg = format == ZVON_SOUND_FORMAT_MPEG;
    // A reference to the member pointer, so a pool made below lands where getDSPCodecPool() and
    // closeEx() look for it, even if its init then fails.
    DSPCodecPool*& pool = mpeg ? m_pCodecPoolMPEG : m_pCodecPoolADPCM;
    if (!pool) {
        pool = ZVON_Object_Alloc(DSPCodecPool);
        if (!pool) {
            return ZVON_ERR_MEMORY;
        }
    }
    // Units in the pool mean it was set up before. A pool that exists but is empty is initialised
    // again.
    if (pool->getCount() > 0) {
        return ZVON_OK;
    }
    return mpeg ? pool->init(this, ZVON_DSP_CATEGORY_DECODER_MPEG, kMPEGBlockFrames, kMPEGUnits)
                : pool->init(this, ZVON_DSP_CATEGORY_DECODER_IMAADPCM, kADPCMBlockFrames, kADPCMUnits);
}

DSPCodecPool* SystemI::getDSPCodecPool(ZVON_SOUND_FORMAT format) const
{
    return format == ZVON_SOUND_FORMAT_IMAADPCM ? m_pCodecPoolADPCM
        : format == ZVON_SOUND_FORMAT_MPEG      ? m_pCodecPoolMPEG
                                                : nullptr;
}

ZVON_RESULT SystemI::allocateDSPCodec(ZVON_SOUND_FORMAT format, DSPCodec** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    DSPCodecPool* pool = getDSPCodecPool(format);
    // Null for formats without a pool, and also for the two supported ones until
    // initDSPCodecPool() has run, so ZVON_ERR_FORMAT covers both cases.
    if (!pool) {
        return ZVON_ERR_FORMAT;
    }
    return pool->alloc(out);
}

ZVON_RESULT SystemI::areAnyDSPCodecsFree(ZVON_SOUND_FORMAT format) const
{
    const DSPCodecPool* pool = getDSPCodecPool(format);
    return pool ? pool->areAnyFree() : ZVON_ERR_FORMAT;
}

} // namespace ZVON
