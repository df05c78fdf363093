// SHA-1 message digest (FIPS 180-1) over caller-owned buffers; used to sign requests.
#pragma once

#include <cstddef>
#include <cstdint>

// The running digest; lives on the caller's stack and allocates nothing.
struct SHA1_CTX {
    uint32_t state[5];  // chaining values A..E
    uint32_t count[2];  // message length so far in bits: low word first, then high word
    uint8_t buffer[64]; // pending partial block
};

constexpr size_t kSHA1DigestLength = 20; // bytes

void SHA1Init(SHA1_CTX* context);
void SHA1Update(SHA1_CTX* context, const uint8_t* data, uint32_t length);
// Writes the 20-byte digest and clears the context.
void SHA1Final(uint8_t digest[kSHA1DigestLength], SHA1_CTX* context);
// One compression of a 64-byte block into the five state words.
void SHA1Transform(uint32_t state[5], const uint8_t block[64]);
