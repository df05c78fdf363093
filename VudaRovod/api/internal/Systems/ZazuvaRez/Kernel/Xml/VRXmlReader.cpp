// The keyed XML reader.
#include "VRXmlReader.h"

#include "Common/VRLog.h"
#include "Kernel/Xml/VRXmlText.h"

#include "device/DeviceInfo.h"

#include <climits>

#include <fstream>
#include <iterator>

// Fills a data class's fields from an XML document by key. Each typed nviIo that reads text goes
// through readText, which asks the document for the next value under the key in the current scope
// and converts it. Scope callbacks and the decode-type pair move the document's current scope, so
// every push needs its matching pop. The document keeps the position, so the order of calls
// decides which of several equal names is read. Without a document all of these do nothing and the
// fields keep their values.
VR_IMPLEMENT_RTTI(VRXmlReader, VRInputSerializer)

namespace {

platform::Ref<VRXmlDocument> loadBundleDocument(const char* fileName)
{
    const std::string path = platform::DeviceInfo::current().pathForResource(fileName, "xml");
    if (path.empty())
        return nullptr;
    // Binary mode hands the parser the file's bytes unchanged, with no line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        VRLog("cannot read %s", path.c_str());
        return nullptr;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const VRData bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return VRXmlDocument::xmlDocumentWithData(bytes);
}

} // namespace

VRXmlReader::VRXmlReader(const char* fileName, StringDecoder decoder)
    : VRXmlReader(loadBundleDocument(fileName), std::move(decoder))
{
}

VRXmlReader::VRXmlReader(platform::Ref<VRXmlDocument> document, StringDecoder decoder)
    : m_pDocument(std::move(document)), m_decoder(std::move(decoder))
{
}

bool VRXmlReader::getNextValueAtCurrentScope(VRISerializerKey* key, std::string& value)
{
    return m_pDocument && m_pDocument->nextValueAtCurrentScopeWithKey(key->getAsString(), value);
}

std::string VRXmlReader::decodeString(const std::string& text) const
{
    return m_decoder ? m_decoder(text) : text;
}

// The convert step runs only when a value was found, so a missing element leaves the default the
// caller put in the field. A found but empty text is converted, which makes an int 0.
template <class T, class Convert>
void VRXmlReader::readText(VRISerializerKey* key, T& value, Convert convert)
{
    std::string text;
    if (getNextValueAtCurrentScope(key, text))
        value = convert(text);
}

void VRXmlReader::nviIo(VRISerializerKey* key, bool& value) { readText(key, value, VRXmlText::boolValue); }
void VRXmlReader::nviIo(VRISerializerKey* key, int& value) { readText(key, value, VRXmlText::intValue); }

void VRXmlReader::nviIo(VRISerializerKey* key, unsigned int& value)
{
    // Through the 64-bit value, so that numbers above 2^31 (hashes) keep their value; beyond 32
    // bits it saturates like every other accessor. Negative numbers down to INT_MIN are the
    // signed wire form of the same 32 bits ("-1" is the largest value).
    readText(key, value, [](const std::string& text) {
        const long long wide = VRXmlText::longLongValue(text);
        if (wide > static_cast<long long>(UINT_MAX))
            return UINT_MAX;
        // Clamped before the cast, so "-5000000000" gives 2147483648, the bits of INT_MIN, instead
        // of whatever its low 32 bits hold.
        if (wide < static_cast<long long>(INT_MIN))
            return static_cast<unsigned int>(INT_MIN);
        return static_cast<unsigned int>(wide);
    });
}

void VRXmlReader::nviIo(VRISerializerKey* key, long long& value) { readText(key, value, VRXmlText::longLongValue); }

void VRXmlReader::nviIo(VRISerializerKey* key, float& value)
{
    readText(key, value, [](const std::string& text) { return static_cast<float>(VRXmlText::doubleValue(text)); });
}

void VRXmlReader::nviIo(VRISerializerKey* key, double& value) { readText(key, value, VRXmlText::doubleValue); }

void VRXmlReader::nviIo(VRISerializerKey* key, std::string& value)
{
    readText(key, value, [this](const std::string& text) { return decodeString(text); });
}

void VRXmlReader::onScopePushed(VRISerializerKey* key)
{
    if (m_pDocument)
        m_pDocument->pushNextScope(key->getAsString());
}

void VRXmlReader::onScopePopped(VRISerializerKey*)
{
    if (m_pDocument)
        m_pDocument->popScope();
}

// The scope is entered before the type is looked up. A null answer for an unregistered name
// therefore still has a scope to leave, and endDecodeType must follow.
const VRRTTI* VRXmlReader::beginDecodeType()
{
    if (!m_pDocument)
        return nullptr;
    m_pDocument->pushNextUnreadScope();
    const VRXmlElement* element = m_pDocument->activeElement();
    return element ? VRRTTIRepository::Instance()->getType(element->getName().c_str()) : nullptr;
}

void VRXmlReader::endDecodeType()
{
    if (m_pDocument)
        m_pDocument->popScope();
}

// Counts only unread children, so the limit shrinks as elements are taken from the scope.
size_t VRXmlReader::maxElementsInCurrentScope() const
{
    return m_pDocument ? m_pDocument->countUnreadChildrenAtCurrentScope() : 0;
}
