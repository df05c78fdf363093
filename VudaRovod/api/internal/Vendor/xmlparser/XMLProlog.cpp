// The prolog: encoding sniffing and choice, the XML declaration, the document type declaration.
#include "XMLParserState.h"

using namespace XMLParserDetail;

// Settles the encoding from the first raw bytes, reads the XML declaration and later the document
// type declaration. A byte-order mark and a declared encoding both go through chooseEncoding(),
// which records the choice in m_pendingDecoder and m_sEncoding; parse() activates it once the
// declaration has been dropped. The declaration is therefore handled as raw ASCII, while
// parseDoctype() and its literals use the decoded stream. The document type declaration is
// accepted once, and only before the root element.
bool XMLParserState::sniffAndReadDeclaration()
{
    m_in.ensureRaw(4);
    const uint8_t* b = m_in.raw();
    const size_t n = m_in.rawSize();
    if (n == 0 && m_in.streamError() == XMLERR_IO)
        return error(XMLERR_IO);
    // Four-byte marks must be tested before two-byte ones: FF FE 00 00 also begins with FF FE and
    // would be taken for UTF-16. Each test has its own length bound because the input may hold
    // fewer than four bytes.
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        // chooseEncoding() has no decoder under this name, so it fails here unless onEncodingAlias
        // answers with a supported one; the same goes for UTF-16 below.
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
        // Only dropped, with no encoding chosen: parse() falls back to UTF-8 anyway.
        m_in.dropRaw(3);
    } else if (n >= 2 && ((b[0] == '<' && b[1] == 0) || (b[0] == 0 && (b[1] == '<' || b[1] == 0)))) {
        // Sixteen- or thirty-two-bit input without a mark: no decoder here reads it.
        return error(XMLERR_EXPECTEDSTR, "EncodingDecl");
    }

    // The sixth byte must be whitespace, so that `<?xml-stylesheet` is left for the content
    // reader. Input without a declaration is accepted.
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
        // Steps back one byte so that a "?>" split between two reads is found. With 20 bytes and
        // '?' at index 19, this pass stops at 18 and the next one starts at 19.
        searched = size > 0 ? size - 1 : 0;
        // Gives up when no further byte arrives or when more than kMaxDeclarationSize bytes hold
        // no "?>", which bounds the buffering.
        if (size > kMaxDeclarationSize || !m_in.ensureRaw(size + 1))
            return error(XMLERR_INVALIDDECL, "XML");
    }
}

// `end` is the raw index of the closing '?'. For `<?xml version="1.0"?>` it is 19, so decl
// receives the 14 characters after "<?xml" and 21 bytes are dropped at the end. Working on a copy
// lets the raw bytes go before the handler runs.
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
        // i never exceeds decl.size(), which compare() needs to avoid throwing. A false result
        // with `bad` set means the name was there but its '=' or quotes were not.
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
        // Only the same kind of quote closes the value, so it may contain the other kind.
        const size_t close = decl.find(quote, i);
        if (close == std::string::npos) {
            bad = true;
            return false;
        }
        value = decl.substr(i, close - i);
        i = close + 1;
        return true;
    };

    // No decoder is active yet, so bytes beyond ASCII would have no defined meaning here.
    for (unsigned char c : decl)
        if (c >= 0x80)
            return error(XMLERR_INVALIDDECL, "XML");
    std::string version, encoding, standalone;
    bool bad = false;
    bool separated = skip();
    if (!pseudo("version", version, bad) || version != "1.0")
        return error(XMLERR_INVALIDDECL, "XML");
    // Remembers whether whitespace followed the version; it serves for "encoding", or for
    // "standalone" when no encoding is given. `version="1.0"encoding=` fails on it.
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
    // Anything left over is an error, which also enforces the order: with standalone before
    // encoding, the encoding part remains unread and is rejected here.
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


// Called for a forced encoding, a byte-order mark and a declared encoding, and the alias handler
// is asked each time. The first success fixes the encoding; later calls may only confirm it.
bool XMLParserState::chooseEncoding(const char* name)
{
    if (m_pParser->onEncodingAlias) {
        if (const char* alias = m_pParser->onEncodingAlias(m_pParser->userData, name))
            name = alias;
    }
    const std::string chosen = name;
    XMLInputStream::Decoder decoder;
    // Names match in any letter case. US-ASCII is a subset of ISO-8859-1, so one decoder serves
    // both.
    if (equalsIgnoreCase(chosen, "UTF-8"))
        decoder = XMLInputStream::Decoder::Utf8;
    else if (equalsIgnoreCase(chosen, "ISO-8859-1") || equalsIgnoreCase(chosen, "US-ASCII"))
        decoder = XMLInputStream::Decoder::Latin1;
    else
        return error(XMLERR_UNSUPPORTEDENCODING, name);
    // Compares names, not decoders: "utf-8" agrees with "UTF-8", but a forced ISO-8859-1 followed
    // by a declared US-ASCII is refused.
    if (m_pendingDecoder != XMLInputStream::Decoder::None && !equalsIgnoreCase(m_sEncoding, chosen.c_str()))
        return error(XMLERR_SWITCHENCODING, m_sEncoding.empty() ? "UTF-8" : m_sEncoding.c_str(), name);
    m_pendingDecoder = decoder;
    m_sEncoding = chosen;
    return true;
}


// Appends to `out` without clearing it, and turns each run of whitespace into one space, so `a`,
// tab, line feed, `b` becomes "a b". Leading and trailing runs also leave one space.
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

bool XMLParserState::isPublicIdentifier(const std::string& text)
{
    // Space, carriage return, line feed, ASCII letters and digits, and -'()+,./:=?;!*#@$_%.
    for (const char c : text) {
        const bool ok = c == ' ' || c == '\r' || c == '\n' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || std::strchr("-'()+,./:=?;!*#@$_%", c) != nullptr;
        // strchr() also matches the terminating zero of its list, so a zero character would pass
        // without the second test.
        if (!ok || c == '\0')
            return false;
    }
    return true;
}

// Expects '<' to be consumed and "!DOCTYPE" to be next, since the eight characters are skipped
// unchecked.
bool XMLParserState::parseDoctype()
{
    if (m_bRootSeen || m_bDoctypeSeen)
        return error(XMLERR_INVALIDTOKEN);
    m_bDoctypeSeen = true;
    m_in.consume(8); // "!DOCTYPE"
    if (!skipWhitespace())
        return m_in.peek() < 0 ? unexpectedEnd(">") : error(XMLERR_WHITESPACEREQUIRED);
    std::string name, publicId, systemId;
    // Stopping at '>' and '[' lets the name end without whitespace, as in `<!DOCTYPE a>`.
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
        if (!isPublicIdentifier(publicId))
            return error(XMLERR_INVALIDDECL, "doctype");
        // A public identifier must be followed by a system one; `PUBLIC "x">` fails here for want
        // of whitespace.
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
        // A letter here looks like a misspelt keyword and gets its own message; other characters
        // are left to the '>' check below.
        const int c = m_in.peek();
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return error(XMLERR_EXPECTEDSTR, "PUBLIC or SYSTEM");
    }
    tagXMLPARSER* p = m_pParser;
    const int c = m_in.peek();
    if (c == '[') {
        // The handler still learns the name and identifiers before the parse fails, but
        // onEndDoctype is not called. Absent identifiers are passed as null, which keeps them
        // apart from empty ones.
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
