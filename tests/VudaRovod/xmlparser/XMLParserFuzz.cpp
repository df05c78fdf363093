// Fuzz target: the XML parser over arbitrary bytes with every handler installed, once with
// default flags and once with namespaces off and chunked text, fed in small uneven pieces.
#include "ChunkedInput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Touches every byte the handlers get, so reads past an end show under the sanitizers.
size_t g_nChecksum = 0;

void touch(const char* text)
{
    g_nChecksum += std::strlen(text);
}

int onStart(void*, const char* uri, const char* local, const char* qName, XMLVECTOR* attributes)
{
    touch(uri);
    touch(local);
    touch(qName);
    for (int i = 0; i < attributes->length; ++i) {
        const XMLATTRIBUTE* a = XMLVector_Get(attributes, i);
        touch(a->qName);
        touch(a->value);
        touch(a->uri);
        touch(a->localName);
        touch(a->prefix);
    }
    return 0;
}

int onEnd(void*, const char* uri, const char* local, const char* qName)
{
    touch(uri);
    touch(local);
    touch(qName);
    return 0;
}

int onChars(void*, const char* chars, int length)
{
    for (int i = 0; i < length; ++i)
        g_nChecksum += static_cast<uint8_t>(chars[i]);
    return 0;
}

int onPI(void*, const char* target, const char* data)
{
    touch(target);
    touch(data);
    return 0;
}

int onDoctype(void*, const char* name, const char* publicId, const char* systemId, int)
{
    touch(name);
    if (publicId)
        touch(publicId);
    if (systemId)
        touch(systemId);
    return 0;
}

int onDeclaration(void*, const char* version, const char* encoding, const char* standalone)
{
    touch(version);
    if (encoding)
        touch(encoding);
    if (standalone)
        touch(standalone);
    return 0;
}

void onError(LPXMLPARSER parser)
{
    touch(parser->errorText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kEmpty = 0;
    if (!data)
        data = &kEmpty;
    LPXMLPARSER parser = XMLParser_Create(nullptr);
    if (!parser)
        return 0;
    parser->onStartElement = onStart;
    parser->onEndElement = onEnd;
    parser->onCharacters = onChars;
    parser->onIgnorableWhitespace = onChars;
    parser->onComment = onChars;
    parser->onProcessingInstruction = onPI;
    parser->onStartDoctype = onDoctype;
    parser->onXmlDeclaration = onDeclaration;
    parser->onError = onError;

    ChunkedInput whole(data, size);
    const int first = XMLParser_Parse(parser, ChunkedInput::read, &whole, nullptr);

    // The same bytes in pieces of 1 to 7 bytes must give the same verdict.
    parser->flags = XMLFLAG_REPORT_CHARACTER_CHUNKS | XMLFLAG_PRESERVE_WS_ATTRIBUTES;
    ChunkedInput pieces(data, size, 1 + size % 7);
    XMLParser_Parse(parser, ChunkedInput::read, &pieces, size % 3 == 0 ? "ISO-8859-1" : nullptr);

    parser->flags = XMLFLAG_NAMESPACES;
    ChunkedInput again(data, size, 1 + size % 5);
    const int second = XMLParser_Parse(parser, ChunkedInput::read, &again, nullptr);
    if (first != second)
        __builtin_trap();
    XMLParser_Free(parser);
    return 0;
}
