// SHA-1 with a rolling 16-word message schedule; no allocation, re-entrant.
#include "sha1.h"

#include <cstring>

namespace {

// Computes SHA-1 incrementally: SHA1Init sets the starting state, SHA1Update may follow repeatedly
// with pieces of the message, and SHA1Final pads, writes the digest and zeroes the context. Input
// collects in the context's buffer until 64 bytes are there, while further whole blocks are
// compressed straight from the caller's data. The bit count does double duty, giving both the fill
// level of the buffer and the length appended at the end.
inline uint32_t rol(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

inline uint32_t loadBigEndian(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void storeBigEndian(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

} // namespace

// Word i of the schedule for rounds 16..79, kept in a ring of 16 words.
#define SHA1_BLK(i) (w[(i) & 15] = rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
// Values are not shifted between variables; each call rotates the argument names instead, which
// return to their starting places after five rounds. The expression takes y's bit where x has a 1
// and z's bit where it has a 0.
#define SHA1_R0(v, x, y, z, u, i) u += ((x & (y ^ z)) ^ z) + w[i] + 0x5A827999u + rol(v, 5); x = rol(x, 30);
// SHA1_BLK overwrites a ring slot, so rounds must run in ascending order, once each. Round 16
// mixes words 13, 8, 2 and 0 and stores the result in slot 0.
#define SHA1_R1(v, x, y, z, u, i) u += ((x & (y ^ z)) ^ z) + SHA1_BLK(i) + 0x5A827999u + rol(v, 5); x = rol(x, 30);
#define SHA1_R2(v, x, y, z, u, i) u += (x ^ y ^ z) + SHA1_BLK(i) + 0x6ED9EBA1u + rol(v, 5); x = rol(x, 30);
// Bitwise majority: a result bit is 1 when at least two of x, y and z have it set.
#define SHA1_R3(v, x, y, z, u, i) u += (((x | y) & z) | (x & y)) + SHA1_BLK(i) + 0x8F1BBCDCu + rol(v, 5); x = rol(x, 30);
#define SHA1_R4(v, x, y, z, u, i) u += (x ^ y ^ z) + SHA1_BLK(i) + 0xCA62C1D6u + rol(v, 5); x = rol(x, 30);

void SHA1Transform(uint32_t state[5], const uint8_t block[64])
{
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = loadBigEndian(block + 4 * i);

    // The rounds work on copies because the old state is added to their result at the end.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    SHA1_R0(a, b, c, d, e, 0)  SHA1_R0(e, a, b, c, d, 1)  SHA1_R0(d, e, a, b, c, 2)  SHA1_R0(c, d, e, a, b, 3)
    SHA1_R0(b, c, d, e, a, 4)  SHA1_R0(a, b, c, d, e, 5)  SHA1_R0(e, a, b, c, d, 6)  SHA1_R0(d, e, a, b, c, 7)
    SHA1_R0(c, d, e, a, b, 8)  SHA1_R0(b, c, d, e, a, 9)  SHA1_R0(a, b, c, d, e, 10) SHA1_R0(e, a, b, c, d, 11)
    SHA1_R0(d, e, a, b, c, 12) SHA1_R0(c, d, e, a, b, 13) SHA1_R0(b, c, d, e, a, 14) SHA1_R0(a, b, c, d, e, 15)
    SHA1_R1(e, a, b, c, d, 16) SHA1_R1(d, e, a, b, c, 17) SHA1_R1(c, d, e, a, b, 18) SHA1_R1(b, c, d, e, a, 19)
    SHA1_R2(a, b, c, d, e, 20) SHA1_R2(e, a, b, c, d, 21) SHA1_R2(d, e, a, b, c, 22) SHA1_R2(c, d, e, a, b, 23)
    SHA1_R2(b, c, d, e, a, 24) SHA1_R2(a, b, c, d, e, 25) SHA1_R2(e, a, b, c, d, 26) SHA1_R2(d, e, a, b, c, 27)
    SHA1_R2(c, d, e, a, b, 28) SHA1_R2(b, c, d, e, a, 29) SHA1_R2(a, b, c, d, e, 30) SHA1_R2(e, a, b, c, d, 31)
    SHA1_R2(d, e, a, b, c, 32) SHA1_R2(c, d, e, a, b, 33) SHA1_R2(b, c, d, e, a, 34) SHA1_R2(a, b, c, d, e, 35)
    SHA1_R2(e, a, b, c, d, 36) SHA1_R2(d, e, a, b, c, 37) SHA1_R2(c, d, e, a, b, 38) SHA1_R2(b, c, d, e, a, 39)
    SHA1_R3(a, b, c, d, e, 40) SHA1_R3(e, a, b, c, d, 41) SHA1_R3(d, e, a, b, c, 42) SHA1_R3(c, d, e, a, b, 43)
    SHA1_R3(b, c, d, e, a, 44) SHA1_R3(a, b, c, d, e, 45) SHA1_R3(e, a, b, c, d, 46) SHA1_R3(d, e, a, b, c, 47)
    SHA1_R3(c, d, e, a, b, 48) SHA1_R3(b, c, d, e, a, 49) SHA1_R3(a, b, c, d, e, 50) SHA1_R3(e, a, b, c, d, 51)
    SHA1_R3(d, e, a, b, c, 52) SHA1_R3(c, d, e, a, b, 53) SHA1_R3(b, c, d, e, a, 54) SHA1_R3(a, b, c, d, e, 55)
    SHA1_R3(e, a, b, c, d, 56) SHA1_R3(d, e, a, b, c, 57) SHA1_R3(c, d, e, a, b, 58) SHA1_R3(b, c, d, e, a, 59)
    SHA1_R4(a, b, c, d, e, 60) SHA1_R4(e, a, b, c, d, 61) SHA1_R4(d, e, a, b, c, 62) SHA1_R4(c, d, e, a, b, 63)
    SHA1_R4(b, c, d, e, a, 64) SHA1_R4(a, b, c, d, e, 65) SHA1_R4(e, a, b, c, d, 66) SHA1_R4(d, e, a, b, c, 67)
    SHA1_R4(c, d, e, a, b, 68) SHA1_R4(b, c, d, e, a, 69) SHA1_R4(a, b, c, d, e, 70) SHA1_R4(e, a, b, c, d, 71)
    SHA1_R4(d, e, a, b, c, 72) SHA1_R4(c, d, e, a, b, 73) SHA1_R4(b, c, d, e, a, 74) SHA1_R4(a, b, c, d, e, 75)
    SHA1_R4(e, a, b, c, d, 76) SHA1_R4(d, e, a, b, c, 77) SHA1_R4(c, d, e, a, b, 78) SHA1_R4(b, c, d, e, a, 79)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

#undef SHA1_BLK
#undef SHA1_R0
#undef SHA1_R1
#undef SHA1_R2
#undef SHA1_R3
#undef SHA1_R4

// The buffer needs no clearing, since a zero count marks it as empty.
void SHA1Init(SHA1_CTX* context)
{
    context->state[0] = 0x67452301u;
    context->state[1] = 0xEFCDAB89u;
    context->state[2] = 0x98BADCFEu;
    context->state[3] = 0x10325476u;
    context->state[4] = 0xC3D2E1F0u;
    context->count[0] = 0;
    context->count[1] = 0;
}

void SHA1Update(SHA1_CTX* context, const uint8_t* data, uint32_t length)
{
    if (length == 0)
        return;
    uint32_t fill = (context->count[0] >> 3) & 63;
    // The shift drops the top three bits of the length; they reach the high word below as length
    // >> 29.
    const uint32_t bitsLow = length << 3;
    context->count[0] += bitsLow;
    // An unsigned sum smaller than its addend has wrapped, so a carry goes into the high word.
    if (context->count[0] < bitsLow)
        ++context->count[1];
    context->count[1] += length >> 29;

    uint32_t i = 0;
    // With 60 bytes pending and 100 new ones, 4 complete the buffer, 64 are compressed in place
    // and the last 32 are kept for later.
    if (fill + length >= 64) {
        i = 64 - fill;
        std::memcpy(context->buffer + fill, data, i);
        SHA1Transform(context->state, context->buffer);
        for (; i + 63 < length; i += 64)
            SHA1Transform(context->state, data + i);
        fill = 0;
    }
    std::memcpy(context->buffer + fill, data + i, length - i);
}

void SHA1Final(uint8_t digest[kSHA1DigestLength], SHA1_CTX* context)
{
    uint8_t finalCount[8];
    // The count is saved before padding, because SHA1Update counts the padding bytes too. The high
    // word goes first, as the format is big-endian.
    storeBigEndian(finalCount, context->count[1]);
    storeBigEndian(finalCount + 4, context->count[0]);

    static const uint8_t kPadding[64] = {0x80};
    // Padding is 1 to 64 bytes, so the table always suffices: a fill of 55 needs 1, a fill of 56
    // needs 64.
    const uint32_t fill = (context->count[0] >> 3) & 63;
    // Pad to 56 bytes mod 64, leaving room for the 8 count bytes.
    const uint32_t padLength = fill < 56 ? 56 - fill : 120 - fill;
    SHA1Update(context, kPadding, padLength);
    // These 8 bytes complete the block and trigger the last compression, after which the state
    // holds the digest.
    SHA1Update(context, finalCount, 8);

    for (int i = 0; i < 5; ++i)
        storeBigEndian(digest + 4 * i, context->state[i]);

    // Leave nothing of the message behind on the stack.
    volatile uint8_t* wipe = reinterpret_cast<volatile uint8_t*>(context);
    // Writing through a volatile pointer keeps the compiler from dropping stores to an object that
    // is not read again.
    for (size_t i = 0; i < sizeof(*context); ++i)
        wipe[i] = 0;
}
