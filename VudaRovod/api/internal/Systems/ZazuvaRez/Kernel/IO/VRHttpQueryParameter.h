// One request parameter: a name with a text value, or with bytes sent as a file part.
#pragma once

#include <string>

#include "Kernel/IO/VRBinarySink.h"

class ZRURLRequestParameter;  // the signing layer's parameter (vudarovod_oauth)

class VRHttpQueryParameter : public VRSmartObject {
public:
    explicit VRHttpQueryParameter(std::string name) : m_sName(std::move(name)) {}

    const std::string& getName() const { return m_sName; }
    virtual bool isBinary() const = 0;
    // "name=value", unescaped; "" for binary parameters, which never go into a URL.
    virtual std::string getAsUrlParameter() const = 0;
    // Appends this parameter's multipart form part, without the boundaries.
    virtual void appendToMultipartFormData(VRData& body) const = 0;
    // The text value; "" for binary parameters.
    virtual std::string getValueAsString() const = 0;
    // The parameter as the signing layer takes it: text, or the bytes with their data type.
    // Defined with the signing layer (link vudarovod_oauth to call it).
    ZRURLRequestParameter getAsZRURLRequestParameter() const;

private:
    std::string m_sName;
};

class VRHttpAsciiParameter : public VRHttpQueryParameter {
public:
    VRHttpAsciiParameter(std::string name, std::string value)
        : VRHttpQueryParameter(std::move(name)), m_sValue(std::move(value)) {}

    bool isBinary() const override { return false; }
    std::string getAsUrlParameter() const override;
    void appendToMultipartFormData(VRData& body) const override;
    std::string getValueAsString() const override { return m_sValue; }

private:
    std::string m_sValue;
};

class VRHttpBinaryParameter : public VRHttpQueryParameter {
public:
    VRHttpBinaryParameter(std::string name, VRPointer<VRBinaryMemorySink> data, std::string dataType)
        : VRHttpQueryParameter(std::move(name)), m_sDataType(std::move(dataType)), m_pData(std::move(data)) {}

    bool isBinary() const override { return true; }
    std::string getAsUrlParameter() const override { return std::string(); }
    void appendToMultipartFormData(VRData& body) const override;
    std::string getValueAsString() const override { return std::string(); }

    const std::string& getDataType() const { return m_sDataType; }
    const VRPointer<VRBinaryMemorySink>& getData() const { return m_pData; }

private:
    std::string m_sDataType;               // e.g. "blob"; also the file name's extension
    VRPointer<VRBinaryMemorySink> m_pData; // the bytes, shared with whoever wrote them
};
