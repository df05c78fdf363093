// Nested query-string writer.
#include "VRHttpNestedQueryStringWriter.h"

#include <cstdio>

#include "Common/VRStringUtility.h"
#include "Kernel/IO/VRBinaryKeyedWriter.h"

// Turns keyed writes into a flat list of request parameters. Each scalar takes its name from the
// scopes open at that moment, is formatted as text and is appended to m_parameters, so scopes must
// be pushed before the values inside them are written. Binary data and inner streams join the same
// list as memory sinks. Nothing is merged or sorted on the way.
VR_IMPLEMENT_RTTI(VRHttpNestedQueryStringWriter, VROutputSerializer)

namespace {

template <class... Args>
std::string format(const char* pattern, Args... args)
{
    // The longest number sent here is the largest double under "%f": a sign, 309 digits, the point
    // and six decimals, 317 characters in all. Strings do not pass through this buffer, so their
    // length is not limited by it.
    char text[512];
    std::snprintf(text, sizeof(text), pattern, args...);
    return text;
}

} // namespace

std::string VRHttpNestedQueryStringWriter::getCurrentScope() const
{
    // A scope's own name is used only if its parent is not a series. With scopes a (series), b and
    // c, the prefix grows from "a" to "a[]" to "a[][c]", and b's name is dropped.
    const auto& scopes = getActiveScopes();
    std::string prefix;
    for (size_t i = 0; i < scopes.size(); ++i) {
        if (i == 0)
            prefix = scopes[i].m_pKey->getAsString();
        else if (scopes[i - 1].m_bSeries)
            prefix += "[]";
        else
            prefix += std::string("[") + scopes[i].m_pKey->getAsString() + "]";
    }
    return prefix;
}

std::string VRHttpNestedQueryStringWriter::formatScoped(VRISerializerKey* key) const
{
    if (getActiveScopes().empty())
        return key->getAsString();
    // Inside a series the key is ignored, so all direct elements share one name and only their
    // order tells them apart.
    if (isCurrentScopeASeries())
        return getCurrentScope() + "[]";
    return getCurrentScope() + "[" + key->getAsString() + "]";
}

void VRHttpNestedQueryStringWriter::addAsciiParameter(std::string name, std::string value)
{
    m_parameters.emplace_back(new VRHttpAsciiParameter(std::move(name), std::move(value)));
}

void VRHttpNestedQueryStringWriter::addBlobParameter(std::string name, VRData data)
{
    VRPointer<VRBinaryMemorySink> sink(new VRBinaryMemorySink(std::move(data)));
    m_parameters.emplace_back(new VRHttpBinaryParameter(std::move(name), sink, "blob"));
}

void VRHttpNestedQueryStringWriter::nviIo(VRISerializerKey* key, bool& value)
{
    addAsciiParameter(formatScoped(key), value ? "1" : "0");
}

void VRHttpNestedQueryStringWriter::nviIo(VRISerializerKey* key, int& value)
{
    addAsciiParameter(formatScoped(key), format("%d", value));
}

void VRHttpNestedQueryStringWriter::nviIo(VRISerializerKey* key, unsigned int& value)
{
    // The wire form the server reads: the 32 bits as a signed number, so the largest value is -1.
    addAsciiParameter(formatScoped(key), format("%d", static_cast<int>(value)));
}

void VRHttpNestedQueryStringWriter::nviIo(VRISerializerKey* key, long long& value)
{
    addAsciiParameter(formatScoped(key), format("%lld", value));
}

void VRHttpNestedQueryStringWriter::nviIo(VRISerializerKey* key, float& value)
{
    // "%f" keeps six decimals, so 0.0000001 is sent as "0.000000".
    addAsciiParameter(formatScoped(key), format("%f", static_cast<double>(value)));
}

void VRHttpNestedQueryStringWriter::nviIo(VRISerializerKey* key, double& value)
{
    addAsciiParameter(formatScoped(key), format("%f", value));
}

void VRHttpNestedQueryStringWriter::nviIo(VRISerializerKey* key, std::string& value)
{
    addAsciiParameter(formatScoped(key), m_bEscapeStrings ? VRStringUtility::convertToValidParameter(value) : value);
}

void VRHttpNestedQueryStringWriter::nviIo(VRISerializerKey* key, VRData& value)
{
    addBlobParameter(key->getAsString(), value);
}

VRPointer<VRISerializer> VRHttpNestedQueryStringWriter::createSerializerForInnerStreamOfType(const VRRTTI*)
{
    VRPointer<VRBinarySink> sink(new VRBinaryMemorySink);
    return VRPointer<VRISerializer>(new VRBinarySdbmKeyedWriter(sink, false));
}

void VRHttpNestedQueryStringWriter::storeInnerStreamOfType(VRISerializer* inner, const VRRTTI*)
{
    // This check and the one on the sink make the static casts below valid. A stream that fails
    // either adds no parameter.
    if (!inner || !inner->IsKindOf(&VRBinaryKeyedWriter::s_RTTI))
        return;
    auto* writer = static_cast<VRBinaryKeyedWriter*>(inner);
    VRPointer<VRBinarySink> sink = writer->getDataSink();
    if (!sink || !sink->IsKindOf(&VRBinaryMemorySink::s_RTTI))
        return;
    writer->close();
    VRPointer<VRBinaryMemorySink> memory(static_cast<VRBinaryMemorySink*>(sink.get()));
    // The parameter shares the sink instead of copying its bytes. It is named by the open scopes
    // alone, so the caller's scope must still be open here; the writer's class name becomes the
    // data type.
    m_parameters.emplace_back(new VRHttpBinaryParameter(getCurrentScope(), memory, inner->GetRTTI()->getName()));
}
