// Building the element tree from the parser's events, and walking it.
#include "VRXmlDocument.h"

#include <algorithm>
#include <cstring>

#include "Common/VRAssert.h"
#include "Common/VRLog.h"

#include "xmlparser/XMLParser.h"

#include "objects/ClassDefinition.h"

const platform::ClassInfo& VRXmlDocument::staticClass()
{
    return platform::defineClassOnce<VRXmlDocument, platform::Object>("VRXmlDocument");
}

// Connects the parser's callbacks to the document. The input callback feeds it the reply piece by
// piece, and the element callbacks use m_activeElements as the stack of open elements, so that its
// last entry is the parent of whatever comes next.
struct VRXmlDocumentBuilder {
    VRXmlDocument* m_pDocument; // borrowed; being built
    const VRData* m_pData;      // borrowed; the reply
    size_t m_nOffset = 0;

    static int input(uint8_t* buffer, int wanted, int* delivered, void* data)
    {
        auto* builder = static_cast<VRXmlDocumentBuilder*>(data);
        // With 100 bytes and requests of 64, the first call delivers 64 and asks to go on; the
        // second delivers 36 and ends. If the size is an exact multiple, one more call delivers 0
        // and ends.
        const size_t left = builder->m_pData->size() - builder->m_nOffset;
        const size_t n = std::min(left, static_cast<size_t>(wanted));
        // Skips the copy when nothing is left, as the data pointer of an empty reply may be null.
        if (n > 0)
            std::memcpy(buffer, builder->m_pData->data() + builder->m_nOffset, n);
        builder->m_nOffset += n;
        *delivered = static_cast<int>(n);
        return n < static_cast<size_t>(wanted) ? XML_INPUT_END : XML_INPUT_MORE;
    }

    // Elements and attributes keep their qualified names, so a tag written with a prefix must be
    // looked up with that prefix.
    static int startElement(void* user, const char*, const char*, const char* qName, XMLVECTOR* attributes)
    {
        auto* document = static_cast<VRXmlDocumentBuilder*>(user)->m_pDocument;
        VRPointer<VRXmlElement> element(new VRXmlElement(qName));
        for (int i = 0; i < attributes->length; ++i) {
            const XMLATTRIBUTE* attribute = XMLVector_Get(attributes, i);
            element->setAttribute(attribute->qName, attribute->value);
        }
        // Attached to its parent before it is pushed, while back() is still the parent.
        document->m_activeElements.back()->addChild(element.get());
        document->m_activeElements.push_back(element);
        return 0;
    }

    static int endElement(void* user, const char*, const char*, const char*)
    {
        auto* document = static_cast<VRXmlDocumentBuilder*>(user)->m_pDocument;
        // The element must still be on the stack here: back() is the one whose end tag was read.
        document->m_activeElements.back()->endValue();
        document->m_activeElements.pop_back();
        return 0;
    }

    // The parser may deliver one element's text in several pieces, so each piece is appended and
    // endElement closes the value.
    static int characters(void* user, const char* chars, int length)
    {
        auto* document = static_cast<VRXmlDocumentBuilder*>(user)->m_pDocument;
        document->m_activeElements.back()->appendValue(std::string_view(chars, static_cast<size_t>(length)));
        return 0;
    }
};

platform::Ref<VRXmlDocument> VRXmlDocument::xmlDocumentWithData(const VRData& data, std::string* error)
{
    auto document = platform::makeRef<VRXmlDocument>();
    // A synthetic parent lets startElement treat the outermost element like any other, since
    // back() exists from the first event on.
    VRPointer<VRXmlElement> root(new VRXmlElement("root"));
    document->m_activeElements.push_back(root);

    LPXMLPARSER parser = XMLParser_Create(nullptr);
    if (!parser) {
        if (error)
            *error = "Out of memory";
        return nullptr;
    }
    // Passed both as the user data of the element callbacks and as the argument of the input
    // callback, so one object serves both.
    VRXmlDocumentBuilder builder{document.get(), &data};
    parser->userData = &builder;
    parser->onStartElement = VRXmlDocumentBuilder::startElement;
    parser->onEndElement = VRXmlDocumentBuilder::endElement;
    parser->onCharacters = VRXmlDocumentBuilder::characters;
    const int ok = XMLParser_Parse(parser, VRXmlDocumentBuilder::input, &builder, nullptr);
    if (!ok) {
        char message[256];
        // Formatted before XMLParser_Free, because the text and the position are read from the
        // parser.
        std::snprintf(message, sizeof(message), "%s at line %d, column %d", parser->errorText, parser->errorLine,
            parser->errorColumn);
        VRLog("XML reply of %zu bytes refused: %s", data.size(), message);
        if (error)
            *error = message;
        XMLParser_Free(parser);
        return nullptr;
    }
    XMLParser_Free(parser);
    // Matching start and end events leave just the synthetic root. It stays on the stack, so the
    // reader's first pushNextScope finds the document element as its child.
    VR_ASSERT(document->m_activeElements.size() == 1);
    if (root->getChildCount() > 0)
        document->m_pDocumentRoot = root->getChildAt(0);
    return document;
}

platform::Ref<VRXmlDocument> VRXmlDocument::xmlDocumentWithString(std::string_view text, std::string* error)
{
    return xmlDocumentWithData(VRData(text.begin(), text.end()), error);
}

size_t VRXmlDocument::heldBytes() const
{
    // The scope stack begins with the synthetic root, which holds the document's outermost element.
    const VRXmlElement* top = !m_activeElements.empty() ? m_activeElements.front().get() : m_pDocumentRoot.get();
    // Counts the stack's capacity and not its size, since popped entries leave their memory
    // reserved.
    return sizeof(VRXmlDocument) + m_activeElements.capacity() * sizeof(VRPointer<VRXmlElement>) +
           (top != nullptr ? top->heldBytes() : 0);
}

VRXmlElement* VRXmlDocument::activeElement() const
{
    return m_activeElements.empty() ? nullptr : m_activeElements.back().get();
}

// Pushes an entry even when no child matches, so each call needs its own popScope. The child is
// marked read, so repeated calls with one name step through siblings of that name.
void VRXmlDocument::pushNextScope(const char* name)
{
    // Once the synthetic root has been popped too, the document element is pushed whatever the
    // name says, and reading can start from it again.
    if (m_activeElements.empty()) {
        m_activeElements.push_back(m_pDocumentRoot);
        return;
    }
    VRXmlElement* current = activeElement();
    m_activeElements.push_back(current ? current->dequeueNextUnreadChild(name) : nullptr);
}

// On an empty stack this pushes null, unlike pushNextScope, which goes back to the document
// element.
void VRXmlDocument::pushNextUnreadScope()
{
    VRXmlElement* current = activeElement();
    m_activeElements.push_back(current ? current->dequeueNextUnreadChild() : nullptr);
}

// Pushes nothing when it returns false, so call popScope only after true. This suits a loop over a
// list whose length is unknown.
bool VRXmlDocument::pushNextUnreadScopeWithNameIfAvailable(const char* name)
{
    VRXmlElement* current = activeElement();
    if (!current)
        return false;
    VRPointer<VRXmlElement> child = current->dequeueNextUnreadChild(name);
    if (!child)
        return false;
    m_activeElements.push_back(child);
    return true;
}

void VRXmlDocument::popScope()
{
    VR_ASSERT(!m_activeElements.empty());
    m_activeElements.pop_back();
}

// Null means either that no unread child is left or that the current scope is itself missing.
VRPointer<VRXmlElement> VRXmlDocument::readNextElement()
{
    VRXmlElement* current = activeElement();
    return current ? current->dequeueNextUnreadChild() : nullptr;
}

// Without a current element this returns false and leaves the value untouched.
bool VRXmlDocument::nextValueAtCurrentScopeWithKey(const char* key, std::string& value)
{
    VRXmlElement* current = activeElement();
    return current && current->getValueWithName(key, value, true);
}

size_t VRXmlDocument::countUnreadChildrenAtCurrentScope() const
{
    VRXmlElement* current = activeElement();
    return current ? current->countUnreadChildren() : 0;
}

std::string VRXmlDocument::getCurrentScopeShortName() const
{
    VRXmlElement* current = activeElement();
    return current ? current->getName() : std::string();
}

// Starts from the document element and not from the scope stack, so the current scope does not
// matter. For "reply.user.name" it drops "reply" without comparing it, then goes to "user" and
// returns the value of "name".
std::string VRXmlDocument::getElementValue(const char* path) const
{
    if (!m_pDocumentRoot || !path)
        return std::string();
    std::string_view rest(path);
    const size_t firstDot = rest.find('.');
    // A path without a dot names just the document element, so its own value is the answer.
    if (firstDot == std::string_view::npos)
        return m_pDocumentRoot->getValue();
    rest.remove_prefix(firstDot + 1);
    VRPointer<VRXmlElement> element = m_pDocumentRoot;
    for (;;) {
        const size_t dot = rest.find('.');
        // On the last component dot is npos, and substr then takes all that remains.
        element = element->getChildWithName(rest.substr(0, dot), false);
        if (!element)
            return std::string();
        if (dot == std::string_view::npos)
            return element->getValue();
        rest.remove_prefix(dot + 1);
    }
}
