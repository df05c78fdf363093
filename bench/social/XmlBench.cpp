// XML parse speed in MB/s on a 10 KB and a 1 MB reply-like document, ours beside libexpat on
// the same bytes with the same trivial handlers. "XmlParse/ratio" reports ours/expat time as
// the counter "slowdown" (1.0 = as fast; below 1 = faster).
// "XmlReply/ratio" reads a reply of N sibling resources whole (the element tree built, then every
// item taken with its fields: by name through the scopes, and in document order as resources are
// built) and reports each read's time over the parser's own time for the same bytes as the
// counters "named" and "ordered": a read that costs a few parses at 300,000 items, not one that
// grows with the square of the list.
#include "Kernel/Xml/VRXmlDocument.h"
#include "xmlparser/XMLParser.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

namespace {

// A leaderboard-style reply: nested elements, attributes, entities, some CDATA and non-ASCII text.
std::string makeDocument(size_t targetBytes)
{
    std::mt19937 rng(105);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<high_scores xmlns:v=\"urn:vr\" total=\"0\">\n";
    int i = 0;
    while (out.size() < targetBytes) {
        out += "  <high_score id=\"" + std::to_string(i) + "\" v:rank=\"" + std::to_string(rng() % 1000) + "\">\n";
        out += "    <score>" + std::to_string(rng()) + "</score>\n";
        out += "    <display_text>" + std::to_string(rng() % 100000) + " points &amp; a \xC3\xA9toile</display_text>\n";
        out += "    <user><id>" + std::to_string(rng()) + "</id><name>player_" + std::to_string(i) +
            "</name><online>" + (rng() % 2 ? "true" : "false") + "</online></user>\n";
        if (i % 10 == 0)
            out += "    <blob><![CDATA[<raw & unescaped>]]></blob>\n";
        out += "  </high_score>\n";
        ++i;
    }
    out += "</high_scores>\n";
    return out;
}

struct Counts {
    size_t m_nElements = 0;
    size_t m_nTextBytes = 0;
};

struct Source {
    const std::string* m_pBytes;
    size_t m_nOffset;
};

int ourInput(uint8_t* buffer, int wanted, int* delivered, void* data)
{
    auto* source = static_cast<Source*>(data);
    const size_t n = std::min(source->m_pBytes->size() - source->m_nOffset, static_cast<size_t>(wanted));
    std::memcpy(buffer, source->m_pBytes->data() + source->m_nOffset, n);
    source->m_nOffset += n;
    *delivered = static_cast<int>(n);
    return n < static_cast<size_t>(wanted) ? XML_INPUT_END : XML_INPUT_MORE;
}

int ourStart(void* user, const char*, const char*, const char*, XMLVECTOR*)
{
    ++static_cast<Counts*>(user)->m_nElements;
    return 0;
}

int ourEnd(void*, const char*, const char*, const char*)
{
    return 0;
}

int ourText(void* user, const char*, int length)
{
    static_cast<Counts*>(user)->m_nTextBytes += static_cast<size_t>(length);
    return 0;
}

Counts parseOurs(LPXMLPARSER parser, const std::string& document)
{
    Counts counts;
    parser->userData = &counts;
    Source source{&document, 0};
    if (XMLParser_Parse(parser, ourInput, &source, nullptr) != 1)
        std::abort();
    return counts;
}

void XMLCALL expatStart(void* user, const XML_Char*, const XML_Char**)
{
    ++static_cast<Counts*>(user)->m_nElements;
}

void XMLCALL expatEnd(void*, const XML_Char*) {}

void XMLCALL expatText(void* user, const XML_Char*, int length)
{
    static_cast<Counts*>(user)->m_nTextBytes += static_cast<size_t>(length);
}

Counts parseExpat(const std::string& document)
{
    Counts counts;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, expatStart, expatEnd);
    XML_SetCharacterDataHandler(parser, expatText);
    if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) != XML_STATUS_OK)
        std::abort();
    XML_ParserFree(parser);
    return counts;
}

LPXMLPARSER makeOurParser()
{
    LPXMLPARSER parser = XMLParser_Create(nullptr);
    parser->onStartElement = ourStart;
    parser->onEndElement = ourEnd;
    parser->onCharacters = ourText;
    parser->onIgnorableWhitespace = ourText;
    return parser;
}

void BM_Ours(benchmark::State& state)
{
    const std::string document = makeDocument(static_cast<size_t>(state.range(0)));
    LPXMLPARSER parser = makeOurParser();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseOurs(parser, document));
    XMLParser_Free(parser);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}

void BM_Expat(benchmark::State& state)
{
    const std::string document = makeDocument(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseExpat(document));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}

void BM_Ratio(benchmark::State& state)
{
    const std::string document = makeDocument(static_cast<size_t>(state.range(0)));
    LPXMLPARSER parser = makeOurParser();
    const int repetitions = std::max(1, static_cast<int>((4u << 20) / document.size()));
    double ours = 0, expat = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repetitions; ++i)
            benchmark::DoNotOptimize(parseOurs(parser, document));
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < repetitions; ++i)
            benchmark::DoNotOptimize(parseExpat(document));
        expat += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    XMLParser_Free(parser);
    state.counters["slowdown"] = ours / expat;
}

// A list reply: N users, each with an id, a name and a flag.
std::string makeListReply(int items)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
    out.reserve(static_cast<size_t>(items) * 64);
    for (int i = 0; i < items; ++i) {
        out += "<user><id>" + std::to_string(i) + "</id><name>player_" + std::to_string(i) + "</name><online>" +
               (i % 2 ? "true" : "false") + "</online></user>\n";
    }
    out += "</resources>\n";
    return out;
}

// The reply's element tree, the list's scope pushed.
platform::Ref<VRXmlDocument> openList(const VRData& bytes)
{
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithData(bytes);
    if (!document)
        std::abort();
    document->pushNextScope("resources");
    return document;
}

// The list taken item by item with the scopes, each field by its name; the number of ids read.
size_t readByName(const VRData& bytes)
{
    platform::Ref<VRXmlDocument> document = openList(bytes);
    size_t read = 0;
    std::string value;
    while (document->pushNextUnreadScopeWithNameIfAvailable("user")) {
        read += document->nextValueAtCurrentScopeWithKey("id", value) ? 1 : 0;
        document->nextValueAtCurrentScopeWithKey("name", value);
        document->nextValueAtCurrentScopeWithKey("online", value);
        document->popScope();
    }
    return read;
}

// The list taken in document order, each item's id by name and then its other children in order,
// as resources are built from a reply; the number of ids read.
size_t readInOrder(const VRData& bytes)
{
    platform::Ref<VRXmlDocument> document = openList(bytes);
    size_t read = 0;
    std::string value;
    while (VRPointer<VRXmlElement> item = document->readNextElement()) {
        read += item->getValueWithName("id", value, true) ? 1 : 0;
        while (VRPointer<VRXmlElement> field = item->dequeueNextUnreadChild())
            benchmark::DoNotOptimize(field->getValue().size());
    }
    return read;
}

void BM_ReplyRatio(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    const std::string reply = makeListReply(items);
    const VRData bytes(reply.begin(), reply.end());
    LPXMLPARSER parser = makeOurParser();
    double parse = 0, named = 0, ordered = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(parseOurs(parser, reply));
        parse += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        if (readByName(bytes) != static_cast<size_t>(items))
            std::abort();
        named += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        if (readInOrder(bytes) != static_cast<size_t>(items))
            std::abort();
        ordered += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    XMLParser_Free(parser);
    state.counters["named"] = named / parse;
    state.counters["ordered"] = ordered / parse;
    state.counters["MB"] = static_cast<double>(reply.size()) / 1e6;
}

BENCHMARK(BM_Ours)->Name("XmlParse/ours")->Arg(10 << 10)->Arg(1 << 20);
BENCHMARK(BM_Expat)->Name("XmlParse/expat")->Arg(10 << 10)->Arg(1 << 20);
BENCHMARK(BM_Ratio)->Name("XmlParse/ratio")->Arg(10 << 10)->Arg(1 << 20);
BENCHMARK(BM_ReplyRatio)->Name("XmlReply/ratio")->Arg(40'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
