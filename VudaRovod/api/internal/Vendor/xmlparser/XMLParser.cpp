// The parser's public functions, its error reporting and the outline of a parse.
#include "XMLParser.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "XMLParserState.h"

using namespace XMLParserDetail;

namespace {

// Wraps the parser's state object in null-checked public functions and runs one parse in a fixed
// order: reset, encoding choice and XML declaration, start handler, content, closing checks, end
// handler. The readers report failures through error(), whose false result travels back up to
// parse(), and the final result is read from errorCode. The table is indexed by XMLERR code, so
// entries must keep the order of that enum. Running out of memory can also arrive as an exception,
// which XMLParser_Parse turns into an ordinary error code.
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

} // namespace

// The first error wins: later ones return without touching code, text or position. Under
// XMLERR_USER nothing is stored, but onError still runs each time. The result is false in every
// case, so readers can write `return error(...)`.
bool XMLParserState::error(int code, const char* first, const char* second)
{
    tagXMLPARSER* p = m_pParser;
    if (p->errorCode == XMLERR_USER) {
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
    if (code == XMLERR_FATAL) // the one message with a number
        std::snprintf(p->errorText, sizeof(p->errorText), format, first ? std::atoi(first) : 0);
    else
        std::snprintf(p->errorText, sizeof(p->errorText), format, first ? first : "", second ? second : "");
#pragma GCC diagnostic pop
    // The position is that of the read point, which can lie past the cause: a mismatched end tag
    // is reported after its '>' has been consumed.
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
    // Only the exact value 1 aborts; other results, negative ones included, let the parse go on.
    return result == 1 ? error(XMLERR_ABORT) : true;
}

int XMLParserState::parse(XML_INPUT_FUNCTION input, void* inputData, const char* encoding)
{
    tagXMLPARSER* p = m_pParser;
    m_in.reset(input, inputData);
    // This also wipes an XMLERR_USER set before the parse, so a caller has to set it from a
    // handler.
    p->errorCode = 0;
    p->errorText[0] = '\0';
    p->errorLine = -1;
    p->errorColumn = -1;
    delete[] p->documentElement;
    p->documentElement = nullptr;
    // Without this reset chooseEncoding() would compare the new document's encoding with the last
    // one's and refuse a change.
    m_pendingDecoder = XMLInputStream::Decoder::None;
    m_sEncoding.clear();
    m_nDepth = 0;
    m_bindings.clear();
    m_bRootSeen = false;
    m_bDoctypeSeen = false;

    if (encoding && !chooseEncoding(encoding))
        return 0;
    if (!sniffAndReadDeclaration())
        return 0;
    // The decoder is set only now because the declaration that may name it was read from raw
    // bytes.
    m_in.setDecoder(m_pendingDecoder == XMLInputStream::Decoder::None ? XMLInputStream::Decoder::Utf8 : m_pendingDecoder);
    if (p->onStartDocument && !handled(p->onStartDocument(p->userData)))
        return 0;
    if (p->flags & XMLFLAG_STOP_AFTER_PROLOG)
        return 1;

    const bool completed = parseContent();
    // Reported before the stack is emptied, since the message needs the innermost open name. The
    // loop below also cleans up after a failed parse, without onEndElement calls.
    if (completed && m_nDepth > 0)
        error(XMLERR_UNCLOSEDTAG, m_stack[m_nDepth - 1].m_sQName.c_str());
    while (m_nDepth > 0)
        popElement();
    if (p->errorCode == 0 && !m_bRootSeen)
        error(XMLERR_EXPECTEDSTR, "document element");
    // Runs even when the content failed, but not when the prolog did.
    if (p->onEndDocument)
        handled(p->onEndDocument(p->userData));
    m_text.clear();
    m_text.shrink_to_fit();
    return p->errorCode == 0 ? 1 : 0;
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
        // The state may have been left half changed, so it is destroyed and rebuilt in the same
        // storage, which keeps parser->state valid. The error is written directly and replaces
        // whatever code was there.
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

// Must not be called from a handler, because the running parse still uses the state deleted here.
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
