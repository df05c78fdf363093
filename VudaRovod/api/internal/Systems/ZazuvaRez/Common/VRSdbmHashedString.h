// A 32-bit sdbm hash standing in for a name wherever names are compared often.
#pragma once

#include <cstdint>
#include <string_view>

class VRSdbmHashedString {
public:
    static const VRSdbmHashedString sNullHash; // the hash of a null or empty string: 0

    constexpr VRSdbmHashedString() = default;
    // A null pointer hashes to 0, like the empty string.
    constexpr explicit VRSdbmHashedString(const char* text) : m_nHash(text ? hash(std::string_view(text)) : 0) {}
    constexpr explicit VRSdbmHashedString(std::string_view text) : m_nHash(hash(text)) {}

    // h = h * 65599 + c over the bytes taken as unsigned, modulo 2^32.
    static constexpr uint32_t hash(std::string_view text)
    {
        uint32_t h = 0;
        for (char c : text)
            h = static_cast<uint8_t>(c) + (h << 6) + (h << 16) - h;
        return h;
    }

    static constexpr VRSdbmHashedString fromHash(uint32_t hashValue)
    {
        VRSdbmHashedString s;
        s.m_nHash = hashValue;
        return s;
    }

    constexpr uint32_t getHash() const { return m_nHash; }

    // Two names with the same hash are the same key everywhere.
    constexpr bool operator==(const VRSdbmHashedString& other) const { return m_nHash == other.m_nHash; }
    constexpr bool operator<(const VRSdbmHashedString& other) const { return m_nHash < other.m_nHash; }

private:
    uint32_t m_nHash = 0;
};

// The serializer interface's name for a hashed string; written as its 32-bit hash.
using VRHashedString = VRSdbmHashedString;
