// A sound group behind the public SoundGroup handle: sounds that share a volume and a limit on
// how many of them are heard at once. The system keeps its groups in two lists, those with a
// limit in force and the others, and the library-wide sound-list lock guards both lists,
// every system's sound list and every sound's membership.
#pragma once

#include "LinkedListNode.h"
#include "zvon.h"

#include <mutex>

namespace ZVON {

class ChannelI;
class SystemI;

class SoundGroupI : public SoundGroup {
public:
    static constexpr int kNameLength = 64;
    static constexpr const char* kMasterName = "ZVON master group";

    SoundGroupI() = default;
    SoundGroupI(const SoundGroupI&) = delete;
    SoundGroupI& operator=(const SoundGroupI&) = delete;

    // The lock of every system's sound list, sound-group lists and group memberships.
    static std::recursive_mutex& getSoundListLock();
    // ZVON_ERR_INVALID_HANDLE unless the handle is a group of a live system.
    static ZVON_RESULT validate(SoundGroup* handle, SoundGroupI** out);

    void init(SystemI* system, const char* name);
    // The group leaves its system's lists; its sounds move to the master group. The master group
    // itself is released only with its system (internal true).
    ZVON_RESULT releaseInternal(bool internal);

    // -1: no limit.
    ZVON_RESULT setMaxAudible(int max);
    ZVON_RESULT getMaxAudible(int* max) const;
    ZVON_RESULT setMaxAudibleBehavior(ZVON_SOUNDGROUP_BEHAVIOR behavior);
    ZVON_RESULT getMaxAudibleBehavior(ZVON_SOUNDGROUP_BEHAVIOR* behavior) const;
    // Seconds a channel muted beyond the limit takes to fade out (and back in).
    ZVON_RESULT setMuteFadeSpeed(float seconds);
    ZVON_RESULT getMuteFadeSpeed(float* seconds) const;
    ZVON_RESULT setVolume(float volume);
    ZVON_RESULT getVolume(float* volume) const;
    float getVolume() const { return m_fVolume; }
    // The sum of the play counts of the group's sounds.
    ZVON_RESULT getNumPlaying(int* count) const;
    ZVON_RESULT getName(char* name, int length) const;
    // Channels of the group's sounds are stopped.
    ZVON_RESULT stop();

    int getMaxAudible() const { return m_nMaxAudible; }
    ZVON_SOUNDGROUP_BEHAVIOR getBehavior() const { return m_eBehavior; }
    float getFadeSeconds() const { return m_fFadeSeconds; }
    SystemI* getSystem() const { return m_pSystem; }
    void clearAudibleCount() { m_nAudibleCount = 0; }
    int addAudible() { return ++m_nAudibleCount; }

    LinkedListNode m_oNode;   // in the system's limited or other list; data = this

private:
    // Moves the group to the list its limit belongs in (under the lock).
    void relist();
    ZVON_RESULT reapplyVolumes();
    // Applies one channel call to every playing channel of the group; the first failure is
    // returned, the rest still run.
    ZVON_RESULT forEachPlayingChannel(ZVON_RESULT (ChannelI::*apply)());

    SystemI* m_pSystem = nullptr;   // borrowed
    char m_szName[kNameLength] = {};
    int m_nMaxAudible = -1;
    ZVON_SOUNDGROUP_BEHAVIOR m_eBehavior = ZVON_SOUNDGROUP_BEHAVIOR_FAIL;
    int m_nAudibleCount = 0;        // counted by the system's group update
    float m_fFadeSeconds = 0.0f;
    float m_fVolume = 1.0f;         // 0..1
};

} // namespace ZVON
