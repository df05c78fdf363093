// Prints the events our XML parser reports for each file named on the command line, in the
// form the expat comparison script reads: one event per line, text merged between tags.
//   ### <path>
//   S {uri}local qname        start of an element
//   A {uri}local qname=value  one attribute
//   T text                    merged character data (backslash, LF and tab escaped)
//   E qname                   end of an element
//   ### result <1|0> <error code>
#include "ChunkedInput.h"
#include "HelpOption.h"

#include "../../support/EscapedText.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Dump {
    std::string m_sText; // character data since the last tag
    std::string m_sOut;
};

void flushText(Dump* d)
{
    if (d->m_sText.empty())
        return;
    d->m_sOut += "T ";
    appendEscaped(d->m_sOut, d->m_sText, false);
    d->m_sOut += '\n';
    d->m_sText.clear();
}

int onStart(void* user, const char* uri, const char* local, const char* qName, XMLVECTOR* attributes)
{
    auto* d = static_cast<Dump*>(user);
    flushText(d);
    d->m_sOut += std::string("S {") + uri + "}" + local + " " + qName + "\n";
    for (int i = 0; i < attributes->length; ++i) {
        const XMLATTRIBUTE* a = XMLVector_Get(attributes, i);
        d->m_sOut += std::string("A {") + a->uri + "}" + a->localName + " " + a->qName + "=";
        appendEscaped(d->m_sOut, a->value, false);
        d->m_sOut += '\n';
    }
    return 0;
}

int onEnd(void* user, const char*, const char*, const char* qName)
{
    auto* d = static_cast<Dump*>(user);
    flushText(d);
    d->m_sOut += std::string("E ") + qName + "\n";
    return 0;
}

int onText(void* user, const char* chars, int length)
{
    static_cast<Dump*>(user)->m_sText.append(chars, static_cast<size_t>(length));
    return 0;
}

const char* const kUsage = "usage: vudarovod_xml_event_dump FILE...\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    LPXMLPARSER parser = XMLParser_Create(nullptr);
    if (!parser)
        return 2;
    parser->onStartElement = onStart;
    parser->onEndElement = onEnd;
    parser->onCharacters = onText;
    parser->onIgnorableWhitespace = onText;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Dump dump;
        parser->userData = &dump;
        ChunkedInput input(bytes);
        const int result = XMLParser_Parse(parser, ChunkedInput::read, &input, nullptr);
        flushText(&dump);
        std::printf("### %s\n%s### result %d %d\n", argv[i], dump.m_sOut.c_str(), result, parser->errorCode);
    }
    XMLParser_Free(parser);
    return 0;
}
