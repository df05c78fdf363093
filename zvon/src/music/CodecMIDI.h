// The MIDI codec: Standard MIDI Files played through a DLS instrument bank. The tracks are read
// into memory, the song is measured once (marking the bank's waves it uses, which alone are
// loaded), and reads render it update by update (one tick, at least 512 output frames) through
// the song's own voices mixed in a private graph whose root is the "ZVON MIDI Target Unit".
// Every voice follows the bank's articulation: a volume envelope, a pitch envelope and an LFO
// for tremolo and vibrato, under the channel's controllers.
#pragma once

#include "ChannelGroupI.h"
#include "ChannelI.h"
#include "Codec.h"
#include "LinkedListNode.h"
#include "music/CodecDLS.h"
#include "music/MusicGraph.h"

#include <array>
#include <cstdint>

namespace ZVON {

class CodecMIDI;
class DSPGraph;
class DSPSoundCard;
class SoundI;
struct CodecMIDIChannel;

// Sources an articulation sum may take (the flags argument of articulateDest).
enum CONN_SRC_FLAGS : unsigned int {
    CONN_SRC_FLAG_NONE = 0x1,
    CONN_SRC_FLAG_LFO = 0x2,
    CONN_SRC_FLAG_KEYONVELOCITY = 0x4,
    CONN_SRC_FLAG_KEYNUMBER = 0x8,
    CONN_SRC_FLAG_EG1 = 0x10,
    CONN_SRC_FLAG_EG2 = 0x20,
    CONN_SRC_FLAG_PITCHWHEEL = 0x40,
    CONN_SRC_FLAG_CC1 = 0x80,
    CONN_SRC_FLAG_CC7 = 0x100,
    CONN_SRC_FLAG_CC10 = 0x200,
    CONN_SRC_FLAG_CC11 = 0x400,
};

// Articulation sources, controls and destinations of a bank's connection blocks.
enum : uint16_t {
    CONN_SRC_NONE = 0x0000,
    CONN_SRC_LFO = 0x0001,
    CONN_SRC_KEYONVELOCITY = 0x0002,
    CONN_SRC_KEYNUMBER = 0x0003,
    CONN_SRC_EG1 = 0x0004,
    CONN_SRC_EG2 = 0x0005,
    CONN_SRC_PITCHWHEEL = 0x0006,
    CONN_SRC_CC1 = 0x0081,
    CONN_SRC_CC7 = 0x0087,
    CONN_SRC_CC10 = 0x008A,
    CONN_SRC_CC11 = 0x008B,

    CONN_DST_NONE = 0x0000,
    CONN_DST_ATTENUATION = 0x0001,
    CONN_DST_PITCH = 0x0003,
    CONN_DST_PAN = 0x0004,
    CONN_DST_LFO_FREQUENCY = 0x0104,
    CONN_DST_LFO_STARTDELAY = 0x0105,
    CONN_DST_EG1_ATTACKTIME = 0x0206,
    CONN_DST_EG1_DECAYTIME = 0x0207,
    CONN_DST_EG1_RELEASETIME = 0x0209,
    CONN_DST_EG1_SUSTAINLEVEL = 0x020A,
    CONN_DST_EG2_ATTACKTIME = 0x030A,
    CONN_DST_EG2_DECAYTIME = 0x030B,
    CONN_DST_EG2_RELEASETIME = 0x030D,
    CONN_DST_EG2_SUSTAINLEVEL = 0x030E,

    CONN_TRN_NONE = 0x0000,
    CONN_TRN_CONCAVE = 0x0001,
};

// Milliseconds of the 128 time-cent steps: 1000 x 2^(-10 + i x 31 / 256).
extern const std::array<float, 128> gTimeCentsTable;
// Gain of each half decibel from -96 dB (index 0) to 0 dB (index 192).
extern const std::array<float, 193> gDBToLinearTable;

// One track of the file, held whole in memory.
struct CodecMIDITrack {
    CodecMIDI* mSong = nullptr;     // borrowed
    uint8_t* mData = nullptr;       // owned (pool memory)
    unsigned int mPosition = 0;     // bytes into mData
    unsigned int mLength = 0;       // bytes
    int mIndex = 0;
    bool mPending = false;          // a delta was read for an event not yet due
    float mTime = 0.0f;             // ticks of the next event
    bool mFinished = false;
    int mPort = 0;
    uint8_t mRunningStatus = 0;     // last channel status; 0 none

    // 0, or 22 at the end of the data (which also finishes the track).
    ZVON_RESULT readVarLen(unsigned int* value);
    ZVON_RESULT readByte(uint8_t* value);
    // n bytes into buffer (null: skipped), cut at the end of the data.
    ZVON_RESULT read(void* buffer, unsigned int n);
    // A text meta event of `length` bytes as a tag (kept) or skipped.
    ZVON_RESULT addTag(const char* name, unsigned int length, bool keep);
    // The events due at the song's time.
    ZVON_RESULT process(bool scanning);
};

// One voice: a note sounding through a ChannelI of the song's pool, shaped by its articulation.
struct CodecMIDISubChannel {
    struct Stage {
        float duration = 0.0f;  // ms
        float start = 0.0f;     // dB for the volume envelope, 0..1 for the pitch envelope
        float end = 0.0f;
    };
    struct Envelope {
        Stage stages[3];        // attack, decay, release
        int stage = 0;          // 3: past the release
        float time = 0.0f;      // ms into the stage
        float sustain = 0.0f;   // dB (volume) or 0..1 (pitch)
        bool enabled = false;
    };
    enum { kAttack = 0, kDecay = 1, kRelease = 2, kDone = 3 };

    LinkedListNode mNode;                  // in its channel's list or the free list; data = this
    CodecMIDI* mSong = nullptr;            // borrowed
    ChannelI mChannel;                     // drives the voice
    CodecDLSInstrument* mInstrument = nullptr;  // borrowed from the bank; null when idle
    float mLFODelay = 0.0f;                // ms
    float mLFOTime = 0.0f;                 // ms
    float mLFOFrequency = 0.0f;            // Hz
    Envelope mEG1;                         // volume, in dB
    Envelope mEG2;                         // pitch, 0..1 of the depth
    float mEG2Depth = 0.0f;                // cents
    int mKey = -1;                         // sounding key; -1 once released
    SoundI* mSound = nullptr;              // borrowed: the wave's subsound
    int mKeyByte = 0;                      // the note's key, kept after release
    int mUnityNote = 60;
    int mFineTune = 0;                     // cents
    int mVelocity = 0;
    int mNumConnections = 0;
    DLS_CONNECTIONBLOCK* mConnections = nullptr;  // borrowed from the bank
    float mLFOVolumeDepth = 0.0f;          // 0..1
    float mLFOPitchDepth = 0.0f;           // cents
    bool mReleased = false;
    int mScaleTuning = 12800;              // cents per 128 keys
    int mKeyGroup = 0;
    float mAttenuation = 1.0f;             // linear factor from the region
    CodecMIDIChannel* mMIDIChannel = nullptr;  // borrowed; its owner while it sounds

    void setUpArticulators();
    // The sum of the blocks targeting `destination` whose sources `sourceFlags` allows; 37 when
    // no block targets it.
    ZVON_RESULT articulateDest(unsigned int sourceFlags, uint16_t destination, int* sum) const;
    // 0 when a block of this source targets the destination, 37 otherwise.
    ZVON_RESULT findArticulator(uint16_t source, uint16_t destination) const;
    // Milliseconds of a time-cents scale; 0 for the absent marker 0x80000000.
    static float getTimeCentsFromlScale(int scale);
    ZVON_RESULT updateVolume();
    ZVON_RESULT updatePitch();
    ZVON_RESULT updatePan();
    ZVON_RESULT stop();
    // The envelope's current level, for the release to start from: decibels for the volume
    // envelope (an attack's linear gain converted), 0..1 for the pitch envelope.
    float currentLevel(const Envelope& eg, bool volume) const;
    // The note is still held: not released, or released under the sustain pedal.
    bool held() const;
};

struct CodecMIDIChannel {
    CodecMIDI* mSong = nullptr;            // borrowed
    CodecMIDITrack* mLastTrack = nullptr;  // borrowed; the track that last addressed the channel
    LinkedListNode mVoices;                // sounding sub-channels, newest first
    int mChannelNumber = 1;                // 1..16; 10 is the drum channel
    int mNoteOffVelocity = 0;
    int mVelocity = 0;                     // last note-on
    int mAftertouchKey = 0;
    int mAftertouch = 0;
    uint32_t mBank = 0;                    // MSB x 256 + LSB; the drum channel holds 0x80000000
    int mProgram = 0;
    int mRPN = -1;                         // -1: none selected
    int mPressure = 0;
    float mVolume = 1.0f;                  // 0..1, the caller's music-channel volume
    int mPitchBend = 0;                    // -8192..8191
    int mBendRange = 0x200;                // semitones x 256 + cents
    int mSustain = 0;
    int mModulation = 0;
    int mChannelVolume = 100;              // controller 7
    int mPan = 64;                         // controller 10
    int mExpression = 127;                 // controller 11

    static constexpr int kDrumChannel = 10;

    ZVON_RESULT process(uint8_t status, bool haveFirstDataByte, uint8_t firstDataByte, bool scanning);
    // The bank's sound for a key on this channel's bank and program; *sound null when the
    // instrument is missing (the note is not played); 19 when no region or wave serves the key.
    ZVON_RESULT getSound(int key, SoundI** sound, CodecDLSInstrument** instrument, int* unityNote, int* fineTune,
                         int* attenuation, int* keyGroup, int* numConnections, DLS_CONNECTIONBLOCK** connections,
                         bool scanning);
    // Every voice of the channel one update on.
    ZVON_RESULT update();
    bool hasInstrument(uint32_t bank, int program) const;

private:
    ZVON_RESULT noteOn(int key, int velocity, bool scanning);
    void noteOff(int key);
};

class CodecMIDI {
public:
    static constexpr int kPriority = 1600;
    static constexpr int kDefaultVoices = 32;
    static constexpr int kChannels = 16;
    static constexpr int kMinUpdateFrames = 512;
    static constexpr int kDefaultTempo = 500000;  // microseconds per quarter note

    // The codec's description ("ZVON MIDI Codec", sound type 11), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();
    // The song a codec object of this kind holds once opened; null otherwise.
    static CodecMIDI* fromCodec(Codec* codec);

    ZVON_RESULT openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    ZVON_RESULT closeInternal();
    ZVON_RESULT readInternal(void* buffer, unsigned int bytes, unsigned int* bytesRead);
    ZVON_RESULT setPositionInternal(int subsound, unsigned int position, ZVON_TIMEUNIT unit);
    ZVON_RESULT play(bool fromOpen);
    ZVON_RESULT update(bool audible);
    ZVON_RESULT getMusicNumChannelsInternal(int* count) const;
    ZVON_RESULT setMusicChannelVolumeInternal(int index, float volume);
    ZVON_RESULT getMusicChannelVolumeInternal(int index, float* volume) const;
    // Applies a tempo (microseconds per quarter note) to the update's length and tick step.
    void setTempo(unsigned int tempo);
    // Takes a free sub-channel, stealing the quietest voice when none is free.
    CodecMIDISubChannel* takeSubChannel();

    // State.
    Codec* m_pCodec = nullptr;                    // borrowed
    SystemI* m_pSystem = nullptr;                 // borrowed
    MusicGraph m_oGraph;                          // the private graph the voices live in
    int m_nNumVoices = 0;
    ChannelGroupI m_oChannelGroup;
    bool m_bGroupReady = false;
    CodecMIDISubChannel* m_pSubChannels = nullptr;  // owned array of m_nNumVoices
    CodecMIDIChannel m_aChannels[kChannels];
    LinkedListNode m_oFreeSubChannels;
    CodecMIDITrack* m_pTracks = nullptr;          // owned array of m_nNumTracks
    int m_nNumTracks = 0;                         // the header's count + 1
    int m_nTracksRead = 0;                        // of m_pTracks, filled from "MTrk" chunks
    int m_nFormat = 0;
    int m_nDivision = 96;                         // ticks per quarter note
    unsigned int m_nSequenceNumber = 0;
    uint8_t m_aSMPTEOffset[5] = {};
    uint8_t m_aTimeSignature[4] = {};
    uint8_t m_aKeySignature[2] = {};
    unsigned int m_nTempo = kDefaultTempo;
    float m_fSongTime = 0.0f;                     // ticks
    float m_fTickStep = 1.0f;                     // ticks per update
    float m_fMsPerUpdate = 0.0f;
    int m_nSamplesPerUpdate = kMinUpdateFrames;   // frames
    int m_nSamplesLeft = 0;                       // frames of the current update not yet read
    unsigned int m_nPCMPosition = 0;              // frames of every update run since play
    float m_fElapsedMs = 0.0f;
    unsigned int m_nMixTick = 0;
    int m_nOutputRate = 48000;                    // Hz
    SoundI* m_pDLSSound = nullptr;                // owned: the bank
    CodecDLS* m_pDLSCodec = nullptr;              // borrowed from the bank
    uint8_t* m_pWavesUsed = nullptr;              // owned during open: one flag per bank wave
    ZVON_CODEC_WAVEFORMAT* m_pWaveFormat = nullptr;  // owned (pool memory)

private:
    friend class Codec;  // describeWithClose reaches the callbacks
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT closeCallback(ZVON_CODEC_STATE* state);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);
    static ZVON_RESULT getMusicNumChannelsCallback(ZVON_CODEC_STATE* state, int* channels);
    static ZVON_RESULT setMusicChannelVolumeCallback(ZVON_CODEC_STATE* state, int channel, float volume);
    static ZVON_RESULT getMusicChannelVolumeCallback(ZVON_CODEC_STATE* state, int channel, float* volume);

    ZVON_RESULT readTracks(unsigned int fileSize, unsigned int firstChunk);
    ZVON_RESULT openBank(ZVON_CREATESOUNDEXINFO* exinfo);
    ZVON_RESULT scanLength();
    // The addressed channel of an index counted over the addressed channels only.
    CodecMIDIChannel* addressedChannel(int index) const;

    int m_nConstructedSubChannels = 0;
    bool m_bOpen = false;
};

} // namespace ZVON
