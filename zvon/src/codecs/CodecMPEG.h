// The MPEG audio codec: layer II and III files (".mp3", ".mp2"), bare or in a RIFF WAVE wrapper,
// turned into 16-bit PCM a frame at a time. It finds the first frame by its headers, reads a
// "Xing" frame count and seek table, estimates or (in accurate-time mode) scans the length,
// and seeks by raw bytes or by samples with a pre-roll of decoded frames. Where the encoder's
// tag behind the "Xing" header gives its delay and padding, the samples they cover are dropped,
// so that the sound is the audio that was encoded and loops without a gap.
#pragma once

#include "Codec.h"
#include "codecs/WrapperSync.h"
#include "codecs/MpegDecoder.h"

#include <cstdint>

namespace ZVON {

class SoundI;

class CodecMPEG {
public:
    static constexpr int kPriority = 2400;
    static constexpr int kSearchLimit = 4096;     // header positions tried without mode 0x8000
    static constexpr int kPreRollFrames = 9;      // decoded and dropped before a seek target
    static constexpr int kBankPreRollFrames = 3;
    // Samples a layer III decoder's output lags its input by, beyond the encoder's own delay; an
    // encoder's tag counts its delay and padding without them.
    static constexpr unsigned int kDecoderDelay = 529;
    static constexpr uint64_t kUnknownSamples = ~uint64_t(0);

    // Codec flags (the codec base's flags word) this codec reads or writes.
    enum : unsigned int {
        kFlagBank = 0x2,        // inside a sound bank: short pre-roll, no layer II rate checks
        kFlagConfirm = 0x4,     // pre-roll after a seek: every header confirmed by the next
        kFlagBankEven = 0x8,    // inside a sound bank: layer III frames padded to even length
    };

    // The codec's description ("ZVON MPEG Codec", sound type 13), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

    // A cue point of the wrapper, waiting for the sound to exist.
    using PendingSync = WrapperSync;

    // The codec's own fields, after the codec base.
    struct Fields {
        ZVON_CODEC_WAVEFORMAT oWaveFormat;
        MpegDecoder* pDecoder;         // owned (pool memory)
        unsigned int nByteLength;      // bytes of MPEG data from the source-data offset; all ones: unknown
        bool bLengthFromFile;          // nByteLength counted from the file's start until the open ends
        int nFreqIndex;                // the stream's sampling frequency (MpegDecoder::Header)
        unsigned int nPcmFrameBytes;   // 16-bit PCM bytes one frame decodes to, all channels
        unsigned int nEstimateFrameBytes;  // the first frame's body, rounded up to even
        double fFrameBytesExact;       // average bytes per frame at the first frame's bitrate
        unsigned int nSmallestFrameBytes;  // the smallest frame of the stream's kind (lowest bitrate), >= 1
        unsigned int nLargestFrameBytes;   // the largest (highest bitrate, padded)
        uint32_t* pFrameOffsets;       // owned: offset of each frame scanned so far, from the data's start
        unsigned int nFrames;          // entries in pFrameOffsets
        unsigned int nFrameCapacity;
        uint64_t nScanOffset;          // where the frame scan goes on, from the data's start
        bool bScanEnded;               // the scan reached the end of the data
        bool bXingFrames;              // a "Xing" frame gave the frame count
        bool bXingToc;                 // ... and a 100-point seek table
        bool bXingConstant;            // the header was "Info": every frame at one bitrate
        bool bEncoderTag;              // an encoder's tag followed with its delay and padding
        bool bXingBytes;               // the "Xing" frame gave its byte count
        bool bXingTagAltered;          // the encoder's tag's checksum does not match its frame
        bool bJoined;                  // the data runs on past the byte count by over a 16th of it: files joined
        uint32_t nXingFrameCount;
        uint32_t nXingByteCount;       // bytes from the "Xing" frame's start to the data's end
        uint8_t aToc[100];
        unsigned int nEncoderDelay;    // samples the encoder put before the audio (tag), 0..4095
        unsigned int nEncoderPadding;  // samples it put after the audio (tag), 0..4095
        // Gapless reading, where the tag gave the delay and padding: decoded samples are counted
        // from the first frame on; those before nLeadIn and those from nAudioEnd to nCountEnd
        // (the padding, where the frame count places it) are dropped (playedPart). The data plays to its own
        // end: a count too large drops nothing at the end, one too small the samples at the
        // place it names, as the reference decoder does.
        bool bGapless;
        unsigned int nLeadIn;          // decoded samples before the audio: delay + kDecoderDelay
        uint64_t nAudioEnd;            // decoded sample where the audio ends; all ones: unknown
        uint64_t nCountEnd;            // decoded sample where the padding ends; all ones: unknown
        uint64_t nDecoded;             // decoded sample the next frame begins with
        uint64_t nDecodedTotal;        // decoded samples of the whole file; 0: unknown
        // The length came from the "Xing" count, which the data bore out as far as the open
        // looked: the frames read may still contradict it (the data ends before the frames it
        // counts, or goes on after them), and the length is then an estimate (kFlagLengthKnown
        // cleared). Judged once, where the reading reaches the count's end.
        bool bCountOnTrial;
        bool bFramesCounted;           // nDecoded counts the frames read exactly (no seek by estimate since)
        uint64_t nXingEnd;             // file offset where the "Xing" byte count ends the data; 0: none
        PendingSync* pSync;            // owned (pool memory)
        int nSync;
        uint8_t aFrame[MpegDecoder::kMaxFrameBytes + 8];  // one frame as read; this codec's own
    };

    // The fields of the MPEG codec a sound was opened with, or null when its codec is another.
    static const Fields* fieldsOfSound(const SoundI* sound);
    // The frames of sound that `decoded` samples decoded from the first frame on play: without
    // the encoder's delay, and without its padding where the frame count places it (playedPart).
    static uint64_t playedOf(const Fields& fields, uint64_t decoded);
    // The decoded sample (counted from the first frame) that frame `position` of the sound is,
    // and in `run` how many frames of the sound follow it without a cut (kUnknownSamples: no
    // cut after it). Readers of the frames kept compressed play them by it, as this codec's
    // reading plays them.
    static uint64_t decodedAt(const Fields& fields, uint64_t position, uint64_t* run);

    // Reads a "Xing" header in a frame beginning with its 4-byte header (frameBytes long).
    // ZVON_OK when present (fields filled), ZVON_ERR_FORMAT when not.
    static ZVON_RESULT decodeXingHeader(const uint8_t* frame, int frameBytes, const MpegDecoder::Header& header,
                                        Fields& fields);
    // The same for a "VBRI" header (a frame count and a byte count, no encoder's tag).
    static ZVON_RESULT decodeVbriHeader(const uint8_t* frame, int frameBytes, Fields& fields);

private:
    friend class Codec;  // describe, closeFields and refuseOpen reach the callbacks and freeFields
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);
    static ZVON_RESULT soundCreateCallback(ZVON_CODEC_STATE* state, int subsound, Sound* sound);
    static ZVON_RESULT resetCallback(ZVON_CODEC_STATE* state);
    static ZVON_RESULT getMemoryUsedCallback(ZVON_CODEC_STATE* state, MemoryTracker* tracker);

    static ZVON_RESULT openInternal(Codec* codec, Fields& fields, ZVON_MODE mode);
    static ZVON_RESULT readWrapper(Codec* codec, Fields& fields, unsigned int* wrapperLength);
    static ZVON_RESULT findFirstFrame(Codec* codec, Fields& fields, ZVON_MODE mode, MpegDecoder::Header* header);
    static ZVON_RESULT getPCMLength(Codec* codec, Fields& fields, unsigned int* pcmBytes);
    // Adds the frames after the last one scanned to the frame table, until it holds `frames`
    // entries or the data ends; the file position is left where the scan stopped (where it
    // was, when there was nothing to scan).
    static ZVON_RESULT scanFrames(Codec* codec, Fields& fields, uint64_t frames);
    // The sound's length in samples from `decoded` decoded samples (kUnknownSamples, or an
    // estimate), after the encoder's delay and padding are taken off; sets up the gapless
    // reading.
    static unsigned int trimmedLength(Codec* codec, Fields& fields, uint64_t decoded);
    // The part [from, to) of the frame of decoded samples [start, end) that plays: after the
    // encoder's delay and without its padding, cut as the reference decoder cuts them.
    static void playedPart(const Fields& fields, uint64_t start, uint64_t end, uint64_t* from, uint64_t* to);
    // visit(from, to) for each stretch [from, to) of decoded samples the padding cuts out of a
    // frame where the frame count places it, in order.
    template <class Visit>
    static void forEachCut(const Fields& fields, Visit visit);
    // Whether the data bears out the "Xing" frame count, as far as the open can see without
    // reading the frames (the byte count against the data, the encoder's checksum, a constant
    // bitrate's frame size); xingStart is the file offset of the "Xing" frame.
    enum class CountCheck { kBorneOut, kDataShorter, kContradicted };
    static CountCheck checkXingCount(Codec* codec, Fields& fields, const MpegDecoder::Header& header,
                                     unsigned int xingStart, unsigned int frameBytes, uint64_t dataEnd);
    // The most frames the bytes from file offset `from` to `to` can hold: whole frames of the
    // smallest size, and one more.
    static uint64_t framesHeld(const Fields& fields, uint64_t from, uint64_t to);
    // Whether a frame of the stream's kind (like's channels and rate) begins at file offset `at`
    // or after the tags that begin there, before `dataEnd` (a file that can seek).
    static bool frameAfterTags(Codec* codec, Fields& fields, const MpegDecoder::Header& like, uint64_t at,
                               uint64_t dataEnd);
    // The reading has reached the end of what the count names, or the data has shown the count
    // wrong already (shown: it ended first, or a seek found a place past the count's sound in
    // it): a count the frames read contradict gives way.
    static void judgeCount(Codec* codec, Fields& fields, bool shown);
    // The decoded sample where the sound the count names ends: its audio's end where the
    // encoder's tag gives its padding, else its last frame's end.
    static uint64_t countedSoundEnd(const Fields& fields);
    static ZVON_RESULT readInternal(Codec* codec, Fields& fields, void* buffer, unsigned int* bytesRead);
    // Decodes the next frame into buffer (all of its samples).
    static ZVON_RESULT decodeNextFrame(Codec* codec, Fields& fields, void* buffer, unsigned int* bytesRead);
    static ZVON_RESULT setPositionInternal(Codec* codec, Fields& fields, unsigned int position, ZVON_TIMEUNIT unit);
    static void freeFields(Fields& fields);
};

} // namespace ZVON
