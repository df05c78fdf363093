// Reads a REST reply into plain values: an element with text becomes a String, an element with
// children a Dictionary by child name, an element with the attribute list="true" an Array (each
// text child of it a one-entry Dictionary {name: text}), and an empty element FBNull.
#pragma once

#include "FBLink/FBError.h"

#include "objects/Object.h"
#include "objects/Ref.h"
#include "objects/Values.h"
#include "xmlparser/XMLParser.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value of an empty element; one shared instance.
class FBNull final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    static platform::Ref<FBNull> null();
    std::string description() const override { return "<null>"; }
};

class FBXMLHandler {
public:
    // Elements nest at most this deep; a deeper document is a parse error.
    static constexpr size_t kMaxDepth = 256;

    // Parses one document; true when it was well formed (else parseError() says why, and the
    // root is whatever was finished before the error: usually nothing).
    bool parse(std::string_view bytes);

    // The document element's value and name; null and "" before a document ended.
    const platform::Ref<platform::Object>& rootObject() const { return m_rootObject; }
    const std::string& rootName() const { return m_sRootName; }
    const std::optional<FBError>& parseError() const { return m_parseError; }

    // Runs the client's streaming parser over the bytes (names as written, no namespaces) with
    // these handlers; true when the document was well formed, else the parser's code and message.
    struct Handlers {
        void* userData = nullptr;
        XMLStartElementHandler start = nullptr;
        XMLEndElementHandler end = nullptr;
        XMLCharactersHandler characters = nullptr;
    };
    static bool runParser(std::string_view bytes, const Handlers& handlers, int* errorCode, std::string* errorText);

private:
    static int onStartElement(void* self, const char* uri, const char* localName, const char* qName, XMLVECTOR* attributes);
    static int onEndElement(void* self, const char* uri, const char* localName, const char* qName);
    static int onCharacters(void* self, const char* chars, int length);

    void startElement(const std::string& name, bool bList);
    void endElement();
    // Pending text that holds more than white space becomes the innermost element's value.
    void flushCharacters();

    std::vector<platform::Ref<platform::Object>> m_stack;  // values under construction, innermost last
    std::vector<std::string> m_nameStack;                  // their element names
    platform::Ref<platform::Object> m_rootObject;
    std::string m_sRootName;
    std::string m_sChars;                                  // text since the last tag
    std::optional<FBError> m_parseError;
    bool m_bTooDeep = false;
};
