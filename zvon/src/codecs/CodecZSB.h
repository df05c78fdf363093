// The ZSB sound bank codec: one file of many samples (subsounds), each with its own header, in
// 8 or 16-bit PCM, float, IMA ADPCM or MPEG, all delivered as PCM at the bank's largest channel
// count. "ZSB3" and "ZSB4" layouts, basic and full headers, big-endian data, sync points, and a
// process-wide cache that shares the header blocks of banks opened more than once.
#pragma once

#include "Codec.h"

#include <cstdint>

namespace ZVON {

class SoundI;
class MpegDecoder;
class MemoryTracker;

class CodecZSB {
public:
    static constexpr int kPriority = 300;
    static constexpr unsigned int kBankHeaderBytes = 48;
    static constexpr unsigned int kFullHeaderBytes = 80;
    static constexpr unsigned int kBasicHeaderBytes = 8;
    static constexpr unsigned int kSyncNameBytes = 256;
    static constexpr unsigned int kAdpcmBlockBytes = 36;    // per channel
    static constexpr unsigned int kAdpcmBlockFrames = 64;
    static constexpr unsigned int kPaddingBytes = 2048;     // after a PCM sample's frames, at most
    static constexpr int kMaxMpegChannels = 16;             // of a sample in several MPEG streams
    static constexpr uint32_t kMinVersion = 0x30000;       // versions at or below are refused (82)
    static constexpr uint32_t kLongHeaderVersion = 0x40000; // from here: 48-byte bank header, cached

    // Bank mode flags.
    enum : uint32_t {
        kBankRefused = 0x1,
        kBankBasicHeaders = 0x2,
        kBankBigEndian = 0x8,
        kBankNoSoftware = 0x10,
        kBankMpegPadded = 0x20,
    };

    // Sample mode flags.
    enum : uint32_t {
        kSampleLoopNormal = 0x2,
        kSampleLoopBidi = 0x4,
        kSamplePcm8 = 0x8,
        kSamplePcm16 = 0x10,
        kSampleMpeg = 0x200,
        kSampleSpeaker1 = 0x400,
        kSampleSpeaker2 = 0x800,
        kSampleSpeaker3 = 0x10000,
        kSampleHardware3D = 0x1000,
        kSampleSoftware2D = 0x2000,
        kSampleHardware2D = 0x80000,
        kSampleSoftware3D = 0x100000,
        kSampleUnnamedSync = 0x4000,
        kSampleFloat = 0x200000,
        kSampleAdpcm = 0x400000,
        kSampleForeign = 0x800000 | 0x1000000 | 0x2000000,  // data formats not decoded here
        kSampleAdpcmStereo = 0x20000000,
        kSampleSync = 0x80000000,
    };

    // The codec's description ("ZVON ZSB Codec", sound type 8), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

    struct CacheEntry;

    // The frames of an MPEG sample kept compressed: where each begins in the sample's data.
    struct MpegFrames {
        uint32_t* pOffsets = nullptr;     // owned (pool memory)
        unsigned int nFrames = 0;
        unsigned int nFrameSamples = 0;   // per channel: 1,152 or 576
        unsigned int nCapacity = 0;       // entries allocated
    };

    // The codec's own fields, after the codec base.
    struct Fields {
        uint8_t aBankHeader[kBankHeaderBytes];
        int nSamples;
        uint32_t nVersion;
        uint32_t nBankMode;
        CacheEntry* pEntry;               // shared (cache) or owned (older banks)
        int nLargestChannels;
        ZVON_CODEC_WAVEFORMAT* pWaveFormats;  // owned (pool memory), one per sample
        Codec* pMpeg;                     // owned: the embedded MPEG codec of the current sample
        File* pMpegFile;                  // owned by pMpeg: a memory file over the sample's data
        uint8_t* pMpegData;               // owned (pool memory): that data
        unsigned int nMpegDataBytes;
        // A sample of more than two channels: streams of one or two channels each, their frames
        // one after the other for each stretch of time; a decoder per channel (a stream uses its
        // first channel's), decoding a stretch at a time into aMultiPcm.
        MpegDecoder* pMultiDecoders;      // owned (pool memory), nMultiChannels of them
        int nMultiChannels;
        unsigned int nMultiAt;            // byte offset in pMpegData of the next stretch's first frame
        int16_t* pMultiPcm;               // owned (pool memory): one stretch, interleaved
        unsigned int nMultiFrames;        // sample frames held in pMultiPcm
        unsigned int nMultiRead;          // ... of which delivered
        int nMpegSample;                  // the sample pMpeg was opened on; -1: none
        ZVON_MODE nOpenMode;              // the sound's mode: 0x200 keeps ADPCM and MPEG samples compressed
        bool bSeekable;                   // the file can go back: only then are MPEG samples kept
                                          // compressed (the open walks their frames)
        MpegFrames* pMpegFrames;          // owned (pool memory), one per sample; null without kept MPEG
        uint8_t aAdpcm[kAdpcmBlockBytes * 16];  // one ADPCM block per channel, as read
    };

    // Sync points of a sample's "SYNC" block.
    static ZVON_RESULT getNumSyncPoints(Codec* codec, int subsound, int* count);
    static ZVON_RESULT getSyncPointData(Codec* codec, int subsound, int index, const char** name,
                                        unsigned int* offset);
    // The frame table of a bank's subsound kept as MPEG frames, or null when the sound is not
    // one (another codec, or a sample decoded at load). Borrowed: it lives with the bank.
    static const MpegFrames* mpegFramesOfSound(const SoundI* sound);
    // The sample-header block a bank uses (the cache's when shared), for tests of the cache.
    static const uint8_t* headerBlock(Codec* codec);
    // Cache entries alive in the process.
    static int cacheEntries();

private:
    friend class Codec;  // describe, closeFields and refuseOpen reach the callbacks and freeFields
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);
    static ZVON_RESULT getPositionCallback(ZVON_CODEC_STATE* state, unsigned int* position, ZVON_TIMEUNIT unit);
    static ZVON_RESULT soundCreateCallback(ZVON_CODEC_STATE* state, int subsound, Sound* sound);
    static ZVON_RESULT resetCallback(ZVON_CODEC_STATE* state);
    static ZVON_RESULT canPointCallback(ZVON_CODEC_STATE* state);
    static ZVON_RESULT getMemoryUsedCallback(ZVON_CODEC_STATE* state, MemoryTracker* tracker);

    static ZVON_RESULT openInternal(Codec* codec, Fields& fields, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readHeaders(Codec* codec, Fields& fields, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT describe(Codec* codec, Fields& fields, int index, ZVON_CODEC_WAVEFORMAT* wf);
    // A sample's lengths as its stored bytes bear them out (described wf in, judged wf out): the
    // bytes the file holds of it, and for PCM, float and IMA ADPCM the frames they hold, which a
    // header's length in samples only claims (an ADPCM length may end inside the last block, a
    // PCM one before a little padding).
    static void boundByData(Codec* codec, const Fields& fields, int index, ZVON_CODEC_WAVEFORMAT* wf);
    static ZVON_RESULT openMpeg(Codec* codec, Fields& fields, int index);
    static ZVON_RESULT scanMpegFrames(Codec* codec, Fields& fields, int index);
    static ZVON_RESULT decodeStretch(Fields& fields);
    static ZVON_RESULT seekStreams(Fields& fields, unsigned int position);
    static void closeMpeg(Fields& fields);
    static void freeFields(Fields& fields);
};

} // namespace ZVON
