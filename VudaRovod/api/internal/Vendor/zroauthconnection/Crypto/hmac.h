// HMAC-SHA1 (RFC 2104, block size 64) for request signatures.
#pragma once

#include <cstdint>

#include "sha1.h"

// Writes the 20-byte HMAC-SHA1 of the text under the key. A key longer than the 64-byte
// block is digested first. A negative text length is treated as empty.
void hmac_sha1(const uint8_t* text, int textLength, const uint8_t* key, unsigned keyLength,
    uint8_t digest[kSHA1DigestLength]);
