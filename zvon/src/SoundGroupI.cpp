// Sound groups: the library-wide sound-list lock, limits and behaviours, the group's volume
// re-applied to the channels of its sounds, and the play count of its sounds.
#include "SoundGroupI.h"

#include "ChannelI.h"
#include "ChannelTable.h"
#include "SoundI.h"
#include "SystemI.h"
#include "ZvonString.h"

#include <algorithm>

namespace ZVON {

std::recursive_mutex& SoundGroupI::getSoundListLock()
{
    // A function-local static is created at the first call, and C++ makes that creation
    // thread-safe, so the lock is ready even for code that runs during static initialisation.
    static std::recursive_mutex s_oLock;
    return s_oLock;
}

// Takes no lock in its own body. The answer holds only while the caller keeps the sound-list lock,
// as withSoundGroup does, since otherwise the group could be released right after the check.
ZVON_RESULT SoundGroupI::validate(SoundGroup* handle, SoundGroupI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    if (!handle) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // Only groups found in a live system's lists are real: the handle is compared first.
    if (!SystemI::anySystem([&](SystemI& system) { return system.ownsSoundGroup(handle); })) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    *out = static_cast<SoundGroupI*>(handle);
    return ZVON_OK;
}

void SoundGroupI::init(SystemI* system, const char* name)
{
    m_pSystem = system;
    m_oNode.setData(this);
    // Without a name the buffer keeps its zeroed state, an empty string. A longer name is cut to
    // 63 characters and the terminator.
    if (name) {
        ZVON_strncpy(m_szName, name, kNameLength - 1);
        m_szName[kNameLength - 1] = '\0';
    }
}

void SoundGroupI::relist()
{
    std::lock_guard<std::recursive_mutex> lock(getSoundListLock());
    // A group that was not yet given a system, or was already released, has no lists to be in.
    if (!m_pSystem) {
        return;
    }
    // The node can be in one list at a time, so it leaves the old list before joining the new one.
    // A limit of 0 still counts as a limit; only -1 puts the group among the others.
    m_oNode.removeNode();
    m_oNode.addBefore(m_nMaxAudible >= 0 ? m_pSystem->getLimitedSoundGroups() : m_pSystem->getOtherSoundGroups());
}

ZVON_RESULT SoundGroupI::releaseInternal(bool internal)
{
    if (!m_pSystem) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    SoundGroupI* master = m_pSystem->getMasterSoundGroupI();
    if (this == master && !internal) {
        return ZVON_ERR_INVALID_PARAM;  // the master group lives as long as its system
    }
    {
        std::lock_guard<std::recursive_mutex> lock(getSoundListLock());
        // Sounds must not keep a pointer to a group that is about to be freed. They go to the
        // master group, or to no group when the master itself is released with its system.
        m_pSystem->forEachSound([&](SoundI& sound) {
            if (sound.m_pSoundGroup == this) {
                sound.m_pSoundGroup = this == master ? nullptr : master;
            }
        });
        m_oNode.removeNode();
    }
    // Cleared last, because the steps above need the system. A second release then ends at the
    // first test.
    m_pSystem = nullptr;
    return ZVON_OK;
}

ZVON_RESULT SoundGroupI::setMaxAudible(int max)
{
    if (max < -1) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // The limit is stored before relist, which chooses the list by it.
    m_nMaxAudible = max;
    relist();
    return ZVON_OK;
}

ZVON_RESULT SoundGroupI::getMaxAudible(int* max) const
{
    return answer(max, m_nMaxAudible);
}

ZVON_RESULT SoundGroupI::setMaxAudibleBehavior(ZVON_SOUNDGROUP_BEHAVIOR behavior)
{
    // The range test relies on FAIL and STEALLOWEST being the first and last values of the
    // enumeration; a new behaviour has to lie between them.
    return setChecked(behavior >= ZVON_SOUNDGROUP_BEHAVIOR_FAIL && behavior <= ZVON_SOUNDGROUP_BEHAVIOR_STEALLOWEST,
                      m_eBehavior, behavior);
}

ZVON_RESULT SoundGroupI::getMaxAudibleBehavior(ZVON_SOUNDGROUP_BEHAVIOR* behavior) const
{
    return answer(behavior, m_eBehavior);
}

ZVON_RESULT SoundGroupI::setMuteFadeSpeed(float seconds)
{
    return setChecked(seconds >= 0.0f, m_fFadeSeconds, seconds);
}

ZVON_RESULT SoundGroupI::getMuteFadeSpeed(float* seconds) const
{
    return answer(seconds, m_fFadeSeconds);
}

ZVON_RESULT SoundGroupI::setVolume(float volume)
{
    // Out-of-range volumes are clamped, not refused: 1.5 is stored as 1. Channels already playing
    // hear the change through reapplyVolumes.
    m_fVolume = std::clamp(volume, 0.0f, 1.0f);
    return reapplyVolumes();
}

ZVON_RESULT SoundGroupI::getVolume(float* volume) const
{
    return answer(volume, m_fVolume);
}

ZVON_RESULT SoundGroupI::reapplyVolumes()
{
    return forEachPlayingChannel(&ChannelI::applyVolume);
}

ZVON_RESULT SoundGroupI::forEachPlayingChannel(ZVON_RESULT (ChannelI::*apply)())
{
    // With no system or no channel table nothing can be playing, so there is nothing to do and no
    // error.
    ChannelTable* table = m_pSystem ? m_pSystem->getChannelTable() : nullptr;
    if (!table) {
        return ZVON_OK;
    }
    ZVON_RESULT result = ZVON_OK;
    for (int i = 0; i < table->getCount(); ++i) {
        ChannelI* channel = table->getChannel(i);
        if (channel->getVoiceCount() > 0 && channel->getSoundGroup() == this) {
            const ZVON_RESULT r = (channel->*apply)();
            // Keeps the first failure while the loop goes on, so one bad channel doesn't leave the
            // rest without the call.
            if (r != ZVON_OK && result == ZVON_OK) {
                result = r;
            }
        }
    }
    return result;
}

ZVON_RESULT SoundGroupI::getNumPlaying(int* count) const
{
    if (!count) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *count = 0;
    if (!m_pSystem) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    std::lock_guard<std::recursive_mutex> lock(getSoundListLock());
    const SoundGroupI* master = m_pSystem->getMasterSoundGroupI();
    m_pSystem->forEachSound([&](SoundI& sound) {
        // A sound without a group counts for the master group.
        const SoundGroupI* group = sound.m_pSoundGroup ? sound.m_pSoundGroup : master;
        if (group != this) {
            return;
        }
        *count += sound.m_nPlayingCount;
        for (int i = 0; i < sound.m_nNumSubSounds; ++i) {
            const SoundI* sub = sound.m_apSubSounds ? sound.m_apSubSounds[i] : nullptr;
            // A subsound without a group of its own counts with its parent's group; one that has a
            // group is left out here. With a parent count of 1 and two such subsounds at 2 and 0,
            // this sound adds 3.
            if (sub && sub != &sound && !sub->m_pSoundGroup) {
                *count += sub->m_nPlayingCount;
            }
        }
    });
    return ZVON_OK;
}

ZVON_RESULT SoundGroupI::getName(char* name, int length) const
{
    if (!name || length <= 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // A name that doesn't fit is cut: a length of 5 yields four characters and the terminator.
    ZVON_strncpy(name, m_szName, length - 1);
    name[length - 1] = '\0';
    return ZVON_OK;
}

ZVON_RESULT SoundGroupI::stop()
{
    return forEachPlayingChannel(&ChannelI::stop);
}

} // namespace ZVON
