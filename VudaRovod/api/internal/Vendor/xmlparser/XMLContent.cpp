// Content: text runs and references, names, comments, CDATA sections and processing instructions.
#include "XMLParserState.h"

#include "XMLNameChars.h"

using namespace XMLParserDetail;

// Turns content into handler calls by alternating text runs and markup until the input ends or a
// step returns false. readText() collects characters and references and hands them on through
// flushText(); it stops on a '<' or at the end of input, and the bytes after the '<' choose the
// parser for that piece of markup. m_text is scratch space shared by text, comments, CDATA
// sections and processing instructions, so it is cleared before one starts to fill it. Names go
// through readName(), which leaves the delimiter unread for its caller to judge.
bool XMLParserState::parseContent()
{
    for (;;) {
        if (!readText())
            return false;
        // readText() succeeds both at a '<' and when the input runs out, so the two are told apart
        // here. A stream error means the decoded input stopped at a fault and not at its real end.
        if (m_in.peek() < 0) {
            if (m_in.streamError() != 0)
                return unexpectedEnd("");
            return true;
        }
        m_in.consume(1); // '<'
        const int next = m_in.peek();
        bool ok;
        // The '<' is already consumed, so these patterns begin at '!'. A '!' that matches none of
        // them falls through to parseStartTag().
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

// A run of white space goes to onIgnorableWhitespace, and only inside an element; other text goes
// to onCharacters. With final false the non-white-space mark survives, so after a chunk "abc" a
// following chunk of blanks from the same run still reaches onCharacters.
bool XMLParserState::flushText(bool final)
{
    if (m_text.empty())
        return true;
    tagXMLPARSER* p = m_pParser;
    bool ok = true;
    if (!m_bTextNonWhitespace) {
        if (m_nDepth != 0 && p->onIgnorableWhitespace)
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
    // Without this flag a text run is delivered in a single call, however long it is.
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
        // Kind 2 stops the scan for a closer look; kind 0 marks the run as more than white space.
        while (i < available && (kind = kText.m_table[data[i]]) != 2) {
            nonWhitespace |= kind == 0;
            ++i;
        }
        if (nonWhitespace) {
            if (m_nDepth == 0) {
                // Skip to the offending character for the error position.
                size_t k = 0;
                // This needs no bound: nonWhitespace proves that a byte of kind 0 lies before i,
                // and only kind 1 is passed over.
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
            // data is still valid here because consume() only moves the read position. After a
            // call that may reach more(), it must be fetched again, since the buffer can shift or
            // grow.
            const uint8_t c = data[i];
            if (c == '<')
                break;
            if (c == '&') {
                if (m_nDepth == 0)
                    return error(XMLERR_INVALIDATROOT);
                if (!parseReference(m_text))
                    return false;
                // A reference counts as text even if it yields a blank, so the content of
                // <a>&#32;</a> goes to onCharacters.
                m_bTextNonWhitespace = true;
            } else { // ']'
                // XML forbids "]]>" in plain text. A ']' that does not begin it is ordinary text,
                // added by hand below because the scan stopped in front of it.
                if (m_in.lookingAt("]]>", 3))
                    return error(XMLERR_INVALIDTOKEN);
                if (m_nDepth == 0)
                    return error(XMLERR_INVALIDATROOT);
                m_text += ']';
                m_in.consume(1);
                m_bTextNonWhitespace = true;
            }
        }
        // White space is held back whatever its length, because a later character of the same run
        // may still turn it into text for the other handler.
        if (chunked && m_text.size() >= kChunkSize && m_bTextNonWhitespace && !flushText(false))
            return false;
    }
    return flushText(true);
}

// Appends the replacement to out and consumes the closing ';'. The result is never scanned again,
// so the '<' from &lt; cannot open a tag.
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
            // For &#x41; this gives 4, then 4 * 16 + 1 = 65, which is 'A'. The cap below is
            // applied after each digit, which keeps the next product within 32 bits; otherwise
            // &#4294967361; would wrap round to 65.
            value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
            if (value > 0x10FFFF)
                value = 0x110000; // stays out of range however many digits follow
            ++digits;
            m_in.consume(1);
        }
        // No digits covers &#; as well as &#X41;, since only a lower-case 'x' selects base 16.
        if (c != ';' || digits == 0)
            return error(XMLERR_INVALIDTOKEN);
        // The stream checks the characters it converts, but a numeric reference spells its
        // character in digits and has to be checked here.
        if (!isAllowedCharacter(value))
            return error(XMLERR_ILLEGALCHAR);
        m_in.consume(1);
        appendUtf8(out, value);
        return true;
    }
    // readName() appends, so the shared name buffer must be emptied first.
    m_name.clear();
    const NameEnd end = readName(m_name, ";");
    // readName() has already reported the error in this case; the other outcomes are left for the
    // caller to report.
    if (end == NameEnd::Invalid)
        return false;
    if (end == NameEnd::Input)
        return unexpectedEnd(";");
    if (end == NameEnd::Whitespace)
        return error(XMLERR_WHITESPACE);
    // For "&;" readName() stops on the terminator at once and leaves the name empty.
    if (m_name.empty())
        return error(XMLERR_INVALIDNAME);
    m_in.consume(1); // ';'
    // The five entities XML predefines. Another name, such as &nbsp;, is passed through unchanged
    // as text.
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

namespace {

// As strchr(terminators, c) != nullptr: c is one of the few terminators (or 0).
bool isTerminator(const char* terminators, int c)
{
    for (const char* t = terminators;; ++t) {
        if (*t == c)
            return true;
        if (*t == '\0')
            return false;
    }
}

} // namespace

// Appends a name to out and stops in front of the white space or terminator that ends it. Both
// outcomes are possible with nothing appended, so callers test for an empty name themselves. Runs
// of ASCII are copied from the buffer in bulk; the code below handles one character at a time.
XMLParserState::NameEnd XMLParserState::readName(std::string& out, const char* terminators)
{
    bool first = true;
    for (;;) {
        // ASCII name characters straight from the buffer.
        const size_t available = m_in.available();
        if (available > 0) {
            const auto* data = reinterpret_cast<const uint8_t*>(m_in.data());
            size_t i = 0;
            // Only class 2 may open a name, while any nonzero class may continue one. If the first
            // byte does not qualify, i stays 0 and the slower path decides whether it is a
            // delimiter, a non-ASCII character or an error.
            if (first && kNameAscii.m_table[data[0]] == 2)
                i = 1;
            if (i > 0 || !first)
                while (i < available && kNameAscii.m_table[data[i]] != 0)
                    ++i;
            if (i > 0) {
                out.append(m_in.data(), i);
                m_in.consume(i);
                first = false;
                // A run that stops at the end of the buffer or at a non-ASCII byte is not finished
                // yet, and another round settles it.
                if (i < available && data[i] < 0x80) {
                    const int c = data[i];
                    if (isWhitespace(c))
                        return NameEnd::Whitespace;
                    if (isTerminator(terminators, c))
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
        if (isTerminator(terminators, c))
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
            // data() is fetched after the peek() above because that call may have pulled in a
            // block and moved the buffer.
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

// Returns whether anything was skipped, for callers that require white space. The end of input
// simply stops it.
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
        // The text before the dash is consumed, so the dash is at offset 0 and the bytes that
        // decide its meaning are at 1 and 2.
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
        // XML allows "--" only as part of the closing "-->", so a comment ending in "--->" is
        // refused. The two dashes are consumed first to put the error position on the character
        // after them.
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

// Calls the start handler, then onCharacters, then the end handler. White space is not singled out
// here, and an empty section produces no onCharacters call.
bool XMLParserState::parseCData()
{
    if (m_nDepth == 0)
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
            // Fewer than three bytes remain, so the closing "]]>" can no longer come.
            if (m_in.peek(2) < 0)
                return unexpectedEnd("]]>");
            // Only one bracket is taken, so that the next can still begin the end mark: "]]]>"
            // gives the text "]" and then closes.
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
    // Tested before readName(), which would otherwise return an empty name for a blank right after
    // the '?'.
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
    // XML reserves this target in any mix of case, so it is refused in content.
    if (equalsIgnoreCase(target, "xml"))
        return error(XMLERR_INVALIDDECL, "xml");
    // With namespaces a target is a name without a colon.
    if ((m_pParser->flags & XMLFLAG_NAMESPACES) && target.find(':') != std::string::npos)
        return error(XMLERR_INVALIDNAME);
    m_text.clear();
    // The target ran straight into a '?', which must belong to "?>". Something like <?a?b?> lacks
    // the white space that has to separate target and data.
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
    // The handler gets no lengths, only terminated strings. Nothing is cut short, because the
    // stream refuses zero bytes.
    const bool ok = !m_pParser->onProcessingInstruction ||
        handled(m_pParser->onProcessingInstruction(m_pParser->userData, target.c_str(), m_text.c_str()));
    m_text.clear();
    return ok;
}
