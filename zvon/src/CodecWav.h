// The WAV codec: RIFF WAVE files with integer PCM of 8, 16, 24 or 32 bits, 32-bit float, the
// extensible format with a PCM or float subtype, and IMA ADPCM (decoded to 16-bit PCM). Cue
// points with their labels become sync points; the first sampler loop becomes the loop.
#pragma once

#include "Codec.h"

#include <cstdint>

namespace ZVON {

class CodecWav {
public:
    static constexpr int kPriority = 600;
    static constexpr unsigned int kFormatChunkBytes = 40;  // what is kept of "fmt "
    static constexpr int kSyncNameLength = 256;

    // WAVE format tags.
    enum : uint16_t {
        kTagPCM = 1,
        kTagFloat = 3,
        kTagImaAdpcm = 0x11,
        kTagImaAdpcmAlt = 0x69,
        kTagMpeg = 0x50,
        kTagMpegLayer3 = 0x55,
        kTagExtensible = 0xFFFE,
    };

    // The codec's description ("ZVON Wav Codec", sound type 20), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

    // The "fmt " fields this codec reads, decoded from little-endian bytes.
    struct WaveFormat {
        uint16_t nTag = 0;
        uint16_t nChannels = 0;
        uint32_t nRate = 0;            // frames per second
        uint32_t nBytesPerSecond = 0;
        uint16_t nBlockAlign = 0;      // bytes per frame, or per ADPCM block
        uint16_t nBits = 0;
        uint16_t nExtraSize = 0;
        uint16_t nSamplesPerBlock = 0; // ADPCM; valid bits for extensible
        uint32_t nChannelMask = 0;     // extensible
        uint8_t aSubtype[16] = {};     // extensible
        static WaveFormat parse(const uint8_t (&chunk)[kFormatChunkBytes]);
    };

    // A cue point waiting for the sound to exist.
    struct PendingSync {
        uint32_t nId;
        uint32_t nOffset;              // frames
        char sName[kSyncNameLength];
    };

    // The codec's own fields, after the codec base.
    struct Fields {
        ZVON_CODEC_WAVEFORMAT oWaveFormat;
        uint8_t aFormatChunk[kFormatChunkBytes];  // the file's "fmt " as read, zero-filled beyond
        bool bHaveFormat;
        bool bHaveData;
        WaveFormat oFormat;             // of the file
        uint32_t nRawLength;            // bytes of the data chunk present in the file
        uint32_t nFactLength;           // frames from "fact"; 0 when absent
        uint32_t nLoopStart;            // frames, from "smpl"
        uint32_t nLoopEnd;
        uint32_t nBlockBytes;           // ADPCM block bytes; 0 for PCM
        uint32_t nSamplesPerBlock;      // ADPCM frames per block
        uint8_t* pBlock;                // owned (pool memory); one ADPCM block
        PendingSync* pSync;             // owned (pool memory)
        int nSync;
        bool bCompressed;               // ADPCM kept compressed for the mixer
    };

    // Parses chunks from the file's position until `size` bytes (counting the 4-byte form type
    // already read) are used up or the file ends.
    static ZVON_RESULT parseChunk(Codec* codec, Fields& fields, uint32_t size);
    // The bodies of "cue " and "labl" (size: the bytes of the chunk inside the file).
    static ZVON_RESULT readCue(Codec* codec, Fields& fields, uint32_t size);
    static ZVON_RESULT readLabel(Codec* codec, Fields& fields, uint32_t size);

private:
    friend class Codec;  // describe, closeFields and refuseOpen reach the callbacks and freeFields
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);
    static ZVON_RESULT soundCreateCallback(ZVON_CODEC_STATE* state, int subsound, Sound* sound);
    static ZVON_RESULT canPointCallback(ZVON_CODEC_STATE* state);

    static ZVON_RESULT openInternal(Codec* codec, Fields& fields, ZVON_MODE mode);
    static ZVON_RESULT readAdpcm(Codec* codec, Fields& fields, void* buffer, unsigned int bytes,
                                 unsigned int* bytesRead);
    static void freeFields(Fields& fields);
};

} // namespace ZVON
