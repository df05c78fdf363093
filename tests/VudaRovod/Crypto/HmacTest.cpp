// HMAC-SHA1 against the seven cases of RFC 2202 and OpenSSL at the key-length edges.
#include "Crypto/hmac.h"

#include "Hex.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Leaves out the terminating zero, which would otherwise become part of the message and change the
// digest.
Bytes text(const char* s)
{
    return Bytes(s, s + std::char_traits<char>::length(s));
}

// Takes the data before the key, as hmac_sha1 does; the OpenSSL calls below take the key first.
std::string ourHmac(const Bytes& data, const Bytes& key)
{
    uint8_t digest[kSHA1DigestLength];
    hmac_sha1(data.data(), static_cast<int>(data.size()), key.data(), static_cast<unsigned>(key.size()), digest);
    // The digest is an array here, so sizeof gives its full length in bytes.
    return hex(digest, sizeof(digest));
}

struct Rfc2202Case {
    Bytes key;
    Bytes data;
    std::string digest;
};

TEST(HmacTest, MatchesAllSevenRfc2202Cases)
{
    // The 25 bytes 0x01 to 0x19, the key of the fourth case.
    Bytes key4;
    for (uint8_t b = 1; b <= 25; ++b)
        key4.push_back(b);
    // The round brackets matter: Bytes(20, 0x0b) is twenty equal bytes, while braces would make a
    // vector of two. The 80-byte keys are longer than the 64-byte block and so are digested first.
    const Rfc2202Case cases[] = {
        {Bytes(20, 0x0b), text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {text("Jefe"), text("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {Bytes(20, 0xaa), Bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {key4, Bytes(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {Bytes(20, 0x0c), text("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {Bytes(80, 0xaa), text("Test Using Larger Than Block-Size Key - Hash Key First"),
            "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {Bytes(80, 0xaa), text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
            "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    int number = 1;
    for (const auto& c : cases)
        EXPECT_EQ(ourHmac(c.data, c.key), c.digest) << "case " << number++;
}

TEST(HmacTest, KeyLengthsAroundTheBlockSizeMatchOpenssl)
{
    const Bytes data = text("GET&https%3A%2F%2Fapi.example%2F&oauth_nonce%3Dabc");
    // 64 bytes is used as it stands, 65 is digested first; 0 is the empty key.
    for (size_t keyLength : {0, 1, 19, 20, 63, 64, 65, 128}) {
        Bytes key(keyLength);
        // Gives neighbouring bytes different values, cut to eight bits: index 0 gives 3, index 1
        // gives 10 and index 37 gives 262, stored as 6.
        for (size_t i = 0; i < keyLength; ++i)
            key[i] = static_cast<uint8_t>(i * 7 + 3);
        // Has room for the largest digest OpenSSL makes, so only the first expectedLength bytes
        // are compared.
        uint8_t expected[EVP_MAX_MD_SIZE];
        unsigned expectedLength = 0;
        HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), expected, &expectedLength);
        EXPECT_EQ(ourHmac(data, key), hex(expected, expectedLength)) << "key of " << keyLength << " bytes";
    }
}

TEST(HmacTest, EmptyTextMatchesOpenssl)
{
    const Bytes key = text("key");
    uint8_t expected[EVP_MAX_MD_SIZE];
    unsigned expectedLength = 0;
    // The 3 is the length of the key text and must change with it.
    HMAC(EVP_sha1(), key.data(), 3, nullptr, 0, expected, &expectedLength);
    // An empty vector may give a null data pointer, so hmac_sha1 must go by the length of 0 and
    // not read from it.
    EXPECT_EQ(ourHmac(Bytes(), key), hex(expected, expectedLength));
}

} // namespace
