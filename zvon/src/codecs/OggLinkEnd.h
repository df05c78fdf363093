// Whether the granule positions that begin and end one logical stream of an Ogg Vorbis file (its
// length, as the library reports it) are borne out by the packets of its first and last pages.
// Each packet adds a quarter of its block and a quarter of the one before (asked of the library
// per packet). The first granule must be where its page's packets bring the audio (one below it
// makes the library cut the difference from the start, which the length it reports leaves in).
// The page before the last says where the audio stood: the last granule may cut the last packet
// short (the encoder's end), never more, and never reach past the packets' end. The library cuts
// the last packet by what the last granule says against the one before it, so that one must be
// where its packets bring it from the granule before it, as every granule the last pages hold
// but the last.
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
    // it, exactly (unjudged where the window holds no page with a granule after audio).
    static Verdict judgeHead(Codec* codec, uint64_t start, uint64_t window, long serial, const vorbis_info* info);
    // The last over the last `window` bytes of the stream, and the granules before it there
    // (unjudged where the last page with a granule is not the third of three the window holds
    // whole, or the second of two from the stream's first with audio, when it holds it all).
    static Verdict judgeTail(Codec* codec, uint64_t start, uint64_t bytes, uint64_t window, long serial,
                             const vorbis_info* info);
};

} // namespace ZVON
