// How many bytes a tag takes that begins at some place of an audio file: an ID3v1 block ("TAG",
// 128 bytes), an ID3v2 tag ("ID3": its 10-byte header, the size the header gives and a footer
// where it has one) or an APE tag ("APETAGEX": its 32-byte header with the items and footer it
// counts, or a footer alone). Files joined one after another carry these between their frames.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ZVON {

// Bytes of a tag's beginning that tell its length.
constexpr unsigned int kTagHeadBytes = 32;

// The length of the tag whose first `length` bytes (kTagHeadBytes, or fewer where the data ends)
// are `head`; 0 where no tag begins there.
inline uint64_t tagSpanAt(const uint8_t* head, unsigned int length)
{
    if (length >= 3 && std::memcmp(head, "TAG", 3) == 0) {
        return 128;
    }
    if (length >= 10 && std::memcmp(head, "ID3", 3) == 0 && head[3] != 0xFF && head[4] != 0xFF &&
        !((head[6] | head[7] | head[8] | head[9]) & 0x80)) {
        const uint64_t size = uint64_t(head[6]) << 21 | uint64_t(head[7]) << 14 | uint64_t(head[8]) << 7 | head[9];
        return 10 + size + ((head[5] & 0x10) ? 10 : 0);
    }
    if (length >= 32 && std::memcmp(head, "APETAGEX", 8) == 0) {
        const auto le32 = [&](int at) {
            return uint32_t(head[at]) | uint32_t(head[at + 1]) << 8 | uint32_t(head[at + 2]) << 16 |
                   uint32_t(head[at + 3]) << 24;
        };
        // The size counts the items and the footer; a header says it is one in bit 29.
        const bool header = (le32(20) & (1u << 29)) != 0;
        return header ? 32 + uint64_t(le32(12)) : 32;
    }
    return 0;
}

// Items an APE tag without its header is walked through at most.
constexpr unsigned int kMaxApeItems = 4096;

// The length of an APE tag without its header (as writers put one at a file's end, and files
// joined carry between them) whose items begin at `at`: its items walked one by one (a value's
// size, flags, a key of printable characters ended by a zero byte, the value) up to a footer that
// counts exactly them and itself; 0 where none ends so before `end`. `read(offset, buffer, n)`
// reads n bytes at offset, false where it cannot.
template <class Read>
uint64_t apeItemsSpanAt(uint64_t at, uint64_t end, Read read)
{
    const auto le32 = [](const uint8_t* b) {
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    };
    uint64_t p = at;
    for (unsigned int items = 0; items <= kMaxApeItems; ++items) {
        uint8_t head[kTagHeadBytes];
        if (p + kTagHeadBytes <= end && read(p, head, kTagHeadBytes) && std::memcmp(head, "APETAGEX", 8) == 0) {
            const bool header = (le32(head + 20) & (1u << 29)) != 0;
            const uint64_t span = p + kTagHeadBytes - at;
            return !header && items > 0 && le32(head + 12) == span && le32(head + 16) == items ? span : 0;
        }
        // An item: the value's size and flags, the key (2 to 255 characters) and its zero byte.
        uint8_t item[8 + 256];
        const unsigned int length = unsigned(end > p ? std::min<uint64_t>(sizeof(item), end - p) : 0);
        if (length < 8 + 3 || !read(p, item, length)) {
            return 0;
        }
        unsigned int key = 0;
        while (8 + key < length && item[8 + key] >= 0x20 && item[8 + key] < 0x7F) {
            ++key;
        }
        if (key < 2 || key > 255 || 8 + key >= length || item[8 + key] != 0) {
            return 0;
        }
        p += 8 + key + 1 + uint64_t(le32(item));
    }
    return 0;
}

} // namespace ZVON
