// The XML tokenizer: prolog, elements with namespaces, text and references, comments, CDATA,
// processing instructions and the document type declaration, reported through handlers.
#include "XMLParser.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "XMLInputStream.h"
#include "XMLNameChars.h"

namespace {

const char* const kMessages[] = {
    "",
    "Out of memory",
    "Fatal error (code: %d)",
    "Invalid token",
    "Invalid name",
    "End tag '%s' was not expected here",
    "Reference to undefined entity '%s'",
    "Whitespace not allowed here",
    "Whitespace required",
    "Tag '%s' was not closed",
    "Expected '%s', found '%s'",
    "Expected '%s'",
    "Only one top level element is allowed",
    "Invalid at the top level of the document",
    "Undefined namespace prefix '%s'",
    "Duplicate attribute '%s'",
    "Encoding error",
    "Unsupported encoding '%s'",
    "Invalid %s declaration",
    "Invalid value for attribute '%s'",
    "Parsing aborted",
    "Illegal character",
    "Recursive reference in entity '%s'",
    "I/O error",
    "Switch from encoding '%s' to '%s' is not supported",
};
constexpr int kMessageCount = sizeof(kMessages) / sizeof(kMessages[0]);

constexpr char kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";
constexpr char kXmlnsNamespace[] = "http://www.w3.org/2000/xmlns/";
constexpr size_t kChunkSize = 4091;       // text passed on in pieces of this size with the chunk flag
constexpr size_t kMaxDeclarationSize = 8192; // raw bytes searched for the end of the XML declaration

inline bool isWhitespace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool equalsIgnoreCase(const std::string& a, const char* b)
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

void appendUtf8(std::string& out, uint32_t c)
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

bool isAllowedCharacter(uint32_t c)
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

} // namespace

// The working state of one parser: input, open elements, namespace bindings, scratch buffers.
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

    std::vector<OpenElement> m_stack;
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

bool XMLParserState::error(int code, const char* first, const char* second)
{
    tagXMLPARSER* p = m_pParser;
    if (p->errorCode == 300) {
        if (p->onError)
            p->onError(p);
        return false;
    }
    if (p->errorCode != 0)
        return false;
    p->errorCode = code;
    const char* format = code > 0 && code < kMessageCount ? kMessages[code] : "";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(p->errorText, sizeof(p->errorText), format, first ? first : "", second ? second : "");
#pragma GCC diagnostic pop
    p->errorLine = line();
    p->errorColumn = column();
    if (p->onError)
        p->onError(p);
    return false;
}

bool XMLParserState::unexpectedEnd(const char* what)
{
    switch (m_in.streamError()) {
    case XMLERR_ENCODING:
        return error(XMLERR_ENCODING);
    case XMLERR_ILLEGALCHAR:
        return error(XMLERR_ILLEGALCHAR);
    case XMLERR_IO:
        return error(XMLERR_IO);
    default:
        return error(XMLERR_EXPECTEDSTR, what);
    }
}

bool XMLParserState::handled(int result)
{
    return result == 1 ? error(XMLERR_ABORT) : true;
}

const std::string* XMLParserState::lookupPrefix(const std::string& prefix) const
{
    for (size_t i = m_bindings.size(); i-- > 0;)
        if (m_bindings[i].m_sPrefix == prefix)
            return &m_bindings[i].m_sUri;
    return nullptr;
}

bool XMLParserState::chooseEncoding(const char* name)
{
    if (m_pParser->onEncodingAlias) {
        if (const char* alias = m_pParser->onEncodingAlias(m_pParser->userData, name))
            name = alias;
    }
    const std::string chosen = name;
    XMLInputStream::Decoder decoder;
    if (equalsIgnoreCase(chosen, "UTF-8"))
        decoder = XMLInputStream::Decoder::Utf8;
    else if (equalsIgnoreCase(chosen, "ISO-8859-1") || equalsIgnoreCase(chosen, "US-ASCII"))
        decoder = XMLInputStream::Decoder::Latin1;
    else
        return error(XMLERR_UNSUPPORTEDENCODING, name);
    if (m_pendingDecoder != XMLInputStream::Decoder::None && !equalsIgnoreCase(m_sEncoding, chosen.c_str()))
        return error(XMLERR_SWITCHENCODING, m_sEncoding.empty() ? "UTF-8" : m_sEncoding.c_str(), name);
    m_pendingDecoder = decoder;
    m_sEncoding = chosen;
    return true;
}

int XMLParserState::parse(XML_INPUT_FUNCTION input, void* inputData, const char* encoding)
{
    tagXMLPARSER* p = m_pParser;
    m_in.reset(input, inputData);
    p->errorCode = 0;
    p->errorText[0] = '\0';
    p->errorLine = -1;
    p->errorColumn = -1;
    delete[] p->documentElement;
    p->documentElement = nullptr;
    m_pendingDecoder = XMLInputStream::Decoder::None;
    m_sEncoding.clear();
    m_stack.clear();
    m_bindings.clear();
    m_bRootSeen = false;
    m_bDoctypeSeen = false;

    if (encoding && !chooseEncoding(encoding))
        return 0;
    if (!sniffAndReadDeclaration())
        return 0;
    m_in.setDecoder(m_pendingDecoder == XMLInputStream::Decoder::None ? XMLInputStream::Decoder::Utf8 : m_pendingDecoder);
    if (p->onStartDocument && !handled(p->onStartDocument(p->userData)))
        return 0;
    if (p->flags & XMLFLAG_STOP_AFTER_PROLOG)
        return 1;

    const bool completed = parseContent();
    if (completed && !m_stack.empty())
        error(XMLERR_UNCLOSEDTAG, m_stack.back().m_sQName.c_str());
    while (!m_stack.empty())
        popElement();
    if (p->errorCode == 0 && !m_bRootSeen)
        error(XMLERR_EXPECTEDSTR, "document element");
    if (p->onEndDocument)
        handled(p->onEndDocument(p->userData));
    m_text.clear();
    m_text.shrink_to_fit();
    return p->errorCode == 0 ? 1 : 0;
}

bool XMLParserState::sniffAndReadDeclaration()
{
    m_in.ensureRaw(4);
    const uint8_t* b = m_in.raw();
    const size_t n = m_in.rawSize();
    if (n == 0 && m_in.streamError() == XMLERR_IO)
        return error(XMLERR_IO);
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        if (!chooseEncoding("UCS-4"))
            return false;
        m_in.dropRaw(4);
    } else if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        if (!chooseEncoding("UCS-4"))
            return false;
        m_in.dropRaw(4);
    } else if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
        if (!chooseEncoding("UTF-16"))
            return false;
        m_in.dropRaw(2);
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        m_in.dropRaw(3);
    } else if (n >= 2 && ((b[0] == '<' && b[1] == 0) || (b[0] == 0 && (b[1] == '<' || b[1] == 0)))) {
        // Sixteen- or thirty-two-bit input without a mark: no decoder here reads it.
        return error(XMLERR_EXPECTEDSTR, "EncodingDecl");
    }

    m_in.ensureRaw(6);
    const uint8_t* r = m_in.raw();
    if (m_in.rawSize() < 6 || std::memcmp(r, "<?xml", 5) != 0 || !isWhitespace(r[5]))
        return true;
    // Find the end of the declaration.
    size_t searched = 0;
    for (;;) {
        const uint8_t* raw = m_in.raw();
        const size_t size = m_in.rawSize();
        for (size_t i = searched; i + 1 < size; ++i)
            if (raw[i] == '?' && raw[i + 1] == '>')
                return parseXmlDeclaration(i);
        searched = size > 0 ? size - 1 : 0;
        if (size > kMaxDeclarationSize || !m_in.ensureRaw(size + 1))
            return error(XMLERR_INVALIDDECL, "XML");
    }
}

bool XMLParserState::parseXmlDeclaration(size_t end)
{
    const std::string decl(reinterpret_cast<const char*>(m_in.raw()) + 5, end - 5);
    size_t i = 0;
    auto skip = [&] {
        const size_t start = i;
        while (i < decl.size() && isWhitespace(decl[i]))
            ++i;
        return i > start;
    };
    // One pseudo-attribute: name, '=', quoted value. False when the name is not there.
    auto pseudo = [&](const char* name, std::string& value, bool& bad) {
        const size_t length = std::strlen(name);
        if (decl.compare(i, length, name) != 0)
            return false;
        i += length;
        skip();
        if (i >= decl.size() || decl[i] != '=') {
            bad = true;
            return false;
        }
        ++i;
        skip();
        if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) {
            bad = true;
            return false;
        }
        const char quote = decl[i++];
        const size_t close = decl.find(quote, i);
        if (close == std::string::npos) {
            bad = true;
            return false;
        }
        value = decl.substr(i, close - i);
        i = close + 1;
        return true;
    };

    for (unsigned char c : decl)
        if (c >= 0x80)
            return error(XMLERR_INVALIDDECL, "XML");
    std::string version, encoding, standalone;
    bool bad = false;
    bool separated = skip();
    if (!pseudo("version", version, bad) || version != "1.0")
        return error(XMLERR_INVALIDDECL, "XML");
    separated = skip();
    bool hasEncoding = false, hasStandalone = false;
    if (i < decl.size() && decl.compare(i, 8, "encoding") == 0) {
        if (!separated)
            return error(XMLERR_WHITESPACEREQUIRED);
        if (!pseudo("encoding", encoding, bad))
            return error(XMLERR_INVALIDDECL, "XML");
        hasEncoding = true;
        bool validName = !encoding.empty() && ((encoding[0] >= 'A' && encoding[0] <= 'Z') || (encoding[0] >= 'a' && encoding[0] <= 'z'));
        for (char c : encoding)
            validName = validName && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                         c == '.' || c == '_' || c == '-');
        if (!validName)
            return error(XMLERR_INVALIDDECL, "XML");
        separated = skip();
    }
    if (i < decl.size() && decl.compare(i, 10, "standalone") == 0) {
        if (!separated)
            return error(XMLERR_WHITESPACEREQUIRED);
        if (!pseudo("standalone", standalone, bad) || (standalone != "yes" && standalone != "no"))
            return error(XMLERR_INVALIDDECL, "XML");
        hasStandalone = true;
        skip();
    }
    if (i != decl.size() || bad)
        return error(XMLERR_INVALIDDECL, "XML");
    if (hasEncoding && !chooseEncoding(encoding.c_str()))
        return false;
    m_in.dropRaw(end + 2);
    if (m_pParser->onXmlDeclaration &&
        !handled(m_pParser->onXmlDeclaration(m_pParser->userData, version.c_str(),
            hasEncoding ? encoding.c_str() : nullptr, hasStandalone ? standalone.c_str() : nullptr)))
        return false;
    return true;
}

bool XMLParserState::parseContent()
{
    for (;;) {
        if (!readText())
            return false;
        if (m_in.peek() < 0) {
            if (m_in.streamError() != 0)
                return unexpectedEnd("");
            return true;
        }
        m_in.consume(1); // '<'
        const int next = m_in.peek();
        bool ok;
        if (next == '!' && m_in.lookingAt("![CDATA[", 8))
            ok = parseCData();
        else if (next == '!' && m_in.lookingAt("!--", 3))
            ok = parseComment();
        else if (next == '!' && m_in.lookingAt("!DOCTYPE", 8))
            ok = parseDoctype();
        else if (next == '?')
            ok = parseProcessingInstruction();
        else if (next == '/')
            ok = parseEndTag();
        else if (next < 0)
            ok = unexpectedEnd(">");
        else
            ok = parseStartTag();
        if (!ok)
            return false;
    }
}

bool XMLParserState::flushText(bool final)
{
    if (m_text.empty())
        return true;
    tagXMLPARSER* p = m_pParser;
    bool ok = true;
    if (!m_bTextNonWhitespace) {
        if (!m_stack.empty() && p->onIgnorableWhitespace)
            ok = handled(p->onIgnorableWhitespace(p->userData, m_text.data(), static_cast<int>(m_text.size())));
    } else if (p->onCharacters) {
        ok = handled(p->onCharacters(p->userData, m_text.data(), static_cast<int>(m_text.size())));
    }
    m_text.clear();
    if (final)
        m_bTextNonWhitespace = false;
    return ok;
}

bool XMLParserState::readText()
{
    m_text.clear();
    m_bTextNonWhitespace = false;
    const bool chunked = (m_pParser->flags & XMLFLAG_REPORT_CHARACTER_CHUNKS) != 0;
    for (;;) {
        size_t available = m_in.available();
        if (available == 0) {
            if (!m_in.more())
                break;
            available = m_in.available();
        }
        const auto* data = reinterpret_cast<const uint8_t*>(m_in.data());
        size_t i = 0;
        bool nonWhitespace = false;
        uint8_t kind = 0;
        while (i < available && (kind = kText.m_table[data[i]]) != 2) {
            nonWhitespace |= kind == 0;
            ++i;
        }
        if (nonWhitespace) {
            if (m_stack.empty()) {
                // Skip to the offending character for the error position.
                size_t k = 0;
                while (kText.m_table[data[k]] == 1)
                    ++k;
                m_in.consume(k);
                return error(XMLERR_INVALIDATROOT);
            }
            m_bTextNonWhitespace = true;
        }
        m_text.append(reinterpret_cast<const char*>(data), i);
        m_in.consume(i);
        if (i < available) {
            const uint8_t c = data[i];
            if (c == '<')
                break;
            if (c == '&') {
                if (m_stack.empty())
                    return error(XMLERR_INVALIDATROOT);
                if (!parseReference(m_text))
                    return false;
                m_bTextNonWhitespace = true;
            } else { // ']'
                if (m_in.lookingAt("]]>", 3))
                    return error(XMLERR_INVALIDTOKEN);
                if (m_stack.empty())
                    return error(XMLERR_INVALIDATROOT);
                m_text += ']';
                m_in.consume(1);
                m_bTextNonWhitespace = true;
            }
        }
        if (chunked && m_text.size() >= kChunkSize && m_bTextNonWhitespace && !flushText(false))
            return false;
    }
    return flushText(true);
}

bool XMLParserState::parseReference(std::string& out)
{
    m_in.consume(1); // '&'
    int c = m_in.peek();
    if (c == '#') {
        m_in.consume(1);
        int base = 10;
        if (m_in.peek() == 'x') {
            base = 16;
            m_in.consume(1);
        }
        uint32_t value = 0;
        int digits = 0;
        for (;;) {
            c = m_in.peek();
            if (c < 0)
                return unexpectedEnd(";");
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
            if (value > 0x10FFFF)
                value = 0x110000; // stays out of range however many digits follow
            ++digits;
            m_in.consume(1);
        }
        if (c != ';' || digits == 0)
            return error(XMLERR_INVALIDTOKEN);
        if (!isAllowedCharacter(value))
            return error(XMLERR_ILLEGALCHAR);
        m_in.consume(1);
        appendUtf8(out, value);
        return true;
    }
    m_name.clear();
    const NameEnd end = readName(m_name, ";");
    if (end == NameEnd::Invalid)
        return false;
    if (end == NameEnd::Input)
        return unexpectedEnd(";");
    if (end == NameEnd::Whitespace)
        return error(XMLERR_WHITESPACE);
    if (m_name.empty())
        return error(XMLERR_INVALIDNAME);
    m_in.consume(1); // ';'
    static const struct {
        const char* m_szName;
        char m_cValue;
    } kStandard[] = {{"gt", '>'}, {"lt", '<'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& entity : kStandard) {
        if (m_name == entity.m_szName) {
            out += entity.m_cValue;
            return true;
        }
    }
    // No entity is ever declared: keep the reference as written.
    out += '&';
    out += m_name;
    out += ';';
    return true;
}

XMLParserState::NameEnd XMLParserState::readName(std::string& out, const char* terminators)
{
    bool first = true;
    for (;;) {
        // ASCII name characters straight from the buffer.
        const size_t available = m_in.available();
        if (available > 0) {
            const auto* data = reinterpret_cast<const uint8_t*>(m_in.data());
            size_t i = 0;
            if (first && kNameAscii.m_table[data[0]] == 2)
                i = 1;
            if (i > 0 || !first)
                while (i < available && kNameAscii.m_table[data[i]] != 0)
                    ++i;
            if (i > 0) {
                out.append(m_in.data(), i);
                m_in.consume(i);
                first = false;
                if (i < available && data[i] < 0x80) {
                    const int c = data[i];
                    if (isWhitespace(c))
                        return NameEnd::Whitespace;
                    if (std::strchr(terminators, c))
                        return NameEnd::Terminator;
                    error(XMLERR_INVALIDNAME);
                    return NameEnd::Invalid;
                }
                continue;
            }
        }
        const int c = m_in.peek();
        if (c < 0)
            return NameEnd::Input;
        if (isWhitespace(c))
            return NameEnd::Whitespace;
        if (std::strchr(terminators, c))
            return NameEnd::Terminator;
        uint32_t code;
        int length;
        if (c < 0x80) {
            code = static_cast<uint32_t>(c);
            length = 1;
        } else {
            // The stream holds whole characters only; make sure all of this one is buffered.
            const int need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (m_in.peek(static_cast<size_t>(need - 1)) < 0)
                return NameEnd::Input;
            code = XMLNameChars::decode(reinterpret_cast<const unsigned char*>(m_in.data()), &length);
        }
        if (first ? !XMLNameChars::isNameStart(code) : !XMLNameChars::isNameChar(code)) {
            error(XMLERR_INVALIDNAME);
            return NameEnd::Invalid;
        }
        out.append(m_in.data(), static_cast<size_t>(length));
        m_in.consume(static_cast<size_t>(length));
        first = false;
    }
}

bool XMLParserState::skipWhitespace()
{
    bool skipped = false;
    int c;
    while ((c = m_in.peek()) >= 0 && isWhitespace(c)) {
        m_in.consume(1);
        skipped = true;
    }
    return skipped;
}

bool XMLParserState::parseAttributeValue(int quote, std::string& out)
{
    const bool keepWhitespace = (m_pParser->flags & XMLFLAG_PRESERVE_WS_ATTRIBUTES) != 0;
    for (;;) {
        size_t available = m_in.available();
        if (available == 0) {
            if (!m_in.more())
                return unexpectedEnd("String");
            available = m_in.available();
        }
        const char* data = m_in.data();
        size_t i = 0;
        while (i < available) {
            const char c = data[i];
            if (c == quote || c == '<' || c == '&' || c == '\t' || c == '\n')
                break;
            ++i;
        }
        out.append(data, i);
        m_in.consume(i);
        if (i == available)
            continue;
        const char c = data[i];
        if (c == quote) {
            m_in.consume(1);
            return true;
        }
        if (c == '<')
            return error(XMLERR_INVALIDTOKEN);
        if (c == '&') {
            if (!parseReference(out))
                return false;
            continue;
        }
        out += keepWhitespace ? c : ' ';
        m_in.consume(1);
    }
}

bool XMLParserState::parseStartTag()
{
    tagXMLPARSER* p = m_pParser;
    if (isWhitespace(m_in.peek()))
        return error(XMLERR_WHITESPACE);
    OpenElement element;
    NameEnd end = readName(element.m_sQName, "/>");
    if (end == NameEnd::Invalid)
        return false;
    if (end == NameEnd::Input)
        return unexpectedEnd(">");
    if (element.m_sQName.empty())
        return error(XMLERR_INVALIDNAME);
    if (m_stack.empty() && m_bRootSeen)
        return error(XMLERR_MULTIPLEROOTS);
    if (!m_bRootSeen) {
        m_bRootSeen = true;
        p->documentElement = new (std::nothrow) char[element.m_sQName.size() + 1];
        if (!p->documentElement)
            return error(XMLERR_NOMEMORY);
        std::memcpy(p->documentElement, element.m_sQName.c_str(), element.m_sQName.size() + 1);
    }

    m_nAttributes = 0;
    bool empty = false;
    for (;;) {
        const bool separated = skipWhitespace();
        const int c = m_in.peek();
        if (c < 0)
            return unexpectedEnd(">");
        if (c == '>') {
            m_in.consume(1);
            break;
        }
        if (c == '/') {
            m_in.consume(1);
            if (m_in.peek() != '>')
                return m_in.peek() < 0 ? unexpectedEnd(">") : error(XMLERR_EXPECTEDSTR, ">");
            m_in.consume(1);
            empty = true;
            break;
        }
        if (!separated)
            return error(XMLERR_WHITESPACEREQUIRED);
        if (m_nAttributes == m_attributes.size())
            m_attributes.emplace_back();
        Attribute& attribute = m_attributes[m_nAttributes];
        attribute.m_sQName.clear();
        attribute.m_sValue.clear();
        attribute.m_bDeclaration = false;
        end = readName(attribute.m_sQName, "=");
        if (end == NameEnd::Invalid)
            return false;
        if (end == NameEnd::Input)
            return unexpectedEnd("=");
        if (attribute.m_sQName.empty())
            return error(XMLERR_INVALIDNAME);
        skipWhitespace();
        if (m_in.peek() != '=')
            return m_in.peek() < 0 ? unexpectedEnd("=") : error(XMLERR_EXPECTEDSTR, "=");
        m_in.consume(1);
        skipWhitespace();
        const int quote = m_in.peek();
        if (quote != '"' && quote != '\'')
            return quote < 0 ? unexpectedEnd("\"") : error(XMLERR_EXPECTEDSTR, "\"");
        m_in.consume(1);
        if (!parseAttributeValue(quote, attribute.m_sValue))
            return false;
        if (isDuplicate(m_nAttributes, attribute.m_sQName))
            return error(XMLERR_DUPLICATEATT, attribute.m_sQName.c_str());
        ++m_nAttributes;
    }

    element.m_nBindingMark = m_bindings.size();
    if (p->flags & XMLFLAG_NAMESPACES) {
        if (!resolveNamespaces(element)) {
            m_bindings.resize(element.m_nBindingMark);
            return false;
        }
    } else {
        element.m_sLocal = element.m_sQName;
        for (size_t k = 0; k < m_nAttributes; ++k) {
            m_attributes[k].m_sUri.clear();
            m_attributes[k].m_sPrefix.clear();
            m_attributes[k].m_sLocal = m_attributes[k].m_sQName;
        }
    }

    m_attributeView.clear();
    for (size_t k = 0; k < m_nAttributes; ++k) {
        const Attribute& a = m_attributes[k];
        if (a.m_bDeclaration && !(p->flags & XMLFLAG_PRESERVE_NAMESPACE_ATTRIBUTES))
            continue;
        m_attributeView.push_back({a.m_sQName.c_str(), a.m_sValue.c_str(), a.m_sUri.c_str(), a.m_sLocal.c_str(),
            a.m_sPrefix.c_str()});
    }
    XMLVECTOR attributes{static_cast<int>(m_attributeView.size()), m_attributeView.data()};
    m_stack.push_back(std::move(element));
    const OpenElement& open = m_stack.back();
    if (p->onStartElement &&
        !handled(p->onStartElement(p->userData, open.m_sUri.c_str(), open.m_sLocal.c_str(), open.m_sQName.c_str(), &attributes)))
        return false;
    m_attributeView.clear();
    m_nAttributes = 0;
    if (empty) {
        const bool ok = !p->onEndElement ||
            handled(p->onEndElement(p->userData, open.m_sUri.c_str(), open.m_sLocal.c_str(), open.m_sQName.c_str()));
        popElement();
        return ok;
    }
    return true;
}

bool XMLParserState::resolveNamespaces(OpenElement& element)
{
    // Declarations first: they apply to the element's own name and attributes.
    for (size_t k = 0; k < m_nAttributes; ++k) {
        Attribute& a = m_attributes[k];
        if (a.m_sQName == "xmlns") {
            a.m_bDeclaration = true;
            a.m_sPrefix.clear();
            a.m_sLocal = "xmlns";
            a.m_sUri = kXmlnsNamespace;
            m_bindings.push_back({std::string(), a.m_sValue});
        } else if (a.m_sQName.compare(0, 6, "xmlns:") == 0) {
            a.m_bDeclaration = true;
            a.m_sPrefix = "xmlns";
            a.m_sLocal = a.m_sQName.substr(6);
            a.m_sUri = kXmlnsNamespace;
            if (a.m_sValue.empty())
                return error(XMLERR_INVALIDATTVALUE, a.m_sQName.c_str());
            if (a.m_sLocal.empty() || a.m_sLocal.find(':') != std::string::npos)
                return error(XMLERR_INVALIDNAME);
            m_bindings.push_back({a.m_sLocal, a.m_sValue});
        } else if (a.m_sQName == "xml:space" && a.m_sValue != "default" && a.m_sValue != "preserve") {
            return error(XMLERR_INVALIDATTVALUE, a.m_sQName.c_str());
        }
    }

    // Splits qName at its first colon; false for names that do not split well.
    auto split = [](const std::string& qName, std::string& prefix, std::string& local) {
        const size_t colon = qName.find(':');
        if (colon == std::string::npos) {
            prefix.clear();
            local = qName;
            return true;
        }
        prefix = qName.substr(0, colon);
        local = qName.substr(colon + 1);
        return !prefix.empty() && !local.empty() && local.find(':') == std::string::npos;
    };

    if (!split(element.m_sQName, element.m_sPrefix, element.m_sLocal))
        return error(XMLERR_INVALIDNAME);
    if (element.m_sPrefix == "xml" || element.m_sPrefix == "xmlns")
        return error(XMLERR_INVALIDNAME);
    if (const std::string* uri = lookupPrefix(element.m_sPrefix))
        element.m_sUri = *uri;
    else if (!element.m_sPrefix.empty())
        return error(XMLERR_UNDEFINEDPREFIX, element.m_sPrefix.c_str());
    else
        element.m_sUri.clear();

    for (size_t k = 0; k < m_nAttributes; ++k) {
        Attribute& a = m_attributes[k];
        if (a.m_bDeclaration)
            continue;
        if (!split(a.m_sQName, a.m_sPrefix, a.m_sLocal))
            return error(XMLERR_INVALIDNAME);
        if (a.m_sPrefix.empty())
            a.m_sUri.clear();
        else if (a.m_sPrefix == "xml")
            a.m_sUri = kXmlNamespace;
        else if (const std::string* uri = lookupPrefix(a.m_sPrefix); uri && !uri->empty())
            a.m_sUri = *uri;
        else
            return error(XMLERR_UNDEFINEDPREFIX, a.m_sPrefix.c_str());
    }
    // Two prefixes bound to one namespace must not name the same attribute twice.
    size_t expanded = 0;
    for (size_t k = 0; k < m_nAttributes; ++k) {
        const Attribute& a = m_attributes[k];
        if (a.m_bDeclaration || a.m_sUri.empty())
            continue;
        if (isDuplicate(expanded++, a.m_sUri + '\x01' + a.m_sLocal))
            return error(XMLERR_DUPLICATEATT, a.m_sQName.c_str());
    }
    return true;
}

bool XMLParserState::isDuplicate(size_t index, const std::string& name)
{
    constexpr size_t kLinearLimit = 16;
    if (index == 0) {
        m_seenNames.clear();
        m_seenNameSet.clear();
    }
    if (index < kLinearLimit) {
        for (const std::string& seen : m_seenNames)
            if (seen == name)
                return true;
        m_seenNames.push_back(name);
        return false;
    }
    if (index == kLinearLimit)
        m_seenNameSet.insert(m_seenNames.begin(), m_seenNames.end());
    return !m_seenNameSet.insert(name).second;
}

void XMLParserState::popElement()
{
    m_bindings.resize(m_stack.back().m_nBindingMark);
    m_stack.pop_back();
}

bool XMLParserState::parseEndTag()
{
    m_in.consume(1); // '/'
    m_name.clear();
    const NameEnd end = readName(m_name, ">");
    if (end == NameEnd::Invalid)
        return false;
    if (end == NameEnd::Input)
        return unexpectedEnd(">");
    if (m_name.empty())
        return error(XMLERR_INVALIDNAME);
    skipWhitespace();
    if (m_in.peek() != '>')
        return m_in.peek() < 0 ? unexpectedEnd(">") : error(XMLERR_EXPECTEDSTR, ">");
    m_in.consume(1);
    if (m_stack.empty())
        return error(XMLERR_ENDTAGMISMATCH, m_name.c_str());
    const OpenElement& open = m_stack.back();
    if (open.m_sQName != m_name)
        return error(XMLERR_EXPECTED, open.m_sQName.c_str(), m_name.c_str());
    const bool ok = !m_pParser->onEndElement ||
        handled(m_pParser->onEndElement(m_pParser->userData, open.m_sUri.c_str(), open.m_sLocal.c_str(), open.m_sQName.c_str()));
    popElement();
    return ok;
}

bool XMLParserState::parseComment()
{
    m_in.consume(3); // "!--"
    m_text.clear();
    for (;;) {
        size_t available = m_in.available();
        if (available == 0) {
            if (!m_in.more())
                return unexpectedEnd("-->");
            available = m_in.available();
        }
        const char* data = m_in.data();
        const void* dash = std::memchr(data, '-', available);
        const size_t i = dash ? static_cast<size_t>(static_cast<const char*>(dash) - data) : available;
        m_text.append(data, i);
        m_in.consume(i);
        if (!dash)
            continue;
        const int next = m_in.peek(1);
        if (next < 0)
            return unexpectedEnd("-->");
        if (next != '-') {
            m_text += '-';
            m_in.consume(1);
            continue;
        }
        const int after = m_in.peek(2);
        if (after < 0)
            return unexpectedEnd("-->");
        if (after != '>') {
            m_in.consume(2);
            return error(isWhitespace(after) ? XMLERR_WHITESPACE : XMLERR_EXPECTEDSTR, ">");
        }
        m_in.consume(3);
        break;
    }
    const bool ok = !m_pParser->onComment ||
        handled(m_pParser->onComment(m_pParser->userData, m_text.data(), static_cast<int>(m_text.size())));
    m_text.clear();
    return ok;
}

bool XMLParserState::parseCData()
{
    if (m_stack.empty())
        return error(XMLERR_INVALIDATROOT);
    m_in.consume(8); // "![CDATA["
    tagXMLPARSER* p = m_pParser;
    if (p->onStartCData && !handled(p->onStartCData(p->userData)))
        return false;
    const bool chunked = (p->flags & XMLFLAG_REPORT_CHARACTER_CHUNKS) != 0;
    m_text.clear();
    auto deliver = [&] {
        bool ok = true;
        if (!m_text.empty() && p->onCharacters)
            ok = handled(p->onCharacters(p->userData, m_text.data(), static_cast<int>(m_text.size())));
        m_text.clear();
        return ok;
    };
    for (;;) {
        size_t available = m_in.available();
        if (available == 0) {
            if (!m_in.more())
                return unexpectedEnd("]]>");
            available = m_in.available();
        }
        const char* data = m_in.data();
        const void* bracket = std::memchr(data, ']', available);
        const size_t i = bracket ? static_cast<size_t>(static_cast<const char*>(bracket) - data) : available;
        m_text.append(data, i);
        m_in.consume(i);
        if (bracket) {
            if (m_in.lookingAt("]]>", 3)) {
                m_in.consume(3);
                break;
            }
            if (m_in.peek(2) < 0)
                return unexpectedEnd("]]>");
            m_text += ']';
            m_in.consume(1);
        }
        if (chunked && m_text.size() >= kChunkSize && !deliver())
            return false;
    }
    if (!deliver())
        return false;
    return !p->onEndCData || handled(p->onEndCData(p->userData));
}

bool XMLParserState::parseProcessingInstruction()
{
    m_in.consume(1); // '?'
    if (isWhitespace(m_in.peek()))
        return error(XMLERR_WHITESPACE);
    std::string target;
    const NameEnd end = readName(target, "?");
    if (end == NameEnd::Invalid)
        return false;
    if (end == NameEnd::Input)
        return unexpectedEnd("?>");
    if (target.empty())
        return error(XMLERR_INVALIDNAME);
    if (equalsIgnoreCase(target, "xml"))
        return error(XMLERR_INVALIDDECL, "xml");
    m_text.clear();
    if (end == NameEnd::Terminator) {
        if (!m_in.lookingAt("?>", 2))
            return m_in.peek(1) < 0 ? unexpectedEnd("?>") : error(XMLERR_WHITESPACEREQUIRED);
        m_in.consume(2);
    } else {
        skipWhitespace();
        for (;;) {
            size_t available = m_in.available();
            if (available == 0) {
                if (!m_in.more())
                    return unexpectedEnd("?>");
                available = m_in.available();
            }
            const char* data = m_in.data();
            const void* mark = std::memchr(data, '?', available);
            const size_t i = mark ? static_cast<size_t>(static_cast<const char*>(mark) - data) : available;
            m_text.append(data, i);
            m_in.consume(i);
            if (!mark)
                continue;
            const int next = m_in.peek(1);
            if (next < 0)
                return unexpectedEnd("?>");
            if (next == '>') {
                m_in.consume(2);
                break;
            }
            m_text += '?';
            m_in.consume(1);
        }
    }
    const bool ok = !m_pParser->onProcessingInstruction ||
        handled(m_pParser->onProcessingInstruction(m_pParser->userData, target.c_str(), m_text.c_str()));
    m_text.clear();
    return ok;
}

bool XMLParserState::parseQuotedLiteral(std::string& out)
{
    const int quote = m_in.peek();
    if (quote != '"' && quote != '\'')
        return quote < 0 ? unexpectedEnd("\"") : error(XMLERR_EXPECTEDSTR, "\"");
    m_in.consume(1);
    bool lastWasSpace = false;
    for (;;) {
        const int c = m_in.peek();
        if (c < 0)
            return unexpectedEnd("String");
        m_in.consume(1);
        if (c == quote)
            return true;
        if (isWhitespace(c)) {
            if (!lastWasSpace)
                out += ' ';
            lastWasSpace = true;
        } else {
            out += static_cast<char>(c);
            lastWasSpace = false;
        }
    }
}

bool XMLParserState::parseDoctype()
{
    if (m_bRootSeen || m_bDoctypeSeen)
        return error(XMLERR_INVALIDTOKEN);
    m_bDoctypeSeen = true;
    m_in.consume(8); // "!DOCTYPE"
    if (!skipWhitespace())
        return m_in.peek() < 0 ? unexpectedEnd(">") : error(XMLERR_WHITESPACEREQUIRED);
    std::string name, publicId, systemId;
    const NameEnd end = readName(name, ">[");
    if (end == NameEnd::Invalid)
        return false;
    if (end == NameEnd::Input)
        return unexpectedEnd(">");
    if (name.empty())
        return error(XMLERR_INVALIDNAME);
    skipWhitespace();
    bool hasPublic = false, hasSystem = false;
    if (m_in.lookingAt("PUBLIC", 6)) {
        m_in.consume(6);
        if (!skipWhitespace())
            return error(XMLERR_WHITESPACEREQUIRED);
        if (!parseQuotedLiteral(publicId))
            return false;
        if (!skipWhitespace())
            return error(XMLERR_WHITESPACEREQUIRED);
        if (!parseQuotedLiteral(systemId))
            return false;
        hasPublic = hasSystem = true;
        skipWhitespace();
    } else if (m_in.lookingAt("SYSTEM", 6)) {
        m_in.consume(6);
        if (!skipWhitespace())
            return error(XMLERR_WHITESPACEREQUIRED);
        if (!parseQuotedLiteral(systemId))
            return false;
        hasSystem = true;
        skipWhitespace();
    } else {
        const int c = m_in.peek();
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return error(XMLERR_EXPECTEDSTR, "PUBLIC or SYSTEM");
    }
    tagXMLPARSER* p = m_pParser;
    const int c = m_in.peek();
    if (c == '[') {
        if (p->onStartDoctype &&
            !handled(p->onStartDoctype(p->userData, name.c_str(), hasPublic ? publicId.c_str() : nullptr,
                hasSystem ? systemId.c_str() : nullptr, 1)))
            return false;
        // Internal subsets are not read: their declarations could change the document.
        return error(XMLERR_INVALIDDECL, "doctype");
    }
    if (c != '>')
        return c < 0 ? unexpectedEnd(">") : error(XMLERR_EXPECTEDSTR, ">");
    m_in.consume(1);
    if (p->onStartDoctype &&
        !handled(p->onStartDoctype(p->userData, name.c_str(), hasPublic ? publicId.c_str() : nullptr,
            hasSystem ? systemId.c_str() : nullptr, 0)))
        return false;
    return !p->onEndDoctype || handled(p->onEndDoctype(p->userData));
}

XMLATTRIBUTE* XMLVector_Get(XMLVECTOR* vector, int index)
{
    if (!vector || index < 0 || index >= vector->length)
        return nullptr;
    return &vector->items[index];
}

LPXMLPARSER XMLParser_Create(LPXMLPARSER* out)
{
    auto* parser = new (std::nothrow) tagXMLPARSER;
    if (!parser)
        return nullptr;
    parser->state = new (std::nothrow) XMLParserState(parser);
    if (!parser->state) {
        delete parser;
        return nullptr;
    }
    if (out)
        *out = parser;
    return parser;
}

int XMLParser_Parse(LPXMLPARSER parser, XML_INPUT_FUNCTION input, void* inputData, const char* encoding)
{
    if (!parser || !input)
        return 0;
    try {
        return parser->state->parse(input, inputData, encoding);
    } catch (const std::bad_alloc&) {
        parser->errorCode = 0;
        parser->state->~XMLParserState();
        new (parser->state) XMLParserState(parser);
        std::snprintf(parser->errorText, sizeof(parser->errorText), "%s", kMessages[XMLERR_NOMEMORY]);
        parser->errorCode = XMLERR_NOMEMORY;
        if (parser->onError)
            parser->onError(parser);
        return 0;
    }
}

void XMLParser_Free(LPXMLPARSER parser)
{
    if (!parser)
        return;
    delete parser->state;
    delete[] parser->documentElement;
    delete parser;
}

int XMLParser_GetCurrentLine(LPXMLPARSER parser)
{
    return parser ? parser->state->line() : -1;
}

int XMLParser_GetCurrentColumn(LPXMLPARSER parser)
{
    return parser ? parser->state->column() : -1;
}

const char* XMLParser_ErrorMessage(int code)
{
    return code > 0 && code < kMessageCount ? kMessages[code] : "";
}
