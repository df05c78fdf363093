// The numbers and small records shared by every part of the audio engine and its callers:
// mode bits, time units, sample formats, speakers, init flags, vectors and the create-info record.
#pragma once

#include "ZvonResult.h"

#include <cstdint>

namespace ZVON {
class System;
class Sound;
class Channel;
class Geometry;
class ChannelGroup;
class SoundGroup;
class DSP;
class Reverb;
} // namespace ZVON

// Mode bits of sound creation, samples and channels (one unsigned 32-bit word).
using ZVON_MODE = uint32_t;
enum : ZVON_MODE {
    ZVON_MODE_LOOP_OFF = 0x1,
    ZVON_MODE_LOOP_NORMAL = 0x2,
    ZVON_MODE_LOOP_BIDI = 0x4,             // back and forth
    ZVON_MODE_2D = 0x8,
    ZVON_MODE_3D = 0x10,
    ZVON_MODE_HARDWARE = 0x20,
    ZVON_MODE_SOFTWARE = 0x40,
    ZVON_MODE_CREATE_STREAM = 0x80,
    ZVON_MODE_CREATE_SAMPLE = 0x100,
    ZVON_MODE_CREATE_COMPRESSED = 0x200,
    ZVON_MODE_OPEN_USER = 0x400,           // data comes from the PCM read callback
    ZVON_MODE_OPEN_MEMORY = 0x800,         // the name is a memory block
    ZVON_MODE_OPEN_RAW = 0x1000,
    ZVON_MODE_OPEN_ONLY = 0x2000,          // described, not read: a sample holds no data (readData reads it)
    ZVON_MODE_ACCURATE_TIME = 0x4000,      // scan compressed files for an exact length and seek table
    ZVON_MODE_MPEG_SEARCH = 0x8000,        // look for the first MPEG frame through the whole file
    ZVON_MODE_NONBLOCKING = 0x10000,
    ZVON_MODE_UNIQUE = 0x20000,            // playing stops every other channel of the sound
    ZVON_MODE_3D_HEAD_RELATIVE = 0x40000,
    ZVON_MODE_3D_WORLD_RELATIVE = 0x80000,
    ZVON_MODE_3D_LOG_ROLLOFF = 0x100000,
    ZVON_MODE_3D_LINEAR_ROLLOFF = 0x200000,
    ZVON_MODE_UNICODE = 0x1000000,         // the name is a 16-bit string
    ZVON_MODE_IGNORE_TAGS = 0x2000000,
    ZVON_MODE_3D_CUSTOM_ROLLOFF = 0x4000000,
    ZVON_MODE_LOW_MEMORY = 0x8000000,
    ZVON_MODE_OPEN_MEMORY_POINT = 0x10000000,
    ZVON_MODE_3D_IGNORE_GEOMETRY = 0x40000000,
    ZVON_MODE_VIRTUAL_PLAY_FROM_START = 0x80000000,

    ZVON_MODE_LOOP_MASK = ZVON_MODE_LOOP_OFF | ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI,
    ZVON_MODE_3D_ONLY_MASK = ZVON_MODE_3D_HEAD_RELATIVE | ZVON_MODE_3D_WORLD_RELATIVE |
        ZVON_MODE_3D_LOG_ROLLOFF | ZVON_MODE_3D_LINEAR_ROLLOFF | ZVON_MODE_3D_CUSTOM_ROLLOFF,
    ZVON_MODE_3D_ROLLOFF_MASK =
        ZVON_MODE_3D_LOG_ROLLOFF | ZVON_MODE_3D_LINEAR_ROLLOFF | ZVON_MODE_3D_CUSTOM_ROLLOFF,
};

// Time units of a position or a length (bits, so a codec can declare several).
using ZVON_TIMEUNIT = uint32_t;
enum : ZVON_TIMEUNIT {
    ZVON_TIMEUNIT_MS = 1,
    ZVON_TIMEUNIT_PCM = 2,        // sample frames
    ZVON_TIMEUNIT_PCMBYTES = 4,
    ZVON_TIMEUNIT_RAWBYTES = 8,   // file or compressed bytes
    ZVON_TIMEUNIT_MODORDER = 0x100,
    ZVON_TIMEUNIT_MODROW = 0x200,
    ZVON_TIMEUNIT_MODPATTERN = 0x400,
};

// Sample formats; values above ZVON_SOUND_FORMAT_MPEG are refused with ZVON_ERR_FORMAT.
enum ZVON_SOUND_FORMAT : int32_t {
    ZVON_SOUND_FORMAT_NONE = 0,
    ZVON_SOUND_FORMAT_PCM8 = 1,
    ZVON_SOUND_FORMAT_PCM16 = 2,
    ZVON_SOUND_FORMAT_PCM24 = 3,
    ZVON_SOUND_FORMAT_PCM32 = 4,
    ZVON_SOUND_FORMAT_PCMFLOAT = 5,
    ZVON_SOUND_FORMAT_BLOCK14 = 6,   // 8 bytes per 14 frames; no decoder in this engine
    ZVON_SOUND_FORMAT_IMAADPCM = 7,  // 36 bytes per 64 frames per channel
    ZVON_SOUND_FORMAT_BLOCK28 = 8,   // 16 bytes per 28 frames; no decoder in this engine
    ZVON_SOUND_FORMAT_FRAMED = 9,    // frame-compressed; no decoder in this engine
    ZVON_SOUND_FORMAT_MPEG = 10,
    ZVON_SOUND_FORMAT_MAX = 10,
};

enum ZVON_SPEAKERMODE : int32_t {
    ZVON_SPEAKERMODE_RAW = 0,
    ZVON_SPEAKERMODE_MONO = 1,
    ZVON_SPEAKERMODE_STEREO = 2,
    ZVON_SPEAKERMODE_QUAD = 3,
    ZVON_SPEAKERMODE_SURROUND = 4,
    ZVON_SPEAKERMODE_5POINT1 = 5,
    ZVON_SPEAKERMODE_7POINT1 = 6,
    ZVON_SPEAKERMODE_MATRIX = 7,     // two-channel matrix surround
    ZVON_SPEAKERMODE_COUNT = 8,
    // Stereo with a linear pan law: the mode music players pull their private graphs with.
    ZVON_SPEAKERMODE_STEREO_LINEAR = 1000,
};

enum ZVON_SPEAKER : int32_t {
    ZVON_SPEAKER_FRONT_LEFT = 0,
    ZVON_SPEAKER_FRONT_RIGHT = 1,
    ZVON_SPEAKER_FRONT_CENTER = 2,
    ZVON_SPEAKER_LOW_FREQUENCY = 3,
    ZVON_SPEAKER_BACK_LEFT = 4,
    ZVON_SPEAKER_BACK_RIGHT = 5,
    ZVON_SPEAKER_SIDE_LEFT = 6,
    ZVON_SPEAKER_SIDE_RIGHT = 7,
    ZVON_SPEAKER_COUNT = 8,
};

// Output channels of a speaker mode; ZVON_SPEAKERMODE_RAW (and unknown modes) give 0,
// meaning "unchanged".
int ZVON_SpeakerMode_GetChannels(ZVON_SPEAKERMODE mode);

// First argument of playSound: a free channel, the caller's own channel again, or an index.
using ZVON_CHANNELINDEX = int32_t;
enum : ZVON_CHANNELINDEX {
    ZVON_CHANNEL_FREE = -1,
    ZVON_CHANNEL_REUSE = -2,
};

// Init flags of System::init.
using ZVON_INITFLAGS = uint32_t;
enum : ZVON_INITFLAGS {
    ZVON_INIT_STREAM_FROM_UPDATE = 0x1,   // no stream thread; update refills streams
    ZVON_INIT_3D_RIGHTHANDED = 0x2,
    ZVON_INIT_SOFTWARE_DISABLE = 0x4,     // no software mixer, no DSP graph
    ZVON_INIT_SOFTWARE_OCCLUSION = 0x8,
    ZVON_INIT_SOFTWARE_HRTF = 0x10,
    ZVON_INIT_ENABLE_PROFILE = 0x20,
    ZVON_INIT_VOL0_BECOMES_VIRTUAL = 0x80, // channels heard at or below the threshold go virtual
    ZVON_INIT_WAVWRITER_APPEND = 0x100,   // the WAV writers go on with a file of the mix's format
    ZVON_INIT_WAVWRITER_DESCRIPTOR = 0x200, // the extra driver data is a ZVON_WAVWRITER_TARGET
    ZVON_INIT_SYNCMIXERWITHUPDATE = 0x400000,
    ZVON_INIT_GEOMETRY_USECLOSEST = 0x4000000,
};

// The file a WAV writer writes when its system is initialised with ZVON_INIT_WAVWRITER_DESCRIPTOR:
// one the caller opened, and judged, itself (a file it will rename into place, a device it opened
// without blocking). The writer writes through the descriptor as it is, never opening anything by
// name; the caller keeps it open until the system is released, and closes it. A regular file opened
// for reading too can be appended to; a device is written in sequence, its header never patched.
struct ZVON_WAVWRITER_TARGET {
    int descriptor;
    const char* name;  // what messages call the file; borrowed, copied at init; null: the descriptor's number
};

// The live statistics server's packet kinds (the type byte of its packets).
enum ZVON_PROFILE_PACKET : int32_t {
    ZVON_PROFILE_PACKET_DSP = 1,      // the DSP graph
    ZVON_PROFILE_PACKET_CPU = 3,      // CPU use
    ZVON_PROFILE_PACKET_CHANNEL = 4,  // voices in use
    ZVON_PROFILE_PACKET_CODEC = 5,    // decoding units in use
};

// Sound types (the type field of a codec description).
enum ZVON_SOUND_TYPE : int32_t {
    ZVON_SOUND_TYPE_UNKNOWN = 0,
    ZVON_SOUND_TYPE_AIFF = 2,
    ZVON_SOUND_TYPE_DLS = 6,
    ZVON_SOUND_TYPE_FLAC = 7,
    ZVON_SOUND_TYPE_ZSB = 8,
    ZVON_SOUND_TYPE_IT = 10,
    ZVON_SOUND_TYPE_MIDI = 11,
    ZVON_SOUND_TYPE_MOD = 12,
    ZVON_SOUND_TYPE_MPEG = 13,
    ZVON_SOUND_TYPE_OGGVORBIS = 14,
    ZVON_SOUND_TYPE_PLAYLIST = 15,
    ZVON_SOUND_TYPE_RAW = 16,
    ZVON_SOUND_TYPE_S3M = 17,
    ZVON_SOUND_TYPE_USER = 19,
    ZVON_SOUND_TYPE_WAV = 20,
    ZVON_SOUND_TYPE_XM = 21,
    ZVON_SOUND_TYPE_TAG = 1000,
};

// Output types (the type field of an output description).
enum ZVON_OUTPUTTYPE : int32_t {
    ZVON_OUTPUTTYPE_AUTODETECT = 0,
    ZVON_OUTPUTTYPE_NOSOUND = 2,
    ZVON_OUTPUTTYPE_WAVWRITER = 3,
    ZVON_OUTPUTTYPE_NOSOUND_NRT = 4,
    ZVON_OUTPUTTYPE_WAVWRITER_NRT = 5,
    ZVON_OUTPUTTYPE_DEVICE = 15,
};

// Global callback types: (system, type, data1, data2).
enum ZVON_CALLBACK_TYPE : int32_t {
    ZVON_CALLBACK_DEVICE_LIST_CHANGED = 0,
    ZVON_CALLBACK_MEMORY_ALLOCATION_FAILED = 1, // data1: "file (line)" text, data2: size in bytes
    ZVON_CALLBACK_THREAD_CREATED = 2,           // data1: thread handle, data2: name
};
using ZVON_SYSTEM_CALLBACK = ZVON_RESULT (*)(ZVON::System* system, ZVON_CALLBACK_TYPE type,
                                             void* data1, void* data2);

// Left-handed by default: x right, y up, z forward.
struct ZVON_VECTOR {
    float x;
    float y;
    float z;
};

// Channel delays (Channel::setDelay): the end delay in milliseconds, and the DSP clock (output
// samples since the mixer started) at which a sound starts, stops or pauses.
enum ZVON_DELAYTYPE : int32_t {
    ZVON_DELAYTYPE_END_MS = 0,
    ZVON_DELAYTYPE_DSPCLOCK_START = 1,
    ZVON_DELAYTYPE_DSPCLOCK_END = 2,
    ZVON_DELAYTYPE_DSPCLOCK_PAUSE = 3,
};

// What a sound group does when a play would go beyond its limit of audible sounds: fail the play
// (ZVON_ERR_MAX_AUDIBLE), play muted (the least important beyond the limit fade out), or take
// over the channel of the least audible sound of the group.
enum ZVON_SOUNDGROUP_BEHAVIOR : int32_t {
    ZVON_SOUNDGROUP_BEHAVIOR_FAIL = 0,
    ZVON_SOUNDGROUP_BEHAVIOR_MUTE = 1,
    ZVON_SOUNDGROUP_BEHAVIOR_STEALLOWEST = 2,
};

// A system-wide distance law for 3D channels: the gain 0..1 at distance (world units).
using ZVON_3D_ROLLOFFCALLBACK = float (*)(ZVON::Channel* channel, float distance);

// Caller callbacks of user sounds, non-blocking opens and user files.
using ZVON_SOUND_PCMREADCALLBACK = ZVON_RESULT (*)(ZVON::Sound* sound, void* data, unsigned int bytes);
using ZVON_SOUND_PCMSETPOSCALLBACK = ZVON_RESULT (*)(ZVON::Sound* sound, int subsound,
                                                     unsigned int position, ZVON_TIMEUNIT unit);
using ZVON_SOUND_NONBLOCKCALLBACK = ZVON_RESULT (*)(ZVON::Sound* sound, ZVON_RESULT result);
using ZVON_FILE_OPENCALLBACK = ZVON_RESULT (*)(const char* name, int unicode, unsigned int* fileSize,
                                               void** handle, void** userData);
using ZVON_FILE_CLOSECALLBACK = ZVON_RESULT (*)(void* handle, void* userData);
using ZVON_FILE_READCALLBACK = ZVON_RESULT (*)(void* handle, void* buffer, unsigned int bytes,
                                               unsigned int* bytesRead, void* userData);
using ZVON_FILE_SEEKCALLBACK = ZVON_RESULT (*)(void* handle, unsigned int position, void* userData);

// Optional extra information for createSound and createStream. cbsize must equal
// sizeof(ZVON_CREATESOUNDEXINFO) (anything else is refused with ZVON_ERR_INVALID_PARAM);
// pointer fields are real pointers, so the record is larger than its 32-bit ancestor.
struct ZVON_CREATESOUNDEXINFO {
    int cbsize;                       // sizeof(ZVON_CREATESOUNDEXINFO)
    unsigned int length;              // bytes of a memory block, of a user sound's data, or of the file
    unsigned int fileoffset;          // where in the file the sound starts, bytes
    int numchannels;                  // raw and user sounds: at least 1
    int defaultfrequency;             // raw and user sounds: Hz
    ZVON_SOUND_FORMAT format;         // raw and user sounds
    unsigned int decodebuffersize;    // stream ring in frames; 0: 400 ms at the sound's rate
    int initialsubsound;              // first subsound selected on a stream
    int numsubsounds;                 // 0: as many as the file holds
    const int* inclusionlist;         // borrowed; indices of the subsounds to create
    int inclusionlistnum;
    ZVON_SOUND_PCMREADCALLBACK pcmreadcallback;
    ZVON_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    ZVON_SOUND_NONBLOCKCALLBACK nonblockcallback;   // called on the loader thread
    const char* dlsname;              // borrowed; instrument bank for MIDI files
    const char* encryptionkey;        // borrowed; key of enciphered sample banks
    int maxpolyphony;                 // music formats
    void* userdata;                   // stored in the sound
    ZVON_SOUND_TYPE suggestedsoundtype;  // non-zero: only codecs of that type are tried
    ZVON_FILE_OPENCALLBACK useropen;  // all four set: the file is read through them
    ZVON_FILE_CLOSECALLBACK userclose;
    ZVON_FILE_READCALLBACK userread;
    ZVON_FILE_SEEKCALLBACK userseek;
    int speakermap;                   // 0 codec's own, 1..3 speaker map types
    ZVON::SoundGroup* initialsoundgroup;  // borrowed
    unsigned int initialseekposition;
    ZVON_TIMEUNIT initialseekpostype; // 0 or 2 frames, 1 ms, 4 PCM bytes; 3 is refused
};

// Speaker map marks a sound's speaker mask carries for speakermap 1, 2 and 3.
enum : uint32_t {
    ZVON_SPEAKERMAP_MASK_1 = 0x10000000,
    ZVON_SPEAKERMAP_MASK_2 = 0x20000000,
    ZVON_SPEAKERMAP_MASK_3 = 0x40000000,
};

// Checks the record a caller passed: null is fine (no extra information); a wrong size,
// a speaker map outside 0..3 or a seek unit of 3 is ZVON_ERR_INVALID_PARAM.
ZVON_RESULT ZVON_CreateSoundExInfo_Validate(const ZVON_CREATESOUNDEXINFO* info);

namespace ZVON {

// Normalises a creation mode word: exactly one loop bit (0x1 when none is given, 0x2 wins over
// 0x1 and 0x4 over both); 2D clears 3D and the 3D-only bits; any 3D-only bit implies 3D; neither
// 2D nor 3D means 2D; of the exclusive 3D pairs the non-default bit wins (head-relative over
// world-relative, custom over linear over logarithmic rolloff; absent bits mean world-relative
// and logarithmic); a stream is neither a sample nor a compressed sample, and a compressed
// sample is not also a plain one.
ZVON_MODE normaliseMode(ZVON_MODE mode);

} // namespace ZVON

namespace ZVON {

// Tags of a sound's file (ID3, stream headers, format values).
enum ZVON_TAGTYPE : int32_t {
    ZVON_TAGTYPE_UNKNOWN = 0,
    ZVON_TAGTYPE_ID3V1 = 1,
    ZVON_TAGTYPE_ID3V2 = 2,
    ZVON_TAGTYPE_VORBISCOMMENT = 3,
    ZVON_TAGTYPE_SHOUTCAST = 4,
    ZVON_TAGTYPE_ICECAST = 5,
    ZVON_TAGTYPE_PLAYLIST = 8,
    ZVON_TAGTYPE_FORMAT = 9,       // a value of the file format itself (a WAV chunk, say)
};

enum ZVON_TAGDATATYPE : int32_t {
    ZVON_TAGDATATYPE_BINARY = 0,
    ZVON_TAGDATATYPE_INT = 1,
    ZVON_TAGDATATYPE_STRING = 3,             // 8-bit text
    ZVON_TAGDATATYPE_STRING_UTF16 = 4,
    ZVON_TAGDATATYPE_STRING_UTF16BE = 5,
    ZVON_TAGDATATYPE_STRING_UTF8 = 6,
};

// What callers get back; name and data stay owned by the list.
struct ZVON_TAG {
    ZVON_TAGTYPE type;
    ZVON_TAGDATATYPE datatype;
    const char* name;
    const void* data;
    unsigned int datalen;   // bytes, terminator padding included for text types 3, 4 and 5
    bool updated;
};

} // namespace ZVON

// An environment of the reverb (System::setReverbProperties, Reverb::setProperties). Levels in
// millibels, times in seconds, diffusion and density in percent, references in Hz; each field is
// limited to its range when set. The environment number (-1 none, 0..25) and the fields that the
// reverb unit does not take (environment size and diffusion, low-frequency decay ratio, pans,
// echo, modulation, air absorption) are stored and given back as they are.
struct ZVON_REVERB_PROPERTIES {
    int32_t instance;            // 0..3
    int32_t environment;         // -1..25
    float envSize;               // 1..100
    float envDiffusion;          // 0..1
    int32_t room;                // -10000..0
    int32_t roomHF;              // -10000..0
    int32_t roomLF;              // -10000..0
    float decayTime;             // 0.1..20
    float decayHFRatio;          // 0.1..2
    float decayLFRatio;          // 0.1..2
    int32_t reflections;         // -10000..1000
    float reflectionsDelay;      // 0..0.3
    float reflectionsPan[3];
    int32_t reverb;              // -10000..2000
    float reverbDelay;           // 0..0.1
    float reverbPan[3];
    float echoTime;              // 0.075..0.25
    float echoDepth;             // 0..1
    float modulationTime;        // 0.04..4
    float modulationDepth;       // 0..1
    float airAbsorptionHF;       // -100..0 mB
    float hfReference;           // 1000..20000
    float lfReference;           // 20..1000
    float roomRolloffFactor;     // 0..10
    float diffusion;             // 0..100
    float density;               // 0..100
    uint32_t flags;
};
static_assert(sizeof(ZVON_REVERB_PROPERTIES) == 124, "reverb properties keep their layout");

// The instance flags of a channel's reverb properties: which reverb instance a record is for.
enum : uint32_t {
    ZVON_REVERB_CHANNELFLAGS_INSTANCE0 = 0x10,
    ZVON_REVERB_CHANNELFLAGS_INSTANCE1 = 0x20,
    ZVON_REVERB_CHANNELFLAGS_INSTANCE2 = 0x40,
    ZVON_REVERB_CHANNELFLAGS_INSTANCE3 = 0x80,
};

// How one channel feeds a reverb instance (Channel::setReverbProperties): its direct level and
// its send (room) level in millibels; the other fields are stored and given back as they are.
// connectionPoint, when set, is a unit of the caller's that feeds the reverbs in place of the
// channel's own sound (borrowed; it must outlive its use).
struct ZVON_REVERB_CHANNELPROPERTIES {
    int32_t direct;              // mB; the channel's direct path
    int32_t directHF;
    int32_t room;                // mB; the send into the reverb
    int32_t roomHF;
    int32_t obstruction;
    float obstructionLFRatio;
    int32_t occlusion;
    float occlusionLFRatio;
    float occlusionRoomRatio;
    float occlusionDirectRatio;
    int32_t exclusion;
    float exclusionLFRatio;
    int32_t outsideVolumeHF;
    float dopplerFactor;
    float rolloffFactor;
    float roomRolloffFactor;
    float airAbsorptionFactor;
    uint32_t flags;              // ZVON_REVERB_CHANNELFLAGS_INSTANCE* picks the instance
    ZVON::DSP* connectionPoint;
};

// A 3D reverb (System::createReverb): one with a reverb unit of its own that the channels near
// it feed, or a virtual one whose properties are blended, by the listener's distance, into the
// one reverb all 3D channels feed.
enum ZVON_REVERB_MODE : int32_t {
    ZVON_REVERB_MODE_PHYSICAL = 1,
    ZVON_REVERB_MODE_VIRTUAL = 2,
};
