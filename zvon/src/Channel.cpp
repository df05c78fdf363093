// The public Channel handle, forwarding to the engine's internal object of the same role.
// Until the system object exists, calls that need it answer ZVON_ERR_UNINITIALISED.
#include "zvon.h"

namespace ZVON {

ZVON_RESULT Channel::getSystemObject(System**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::stop()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setPaused(bool)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getPaused(bool*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setVolume(float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getVolume(float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setFrequency(float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getFrequency(float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setPan(float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getPan(float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setMute(bool)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getMute(bool*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setPriority(int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getPriority(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setPosition(unsigned int, ZVON_TIMEUNIT)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getPosition(unsigned int*, ZVON_TIMEUNIT)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setLoopCount(int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getLoopCount(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setLoopPoints(unsigned int, ZVON_TIMEUNIT, unsigned int, ZVON_TIMEUNIT)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setMode(ZVON_MODE)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getMode(ZVON_MODE*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::isPlaying(bool* playing)
{
    // A caller that ignores the result must still read "not playing".
    if (playing) {
        *playing = false;
    }
    return ZVON_ERR_INVALID_HANDLE;
}

ZVON_RESULT Channel::isVirtual(bool*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::set3DAttributes(const ZVON_VECTOR*, const ZVON_VECTOR*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::get3DAttributes(ZVON_VECTOR*, ZVON_VECTOR*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::set3DMinMaxDistance(float, float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::get3DMinMaxDistance(float*, float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::set3DCustomRolloff(ZVON_VECTOR*, int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setChannelGroup(ChannelGroup*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getChannelGroup(ChannelGroup**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getCurrentSound(Sound**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getIndex(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getDSPHead(DSP**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::addDSP(DSP*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::setUserData(void*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT Channel::getUserData(void**)
{
    return ZVON_ERR_UNINITIALISED;
}

} // namespace ZVON
