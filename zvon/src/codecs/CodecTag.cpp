// ID3 tags: ID3v1 and v1.1 blocks (stacked ones too) and ID3v2 tags at the start, or at the end
// found through their footer. Text frames keep every character; the list adds the terminator.
#include "codecs/CodecTag.h"

#include "File.h"
#include "MemPool.h"

#include <cstdio>
#include <cstring>

namespace ZVON {

namespace {

// Tag collection runs entirely inside an open that never succeeds. openCallback calls readTags,
// which scans backwards from the file's end and then forwards from its start, handing each block
// to readID3v1 or readID3v2. Those pass their values to the codec's metaData. The parsers share
// the file position as their state: each expects the file just after the three identifying
// letters, so the scans seek there first. Where the start scan leaves the file tells openCallback
// how far to move the file's start.
ZVON_CODEC_DESCRIPTION_EX gTagCodec;

File* fileOf(Codec* codec)
{
    return static_cast<File*>(codec->m_oState.filehandle);
}

ZVON_RESULT seekTo(Codec* codec, unsigned int position)
{
    return fileOf(codec)->seek(int(position), 0);
}

// Exactly `bytes`, else ZVON_ERR_FILE_BAD (a tag shorter than its fixed parts) or the failure.
ZVON_RESULT readFixed(Codec* codec, void* buffer, unsigned int bytes)
{
    // Success is judged by the byte count, not by the result, so a read that ends exactly at the
    // end of the file passes, as it does for an ID3v1 block in the last 128 bytes.
    unsigned int got = 0;
    const ZVON_RESULT result = fileOf(codec)->read(buffer, 1, bytes, &got);
    if (got == bytes) {
        return ZVON_OK;
    }
    return result == ZVON_OK || result == ZVON_ERR_FILE_END ? ZVON_ERR_FILE_BAD : result;
}

// Four bytes of seven bits each, highest first, top bits ignored: 00 00 02 01 gives 2 x 128 + 1 =
// 257. The largest value is 268435455, so the sum with a header or footer cannot overflow.
unsigned int synchsafe(const uint8_t* p)
{
    return (unsigned(p[0] & 0x7F) << 21) | (unsigned(p[1] & 0x7F) << 14) | (unsigned(p[2] & 0x7F) << 7) |
        unsigned(p[3] & 0x7F);
}

// The length comes from strlen, so the text must be zero-terminated; the terminator is not
// counted.
ZVON_RESULT addText(Codec* codec, ZVON_TAGTYPE type, const char* name, const char* text)
{
    return codec->metaData(type, name, text, unsigned(std::strlen(text)), ZVON_TAGDATATYPE_STRING, false);
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecTag::getDescriptionEx()
{
    // No fields of its own: the object is the base alone.
    return Codec::describeWithClose<CodecTag>(gTagCodec, "ZVON Tag Reader Codec", ZVON_SOUND_TYPE_TAG, ZVON_TIMEUNIT_PCM,
                                              int(sizeof(Codec)));
}

ZVON_RESULT CodecTag::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    codec->startOpen(ZVON_SOUND_TYPE_TAG);
    // Refused before the file is touched, so leading tags stay in front of the audio and the next
    // codec has to cope with them.
    if (mode & ZVON_MODE_IGNORE_TAGS) {
        return ZVON_ERR_FORMAT;
    }
    File* file = fileOf(codec);
    ZVON_RESULT result = seekTo(codec, 0);
    if (result != ZVON_OK) {
        return result;
    }
    // A failed scan is not passed on: tags already handed over stay with the codec, but the file's
    // start is not moved.
    if (readTags(codec) == ZVON_OK) {
        unsigned int position = 0;
        unsigned int start = 0;
        // The told position counts from the present start, so the two are added: a start of 100
        // and 50 bytes of tags give 150. Without leading tags the position is 0 and nothing
        // changes.
        if (file->tell(&position) == ZVON_OK && file->getStartOffset(&start) == ZVON_OK) {
            file->setStartOffset(start + position);
        }
    }
    // Done after the start has moved, so that offset 0 is now the first byte behind the tags. A
    // seek failure replaces the usual refusal.
    result = seekTo(codec, 0);
    return result != ZVON_OK ? result : ZVON_ERR_FORMAT;
}

ZVON_RESULT CodecTag::closeCallback(ZVON_CODEC_STATE*)
{
    return ZVON_OK;
}

ZVON_RESULT CodecTag::readCallback(ZVON_CODEC_STATE*, void*, unsigned int, unsigned int* bytesRead)
{
    if (bytesRead) {
        *bytesRead = 0;
    }
    return ZVON_OK;
}

ZVON_RESULT CodecTag::setPositionCallback(ZVON_CODEC_STATE*, int, unsigned int, ZVON_TIMEUNIT)
{
    return ZVON_OK;
}

ZVON_RESULT CodecTag::readTags(Codec* codec)
{
    File* file = fileOf(codec);
    unsigned int size = 0;
    // Tags at the end of a network stream could only be reached by reading all of it.
    if (file->getSize(&size) != ZVON_OK || size == File::kUnknownLength || !file->isSeekable()) {
        size = 0;
    }
    // The end scan, backwards from the end: ID3v1 blocks, ID3v2 tags with a footer.
    unsigned int end = size;
    // Each pass takes one tag off the end and looks again at what then comes last. Two stacked
    // ID3v1 blocks in 5000 bytes move the end to 4872, then 4744. With a size of 0 the first pass
    // breaks out at once.
    for (;;) {
        uint8_t id[3];
        if (end >= 128) {
            ZVON_RESULT result = seekTo(codec, end - 128);
            // A failed seek only gives up the end scan, and the start scan still runs; a failed
            // read gives up both.
            if (result != ZVON_OK) {
                break;
            }
            result = readFixed(codec, id, 3);
            if (result != ZVON_OK) {
                return result;
            }
            if (std::memcmp(id, "TAG", 3) == 0) {
                result = readID3v1(codec);
                if (result != ZVON_OK) {
                    return result;
                }
                end -= 128;
                if (end == 0) {
                    break;
                }
                continue;
            }
        }
        // No ID3v1 block ends here, so the last ten bytes are tried as an ID3v2 footer, which
        // begins with the header's letters reversed.
        if (end < 10 || seekTo(codec, end - 10) != ZVON_OK) {
            break;
        }
        ZVON_RESULT result = readFixed(codec, id, 3);
        if (result != ZVON_OK) {
            return result;
        }
        if (std::memcmp(id, "3DI", 3) != 0) {
            break;
        }
        unsigned int header = 0;
        result = readID3v2FromFooter(codec, end, &header);
        if (result != ZVON_OK) {
            return result;
        }
        // The end has to shrink on each pass or the loop would not finish; an unchanged end is how
        // readID3v2FromFooter reports an impossible size.
        if (header >= end) {
            break;
        }
        end = header;
    }

    // The start scan: tags one after another from the start.
    unsigned int position = 0;
    ZVON_RESULT result = seekTo(codec, 0);
    while (result == ZVON_OK) {
        uint8_t head[16];
        result = readFixed(codec, head, 16);
        if (result != ZVON_OK) {
            return result;
        }
        if (std::memcmp(head, "TAG", 3) == 0) {
            // The 16 bytes just read went past the letters, so the file steps back to right behind
            // them, where the parser starts.
            result = seekTo(codec, position + 3);
            if (result == ZVON_OK) {
                result = readID3v1(codec);
            }
        } else if (std::memcmp(head, "ID3", 3) == 0) {
            result = seekTo(codec, position + 3);
            if (result == ZVON_OK) {
                result = readID3v2(codec);
            }
        } else {
            // No further tag: the file goes back to the first byte after the last one, the
            // position openCallback reads.
            return seekTo(codec, position);
        }
        if (result != ZVON_OK) {
            return result;
        }
        unsigned int now = 0;
        result = file->tell(&now);
        if (result == ZVON_OK && now <= position) {
            return ZVON_ERR_FILE_BAD;  // no progress: a tag that ends before it starts
        }
        position = now;
    }
    return result;
}

ZVON_RESULT CodecTag::readID3v1(Codec* codec)
{
    // The widths add up to the 125 bytes that follow the letters, so the order and sizes must
    // match the block's layout.
    const struct {
        const char* name;
        unsigned int bytes;
    } fields[6] = {{"TITLE", 30}, {"ARTIST", 30}, {"ALBUM", 30}, {"YEAR", 4}, {"COMMENT", 30}, {"GENRE", 1}};
    // One byte more than the widest field, zeroed first, so a value filling all 30 bytes is still
    // terminated for strlen.
    char values[6][31];
    for (int i = 0; i < 6; ++i) {
        std::memset(values[i], 0, sizeof(values[i]));
        const ZVON_RESULT result = readFixed(codec, values[i], fields[i].bytes);
        if (result != ZVON_OK) {
            return result;
        }
    }
    // The genre is left out here because its byte is a number, not text; empty fields give no tag.
    for (int i = 0; i < 5; ++i) {
        if (values[i][0]) {
            const ZVON_RESULT result = addText(codec, ZVON_TAGTYPE_ID3V1, fields[i].name, values[i]);
            if (result != ZVON_OK) {
                return result;
            }
        }
    }
    char number[8];
    const uint8_t* comment = reinterpret_cast<const uint8_t*>(values[4]);
    // The v1.1 layout: a zero in byte 28 of the comment and a number in byte 29, so 7 there gives
    // TRACK "7". The zero also ends the comment text before the number.
    if (comment[28] == 0 && comment[29] != 0) {
        std::snprintf(number, sizeof(number), "%d", comment[29]);
        const ZVON_RESULT result = addText(codec, ZVON_TAGTYPE_ID3V1, "TRACK", number);
        if (result != ZVON_OK) {
            return result;
        }
    }
    std::snprintf(number, sizeof(number), "%d", uint8_t(values[5][0]));
    return addText(codec, ZVON_TAGTYPE_ID3V1, "GENRE", number);
}

ZVON_RESULT CodecTag::readID3v2(Codec* codec)
{
    File* file = fileOf(codec);
    unsigned int start = 0;
    ZVON_RESULT result = file->tell(&start);
    if (result != ZVON_OK) {
        return result;
    }
    uint8_t head[7];
    result = readFixed(codec, head, 7);
    if (result != ZVON_OK) {
        return result;
    }
    const int major = head[0];
    // The stored size leaves out the ten-byte header and, where there is one, the ten-byte footer.
    uint64_t size = synchsafe(head + 3);
    if (head[2] & 0x10) {
        size += 10;  // a footer follows the frames
    }
    // The position already stands 3 bytes into the tag and 7 more were read: a tag at offset 0
    // with size 2000 ends at 3 + 7 + 2000 = 2010.
    const uint64_t tagEnd = uint64_t(start) + 7 + size;
    // Version 2.2 frames have a three-letter name and a three-byte size; later ones have four of
    // each and two flag bytes.
    const unsigned int headerBytes = major > 2 ? 10 : 6;
    const unsigned int idBytes = major > 2 ? 4 : 3;
    uint64_t count = 10;
    while (count < size) {
        uint8_t frame[10];
        if (readFixed(codec, frame, headerBytes) != ZVON_OK) {
            break;
        }
        const unsigned int frameSize = major > 2
            ? (unsigned(frame[4]) << 24) | (unsigned(frame[5]) << 16) | (unsigned(frame[6]) << 8) | frame[7]
            : (unsigned(frame[3]) << 16) | (unsigned(frame[4]) << 8) | frame[5];
        // Counted in 64 bits, so a frame size near 4 GB ends the loop instead of wrapping round to
        // a small count.
        count += uint64_t(frameSize) + 10;
        char name[5] = {};
        bool named = true;
        for (unsigned int i = 0; i < idBytes; ++i) {
            name[i] = char(frame[i]);
            // Zero bytes are let through, so padding counts as named; its frame size of 0 then
            // sends it down the skipping path below.
            if (frame[i] != 0 && frame[i] < 32) {
                named = false;
            }
        }
        if (!named || frameSize < 1 || frameSize > kMaxFrameBytes) {
            // The seek is relative and takes an int, hence the cap.
            if (file->seek(int(frameSize > 0x7FFFFFFF ? 0x7FFFFFFF : frameSize), 1) != ZVON_OK) {
                break;
            }
            continue;
        }
        // One byte more than the frame, so that a UTF-8 text can carry its terminator.
        uint8_t* data = static_cast<uint8_t*>(ZVON_Memory_Calloc(int(frameSize) + 1));
        if (!data) {
            seekTo(codec, static_cast<unsigned int>(std::min<uint64_t>(tagEnd, 0xFFFFFFFFu)));
            return ZVON_ERR_MEMORY;
        }
        unsigned int got = 0;
        file->read(data, 1, frameSize, &got);
        if (got < frameSize) {
            ZVON_Memory_Free(data);
            return ZVON_OK;  // the file ends inside the tag
        }
        // The first byte of a text frame gives its encoding and is not passed on: a frame of 6
        // bytes with encoding 0 gives 5 bytes of text, with encoding 3 it gives 6, the added zero
        // included. An unknown encoding goes on as binary, also without that byte.
        if (name[0] == 'T') {
            // The text after its encoding byte, every character of it.
            ZVON_TAGDATATYPE type = ZVON_TAGDATATYPE_BINARY;
            unsigned int length = frameSize - 1;
            switch (data[0]) {
            case 0: type = ZVON_TAGDATATYPE_STRING; break;
            case 1: type = ZVON_TAGDATATYPE_STRING_UTF16; break;
            case 2: type = ZVON_TAGDATATYPE_STRING_UTF16BE; break;
            case 3:
                type = ZVON_TAGDATATYPE_STRING_UTF8;
                ++length;  // the zero byte after the text
                break;
            default: break;
            }
            result = codec->metaData(ZVON_TAGTYPE_ID3V2, name, data + 1, length, type, false);
        } else {
            result = codec->metaData(ZVON_TAGTYPE_ID3V2, name, data, frameSize, ZVON_TAGDATATYPE_BINARY, false);
        }
        // Freed before the result is looked at, so a refused tag does not leak the buffer.
        ZVON_Memory_Free(data);
        if (result != ZVON_OK) {
            return result;
        }
    }
    // Seeking to the computed end passes over padding and frames left unread, wherever the loop
    // stopped; the start scan looks for the next tag from here.
    return seekTo(codec, static_cast<unsigned int>(std::min<uint64_t>(tagEnd, 0xFFFFFFFFu)));
}

ZVON_RESULT CodecTag::readID3v2FromFooter(Codec* codec, unsigned int footerEnd, unsigned int* headerStart)
{
    uint8_t footer[7];
    ZVON_RESULT result = readFixed(codec, footer, 7);
    if (result != ZVON_OK) {
        return result;
    }
    // The span adds the header and the footer, ten bytes each: size 100 with the footer ending at
    // 5000 puts the header at 5000 - 120 = 4880.
    const uint64_t span = uint64_t(synchsafe(footer + 3)) + 20;
    if (span > footerEnd) {
        *headerStart = footerEnd;  // a footer pointing before the file: the end scan stops
        return ZVON_OK;
    }
    *headerStart = footerEnd - static_cast<unsigned int>(span);
    result = seekTo(codec, *headerStart + 3);
    if (result == ZVON_OK) {
        result = readID3v2(codec);
    }
    if (result != ZVON_OK) {
        return result;
    }
    return seekTo(codec, *headerStart);
}

} // namespace ZVON
