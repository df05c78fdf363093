// The Ogg Vorbis codec: Ogg Vorbis streams, bare or in a RIFF WAVE wrapper (format tag 0x6750),
// decoded to 16-bit PCM by libvorbis' file interface, which reads the file through this codec's
// callbacks. Chained streams play one after the other; their comments become tags. A link whose
// channels or rate differ from the first link's ends a stream with ZVON_ERR_FORMAT; a file that
// can seek, so that its links are known as it opens, is refused then unless it is streamed.
#pragma once

#include "Codec.h"
#include "codecs/WrapperSync.h"

#include <cstdint>

namespace ZVON {

class CodecOggVorbis {
public:
    static constexpr int kPriority = 800;
    static constexpr uint16_t kWaveTag = 0x6750;
    static constexpr int kMaxHoles = 64;  // holes skipped in one read before it gives up

    // The codec's description ("ZVON Ogg Vorbis Codec", sound type 14), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

    // A cue point of the wrapper, waiting for the sound to exist.
    using PendingSync = WrapperSync;

    struct Decoder;  // the library's decoder state and the file view it reads through

    // The codec's own fields, after the codec base.
    struct Fields {
        ZVON_CODEC_WAVEFORMAT oWaveFormat;
        Decoder* pDecoder;    // owned (pool memory)
        PendingSync* pSync;   // owned (pool memory)
        int nSync;
    };

private:
    friend class Codec;  // describe, closeFields and refuseOpen reach the callbacks and freeFields
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);
    static ZVON_RESULT soundCreateCallback(ZVON_CODEC_STATE* state, int subsound, Sound* sound);

    static ZVON_RESULT openInternal(Codec* codec, Fields& fields, ZVON_MODE mode);
    static ZVON_RESULT readWrapper(Codec* codec, Fields& fields, unsigned int* rawLength);
    // The current stream's comments with a "=" as tags, at open.
    static ZVON_RESULT readVorbisComments(Codec* codec, Fields& fields);
    // After a read: the current stream's comments once as unique tags, then cleared.
    static void reportComments(Codec* codec, Fields& fields);
    static void freeFields(Fields& fields);
    // To the first link's first frame, by bytes (never by granules, which may lie).
    static ZVON_RESULT seekToStart(Decoder& decoder);
    // The engine's result for the library's answer to a seek (0 or more: done).
    static ZVON_RESULT seekFailure(Decoder& decoder, int result);
};

} // namespace ZVON
