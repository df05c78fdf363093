// The parser's working state: input, open elements, namespace bindings and scratch buffers,
// with the readers of each construct. Private to the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "XMLInputStream.h"
#include "XMLParser.h"

namespace XMLParserDetail {

constexpr char kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";
constexpr char kXmlnsNamespace[] = "http://www.w3.org/2000/xmlns/";
constexpr size_t kChunkSize = 4091;       // text passed on in pieces of this size with the chunk flag
constexpr size_t kMaxDeclarationSize = 8192; // raw bytes searched for the end of the XML declaration

inline bool isWhitespace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool equalsIgnoreCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

inline void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline bool isAllowedCharacter(uint32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
}

// Text scanning classes: 0 ordinary character, 1 whitespace, 2 ends or interrupts a text run.
struct TextClasses {
    uint8_t m_table[256];
    constexpr TextClasses() : m_table()
    {
        for (int c : {' ', '\t', '\n'})
            m_table[c] = 1;
        for (int c : {'<', '&', ']'})
            m_table[c] = 2;
    }
};
constexpr TextClasses kText;

// ASCII name characters: 2 may start a name, 1 only continue one, 0 neither.
struct NameAsciiClasses {
    uint8_t m_table[256];
    constexpr NameAsciiClasses() : m_table()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            m_table[c] = 2;
        for (int c = 'A'; c <= 'Z'; ++c)
            m_table[c] = 2;
        m_table[static_cast<int>('_')] = 2;
        m_table[static_cast<int>(':')] = 2;
        for (int c = '0'; c <= '9'; ++c)
            m_table[c] = 1;
        m_table[static_cast<int>('-')] = 1;
        m_table[static_cast<int>('.')] = 1;
    }
};
constexpr NameAsciiClasses kNameAscii;

} // namespace XMLParserDetail

class XMLParserState {
public:
    explicit XMLParserState(tagXMLPARSER* parser) : m_pParser(parser) {}

    int parse(XML_INPUT_FUNCTION input, void* inputData, const char* encoding);
    int line() const { return m_in.hasInput() ? m_in.line() : -1; }
    int column() const { return m_in.hasInput() ? m_in.column() : -1; }

private:
    struct OpenElement {
        std::string m_sQName;
        std::string m_sUri;
        std::string m_sLocal;
        std::string m_sPrefix;
        size_t m_nBindingMark; // m_bindings size before this element's declarations
    };
    struct Binding {
        std::string m_sPrefix; // "" for the default namespace
        std::string m_sUri;    // "" removes a default namespace
    };
    struct Attribute {
        std::string m_sQName;
        std::string m_sValue;
        std::string m_sUri;
        std::string m_sLocal;
        std::string m_sPrefix;
        bool m_bDeclaration = false;
    };
    enum class NameEnd { Whitespace, Terminator, Input, Invalid };

    bool error(int code, const char* first = nullptr, const char* second = nullptr);
    // A construct was cut short: the stream's own fault if it has one, else "Expected 'what'".
    bool unexpectedEnd(const char* what);
    bool handled(int result);

    bool sniffAndReadDeclaration();
    bool parseXmlDeclaration(size_t end);
    bool chooseEncoding(const char* name);

    bool parseContent();
    bool readText();
    bool flushText(bool final);
    bool parseReference(std::string& out);
    NameEnd readName(std::string& out, const char* terminators);
    bool skipWhitespace();
    bool parseStartTag();
    bool parseEndTag();
    bool parseComment();
    bool parseCData();
    bool parseProcessingInstruction();
    bool parseDoctype();
    bool parseAttributeValue(int quote, std::string& out);
    bool parseQuotedLiteral(std::string& out);
    static bool isPublicIdentifier(const std::string& text);
    bool resolveNamespaces(OpenElement& element);
    const std::string* lookupPrefix(const std::string& prefix) const;
    void popElement();
    // Whether a tag's name was seen among its first `index` names (index 0 starts a new tag).
    // Linear for the usual handful, hashed beyond, so a tag with very many attributes stays linear.
    bool isDuplicate(size_t index, const std::string& name);

    tagXMLPARSER* m_pParser; // borrowed; owns this state
    XMLInputStream m_in;
    XMLInputStream::Decoder m_pendingDecoder = XMLInputStream::Decoder::None;
    std::string m_sEncoding; // name of the chosen encoding, "" until one is chosen

    // The open elements are the first m_nDepth; the slots past them are kept with their
    // strings' storage for the next elements, so a start tag allocates nothing once warm.
    std::vector<OpenElement> m_stack;
    size_t m_nDepth = 0;
    std::vector<Binding> m_bindings;
    std::vector<Attribute> m_attributes;
    size_t m_nAttributes = 0;
    std::vector<XMLATTRIBUTE> m_attributeView;
    std::vector<std::string> m_seenNames;          // names of the tag so far, for duplicates
    std::unordered_set<std::string> m_seenNameSet; // the same once there are many
    std::string m_text;
    bool m_bTextNonWhitespace = false;
    std::string m_name;
    bool m_bRootSeen = false;
    bool m_bDoctypeSeen = false;
};
