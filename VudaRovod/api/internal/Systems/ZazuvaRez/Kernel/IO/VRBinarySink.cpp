// Memory sink, and the type names of the binary family that have no behaviour.
#include "VRBinarySink.h"

VR_IMPLEMENT_RTTI(VRBinarySink, VRSmartObject)
VR_IMPLEMENT_RTTI(VRBinaryMemorySink, VRBinarySink)

namespace {
// Registered by name only. Sources hang below the root: nothing tests their kind.
const VRRTTI sBinaryFileSinkRTTI("VRBinaryFileSink", &VRBinaryMemorySink::s_RTTI, nullptr);
const VRRTTI sBinarySourceRTTI("VRBinarySource", &VRSmartObject::s_RTTI, nullptr);
const VRRTTI sBinaryFileSourceRTTI("VRBinaryFileSource", &sBinarySourceRTTI, nullptr);
const VRRTTI sBinaryMemorySourceRTTI("VRBinaryMemorySource", &sBinarySourceRTTI, nullptr);
} // namespace

void VRBinaryMemorySink::write(const void* bytes, unsigned int length)
{
    const auto* begin = static_cast<const uint8_t*>(bytes);
    m_data.insert(m_data.end(), begin, begin + length);
}
