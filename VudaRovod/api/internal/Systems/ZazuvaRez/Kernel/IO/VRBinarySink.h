// Byte sinks for the binary keyed writers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/VRPointer.h"
#include "Kernel/IO/VRData.h"

class VRBinarySink : public VRSmartObject {
    VR_DECLARE_RTTI
public:
    virtual void write(const void* bytes, unsigned int length) = 0;
};

// Keeps everything written in memory.
class VRBinaryMemorySink : public VRBinarySink {
    VR_DECLARE_RTTI
public:
    VRBinaryMemorySink() = default;
    // Starts with the given bytes as its content.
    explicit VRBinaryMemorySink(VRData data) : m_data(std::move(data)) {}

    void write(const void* bytes, unsigned int length) override;

    const VRData& getData() const { return m_data; }
    const uint8_t* getDataBuffer() const { return m_data.data(); }
    size_t getDataSize() const { return m_data.size(); }

private:
    VRData m_data; // the bytes written so far
};
