// A whole reply parsed into an element tree, read through a stack of current elements.
// A reply that is not well formed gives no document at all: callers never see partial data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Kernel/IO/VRData.h"
#include "Kernel/Xml/VRXmlElement.h"

#include "objects/Object.h"

class VRXmlDocument : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRXmlDocument() = default;

    // The parsed document, or null (logged once, and the reason put in *error when given) when
    // the bytes are not a well-formed document.
    static platform::Ref<VRXmlDocument> xmlDocumentWithData(const VRData& data, std::string* error = nullptr);
    static platform::Ref<VRXmlDocument> xmlDocumentWithString(std::string_view text, std::string* error = nullptr);

    // The outermost element of the reply.
    VRPointer<VRXmlElement> getDocumentRoot() const { return m_pDocumentRoot; }
    // The bytes the document holds on the heap: its element tree (VRXmlElement::heldBytes).
    size_t heldBytes() const;

    // Scope stack. Entries may be null: pushing a missing child pushes null, and everything
    // below a null entry finds nothing.
    void pushNextScope(const char* name);
    void pushNextUnreadScope();
    bool pushNextUnreadScopeWithNameIfAvailable(const char* name);
    void popScope();
    size_t getScopeDepth() const { return m_activeElements.size(); }

    // The current element's first unread child, marked read; the stack is unchanged.
    VRPointer<VRXmlElement> readNextElement();
    // The value of the current element's first unread child of that name, which is marked read.
    bool nextValueAtCurrentScopeWithKey(const char* key, std::string& value);
    size_t countUnreadChildrenAtCurrentScope() const;
    std::string getCurrentScopeShortName() const;
    VRXmlElement* activeElement() const;

    // Follows a dotted path from the document element: the first component names the document
    // element and is skipped; each further one picks the first child of that name, read or not.
    // "" when any step is missing.
    std::string getElementValue(const char* path) const;

private:
    friend struct VRXmlDocumentBuilder;

    VRPointer<VRXmlElement> m_pDocumentRoot;
    std::vector<VRPointer<VRXmlElement>> m_activeElements; // innermost last; starts with a synthetic "root"
};
