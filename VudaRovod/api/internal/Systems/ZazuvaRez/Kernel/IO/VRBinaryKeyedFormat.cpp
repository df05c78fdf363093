// Key encodings of the binary keyed stream.
#include "VRBinaryKeyedFormat.h"

#include <cstring>

namespace VRBinaryKeyedFormat {

std::string encodeStringKey(const char* name)
{
    // The cap makes the length fit its single byte. Names that agree in their first 255 bytes
    // therefore get the same key.
    const size_t length = std::min(std::strlen(name), kMaxStringKeyLength);
    std::string out(1, static_cast<char>(length));
    out.append(name, length);
    return out;
}

std::string encodeSdbmKey(uint32_t hash)
{
    uint8_t bytes[4];
    storeLittleEndian32(bytes, hash);
    return std::string(reinterpret_cast<const char*>(bytes), 4);
}

uint32_t sdbmHashOf(VRISerializerKey* key)
{
    // Other kinds of key are hashed from their text, so the key must not be null.
    const auto* sdbm = dynamic_cast<VRSdbmSerializerKey*>(key);
    return sdbm ? sdbm->getHash().getHash() : VRSdbmHashedString::hash(key->getAsString());
}

} // namespace VRBinaryKeyedFormat
