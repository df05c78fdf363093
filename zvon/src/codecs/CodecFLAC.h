// The FLAC codec: native FLAC streams decoded by libFLAC's stream decoder, which reads the file
// through this codec's callbacks. Streams of 4 to 32 bits come out as PCM of the next width of 8,
// 16, 24 or 32 bits, their samples moved up to fill it (a 12-bit stream as 16-bit PCM whose low
// four bits are 0); the stream's Vorbis comments become tags.
#pragma once

#include "Codec.h"

#include <FLAC/stream_decoder.h>

#include <cstdint>

namespace ZVON {

class CodecFLAC {
public:
    static constexpr int kPriority = 1100;
    static constexpr unsigned int kMaxCommentBytes = 4096;  // longer comments are not reported

    // The codec's description ("ZVON FLAC Codec", sound type 7), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

    // The codec's own fields, after the codec base.
    struct Fields {
        ZVON_CODEC_WAVEFORMAT oWaveFormat;
        FLAC__StreamDecoder* pDecoder;  // owned
        bool bJustSought;       // a seek decoded the target frame into pSeekFrame
        bool bFormatRefused;    // the stream's depth is not one this codec delivers
        unsigned int nShift;    // bits each sample moves up to fill its PCM width, 0..7
        unsigned int nMaxBlock; // frames of the stream's largest block (its stream information)
        uint8_t* pTarget;       // borrowed: where the write callback puts the next frame
        unsigned int nTargetBytes;
        unsigned int nWritten;  // bytes the last write callback delivered
        uint8_t* pSeekFrame;    // owned (pool memory): the frame a seek decoded, nMaxBlock frames
        ZVON_RESULT nReadFailure;  // the file's failure that made the read callback abort the decoder
        uint64_t nReached;      // frames of the stream up to the end of the last frame decoded
        uint64_t nClaimedTotal; // frames the stream information claims; 0: none
        unsigned int nFixedBlock;  // the stream information's block size where min and max agree; 0 otherwise
    };

private:
    friend class Codec;  // describe, closeFields and refuseOpen reach the callbacks and freeFields
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);

    static ZVON_RESULT openInternal(Codec* codec, Fields& fields);
    static void freeFields(Fields& fields);
};

} // namespace ZVON
