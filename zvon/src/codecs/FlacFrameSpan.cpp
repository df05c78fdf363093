// FLAC frame headers read from the bytes: the sync code, the block size and sample rate codes,
// the coded frame or sample number, the header's checksum (CRC-8) and the frame's (CRC-16).
#include "codecs/FlacFrameSpan.h"

#include "CodecFileAccess.h"
#include "MemPool.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

namespace {

uint8_t crc8(const uint8_t* bytes, unsigned int length)
{
    uint8_t crc = 0;
    for (unsigned int i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80) ? uint8_t((crc << 1) ^ 0x07) : uint8_t(crc << 1);
        }
    }
    return crc;
}

uint16_t crc16(const uint8_t* bytes, size_t length)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint16_t(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x8005) : uint16_t(crc << 1);
        }
    }
    return crc;
}

// The product of two polynomials of the frame checksum's field, modulo its polynomial.
uint16_t crc16Times(uint16_t a, uint16_t b)
{
    uint16_t product = 0;
    for (int bit = 15; bit >= 0; --bit) {
        product = (product & 0x8000) ? uint16_t((product << 1) ^ 0x8005) : uint16_t(product << 1);
        if ((a >> bit) & 1) {
            product ^= b;
        }
    }
    return product;
}

// A block of pool memory, given back when it goes.
struct PoolBlock {
    uint8_t* pBytes = nullptr;
    explicit PoolBlock(unsigned int bytes) : pBytes(static_cast<uint8_t*>(ZVON_Memory_Alloc(int(bytes)))) {}
    ~PoolBlock() { ZVON_Memory_Free(pBytes); }
    PoolBlock(const PoolBlock&) = delete;
    PoolBlock& operator=(const PoolBlock&) = delete;
};

} // namespace

bool FlacFrameSpan::parseHeader(const uint8_t* b, unsigned int length, unsigned int fixedBlock, Header* header)
{
    if (length < 6 || b[0] != 0xFF || (b[1] & 0xFE) != 0xF8) {
        return false;
    }
    const bool variable = (b[1] & 1) != 0;
    const unsigned int blockCode = b[2] >> 4;
    const unsigned int rateCode = b[2] & 0x0F;
    const unsigned int channels = b[3] >> 4;
    const unsigned int depth = (b[3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channels > 10 || depth == 3 || (b[3] & 1)) {
        return false;
    }
    // The coded number: one byte below 0x80, else as many bytes as its leading ones, each
    // continuation 10xxxxxx; up to 36 bits in 7 bytes.
    unsigned int at = 4;
    uint64_t number = b[at];
    unsigned int more = 0;
    if (b[at] & 0x80) {
        if (b[at] == 0xFE) {
            more = 6;
            number = 0;
        } else {
            unsigned int ones = 0;
            while (ones < 8 && (b[at] & (0x80u >> ones))) {
                ++ones;
            }
            if (ones < 2 || ones > 7) {
                return false;
            }
            more = ones - 1;
            number = b[at] & (0x7Fu >> ones);
        }
    }
    ++at;
    if (at + more > length) {
        return false;
    }
    for (unsigned int i = 0; i < more; ++i, ++at) {
        if ((b[at] & 0xC0) != 0x80) {
            return false;
        }
        number = (number << 6) | (b[at] & 0x3F);
    }
    unsigned int block = 0;
    if (blockCode == 1) {
        block = 192;
    } else if (blockCode <= 5) {
        block = 576u << (blockCode - 2);
    } else if (blockCode == 6) {
        if (at + 1 > length) {
            return false;
        }
        block = unsigned(b[at]) + 1;
        at += 1;
    } else if (blockCode == 7) {
        if (at + 2 > length) {
            return false;
        }
        block = (unsigned(b[at]) << 8 | b[at + 1]) + 1;
        at += 2;
    } else {
        block = 256u << (blockCode - 8);
    }
    at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    if (at + 1 > length || crc8(b, at) != b[at]) {
        return false;
    }
    if (!variable && fixedBlock == 0) {
        return false;  // numbered frames of a size nothing gives
    }
    header->nFirstSample = variable ? number : number * fixedBlock;
    header->nBlockSize = block;
    header->nHeaderBytes = at + 1;
    return true;
}

bool FlacFrameSpan::measure(Codec* codec, uint64_t firstFrame, uint64_t dataEnd, unsigned int fixedBlock,
                            uint64_t* samples)
{
    File* file = codecFile(codec);
    unsigned int remembered = 0;
    if (file->tell(&remembered) != ZVON_OK || dataEnd <= firstFrame) {
        return false;
    }
    bool measured = false;
    uint8_t first[kMaxHeaderBytes] = {};
    const unsigned int firstBytes = unsigned(std::min<uint64_t>(kMaxHeaderBytes, dataEnd - firstFrame));
    Header start;
    bool found = codecReadAt(codec, firstFrame, first, firstBytes) == ZVON_OK &&
                 parseHeader(first, firstBytes, fixedBlock ? fixedBlock : 1, &start);
    if (found && !fixedBlock && !(first[1] & 1)) {
        // Frames numbered by frame rather than sample are all of the first one's size, but the last.
        fixedBlock = start.nBlockSize;
        found = parseHeader(first, firstBytes, fixedBlock, &start);
    }
    if (found) {
        const unsigned int window = unsigned(std::min<uint64_t>(kWindowBytes, dataEnd - firstFrame));
        PoolBlock tail(window);
        if (tail.pBytes && codecReadAt(codec, dataEnd - window, tail.pBytes, window) == ZVON_OK) {
            // The data may end in a 128-byte tag after the last frame.
            unsigned int end = window;
            if (window >= 128 + 2 && std::memcmp(tail.pBytes + window - 128, "TAG", 3) == 0) {
                end = window - 128;
            }
            // Each candidate's frame runs to the data's end, its checksum the last two bytes: the
            // checksum of the bytes from the candidate on is kept as the candidate moves back, a
            // byte put before k bytes adding its own checksum times x^8k (the checksum is linear),
            // so that the window costs its length whatever it holds (a checksum counted afresh
            // from each candidate cost the square of it: a window of headers alone, seconds).
            const unsigned int checked = end >= 2 ? end - 2 : 0;
            const uint16_t stored = end >= 2 ? uint16_t(uint16_t(tail.pBytes[checked]) << 8 | tail.pBytes[checked + 1]) : 0;
            uint16_t fromHere = 0;  // the checksum of the bytes from i to `checked`
            uint16_t shift = 1;     // x^8k, k the bytes after i
            for (unsigned int i = checked; i-- > 0 && !measured;) {
                fromHere ^= crc16Times(crc16(tail.pBytes + i, 1), shift);
                shift = crc16Times(shift, 0x100);
                Header last;
                if (tail.pBytes[i] == 0xFF && fromHere == stored &&
                    parseHeader(tail.pBytes + i, std::min(kMaxHeaderBytes, end - i), fixedBlock, &last) &&
                    last.nFirstSample + last.nBlockSize > start.nFirstSample) {
                    *samples = last.nFirstSample + last.nBlockSize - start.nFirstSample;
                    measured = true;
                }
            }
        }
    }
    codecSeek(codec, remembered);
    return measured;
}

} // namespace ZVON
