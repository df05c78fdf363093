// The engine's sound behind the public Sound handle: format and length from its codec, playback
// defaults, 3D settings, loop points and count, subsounds, sync points, and the chunked reads
// that load samples and feed streams. Samples (Sample) hold decoded data; streams (Stream)
// decode while they play.
#pragma once

#include "CancelSignal.h"
#include "LinkedListNode.h"
#include "zvon.h"

#include <atomic>
#include <cstdint>

struct ZVON_CODEC_WAVEFORMAT;

namespace ZVON {

class Codec;
struct DSPWaveData;
class MemoryTracker;
class SoundGroupI;
class SoundLoadRequest;
class SoundI;
class SystemI;

// A named position in a sound; priority is its PCM offset, so the list stays in offset order.
struct ZVON_SYNCPOINT : SortedLinkedListNode {
    char* m_sName = nullptr;      // inside the same allocation, or null for an unnamed point
    unsigned int m_nOffset = 0;   // frames
    int m_nSubsound = 0;
    int m_nIndex = 0;             // index in the sound's list
    SoundI* m_pSound = nullptr;   // borrowed; the owner
};

class SoundI : public Sound {
public:
    static constexpr int kNameLength = 256;
    static constexpr unsigned int kUnknownLength = 0xFFFFFFFF;
    static constexpr unsigned int kReadChunk = 16384;  // bytes per read request

    // Sound flags (m_nFlags).
    enum : unsigned int {
        kFlagReading = 0x1,        // a read is in progress
        kFlagStreamFilling = 0x4,  // the stream thread works on this stream
        kFlagStreamEnded = 0x8,    // the stream has ended: only silence follows
        kFlagStreamRefill = 0x10,  // subsounds changed: the ring must be refilled
        kFlagReleasing = 0x20,
        kFlagStreamLetGo = 0x40,   // the stream thread has let go
    };

    // Open states.
    enum : int {
        kOpenReady = 0,
        kOpenLoading = 1,
        kOpenFailed = 2,
        kOpenConnecting = 3,
        kOpenBuffering = 4,
        kOpenSeeking = 5,
        kOpenStreaming = 6,
        kOpenReadyToo = 7,   // treated like ready by the public calls
    };

    SoundI();
    virtual ~SoundI();
    SoundI(const SoundI&) = delete;
    SoundI& operator=(const SoundI&) = delete;

    // ZVON_ERR_INVALID_PARAM for a null out; ZVON_ERR_INVALID_HANDLE for a handle no live system
    // holds (null, released, or gone with its system), which is never read.
    static ZVON_RESULT validate(Sound* handle, SoundI** sound);
    // True when handle is this sound or a subsound of it (at most depth levels down: a caller can
    // make subsounds go round in a circle); the subsounds are looked at only once the sound has
    // settled. Under the sound-list lock.
    bool holds(const Sound* handle, int depth = 8) const;

    static ZVON_RESULT getBitsFromFormat(ZVON_SOUND_FORMAT format, int* bits);
    static ZVON_RESULT getSamplesFromBytes(unsigned int bytes, unsigned int* frames, int channels,
                                           ZVON_SOUND_FORMAT format);
    static ZVON_RESULT getBytesFromSamples(unsigned int frames, unsigned int* bytes, int channels,
                                           ZVON_SOUND_FORMAT format);

    // Takes format, channels, rate, lengths, loop points, channel mask and name of a wave format.
    void setFromWaveFormat(const ZVON_CODEC_WAVEFORMAT& waveformat);
    // Where the length told of a sound meets its data, whatever made the sound: a sample loaded
    // whole or kept compressed, a subsound (at once or later), a stream, a song's or an
    // instrument bank's sample. Its data gave `held` frames from the sound's start (decoded, or
    // what its compressed blocks or frames decode to), and the sound ends there. A length told
    // final (its codec holds kFlagLengthKnown, or no codec reads the sound) still ends it where it
    // ends first; one the data falls short of gives way (the codec's length is an estimate from
    // then on), an estimate gives way either way. A loop that ran to the end told runs to the new end; one past it is cut there.
    // So no length a file claims makes silence, or cuts sound, the data does not hold.
    void endAtData(unsigned int told, uint64_t held);

    virtual ZVON_RESULT getMemoryUsed(MemoryTracker* tracker);
    virtual bool isStream() const { return false; }
    virtual ZVON_RESULT setPosition(unsigned int position, ZVON_TIMEUNIT unit);
    virtual ZVON_RESULT getPosition(unsigned int* position, ZVON_TIMEUNIT unit);
    // Stops the sound's uses, frees codec, subsounds and sync points; the object too when
    // `free` is set (it must come from pool memory then).
    virtual ZVON_RESULT release(bool free);
    virtual ZVON_RESULT getSystemObject(System** system);
    virtual ZVON_RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2,
                             unsigned int* len1, unsigned int* len2);
    virtual ZVON_RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    virtual ZVON_RESULT setDefaults(float frequency, float volume, float pan, int priority);
    ZVON_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    virtual ZVON_RESULT setVariations(float frequency, float volume, float pan);
    ZVON_RESULT getVariations(float* frequency, float* volume, float* pan);
    virtual ZVON_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    ZVON_RESULT get3DMinMaxDistance(float* minDistance, float* maxDistance);
    virtual ZVON_RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    ZVON_RESULT get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume);
    // The points are kept by reference (the caller keeps them alive).
    ZVON_RESULT set3DCustomRolloff(ZVON_VECTOR* points, int count);
    ZVON_RESULT get3DCustomRolloff(ZVON_VECTOR** points, int* count);
    ZVON_RESULT getSubSound(int index, SoundI** subsound);
    ZVON_RESULT setSubSound(int index, SoundI* subsound);
    // Loads subsound `index` from the codec into a new sample in its slot (ZVON_ERR_INVALID_HANDLE
    // without subsounds, ZVON_ERR_SUBSOUND_ALLOCATED when the slot is taken). With the open-only
    // bit the sample is made but not read.
    ZVON_RESULT loadSubSound(int index, ZVON_MODE mode);
    // null: every subsound in order.
    ZVON_RESULT setSubSoundSentence(const int* list, int count);
    ZVON_RESULT getName(char* name, int length);
    ZVON_RESULT getLength(unsigned int* length, ZVON_TIMEUNIT unit);
    ZVON_RESULT getFormat(ZVON_SOUND_TYPE* type, ZVON_SOUND_FORMAT* format, int* channels, int* bits);
    ZVON_RESULT getNumSubSounds(int* count);
    ZVON_RESULT getNumTags(int* count, int* updated);
    ZVON_RESULT getTag(const char* name, int index, struct ZVON_TAG* tag);
    ZVON_RESULT getOpenState(int* state, unsigned int* percentBuffered, bool* starving);
    // Bytes of the current subsound's data in the sound's own format.
    ZVON_RESULT readData(void* buffer, unsigned int bytes, unsigned int* bytesRead);
    ZVON_RESULT seekData(unsigned int frame);
    ZVON_RESULT getNumSyncPoints(int* count);
    ZVON_RESULT getSyncPoint(int index, ZVON_SYNCPOINT** point);
    ZVON_RESULT getSyncPointInfo(ZVON_SYNCPOINT* point, char* name, int nameLength, unsigned int* offset,
                                 ZVON_TIMEUNIT unit);
    ZVON_RESULT addSyncPoint(unsigned int offset, ZVON_TIMEUNIT unit, const char* name, ZVON_SYNCPOINT** point,
                             int subsound, bool fixIndices);
    ZVON_RESULT deleteSyncPoint(ZVON_SYNCPOINT* point) { return deleteSyncPointInternal(point, false); }
    virtual ZVON_RESULT setMode(ZVON_MODE mode);
    ZVON_RESULT getMode(ZVON_MODE* mode);
    virtual ZVON_RESULT setLoopCount(int count);
    ZVON_RESULT getLoopCount(int* count);
    virtual ZVON_RESULT setLoopPoints(unsigned int start, ZVON_TIMEUNIT startUnit, unsigned int end,
                                      ZVON_TIMEUNIT endUnit);
    ZVON_RESULT getLoopPoints(unsigned int* start, ZVON_TIMEUNIT startUnit, unsigned int* end,
                              ZVON_TIMEUNIT endUnit);
    ZVON_RESULT getMusicNumChannels(int* count);
    ZVON_RESULT setMusicChannelVolume(int channel, float volume);
    ZVON_RESULT getMusicChannelVolume(int channel, float* volume);
    ZVON_RESULT setUserData(void* data);
    ZVON_RESULT getUserData(void** data);
    // Sum of the memory categories selected by the bits; details may be null.
    ZVON_RESULT getMemoryInfo(unsigned int bits, unsigned int eventBits, unsigned int* used,
                              MemoryTracker* details);

    // Decodes `frames` frames from the codec into this sample at `start` (a sample load or a
    // stream fill). ZVON_ERR_FILE_END when the data ended first.
    ZVON_RESULT read(unsigned int start, unsigned int frames, unsigned int* framesRead);
    // Zero-fills `frames` frames at `start`.
    ZVON_RESULT clear(unsigned int start, unsigned int frames);
    // Positions the codec (subsound -1: the current one) and records where it landed.
    ZVON_RESULT seek(int subsound, unsigned int frame);
    ZVON_RESULT setPositionInternal(unsigned int frame)
    {
        m_nPosition = frame;
        return ZVON_OK;
    }
    ZVON_RESULT deleteSyncPointInternal(ZVON_SYNCPOINT* point, bool keepIndices);
    // Releases every subsound (those sharing this sound's codec leave it alone) and the slots.
    void releaseSubSounds();
    ZVON_RESULT syncPointFixIndices();

    LinkedListNode m_oNode;            // in the library's list of sounds; data = this
    ZVON_SOUND_TYPE m_eType = ZVON_SOUND_TYPE_UNKNOWN;
    ZVON_SOUND_FORMAT m_eFormat = ZVON_SOUND_FORMAT_NONE;
    ZVON_MODE m_nMode = 0;
    char* m_sName = nullptr;           // owned 256-byte buffer (pool memory), or none
    unsigned int m_nPosition = 0;      // frames: next frame to decode
    unsigned int m_nLength = 0;        // frames; kUnknownLength when unknown
    unsigned int m_nLengthBytes = 0;   // raw bytes
    unsigned int m_nBlockAlign = 0;    // bytes per frame, or per block of compressed data
    unsigned int m_nBlockFrames = 0;   // frames per block of compressed data; 0 for PCM
    unsigned int m_nLoopStart = 0;     // frames
    unsigned int m_nLoopLength = 0;    // frames (end - start + 1)
    int m_nLoopCount = -1;             // -1 forever, 0 once, n repeats
    std::atomic<unsigned int> m_nFlags{0};
    Codec* m_pCodec = nullptr;         // owned unless the parent shares it
    int m_nChannels = 0;
    float m_fDefaultVolume = 1.0f;     // 0..1
    float m_fDefaultFrequency = 44100.0f;  // Hz
    float m_fDefaultPan = 0.0f;        // -1..1
    int m_nDefaultPriority = 128;      // 0..256
    unsigned int m_nChannelMask = 0;
    float m_fFrequencyVariation = 0.0f;
    float m_fVolumeVariation = 0.0f;
    float m_fPanVariation = 0.0f;
    float m_fMinDistance = 1.0f;
    float m_fMaxDistance = 10000.0f;
    float m_fConeInsideAngle = 360.0f;   // degrees 0..360
    float m_fConeOutsideAngle = 360.0f;  // degrees 0..360
    float m_fConeOutsideVolume = 1.0f;   // 0..1
    ZVON_VECTOR* m_pRolloffPoints = nullptr;  // borrowed from the caller
    int m_nRolloffPoints = 0;
    SoundI** m_apSubSounds = nullptr;  // owned array (pool memory) of owned subsounds
    SoundI* m_pSubSoundShared = nullptr;  // one stream serving every subsound index, or none
    int m_nNumSubSounds = 0;
    int m_nNumSubSoundsSet = 0;
    SoundI* m_pParent = nullptr;       // borrowed; the sound whose subsound this is
    int m_nSubSoundIndex = 0;          // within the parent (a parent: its current subsound)
    // (subsound index, length in frames) pairs of the sentence; owned (pool memory).
    struct SentenceEntry {
        int nIndex;
        unsigned int nLength;
    };
    SentenceEntry* m_aSentence = nullptr;
    int m_nSentenceEntries = 0;
    // The sentence of a parent sample as a wavetable plays it (the entries' data in order), kept
    // up to date with the sentence and its subsounds; owned (pool memory), null without one.
    DSPWaveData* m_pSentenceWave = nullptr;
    void* m_pUserData = nullptr;       // the caller's
    SystemI* m_pSystem = nullptr;      // borrowed
    std::atomic<int> m_nOpenState{kOpenReady};
    ZVON_RESULT m_nAsyncResult = ZVON_OK;  // the non-blocking open's result
    SoundLoadRequest* m_pLoadRequest = nullptr;  // owned; the non-blocking open's record
    // Raised once by release, first of all: the file the sound reads follows it
    // (File::followCancel), the file a non-blocking open reads and a stream's file, so that a
    // read or a network wait still under way ends at once instead of holding the release as long
    // as its source.
    CancelSignal m_oReleaseSignal;
    int m_nPlayingCount = 0;           // channels playing the sound now
    ZVON_SOUND_PCMREADCALLBACK m_pfnPCMRead = nullptr;
    ZVON_SOUND_PCMSETPOSCALLBACK m_pfnPCMSetPosition = nullptr;
    SoundI* m_pOwner = nullptr;        // borrowed; the sound a ring sample belongs to (self otherwise)
    // In the system's sound list while the caller holds the sound, and the sound group it joined
    // (null: the master group); both under SoundGroupI::getSoundListLock().
    LinkedListNode m_oSoundNode;
    SoundGroupI* m_pSoundGroup = nullptr;

protected:
    virtual ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker);
    // Format the chunked reads use: channels of the wave format when they differ (a split part).
    ZVON_RESULT readChunkSize(unsigned int* chunk);

    bool m_bCounted = false;

    // Frames from and to milliseconds (at the default frequency), frames or PCM bytes;
    // ZVON_ERR_FORMAT for any other unit.
    ZVON_RESULT convertToFrames(unsigned int value, ZVON_TIMEUNIT unit, unsigned int* frames) const;
    ZVON_RESULT convertFromFrames(unsigned int frames, ZVON_TIMEUNIT unit, unsigned int* value) const;
    // A non-blocking open still queued never runs: it settles as failed at once.
    void withdrawOpen();
    // Waits (2 ms sleeps) until a non-blocking open has settled and no read runs.
    void waitUntilSettled();
    // What a kind of sound frees of its own when released, first of all but only once a
    // non-blocking open has settled: until then the loader may still be making it.
    virtual void releaseOwnParts() {}
    // Rebuilds m_pSentenceWave from the sentence and the subsounds' data.
    ZVON_RESULT rebuildSentenceWave();
    // Channels playing a sample's sentence read its entries as they mix: they stop before the
    // sentence or one of its subsounds changes.
    void stopSentencePlayers();

private:
    ZVON_RESULT walkRegion(unsigned int start, unsigned int frames, bool zero, unsigned int* framesDone);
    void releaseSubSound(SoundI* sub);

    int m_nSyncPoints = 0;
    ZVON_SYNCPOINT* m_pSyncHead = nullptr;  // owned; head and tail sentinels in one allocation
    ZVON_SYNCPOINT* m_pSyncTail = nullptr;
};

} // namespace ZVON
