// Whether the granule position that ends one logical stream of an Ogg Vorbis file (its length,
// as the library reports it) is borne out by the packets of its last pages: the page before the
// last says where the audio stood, and each packet after it adds a quarter of its block and a
// quarter of the one before (asked of the library per packet). The last granule may cut the last
// packet short (the encoder's end), never more, and never reach past the packets' end.
#pragma once

#include "Codec.h"

#include <cstdint>

struct vorbis_info;

namespace ZVON {

class OggLinkEnd {
public:
    // Bytes looked at from the end of a stream: first a few pages of the usual size, then three
    // of the largest there can be.
    static constexpr unsigned int kFirstWindowBytes = 32768;
    static constexpr unsigned int kWindowBytes = 3u * 65536u;

    enum class Verdict { kBorneOut, kContradicted, kUnjudged };

    // Judges the stream of serial number `serial` whose bytes lie from file offset `start` for
    // `bytes` bytes (offsets of the codec's file). The file position is left where it was. A
    // read that fails, or packets after the last page with a granule, leave it unjudged.
    static Verdict judge(Codec* codec, uint64_t start, uint64_t bytes, long serial, const vorbis_info* info);

    // The frames the library plays of the same stream, decoded from its first packet on as the
    // library decodes it: a quarter of each packet's block and a quarter of the one before (none
    // for the first), less what the granules make it cut (a first page whose granule is below
    // the frames its packets hold loses the difference, the stream's last page the frames past
    // its granule, never more than their last packet's). Reads the whole stream, whatever its
    // granules say; the file position is left where it was. -1 when a read fails.
    static int64_t framesPlayed(Codec* codec, uint64_t start, uint64_t bytes, long serial, const vorbis_info* info);

private:
    // The first granule over the first `window` bytes of the stream, against the packets before
    // it (unjudged where the window holds no page with a granule after audio).
    static Verdict judgeHead(Codec* codec, uint64_t start, uint64_t window, long serial, const vorbis_info* info);
    // The last over the last `window` bytes of the stream (unjudged where the last page with a
    // granule is not the second of two the window holds whole).
    static Verdict judgeTail(Codec* codec, uint64_t start, uint64_t bytes, uint64_t window, long serial,
                             const vorbis_info* info);
};

} // namespace ZVON
