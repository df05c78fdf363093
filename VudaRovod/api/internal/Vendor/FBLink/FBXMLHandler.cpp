// The REST reply reader on the client's streaming XML parser.
#include "FBLink/FBXMLHandler.h"

#include "xmlparser/XMLParser.h"

#include "objects/ClassDefinition.h"

#include <cstring>

namespace {

// The text being parsed and how much of it has been handed over. The bytes are borrowed and must
// outlive the parse.
struct Input {
    std::string_view bytes;
    size_t nOffset = 0;
};

// Hands the parser its input piece by piece: 10,000 bytes asked for 4096 at a time go out as 4096,
// 4096 and 1808. The end is reported together with the last piece, not by a further empty read.
int readInput(uint8_t* buffer, int wanted, int* delivered, void* inputData)
{
    Input& input = *static_cast<Input*>(inputData);
    const size_t count = std::min(static_cast<size_t>(wanted), input.bytes.size() - input.nOffset);
    std::memcpy(buffer, input.bytes.data() + input.nOffset, count);
    input.nOffset += count;
    *delivered = static_cast<int>(count);
    return input.nOffset == input.bytes.size() ? XML_INPUT_END : XML_INPUT_MORE;
}

// Empty text counts as blank, so flushCharacters ignores both indentation and elements without
// text.
bool isBlank(const std::string& text)
{
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            return false;
    }
    return true;
}

} // namespace

const platform::ClassInfo& FBNull::staticClass()
{
    return platform::defineClassOnce<FBNull, platform::Object>("FBNull");
}

platform::Ref<FBNull> FBNull::null()
{
    // One instance is shared by all empty elements; code here recognises it by its type.
    static const platform::Ref<FBNull> s_null = platform::makeRef<FBNull>();
    return s_null;
}

bool FBXMLHandler::parse(std::string_view bytes)
{
    // Clears what an earlier parse left, so one handler can read several replies in turn.
    m_stack.clear();
    m_nameStack.clear();
    m_rootObject = nullptr;
    m_sRootName.clear();
    m_sChars.clear();
    m_parseError.reset();
    m_bTooDeep = false;

    int nCode = 0;
    std::string text;
    const bool bOk = runParser(bytes, {this, &FBXMLHandler::onStartElement, &FBXMLHandler::onEndElement,
                                       &FBXMLHandler::onCharacters}, &nCode, &text);
    // Stopping at the depth limit is the handler's own doing, so its own message replaces the
    // parser's text.
    if (!bOk)
        m_parseError = FBError{FBError::kXmlDomain, nCode, m_bTooDeep ? "elements nest too deep" : text, nullptr};
    // After a failure the stacks may still hold elements that were not closed.
    m_stack.clear();
    m_nameStack.clear();
    return bOk;
}

// Runs any set of callbacks over the bytes, so the locale table is read with the same parser as
// the replies.
bool FBXMLHandler::runParser(std::string_view bytes, const Handlers& handlers, int* errorCode, std::string* errorText)
{
    LPXMLPARSER parser = nullptr;
    if (XMLParser_Create(&parser) == nullptr) {
        *errorCode = XMLERR_NOMEMORY;
        *errorText = "out of memory";
        return false;
    }
    parser->userData = handlers.userData;
    parser->flags = XMLFLAG_DEFAULT_RESERVED;
    parser->onStartElement = handlers.start;
    parser->onEndElement = handlers.end;
    parser->onCharacters = handlers.characters;
    Input input{bytes};
    const bool bOk = XMLParser_Parse(parser, &readInput, &input, nullptr) == 1;
    *errorCode = parser->errorCode;
    *errorText = parser->errorText;
    // Freed only after the error code and text have been copied out of it.
    XMLParser_Free(parser);
    return bOk;
}

int FBXMLHandler::onStartElement(void* self, const char*, const char*, const char* qName, XMLVECTOR* attributes)
{
    FBXMLHandler& handler = *static_cast<FBXMLHandler*>(self);
    // Checked before the push, so the stack holds at most kMaxDepth elements.
    if (handler.m_stack.size() >= kMaxDepth) {
        handler.m_bTooDeep = true;
        return 1;  // stops the parse
    }
    bool bList = false;
    for (int i = 0; attributes != nullptr && i < attributes->length; ++i) {
        const XMLATTRIBUTE* attribute = XMLVector_Get(attributes, i);
        if (attribute != nullptr && std::strcmp(attribute->qName, "list") == 0 && std::strcmp(attribute->value, "true") == 0)
            bList = true;
    }
    handler.startElement(qName, bList);
    return 0;
}

// The closing name is not needed, as endElement takes the name from the stack kept beside the
// values.
int FBXMLHandler::onEndElement(void* self, const char*, const char*, const char*)
{
    static_cast<FBXMLHandler*>(self)->endElement();
    return 0;
}

int FBXMLHandler::onCharacters(void* self, const char* chars, int length)
{
    static_cast<FBXMLHandler*>(self)->m_sChars.append(chars, static_cast<size_t>(length));
    return 0;
}

void FBXMLHandler::startElement(const std::string& name, bool bList)
{
    // Text collected so far belongs to the enclosing element, so it must be stored before the new
    // one is pushed.
    flushCharacters();
    // A marked list is an array from the start, so it stays one even when empty. Any other element
    // begins as a null that its text or first child replaces.
    if (bList)
        m_stack.push_back(platform::Array::make());
    else
        m_stack.push_back(FBNull::null());
    m_nameStack.push_back(name);
}

void FBXMLHandler::flushCharacters()
{
    if (!m_stack.empty() && !isBlank(m_sChars)) {
        platform::Ref<platform::Object> value = platform::String::make(m_sChars);
        const size_t depth = m_stack.size();
        // The entry below the top is the parent. A list has no names for its items, so a child uid
        // holding 12 is wrapped as a dictionary with uid set to "12"; otherwise its name would be
        // lost.
        if (depth >= 2 && dynamic_cast<platform::Array*>(m_stack[depth - 2].get()) != nullptr) {
            platform::Ref<platform::Dictionary> entry = platform::Dictionary::make();
            entry->set(m_nameStack.back(), value);
            value = entry;
        }
        m_stack.back() = value;
    }
    // Cleared even when the text was blank, so indentation is not joined to the next text.
    m_sChars.clear();
}

// Takes the finished value off the stack and gives it to its parent. A user element with a child
// colour holding red ends as a root dictionary with colour set to "red" and the root name user.
void FBXMLHandler::endElement()
{
    flushCharacters();
    if (m_stack.empty())
        return;
    platform::Ref<platform::Object> value = std::move(m_stack.back());
    std::string name = std::move(m_nameStack.back());
    m_stack.pop_back();
    m_nameStack.pop_back();
    if (m_stack.empty()) {
        m_rootObject = std::move(value);
        m_sRootName = std::move(name);
        return;
    }
    platform::Ref<platform::Object>& parent = m_stack.back();
    if (auto* array = dynamic_cast<platform::Array*>(parent.get())) {
        array->add(std::move(value));
        return;
    }
    // The first child shows that the parent is a structure, so its null gives way to a dictionary.
    if (dynamic_cast<FBNull*>(parent.get()) != nullptr)
        parent = platform::Dictionary::make();
    if (auto* dictionary = dynamic_cast<platform::Dictionary*>(parent.get()))
        dictionary->set(name, std::move(value));
    // A parent that already holds text keeps it.
}
