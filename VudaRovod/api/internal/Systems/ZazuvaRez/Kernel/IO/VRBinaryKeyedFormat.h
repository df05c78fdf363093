// The binary keyed stream, shared by its writers and readers. Little-endian, no header, no
// padding; items follow in call order:
//   scope begin  '$' key
//   scope end    '*'
//   value        '&' key, 4-byte byte count n, n bytes
// A string key is one length byte and at most 255 bytes of the name; an sdbm key is the
// 4-byte hash. A stream reads '$' key("root"), the items, '*'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Kernel/IO/VRISerializerKey.h"

namespace VRBinaryKeyedFormat {

constexpr uint8_t kScopeBegin = '$';
constexpr uint8_t kScopeEnd = '*';
constexpr uint8_t kValue = '&';
constexpr size_t kMaxStringKeyLength = 255; // longer names are cut to this many bytes

// The bytes of a key as they appear after its marker.
std::string encodeStringKey(const char* name);
std::string encodeSdbmKey(uint32_t hash);
// The hash an sdbm stream stores for a key: the key's own when it is an sdbm key, else its name's.
uint32_t sdbmHashOf(VRISerializerKey* key);

inline void storeLittleEndian32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value >> 16);
    out[3] = uint8_t(value >> 24);
}

inline uint32_t loadLittleEndian32(const uint8_t* in)
{
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}

inline void storeLittleEndian64(uint8_t* out, uint64_t value)
{
    storeLittleEndian32(out, uint32_t(value));
    storeLittleEndian32(out + 4, uint32_t(value >> 32));
}

inline uint64_t loadLittleEndian64(const uint8_t* in)
{
    return uint64_t(loadLittleEndian32(in)) | (uint64_t(loadLittleEndian32(in + 4)) << 32);
}

// A 4- or 8-byte number as stored: integers as their two's-complement bits, floats as their
// IEEE bits, little-endian either way.
template <class T>
void storeNumber(uint8_t* out, T value)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    if constexpr (sizeof(T) == 4) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        storeLittleEndian32(out, bits);
    } else {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        storeLittleEndian64(out, bits);
    }
}

template <class T>
T loadNumber(const uint8_t* in)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    T value;
    if constexpr (sizeof(T) == 4) {
        const uint32_t bits = loadLittleEndian32(in);
        std::memcpy(&value, &bits, 4);
    } else {
        const uint64_t bits = loadLittleEndian64(in);
        std::memcpy(&value, &bits, 8);
    }
    return value;
}

} // namespace VRBinaryKeyedFormat
