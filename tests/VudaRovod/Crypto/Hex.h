// Lowercase hexadecimal text of bytes, for comparing digests with published vectors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string hex(const uint8_t* bytes, size_t length)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof(two), "%02x", bytes[i]);
        out += two;
    }
    return out;
}
