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
// Hands f the channel that ChannelI::validate finds for the handle and gives f's result back to
// the caller. f takes a reference, so the bodies below have no null channel to test for. Their
// return type is deduced, so where a body has several returns they must all be of type
// ZVON_RESULT.
template <class F>
ZVON_RESULT withChannel(const Channel* handle, F f)
{
    return withFound(&ChannelI::validate, handle, f);
}
} // namespace

ZVON_RESULT Channel::getSystemObject(System** system)
{
    // This test sits outside the lambda, so a null pointer is reported even when the handle is bad
    // as well. The output is then cleared before the handle is looked up, so a caller with a stale
    // channel reads null and not whatever the variable held before.
    if (!system) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *system = nullptr;
    return withChannel(this, [&](ChannelI&) {
        SystemI* s = nullptr;
        // The handle is a number carried in the pointer, not the address of an object, so no
        // member may be read through it. Its top four bits are the index of the system: 0x30000012
        // shifted right by 28 gives 3. Since s starts out null, the caller's pointer can be
        // written whether or not the lookup succeeds.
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
    // The output pointer goes down untested, as in the other getters that only forward. Those
    // ChannelI methods return a result code of their own, so what a null pointer means is settled
    // there.
    return withChannel(this, [&](ChannelI& c) { return c.getPaused(paused); });
}

ZVON_RESULT Channel::setVolume(float volume)
{
    // No range check happens at this layer, here or in the other setters that only forward. Limits
    // on a value have to be kept in ChannelI, where calls that do not come through the public
    // handle meet them too.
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
    // Each end travels with its own unit, so the start and the end may be given in different
    // units. Both go down in one call, which lets ChannelI judge them as a pair; set one after the
    // other, a new start could meet an old end that lies before it.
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
    // The pointer is passed on even when it is null; the preset above only skips the write.
    return withChannel(this, [&](ChannelI& c) { return c.isPlaying(playing); });
}

ZVON_RESULT Channel::isVirtual(bool* isVirtual)
{
    // Unlike isPlaying, nothing is preset here: when the handle is refused the caller's variable
    // keeps its old value, so the result has to be checked before the variable is read.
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

ZVON_RESULT Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    return withChannel(this, [&](ChannelI& c) { return c.set3DMinMaxDistance(minDistance, maxDistance); });
}

ZVON_RESULT Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    return withChannel(this, [&](ChannelI& c) { return c.get3DMinMaxDistance(minDistance, maxDistance); });
}

ZVON_RESULT Channel::set3DCustomRolloff(ZVON_VECTOR* points, int numPoints)
{
    return withChannel(this, [&](ChannelI& c) { return c.set3DCustomRolloff(points, numPoints); });
}

ZVON_RESULT Channel::get3DCustomRolloff(ZVON_VECTOR** points, int* numPoints)
{
    return withChannel(this, [&](ChannelI& c) { return c.get3DCustomRolloff(points, numPoints); });
}

ZVON_RESULT Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    return withChannel(this, [&](ChannelI& c) { return c.set3DConeSettings(insideAngle, outsideAngle, outsideVolume); });
}

ZVON_RESULT Channel::get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume)
{
    return withChannel(this, [&](ChannelI& c) { return c.get3DConeSettings(insideAngle, outsideAngle, outsideVolume); });
}

ZVON_RESULT Channel::set3DConeOrientation(const ZVON_VECTOR* orientation)
{
    return withChannel(this, [&](ChannelI& c) { return c.set3DConeOrientation(orientation); });
}

ZVON_RESULT Channel::get3DConeOrientation(ZVON_VECTOR* orientation)
{
    return withChannel(this, [&](ChannelI& c) { return c.get3DConeOrientation(orientation); });
}

ZVON_RESULT Channel::set3DOcclusion(float directOcclusion, float reverbOcclusion)
{
    return withChannel(this, [&](ChannelI& c) { return c.set3DOcclusion(directOcclusion, reverbOcclusion); });
}

ZVON_RESULT Channel::get3DOcclusion(float* directOcclusion, float* reverbOcclusion)
{
    return withChannel(this, [&](ChannelI& c) { return c.get3DOcclusion(directOcclusion, reverbOcclusion); });
}

ZVON_RESULT Channel::set3DDopplerLevel(float level)
{
    return withChannel(this, [&](ChannelI& c) { return c.set3DDopplerLevel(level); });
}

ZVON_RESULT Channel::get3DDopplerLevel(float* level)
{
    return withChannel(this, [&](ChannelI& c) { return c.get3DDopplerLevel(level); });
}

ZVON_RESULT Channel::set3DPanLevel(float level)
{
    return withChannel(this, [&](ChannelI& c) { return c.set3DPanLevel(level); });
}

ZVON_RESULT Channel::get3DPanLevel(float* level)
{
    return withChannel(this, [&](ChannelI& c) { return c.get3DPanLevel(level); });
}

ZVON_RESULT Channel::setLowPassGain(float gain)
{
    return withChannel(this, [&](ChannelI& c) { return c.setLowPassGain(gain); });
}

ZVON_RESULT Channel::getLowPassGain(float* gain)
{
    return withChannel(this, [&](ChannelI& c) { return c.getLowPassGain(gain); });
}

ZVON_RESULT Channel::getAudibility(float* audibility)
{
    return withChannel(this, [&](ChannelI& c) { return c.getAudibility(audibility); });
}

ZVON_RESULT Channel::setDelay(ZVON_DELAYTYPE type, unsigned int hi, unsigned int lo)
{
    return withChannel(this, [&](ChannelI& c) { return c.setDelay(type, hi, lo); });
}

ZVON_RESULT Channel::getDelay(ZVON_DELAYTYPE type, unsigned int* hi, unsigned int* lo)
{
    return withChannel(this, [&](ChannelI& c) { return c.getDelay(type, hi, lo); });
}

ZVON_RESULT Channel::setSpeakerMix(float frontLeft, float frontRight, float center, float lfe, float backLeft,
                                   float backRight, float sideLeft, float sideRight)
{
    // The order is that of the parameters and has to match the out array in getSpeakerMix: entry 2
    // is the center and entry 3 the lfe in both. Changing it in one place alone would make a mix
    // read back differently from how it was set.
    const float levels[8] = {frontLeft, frontRight, center, lfe, backLeft, backRight, sideLeft, sideRight};
    return withChannel(this, [&](ChannelI& c) { return c.setSpeakerMix(levels, true); });
}

ZVON_RESULT Channel::getSpeakerMix(float* frontLeft, float* frontRight, float* center, float* lfe, float* backLeft,
                                   float* backRight, float* sideLeft, float* sideRight)
{
    return withChannel(this, [&](ChannelI& c) {
        // Zeroed first because the copy below runs whatever the result is. If the call fails
        // without filling the array, the caller reads zeros and not stack contents.
        float levels[8] = {};
        const ZVON_RESULT r = c.getSpeakerMix(levels);
        float* out[8] = {frontLeft, frontRight, center, lfe, backLeft, backRight, sideLeft, sideRight};
        for (int i = 0; i < 8; ++i) {
            // Each output is optional: a caller interested in the center level alone may pass null
            // for the other seven.
            if (out[i]) {
                *out[i] = levels[i];
            }
        }
        return r;
    });
}

ZVON_RESULT Channel::setSpeakerLevels(ZVON_SPEAKER speaker, const float* levels, int numLevels)
{
    // The array and its count go down as a pair without a look at either, so numLevels must not
    // exceed the number of floats that levels really points to.
    return withChannel(this, [&](ChannelI& c) { return c.setSpeakerLevels(speaker, levels, numLevels, true); });
}

ZVON_RESULT Channel::getSpeakerLevels(ZVON_SPEAKER speaker, float* levels, int numLevels)
{
    return withChannel(this, [&](ChannelI& c) { return c.getSpeakerLevels(speaker, levels, numLevels); });
}

ZVON_RESULT Channel::setChannelGroup(ChannelGroup* channelGroup)
{
    return withChannel(this, [&](ChannelI& c) {
        ChannelGroupI* group = nullptr;
        // A null group is not an error at this layer: it is handed on as null, and ChannelI
        // decides what that means. A group that is given is validated before the channel is
        // touched, so a released one returns its error while the channel stays where it was.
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
        // The test is made here because ChannelI::getChannelGroup returns the group itself and has
        // no result code to report with. Being inside the lambda, it runs only once the channel is
        // found, so a bad handle takes precedence over a null pointer, the reverse of
        // getSystemObject.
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
        // A local is needed because the address of a DSP pointer cannot be passed where the
        // address of a DSPI pointer is expected; assigning head to the caller's pointer afterwards
        // does the conversion. It starts as null, so the assignment is defined even when the call
        // fails without writing it.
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
        // The caller's unit is looked up before the voice's head is asked for, so an unknown unit
        // returns its own error and leaves the voice's connections as they were.
        ZVON_RESULT r = SystemI::findDSP(dsp, &unit);
        if (r != ZVON_OK) {
            return r;
        }
        DSPI* head = nullptr;
        r = c.getDSPHead(&head);
        // Success with a null head is possible: a virtual voice answers with m_pHead, which stays
        // null when the system was started with software mixing disabled. There is then nothing to
        // connect the unit to, and this test keeps the call below from going through a null
        // pointer.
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
        // The value is handed on without being looked at, so null is accepted and can serve to
        // clear it. That is why getUserData tests only the address it writes to: a stored null is
        // a valid answer, not a failure.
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

ZVON_RESULT Channel::setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* properties)
{
    return withChannel(this, [&](ChannelI& c) { return c.setReverbProperties(properties); });
}

ZVON_RESULT Channel::getReverbProperties(ZVON_REVERB_CHANNELPROPERTIES* properties)
{
    return withChannel(this, [&](ChannelI& c) { return c.getReverbProperties(properties); });
}

} // namespace ZVON
