// The public Sound handle: each call checks the handle and forwards to the engine's sound; every
// call but release and getOpenState refuses a sound that is not ready.
#include "ChannelTable.h"
#include "SoundGroupI.h"
#include "SoundI.h"
#include "SystemI.h"
#include "zvon.h"

namespace ZVON {

namespace {

// The one gate of the calls below. While a non-blocking open runs, the loader thread writes the
// sound's every field (format, length, name, mode, loop points, user data, system, the codec with
// its tags and song, the subsounds) and fills its sample: until the open has settled a call reads
// or writes none of it and answers ZVON_ERR_NOT_READY. An open that failed, or a stream whose data
// failed, stays not ready. Only release and getOpenState pass while the loader works.
ZVON_RESULT readySound(Sound* handle, SoundI** sound)
{
    const ZVON_RESULT checked = SoundI::validate(handle, sound);
    if (checked != ZVON_OK) {
        return checked;
    }
    // One load feeds both comparisons, so a loader finishing in between cannot give them different
    // values. kOpenReady and kOpenReadyToo both pass; every other state answers
    // ZVON_ERR_NOT_READY.
    const int state = (*sound)->m_nOpenState.load();
    return state == SoundI::kOpenReady || state == SoundI::kOpenReadyToo ? ZVON_OK : ZVON_ERR_NOT_READY;
}

} // namespace

// Expands to the gate and a final return, so it has to be the last statement of a method; the
// semicolon after the macro ends the return. It declares s and checked in the method's own scope,
// so it fits once per method and clashes with locals of those names. Commas in expr do no harm
// because they sit inside the call's parentheses.
#define ZVON_SOUND_CALL(expr)                                   \
    SoundI* s = nullptr;                                        \
    ZVON_RESULT checked = readySound(this, &s);                 \
    if (checked != ZVON_OK) {                                   \
        return checked;                                         \
    }                                                           \
    return s->expr

ZVON_RESULT Sound::release()
{
    // validate is used instead of readySound, since a sound that is loading or has failed must
    // still be releasable.
    SoundI* s = nullptr;
    const ZVON_RESULT checked = SoundI::validate(this, &s);
    if (checked != ZVON_OK) {
        return checked;
    }
    // No voice may read the sound's data once it is gone. A sound still loading plays nowhere,
    // and the loader thread may still be filling it in: its release stops its channels once the
    // load has settled.
    SystemI* system = s->m_nOpenState.load() == SoundI::kOpenLoading ? nullptr : s->m_pSystem;
    // The voices have to stop before release(true) runs. A null system, because the sound is
    // loading or has none, skips the lookup, and a system without a channel table skips stopSound.
    if (ChannelTable* table = system ? system->getChannelTable() : nullptr) {
        table->stopSound(s);
    }
    return s->release(true);
}

ZVON_RESULT Sound::getSystemObject(System** system)
{
    ZVON_SOUND_CALL(getSystemObject(system));
}

ZVON_RESULT Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                        unsigned int* len2)
{
    ZVON_SOUND_CALL(lock(offset, length, ptr1, ptr2, len1, len2));
}

ZVON_RESULT Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    ZVON_SOUND_CALL(unlock(ptr1, ptr2, len1, len2));
}

ZVON_RESULT Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    ZVON_SOUND_CALL(setDefaults(frequency, volume, pan, priority));
}

ZVON_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    ZVON_SOUND_CALL(getDefaults(frequency, volume, pan, priority));
}

ZVON_RESULT Sound::setVariations(float frequencyVar, float volumeVar, float panVar)
{
    ZVON_SOUND_CALL(setVariations(frequencyVar, volumeVar, panVar));
}

ZVON_RESULT Sound::getVariations(float* frequencyVar, float* volumeVar, float* panVar)
{
    ZVON_SOUND_CALL(getVariations(frequencyVar, volumeVar, panVar));
}

ZVON_RESULT Sound::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    ZVON_SOUND_CALL(set3DMinMaxDistance(minDistance, maxDistance));
}

ZVON_RESULT Sound::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    ZVON_SOUND_CALL(get3DMinMaxDistance(minDistance, maxDistance));
}

ZVON_RESULT Sound::getName(char* name, int nameLength)
{
    ZVON_SOUND_CALL(getName(name, nameLength));
}

ZVON_RESULT Sound::getLength(unsigned int* length, ZVON_TIMEUNIT unit)
{
    ZVON_SOUND_CALL(getLength(length, unit));
}

ZVON_RESULT Sound::getFormat(ZVON_SOUND_TYPE* type, ZVON_SOUND_FORMAT* format, int* channels, int* bits)
{
    ZVON_SOUND_CALL(getFormat(type, format, channels, bits));
}

ZVON_RESULT Sound::getNumSubSounds(int* numSubSounds)
{
    ZVON_SOUND_CALL(getNumSubSounds(numSubSounds));
}

ZVON_RESULT Sound::getNumTags(int* tags, int* updated)
{
    ZVON_SOUND_CALL(getNumTags(tags, updated));
}

ZVON_RESULT Sound::getTag(const char* name, int index, ZVON_TAG* tag)
{
    // Checked before the gate, so a null tag answers ZVON_ERR_INVALID_PARAM even when the handle
    // is invalid or the sound is not ready.
    if (!tag) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_SOUND_CALL(getTag(name, index, tag));
}

ZVON_RESULT Sound::getMusicNumChannels(int* numChannels)
{
    ZVON_SOUND_CALL(getMusicNumChannels(numChannels));
}

ZVON_RESULT Sound::setMusicChannelVolume(int channel, float volume)
{
    ZVON_SOUND_CALL(setMusicChannelVolume(channel, volume));
}

ZVON_RESULT Sound::getMusicChannelVolume(int channel, float* volume)
{
    ZVON_SOUND_CALL(getMusicChannelVolume(channel, volume));
}

ZVON_RESULT Sound::getOpenState(int* state, unsigned int* percentBuffered, bool* starving)
{
    // Skips the ready check: this is the call that reports progress while the sound loads, and the
    // gate would answer ZVON_ERR_NOT_READY instead of a state.
    SoundI* s = nullptr;
    const ZVON_RESULT checked = SoundI::validate(this, &s);
    if (checked != ZVON_OK) {
        return checked;
    }
    return s->getOpenState(state, percentBuffered, starving);
}

ZVON_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    // Written out instead of using ZVON_SOUND_CALL because the engine's call fills a SoundI
    // pointer, and a SoundI** cannot be passed as a Sound**.
    SoundI* s = nullptr;
    ZVON_RESULT checked = readySound(this, &s);
    if (checked != ZVON_OK) {
        return checked;
    }
    if (!subsound) {
        return ZVON_ERR_INVALID_PARAM;
    }
    SoundI* sub = nullptr;
    // sub starts as null and is stored whatever the result, so a failure that leaves it untouched
    // gives the caller null rather than an old pointer.
    ZVON_RESULT result = s->getSubSound(index, &sub);
    *subsound = sub;
    return result;
}

ZVON_RESULT Sound::setMode(ZVON_MODE mode)
{
    ZVON_SOUND_CALL(setMode(mode));
}

ZVON_RESULT Sound::getMode(ZVON_MODE* mode)
{
    ZVON_SOUND_CALL(getMode(mode));
}

ZVON_RESULT Sound::setLoopCount(int loopCount)
{
    ZVON_SOUND_CALL(setLoopCount(loopCount));
}

ZVON_RESULT Sound::getLoopCount(int* loopCount)
{
    ZVON_SOUND_CALL(getLoopCount(loopCount));
}

ZVON_RESULT Sound::setLoopPoints(unsigned int loopStart, ZVON_TIMEUNIT startUnit, unsigned int loopEnd,
                                 ZVON_TIMEUNIT endUnit)
{
    // fillSample resets the loop to the whole length during a load, so points set before the open
    // has settled would be lost; the gate refuses them instead.
    ZVON_SOUND_CALL(setLoopPoints(loopStart, startUnit, loopEnd, endUnit));
}

ZVON_RESULT Sound::getLoopPoints(unsigned int* loopStart, ZVON_TIMEUNIT startUnit, unsigned int* loopEnd,
                                 ZVON_TIMEUNIT endUnit)
{
    ZVON_SOUND_CALL(getLoopPoints(loopStart, startUnit, loopEnd, endUnit));
}

ZVON_RESULT Sound::setSoundGroup(SoundGroup* soundGroup)
{
    SoundI* s = nullptr;
    ZVON_RESULT r = readySound(this, &s);
    if (r != ZVON_OK) {
        return r;
    }
    SoundGroupI* group = nullptr;
    if (soundGroup) {
        r = SoundGroupI::validate(soundGroup, &group);
        if (r != ZVON_OK) {
            return r;
        }
        // A sound of one system put into a group of another answers ZVON_ERR_INVALID_PARAM and
        // keeps the group it had.
        if (group->getSystem() != s->m_pSystem) {
            return ZVON_ERR_INVALID_PARAM;
        }
    }
    // setSoundGroup and getSoundGroup both touch m_pSoundGroup under this one lock, shared by all
    // groups. It is taken after the checks, so a refused call does not hold it.
    std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
    // The master group is stored as null, just like a null argument, and getSoundGroup turns null
    // back into the master. A sound without a system has no master to compare with, hence the
    // inner test.
    s->m_pSoundGroup = group && group != (s->m_pSystem ? s->m_pSystem->getMasterSoundGroupI() : nullptr) ? group : nullptr;
    return ZVON_OK;
}

ZVON_RESULT Sound::getSoundGroup(SoundGroup** soundGroup)
{
    if (!soundGroup) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *soundGroup = nullptr;
    SoundI* s = nullptr;
    const ZVON_RESULT r = readySound(this, &s);
    if (r != ZVON_OK) {
        return r;
    }
    // Held while m_pSoundGroup is read twice, once for the test and once for the value, so a
    // setSoundGroup in between cannot change it. The result is null when the sound has neither a
    // group nor a system.
    std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
    *soundGroup = s->m_pSoundGroup ? s->m_pSoundGroup
                                   : (s->m_pSystem ? s->m_pSystem->getMasterSoundGroupI() : nullptr);
    return ZVON_OK;
}

ZVON_RESULT Sound::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    ZVON_SOUND_CALL(set3DConeSettings(insideAngle, outsideAngle, outsideVolume));
}

ZVON_RESULT Sound::get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume)
{
    ZVON_SOUND_CALL(get3DConeSettings(insideAngle, outsideAngle, outsideVolume));
}

ZVON_RESULT Sound::set3DCustomRolloff(ZVON_VECTOR* points, int numPoints)
{
    ZVON_SOUND_CALL(set3DCustomRolloff(points, numPoints));
}

ZVON_RESULT Sound::get3DCustomRolloff(ZVON_VECTOR** points, int* numPoints)
{
    ZVON_SOUND_CALL(get3DCustomRolloff(points, numPoints));
}

ZVON_RESULT Sound::setUserData(void* userData)
{
    // The loader writes this field from the create-info, so a value set before the open has
    // settled would be overwritten; the gate refuses it.
    ZVON_SOUND_CALL(setUserData(userData));
}

ZVON_RESULT Sound::getUserData(void** userData)
{
    ZVON_SOUND_CALL(getUserData(userData));
}

#undef ZVON_SOUND_CALL

} // namespace ZVON
