// Blob bytes for the cloud storage tests: from text, and seeded random ones.
#pragma once

#include "Services/CloudStorage/VRCompressableData.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace blobtest {

inline VRData bytesOf(const std::string& text)
{
    return VRData(text.begin(), text.end());
}

inline VRData randomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    VRData bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

} // namespace blobtest
