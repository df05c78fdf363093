// Reads a data class's io(name, field) calls from an XML document: scopes are child elements
// taken in document order, values are the text of the next unread child with the key's name.
#pragma once

#include <functional>
#include <string>

#include "Kernel/IO/VRISerializer.h"
#include "Kernel/Xml/VRXmlDocument.h"

class VRXmlReader : public VRInputSerializer {
    VR_DECLARE_RTTI
public:
    // Optional transform of every string value read (unescaping, say).
    using StringDecoder = std::function<std::string(const std::string&)>;

    // Reads the bundle resource "<fileName>.xml". A missing or malformed file leaves the
    // reader without a document: every read then finds nothing.
    explicit VRXmlReader(const char* fileName, StringDecoder decoder = nullptr);
    // Reads a document already parsed (null reads nothing).
    explicit VRXmlReader(platform::Ref<VRXmlDocument> document, StringDecoder decoder = nullptr);

    bool hasDocument() const { return static_cast<bool>(m_pDocument); }
    VRXmlDocument* getDocument() const { return m_pDocument.get(); }

    bool supportsKeys() const override { return true; }

    void nviIo(VRISerializerKey* key, bool& value) override;
    void nviIo(VRISerializerKey* key, int& value) override;
    void nviIo(VRISerializerKey* key, unsigned int& value) override;
    void nviIo(VRISerializerKey* key, long long& value) override;
    void nviIo(VRISerializerKey* key, float& value) override;
    void nviIo(VRISerializerKey* key, double& value) override;
    void nviIo(VRISerializerKey* key, std::string& value) override;
    // Binary data is never carried in XML: the value stays as it is.
    void nviIo(VRISerializerKey*, VRData&) override {}

    void onScopePushed(VRISerializerKey* key) override;
    void onScopePopped(VRISerializerKey* key) override;

    // Enters the next unread child and answers the type registered under its name, or null.
    const VRRTTI* beginDecodeType() override;
    void endDecodeType() override;
    void beginEncodeType(const VRRTTI*) override {}
    void endEncodeType() override {}

    bool getNextValueAtCurrentScope(VRISerializerKey* key, std::string& value);
    std::string decodeString(const std::string& text) const;

protected:
    size_t maxElementsInCurrentScope() const override;

private:
    // The next value under the key, converted, when there is one; else the value stays.
    template <class T, class Convert>
    void readText(VRISerializerKey* key, T& value, Convert convert);

    platform::Ref<VRXmlDocument> m_pDocument; // may be null
    StringDecoder m_decoder;                  // may be empty
};
