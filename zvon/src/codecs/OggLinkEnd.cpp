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

// a + frames in 64 bits as the library adds granules, wrapping round (a granule may be any
// 64-bit value, and where the sum wraps the library's comparisons go by the wrapped value).
int64_t plus(int64_t a, int64_t frames)
{
    return int64_t(uint64_t(a) + uint64_t(frames));
}

// The frames a granule `said` below where the audio stands (`at`) cuts from the packet that brought
// it there, `frames` long: the difference, none where it says as much or more, never more than
// the packet. At a stream's first granule the difference is the true one however far apart the
// two are (at most 2^64 - 1: exact in 64 unsigned bits); at its last it is taken in 64 bits
// wrapping round, and none where that is negative, as the library's decoder takes it.
int64_t cutBy(int64_t at, int64_t said, int64_t frames, bool first)
{
    if (said >= at) {
        return 0;
    }
    const uint64_t difference = uint64_t(at) - uint64_t(said);
    if (!first && int64_t(difference) < 0) {
        return 0;
    }
    return int64_t(std::min<uint64_t>(difference, uint64_t(frames)));
}

// Calls visit(page) for each whole page of the stream's serial number in the file's bytes
// [at, end), through the readers, until it answers false; false when a read fails.
template <class Visit>
bool forEachPage(Codec* codec, OggReaders& readers, long serial, uint64_t at, uint64_t end, Visit visit)
{
    for (;;) {
        ogg_page page;
        const int found = ogg_sync_pageout(&readers.oSync, &page);
        if (found == 0) {
            if (at >= end) {
                return true;
            }
            const unsigned int piece = unsigned(std::min<uint64_t>(4096u, end - at));
            char* buffer = ogg_sync_buffer(&readers.oSync, long(piece));
            if (!buffer || codecReadAt(codec, at, buffer, piece) != ZVON_OK) {
                return false;
            }
            ogg_sync_wrote(&readers.oSync, long(piece));
            at += piece;
            continue;
        }
        if (found > 0 && ogg_page_serialno(&page) == int(serial) && ogg_stream_pagein(&readers.oStream, &page) == 0 &&
            !visit(page)) {
            return true;
        }
    }
}

} // namespace

int64_t OggLinkEnd::framesPlayed(Codec* codec, uint64_t start, uint64_t bytes, long serial, const vorbis_info* info)
{
    unsigned int remembered = 0;
    if (!info || codecFile(codec)->tell(&remembered) != ZVON_OK) {
        return -1;
    }
    // The decoder's own count: the frames each packet adds (none for the first), the granule it
    // keeps from the first page that has one, and the cuts a granule below that count makes.
    OggReaders readers(serial);
    int64_t played = 0;
    int64_t counted = -1;   // frames the packets added since the first, -1 before it
    bool anchored = false;  // a page's granule (any but -1, which says none) said where the audio stands
    int64_t granule = 0;    // ... and the packets since have moved it on to here
    long previousBlock = 0;
    const bool read = forEachPage(codec, readers, serial, start, start + bytes, [&](ogg_page&) {
        ogg_packet packet;
        int out = 0;
        while ((out = ogg_stream_packetout(&readers.oStream, &packet)) != 0) {
            if (out < 0) {
                continue;  // a hole: the decoder carries on from the packet before it
            }
            const long block = vorbis_packet_blocksize(const_cast<vorbis_info*>(info), &packet);
            if (block <= 0) {
                continue;  // a header, or not audio
            }
            const int64_t frames = previousBlock ? previousBlock / 4 + block / 4 : 0;
            previousBlock = block;
            counted = counted < 0 ? 0 : counted + frames;
            played += frames;
            granule = anchored ? plus(granule, frames) : granule;
            if (packet.granulepos == -1) {
                continue;
            }
            // A page's last packet: its granule says where the audio stands after it. Where it
            // says less than the count, the first page loses the difference from its start, the
            // stream's last page from its end, never more than this packet's frames.
            played -= !anchored     ? cutBy(counted, packet.granulepos, frames, true)
                      : packet.e_o_s ? cutBy(granule, packet.granulepos, frames, false)
                                     : 0;
            anchored = true;
            granule = packet.granulepos;
        }
        return true;
    });
    codecSeek(codec, remembered);
    return read ? played : -1;
}

OggLinkEnd::Verdict OggLinkEnd::judge(Codec* codec, uint64_t start, uint64_t bytes, long serial,
                                      const vorbis_info* info)
{
    unsigned int remembered = 0;
    if (!info || bytes == 0 || codecFile(codec)->tell(&remembered) != ZVON_OK) {
        return Verdict::kUnjudged;
    }
    // The first granule first (it says where the stream begins): in the first pages, as many
    // as the largest pages could take.
    Verdict judgement = judgeHead(codec, start, std::min<uint64_t>(bytes, kWindowBytes), serial, info);
    // Most streams end in pages of a few kilobytes: the last ones are looked at first, and only
    // where they do not tell, as many as the largest pages could take.
    if (judgement == Verdict::kBorneOut) {
        judgement = judgeTail(codec, start, bytes, std::min<uint64_t>(bytes, kFirstWindowBytes), serial, info);
        if (judgement == Verdict::kUnjudged && bytes > kFirstWindowBytes) {
            judgement = judgeTail(codec, start, bytes, std::min<uint64_t>(bytes, kWindowBytes), serial, info);
        }
    }
    codecSeek(codec, remembered);
    return judgement;
}

namespace {

// Whether a stream's last granule, which `claimed` where the packets reach `expected`, the last of
// them `lastPacket` frames long, tells the truth: it may cut frames of that packet (an encoder's
// end), all but none of them at most; beyond the packets' end, or before the last packet, it
// lies.
OggLinkEnd::Verdict claimVerdict(int64_t claimed, int64_t expected, int64_t lastPacket)
{
    const bool borneOut = claimed <= expected && claimed > expected - std::max<int64_t>(lastPacket, 1);
    return borneOut ? OggLinkEnd::Verdict::kBorneOut : OggLinkEnd::Verdict::kContradicted;
}

} // namespace

OggLinkEnd::Verdict OggLinkEnd::judgeHead(Codec* codec, uint64_t start, uint64_t window, long serial,
                                          const vorbis_info* info)
{
    // The packets from the stream's first on: the first page whose granule says where they stand
    // must say where they reach (the stream begins at 0). One that says less makes the library cut
    // the difference from the stream's start, which the length it reports leaves in.
    OggReaders readers(serial);
    int64_t reached = -1;  // frames the packets add; -1 before the first
    long previousBlock = 0;
    Verdict verdict = Verdict::kUnjudged;
    const bool read = forEachPage(codec, readers, serial, start, start + window, [&](ogg_page& page) {
        ogg_packet packet;
        int out = 0;
        while ((out = ogg_stream_packetout(&readers.oStream, &packet)) != 0) {
            const long block = out < 0 ? 0 : vorbis_packet_blocksize(const_cast<vorbis_info*>(info), &packet);
            if (block <= 0) {
                continue;  // a header, not audio, or a hole (which the first packets cannot hold)
            }
            reached = reached < 0 ? 0 : reached + (previousBlock ? previousBlock / 4 + block / 4 : 0);
            previousBlock = block;
        }
        const int64_t granule = ogg_page_granulepos(&page);
        if (reached < 0 || granule == -1) {
            return true;  // headers, or a page that ends no audio packet
        }
        verdict = granule == reached ? Verdict::kBorneOut : Verdict::kContradicted;
        return false;
    });
    return read ? verdict : Verdict::kUnjudged;
}

OggLinkEnd::Verdict OggLinkEnd::judgeTail(Codec* codec, uint64_t start, uint64_t bytes, uint64_t window,
                                          long serial, const vorbis_info* info)
{
    // Nothing is counted until a page with a granule says where the audio stands (a stream need
    // not start at 0), and the block of its last packet is known (the next one overlaps it).
    // The library takes where the audio stands from every page's granule, and cuts the last
    // packet by what the last granule says less than the one before it and the packets after
    // that: that one must be borne out too. Every granule after the first the window counts from
    // must be exactly where the packets bring it, but the last, which may cut its last packet;
    // and the one the last is judged from must itself be judged, by one before it, or be the
    // stream's first (which the head's judgement answers for).
    OggReaders readers(serial);
    bool anchored = false;       // a granule says where the packets below begin
    int64_t granule = 0;         // the last granule seen
    int64_t reached = 0;         // frames the packets after it add
    long previousBlock = 0;      // the last audio packet's block; 0: none yet (or after a hole)
    int64_t lastPacketFrames = 0;
    bool judged = false;         // the last page with a granule could be judged
    bool anchorJudged = false;   // ... and so could the one it was judged from
    bool lied = false;           // a granule before the last one is not where its packets bring it
    int64_t claimed = 0;
    int64_t expected = 0;
    int64_t lastPacket = 0;
    const bool whole = window >= bytes;
    bool hole = false;
    const bool read = forEachPage(codec, readers, serial, start + bytes - window, start + bytes, [&](ogg_page& page) {
        ogg_packet packet;
        int out = 0;
        while ((out = ogg_stream_packetout(&readers.oStream, &packet)) != 0) {
            if (out < 0) {
                // A hole: the packets after it cannot be counted from before it.
                previousBlock = 0;
                anchored = false;
                hole = true;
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
        // -1 is a page that ends no packet; any other value is a granule, however unlikely.
        const int64_t pageGranule = ogg_page_granulepos(&page);
        if (pageGranule == -1) {
            return true;
        }
        const bool wasJudged = judged;
        judged = anchored && previousBlock;
        if (judged) {
            // The granule judged before this one is not the last: it is exact or it lies.
            lied = lied || (wasJudged && claimed != expected);
            // Unjudged itself, the granule judged from is the stream's first one after audio
            // where the window holds the whole stream without a hole.
            anchorJudged = wasJudged || (whole && !hole);
            claimed = pageGranule;
            expected = plus(granule, reached);
            lastPacket = lastPacketFrames;
        }
        granule = pageGranule;
        reached = 0;
        anchored = previousBlock != 0;
        return true;
    });
    if (!read || !judged || reached > 0) {
        // Unread, or no claim at the end: a page with a granule ends no stream whose packets
        // go on after it (on pages of none).
        return Verdict::kUnjudged;
    }
    if (lied) {
        return Verdict::kContradicted;
    }
    if (!anchorJudged) {
        return Verdict::kUnjudged;
    }
    return claimVerdict(claimed, expected, lastPacket);
}

} // namespace ZVON
