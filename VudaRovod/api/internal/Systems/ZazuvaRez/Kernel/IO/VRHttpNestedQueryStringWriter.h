// Turns a service call's io(name, value) calls into request parameters with bracketed names:
// outer[inner][key], series[] for series elements, series[][key] inside an element scope.
#pragma once

#include <string>
#include <vector>

#include "Kernel/IO/VRHttpQueryParameter.h"
#include "Kernel/IO/VRISerializer.h"

class VRHttpNestedQueryStringWriter : public VROutputSerializer {
    VR_DECLARE_RTTI
public:
    VRHttpNestedQueryStringWriter() { setSerializeResourcesExternally(false); }

    bool supportsKeys() const override { return true; }

    void nviIo(VRISerializerKey* key, bool& value) override;
    void nviIo(VRISerializerKey* key, int& value) override;
    void nviIo(VRISerializerKey* key, unsigned int& value) override;
    void nviIo(VRISerializerKey* key, long long& value) override;
    void nviIo(VRISerializerKey* key, float& value) override;
    void nviIo(VRISerializerKey* key, double& value) override;
    void nviIo(VRISerializerKey* key, std::string& value) override;
    // Data goes as a binary parameter of type "blob" named by the bare key, whatever scopes are open.
    void nviIo(VRISerializerKey* key, VRData& value) override;

    // Series lengths are not sent.
    void serializeNumElementsInScopeSeries(unsigned int&) override {}

    const VRRTTI* beginDecodeType() override { return nullptr; }
    void endDecodeType() override {}
    void beginEncodeType(const VRRTTI*) override {}
    void endEncodeType() override {}

    // An inner stream is a keyed binary writer over memory, stored as one binary parameter.
    VRPointer<VRISerializer> createSerializerForInnerStreamOfType(const VRRTTI* type) override;
    void storeInnerStreamOfType(VRISerializer* inner, const VRRTTI* type) override;

    void addAsciiParameter(std::string name, std::string value);
    void addBlobParameter(std::string name, VRData data);

    // The name prefix of the open scopes, and the full name of a value under a key.
    std::string getCurrentScope() const;
    std::string formatScoped(VRISerializerKey* key) const;

    // All parameters in the order they were written; two values under one name stay two.
    const std::vector<VRPointer<VRHttpQueryParameter>>& getQueryParameters() const { return m_parameters; }
    // Every parameter as the signing layer takes it, in the order written. Defined with the
    // signing layer (link vudarovod_oauth to call it).
    std::vector<ZRURLRequestParameter> getQueryParametersAsZRURLRequestParameters() const;

    // Percent-escape string values (off unless asked for).
    void setEscapeStringValues(bool escape) { m_bEscapeStrings = escape; }

private:
    std::vector<VRPointer<VRHttpQueryParameter>> m_parameters;
    bool m_bEscapeStrings = false;
};
