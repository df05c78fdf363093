// The audio engine's public interface: the System, Sound, Channel, ChannelGroup and DSP handles
// and the library entry points. Every call returns a ZVON_RESULT, ZVON_OK (0) on success.
//
// Handles are plain addresses the engine checks on every call: a System is accepted only while
// it is in the library's list of systems; a Channel is no object but a 32-bit reference (system
// index, channel index, reuse stamp), so a stale channel answers an error instead of touching a
// reused voice; a Sound and a ChannelGroup point at the engine's own objects. Objects are freed
// through their own release().
#pragma once

#include "ZvonResult.h"
#include "ZvonTypes.h"

#include <cstdint>

// Caller memory callbacks for ZVON_Memory_Initialize. Sizes in bytes; type is the allocation's
// type bits masked by the initialiser's type mask.
using ZVON_MEMORY_ALLOCCALLBACK = void* (*)(unsigned int size, unsigned int type);
using ZVON_MEMORY_REALLOCCALLBACK = void* (*)(void* block, unsigned int size, unsigned int type);
using ZVON_MEMORY_FREECALLBACK = void (*)(void* block, unsigned int type);

// Called on the thread that drives the system: type 0 when a channel ends, 1 when it moves
// between a virtual and a real voice (data1 non-null when it is now virtual), 2 when it passes a
// sync point (data1 holds the point's index in the sound).
using ZVON_CHANNEL_CALLBACK = ZVON_RESULT (*)(ZVON::Channel* channel, int type, void* data1, void* data2);

// The engine's version number; callers may require at least this.
inline constexpr unsigned int ZVON_VERSION = 0x42410;

// Creates one system object (not yet initialised). ZVON_ERR_INVALID_PARAM for a null out.
ZVON_RESULT ZVON_System_Create(ZVON::System** system);

// Chooses where the engine takes its memory: a fixed region (pool + length, a multiple of 256
// and at least 256 bytes, no callbacks), three callbacks (no region), or neither (the system
// allocator). ZVON_ERR_ALREADY_INITIALISED while any system exists; ZVON_ERR_INVALID_PARAM for
// inconsistent arguments.
ZVON_RESULT ZVON_Memory_Initialize(void* pool, int length, ZVON_MEMORY_ALLOCCALLBACK alloc,
                                   ZVON_MEMORY_REALLOCCALLBACK realloc, ZVON_MEMORY_FREECALLBACK free,
                                   unsigned int typeMask);

// Bytes the engine has allocated now and at most so far (either pointer may be null).
ZVON_RESULT ZVON_Memory_GetStats(int64_t* currentBytes, int64_t* peakBytes);

// The callback the engine calls on allocation failures, device changes and new threads.
ZVON_RESULT ZVON_Global_SetCallback(ZVON_SYSTEM_CALLBACK callback);

// A sound's name as the engine's log shows it: a network URL without the user name and password
// written in it; any other name as it is. out holds at most outSize bytes, terminated.
// ZVON_ERR_INVALID_PARAM for a null pointer or a size of 0.
ZVON_RESULT ZVON_Net_NameForDisplay(const char* name, char* out, unsigned int outSize);

namespace ZVON {

class System {
public:
    ZVON_RESULT release();
    ZVON_RESULT init(int maxChannels, ZVON_INITFLAGS flags, void* extraDriverData);
    ZVON_RESULT close();
    ZVON_RESULT update();
    ZVON_RESULT getVersion(unsigned int* version);

    ZVON_RESULT setOutput(ZVON_OUTPUTTYPE output);
    ZVON_RESULT getOutput(ZVON_OUTPUTTYPE* output);
    ZVON_RESULT setSoftwareFormat(int sampleRate, ZVON_SOUND_FORMAT format, int numOutputChannels,
                                  int maxInputChannels, int resampleMethod);
    ZVON_RESULT getSoftwareFormat(int* sampleRate, ZVON_SOUND_FORMAT* format, int* numOutputChannels,
                                  int* maxInputChannels, int* resampleMethod, int* bits);
    ZVON_RESULT setSoftwareChannels(int numSoftwareChannels);
    ZVON_RESULT setDSPBufferSize(unsigned int bufferLength, int numBuffers);
    ZVON_RESULT getDSPBufferSize(unsigned int* bufferLength, int* numBuffers);
    ZVON_RESULT setSpeakerMode(ZVON_SPEAKERMODE mode);
    ZVON_RESULT getSpeakerMode(ZVON_SPEAKERMODE* mode);
    ZVON_RESULT setStreamBufferSize(unsigned int fileBufferSize, ZVON_TIMEUNIT unit);
    // Network sounds (library-wide, read when a connection starts): a proxy that is asked for
    // every URL (host null or "" for none; credentials "user:password" or null), and the time
    // a connection and each wait for its server may take, 1..3,600,000 ms (5,000 at start).
    ZVON_RESULT setNetworkProxy(const char* host, unsigned int port, const char* credentials);
    ZVON_RESULT getNetworkProxy(char* host, int hostSize, unsigned int* port);
    ZVON_RESULT setNetworkTimeout(int milliseconds);
    ZVON_RESULT getNetworkTimeout(int* milliseconds);

    // 3D: distance factor in units per metre, rolloff and Doppler scales.
    ZVON_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    ZVON_RESULT get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    ZVON_RESULT set3DNumListeners(int numListeners);
    ZVON_RESULT get3DNumListeners(int* numListeners);
    // Any vector may be null: that attribute stays as it is.
    ZVON_RESULT set3DListenerAttributes(int listener, const ZVON_VECTOR* pos, const ZVON_VECTOR* vel,
                                        const ZVON_VECTOR* forward, const ZVON_VECTOR* up);
    ZVON_RESULT get3DListenerAttributes(int listener, ZVON_VECTOR* pos, ZVON_VECTOR* vel,
                                        ZVON_VECTOR* forward, ZVON_VECTOR* up);
    // A distance law for every 3D channel in place of the channels' own (null: their own).
    ZVON_RESULT set3DRolloffCallback(ZVON_3D_ROLLOFFCALLBACK callback);

    // nameOrData is a file name, or a memory block with ZVON_MODE_OPEN_MEMORY; exinfo may be null.
    ZVON_RESULT createSound(const char* nameOrData, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo,
                            Sound** sound);
    ZVON_RESULT createStream(const char* nameOrData, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo,
                             Sound** sound);
    ZVON_RESULT createChannelGroup(const char* name, ChannelGroup** channelGroup);
    ZVON_RESULT createSoundGroup(const char* name, SoundGroup** soundGroup);
    // Sounds without a group of their own belong to the master sound group.
    ZVON_RESULT getMasterSoundGroup(SoundGroup** soundGroup);
    ZVON_RESULT createDSPByType(int type, DSP** dsp);

    // channelId: ZVON_CHANNEL_FREE, ZVON_CHANNEL_REUSE (the handle in *channel) or an index.
    ZVON_RESULT playSound(ZVON_CHANNELINDEX channelId, Sound* sound, bool paused, Channel** channel);
    ZVON_RESULT playDSP(ZVON_CHANNELINDEX channelId, DSP* dsp, bool paused, Channel** channel);
    ZVON_RESULT getChannel(int channelId, Channel** channel);
    ZVON_RESULT getMasterChannelGroup(ChannelGroup** channelGroup);
    ZVON_RESULT getChannelsPlaying(int* channels);

    ZVON_RESULT getDSPHead(DSP** dsp);
    ZVON_RESULT addDSP(DSP* dsp);
    ZVON_RESULT lockDSP();
    ZVON_RESULT unlockDSP();
    ZVON_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);

    // CPU use in percent of real time; any pointer may be null.
    ZVON_RESULT getCPUUsage(float* dsp, float* stream, float* update, float* total);

    ZVON_RESULT setUserData(void* userData);
    ZVON_RESULT getUserData(void** userData);

    // Occlusion geometry. Polygons and vertices are reserved at creation; the world size (units
    // from the origin, 1,000 at start) may change only before the first geometry exists.
    // getGeometryOcclusion gives the direct and reverb occlusion 0..1 of the segment.
    ZVON_RESULT createGeometry(int maxPolygons, int maxVertices, Geometry** geometry);
    ZVON_RESULT setGeometrySettings(float maxWorldSize);
    ZVON_RESULT getGeometryOcclusion(const ZVON_VECTOR* listener, const ZVON_VECTOR* source, float* direct,
                                     float* reverb);
    // The live statistics server's port for an init with ZVON_INIT_ENABLE_PROFILE (0: 9264, the
    // default); only before init.
    ZVON_RESULT setProfilePort(unsigned short port);
    // How often the server builds one kind of packet, in ms of updates (0, the default: at each
    // of its passes, every 50 ms); a viewer's own request interval applies on top. Before or
    // after init. The server is shared by every system: the last setting of a kind holds.
    ZVON_RESULT setProfileInterval(ZVON_PROFILE_PACKET packet, unsigned int ms);

    // The global reverb: instances 0..3 (the record's first field) that every channel may feed.
    // An instance gets its reverb unit the first time it is given an environment (not -1).
    // ZVON_ERR_REVERB_INSTANCE for an instance above 3.
    ZVON_RESULT setReverbProperties(const ZVON_REVERB_PROPERTIES* properties);
    ZVON_RESULT getReverbProperties(ZVON_REVERB_PROPERTIES* properties);
    // What 3D channels hear where no 3D reverb reaches the listener; an environment other than
    // -1 switches 3D reverb on.
    ZVON_RESULT setReverbAmbientProperties(const ZVON_REVERB_PROPERTIES* properties);
    ZVON_RESULT getReverbAmbientProperties(ZVON_REVERB_PROPERTIES* properties);
    // A 3D reverb (see ZVON_REVERB_MODE), placed with Reverb::set3DAttributes.
    ZVON_RESULT createReverb(Reverb** reverb, ZVON_REVERB_MODE mode = ZVON_REVERB_MODE_VIRTUAL);

protected:
    System() = default;
    ~System() = default;
};

class Sound {
public:
    // Frees the sound; every channel playing it stops first.
    ZVON_RESULT release();
    ZVON_RESULT getSystemObject(System** system);

    ZVON_RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2,
                     unsigned int* len1, unsigned int* len2);
    ZVON_RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);

    // Frequency in Hz, volume 0..1, pan -1..1, priority 0 (most important)..256.
    ZVON_RESULT setDefaults(float frequency, float volume, float pan, int priority);
    ZVON_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    ZVON_RESULT setVariations(float frequencyVar, float volumeVar, float panVar);
    ZVON_RESULT getVariations(float* frequencyVar, float* volumeVar, float* panVar);
    ZVON_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    ZVON_RESULT get3DMinMaxDistance(float* minDistance, float* maxDistance);
    // Defaults for channels that start playing the sound from now on (see Channel).
    ZVON_RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    ZVON_RESULT get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume);
    ZVON_RESULT set3DCustomRolloff(ZVON_VECTOR* points, int numPoints);
    ZVON_RESULT get3DCustomRolloff(ZVON_VECTOR** points, int* numPoints);

    ZVON_RESULT getName(char* name, int nameLength);
    ZVON_RESULT getLength(unsigned int* length, ZVON_TIMEUNIT unit);
    ZVON_RESULT getFormat(ZVON_SOUND_TYPE* type, ZVON_SOUND_FORMAT* format, int* channels, int* bits);
    ZVON_RESULT getNumSubSounds(int* numSubSounds);
    ZVON_RESULT getSubSound(int index, Sound** subsound);
    // The open state (0 ready, 2 failed, 3 connecting, 4 buffering, 5 seeking a subsound, 6
    // streaming), the percent of its file buffered and whether its reader starves; any pointer
    // may be null. The result is the failure of a non-blocking open, or of a stream's data once
    // the stream has stopped on it.
    ZVON_RESULT getOpenState(int* state, unsigned int* percentBuffered, bool* starving);
    // Tags the sound's file carries (ID3, stream headers): all of them and those updated since
    // they were last read; either pointer may be null, not both.
    ZVON_RESULT getNumTags(int* tags, int* updated);
    // index >= 0: the index-th tag called `name` (any tag when name is null); index < 0: the
    // first updated one. name and data stay owned by the sound, and stay as they were until the
    // calling thread's next getTag or getNumTags on this sound (or the thread's end), whatever
    // other threads ask meanwhile (any number of threads) and while a stream's new titles come in
    // (on the stream thread). ZVON_ERR_TAG_NOT_FOUND past the end; ZVON_ERR_MEMORY, nothing
    // handed out, when the engine's memory cannot record what the thread holds.
    ZVON_RESULT getTag(const char* name, int index, ZVON_TAG* tag);

    // Tracker songs: their pattern columns and each column's volume 0..1 (other sounds:
    // ZVON_ERR_FORMAT).
    ZVON_RESULT getMusicNumChannels(int* numChannels);
    ZVON_RESULT setMusicChannelVolume(int channel, float volume);
    ZVON_RESULT getMusicChannelVolume(int channel, float* volume);

    ZVON_RESULT setMode(ZVON_MODE mode);
    ZVON_RESULT getMode(ZVON_MODE* mode);
    ZVON_RESULT setLoopCount(int loopCount);
    ZVON_RESULT getLoopCount(int* loopCount);
    ZVON_RESULT setLoopPoints(unsigned int loopStart, ZVON_TIMEUNIT startUnit, unsigned int loopEnd,
                              ZVON_TIMEUNIT endUnit);
    ZVON_RESULT getLoopPoints(unsigned int* loopStart, ZVON_TIMEUNIT startUnit, unsigned int* loopEnd,
                              ZVON_TIMEUNIT endUnit);

    ZVON_RESULT setSoundGroup(SoundGroup* soundGroup);
    ZVON_RESULT getSoundGroup(SoundGroup** soundGroup);

    ZVON_RESULT setUserData(void* userData);
    ZVON_RESULT getUserData(void** userData);

protected:
    Sound() = default;
    ~Sound() = default;
};

class Channel {
public:
    ZVON_RESULT getSystemObject(System** system);
    ZVON_RESULT stop();
    ZVON_RESULT setPaused(bool paused);
    ZVON_RESULT getPaused(bool* paused);
    // Volume 0..1; frequency in Hz (negative plays backwards); pan -1..1.
    ZVON_RESULT setVolume(float volume);
    ZVON_RESULT getVolume(float* volume);
    ZVON_RESULT setFrequency(float frequency);
    ZVON_RESULT getFrequency(float* frequency);
    ZVON_RESULT setPan(float pan);
    ZVON_RESULT getPan(float* pan);
    ZVON_RESULT setMute(bool mute);
    ZVON_RESULT getMute(bool* mute);
    ZVON_RESULT setPriority(int priority);
    ZVON_RESULT getPriority(int* priority);
    ZVON_RESULT setPosition(unsigned int position, ZVON_TIMEUNIT unit);
    ZVON_RESULT getPosition(unsigned int* position, ZVON_TIMEUNIT unit);
    ZVON_RESULT setLoopCount(int loopCount);
    ZVON_RESULT getLoopCount(int* loopCount);
    ZVON_RESULT setLoopPoints(unsigned int loopStart, ZVON_TIMEUNIT startUnit, unsigned int loopEnd,
                              ZVON_TIMEUNIT endUnit);
    ZVON_RESULT setMode(ZVON_MODE mode);
    ZVON_RESULT getMode(ZVON_MODE* mode);

    // On a stale handle: *playing = false and an error result.
    ZVON_RESULT isPlaying(bool* playing);
    ZVON_RESULT isVirtual(bool* isVirtual);

    ZVON_RESULT set3DAttributes(const ZVON_VECTOR* pos, const ZVON_VECTOR* vel);
    ZVON_RESULT get3DAttributes(ZVON_VECTOR* pos, ZVON_VECTOR* vel);
    // The distance law: full volume up to the minimum distance; beyond it the inverse law (or the
    // linear one with ZVON_MODE_3D_LINEAR_ROLLOFF) down to the maximum distance, where it stays.
    ZVON_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    ZVON_RESULT get3DMinMaxDistance(float* minDistance, float* maxDistance);
    // Points (x distance, rising; y volume 0..1) of a curve used with
    // ZVON_MODE_3D_CUSTOM_ROLLOFF; the array stays the caller's and must outlive its use.
    ZVON_RESULT set3DCustomRolloff(ZVON_VECTOR* points, int numPoints);
    ZVON_RESULT get3DCustomRolloff(ZVON_VECTOR** points, int* numPoints);
    // Degrees 0..360: full volume inside the inside angle around the orientation, outsideVolume
    // beyond the outside angle, and a blend between.
    ZVON_RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    ZVON_RESULT get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume);
    ZVON_RESULT set3DConeOrientation(const ZVON_VECTOR* orientation);
    ZVON_RESULT get3DConeOrientation(ZVON_VECTOR* orientation);
    // The caller's occlusion 0..1 of the direct and the reverb path (geometry's comes on top).
    ZVON_RESULT set3DOcclusion(float directOcclusion, float reverbOcclusion);
    ZVON_RESULT get3DOcclusion(float* directOcclusion, float* reverbOcclusion);
    // Doppler 0..5 times the system's; pan level 0 (heard as 2D) .. 1 (fully positioned).
    ZVON_RESULT set3DDopplerLevel(float level);
    ZVON_RESULT get3DDopplerLevel(float* level);
    ZVON_RESULT set3DPanLevel(float level);
    ZVON_RESULT get3DPanLevel(float* level);
    // 0..1; on a system with ZVON_INIT_SOFTWARE_OCCLUSION it lowers a low-pass cutoff instead.
    ZVON_RESULT setLowPassGain(float gain);
    ZVON_RESULT getLowPassGain(float* gain);
    // How loud the channel is heard, 0..1: volume, distance, cone, occlusion and groups.
    ZVON_RESULT getAudibility(float* audibility);
    // ZVON_DELAYTYPE_END_MS: hi milliseconds of silence after the end during which the channel
    // still plays; the clock types: the DSP clock (hi << 32 | lo output samples, see
    // System::getDSPClock) at which the sound starts, stops or pauses, exact to the sample.
    ZVON_RESULT setDelay(ZVON_DELAYTYPE type, unsigned int hi, unsigned int lo);
    ZVON_RESULT getDelay(ZVON_DELAYTYPE type, unsigned int* hi, unsigned int* lo);
    // Eight levels 0..5 in ZVON_SPEAKER order for a 2D channel (in place of its pan).
    ZVON_RESULT setSpeakerMix(float frontLeft, float frontRight, float center, float lfe, float backLeft,
                              float backRight, float sideLeft, float sideRight);
    ZVON_RESULT getSpeakerMix(float* frontLeft, float* frontRight, float* center, float* lfe, float* backLeft,
                              float* backRight, float* sideLeft, float* sideRight);
    // One speaker's row: for each input channel its level 0..1 on that speaker.
    // ZVON_ERR_INVALID_SPEAKER for a speaker the speaker mode lacks; ZVON_ERR_TOO_MANY_CHANNELS
    // for more levels than the system's maximum input channels.
    ZVON_RESULT setSpeakerLevels(ZVON_SPEAKER speaker, const float* levels, int numLevels);
    ZVON_RESULT getSpeakerLevels(ZVON_SPEAKER speaker, float* levels, int numLevels);

    ZVON_RESULT setChannelGroup(ChannelGroup* channelGroup);
    ZVON_RESULT getChannelGroup(ChannelGroup** channelGroup);
    ZVON_RESULT getCurrentSound(Sound** sound);
    ZVON_RESULT getIndex(int* index);
    ZVON_RESULT getDSPHead(DSP** dsp);
    ZVON_RESULT addDSP(DSP* dsp);
    // How the channel feeds the reverb instance its flags name (instance 0 when none); its
    // direct level scales the channel's direct sound. get reads the record of that instance.
    ZVON_RESULT setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* properties);
    ZVON_RESULT getReverbProperties(ZVON_REVERB_CHANNELPROPERTIES* properties);
    // What the channel played last, from a history of 16,384 frames its voice starts keeping on
    // the first call (silence before that). getSpectrum: count magnitudes, 0..1, of the last
    // 2 x count frames of one of the sound's channels (2 x count a power of two, 128..16,384),
    // through window 0 rectangle, 1 triangle, 2 Hamming, 3 Hann, 4 Blackman, 5 Blackman-Harris.
    // getWaveData: the last count frames (at most 16,384) of one channel, oldest first.
    ZVON_RESULT getSpectrum(float* spectrum, int count, int channel, int window);
    ZVON_RESULT getWaveData(float* data, int count, int channel);

    ZVON_RESULT setCallback(ZVON_CHANNEL_CALLBACK callback);
    ZVON_RESULT setUserData(void* userData);
    ZVON_RESULT getUserData(void** userData);

protected:
    Channel() = default;
    ~Channel() = default;
};

class ChannelGroup {
public:
    ZVON_RESULT release();
    ZVON_RESULT getSystemObject(System** system);
    ZVON_RESULT setVolume(float volume);
    ZVON_RESULT getVolume(float* volume);
    ZVON_RESULT setPitch(float pitch);
    ZVON_RESULT getPitch(float* pitch);
    ZVON_RESULT setPaused(bool paused);
    ZVON_RESULT getPaused(bool* paused);
    ZVON_RESULT setMute(bool mute);
    ZVON_RESULT getMute(bool* mute);
    // How much of its channels' direct and reverb paths the group lets through, each 0..1
    // (1 by default), on top of their own and the geometry's occlusion.
    ZVON_RESULT setOcclusionFactors(float direct, float reverb);
    ZVON_RESULT getOcclusionFactors(float* direct, float* reverb);
    ZVON_RESULT stop();
    ZVON_RESULT addGroup(ChannelGroup* group);
    ZVON_RESULT getNumGroups(int* numGroups);
    ZVON_RESULT getGroup(int index, ChannelGroup** group);
    ZVON_RESULT getParentGroup(ChannelGroup** group);
    ZVON_RESULT getDSPHead(DSP** dsp);
    ZVON_RESULT addDSP(DSP* dsp);
    ZVON_RESULT getName(char* name, int nameLength);
    ZVON_RESULT getNumChannels(int* numChannels);
    ZVON_RESULT getChannel(int index, Channel** channel);
    ZVON_RESULT setUserData(void* userData);
    ZVON_RESULT getUserData(void** userData);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

// Sounds that share a volume and a limit on how many of them are heard at once.
class SoundGroup {
public:
    // The group's sounds join the master group; the master group itself is refused.
    ZVON_RESULT release();
    ZVON_RESULT getSystemObject(System** system);
    // -1 no limit; behaviour at the limit, see ZVON_SOUNDGROUP_BEHAVIOR.
    ZVON_RESULT setMaxAudible(int maxAudible);
    ZVON_RESULT getMaxAudible(int* maxAudible);
    ZVON_RESULT setMaxAudibleBehavior(ZVON_SOUNDGROUP_BEHAVIOR behavior);
    ZVON_RESULT getMaxAudibleBehavior(ZVON_SOUNDGROUP_BEHAVIOR* behavior);
    // Seconds a muted sound takes to fade out (0: at once).
    ZVON_RESULT setMuteFadeSpeed(float seconds);
    ZVON_RESULT getMuteFadeSpeed(float* seconds);
    ZVON_RESULT setVolume(float volume);
    ZVON_RESULT getVolume(float* volume);
    // Channels playing the group's sounds now.
    ZVON_RESULT getNumPlaying(int* numPlaying);
    ZVON_RESULT getName(char* name, int nameLength);
    ZVON_RESULT stop();

protected:
    SoundGroup() = default;
    ~SoundGroup() = default;
};

class DSP {
public:
    ZVON_RESULT release();
    ZVON_RESULT getSystemObject(System** system);

    ZVON_RESULT addInput(DSP* target);
    ZVON_RESULT disconnectFrom(DSP* target);
    ZVON_RESULT disconnectAll(bool inputs, bool outputs);
    ZVON_RESULT remove();
    ZVON_RESULT getNumInputs(int* numInputs);
    ZVON_RESULT getNumOutputs(int* numOutputs);
    ZVON_RESULT getInput(int index, DSP** input);
    ZVON_RESULT getOutput(int index, DSP** output);

    ZVON_RESULT setActive(bool active);
    ZVON_RESULT getActive(bool* active);
    ZVON_RESULT setBypass(bool bypass);
    ZVON_RESULT getBypass(bool* bypass);
    ZVON_RESULT reset();

    ZVON_RESULT setParameter(int index, float value);
    // valueText receives at most valueTextLength characters (16 are enough).
    ZVON_RESULT getParameter(int index, float* value, char* valueText, int valueTextLength);
    ZVON_RESULT getNumParameters(int* numParameters);
    ZVON_RESULT getParameterInfo(int index, char* name, char* label, char* description,
                                 int descriptionLength, float* min, float* max);

    // name receives up to 32 characters.
    ZVON_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configWidth,
                        int* configHeight);
    ZVON_RESULT setDefaults(float frequency, float volume, float pan, int priority);
    ZVON_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);

    ZVON_RESULT setUserData(void* userData);
    ZVON_RESULT getUserData(void** userData);

protected:
    DSP() = default;
    ~DSP() = default;
};

// A 3D reverb: an environment heard around a position, fully up to the minimum distance and
// fading out (-60 dB) at the maximum. A virtual one is blended with the others near the listener
// into the reverb 3D channels feed; one with a unit of its own is fed by the channels near it.
class Reverb {
public:
    ZVON_RESULT release();
    // World units; 0 <= minDistance <= maxDistance. position may be null (kept).
    ZVON_RESULT set3DAttributes(const ZVON_VECTOR* position, float minDistance, float maxDistance);
    ZVON_RESULT get3DAttributes(ZVON_VECTOR* position, float* minDistance, float* maxDistance);
    // Instance 0 only is used.
    ZVON_RESULT setProperties(const ZVON_REVERB_PROPERTIES* properties);
    ZVON_RESULT getProperties(ZVON_REVERB_PROPERTIES* properties);
    // An inactive reverb is neither blended nor heard.
    ZVON_RESULT setActive(bool active);
    ZVON_RESULT getActive(bool* active);

protected:
    Reverb() = default;
    ~Reverb() = default;
};

// Polygons that occlude sound, placed in the world as one object. Occlusions are 0..1; a polygon
// has at least 3 vertices, convex, wound so that its normal (by the right-hand rule) points to
// the side it does not occlude from unless it is double-sided. The rotation takes local z to
// forward and local y to up. Changes take effect at the next occlusion query.
class Geometry {
public:
    ZVON_RESULT release();
    ZVON_RESULT addPolygon(float directOcclusion, float reverbOcclusion, bool doubleSided, int numVertices,
                           const ZVON_VECTOR* vertices, int* polygonIndex);
    ZVON_RESULT setPolygonAttributes(int polygonIndex, float directOcclusion, float reverbOcclusion,
                                     bool doubleSided);
    ZVON_RESULT setActive(bool active);
    ZVON_RESULT setPosition(const ZVON_VECTOR* position);
    ZVON_RESULT setRotation(const ZVON_VECTOR* forward, const ZVON_VECTOR* up);
    ZVON_RESULT setScale(const ZVON_VECTOR* scale);

protected:
    Geometry() = default;
    ~Geometry() = default;
};

} // namespace ZVON
