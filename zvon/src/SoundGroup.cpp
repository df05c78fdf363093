// The public SoundGroup handle: every call checks that the group belongs to a live system and
// forwards to the group, under the sound-list lock that guards groups and their sounds.
#include "MemPool.h"
#include "SoundGroupI.h"
#include "SystemI.h"
#include "zvon.h"

namespace ZVON {

namespace {
// Runs one call on a group handle and hands back its result. f receives the group by reference,
// already looked up by SoundGroupI::validate, so the methods below don't work on the raw handle
// themselves.
template <class F>
ZVON_RESULT withSoundGroup(SoundGroup* handle, F f)
{
    // Taken before the check and held until f returns, so that a release on another thread can't
    // free the group between the two. The mutex is recursive because relist, releaseInternal and
    // getNumPlaying take it again inside f.
    std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
    return withFound(&SoundGroupI::validate, handle, f);
}
} // namespace

ZVON_RESULT SoundGroup::release()
{
    return withSoundGroup(this, [](SoundGroupI& g) {
        const ZVON_RESULT r = g.releaseInternal(false);
        // The memory goes only after releaseInternal has moved the sounds away and unlinked the
        // group. If it refuses, as it does for the master group, the object stays alive and the
        // handle stays usable.
        if (r == ZVON_OK) {
            ZVON_Object_Free(&g);
        }
        return r;
    });
}

ZVON_RESULT SoundGroup::getSystemObject(System** system)
{
    // The lambda writes straight through this pointer, so null has to be turned away first.
    if (!system) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return withSoundGroup(this, [&](SoundGroupI& g) {
        *system = g.getSystem();
        return ZVON_OK;
    });
}

ZVON_RESULT SoundGroup::setMaxAudible(int maxAudible)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.setMaxAudible(maxAudible); });
}

ZVON_RESULT SoundGroup::getMaxAudible(int* maxAudible)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.getMaxAudible(maxAudible); });
}

ZVON_RESULT SoundGroup::setMaxAudibleBehavior(ZVON_SOUNDGROUP_BEHAVIOR behavior)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.setMaxAudibleBehavior(behavior); });
}

ZVON_RESULT SoundGroup::getMaxAudibleBehavior(ZVON_SOUNDGROUP_BEHAVIOR* behavior)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.getMaxAudibleBehavior(behavior); });
}

ZVON_RESULT SoundGroup::setMuteFadeSpeed(float seconds)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.setMuteFadeSpeed(seconds); });
}

ZVON_RESULT SoundGroup::getMuteFadeSpeed(float* seconds)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.getMuteFadeSpeed(seconds); });
}

ZVON_RESULT SoundGroup::setVolume(float volume)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.setVolume(volume); });
}

ZVON_RESULT SoundGroup::getVolume(float* volume)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.getVolume(volume); });
}

ZVON_RESULT SoundGroup::getNumPlaying(int* numPlaying)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.getNumPlaying(numPlaying); });
}

ZVON_RESULT SoundGroup::getName(char* name, int nameLength)
{
    return withSoundGroup(this, [&](SoundGroupI& g) { return g.getName(name, nameLength); });
}

ZVON_RESULT SoundGroup::stop()
{
    // Stops channels only; the group, its settings and the membership of its sounds stay as they
    // are.
    return withSoundGroup(this, [](SoundGroupI& g) { return g.stop(); });
}

} // namespace ZVON
