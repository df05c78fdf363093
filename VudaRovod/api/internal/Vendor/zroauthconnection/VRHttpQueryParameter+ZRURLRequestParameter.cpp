// The query writer's parameters handed to the signing layer: defined here, beside the parameter
// type they produce, so that the base library needs nothing of signing.
#include "ZRURLRequestParameter.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/IO/VRHttpQueryParameter.h"

ZRURLRequestParameter VRHttpQueryParameter::getAsZRURLRequestParameter() const
{
    if (const auto* binary = dynamic_cast<const VRHttpBinaryParameter*>(this)) {
        const VRPointer<VRBinaryMemorySink>& data = binary->getData();
        std::string bytes;
        if (data)
            bytes.assign(reinterpret_cast<const char*>(data->getDataBuffer()), data->getDataSize());
        return ZRURLRequestParameter::withBlob(getName(), std::move(bytes), binary->getDataType());
    }
    return ZRURLRequestParameter(getName(), getValueAsString());
}

std::vector<ZRURLRequestParameter> VRHttpNestedQueryStringWriter::getQueryParametersAsZRURLRequestParameters() const
{
    std::vector<ZRURLRequestParameter> parameters;
    parameters.reserve(getQueryParameters().size());
    for (const VRPointer<VRHttpQueryParameter>& parameter : getQueryParameters())
        parameters.push_back(parameter->getAsZRURLRequestParameter());
    return parameters;
}
