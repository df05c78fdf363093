// Compact keyed binary writers over a byte sink: keys by name, or by sdbm hash.
#pragma once

#include "Kernel/IO/VRBinarySink.h"
#include "Kernel/IO/VRISerializer.h"

class VRBinaryKeyedWriter : public VROutputSerializer {
    VR_DECLARE_RTTI
public:
    explicit VRBinaryKeyedWriter(bool serializeResourcesExternally);
    // Closes the stream if close() was not called.
    ~VRBinaryKeyedWriter() override;

    // Stores the sink and opens the root scope.
    void initialize(VRPointer<VRBinarySink> sink);
    // Writes the root scope's end marker; the stream is complete afterwards. Idempotent.
    void close();
    VRPointer<VRBinarySink> getDataSink() const { return m_pSink; }

    bool supportsKeys() const override { return true; }

    void nviIo(VRISerializerKey* key, bool& value) override;
    void nviIo(VRISerializerKey* key, int& value) override;
    void nviIo(VRISerializerKey* key, unsigned int& value) override;
    void nviIo(VRISerializerKey* key, long long& value) override;
    void nviIo(VRISerializerKey* key, float& value) override;
    void nviIo(VRISerializerKey* key, double& value) override;
    void nviIo(VRISerializerKey* key, std::string& value) override;
    void nviIo(VRISerializerKey* key, VRData& value) override;

    void onScopePushed(VRISerializerKey* key) override;
    void onScopePopped(VRISerializerKey* key) override;

    const VRRTTI* beginDecodeType() override { return nullptr; }
    void endDecodeType() override {}
    // Writes the type's hashed name as the unsigned value "___type".
    void beginEncodeType(const VRRTTI* type) override;
    void endEncodeType() override {}

    virtual void writeKey(VRISerializerKey* key);

protected:
    void writeBytes(const void* bytes, size_t length);

private:
    void writeValue(VRISerializerKey* key, const void* bytes, uint32_t length);
    // A 4- or 8-byte integer or float value.
    template <class T>
    void writeNumber(VRISerializerKey* key, T value);

    VRPointer<VRBinarySink> m_pSink; // null until initialize
    bool m_bClosed = false;           // the root end marker is written
};

class VRBinarySdbmKeyedWriter : public VRBinaryKeyedWriter {
    VR_DECLARE_RTTI
public:
    VRBinarySdbmKeyedWriter(VRPointer<VRBinarySink> sink, bool serializeResourcesExternally);

    VRPointer<VRISerializerKey> createKey(const char* name) const override;
    void writeKey(VRISerializerKey* key) override;
};
