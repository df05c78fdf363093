// A streaming, non-validating XML 1.0 parser with namespaces: the caller supplies bytes
// through an input function and receives the document through handler functions.
#pragma once

#include <cstddef>
#include <cstdint>

struct tagXMLPARSER;
using LPXMLPARSER = tagXMLPARSER*;
class XMLParserState;

// One attribute as handed to onStartElement; every string is zero-terminated UTF-8, "" when absent.
struct XMLATTRIBUTE {
    const char* qName;     // as written, prefix included
    const char* value;     // references expanded, whitespace normalised (see XMLFLAG_PRESERVE_WS_ATTRIBUTES)
    const char* uri;       // namespace URI; "" for unprefixed attributes
    const char* localName;
    const char* prefix;
};

// The attributes of one start tag; valid only during the onStartElement call.
struct XMLVECTOR {
    int length;
    XMLATTRIBUTE* items;
};

// The attribute at index, or null outside 0..length-1.
XMLATTRIBUTE* XMLVector_Get(XMLVECTOR* vector, int index);

enum XMLFLAG : int {
    XMLFLAG_NAMESPACES = 0x001,              // split names at the colon, resolve prefixes to URIs
    XMLFLAG_PRESERVE_NAMESPACE_ATTRIBUTES = 0x002, // keep xmlns declarations in the attribute list
    XMLFLAG_DEFAULT_RESERVED = 0x004,        // set by default; nothing reads it
    XMLFLAG_PRESERVE_WS_ATTRIBUTES = 0x020,  // keep tabs and line feeds in attribute values
    XMLFLAG_KEEP_DOCTYPE_NAME = 0x040,       // keep the document type name after the declaration
    XMLFLAG_REPORT_CHARACTER_CHUNKS = 0x100, // pass long text on every 4091 bytes, not only at its end
    XMLFLAG_STOP_AFTER_PROLOG = 0x200,       // return 1 once the XML declaration is read
};

enum XMLERRCODE : int {
    XMLERR_NONE = 0,
    XMLERR_NOMEMORY = 1,
    XMLERR_FATAL = 2,
    XMLERR_INVALIDTOKEN = 3,
    XMLERR_INVALIDNAME = 4,
    XMLERR_ENDTAGMISMATCH = 5,
    XMLERR_UNDEFINEDENTITY = 6,
    XMLERR_WHITESPACE = 7,
    XMLERR_WHITESPACEREQUIRED = 8,
    XMLERR_UNCLOSEDTAG = 9,
    XMLERR_EXPECTED = 10,
    XMLERR_EXPECTEDSTR = 11,
    XMLERR_MULTIPLEROOTS = 12,
    XMLERR_INVALIDATROOT = 13,
    XMLERR_UNDEFINEDPREFIX = 14,
    XMLERR_DUPLICATEATT = 15,
    XMLERR_ENCODING = 16,
    XMLERR_UNSUPPORTEDENCODING = 17,
    XMLERR_INVALIDDECL = 18,
    XMLERR_INVALIDATTVALUE = 19,
    XMLERR_ABORT = 20,
    XMLERR_ILLEGALCHAR = 21,
    XMLERR_RECURSIVEENTITY = 22,
    XMLERR_IO = 23,
    XMLERR_SWITCHENCODING = 24,
    // Set by a caller in errorCode: later errors still reach onError but leave errorCode and
    // errorText as the caller put them.
    XMLERR_USER = 300,
};

// Input function results.
constexpr int XML_INPUT_MORE = 0;     // more bytes may follow
constexpr int XML_INPUT_END = 1;      // the input has ended (bytes delivered with it still count)
constexpr int XML_INPUT_ERROR = -36;  // reading failed

// Copies up to `wanted` bytes into buffer, stores the count in *delivered.
using XML_INPUT_FUNCTION = int (*)(uint8_t* buffer, int wanted, int* delivered, void* inputData);

// Handlers: userData first. A handler returning 1 stops the parse with XMLERR_ABORT.
using XMLStartDocumentHandler = int (*)(void* userData);
using XMLEndDocumentHandler = int (*)(void* userData);
using XMLStartCDataHandler = int (*)(void* userData);
using XMLEndCDataHandler = int (*)(void* userData);
using XMLEndDoctypeHandler = int (*)(void* userData);
using XMLCharactersHandler = int (*)(void* userData, const char* chars, int length);
using XMLIgnorableWhitespaceHandler = int (*)(void* userData, const char* chars, int length);
using XMLCommentHandler = int (*)(void* userData, const char* chars, int length);
// May answer another encoding name to use instead of the declared one, or null.
using XMLEncodingAliasHandler = const char* (*)(void* userData, const char* encoding);
using XMLStartElementHandler = int (*)(void* userData, const char* uri, const char* localName, const char* qName,
    XMLVECTOR* attributes);
using XMLEndElementHandler = int (*)(void* userData, const char* uri, const char* localName, const char* qName);
using XMLProcessingInstructionHandler = int (*)(void* userData, const char* target, const char* data);
using XMLStartDoctypeHandler = int (*)(void* userData, const char* name, const char* publicId, const char* systemId,
    int hasInternalSubset);
using XMLDeclarationHandler = int (*)(void* userData, const char* version, const char* encoding,
    const char* standalone);
using XMLErrorHandler = void (*)(LPXMLPARSER parser);

struct tagXMLPARSER {
    char* documentElement = nullptr; // name of the document element, copied at its start tag
    char errorText[128] = {};        // message of the first error
    int errorCode = 0;               // 0 when none; a caller may set XMLERR_USER to keep later errors out
    int errorLine = -1;              // 1-based; -1 when not known
    int errorColumn = -1;            // 1-based, in characters
    void* userData = nullptr;        // first argument of every handler
    int flags = XMLFLAG_NAMESPACES | XMLFLAG_DEFAULT_RESERVED;

    XMLStartDocumentHandler onStartDocument = nullptr;
    XMLEndDocumentHandler onEndDocument = nullptr;
    XMLStartCDataHandler onStartCData = nullptr;
    XMLEndCDataHandler onEndCData = nullptr;
    XMLEndDoctypeHandler onEndDoctype = nullptr;
    XMLCharactersHandler onCharacters = nullptr;
    XMLIgnorableWhitespaceHandler onIgnorableWhitespace = nullptr;
    XMLCommentHandler onComment = nullptr;
    XMLEncodingAliasHandler onEncodingAlias = nullptr;
    XMLStartElementHandler onStartElement = nullptr;
    XMLEndElementHandler onEndElement = nullptr;
    XMLProcessingInstructionHandler onProcessingInstruction = nullptr;
    XMLStartDoctypeHandler onStartDoctype = nullptr;
    XMLDeclarationHandler onXmlDeclaration = nullptr;
    XMLErrorHandler onError = nullptr;

    XMLParserState* state = nullptr; // owned; the working state of a parse
};

// A new parser with default flags, or null when memory runs out (*out is then left alone).
LPXMLPARSER XMLParser_Create(LPXMLPARSER* out);
// Parses one document. Returns 1 when it was well formed, 0 otherwise (see errorCode).
// `encoding` (may be null) forces a decoder before the input is looked at.
int XMLParser_Parse(LPXMLPARSER parser, XML_INPUT_FUNCTION input, void* inputData, const char* encoding);
void XMLParser_Free(LPXMLPARSER parser);
// 1-based position of the read point; -1 without a parser or buffered input.
int XMLParser_GetCurrentLine(LPXMLPARSER parser);
int XMLParser_GetCurrentColumn(LPXMLPARSER parser);
// The message for an error code ("" for unknown codes), with its arguments not filled in.
const char* XMLParser_ErrorMessage(int code);
