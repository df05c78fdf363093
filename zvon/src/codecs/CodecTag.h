// The tag reader: offered every file first, it collects ID3v1 and ID3v2 tags from the end and
// the start of the file, moves the file's start past the leading tags and always refuses the
// file, so that the codec that does open it gets the tags and sees the audio at offset 0.
#pragma once

#include "Codec.h"

namespace ZVON {

class CodecTag {
public:
    static constexpr int kPriority = 100;
    static constexpr unsigned int kMaxFrameBytes = 1048575;  // larger ID3v2 frames are skipped

    // The codec's description ("ZVON Tag Reader Codec", sound type 1000), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

private:
    friend class Codec;  // describeWithClose reaches the callbacks
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT closeCallback(ZVON_CODEC_STATE* state);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);

    // The end scan, then the start scan; leaves the file after the leading tags.
    static ZVON_RESULT readTags(Codec* codec);
    // The 125 bytes after "TAG".
    static ZVON_RESULT readID3v1(Codec* codec);
    // One ID3v2 tag whose "ID3" was just read; leaves the file at the tag's end.
    static ZVON_RESULT readID3v2(Codec* codec);
    // A tag found through its footer at `footerEnd`; gives the offset of its header.
    static ZVON_RESULT readID3v2FromFooter(Codec* codec, unsigned int footerEnd, unsigned int* headerStart);
};

} // namespace ZVON
