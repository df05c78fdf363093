// The playlist codec: extended M3U, PLS, ASX, WPL, B4S and plain lists become tags of type 8
// (playlist entries: file names, titles, lengths) on a sound that holds no audio. The caller
// reads the tags and opens the listed sounds itself.
#pragma once

#include "Codec.h"

namespace ZVON {

class CodecPlaylist {
public:
    static constexpr int kPriority = 2200;
    static constexpr unsigned int kFieldBytes = 512;  // every field is cut to this, terminator included
    static constexpr int kHeaderBytes = 12;           // read to tell the formats apart

    // The codec's description ("ZVON Playlist Reader Codec", sound type 15), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

    // The codec's own fields, after the codec base.
    struct Fields {
        ZVON_CODEC_WAVEFORMAT oWaveFormat;  // all zero: no audio
        bool bLineStart;                    // the PLS tokeniser stands at the start of a line
    };

    // The lexical routines, over the codec's file from its position. Each returns the file's
    // result (ZVON_ERR_FILE_END at the end). A field longer than its buffer is cut; the scan
    // still consumes the rest of it.
    static ZVON_RESULT getChar(Codec* codec, char* c);
    static ZVON_RESULT ungetChar(Codec* codec);
    // A line feed; a carriage return not followed by a line feed.
    static bool isNewLine(Codec* codec, char c);
    static ZVON_RESULT skipWhiteSpace(Codec* codec, int* count);
    static ZVON_RESULT readLine(Codec* codec, char* buffer, unsigned int size, unsigned int* length);
    // Bytes up to `stop` or the line's end (not stored); the stop itself is consumed.
    static ZVON_RESULT readUntil(Codec* codec, char stop, char* buffer, unsigned int size, unsigned int* length);
    static ZVON_RESULT skipSimpleComments(Codec* codec);
    static ZVON_RESULT getPLSToken(Codec* codec, char* buffer, unsigned int size, unsigned int* length);
    static ZVON_RESULT getNextXMLTag(Codec* codec, char* tag, unsigned int* tagSize, char* value,
                                     unsigned int* valueSize);

private:
    friend class Codec;  // describe, closeFields and refuseOpen reach the callbacks and freeFields
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);

    static ZVON_RESULT openInternal(Codec* codec, Fields& fields);
    static ZVON_RESULT readSimple(Codec* codec);
    static ZVON_RESULT readM3U(Codec* codec);
    static ZVON_RESULT readPLS(Codec* codec, Fields& fields);
    // The XML lists: the first tag must begin with `declaration`; from the first tag beginning
    // with `start` on (every tag when null), each tag goes to `tagReader` with its value
    // (valueSize 0 for a tag without one).
    using XMLTagReader = ZVON_RESULT (*)(Codec* codec, char* tag, const char* value, unsigned int valueSize);
    static ZVON_RESULT readXMLList(Codec* codec, const char* declaration, const char* start,
                                   XMLTagReader tagReader);
    static ZVON_RESULT readASX(Codec* codec);
    static ZVON_RESULT readWPL(Codec* codec);
    static ZVON_RESULT readB4S(Codec* codec);
};

} // namespace ZVON
