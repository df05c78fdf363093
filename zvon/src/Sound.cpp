// The public Sound handle, forwarding to the engine's internal object of the same role.
// Until the system object exists, calls that need it answer ZVON_ERR_UNINITIALISED.
#include "zvon.h"

namespace ZVON {

ZVON_RESULT Sound::release()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getSystemObject(System**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::lock(unsigned int, unsigned int, void**, void**, unsigned int*, unsigned int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::unlock(void*, void*, unsigned int, unsigned int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::setDefaults(float, float, float, int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getDefaults(float*, float*, float*, int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::setVariations(float, float, float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getVariations(float*, float*, float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::set3DMinMaxDistance(float, float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::get3DMinMaxDistance(float*, float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getName(char*, int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getLength(unsigned int*, ZVON_TIMEUNIT)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getFormat(ZVON_SOUND_TYPE*, ZVON_SOUND_FORMAT*, int*, int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getNumSubSounds(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getSubSound(int, Sound**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::setMode(ZVON_MODE)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getMode(ZVON_MODE*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::setLoopCount(int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getLoopCount(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::setLoopPoints(unsigned int, ZVON_TIMEUNIT, unsigned int, ZVON_TIMEUNIT)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getLoopPoints(unsigned int*, ZVON_TIMEUNIT, unsigned int*, ZVON_TIMEUNIT)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::setSoundGroup(SoundGroup*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getSoundGroup(SoundGroup**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::setUserData(void*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Sound::getUserData(void**)
{
    return ZVON_ERR_UNINITIALISED;
}

} // namespace ZVON
