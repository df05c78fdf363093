// Base64 encoding (RFC 4648 alphabet) with a CR LF after every 72 characters; encode only.
#pragma once

#include <cstddef>

// The exact output length of Base64EncodeData for that many input bytes, line breaks included.
size_t EstimateBas64EncodedDataSize(size_t inputLength);

// Encodes into the caller's buffer. On entry *outputLength is the buffer's size; on success it
// becomes the encoded length (no terminating zero is written). Returns false, touching neither
// the buffer nor *outputLength, when the buffer is too small.
bool Base64EncodeData(const void* input, size_t inputLength, char* output, size_t* outputLength);
