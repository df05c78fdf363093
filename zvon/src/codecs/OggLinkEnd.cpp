// The end of an Ogg Vorbis stream judged against its last packets, with libogg's page and packet
// reader and libvorbis' block size of a packet.
#include "codecs/OggLinkEnd.h"

#include "CodecFileAccess.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>

namespace ZVON {

namespace {

// libogg's two readers, given back however the judgement ends.
struct OggReaders {
    ogg_sync_state oSync;
    ogg_stream_state oStream;
    explicit OggReaders(long serial)
    {
        ogg_sync_init(&oSync);
        ogg_stream_init(&oStream, int(serial));
    }
    ~OggReaders()
    {
        ogg_stream_clear(&oStream);
        ogg_sync_clear(&oSync);
    }
    OggReaders(const OggReaders&) = delete;
    OggReaders& operator=(const OggReaders&) = delete;
};

} // namespace

OggLinkEnd::Judgement OggLinkEnd::judge(Codec* codec, uint64_t start, uint64_t bytes, long serial,
                                        const vorbis_info* info)
{
    Judgement judgement;
    unsigned int remembered = 0;
    if (!info || bytes == 0 || codecFile(codec)->tell(&remembered) != ZVON_OK) {
        return judgement;
    }
    // Most streams end in pages of a few kilobytes: the last ones are looked at first, and only
    // where they do not tell, as many as the largest pages could take.
    for (const unsigned int window : {kFirstWindowBytes, kWindowBytes}) {
        judgement = judgeTail(codec, start, bytes, std::min<uint64_t>(bytes, window), serial, info);
        if (judgement.eVerdict != Verdict::kUnjudged || window >= bytes) {
            break;
        }
    }
    codecSeek(codec, remembered);
    return judgement;
}

OggLinkEnd::Judgement OggLinkEnd::judgeTail(Codec* codec, uint64_t start, uint64_t bytes, uint64_t window,
                                            long serial, const vorbis_info* info)
{
    // Nothing is counted until a page with a granule says where the audio stands (a stream need
    // not start at 0), and the block of its last packet is known (the next one overlaps it).
    OggReaders readers(serial);
    bool anchored = false;       // a granule says where the packets below begin
    int64_t granule = 0;         // the last granule seen
    int64_t reached = 0;         // frames the packets after it add
    long previousBlock = 0;      // the last audio packet's block; 0: none yet (or after a hole)
    int64_t lastPacketFrames = 0;
    bool judged = false;         // the last page with a granule could be judged
    int64_t claimed = 0;
    int64_t expected = 0;
    int64_t lastPacket = 0;
    uint64_t at = start + bytes - window;
    for (;;) {
        ogg_page page;
        const int found = ogg_sync_pageout(&readers.oSync, &page);
        if (found == 0) {
            if (at >= start + bytes) {
                break;
            }
            const unsigned int piece = unsigned(std::min<uint64_t>(4096u, start + bytes - at));
            char* buffer = ogg_sync_buffer(&readers.oSync, long(piece));
            if (!buffer || codecReadAt(codec, at, buffer, piece) != ZVON_OK) {
                return {};
            }
            ogg_sync_wrote(&readers.oSync, long(piece));
            at += piece;
            continue;
        }
        if (found < 0 || ogg_page_serialno(&page) != int(serial)) {
            continue;
        }
        if (ogg_stream_pagein(&readers.oStream, &page) != 0) {
            continue;
        }
        ogg_packet packet;
        int out = 0;
        while ((out = ogg_stream_packetout(&readers.oStream, &packet)) != 0) {
            if (out < 0) {
                // A hole: the packets after it cannot be counted from before it.
                previousBlock = 0;
                anchored = false;
                continue;
            }
            const long block = vorbis_packet_blocksize(const_cast<vorbis_info*>(info), &packet);
            if (block <= 0) {
                continue;  // a header, or not audio
            }
            lastPacketFrames = previousBlock ? previousBlock / 4 + block / 4 : 0;
            reached += lastPacketFrames;
            previousBlock = block;
        }
        const int64_t pageGranule = ogg_page_granulepos(&page);
        if (pageGranule < 0) {
            continue;
        }
        judged = anchored && previousBlock;
        if (judged) {
            claimed = pageGranule;
            expected = granule + reached;
            lastPacket = lastPacketFrames;
        }
        granule = pageGranule;
        reached = 0;
        anchored = previousBlock != 0;
    }
    Judgement judgement;
    if (!judged) {
        return judgement;
    }
    // The last granule may cut frames of the last packet (the end of the encoded audio), all
    // but none of them at most; beyond the packets' end, or before the last packet, it lies.
    const bool borneOut = claimed <= expected && claimed > expected - std::max<int64_t>(lastPacket, 1);
    judgement.eVerdict = borneOut ? Verdict::kBorneOut : Verdict::kContradicted;
    judgement.nBeyondClaim = expected - claimed;
    return judgement;
}

} // namespace ZVON
