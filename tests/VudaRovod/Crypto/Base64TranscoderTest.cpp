// Base64 against RFC 4648's vectors, the 72-character line layout and OpenSSL's encoder.
#include "Crypto/Base64Transcoder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Uses EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
// value.
std::string encode(const std::string& input)
{
    // Goes in as the room available and comes back as the number of characters written. The two
    // must agree, so the estimate is exact and not an upper bound.
    size_t length = EstimateBas64EncodedDataSize(input.size());
    std::string out(length, '\0');
    EXPECT_TRUE(Base64EncodeData(input.data(), input.size(), out.data(), &length));
    EXPECT_EQ(length, out.size());
    return out;
}

TEST(Base64TranscoderTest, Rfc4648Vectors)
{
    // One leftover byte gives two padding signs and two give one. All results are shorter than 72
    // characters, so no break appears.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(encode(input), expected) << '"' << input << '"';
}

struct LayoutCase {
    size_t inputLength;
    // Counts the CR LF pairs too: 57 bytes make 19 groups of 4, which is 76 characters, plus 2 for
    // one break, so 78.
    size_t encodedLength;
    const char* note;
};

TEST(Base64TranscoderTest, LinesBreakAfterSeventyTwoCharacters)
{
    const LayoutCase cases[] = {
        {20, 28, "a signature digest: one line, no break"},
        {53, 74, "72 characters ending in padding, then the break"},
        {54, 74, "exactly one full line and its CR LF"},
        {57, 78, "a full line then four characters"},
        {108, 148, "two full lines"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EstimateBas64EncodedDataSize(c.inputLength), c.encodedLength) << c.note;
        const std::string out = encode(std::string(c.inputLength, 'x'));
        ASSERT_EQ(out.size(), c.encodedLength) << c.note;
        // Each full line takes 74 places, 72 characters and the break. For 148 the breaks are at
        // 72 and 146; for 28 the loop does not run.
        for (size_t line = 72; line < out.size(); line += 74)
            EXPECT_EQ(out.substr(line, 2), "\r\n") << c.note << " at " << line;
    }
    // Twenty bytes are six groups of three and two left over, so the text ends in one padding
    // sign.
    EXPECT_EQ(encode(std::string(20, '\x01')).back(), '=');
}

TEST(Base64TranscoderTest, MatchesOpensslOnceLineBreaksAreRemoved)
{
    // A fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 rng(4648);
    // The step is 1 below 20 and grows slowly after that, so short lengths are all tried.
    for (size_t length = 0; length < 400; length += 1 + length / 20) {
        std::string input(length, '\0');
        for (auto& c : input)
            c = static_cast<char>(rng());
        // One place more than the text needs, for the zero byte EVP_EncodeBlock adds; the returned
        // count leaves it out, and the resize cuts it off.
        std::string expected(4 * ((length + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()),
            reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(length));
        expected.resize(static_cast<size_t>(n));

        std::string ours = encode(input);
        std::string joined;
        for (char c : ours)
            if (c != '\r' && c != '\n')
                joined += c;
        EXPECT_EQ(joined, expected) << "length " << length;
    }
}

TEST(Base64TranscoderTest, TooSmallBufferWritesNothing)
{
    const std::string input(57, 'q');
    const size_t size = EstimateBas64EncodedDataSize(input.size());
    // The filler is not a Base64 character, so a single written place would show.
    std::string buffer(size, '#');
    size_t length = size - 1;
    EXPECT_FALSE(Base64EncodeData(input.data(), input.size(), buffer.data(), &length));
    // On failure the length is left as the caller gave it; it does not report the size needed.
    EXPECT_EQ(length, size - 1);
    EXPECT_EQ(buffer, std::string(size, '#'));

    length = size;
    EXPECT_TRUE(Base64EncodeData(input.data(), input.size(), buffer.data(), &length));
    EXPECT_EQ(length, size);
}

} // namespace
