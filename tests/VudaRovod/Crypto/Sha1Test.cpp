// SHA-1 against the standard's examples and, for odd sizes and piecewise input, OpenSSL.
#include "Crypto/sha1.h"

#include "Hex.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Hashes data in steps of pieceSize, the last step taking what is left: 130 bytes in pieces of 64
// go in as 64, 64 and 2. pieceSize must not be zero, or the offset would stand still. Empty data
// makes no update call, so the digest comes from init and final alone.
std::string sha1Hex(const std::vector<uint8_t>& data, size_t pieceSize)
{
    SHA1_CTX context;
    SHA1Init(&context);
    for (size_t offset = 0; offset < data.size(); offset += pieceSize) {
        const size_t n = std::min(pieceSize, data.size() - offset);
        SHA1Update(&context, data.data() + offset, static_cast<uint32_t>(n));
    }
    uint8_t digest[kSHA1DigestLength];
    SHA1Final(digest, &context);
    return hex(digest, sizeof(digest));
}

// A second implementation gives the expected digest where the standard has no example to quote.
std::string opensslHex(const std::vector<uint8_t>& data)
{
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(data.data(), data.size(), digest);
    return hex(digest, sizeof(digest));
}

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct StandardCase {
    std::string message;
    std::string digest;
};

TEST(Sha1Test, MatchesTheStandardsExamples)
{
    const StandardCase cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sha1Hex(bytesOf(c.message), 64), c.digest) << '"' << c.message << '"';
        EXPECT_EQ(sha1Hex(bytesOf(c.message), 1), c.digest) << '"' << c.message << "\" bytewise";
    }
}

TEST(Sha1Test, MillionLetterAInPiecesOfEveryShape)
{
    const std::vector<uint8_t> million(1000000, 'a');
    const std::string expected = "34aa973cd4c4daa4f61eeb2bdbad27316534016f";
    // 1000, 63 and 7 are not multiples of the 64-byte block, so pieces straddle block edges and
    // the context must carry a part-filled block between calls.
    for (size_t piece : {size_t(1000000), size_t(64), size_t(63), size_t(1000), size_t(7)})
        EXPECT_EQ(sha1Hex(million, piece), expected) << "pieces of " << piece;
}

TEST(Sha1Test, EveryLengthAroundTheBlockAndPaddingEdgesMatchesOpenssl)
{
    // The fixed seed gives the same bytes on each run, so a failing length can be repeated.
    std::mt19937 rng(20261212);
    // Lengths 0..300 cover fills of 55, 56 and 63 bytes where the padding spills into a block.
    for (size_t length = 0; length <= 300; ++length) {
        std::vector<uint8_t> data(length);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng());
        const std::string expected = opensslHex(data);
        EXPECT_EQ(sha1Hex(data, length == 0 ? 1 : length), expected) << "length " << length;
        // The piece size cycles from 1 to 13 with the length: length 25 goes in pieces of 13,
        // length 26 bytewise.
        EXPECT_EQ(sha1Hex(data, 1 + length % 13), expected) << "length " << length << " in pieces";
    }
}

TEST(Sha1Test, FinalClearsTheContext)
{
    SHA1_CTX context;
    SHA1Init(&context);
    const uint8_t text[] = "secret";
    SHA1Update(&context, text, 6);
    uint8_t digest[kSHA1DigestLength];
    SHA1Final(digest, &context);
    // Looks at the whole object as raw bytes, so a field added to the context later is covered
    // too.
    const auto* raw = reinterpret_cast<const uint8_t*>(&context);
    for (size_t i = 0; i < sizeof(context); ++i)
        ASSERT_EQ(raw[i], 0) << "byte " << i;
}

} // namespace
