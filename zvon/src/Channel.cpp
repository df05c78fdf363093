// The public Channel handle: every call validates the 32-bit reference and forwards to the
// logical channel it names.
#include "ChannelGroupI.h"
#include "ChannelI.h"
#include "DSPI.h"
#include "SoundI.h"
#include "SystemI.h"
#include "zvon.h"

namespace ZVON {

namespace {
template <class F>
ZVON_RESULT withChannel(const Channel* handle, F f)
{
    ChannelI* channel = nullptr;
    const ZVON_RESULT r = ChannelI::validate(handle, &channel);
    return r != ZVON_OK ? r : f(*channel);
}
} // namespace

ZVON_RESULT Channel::getSystemObject(System** system)
{
    if (!system) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *system = nullptr;
    return withChannel(this, [&](ChannelI&) {
        SystemI* s = nullptr;
        const ZVON_RESULT r = SystemI::getInstance(int(uint32_t(reinterpret_cast<uintptr_t>(this)) >> 28), &s);
        *system = s;
        return r;
    });
}

ZVON_RESULT Channel::stop()
{
    return withChannel(this, [](ChannelI& c) { return c.stop(); });
}

ZVON_RESULT Channel::setPaused(bool paused)
{
    return withChannel(this, [&](ChannelI& c) { return c.setPaused(paused); });
}

ZVON_RESULT Channel::getPaused(bool* paused)
{
    return withChannel(this, [&](ChannelI& c) { return c.getPaused(paused); });
}

ZVON_RESULT Channel::setVolume(float volume)
{
    return withChannel(this, [&](ChannelI& c) { return c.setVolume(volume); });
}

ZVON_RESULT Channel::getVolume(float* volume)
{
    return withChannel(this, [&](ChannelI& c) { return c.getVolume(volume); });
}

ZVON_RESULT Channel::setFrequency(float frequency)
{
    return withChannel(this, [&](ChannelI& c) { return c.setFrequency(frequency); });
}

ZVON_RESULT Channel::getFrequency(float* frequency)
{
    return withChannel(this, [&](ChannelI& c) { return c.getFrequency(frequency); });
}

ZVON_RESULT Channel::setPan(float pan)
{
    return withChannel(this, [&](ChannelI& c) { return c.setPan(pan); });
}

ZVON_RESULT Channel::getPan(float* pan)
{
    return withChannel(this, [&](ChannelI& c) { return c.getPan(pan); });
}

ZVON_RESULT Channel::setMute(bool mute)
{
    return withChannel(this, [&](ChannelI& c) { return c.setMute(mute); });
}

ZVON_RESULT Channel::getMute(bool* mute)
{
    return withChannel(this, [&](ChannelI& c) { return c.getMute(mute); });
}

ZVON_RESULT Channel::setPriority(int priority)
{
    return withChannel(this, [&](ChannelI& c) { return c.setPriority(priority); });
}

ZVON_RESULT Channel::getPriority(int* priority)
{
    return withChannel(this, [&](ChannelI& c) { return c.getPriority(priority); });
}

ZVON_RESULT Channel::setPosition(unsigned int position, ZVON_TIMEUNIT unit)
{
    return withChannel(this, [&](ChannelI& c) { return c.setPosition(position, unit); });
}

ZVON_RESULT Channel::getPosition(unsigned int* position, ZVON_TIMEUNIT unit)
{
    return withChannel(this, [&](ChannelI& c) { return c.getPosition(position, unit); });
}

ZVON_RESULT Channel::setLoopCount(int loopCount)
{
    return withChannel(this, [&](ChannelI& c) { return c.setLoopCount(loopCount); });
}

ZVON_RESULT Channel::getLoopCount(int* loopCount)
{
    return withChannel(this, [&](ChannelI& c) { return c.getLoopCount(loopCount); });
}

ZVON_RESULT Channel::setLoopPoints(unsigned int loopStart, ZVON_TIMEUNIT startUnit, unsigned int loopEnd,
                                   ZVON_TIMEUNIT endUnit)
{
    return withChannel(this, [&](ChannelI& c) { return c.setLoopPoints(loopStart, startUnit, loopEnd, endUnit); });
}

ZVON_RESULT Channel::setMode(ZVON_MODE mode)
{
    return withChannel(this, [&](ChannelI& c) { return c.setMode(mode); });
}

ZVON_RESULT Channel::getMode(ZVON_MODE* mode)
{
    return withChannel(this, [&](ChannelI& c) { return c.getMode(mode); });
}

ZVON_RESULT Channel::isPlaying(bool* playing)
{
    // A caller that ignores the result must still read "not playing".
    if (playing) {
        *playing = false;
    }
    return withChannel(this, [&](ChannelI& c) { return c.isPlaying(playing); });
}

ZVON_RESULT Channel::isVirtual(bool* isVirtual)
{
    return withChannel(this, [&](ChannelI& c) { return c.isVirtual(isVirtual); });
}

ZVON_RESULT Channel::set3DAttributes(const ZVON_VECTOR* pos, const ZVON_VECTOR* vel)
{
    return withChannel(this, [&](ChannelI& c) { return c.set3DAttributes(pos, vel); });
}

ZVON_RESULT Channel::get3DAttributes(ZVON_VECTOR* pos, ZVON_VECTOR* vel)
{
    return withChannel(this, [&](ChannelI& c) { return c.get3DAttributes(pos, vel); });
}

ZVON_RESULT Channel::set3DMinMaxDistance(float, float)
{
    return withChannel(this, [](ChannelI&) { return ZVON_ERR_UNSUPPORTED; });
}

ZVON_RESULT Channel::get3DMinMaxDistance(float*, float*)
{
    return withChannel(this, [](ChannelI&) { return ZVON_ERR_UNSUPPORTED; });
}

ZVON_RESULT Channel::set3DCustomRolloff(ZVON_VECTOR*, int)
{
    return withChannel(this, [](ChannelI&) { return ZVON_ERR_UNSUPPORTED; });
}

ZVON_RESULT Channel::setChannelGroup(ChannelGroup* channelGroup)
{
    return withChannel(this, [&](ChannelI& c) {
        ChannelGroupI* group = nullptr;
        if (channelGroup) {
            const ZVON_RESULT r = ChannelGroupI::validate(channelGroup, &group);
            if (r != ZVON_OK) {
                return r;
            }
        }
        return c.setChannelGroup(group);
    });
}

ZVON_RESULT Channel::getChannelGroup(ChannelGroup** channelGroup)
{
    return withChannel(this, [&](ChannelI& c) {
        if (!channelGroup) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *channelGroup = c.getChannelGroup();
        return ZVON_OK;
    });
}

ZVON_RESULT Channel::getCurrentSound(Sound** sound)
{
    return withChannel(this, [&](ChannelI& c) {
        if (!sound) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *sound = c.getCurrentSound();
        return ZVON_OK;
    });
}

ZVON_RESULT Channel::getIndex(int* index)
{
    return withChannel(this, [&](ChannelI& c) {
        if (!index) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *index = c.getIndex();
        return ZVON_OK;
    });
}

ZVON_RESULT Channel::getDSPHead(DSP** dsp)
{
    return withChannel(this, [&](ChannelI& c) {
        if (!dsp) {
            return ZVON_ERR_INVALID_PARAM;
        }
        DSPI* head = nullptr;
        const ZVON_RESULT r = c.getDSPHead(&head);
        *dsp = head;
        return r;
    });
}

ZVON_RESULT Channel::getSpectrum(float* spectrum, int count, int channel, int window)
{
    return withChannel(this, [&](ChannelI& c) { return c.getSpectrum(spectrum, count, channel, window); });
}

ZVON_RESULT Channel::getWaveData(float* data, int count, int channel)
{
    return withChannel(this, [&](ChannelI& c) { return c.getWaveData(data, count, channel); });
}

ZVON_RESULT Channel::addDSP(DSP* dsp)
{
    // The unit goes directly below the voice's head unit: it processes what the voice plays.
    return withChannel(this, [&](ChannelI& c) {
        DSPI* unit = nullptr;
        ZVON_RESULT r = SystemI::findDSP(dsp, &unit);
        if (r != ZVON_OK) {
            return r;
        }
        DSPI* head = nullptr;
        r = c.getDSPHead(&head);
        if (r == ZVON_OK && !head) {
            r = ZVON_ERR_UNSUPPORTED;
        }
        return r != ZVON_OK ? r : head->insertInputBetween(unit, 0, nullptr);
    });
}

ZVON_RESULT Channel::setCallback(ZVON_CHANNEL_CALLBACK callback)
{
    return withChannel(this, [&](ChannelI& c) { return c.setCallback(callback); });
}

ZVON_RESULT Channel::setUserData(void* userData)
{
    return withChannel(this, [&](ChannelI& c) {
        c.setUserData(userData);
        return ZVON_OK;
    });
}

ZVON_RESULT Channel::getUserData(void** userData)
{
    return withChannel(this, [&](ChannelI& c) {
        if (!userData) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *userData = c.getUserData();
        return ZVON_OK;
    });
}

} // namespace ZVON
