// Binary keyed writers.
#include "VRBinaryKeyedWriter.h"

#include "Common/VRAssert.h"
#include "Kernel/IO/VRBinaryKeyedFormat.h"

// Writes keyed items to a sink as the calls arrive, holding back nothing itself. A scope is a
// marker and key, its items, then an end marker; a value is a marker, key, byte count and bytes.
// Typed overloads reduce their value to bytes, and all output passes one function that asserts the
// stream is open. Initialisation opens the root scope and must come first; closing or destroying
// the writer ends it. The sdbm variant changes only the keys.
VR_IMPLEMENT_RTTI(VRBinaryKeyedWriter, VROutputSerializer)
VR_IMPLEMENT_RTTI(VRBinarySdbmKeyedWriter, VRBinaryKeyedWriter)

using namespace VRBinaryKeyedFormat;

VRBinaryKeyedWriter::VRBinaryKeyedWriter(bool serializeResourcesExternally)
{
    setSerializeResourcesExternally(serializeResourcesExternally);
}

VRBinaryKeyedWriter::~VRBinaryKeyedWriter()
{
    // A derived writer's part is already gone here, so its writeKey() cannot be reached. The end
    // marker needs no key.
    close();
}

void VRBinaryKeyedWriter::initialize(VRPointer<VRBinarySink> sink)
{
    VR_ASSERT(!m_pSink && sink);
    m_pSink = std::move(sink);
    VRPointer<VRISerializerKey> root = createKey("root");
    onScopePushed(root.get());
}

void VRBinaryKeyedWriter::close()
{
    // A writer that never got a sink has no root scope to end, so nothing is written.
    if (m_pSink && !m_bClosed) {
        writeBytes(&kScopeEnd, 1);
        m_bClosed = true;
    }
}

void VRBinaryKeyedWriter::writeBytes(const void* bytes, size_t length)
{
    VR_ASSERT(m_pSink && !m_bClosed);
    m_pSink->write(bytes, static_cast<unsigned int>(length));
}

void VRBinaryKeyedWriter::writeKey(VRISerializerKey* key)
{
    const std::string encoded = encodeStringKey(key->getAsString());
    writeBytes(encoded.data(), encoded.size());
}

void VRBinaryKeyedWriter::writeValue(VRISerializerKey* key, const void* bytes, uint32_t length)
{
    writeBytes(&kValue, 1);
    writeKey(key);
    uint8_t count[4];
    // With string keys, the int 5 under "a" becomes 26 01 61, then 04 00 00 00, then 05 00 00 00.
    storeLittleEndian32(count, length);
    writeBytes(count, 4);
    // An empty value is just its zero count; its data pointer may be null.
    if (length > 0)
        writeBytes(bytes, length);
}

void VRBinaryKeyedWriter::nviIo(VRISerializerKey* key, bool& value)
{
    // One byte, the exact size the reader demands for a bool.
    const uint8_t byte = value ? 1 : 0;
    writeValue(key, &byte, 1);
}

template <class T>
void VRBinaryKeyedWriter::writeNumber(VRISerializerKey* key, T value)
{
    uint8_t bytes[sizeof(T)];
    storeNumber(bytes, value);
    writeValue(key, bytes, sizeof(T));
}

void VRBinaryKeyedWriter::nviIo(VRISerializerKey* key, int& value) { writeNumber(key, value); }
void VRBinaryKeyedWriter::nviIo(VRISerializerKey* key, unsigned int& value) { writeNumber(key, value); }
void VRBinaryKeyedWriter::nviIo(VRISerializerKey* key, long long& value) { writeNumber(key, value); }
void VRBinaryKeyedWriter::nviIo(VRISerializerKey* key, float& value) { writeNumber(key, value); }
void VRBinaryKeyedWriter::nviIo(VRISerializerKey* key, double& value) { writeNumber(key, value); }

void VRBinaryKeyedWriter::nviIo(VRISerializerKey* key, std::string& value)
{
    VR_ASSERT(value.size() <= UINT32_MAX);
    writeValue(key, value.data(), static_cast<uint32_t>(value.size()));
}

void VRBinaryKeyedWriter::nviIo(VRISerializerKey* key, VRData& value)
{
    // Data is written like any other value, so that it survives a round trip.
    VR_ASSERT(value.size() <= UINT32_MAX);
    writeValue(key, value.data(), static_cast<uint32_t>(value.size()));
}

void VRBinaryKeyedWriter::onScopePushed(VRISerializerKey* key)
{
    writeBytes(&kScopeBegin, 1);
    writeKey(key);
}

void VRBinaryKeyedWriter::onScopePopped(VRISerializerKey*)
{
    // Carries no key: it ends whichever scope was opened last, so pushes and pops must balance.
    writeBytes(&kScopeEnd, 1);
}

void VRBinaryKeyedWriter::beginEncodeType(const VRRTTI* type)
{
    // The name itself is not stored, so reading the type back needs a record registered under the
    // same hash. The type must not be null.
    unsigned int hash = type->getHash().getHash();
    io("___type", hash);
}

VRBinarySdbmKeyedWriter::VRBinarySdbmKeyedWriter(VRPointer<VRBinarySink> sink, bool serializeResourcesExternally)
    : VRBinaryKeyedWriter(serializeResourcesExternally)
{
    // Called here and not in the base constructor, where virtual calls would not yet reach this
    // class and the root key would be written by name.
    initialize(std::move(sink));
}

VRPointer<VRISerializerKey> VRBinarySdbmKeyedWriter::createKey(const char* name) const
{
    return VRPointer<VRISerializerKey>(new VRSdbmSerializerKey(name));
}

void VRBinarySdbmKeyedWriter::writeKey(VRISerializerKey* key)
{
    const std::string encoded = encodeSdbmKey(sdbmHashOf(key));
    writeBytes(encoded.data(), encoded.size());
}
