// The public ChannelGroup handle, forwarding to the engine's internal object of the same role.
// Until the system object exists, calls that need it answer ZVON_ERR_UNINITIALISED.
#include "zvon.h"

namespace ZVON {

ZVON_RESULT ChannelGroup::release()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getSystemObject(System**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::setVolume(float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getVolume(float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::setPitch(float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getPitch(float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::setPaused(bool)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getPaused(bool*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::setMute(bool)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getMute(bool*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::stop()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::addGroup(ChannelGroup*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getNumGroups(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getGroup(int, ChannelGroup**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getParentGroup(ChannelGroup**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getDSPHead(DSP**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::addDSP(DSP*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getName(char*, int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getNumChannels(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getChannel(int, Channel**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::setUserData(void*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelGroup::getUserData(void**)
{
    return ZVON_ERR_UNINITIALISED;
}

} // namespace ZVON
