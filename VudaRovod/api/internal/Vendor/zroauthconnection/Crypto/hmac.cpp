// HMAC-SHA1 over caller buffers; allocates nothing.
#include "hmac.h"

#include <cstring>

// Pads the key with zeros to one block, derives an inner and an outer pad from it, and hashes the
// text behind the inner pad, then that digest behind the outer one.
void hmac_sha1(const uint8_t* text, int textLength, const uint8_t* key, unsigned keyLength,
    uint8_t digest[kSHA1DigestLength])
{
    constexpr unsigned kBlock = 64;
    uint8_t hashedKey[kSHA1DigestLength];
    if (keyLength > kBlock) {
        SHA1_CTX keyContext;
        SHA1Init(&keyContext);
        SHA1Update(&keyContext, key, keyLength);
        SHA1Final(hashedKey, &keyContext);
        key = hashedKey;
        keyLength = kSHA1DigestLength;
    }

    uint8_t innerPad[kBlock] = {};
    uint8_t outerPad[kBlock] = {};
    // An empty key may come as a null pointer, which memcpy must not receive even for zero bytes.
    if (keyLength > 0) {
        std::memcpy(innerPad, key, keyLength);
        std::memcpy(outerPad, key, keyLength);
    }
    for (unsigned i = 0; i < kBlock; ++i) {
        innerPad[i] ^= 0x36;
        outerPad[i] ^= 0x5C;
    }

    uint8_t innerDigest[kSHA1DigestLength];
    SHA1_CTX context;
    SHA1Init(&context);
    SHA1Update(&context, innerPad, kBlock);
    if (textLength > 0)
        SHA1Update(&context, text, static_cast<uint32_t>(textLength));
    SHA1Final(innerDigest, &context);

    // SHA1Final has zeroed the context, so the outer pass must initialise it again.
    SHA1Init(&context);
    SHA1Update(&context, outerPad, kBlock);
    SHA1Update(&context, innerDigest, kSHA1DigestLength);
    SHA1Final(digest, &context);
}
