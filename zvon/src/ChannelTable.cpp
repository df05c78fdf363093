// Playing sounds: the channel and voice choice, stealing the least important channel when none
// is free, freeing finished channels, and the per-update swap that moves the most important
// virtual channels onto real voices.
#include "ChannelTable.h"

#include "ChannelGroupI.h"
#include "ChannelI.h"
#include "ChannelStream.h"
#include "DSPFilter.h"
#include "MemPool.h"
#include "OutputEmulated.h"
#include "OutputSoftware.h"
#include "Output.h"
#include "SoundGroupI.h"
#include "SoundI.h"
#include "Stream.h"
#include "SystemI.h"
#include "ZvonOS.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <new>

namespace ZVON {

ChannelTable::~ChannelTable() = default;

ZVON_RESULT ChannelTable::create(SystemI* system, int count, DSPI* masterTarget, ChannelTable** out)
{
    if (!system || !out || count < 0 || count > 4095) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    ChannelTable* table = ZVON_Object_Alloc(ChannelTable);
    if (!table) {
        return ZVON_ERR_MEMORY;
    }
    table->m_pSystem = system;
    table->m_pMaster = ZVON_Object_Alloc(ChannelGroupI);
    // A table of no channels has its master group only; every play finds no channel.
    if (count > 0) {
        table->m_pChannels = static_cast<ChannelI*>(ZVON_Memory_Calloc(int(sizeof(ChannelI)) * count));
    }
    if (!table->m_pMaster || (count > 0 && !table->m_pChannels)) {
        table->release();
        return ZVON_ERR_MEMORY;
    }
    table->m_pMaster->init(system, table, kMasterGroupName, nullptr, masterTarget);
    for (int i = 0; i < count; ++i) {
        ChannelI* channel = new (&table->m_pChannels[i]) ChannelI();
        ++table->m_nCount;
        channel->init(i, system, table);
        channel->m_oNode.addBefore(&table->m_oFreeHead);
        channel->joinGroup(table->m_pMaster);
    }
    *out = table;
    return ZVON_OK;
}

void ChannelTable::release()
{
    for (int i = 0; i < m_nCount; ++i) {
        if (m_pChannels[i].getVoiceCount() > 0) {
            m_pChannels[i].stopEx(ChannelI::kStopFree | ChannelI::kStopRestamp | ChannelI::kStopForgetCallback);
        }
    }
    if (m_pMaster) {
        m_pMaster->releaseInternal(true);
        m_pMaster->~ChannelGroupI();
        ZVON_Memory_FreeAndClear(m_pMaster);
    }
    for (int i = 0; i < m_nCount; ++i) {
        m_pChannels[i].~ChannelI();
    }
    ZVON_Memory_FreeAndClear(m_pChannels);
    m_nCount = 0;
    this->~ChannelTable();
    ZVON_Memory_Free(this);
}

ChannelI* ChannelTable::getChannel(int index) const
{
    return index >= 0 && index < m_nCount ? &m_pChannels[index] : nullptr;
}

bool ChannelTable::isVirtual(const ChannelI* channel)
{
    bool result = false;
    channel->isVirtual(&result);
    return result;
}

void ChannelTable::freeChannel(ChannelI* channel)
{
    channel->m_oNode.removeNode();
    channel->m_oNode.addBefore(&m_oFreeHead);
    channel->m_oPriorityNode.removeNode();
    channel->m_oPriorityNode.setPriority(0xFFFFFFFFu);
}

void ChannelTable::takeChannel(ChannelI* channel)
{
    channel->m_oNode.removeNode();
    channel->m_oNode.addBefore(&m_oUsedHead);
    channel->m_oPriorityNode.removeNode();
    channel->m_oPriorityNode.addAt(&m_oPriorityHead, &m_oPriorityHead, channel->sortKey());
}

void ChannelTable::sinkChannel(ChannelI* channel)
{
    if (channel->m_oPriorityNode.getNext() == &channel->m_oPriorityNode) {
        return;
    }
    channel->m_oPriorityNode.removeNode();
    channel->m_oPriorityNode.addAt(&m_oPriorityHead, &m_oPriorityHead, 0xFFFFFFFFu);
}

void ChannelTable::sortChannel(ChannelI* channel)
{
    // Only channels in use are ranked; a free channel stays out of the list.
    if (channel->m_oPriorityNode.getNext() == &channel->m_oPriorityNode) {
        return;
    }
    const unsigned int key = channel->sortKey();
    if (key == channel->m_oPriorityNode.getPriority()) {
        return;
    }
    channel->m_oPriorityNode.removeNode();
    channel->m_oPriorityNode.addAt(&m_oPriorityHead, &m_oPriorityHead, key);
}

ZVON_RESULT ChannelTable::stopSound(SoundI* sound)
{
    ZVON_RESULT result = ZVON_OK;
    for (LinkedListNode* n = m_oUsedHead.getNext(); n != &m_oUsedHead;) {
        LinkedListNode* next = n->getNext();
        ChannelI* channel = static_cast<ChannelI*>(n->getData());
        if (channel->getCurrentSound() == sound) {
            const ZVON_RESULT r = channel->stop();
            if (r != ZVON_OK && result == ZVON_OK) {
                result = r;
            }
        }
        n = next;
    }
    return result;
}

template <class Play>
ZVON_RESULT ChannelTable::playOn(ZVON_CHANNELINDEX index, SoundI* sound, ChannelI* given, Channel** out, Play play)
{
    ChannelI* channel = nullptr;
    ZVON_RESULT r = findChannel(index, sound, given, &channel);
    if (r == ZVON_OK) {
        r = play(channel);
        if (r != ZVON_OK) {
            channel->stopEx(ChannelI::kStopFree | ChannelI::kStopForgetCallback | ChannelI::kStopLeaveGroup |
                            ChannelI::kStopSyncFirst);
        }
    }
    if (r != ZVON_OK) {
        if (out) {
            *out = nullptr;
        }
        return r;
    }
    sortChannel(channel);
    if (!(index == ZVON_CHANNEL_REUSE && given == channel)) {
        channel->referenceStamp(true);
    }
    if (out) {
        *out = channel->getHandle();
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelTable::playSound(ZVON_CHANNELINDEX index, SoundI* sound, bool paused, Channel** out)
{
    ChannelI* given = nullptr;
    if (index == ZVON_CHANNEL_REUSE && out) {
        ChannelI::validate(*out, &given);  // an invalid handle simply names no channel
    }
    auto fail = [out](ZVON_RESULT r) {
        if (out) {
            *out = nullptr;
        }
        return r;
    };
    if (!sound) {
        return fail(ZVON_ERR_INVALID_PARAM);
    }
    if (sound->m_nOpenState.load() != SoundI::kOpenReady) {
        return fail(ZVON_ERR_NOT_READY);
    }
    // A sound without audio (a playlist's tags) has nothing a channel could play.
    if (sound->m_eFormat == ZVON_SOUND_FORMAT_NONE && sound->m_nChannels == 0 && sound->m_nNumSubSounds == 0) {
        return fail(ZVON_ERR_FORMAT);
    }
    // Nor has a sample only opened (described, its data never read): playing is not for it. One
    // pointed at its caller's memory holds its data from the start, and plays.
    if (!sound->isStream() && (sound->m_nMode & ZVON_MODE_OPEN_ONLY) &&
        !(sound->m_nMode & ZVON_MODE_OPEN_MEMORY_POINT)) {
        return fail(ZVON_ERR_UNSUPPORTED_FOR_OBJECT);
    }
    // A sound group at its limit of audible sounds fails the play, plays it muted, or gives it
    // the channel of its least audible sound.
    bool startMuted = false;
    {
        std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
        SoundGroupI* group = sound->m_pSoundGroup ? sound->m_pSoundGroup
                                                  : (sound->m_pParent ? sound->m_pParent->m_pSoundGroup : nullptr);
        int playing = 0;
        if (group && group->getMaxAudible() >= 0 && group->getNumPlaying(&playing) == ZVON_OK &&
            playing >= group->getMaxAudible()) {
            switch (group->getBehavior()) {
            case ZVON_SOUNDGROUP_BEHAVIOR_FAIL: return fail(ZVON_ERR_MAX_AUDIBLE);
            case ZVON_SOUNDGROUP_BEHAVIOR_MUTE: startMuted = true; break;
            case ZVON_SOUNDGROUP_BEHAVIOR_STEALLOWEST: {
                ChannelI* quietest = nullptr;
                float lowest = 9999.0f;
                for (LinkedListNode* n = m_oUsedHead.getNext(); n != &m_oUsedHead; n = n->getNext()) {
                    ChannelI* c = static_cast<ChannelI*>(n->getData());
                    float audibility = 0.0f;
                    if (c->getSoundGroup() == group && c->getAudibility(&audibility) == ZVON_OK &&
                        audibility < lowest) {
                        lowest = audibility;
                        quietest = c;
                    }
                }
                if (quietest) {
                    index = ZVON_CHANNELINDEX(quietest->getIndex());
                    given = nullptr;
                }
                break;
            }
            }
        }
    }
    return playOn(index, sound, given, out,
                  [&](ChannelI* channel) { return channel->play(sound, paused, startMuted); });
}

ZVON_RESULT ChannelTable::playDSP(ZVON_CHANNELINDEX index, DSPI* unit, bool paused, Channel** out)
{
    ChannelI* given = nullptr;
    if (index == ZVON_CHANNEL_REUSE && out) {
        ChannelI::validate(*out, &given);
    }
    auto fail = [out](ZVON_RESULT r) {
        if (out) {
            *out = nullptr;
        }
        return r;
    };
    if (!unit) {
        return fail(ZVON_ERR_INVALID_PARAM);
    }
    // A unit has one place in the graph: a new play takes it from the channel playing it.
    stopDSP(unit);
    return playOn(index, nullptr, given, out, [&](ChannelI* channel) { return channel->play(unit, paused, false); });
}

ZVON_RESULT ChannelTable::stopDSP(const DSPI* unit)
{
    for (int i = 0; i < m_nCount; ++i) {
        ChannelI& c = m_pChannels[i];
        if (c.getVoiceCount() > 0 && c.getCurrentDSP() == unit) {
            c.stopEx(ChannelI::kStopFree | ChannelI::kStopRestamp | ChannelI::kStopCallEnd | ChannelI::kStopLeaveGroup);
        }
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelTable::findChannel(ZVON_CHANNELINDEX index, SoundI* sound, ChannelI* given, ChannelI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // A stream has one ring: a new play takes over from the old one.
    if (sound && ((sound->m_nMode & ZVON_MODE_UNIQUE) || sound->isStream())) {
        stopSound(sound);
    }
    ChannelI* channel = nullptr;
    if (index == ZVON_CHANNEL_REUSE && given) {
        ChannelReal* first = given->getVoice(0);
        if (first && !(first->getFlags() & ChannelReal::kFlagStopped)) {
            given->stopEx(ChannelI::kStopLeaveGroup | ChannelI::kStopCallEnd);
            channel = given;
        } else {
            index = given->getIndex();
        }
    } else if (index == ZVON_CHANNEL_REUSE) {
        index = ZVON_CHANNEL_FREE;
    }
    if (!channel && index == ZVON_CHANNEL_FREE) {
        if (!m_oFreeHead.isEmpty()) {
            channel = static_cast<ChannelI*>(m_oFreeHead.getNext()->getData());
        } else if (m_oPriorityHead.isEmpty()) {
            return ZVON_ERR_VOICE_POOL_INDEX;
        } else {
            // The least important playing channel gives way.
            channel = static_cast<ChannelI*>(m_oPriorityHead.getPrev()->getData());
            channel->stopEx(ChannelI::kStopRestamp | ChannelI::kStopForgetCallback | ChannelI::kStopCallEnd |
                            ChannelI::kStopLeaveGroup);
        }
    } else if (!channel) {
        if (index < 0 || index >= m_nCount) {
            return ZVON_ERR_INVALID_PARAM;
        }
        channel = &m_pChannels[index];
        if (channel->getVoiceCount() > 0) {
            channel->stop();
        }
    }
    takeChannel(channel);
    ZVON_RESULT r = attachVoices(channel, sound);
    if (r != ZVON_OK) {
        freeChannel(channel);
        return r;
    }
    *out = channel;
    return ZVON_OK;
}

bool ChannelTable::needsDecodingUnit(const SoundI* sound)
{
    return sound && !sound->isStream() && (sound->m_nMode & ZVON_MODE_CREATE_COMPRESSED) &&
           (sound->m_eFormat == ZVON_SOUND_FORMAT_IMAADPCM || sound->m_eFormat == ZVON_SOUND_FORMAT_MPEG);
}

bool ChannelTable::hasDecodingUnit(const SoundI* sound) const
{
    return !needsDecodingUnit(sound) || m_pSystem->areAnyDSPCodecsFree(sound->m_eFormat) == ZVON_OK;
}

int ChannelTable::voicesNeeded(const SoundI*)
{
    // A software voice mixes up to 16 channels through its level matrix, and no sound has more
    // (creation refuses them), so a sample, a stream's ring and a unit each need one voice.
    return 1;
}

int ChannelTable::voicesHeld(const ChannelI* channel)
{
    const ChannelReal* first = channel->getVoice(0);
    if (first && first->isStream()) {
        return static_cast<const ChannelStream*>(first)->getSubVoiceCount();
    }
    return channel->getVoiceCount();
}

int ChannelTable::kindOfSound(const SoundI* sound) const
{
    // Only a sound not asked for in software goes to the output's own voices, and only when the
    // output has some.
    const Output* output = m_pSystem->getOutput();
    if (sound && !(sound->m_nMode & ZVON_MODE_SOFTWARE) && output && output->m_nHardwareTotal > 0) {
        if (output->m_pChannelPool == output->m_pChannelPool3D) {
            return kKindHardware3D;
        }
        return (sound->m_nMode & ZVON_MODE_3D) ? kKindHardware3D : kKindHardware2D;
    }
    return kKindSoftware;
}

int ChannelTable::kindOfChannel(const ChannelI* channel) const
{
    const ChannelReal* voice = channel->getVoice(0);
    if (voice && voice->isStream()) {
        voice = static_cast<const ChannelStream*>(voice)->getSubVoice(0);
    }
    const Output* output = m_pSystem->getOutput();
    const ChannelPool* pool = voice ? voice->getPool() : nullptr;
    if (!pool || !output || (pool != output->m_pChannelPool && pool != output->m_pChannelPool3D)) {
        return kKindSoftware;
    }
    return (pool == output->m_pChannelPool3D || output->m_pChannelPool == output->m_pChannelPool3D)
        ? kKindHardware3D
        : kKindHardware2D;
}

bool ChannelTable::mayTake(const ChannelI* owner, const SoundI* candidate, bool unitFree) const
{
    if (unitFree) {
        return true;
    }
    // Without a free decoding unit only a channel that holds one of the same format helps.
    const SoundI* playing = owner->getCurrentSound();
    return playing && needsDecodingUnit(playing) && playing->m_eFormat == candidate->m_eFormat;
}

ZVON_RESULT ChannelTable::attachVoices(ChannelI* channel, SoundI* sound)
{
    channel->detachVoices();
    ChannelReal* voices[ChannelI::kMaxVoices] = {};
    const int needed = voicesNeeded(sound);
    int found = 0;
    OutputSoftware* software = m_pSystem->getSoftwareOutput();
    // A unit plays on 2D software voices.
    const ZVON_MODE mode = sound ? sound->m_nMode : ZVON_MODE(ZVON_MODE_2D | ZVON_MODE_SOFTWARE);
    const int sourceChannels = sound ? sound->m_nChannels : 1;
    bool real = false;
    // A compressed sample needs a decoding unit as well as a voice: without one it plays virtually.
    if (software && hasDecodingUnit(sound) &&
        software->getFreeChannel(mode, voices, needed, sourceChannels, &found, false) == ZVON_OK && found == needed) {
        real = true;
    } else {
        OutputEmulated* emulated = m_pSystem->getEmulatedOutput();
        if (!emulated) {
            return ZVON_ERR_VOICE_POOL_INDEX;
        }
        found = 0;
        const ZVON_RESULT r = emulated->getFreeChannel(mode, voices, 1, sourceChannels, &found, false);
        if (r != ZVON_OK) {
            return r;
        }
        if (found != 1) {
            return ZVON_ERR_VOICE_POOL_INDEX;
        }
    }
    channel->setVirtualAtStart(!real);
    if (real) {
        attachRealVoices(channel, sound, voices, found);
    } else {
        channel->attachVoice(0, voices[0]);
    }
    return ZVON_OK;
}

void ChannelTable::attachRealVoices(ChannelI* channel, SoundI* sound, ChannelReal* const* voices, int count)
{
    // A stream plays through its own stream voice, which lends the mixer's voices its ring.
    ChannelStream* streamVoice = sound && sound->isStream() ? static_cast<Stream*>(sound)->getStreamChannel() : nullptr;
    if (streamVoice) {
        streamVoice->setSubVoices(voices, count);
        channel->attachVoice(0, streamVoice);
        return;
    }
    for (int i = 0; i < count; ++i) {
        channel->attachVoice(i, voices[i]);
    }
}

ZVON_RESULT ChannelTable::updateChannels()
{
    // A non-real-time output's time is the audio it has mixed, so a render's updates see the
    // same elapsed times however fast the machine runs.
    const Output* output = m_pSystem->getOutput();
    const ZVON_OUTPUTTYPE type = output ? output->getDescription().type : ZVON_OUTPUTTYPE_AUTODETECT;
    if ((type == ZVON_OUTPUTTYPE_NOSOUND_NRT || type == ZVON_OUTPUTTYPE_WAVWRITER_NRT) && m_pSystem->getMixerRate() > 0) {
        const uint64_t mixedMs = m_pSystem->getDSPClockFrames() * 1000u / uint64_t(m_pSystem->getMixerRate());
        const uint64_t elapsed = (m_bClockSeen && mixedMs >= m_nLastClockMs) ? mixedMs - m_nLastClockMs : 0;
        m_nLastClockMs = mixedMs;
        m_bClockSeen = true;
        return updateChannels(int(elapsed > 0x7FFFFFFF ? 0x7FFFFFFF : elapsed));
    }
    uint64_t now = 0;
    ZVON_OS_Time_GetMs(&now);
    // A clock that went backwards (or the first call) counts as no time.
    const uint64_t elapsed = (m_nLastUpdateMs && now >= m_nLastUpdateMs) ? now - m_nLastUpdateMs : 0;
    m_nLastUpdateMs = now;
    return updateChannels(int(elapsed > 0x7FFFFFFF ? 0x7FFFFFFF : elapsed));
}

ZVON_RESULT ChannelTable::updateChannels(int elapsedMs)
{
    updateSoundGroups(elapsedMs);
    ZVON_RESULT result = ZVON_OK;
    for (LinkedListNode* n = m_oUsedHead.getNext(); n != &m_oUsedHead;) {
        LinkedListNode* next = n->getNext();
        ChannelI* channel = static_cast<ChannelI*>(n->getData());
        bool playing = false;
        channel->isPlaying(&playing);
        if (playing) {
            const ZVON_RESULT r = channel->update(elapsedMs, false);
            if (r != ZVON_OK && result == ZVON_OK) {
                result = r;
            }
            channel->isPlaying(&playing);
        }
        if (!playing) {
            channel->stopEx(ChannelI::kStopFinished);
        }
        n = next;
    }
    if (result != ZVON_OK) {
        return result;
    }
    return swapVirtualVoices();
}

ZVON_RESULT ChannelTable::swapVirtualVoices()
{
    OutputEmulated* emulated = m_pSystem->getEmulatedOutput();
    OutputSoftware* software = m_pSystem->getSoftwareOutput();
    if (!emulated || !software) {
        return ZVON_OK;
    }
    // Two walks meet: one goes down the priority list from the most important channel to the
    // virtual ones worth a voice, and for each kind of voice one goes up from the least
    // important channel taking real voices. A kind's cursor stands where its walk last took a
    // channel (null: not yet used, start at the tail). When the downward walk comes to a
    // channel a cursor stands on, every channel below it matters less: the swap is over.
    const LinkedListNode* head = &m_oPriorityHead;
    LinkedListNode* cursors[kVoiceKinds] = {};
    LinkedListNode* walk = &m_oPriorityHead;
    for (int round = 0; round < m_nCount; ++round) {
        ChannelI* candidate = nullptr;
        for (LinkedListNode* n = walk->getNext(); n != head; n = n->getNext()) {
            ChannelI* c = static_cast<ChannelI*>(n->getData());
            if (c->getVoiceCount() > 0 && !(c->getFlags() & ChannelI::kFlagKeepVirtual) && isVirtual(c)) {
                candidate = c;
                break;
            }
        }
        if (!candidate) {
            return ZVON_OK;
        }
        LinkedListNode* at = &candidate->m_oPriorityNode;
        if (std::find(std::begin(cursors), std::end(cursors), at) != std::end(cursors)) {
            return ZVON_OK;
        }
        SoundI* sound = candidate->getCurrentSound();
        const ZVON_MODE mode = sound ? sound->m_nMode : ZVON_MODE(ZVON_MODE_2D | ZVON_MODE_SOFTWARE);
        const int sourceChannels = sound ? sound->m_nChannels : 1;
        const int needed = voicesNeeded(sound);
        const int kind = kindOfSound(sound);
        ChannelReal* voices[ChannelI::kMaxVoices] = {};
        int found = 0;
        // A compressed sample asks for voices only while a decoding unit of its format is free.
        const bool unitFree = hasDecodingUnit(sound);
        if (unitFree) {
            software->getFreeChannel(mode, voices, needed, sourceChannels, &found, false);
        }
        if (found < needed) {
            ChannelI* taken[ChannelI::kMaxVoices] = {};
            int takenCount = 0;
            int freed = 0;
            bool reachedCandidate = false;
            bool formatRefused = false;
            for (LinkedListNode* n = cursors[kind] ? cursors[kind] : m_oPriorityHead.getPrev();
                 n != head && freed < needed; n = n->getPrev()) {
                ChannelI* c = static_cast<ChannelI*>(n->getData());
                if (c == candidate) {
                    candidate->setVirtualAtStart(false);
                    reachedCandidate = true;
                    break;
                }
                if (c->getVoiceCount() == 0) {
                    continue;
                }
                if (isVirtual(c)) {
                    c->setVirtualAtStart(false);
                    continue;
                }
                if (kindOfChannel(c) != kind) {
                    continue;
                }
                if (!mayTake(c, sound, unitFree)) {
                    formatRefused = true;
                    continue;
                }
                taken[takenCount++] = c;
                freed += std::max(1, voicesHeld(c));
                cursors[kind] = n;
            }
            if (reachedCandidate || freed < needed) {
                if (formatRefused && takenCount == 0) {
                    // Only the decoding-unit rule kept this channel virtual: the less important
                    // channels may still take the voices it could not, so the walk goes on.
                    walk = at;
                    continue;
                }
                // No less important channel of the kind gives way.
                return ZVON_OK;
            }
            // The taken channels give up their voices and go on silently from where they were.
            ChannelI::Info infos[ChannelI::kMaxVoices];
            for (int i = 0; i < takenCount; ++i) {
                infos[i] = taken[i]->getInfo();
                taken[i]->stopEx(0);
            }
            found = 0;
            const ZVON_RESULT got = software->getFreeChannel(mode, voices, needed, sourceChannels, &found, false);
            for (int i = 0; i < takenCount; ++i) {
                const SoundI* playing = infos[i].pSound;
                const ZVON_MODE takenMode = playing ? playing->m_nMode : ZVON_MODE(ZVON_MODE_2D | ZVON_MODE_SOFTWARE);
                ChannelReal* virtualVoice = nullptr;
                int one = 0;
                const ZVON_RESULT r = emulated->getFreeChannel(takenMode, &virtualVoice, 1, 1, &one, false);
                if (r != ZVON_OK || one != 1) {
                    return r != ZVON_OK ? r : ZVON_ERR_VOICE_POOL_INDEX;
                }
                taken[i]->detachVoices();
                taken[i]->attachVoice(0, virtualVoice);
                const ZVON_RESULT resumed = taken[i]->resumeOnVoices(infos[i]);
                if (resumed != ZVON_OK) {
                    return resumed;
                }
            }
            if (got != ZVON_OK || found < needed) {
                return ZVON_OK;
            }
        }
        const ChannelI::Info info = candidate->getInfo();
        candidate->stopEx(0);
        candidate->detachVoices();
        attachRealVoices(candidate, sound, voices, found);
        candidate->setVirtualAtStart(false);
        const ZVON_RESULT r = candidate->resumeOnVoices(info);
        if (r != ZVON_OK) {
            return r;
        }
        walk = at;
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelTable::moveToVirtual(ChannelI* channel)
{
    OutputEmulated* emulated = m_pSystem->getEmulatedOutput();
    if (!emulated) {
        return ZVON_ERR_VOICE_POOL_INDEX;
    }
    SoundI* sound = channel->getCurrentSound();
    const ZVON_MODE mode = sound ? sound->m_nMode : ZVON_MODE(ZVON_MODE_2D | ZVON_MODE_SOFTWARE);
    ChannelReal* virtualVoice = nullptr;
    int got = 0;
    const ZVON_RESULT r = emulated->getFreeChannel(mode, &virtualVoice, 1, 1, &got, false);
    if (r != ZVON_OK || got != 1) {
        return r != ZVON_OK ? r : ZVON_ERR_VOICE_POOL_INDEX;
    }
    const ChannelI::Info info = channel->getInfo();
    channel->stopEx(0);
    channel->detachVoices();
    channel->attachVoice(0, virtualVoice);
    return channel->resumeOnVoices(info);
}

void ChannelTable::updateSoundGroups(int elapsedMs)
{
    std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
    LinkedListNode* limited = m_pSystem->getLimitedSoundGroups();
    bool anyPlaying = false;
    for (LinkedListNode* n = limited->getNext(); n != limited; n = n->getNext()) {
        SoundGroupI* group = static_cast<SoundGroupI*>(n->getData());
        group->clearAudibleCount();
        int playing = 0;
        if (group->getBehavior() == ZVON_SOUNDGROUP_BEHAVIOR_MUTE && group->getNumPlaying(&playing) == ZVON_OK &&
            playing > 0) {
            anyPlaying = true;
        }
    }
    if (!anyPlaying) {
        return;
    }
    // Most important first: the first `limit` channels of a group are heard, the rest fade out.
    for (LinkedListNode* n = m_oPriorityHead.getNext(); n != &m_oPriorityHead; n = n->getNext()) {
        ChannelI* channel = static_cast<ChannelI*>(n->getData());
        SoundGroupI* group = channel->getSoundGroup();
        if (!group || group->getMaxAudible() < 0 || group->getBehavior() != ZVON_SOUNDGROUP_BEHAVIOR_MUTE ||
            channel->getVoiceCount() == 0) {
            continue;
        }
        channel->setFadeTarget(group->addAudible() > group->getMaxAudible() ? 0.0f : 1.0f);
        const float target = channel->getFadeTarget();
        float gain = channel->getFadeGain();
        if (gain == target) {
            continue;
        }
        if (group->getFadeSeconds() < 0.001f) {
            gain = target;
        } else {
            const float step = float(elapsedMs) / (group->getFadeSeconds() * 1000.0f);
            gain = gain < target ? std::min(target, gain + step) : std::max(target, gain - step);
        }
        channel->setFadeGain(gain);
        channel->applyVolume();
    }
}

int ChannelTable::getChannelsPlaying() const
{
    return m_oUsedHead.count();
}

ZVON_RESULT ChannelTable::createChannelGroup(const char* name, ChannelGroupI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    DSPI* unit = nullptr;
    if (m_pMaster->getTarget()) {
        ZVON_RESULT r = m_pSystem->createDSPByType(1, &unit);
        if (r != ZVON_OK) {
            return r;
        }
        unit->setActive(true);
    }
    ChannelGroupI* group = ZVON_Object_Alloc(ChannelGroupI);
    if (!group) {
        if (unit) {
            unit->release(true);
        }
        return ZVON_ERR_MEMORY;
    }
    group->init(m_pSystem, this, name, unit, m_pMaster->getTarget());
    const ZVON_RESULT r = m_pMaster->addGroup(group);
    if (r != ZVON_OK) {
        group->releaseInternal(false);
        return r;
    }
    *out = group;
    return ZVON_OK;
}

namespace {

ChannelGroupI* findBelow(const ChannelGroupI* root, const ChannelGroup* handle)
{
    for (int i = 0; i < root->getNumGroups(); ++i) {
        ChannelGroupI* child = root->getGroup(i);
        if (static_cast<const ChannelGroup*>(child) == handle) {
            return child;
        }
        if (ChannelGroupI* below = findBelow(child, handle)) {
            return below;
        }
    }
    return nullptr;
}

} // namespace

ChannelGroupI* ChannelTable::findGroup(const ChannelGroup* handle) const
{
    // Only groups found in the tree are real: the handle may be stale, so it is compared with
    // the live groups and never cast down or dereferenced.
    if (!m_pMaster || !handle) {
        return nullptr;
    }
    if (static_cast<const ChannelGroup*>(m_pMaster) == handle) {
        return m_pMaster;
    }
    return findBelow(m_pMaster, handle);
}

void ChannelTable::forgetGroup(ChannelGroupI* group)
{
    if (group && group != m_pMaster) {
        group->~ChannelGroupI();
        ZVON_Memory_Free(group);
    }
}

} // namespace ZVON
