// The public System handle, forwarding to the engine's internal object of the same role.
// Every call checks the handle first; calls whose engine part is not built yet answer
// ZVON_ERR_UNINITIALISED.
#include "ChannelGroupI.h"
#include "ChannelI.h"
#include "ChannelTable.h"
#include "DSPFilter.h"
#include "SoundCreator.h"
#include "SoundGroupI.h"
#include "SoundI.h"
#include "SystemI.h"
#include "profile/Profile.h"
#include "zvon.h"
#include "net/NetFile.h"

namespace ZVON {

namespace {
// Runs f on the system behind handle, or returns the handle check's failure.
template <class F>
ZVON_RESULT withSystem(System* handle, F f)
{
    // The lookup compares the handle with the systems on the global list and does not read through
    // it, so a null or unlisted pointer ends as ZVON_ERR_INVALID_HANDLE. The list lock is held for
    // the lookup alone and is not recursive: if f ran under it, release() would block in ~SystemI,
    // which takes the same lock.
    return withFound(&SystemI::validate, handle, f);
}

// The channel table goes before anything it plays through: voices, groups' units, outputs.
void releaseChannels(SystemI& system)
{
    // The table is unhooked before it is released, so getChannelTable() already answers null while
    // the release runs, and a second call here finds nothing to do.
    if (ChannelTable* table = system.getChannelTable()) {
        system.setChannelTable(nullptr);
        table->release();
    }
}

// Runs f on the system's channel table; ZVON_ERR_UNINITIALISED before init made one.
template <class F>
ZVON_RESULT withChannels(System* handle, F f)
{
    return withSystem(handle, [&](SystemI& s) {
        // The table is looked up after the handle check, so a bad handle is reported as a bad
        // handle even where there is no table. In both cases f does not run, and the caller's out
        // pointers keep their old values.
        ChannelTable* table = s.getChannelTable();
        return table ? f(*table) : ZVON_ERR_UNINITIALISED;
    });
}
} // namespace

ZVON_RESULT System::release()
{
    return withSystem(this, [](SystemI& s) {
        // Opens are stopped first, since an open on another thread still uses the system. The last
        // call frees the object behind the handle, so neither s nor this may be touched after it.
        // It does so unless the close inside it fails, in which case the system stays on the list
        // and the error is returned.
        s.stopOpens();
        releaseChannels(s);
        return s.release();
    });
}

ZVON_RESULT System::init(int maxChannels, ZVON_INITFLAGS flags, void* extraDriverData)
{
    return withSystem(this, [&](SystemI& s) {
        // A refused init touches nothing: a running system keeps playing.
        if (maxChannels < 0 || maxChannels > SystemI::kMaxChannels) {
            return ZVON_ERR_INVALID_PARAM;
        }
        if (s.isInitialised()) {
            return ZVON_ERR_ALREADY_INITIALISED;
        }
        // Has to come before s.init(), whose closeEx() takes down the outputs and units that a
        // table still hanging on the system would play through.
        releaseChannels(s);
        ZVON_RESULT r = s.init(maxChannels, flags, extraDriverData);
        if (r != ZVON_OK) {
            return r;
        }
        // Even without channels there is a master group, and plays are refused for want of a
        // channel rather than for want of a system.
        ChannelTable* table = nullptr;
        // The table needs the group target, a unit of the running system, so it can be made only
        // once s.init() has succeeded.
        r = ChannelTable::create(&s, maxChannels, s.getGroupTarget(), &table);
        if (r != ZVON_OK) {
            // Undoes the init that has just succeeded. Otherwise the system would count as
            // initialised without a channel table, and a retry would be refused with
            // ZVON_ERR_ALREADY_INITIALISED.
            s.close();
            return r;
        }
        // Published last: until this line the calls that go through withChannels answer
        // ZVON_ERR_UNINITIALISED.
        s.setChannelTable(table);
        return ZVON_OK;
    });
}

ZVON_RESULT System::close()
{
    return withSystem(this, [](SystemI& s) {
        // Raises the release signal and waits for running opens to leave. New opens are refused
        // from here until closeEx() lowers the signal at its end, so no sound can join the system
        // while its channels go.
        s.stopOpens();
        releaseChannels(s);
        return s.close();
    });
}

ZVON_RESULT System::update()
{
    return withSystem(this, [](SystemI& s) {
        // The 3D reverbs' gains and blend first, then the channels that feed them, so that the
        // mix this update drives hears their changes.
        if (s.isInitialised()) {
            // Skipped on a system that is not initialised, where s.update() below supplies
            // ZVON_ERR_UNINITIALISED instead of an error from the reverbs.
            const ZVON_RESULT reverbs = s.update3DReverbs();
            if (reverbs != ZVON_OK) {
                return reverbs;
            }
        }
        if (ChannelTable* table = s.getChannelTable()) {
            // A failure here or in the reverbs returns before s.update(), so the output is not
            // driven and no listener flags are cleared in that frame.
            const ZVON_RESULT r = table->updateChannels();
            if (r != ZVON_OK) {
                return r;
            }
        }
        return s.update();
    });
}

ZVON_RESULT System::getVersion(unsigned int* version)
{
    return withSystem(this, [&](SystemI&) {
        if (!version) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *version = ZVON_VERSION;
        return ZVON_OK;
    });
}

ZVON_RESULT System::setOutput(ZVON_OUTPUTTYPE output)
{
    return withSystem(this, [&](SystemI& s) { return s.setOutput(output); });
}

ZVON_RESULT System::getOutput(ZVON_OUTPUTTYPE* output)
{
    return withSystem(this, [&](SystemI& s) { return s.getOutputType(output); });
}

ZVON_RESULT System::setSoftwareFormat(int sampleRate, ZVON_SOUND_FORMAT format, int numOutputChannels,
                                      int maxInputChannels, int resampleMethod)
{
    return withSystem(this, [&](SystemI& s) {
        return s.setSoftwareFormat(sampleRate, format, numOutputChannels, maxInputChannels, resampleMethod);
    });
}

ZVON_RESULT System::getSoftwareFormat(int* sampleRate, ZVON_SOUND_FORMAT* format, int* numOutputChannels,
                                      int* maxInputChannels, int* resampleMethod, int* bits)
{
    return withSystem(this, [&](SystemI& s) {
        return s.getSoftwareFormat(sampleRate, format, numOutputChannels, maxInputChannels, resampleMethod, bits);
    });
}

ZVON_RESULT System::setSoftwareChannels(int numSoftwareChannels)
{
    return withSystem(this, [&](SystemI& s) { return s.setSoftwareChannels(numSoftwareChannels); });
}

ZVON_RESULT System::setDSPBufferSize(unsigned int bufferLength, int numBuffers)
{
    return withSystem(this, [&](SystemI& s) { return s.setDSPBufferSize(bufferLength, numBuffers); });
}

ZVON_RESULT System::getDSPBufferSize(unsigned int* bufferLength, int* numBuffers)
{
    return withSystem(this, [&](SystemI& s) { return s.getDSPBufferSize(bufferLength, numBuffers); });
}

ZVON_RESULT System::setSpeakerMode(ZVON_SPEAKERMODE mode)
{
    return withSystem(this, [&](SystemI& s) { return s.setSpeakerMode(mode); });
}

ZVON_RESULT System::getSpeakerMode(ZVON_SPEAKERMODE* mode)
{
    return withSystem(this, [&](SystemI& s) {
        if (!mode) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *mode = s.getSpeakerMode();
        return ZVON_OK;
    });
}

ZVON_RESULT System::setStreamBufferSize(unsigned int, ZVON_TIMEUNIT)
{
    return withSystem(this, [](SystemI&) { return ZVON_ERR_UNINITIALISED; });
}

ZVON_RESULT System::setNetworkProxy(const char* host, unsigned int port, const char* credentials)
{
    // The network functions take no system, so the proxy is not kept per handle; the handle check
    // just gates the call. The same holds for the timeout.
    return withSystem(this, [&](SystemI&) { return netSetProxy(host, port, credentials); });
}

ZVON_RESULT System::getNetworkProxy(char* host, int hostSize, unsigned int* port)
{
    // Checked before the cast to unsigned below, where -1 would turn into 4294967295 and pass for
    // a huge buffer. It also precedes the handle check, so a negative size is
    // ZVON_ERR_INVALID_PARAM whatever the handle.
    if (hostSize < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return withSystem(this, [&](SystemI&) { return netGetProxy(host, unsigned(hostSize), port); });
}

ZVON_RESULT System::setNetworkTimeout(int milliseconds)
{
    return withSystem(this, [&](SystemI&) { return netSetTimeout(milliseconds); });
}

ZVON_RESULT System::getNetworkTimeout(int* milliseconds)
{
    if (!milliseconds) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return withSystem(this, [&](SystemI&) {
        *milliseconds = netGetTimeout();
        return ZVON_OK;
    });
}

ZVON_RESULT System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    return withSystem(this, [&](SystemI& s) { return s.set3DSettings(dopplerScale, distanceFactor, rolloffScale); });
}

ZVON_RESULT System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    return withSystem(this, [&](SystemI& s) { return s.get3DSettings(dopplerScale, distanceFactor, rolloffScale); });
}

ZVON_RESULT System::set3DNumListeners(int numListeners)
{
    return withSystem(this, [&](SystemI& s) { return s.set3DNumListeners(numListeners); });
}

ZVON_RESULT System::get3DNumListeners(int* numListeners)
{
    return withSystem(this, [&](SystemI& s) { return s.get3DNumListeners(numListeners); });
}

ZVON_RESULT System::set3DListenerAttributes(int listener, const ZVON_VECTOR* pos, const ZVON_VECTOR* vel,
                                            const ZVON_VECTOR* forward, const ZVON_VECTOR* up)
{
    return withSystem(this, [&](SystemI& s) { return s.set3DListenerAttributes(listener, pos, vel, forward, up); });
}

ZVON_RESULT System::get3DListenerAttributes(int listener, ZVON_VECTOR* pos, ZVON_VECTOR* vel, ZVON_VECTOR* forward,
                                            ZVON_VECTOR* up)
{
    return withSystem(this, [&](SystemI& s) { return s.get3DListenerAttributes(listener, pos, vel, forward, up); });
}

ZVON_RESULT System::createSound(const char* nameOrData, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    return withSystem(this, [&](SystemI& s) {
        // The refusals that follow this check leave *sound null; a bad handle is refused earlier,
        // before *sound is written.
        if (!sound) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *sound = nullptr;
        // A close on another thread ends the open and waits for it to leave (endOpen is the
        // open's last touch of the system).
        if (!s.beginOpen()) {
            return ZVON_ERR_INVALID_HANDLE;
        }
        // Once beginOpen() has succeeded, every path must reach endOpen(). An early return in
        // between would leave the count of opens above zero, and stopOpens() would then wait for
        // ever.
        SoundI* created = nullptr;
        ZVON_RESULT r = SoundCreator::createSound(SoundCreator::fromSystem(&s), nameOrData, mode, exinfo, &created);
        if (s.isReleasing()) {
            // The close began meanwhile: the sound is not handed out to be released under the caller.
            if (created) {
                // Still inside the open, so the closing thread is waiting in stopOpens() and the
                // system the sound was made from is still there while it is released.
                created->release(true);
                created = nullptr;
            }
            r = ZVON_ERR_INVALID_HANDLE;
        }
        if (created) {
            // The sound is linked before endOpen(), so a close that was waiting for this open
            // finds it when it releases the system's sounds. The test is on created rather than r:
            // what decides is whether there is an object. A null exinfo passes a null group.
            s.addSound(created, exinfo ? exinfo->initialsoundgroup : nullptr);
        }
        s.endOpen();
        *sound = created;
        return r;
    });
}

ZVON_RESULT System::createStream(const char* nameOrData, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo,
                                 Sound** sound)
{
    // Adds the stream bit to whatever mode was asked for and leaves the checks, the open count and
    // the linking to createSound().
    return createSound(nameOrData, mode | ZVON_MODE_CREATE_STREAM, exinfo, sound);
}

ZVON_RESULT System::createSoundGroup(const char* name, SoundGroup** soundGroup)
{
    return withSystem(this, [&](SystemI& s) {
        if (!soundGroup) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *soundGroup = nullptr;
        // The test stands here rather than in SystemI::createSoundGroup() because SystemI::init()
        // makes the master group through that call before it marks the system initialised.
        if (!s.isInitialised()) {
            return ZVON_ERR_UNINITIALISED;
        }
        // A local of the internal type is needed because SoundGroupI* converts to SoundGroup* but
        // SoundGroupI** does not convert to SoundGroup**. It starts null, so a failure that sets
        // nothing hands out null. The other creating calls here use the same pattern.
        SoundGroupI* group = nullptr;
        const ZVON_RESULT r = s.createSoundGroup(name, &group);
        *soundGroup = group;
        return r;
    });
}

ZVON_RESULT System::getMasterSoundGroup(SoundGroup** soundGroup)
{
    return withSystem(this, [&](SystemI& s) {
        if (!soundGroup) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *soundGroup = s.getMasterSoundGroupI();
        // The master group is made during SystemI::init(), so a null here is answered as a missing
        // init.
        return *soundGroup ? ZVON_OK : ZVON_ERR_UNINITIALISED;
    });
}

ZVON_RESULT System::set3DRolloffCallback(ZVON_3D_ROLLOFFCALLBACK callback)
{
    return withSystem(this, [&](SystemI& s) {
        s.set3DRolloffCallback(callback);
        return ZVON_OK;
    });
}

ZVON_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelGroup)
{
    return withChannels(this, [&](ChannelTable& t) {
        if (!channelGroup) {
            return ZVON_ERR_INVALID_PARAM;
        }
        ChannelGroupI* group = nullptr;
        const ZVON_RESULT r = t.createChannelGroup(name, &group);
        *channelGroup = group;
        return r;
    });
}

ZVON_RESULT System::createGeometry(int maxPolygons, int maxVertices, Geometry** geometry)
{
    return withSystem(this, [&](SystemI& s) {
        if (!geometry) {
            return ZVON_ERR_INVALID_PARAM;
        }
        GeometryI* made = nullptr;
        const ZVON_RESULT r = s.getGeometryMgr().createGeometry(maxPolygons, maxVertices, &made);
        // Unlike createSoundGroup() and createDSPByType(), this writes the out pointer only on
        // success; after a failure the caller's variable holds what it held before.
        if (r == ZVON_OK) {
            *geometry = made;
        }
        return r;
    });
}

ZVON_RESULT System::setProfilePort(unsigned short port)
{
    return withSystem(this, [&](SystemI& s) { return s.setProfilePort(port); });
}

ZVON_RESULT System::setProfileInterval(ZVON_PROFILE_PACKET packet, unsigned int ms)
{
    // Takes no system: the profile modules are shared by the systems that profile, so an interval
    // set through one handle holds for the others too.
    return withSystem(this, [&](SystemI&) { return ZVON_Profile_SetModuleInterval(packet, ms); });
}

ZVON_RESULT System::setGeometrySettings(float maxWorldSize)
{
    return withSystem(this, [&](SystemI& s) { return s.getGeometryMgr().setWorldSize(maxWorldSize); });
}

ZVON_RESULT System::getGeometryOcclusion(const ZVON_VECTOR* listener, const ZVON_VECTOR* source, float* direct,
                                         float* reverb)
{
    // The two points are required, while direct and reverb are optional. This is tested ahead of
    // the handle, so a null point is ZVON_ERR_INVALID_PARAM even on a bad handle.
    if (!listener || !source) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return withSystem(this, [&](SystemI& s) {
        // The test writes into locals, so it gets two real destinations even when the caller wants
        // just one of the values, or neither.
        float d = 0.0f;
        float r = 0.0f;
        s.getGeometryMgr().lineTestAll(listener, source, &d, &r);
        if (direct) {
            *direct = d;
        }
        if (reverb) {
            *reverb = r;
        }
        return ZVON_OK;
    });
}

ZVON_RESULT System::createDSPByType(int type, DSP** dsp)
{
    return withSystem(this, [&](SystemI& s) {
        if (!dsp) {
            return ZVON_ERR_INVALID_PARAM;
        }
        DSPI* unit = nullptr;
        const ZVON_RESULT r = s.createDSPByType(type, &unit);
        *dsp = unit;
        return r;
    });
}

ZVON_RESULT System::playSound(ZVON_CHANNELINDEX channelId, Sound* sound, bool paused, Channel** channel)
{
    return withChannels(this, [&](ChannelTable& t) {
        SoundI* s = nullptr;
        // A refused sound nulls *channel, so the caller is not left holding the channel of an
        // earlier play. The validate call also turns the public handle into the SoundI the table
        // works with, and its own error code is replaced by ZVON_ERR_INVALID_PARAM.
        if (!sound || SoundI::validate(sound, &s) != ZVON_OK) {
            if (channel) {
                *channel = nullptr;
            }
            return ZVON_ERR_INVALID_PARAM;
        }
        return t.playSound(channelId, s, paused, channel);
    });
}

ZVON_RESULT System::playDSP(ZVON_CHANNELINDEX channelId, DSP* dsp, bool paused, Channel** channel)
{
    return withChannels(this, [&](ChannelTable& t) {
        DSPI* unit = nullptr;
        // As in playSound(), a unit that is not found gives ZVON_ERR_INVALID_PARAM and a null
        // *channel. addDSP() differs: it passes on the error of findDSP().
        if (SystemI::findDSP(dsp, &unit) != ZVON_OK) {
            if (channel) {
                *channel = nullptr;
            }
            return ZVON_ERR_INVALID_PARAM;
        }
        return t.playDSP(channelId, unit, paused, channel);
    });
}

ZVON_RESULT System::getChannel(int channelId, Channel** channel)
{
    return withChannels(this, [&](ChannelTable& t) {
        if (!channel) {
            return ZVON_ERR_INVALID_PARAM;
        }
        // The caller is given the voice's handle and not the ChannelI itself. An index the table
        // does not know gives a null *channel together with ZVON_ERR_INVALID_PARAM.
        ChannelI* c = t.getChannel(channelId);
        *channel = c ? c->getHandle() : nullptr;
        return c ? ZVON_OK : ZVON_ERR_INVALID_PARAM;
    });
}

ZVON_RESULT System::getMasterChannelGroup(ChannelGroup** channelGroup)
{
    return withChannels(this, [&](ChannelTable& t) {
        if (!channelGroup) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *channelGroup = t.getMasterGroup();
        return ZVON_OK;
    });
}

ZVON_RESULT System::getChannelsPlaying(int* channels)
{
    return withChannels(this, [&](ChannelTable& t) {
        if (!channels) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *channels = t.getChannelsPlaying();
        return ZVON_OK;
    });
}

ZVON_RESULT System::getDSPHead(DSP** dsp)
{
    return withSystem(this, [&](SystemI& s) {
        if (!dsp) {
            return ZVON_ERR_INVALID_PARAM;
        }
        DSPI* head = nullptr;
        const ZVON_RESULT r = s.getDSPHead(&head);
        *dsp = head;
        return r;
    });
}

ZVON_RESULT System::addDSP(DSP* dsp)
{
    // The unit goes directly below the soundcard unit: it processes the whole mix, after the
    // units added before it.
    return withSystem(this, [&](SystemI& s) {
        DSPI* unit = nullptr;
        ZVON_RESULT r = SystemI::findDSP(dsp, &unit);
        if (r != ZVON_OK) {
            return r;
        }
        DSPI* head = nullptr;
        r = s.getDSPHead(&head);
        // head is used only when getDSPHead() succeeded, otherwise it may still be null. Example:
        // with unit A already added, the signal runs mix, A, head; adding B puts it next to the
        // head, giving mix, A, B, head, so B hears what A made of the mix.
        return r != ZVON_OK ? r : head->insertInputBetween(unit, 0, nullptr, DSPI::kVoiceLevels);
    });
}

ZVON_RESULT System::lockDSP()
{
    return withSystem(this, [](SystemI& s) { return s.lockDSP(); });
}

ZVON_RESULT System::unlockDSP()
{
    return withSystem(this, [](SystemI& s) { return s.unlockDSP(); });
}

ZVON_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    return withSystem(this, [&](SystemI& s) { return s.getDSPClock(hi, lo); });
}

ZVON_RESULT System::getCPUUsage(float* dsp, float* stream, float* update, float* total)
{
    return withSystem(this, [&](SystemI& s) { return s.getCPUUsage(dsp, stream, update, total); });
}

ZVON_RESULT System::setUserData(void* userData)
{
    return withSystem(this, [&](SystemI& s) {
        s.setUserData(userData);
        return ZVON_OK;
    });
}

ZVON_RESULT System::getUserData(void** userData)
{
    return withSystem(this, [&](SystemI& s) {
        if (!userData) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *userData = s.getUserData();
        return ZVON_OK;
    });
}

ZVON_RESULT System::setReverbProperties(const ZVON_REVERB_PROPERTIES* properties)
{
    return withSystem(this, [&](SystemI& s) {
        // The initialised test is made here for this setter alone; the other reverb calls below go
        // straight to SystemI and return whatever it answers.
        return s.isInitialised() ? s.setReverbProperties(properties) : ZVON_ERR_UNINITIALISED;
    });
}

ZVON_RESULT System::getReverbProperties(ZVON_REVERB_PROPERTIES* properties)
{
    return withSystem(this, [&](SystemI& s) { return s.getReverbProperties(properties); });
}

ZVON_RESULT System::setReverbAmbientProperties(const ZVON_REVERB_PROPERTIES* properties)
{
    return withSystem(this, [&](SystemI& s) { return s.setReverbAmbientProperties(properties); });
}

ZVON_RESULT System::getReverbAmbientProperties(ZVON_REVERB_PROPERTIES* properties)
{
    return withSystem(this, [&](SystemI& s) { return s.getReverbAmbientProperties(properties); });
}

ZVON_RESULT System::createReverb(Reverb** reverb, ZVON_REVERB_MODE mode)
{
    return withSystem(this, [&](SystemI& s) {
        if (!reverb) {
            return ZVON_ERR_INVALID_PARAM;
        }
        ReverbI* made = nullptr;
        const ZVON_RESULT r = s.createReverb(mode, &made);
        *reverb = made;
        return r;
    });
}

} // namespace ZVON

ZVON_RESULT ZVON_System_Create(ZVON::System** system)
{
    // There is no handle to check yet, so the pointer is the sole precondition. The system that
    // comes back is already on the global list, so its handle passes the check, but it is not
    // initialised: init() must follow before channels or groups can be used.
    if (!system) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON::SystemI* created = nullptr;
    // SystemI::create() nulls its result first, so on failure *system becomes null rather than
    // keeping an old value.
    const ZVON_RESULT r = ZVON::SystemI::create(&created);
    *system = created;
    return r;
}

ZVON_RESULT ZVON_Net_NameForDisplay(const char* name, char* out, unsigned int outSize)
{
    // Needs no system, so it can be called before one is created.
    return ZVON::netNameForDisplay(name, out, outSize);
}
