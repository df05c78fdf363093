// The codec plug-in base: the state record every codec callback receives, the per-subsound wave
// format, and ZVON::Codec with the position, length and read logic the engine calls (never the
// callbacks directly). A codec object owns its file once it has been opened.
#pragma once

#include "CodecDescription.h"
#include "Metadata.h"
#include "Plugin.h"
#include "ZvonTypes.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

namespace ZVON {
class Codec;
class File;
class MemoryTracker;
class PluginFactory;
} // namespace ZVON

// One subsound's format.
struct ZVON_CODEC_WAVEFORMAT {
    char name[256];
    ZVON_SOUND_FORMAT format;
    int channels;
    int frequency;              // Hz
    unsigned int lengthbytes;   // raw file bytes
    unsigned int lengthpcm;     // sample frames; 0xFFFFFFFF when unknown
    unsigned int blockalign;    // bytes of one codec block: the unit of reads and seeks
    unsigned int loopstart;     // frames
    unsigned int loopend;       // frames
    ZVON_MODE mode;             // mode bits the codec asks for (looping, say)
    unsigned int channelmask;   // speaker mask
    unsigned int blockframes;   // frames of one compressed block (IMA ADPCM); 0 otherwise
};

using ZVON_CODEC_METADATACALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, ZVON::ZVON_TAGTYPE type,
                                                    const char* name, const void* data, unsigned int length,
                                                    ZVON::ZVON_TAGDATATYPE dataType, int unique);

// What every codec callback receives.
struct ZVON_CODEC_STATE {
    int numsubsounds;                   // 0: one sound at index 0
    ZVON_CODEC_WAVEFORMAT* waveformat;  // owned by the codec: one per subsound
    void* plugindata;                   // free for the codec
    void* filehandle;                   // the ZVON::File being read
    unsigned int filesize;              // visible length when the codec was offered the file
    ZVON_FILE_READCALLBACK fileread;    // (handle, buffer, bytes, out read, user data)
    ZVON_FILE_SEEKCALLBACK fileseek;    // (handle, offset from the start offset, user data)
    ZVON_CODEC_METADATACALLBACK metadata;
};

namespace ZVON {

class Codec : public Plugin {
public:
    // Flags word.
    enum : unsigned int {
        kFlagLengthKnown = 0x1,   // lengthpcm is final: set by the probe, cleared by a codec whose
                                  // bytes do not bear its length out (a claim, an estimate), and by
                                  // the data that contradicts it (SoundI::endAtData)
        kFlagUserLength = 0x10,   // a user sound's length came from the create-info
        kFlagLengthOnTrial = 0x20, // a final lengthpcm the data may yet go past: the codec judges it
                                   // as the reading gets there (an MP3's frame count), and clears
                                   // this then; till then nothing refuses a place past it
    };

    Codec();
    ~Codec() override = default;

    // A codec object for a registered description, in pool memory of at least the description's
    // size (ZVON_ERR_INVALID_PARAM, ZVON_ERR_MEMORY). The copy gets the default wave-format
    // callback when the description has none.
    static ZVON_RESULT create(const ZVON_CODEC_DESCRIPTION_EX* description, SystemI* system, Codec** out);
    // The codec a callback's state belongs to.
    static Codec* fromState(ZVON_CODEC_STATE* state);

    // Hands the file to the codec (owned from now on) and fills the state's file fields.
    void setFile(File* file);
    File* getFile() const { return m_pFile; }
    // Takes the file and the tag list away without closing them (a refused probe).
    File* detachFile();
    Metadata* detachMetadata();
    void setMetadata(Metadata* metadata);
    // The list itself, for the thread that opens the sound (no other can reach it yet).
    Metadata* getMetadata() const { return m_pMetadata; }
    // The tags as the sound's callers read them, from any thread, while the thread that reads
    // the codec adds to them (a network stream's titles, a song's text): Metadata's getNumTags
    // and getTag under the tag lock; a codec without tags has none (ZVON_ERR_TAG_NOT_FOUND).
    ZVON_RESULT getNumTags(int* count, int* updated);
    ZVON_RESULT getTag(const char* name, int index, ZVON_TAG* tag);

    ZVON_RESULT getLength(unsigned int* length, ZVON_TIMEUNIT unit);
    ZVON_RESULT setPosition(int subsound, unsigned int position, ZVON_TIMEUNIT unit);
    ZVON_RESULT getPosition(unsigned int* position, ZVON_TIMEUNIT unit);
    // Decoded PCM; with a decode buffer, any size regardless of the codec's block size.
    ZVON_RESULT read(void* buffer, unsigned int bytes, unsigned int* bytesRead);
    ZVON_RESULT reset();
    ZVON_RESULT getWaveFormat(int index, ZVON_CODEC_WAVEFORMAT* waveformat);
    // Bytes the engine reads and seeks the current subsound in: the codec's own block size,
    // else its wave format's (0: any size).
    ZVON_RESULT getBlockAlign(unsigned int* align);
    // Closes, frees the file, the tags and the object.
    ZVON_RESULT release() override;

    ZVON_RESULT metaData(ZVON_TAGTYPE type, const char* name, const void* data, unsigned int length,
                         ZVON_TAGDATATYPE dataType, bool unique);
    // Moves the file's own tags (network headers) into the codec's list.
    ZVON_RESULT getMetadataFromFile();
    // A codec kind's own fields live in the object's memory after the base (the description's
    // size covers them): constructed there on first use, zeroed until then.
    static constexpr int extensionSize(int bytes) { return int(sizeof(Codec)) + 16 + bytes; }
    template <class T>
    T* extension()
    {
        uintptr_t at = reinterpret_cast<uintptr_t>(this) + sizeof(Codec);
        at = (at + alignof(T) - 1) & ~uintptr_t(alignof(T) - 1);
        return reinterpret_cast<T*>(at);
    }

    // A codec kind's description: zero but for the name, the version, the time units, the sound
    // type, the object's size with the kind's own fields (Kind::Fields), the kind's open, read and
    // set-position callbacks, the close of closeFields and the optional callbacks the kind
    // declares (describeOptional). Kind makes Codec its friend for them.
    // Filled on the first call only, as every description of a built-in kind: systems on other
    // threads read them meanwhile.
    template <class Kind>
    static ZVON_CODEC_DESCRIPTION_EX* describe(ZVON_CODEC_DESCRIPTION_EX& description, const char* name,
                                               ZVON_SOUND_TYPE type, ZVON_TIMEUNIT units)
    {
        return describeOnce(description, [&](ZVON_CODEC_DESCRIPTION_EX& d) {
            describe(d, name, type, units, extensionSize(int(sizeof(typename Kind::Fields))), &Kind::openCallback,
                     &closeFields<Kind>, &Kind::readCallback, &Kind::setPositionCallback);
            describeOptional<Kind>(d);
        });
    }
    // The same for a kind with a close of its own (Kind::closeCallback) and an object of size bytes,
    // and what finish(description) adds.
    template <class Kind, class Finish>
    static ZVON_CODEC_DESCRIPTION_EX* describeWithClose(ZVON_CODEC_DESCRIPTION_EX& description, const char* name,
                                                        ZVON_SOUND_TYPE type, ZVON_TIMEUNIT units, int size,
                                                        Finish finish)
    {
        return describeOnce(description, [&](ZVON_CODEC_DESCRIPTION_EX& d) {
            describe(d, name, type, units, size, &Kind::openCallback, &Kind::closeCallback, &Kind::readCallback,
                     &Kind::setPositionCallback);
            describeOptional<Kind>(d);
            finish(d);
        });
    }
    template <class Kind>
    static ZVON_CODEC_DESCRIPTION_EX* describeWithClose(ZVON_CODEC_DESCRIPTION_EX& description, const char* name,
                                                        ZVON_SOUND_TYPE type, ZVON_TIMEUNIT units, int size)
    {
        return describeWithClose<Kind>(description, name, type, units, size, [](ZVON_CODEC_DESCRIPTION_EX&) {});
    }
    // fill(description) on the first call for this Fill (a lambda: one per place that calls),
    // never again; the description either way.
    template <class Fill>
    static ZVON_CODEC_DESCRIPTION_EX* describeOnce(ZVON_CODEC_DESCRIPTION_EX& description, Fill fill)
    {
        static const bool filled = (fill(description), true);
        (void)filled;
        return &description;
    }
    // Puts in the description the optional callbacks the kind declares (Kind::getPositionCallback,
    // soundCreate, reset, canPoint, getMemoryUsed and the three music channel callbacks).
    template <class Kind>
    static ZVON_CODEC_DESCRIPTION_EX* describeOptional(ZVON_CODEC_DESCRIPTION_EX& d)
    {
        if constexpr (requires { &Kind::getPositionCallback; }) d.getposition = &Kind::getPositionCallback;
        if constexpr (requires { &Kind::soundCreateCallback; }) d.soundcreate = &Kind::soundCreateCallback;
        if constexpr (requires { &Kind::resetCallback; }) d.reset = &Kind::resetCallback;
        if constexpr (requires { &Kind::canPointCallback; }) d.canpoint = &Kind::canPointCallback;
        if constexpr (requires { &Kind::getMemoryUsedCallback; }) d.getmemoryused = &Kind::getMemoryUsedCallback;
        if constexpr (requires { &Kind::getMusicNumChannelsCallback; }) {
            d.getmusicnumchannels = &Kind::getMusicNumChannelsCallback;
            d.setmusicchannelvolume = &Kind::setMusicChannelVolumeCallback;
            d.getmusicchannelvolume = &Kind::getMusicChannelVolumeCallback;
        }
        return &d;
    }
    static ZVON_CODEC_DESCRIPTION_EX* describe(ZVON_CODEC_DESCRIPTION_EX& description, const char* name,
                                               ZVON_SOUND_TYPE type, ZVON_TIMEUNIT units, int size,
                                               ZVON_CODEC_OPENCALLBACK open, ZVON_CODEC_CLOSECALLBACK close,
                                               ZVON_CODEC_READCALLBACK read, ZVON_CODEC_SETPOSITIONCALLBACK setPosition)
    {
        std::memset(&description, 0, sizeof(description));
        description.name = name;
        description.version = 0x10100;
        description.timeunits = units;
        description.open = open;
        description.close = close;
        description.read = read;
        description.setposition = setPosition;
        description.type = type;
        description.size = size;
        return &description;
    }
    // An open's first steps: records the sound type and leaves the state without subsounds or
    // wave format.
    void startOpen(ZVON_SOUND_TYPE type)
    {
        m_eRecordedType = type;
        m_oState.numsubsounds = 0;
        m_oState.waveformat = nullptr;
    }
    // The same, and constructs the kind's fields after the base, zeroed.
    template <class Fields>
    Fields* startOpen(ZVON_SOUND_TYPE type)
    {
        startOpen(type);
        return new (extension<Fields>()) Fields{};
    }
    // A kind's close: gives back what its fields hold (Kind::freeFields, where it has one) and
    // leaves the state without wave format or subsounds.
    template <class Kind>
    static ZVON_RESULT closeFields(ZVON_CODEC_STATE* state)
    {
        using Fields = typename Kind::Fields;
        if constexpr (requires(Fields& fields) { Kind::freeFields(fields); }) {
            Kind::freeFields(*fromState(state)->extension<Fields>());
        }
        state->waveformat = nullptr;
        state->numsubsounds = 0;
        return ZVON_OK;
    }
    // What an open that failed leaves, so that the probe offers the file to the next kind: the
    // kind's fields closed, no decode buffer. Returns `result`.
    template <class Kind>
    ZVON_RESULT refuseOpen(ZVON_RESULT result)
    {
        closeFields<Kind>(&m_oState);
        allocDecodeBuffer(0);
        return result;
    }

    // For codecs of headerless data: records the sound type, points the state at the codec's
    // one wave format, rewinds the file and takes its visible size as the raw length.
    ZVON_RESULT openHeaderless(ZVON_SOUND_TYPE type, ZVON_CODEC_WAVEFORMAT* waveformat);
    // Describes `pcmBytes` bytes of plain frames: format, channels, rate, length in frames, a
    // one-frame block and a loop over everything.
    static ZVON_RESULT describeFrames(ZVON_CODEC_WAVEFORMAT& waveformat, ZVON_SOUND_FORMAT format, int channels,
                                      int frequency, unsigned int pcmBytes);

    // A decode buffer of `bytes` bytes: reads go through it (ZVON_ERR_MEMORY).
    ZVON_RESULT allocDecodeBuffer(unsigned int bytes);

    ZVON_RESULT getMemoryUsed(MemoryTracker* tracker);

    static ZVON_RESULT defaultFileRead(void* handle, void* buffer, unsigned int bytes, unsigned int* bytesRead,
                                       void* userData);
    static ZVON_RESULT defaultFileSeek(void* handle, unsigned int position, void* userData);
    static ZVON_RESULT defaultMetaData(ZVON_CODEC_STATE* state, ZVON_TAGTYPE type, const char* name,
                                       const void* data, unsigned int length, ZVON_TAGDATATYPE dataType,
                                       int unique);
    static ZVON_RESULT defaultGetWaveFormat(ZVON_CODEC_STATE* state, int index, ZVON_CODEC_WAVEFORMAT* out);

    // The state every callback gets, with the way back to this object.
    struct State : ZVON_CODEC_STATE {
        Codec* m_pCodec;  // borrowed; the codec that embeds this state
    };

    State m_oState;
    ZVON_CODEC_DESCRIPTION_EX m_oDescription;  // this object's copy
    ZVON_SOUND_TYPE m_eRecordedType = ZVON_SOUND_TYPE_UNKNOWN;  // what open recorded first
    void* m_pWaveFormatMemory = nullptr;   // freed by release only for sound banks (type 8)
    unsigned int m_nSrcDataOffset = 0;     // file offset where the audio data starts
    int m_nCurrentSubsound = 0;
    unsigned int m_nFlags = 0;
    unsigned int m_nBlockAlign = 0;        // bytes the engine reads with
    ZVON_MODE m_nMode = 0;                 // normalised mode
    ZVON_MODE m_nOriginalMode = 0;         // as the caller gave it

protected:
    virtual ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker);

private:
    unsigned char* m_pDecodeBuffer = nullptr;  // owned; null without one
    unsigned int m_nDecodeLength = 0;          // bytes
    unsigned int m_nDecodeOffset = 0;          // next byte to hand out
    unsigned int m_nDecodeFilled = 0;          // bytes the last refill delivered
    Metadata* m_pMetadata = nullptr;           // owned; null until the first tag; under m_oTagLock
    std::mutex m_oTagLock;                     // the list and its tags: held for in-memory work only
    File* m_pFile = nullptr;                   // owned once opened
    bool m_bCounted = false;
};

} // namespace ZVON
