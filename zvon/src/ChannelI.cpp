// Logical channel: handles and their stamps, play and stop, the settings forwarded to voices,
// group membership, sync points and the state carried across a change of voices.
#include "ChannelI.h"

#include "ChannelGroupI.h"
#include "ChannelSoftware.h"
#include "ChannelTable.h"
#include "Codec.h"
#include "FiniteValues.h"
#include "Global.h"
#include "SoundGroupI.h"
#include "SoundI.h"
#include "SystemI.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

// Runs once per table slot, before the other methods, which count on the index, the system and the
// table. The three list nodes get a pointer back to the channel, so a walk over a list can reach
// the channel from its node.
void ChannelI::init(int index, SystemI* system, ChannelTable* table)
{
    m_nIndex = index;
    m_pSystem = system;
    m_pTable = table;
    // Bits 28 to 31 hold the system's index, bits 16 to 27 the channel's and the low 16 a stamp
    // that starts at 1: channel 5 of system 1 gets 0x10050001. validate takes the number apart the
    // same way, so both must change together.
    m_nHandle = (uint32_t(system->getIndex()) << 28) | (uint32_t(index) << 16) | 1u;
    m_nLastHandle = m_nHandle;
    m_oNode.setData(this);
    m_oPriorityNode.setData(this);
    m_oGroupNode.setData(this);
    // The last place in the order. sortKey reaches at most 256 * 1001 + 1000 = 257256, so this
    // value cannot be mistaken for a computed key, and isPlaying uses it to recognise a channel
    // that is already at the end.
    m_oPriorityNode.setPriority(0xFFFFFFFFu);
}

// Turns a caller's handle into its channel by finding the system, then the slot, then comparing
// stamps. *out is null on every failure that has an out to write to.
ZVON_RESULT ChannelI::validate(const Channel* handle, ChannelI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    // The handle is no address but the 32-bit reference itself.
    const uint32_t reference = uint32_t(reinterpret_cast<uintptr_t>(handle));
    SystemI* system = nullptr;
    if (!handle || SystemI::getInstance(int(reference >> 28), &system) != ZVON_OK || !system) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    ChannelTable* table = system->getChannelTable();
    if (!table) {
        return ZVON_ERR_UNINITIALISED;
    }
    ChannelI* channel = table->getChannel(int((reference >> 16) & 0xFFF));
    if (!channel) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    const uint32_t stamp = reference & 0xFFFF;
    // A stamp of 0 matches whoever holds the slot now. An old stamp equal to m_nLastHandle belongs
    // to the latest user, which has been stopped, and is merely invalid; an older one means the
    // slot has been handed on. With stamp 5 stopped, the slot holds 6 and the last stays 5, so 5
    // is invalid; the next user gets 7 for both, and 5 then answers kErrChannelStolen.
    if (stamp != 0 && stamp != (channel->m_nHandle & 0xFFFF)) {
        return stamp == (channel->m_nLastHandle & 0xFFFF) ? ZVON_ERR_INVALID_HANDLE : kErrChannelStolen;
    }
    *out = channel;
    return ZVON_OK;
}

Channel* ChannelI::getHandle() const
{
    return reinterpret_cast<Channel*>(uintptr_t(m_nHandle));
}

// With newHandle the stamp moves on for a new user and becomes the last one given out. Without it
// only m_nHandle moves, to one past the last given out, so the user's handle stops matching while
// validate can still recognise it. Repeating that call yields the same stamp again.
void ChannelI::referenceStamp(bool newHandle)
{
    uint32_t stamp = ((newHandle ? m_nHandle : m_nLastHandle) & 0xFFFF) + 1;
    if (stamp > 0xFFFF) {
        // Wraps to 1 and not to 0, because validate lets stamp 0 through without comparing it.
        stamp = 1;
    }
    m_nHandle = (m_nHandle & 0xFFFF0000u) | stamp;
    if (newHandle) {
        m_nLastHandle = m_nHandle;
    }
}

// The loops over voices run from 0 to m_nVoices - 1 and use each slot unchecked, so the slots must
// be filled without gaps. The voice keeps a pointer to m_oState, which is why beginPlay overwrites
// that state in place and never replaces the object.
void ChannelI::attachVoice(int subIndex, ChannelReal* voice)
{
    if (subIndex < 0 || subIndex >= kMaxVoices) {
        return;
    }
    m_apVoices[subIndex] = voice;
    m_nVoices = std::max(m_nVoices, subIndex + 1);
    voice->setSubIndex(subIndex);
    voice->setParent(&m_oState);
}

float ChannelI::groupVolume() const
{
    return m_pGroup ? m_pGroup->getEffectiveVolume() : 1.0f;
}

float ChannelI::groupDirectFactor() const
{
    return m_pGroup ? m_pGroup->getDirectOcclusionFactor() : 1.0f;
}

float ChannelI::groupReverbFactor() const
{
    return m_pGroup ? m_pGroup->getReverbOcclusionFactor() : 1.0f;
}

bool ChannelI::groupMuted() const
{
    return m_pGroup && m_pGroup->isMutedFromAbove();
}

bool ChannelI::groupPaused() const
{
    return m_pGroup && m_pGroup->isPausedFromAbove();
}

// Starts a sound on the voices attached beforehand: beginPlay readies the channel, each voice is
// bound and allocated while paused, and startVoices sets the levels and starts them. If a voice
// cannot be allocated, the call returns before any voice has been started.
ZVON_RESULT ChannelI::play(SoundI* sound, bool paused, bool startMuted, bool reset)
{
    if (!sound || m_nVoices == 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    beginPlay(sound, nullptr, reset);
    m_nLoopCount = sound->m_nLoopCount;
    const VoiceSource source = VoiceSource::of(sound);
    for (int i = 0; i < m_nVoices; ++i) {
        ChannelReal* voice = m_apVoices[i];
        voice->bindPlay(&m_oState, source, nullptr);
        voice->setMode(sound->m_nMode);
        voice->setLoopCount(m_nLoopCount);
        if (sound->m_nLoopLength > 0) {
            voice->setLoopPoints(sound->m_nLoopStart, sound->m_nLoopLength);
        }
        ZVON_RESULT r = voice->alloc();
        if (r != ZVON_OK) {
            return r;
        }
        // Voices stay paused until the final setPaused(false), so nothing sounds before the levels
        // are in place.
        voice->setPaused(true);
    }
    float frequency = sound->m_fDefaultFrequency;
    float volume = sound->m_fDefaultVolume;
    float pan = sound->m_fDefaultPan;
    // The sound's variations move each start by a random amount within them: frequency and
    // volume by up to their variation either way, pan by up to twice its own.
    if (sound->m_fFrequencyVariation > 0.0f || sound->m_fVolumeVariation > 0.0f || sound->m_fPanVariation > 0.0f) {
        frequency += sound->m_fFrequencyVariation * (float(gGlobal->nextRandom()) / 16384.0f - 1.0f);
        volume += sound->m_fVolumeVariation * (float(gGlobal->nextRandom()) / 16384.0f - 1.0f);
        pan += sound->m_fPanVariation * (float(gGlobal->nextRandom()) / 8192.0f - 2.0f);
    }
    return startVoices(sound->m_nDefaultPriority, frequency, volume, pan, paused, startMuted, reset);
}

// Sets the channel up for a sound or a unit, one of the two being null. With reset the shared
// state starts afresh; without it, as when resumeOnVoices changes voices, the 3D results, routing
// and clocks live on.
void ChannelI::beginPlay(SoundI* sound, DSPI* unit, bool reset)
{
    m_pSound = sound;
    m_pDSP = unit;
    if (reset) {
        // The levels array is reached through m_oState, so it has to be let go before the next
        // line overwrites the pointer.
        releaseLevels();
        m_oState = ChannelState();
        reset3D(sound);
        // A unit's channel keeps the reverb properties it had.
        if (sound) {
            resetReverbProperties();
        }
        m_nFlags = (m_nFlags & (kFlagVirtualAtStart | kFlagKeepVirtual)) | kFlagJustStarted | kFlagPaused | kFlagMoved;
    } else {
        // Without a reset the pause clock and a movement not yet handled must survive too. Both
        // branches set kFlagPaused and kFlagJustStarted, which make the first setPaused(false) do
        // the work of a first start.
        m_nFlags = (m_nFlags & (kFlagVirtualAtStart | kFlagKeepVirtual | kFlagPauseClock | kFlagMoved)) |
                   kFlagJustStarted | kFlagPaused;
    }
    // Filled in after the branch because a reset has just wiped both fields.
    m_oState.m_pGroupTarget = m_pGroup ? m_pGroup->getTarget() : nullptr;
    m_oState.m_nChannelIndex = m_nIndex;
}

// The shared second half of both play calls. Frequency, volume and pan go to the voices before
// start, and the first failure ends the sequence before the sound's playing count is raised.
ZVON_RESULT ChannelI::startVoices(int priority, float frequency, float volume, float pan, bool paused,
                                  bool startMuted, bool reset)
{
    if (reset) {
        // A sound group over its limit starts the channel silent; its fade decides from then on.
        m_fFadeGain = m_fFadeTarget = startMuted ? 0.0f : 1.0f;
        m_bMuted = false;
    }
    m_nPriority = priority;
    m_fFrequency = frequency;
    m_fVolume = std::clamp(volume, 0.0f, 1.0f);
    m_fPan = std::clamp(pan, -1.0f, 1.0f);
    ZVON_RESULT r = applyFrequency();
    if (r == ZVON_OK) {
        r = applyVolume();
    }
    if (r == ZVON_OK) {
        // setPan clears m_nRouting, so a channel that keeps its state has its routing applied
        // again instead.
        r = reset ? setPan(m_fPan) : applyRouting();
    }
    for (int i = 0; i < m_nVoices && r == ZVON_OK; ++i) {
        r = m_apVoices[i]->start();
        m_apVoices[i]->clearFlags(ChannelReal::kFlagAllocated);
        // stopEx looks at this flag after the end callback to tell a voice that was started again
        // from one it must unbind.
        m_apVoices[i]->setFlags(ChannelReal::kFlagStarted);
    }
    if (r != ZVON_OK) {
        return r;
    }
    if (m_pSound) {
        // Balanced by the decrement in stopEx, so every successful start needs its stop.
        ++m_pSound->m_nPlayingCount;
    }
    m_nLastSyncPosition = 0;
    m_nNextSync = -1;
    if (m_pSound) {
        // Takes the present position as the starting point, so sync points before it are not
        // reported.
        updateSyncPoints(true);
    }
    m_oState.m_nFlags = m_nFlags;
    // When the caller wants a paused start, kFlagJustStarted stays set and the work of the first
    // start waits for the later setPaused(false).
    return paused ? ZVON_OK : setPaused(false);
}

// The same path as for a sound, but with m_pSound null: startVoices then leaves out the playing
// count and the sync points, and setPosition and setLoopPoints answer ZVON_ERR_INVALID_HANDLE.
ZVON_RESULT ChannelI::play(DSPI* unit, bool paused, bool startMuted, bool reset)
{
    if (!unit || m_nVoices == 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    beginPlay(nullptr, unit, reset);
    m_nLoopCount = -1;
    float frequency = 0.0f, volume = 1.0f, pan = 0.0f;
    int priority = 128;
    unit->getDefaults(&frequency, &volume, &pan, &priority);
    VoiceSource source;
    source.m_fFrequency = frequency;
    source.m_eFormat = ZVON_SOUND_FORMAT_PCMFLOAT;
    for (int i = 0; i < m_nVoices; ++i) {
        ChannelReal* voice = m_apVoices[i];
        voice->bindPlay(&m_oState, source, unit);
        voice->setMode(ZVON_MODE_2D | ZVON_MODE_SOFTWARE);
        voice->setLoopCount(-1);
        ZVON_RESULT r = voice->alloc(unit);
        if (r != ZVON_OK) {
            return r;
        }
        voice->setPaused(true);
    }
    return startVoices(priority, frequency, volume, pan, paused, startMuted, reset);
}

// Stops the voices and, depending on the options, reports pending sync points, leaves the group,
// frees the slot, calls the end callback and retires the handle. The order matters: sync points
// need the voices' position, and the callback must run while the sound, the unit and the handle
// are still the old ones.
ZVON_RESULT ChannelI::stopEx(unsigned int options)
{
    ChannelReal* first = m_nVoices > 0 ? m_apVoices[0] : nullptr;
    if (!first) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // Also ends a nested call: the flag is set below before the callback runs, so a stop made from
    // inside the callback returns here.
    if (first->getFlags() & ChannelReal::kFlagStopped) {
        return ZVON_OK;
    }
    // Only marks the hold. Voices and flags stay untouched, and the real stop takes a later call
    // without this option or with the delay at 0.
    if ((options & kStopRespectDelay) && m_nEndDelayMs > 0) {
        m_bEndDelayHolding = true;
        return ZVON_OK;
    }
    if (options & kStopSyncFirst) {
        updateSyncPoints(false);
    }
    for (int i = 0; i < m_nVoices; ++i) {
        m_apVoices[i]->clearFlags(ChannelReal::kFlagInUse | ChannelReal::kFlagAllocated | ChannelReal::kFlagStarted |
                                  ChannelReal::kFlagPaused);
        m_apVoices[i]->setFlags(ChannelReal::kFlagStopped);
    }
    // Passing null moves the channel to the master group and does not leave it without one.
    if (options & kStopLeaveGroup) {
        joinGroup(nullptr);
    }
    const ZVON_RESULT result = forEachVoice([](ChannelReal& voice) { return voice.stop(); });
    if (m_pSound && m_pSound->m_nPlayingCount > 0) {
        --m_pSound->m_nPlayingCount;
    }
    if (options & kStopFree) {
        m_pTable->freeChannel(this);
        // beginPlay carries kFlagVirtualAtStart over even with a reset, and the pause clock
        // without one, so they are dropped here before the slot serves another user. The clocks
        // are held both in the channel and in the shared state, and both copies have to be
        // cleared.
        m_nFlags &= ~(kFlagVirtualAtStart | kFlagPauseClock);
        m_nEndDelayMs = 0;
        m_bEndDelayHolding = false;
        m_nStartClock = m_nEndClock = m_nPauseClock = 0;
        m_oState.m_nStartClock = m_oState.m_nEndClock = m_oState.m_nPauseClock = 0;
    }
    m_nFlags &= ~(kFlagJustStarted | 0x20u);
    if (options & kStopCallEnd) {
        callCallback(kCallbackEnd, nullptr, nullptr);
    }
    for (int i = 0; i < m_nVoices; ++i) {
        ChannelReal* voice = m_apVoices[i];
        if (voice->getFlags() & ChannelReal::kFlagStarted) {
            continue;  // the end callback started it again
        }
        voice->setSource(VoiceSource());
        voice->setDSP(nullptr);
        voice->setParent(nullptr);
    }
    if (options & kStopFree) {
        releaseLevels();
        m_nVoices = 0;
        m_pSound = nullptr;
        m_pDSP = nullptr;
        // Done after the end callback, which still needs the function pointer. This option and
        // kStopRestamp take effect only together with kStopFree.
        if (options & kStopForgetCallback) {
            m_pfnCallback = nullptr;
            m_nNextSync = -1;
        }
        // From here on the user's handle no longer passes validate. The callback above still
        // received the old, matching one.
        if (options & kStopRestamp) {
            referenceStamp(false);
        }
    }
    return result;
}

// kFlagPaused records the channel's own wish, and applyPaused combines it with the groups'. The
// first unpause after a start also settles position and levels before anything is heard.
ZVON_RESULT ChannelI::setPaused(bool paused)
{
    if (paused) {
        m_nFlags |= kFlagPaused;
    } else {
        m_nFlags &= ~kFlagPaused;
        if (m_nFlags & kFlagJustStarted) {
            // Cleared before the calls below, so that this first-start work is done once per
            // start.
            m_nFlags &= ~kFlagJustStarted;
            m_oState.m_nFlags = m_nFlags;
            updatePosition();
            // The first audible block already has its 3D volume, pan and occlusion.
            if (is3D()) {
                const ZVON_RESULT r = update(0, true);
                if (r != ZVON_OK) {
                    return r;
                }
            }
            // The first audible block starts at the levels set while paused.
            for (int i = 0; i < m_nVoices; ++i) {
                m_apVoices[i]->settleLevels();
            }
            // forceVirtual may have moved the channel to another voice, unpaused already.
            if (!(m_nFlags & kFlagPaused) && !(m_nFlags & kFlagJustStarted)) {
                m_oState.m_nFlags = m_nFlags;
                return applyPaused();
            }
        }
    }
    m_oState.m_nFlags = m_nFlags;
    return applyPaused();
}

// A channel that is unpaused inside a paused group stays silent, since either reason is enough to
// hold the voices. The channel's own flag is left alone, so running this again once the group
// resumes lets it play.
ZVON_RESULT ChannelI::applyPaused()
{
    const bool effective = (m_nFlags & kFlagPaused) || groupPaused();
    const ZVON_RESULT result = forEachVoice([&](ChannelReal& voice) { return voice.setPaused(effective); });
    return m_nVoices ? result : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::getPaused(bool* paused) const
{
    if (!paused) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *paused = (m_nFlags & kFlagPaused) != 0;
    // Reports the channel's own flag, not a pause that comes from a group. The value is written
    // even when the result is an invalid handle.
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::setVolume(float volume)
{
    m_fVolume = std::clamp(volume, 0.0f, 1.0f);
    return applyVolume();
}

// Multiplies the channel's volume by those of the group, the fade and the sound group: 0.8 * 0.5 *
// 1.0 * 0.5 sends 0.2 to the voices. Muting sends 0 but leaves m_fVolume as it is, so unmuting
// needs no saved value. Must run again whenever one of the factors changes.
ZVON_RESULT ChannelI::applyVolume()
{
    const bool muted = m_bMuted || groupMuted();
    const SoundGroupI* soundGroup = getSoundGroup();
    const float gain = muted ? 0.0f
                             : m_fVolume * groupVolume() * m_fFadeGain * (soundGroup ? soundGroup->getVolume() : 1.0f);
    m_oState.m_fVolume = gain;
    m_oState.m_bMuted = muted;
    ZVON_RESULT result = forEachVoice([&](ChannelReal& voice) { return voice.setVolume(gain); });
    if (m_pTable && m_nVoices) {
        const ZVON_RESULT r = updatePosition();
        if (r != ZVON_OK && result == ZVON_OK) {
            result = r;
        }
    }
    return m_nVoices ? result : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::getVolume(float* volume) const
{
    return answer(volume, m_fVolume);
}

ZVON_RESULT ChannelI::setFrequency(float frequency)
{
    // Stored within voice 0's limits (100 Hz to 1,000,000 Hz on most voices; down to minus the
    // maximum where a voice plays backwards), so getFrequency answers what is played.
    if (m_nVoices > 0) {
        frequency = std::clamp(frequency, m_apVoices[0]->getMinFrequency(), m_apVoices[0]->getMaxFrequency());
    }
    m_fFrequency = frequency;
    return applyFrequency();
}

// The group's pitch is applied on the way out and not stored: 44100 Hz under an effective pitch of
// 2 sends 88200, while getFrequency still answers 44100. A change of pitch can therefore be
// applied repeatedly without piling up.
ZVON_RESULT ChannelI::applyFrequency()
{
    const float effective = m_fFrequency * (m_pGroup ? m_pGroup->getEffectivePitch() : 1.0f);
    m_oState.m_fFrequency = effective;
    const ZVON_RESULT result = forEachVoice([&](ChannelReal& voice) { return voice.setFrequency(effective); });
    return m_nVoices ? result : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::getFrequency(float* frequency) const
{
    return answer(frequency, m_fFrequency);
}

ZVON_RESULT ChannelI::setPan(float pan)
{
    m_fPan = std::clamp(pan, -1.0f, 1.0f);
    m_oState.m_fPan = m_fPan;
    // Setting a pan puts it in charge again in place of any routing set earlier.
    m_oState.m_nRouting = 0;
    const ZVON_RESULT result = forEachVoice([&](ChannelReal& voice) {
        // The voices of a sound split over several voices take its channels left to right.
        if (m_nVoices == 2) {
            return voice.setPan(&voice == m_apVoices[0] ? -1.0f : 1.0f, 0.0f);
        }
        return voice.setPan(m_fPan, 0.0f);
    });
    return m_nVoices ? result : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::getPan(float* pan) const
{
    return answer(pan, m_fPan);
}

ZVON_RESULT ChannelI::setMute(bool mute)
{
    m_bMuted = mute;
    return applyVolume();
}

ZVON_RESULT ChannelI::getMute(bool* mute) const
{
    return answer(mute, m_bMuted);
}

ZVON_RESULT ChannelI::setPriority(int priority)
{
    if (priority < 0 || priority > 256) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_nPriority = priority;
    // Comes after the store, because sortKey reads m_nPriority. Lower numbers sort first.
    m_pTable->sortChannel(this);
    return ZVON_OK;
}

ZVON_RESULT ChannelI::getPriority(int* priority) const
{
    return answer(priority, m_nPriority);
}

unsigned int ChannelI::sortKey() const
{
    // Louder sorts first among equal priorities; a silent channel is the first to lose its voice.
    float audibility = 0.0f;
    getAudibilityInternal(&audibility, false);
    // Each priority owns a band of 1001 keys, so loudness never outweighs priority. At priority
    // 128 an audibility of 0.25 gives 128128 + 1000 - 250 = 128878 and silence gives 129128, one
    // below 129129, the loudest key of priority 129. The clamp keeps the subtraction inside the
    // band.
    return unsigned(m_nPriority) * 1001u + 1000u - unsigned(int(std::clamp(audibility, 0.0f, 1.0f) * 1000.0f));
}

ZVON_RESULT ChannelI::setPosition(unsigned int position, ZVON_TIMEUNIT unit)
{
    if (m_nVoices == 0 || !m_pSound) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    const ZVON_RESULT result = forEachVoice([&](ChannelReal& voice) { return voice.setPosition(position, unit); });
    if (result == ZVON_OK) {
        // Points that were jumped over are not reported, and a jump backwards is not mistaken for
        // a loop.
        updateSyncPoints(true);
    }
    return result;
}

ZVON_RESULT ChannelI::getPosition(unsigned int* position, ZVON_TIMEUNIT unit) const
{
    if (!position) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // A song's order, row and pattern are the sequencer's (of a stream: where decoding is).
    if ((unit == ZVON_TIMEUNIT_MODORDER || unit == ZVON_TIMEUNIT_MODROW || unit == ZVON_TIMEUNIT_MODPATTERN) &&
        m_pSound && m_pSound->m_pCodec) {
        return m_pSound->m_pCodec->getPosition(position, unit);
    }
    // Voice 0 answers for all voices, here and in the other queries.
    return m_apVoices[0]->getPosition(position, unit);
}

ZVON_RESULT ChannelI::setLoopCount(int count)
{
    if (count < -1) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // The count is kept even without voices, though the result is then an invalid handle.
    m_nLoopCount = count;
    for (int i = 0; i < m_nVoices; ++i) {
        m_apVoices[i]->setLoopCount(count);
    }
    return m_nVoices ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT ChannelI::getLoopCount(int* count) const
{
    return answer(count, m_nLoopCount);
}

// Converts both ends to frames before touching a voice, so a unit that cannot be converted changes
// nothing.
ZVON_RESULT ChannelI::setLoopPoints(unsigned int start, ZVON_TIMEUNIT startUnit, unsigned int end,
                                    ZVON_TIMEUNIT endUnit)
{
    if (!m_pSound || m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    auto toFrames = [&](unsigned int value, ZVON_TIMEUNIT unit, unsigned int* frames) -> ZVON_RESULT {
        switch (unit) {
        case ZVON_TIMEUNIT_PCM: *frames = value; return ZVON_OK;
        // Uses the sound's default frequency, not the channel's current one: 500 ms at 44100 Hz is
        // frame 22050 whatever the playback speed.
        case ZVON_TIMEUNIT_MS:
            *frames = unsigned(double(value) / 1000.0 * double(m_pSound->m_fDefaultFrequency));
            return ZVON_OK;
        case ZVON_TIMEUNIT_PCMBYTES:
            return SoundI::getSamplesFromBytes(value, frames, m_pSound->m_nChannels, m_pSound->m_eFormat);
        default: return ZVON_ERR_FORMAT;
        }
    };
    unsigned int first = 0;
    unsigned int last = 0;
    ZVON_RESULT r = toFrames(start, startUnit, &first);
    if (r == ZVON_OK) {
        r = toFrames(end, endUnit, &last);
    }
    if (r != ZVON_OK) {
        return r;
    }
    if (first >= last) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // The end frame belongs to the loop, hence the + 1: 0 to 999 makes a length of 1000. As first
    // must be below last, the shortest loop is two frames.
    return forEachVoice([&](ChannelReal& voice) { return voice.setLoopPoints(first, last - first + 1); });
}

ZVON_RESULT ChannelI::setMode(ZVON_MODE mode)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    for (int i = 0; i < m_nVoices; ++i) {
        const ZVON_RESULT r = m_apVoices[i]->setMode(mode);
        if (r != ZVON_OK) {
            return r;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelI::getMode(ZVON_MODE* mode) const
{
    if (!mode) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    *mode = m_apVoices[0]->getMode();
    return ZVON_OK;
}

// One sounding voice is enough for true. The call is not const because a finished channel may
// start its end-delay hold or be moved to the end of the priority order here.
ZVON_RESULT ChannelI::isPlaying(bool* playing)
{
    if (!playing) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *playing = false;
    if (m_nVoices == 0 || (m_apVoices[0]->getFlags() & ChannelReal::kFlagStopped)) {
        return ZVON_OK;
    }
    for (int i = 0; i < m_nVoices; ++i) {
        bool voicePlaying = false;
        m_apVoices[i]->isPlaying(&voicePlaying, false);
        if (voicePlaying) {
            *playing = true;
            return ZVON_OK;
        }
    }
    if (m_nEndDelayMs > 0) {
        // Finished, but held as playing until the end delay has counted down.
        m_bEndDelayHolding = true;
        *playing = true;
        return ZVON_OK;
    }
    // A finished channel is the least important of all.
    if (m_oPriorityNode.getNext() != &m_oPriorityNode && m_oPriorityNode.getPriority() != 0xFFFFFFFFu && m_pTable) {
        m_pTable->sinkChannel(this);
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelI::isVirtual(bool* isVirtual) const
{
    if (!isVirtual) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *isVirtual = false;
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    return m_apVoices[0]->isVirtual(isVirtual);
}

ZVON_RESULT ChannelI::set3DAttributes(const ZVON_VECTOR* pos, const ZVON_VECTOR* vel)
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (!(m_apVoices[0]->getMode() & ZVON_MODE_3D)) {
        return ZVON_ERR_NO_EFFECT;
    }
    // Both vectors are checked before either is stored, so a bad velocity leaves the position
    // untouched too. A null vector means leave that value as it is. A NaN let through would differ
    // from itself and mark the channel as moved on every call.
    if (!isFiniteOrNull(pos) || !isFiniteOrNull(vel)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    auto differs = [](const ZVON_VECTOR& a, const ZVON_VECTOR& b) { return a.x != b.x || a.y != b.y || a.z != b.z; };
    if (pos) {
        if (differs(*pos, m_oState.m_oPosition)) {
            m_nFlags |= kFlagMoved;
        }
        m_oState.m_oPosition = *pos;
    }
    if (vel) {
        if (differs(*vel, m_oVelocity)) {
            m_nFlags |= kFlagMoved;
        }
        m_oVelocity = *vel;
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelI::get3DAttributes(ZVON_VECTOR* pos, ZVON_VECTOR* vel) const
{
    if (pos) {
        *pos = m_oState.m_oPosition;
    }
    if (vel) {
        *vel = m_oVelocity;
    }
    return ZVON_OK;
}

// Changes membership only: the list node and the group's count move together, since the count is
// kept apart from the list. Rewiring the voices and applying the new group's levels is left to
// setChannelGroup.
void ChannelI::joinGroup(ChannelGroupI* group)
{
    if (!group && m_pTable) {
        group = m_pTable->getMasterGroup();
    }
    if (m_pGroup) {
        m_oGroupNode.removeNode();
        m_pGroup->addChannelCount(-1);
    }
    m_pGroup = group;
    if (group) {
        m_oGroupNode.addAfter(group->getChannelHead());
        group->addChannelCount(1);
    }
}

// The old group is remembered before joining, because the voices must be moved from its target to
// the new one. The new group is kept even when there are no voices and the result is an invalid
// handle.
ZVON_RESULT ChannelI::setChannelGroup(ChannelGroupI* group)
{
    ChannelGroupI* old = m_pGroup;
    joinGroup(group);
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    DSPI* from = old ? old->getTarget() : nullptr;
    DSPI* to = m_pGroup ? m_pGroup->getTarget() : nullptr;
    m_oState.m_pGroupTarget = to;
    ZVON_RESULT result = forEachVoice([&](ChannelReal& voice) { return voice.moveChannelGroup(from, to); });
    // Gain, pause, pitch and occlusion all depend on the group, so each is worked out again. All
    // four run even if one fails, and the first failure is the one returned.
    const ZVON_RESULT rMute = applyVolume();
    const ZVON_RESULT rPause = applyPaused();
    const ZVON_RESULT rFrequency = applyFrequency();
    const ZVON_RESULT rOcclusion = applyOcclusion();
    for (ZVON_RESULT r : {rMute, rPause, rFrequency, rOcclusion}) {
        if (r != ZVON_OK && result == ZVON_OK) {
            result = r;
        }
    }
    return result;
}

ZVON_RESULT ChannelI::getDSPHead(DSPI** head) const
{
    if (!head) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    return m_apVoices[0]->getDSPHead(head);
}

ZVON_RESULT ChannelI::getSpectrum(float* spectrum, int count, int channel, int window) const
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    return m_apVoices[0]->getSpectrum(spectrum, count, channel, window);
}

ZVON_RESULT ChannelI::getWaveData(float* data, int count, int channel) const
{
    if (m_nVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    return m_apVoices[0]->getWaveData(data, count, channel);
}

ZVON_RESULT ChannelI::setCallback(ZVON_CHANNEL_CALLBACK callback)
{
    m_pfnCallback = callback;
    return ZVON_OK;
}

ZVON_RESULT ChannelI::callCallback(int type, void* data1, void* data2)
{
    return m_pfnCallback ? m_pfnCallback(getHandle(), type, data1, data2) : ZVON_OK;
}

// Reports the sync points passed since the last check, or with reseat only finds the place in the
// list. The offsets must be in ascending order, since the search and the walk both stop at the
// first point that lies ahead.
void ChannelI::updateSyncPoints(bool reseat)
{
    int count = 0;
    if (!m_pSound || m_nVoices == 0 || m_pSound->getNumSyncPoints(&count) != ZVON_OK || count == 0) {
        m_nNextSync = -1;
        return;
    }
    unsigned int position = 0;
    if (m_apVoices[0]->getPosition(&position, ZVON_TIMEUNIT_PCM) != ZVON_OK) {
        return;
    }
    auto offsetOf = [&](int index) {
        ZVON_SYNCPOINT* point = nullptr;
        // A point that cannot be read counts as offset 0, so it does not hold up the walk.
        return m_pSound->getSyncPoint(index, &point) == ZVON_OK && point ? point->m_nOffset : 0u;
    };
    if (reseat || m_nNextSync < 0) {
        // The first point not yet behind the position.
        m_nNextSync = count;
        for (int i = 0; i < count; ++i) {
            if (offsetOf(i) >= position) {
                m_nNextSync = i;
                break;
            }
        }
        m_nLastSyncPosition = position;
        if (reseat) {
            return;
        }
    }
    auto pass = [&](unsigned int upTo) {
        // A point exactly at the position is left for the next check, which matches the >= of the
        // search above, so it is reported once and not twice.
        while (m_nNextSync < count && offsetOf(m_nNextSync) < upTo) {
            callCallback(kCallbackSyncPoint, reinterpret_cast<void*>(intptr_t(m_nNextSync)), nullptr);
            ++m_nNextSync;
        }
    };
    // With points at 1000 and 5000, a last position of 4800 and a new one of 1200, the first pass
    // reports index 1, the index returns to 0 and the second pass reports index 0.
    if (position < m_nLastSyncPosition) {
        // Wrapped round a loop since the last check: the rest of the list, then from the start.
        pass(0xFFFFFFFFu);
        m_nNextSync = 0;
    }
    pass(position);
    m_nLastSyncPosition = position;
}

ChannelI::Info ChannelI::getInfo() const
{
    Info info;
    getChannelInfo(&info);
    return info;
}

// Takes the snapshot that resumeOnVoices puts back. Without voices the fields read from voice 0
// keep their defaults, the rest is still filled in, and the result says so.
ZVON_RESULT ChannelI::getChannelInfo(Info* info) const
{
    if (!info) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *info = Info();
    if (m_nVoices > 0) {
        ChannelReal* voice = m_apVoices[0];
        voice->getPosition(&info->nPosition, ZVON_TIMEUNIT_PCM);
        info->nMode = voice->getMode();
        info->nLoopStart = voice->getLoopStart();
        info->nLoopLength = voice->getLoopLength();
        info->pVoice = voice;
    }
    info->pLevels = m_oState.m_pLevels;
    info->pSound = m_pSound;
    info->pDSP = m_pSound ? nullptr : m_pDSP;
    info->nLoopCount = m_nLoopCount;
    info->bMuted = m_bMuted;
    info->bPaused = (m_nFlags & kFlagPaused) != 0;
    return m_nVoices > 0 ? ZVON_OK : ZVON_ERR_INVALID_HANDLE;
}

// Carries on playing after the channel has been given other voices, which must already be
// attached. play overwrites volume, frequency, priority and loop count with the defaults of the
// sound or unit, so they are saved first and restored afterwards.
ZVON_RESULT ChannelI::resumeOnVoices(const Info& info)
{
    SoundI* sound = m_pSound;
    const float volume = m_fVolume;
    const float frequency = m_fFrequency;
    const bool muted = m_bMuted;
    const int priority = m_nPriority;
    const int loopCount = m_nLoopCount;
    // The shared state (3D results, routing, clocks, levels array) stays as it was: play keeps
    // it without a reset.
    ZVON_RESULT r = m_pDSP ? play(m_pDSP, true, muted, false) : play(sound, true, muted, false);
    if (r != ZVON_OK) {
        return r;
    }
    m_nPriority = priority;
    m_fVolume = volume;
    m_fFrequency = frequency;
    setLoopCount(loopCount);
    applyFrequency();
    applyVolume();
    applyRouting();
    applyOcclusion();
    applyClocks();
    // The new voices start from the sound's defaults: put back what the caller changed since.
    for (int i = 0; i < m_nVoices; ++i) {
        ChannelReal* voice = m_apVoices[i];
        // A mode or loop length of 0 means the snapshot holds none, and the voice keeps what play
        // gave it.
        if (info.nMode != 0) {
            voice->setMode(info.nMode);
        }
        if (info.nLoopLength > 0) {
            voice->setLoopPoints(info.nLoopStart, info.nLoopLength);
        }
        voice->setPosition(info.nPosition, ZVON_TIMEUNIT_PCM);
    }
    // Sync points behind the position were reported before the move.
    updateSyncPoints(true);
    bool now = false;
    isVirtual(&now);
    callCallback(kCallbackVirtualSwap, now ? this : nullptr, nullptr);
    // The snapshot has to be asked, because play has set kFlagPaused on the channel in any case.
    if (info.bPaused) {
        return ZVON_OK;
    }
    // play has also set kFlagJustStarted, so this goes through the work of a first start,
    // including settling the levels on the new voices.
    r = setPaused(false);
    if (r == ZVON_OK && m_nVoices > 0) {
        r = update(0, false);
    }
    return r;
}

} // namespace ZVON
