// The public System handle, forwarding to the engine's internal object of the same role.
// Until the system object exists, calls that need it answer ZVON_ERR_UNINITIALISED.
#include "zvon.h"

namespace ZVON {

ZVON_RESULT System::release()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::init(int, ZVON_INITFLAGS, void*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::close()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::update()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getVersion(unsigned int* version)
{
    if (!version) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *version = ZVON_VERSION;
    return ZVON_OK;
}

ZVON_RESULT System::setOutput(ZVON_OUTPUTTYPE)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getOutput(ZVON_OUTPUTTYPE*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::setSoftwareFormat(int, ZVON_SOUND_FORMAT, int, int, int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getSoftwareFormat(int*, ZVON_SOUND_FORMAT*, int*, int*, int*, int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::setSoftwareChannels(int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::setDSPBufferSize(unsigned int, int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getDSPBufferSize(unsigned int*, int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::setSpeakerMode(ZVON_SPEAKERMODE)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getSpeakerMode(ZVON_SPEAKERMODE*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::setStreamBufferSize(unsigned int, ZVON_TIMEUNIT)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::set3DSettings(float, float, float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::get3DSettings(float*, float*, float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::set3DNumListeners(int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::get3DNumListeners(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::set3DListenerAttributes(int, const ZVON_VECTOR*, const ZVON_VECTOR*, const ZVON_VECTOR*, const ZVON_VECTOR*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::get3DListenerAttributes(int, ZVON_VECTOR*, ZVON_VECTOR*, ZVON_VECTOR*, ZVON_VECTOR*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::createSound(const char*, ZVON_MODE, ZVON_CREATESOUNDEXINFO*, Sound**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::createStream(const char*, ZVON_MODE, ZVON_CREATESOUNDEXINFO*, Sound**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::createChannelGroup(const char*, ChannelGroup**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::createDSPByType(int, DSP**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::playSound(ZVON_CHANNELINDEX, Sound*, bool, Channel**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::playDSP(ZVON_CHANNELINDEX, DSP*, bool, Channel**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getChannel(int, Channel**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getMasterChannelGroup(ChannelGroup**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getChannelsPlaying(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getDSPHead(DSP**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::addDSP(DSP*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::lockDSP()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::unlockDSP()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getDSPClock(unsigned int*, unsigned int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getCPUUsage(float*, float*, float*, float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::setUserData(void*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT System::getUserData(void**)
{
    return ZVON_ERR_UNINITIALISED;
}

} // namespace ZVON

ZVON_RESULT ZVON_System_Create(ZVON::System** system)
{
    if (!system) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *system = nullptr;
    return ZVON_ERR_UNINITIALISED;
}
