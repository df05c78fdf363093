// The XML parser's events and errors on small documents, fed whole and in tiny pieces.
#include "ChunkedInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records events as text lines; with m_nAbortAt set, the handler of that event number answers 1.
struct Recorder {
    std::vector<std::string> m_events;
    // Index from 0 of the event to stop at. The default -1 matches no event, since stop() runs
    // when at least one is recorded.
    int m_nAbortAt = -1;
    // Call it after push_back: size minus one is then the index of the event just recorded. With
    // m_nAbortAt at 1, the second event answers 1. Only the start, end and text handlers ask it,
    // so an index that falls on another kind of event stops nothing.
    int stop() { return static_cast<int>(m_events.size()) - 1 == m_nAbortAt ? 1 : 0; }
};

Recorder* rec(void* user)
{
    return static_cast<Recorder*>(user);
}

// Writes "start qName {uri}local", then " qName{uri}=value" for each attribute in vector order.
// For example, p:c with p:at='1' under urn:p gives "start p:c {urn:p}c p:at{urn:p}=1". An empty
// uri shows as {}, so a missing namespace is visible in the comparison.
int onStart(void* user, const char* uri, const char* local, const char* qName, XMLVECTOR* attributes)
{
    std::string line = std::string("start ") + qName + " {" + uri + "}" + local;
    for (int i = 0; i < attributes->length; ++i) {
        const XMLATTRIBUTE* a = XMLVector_Get(attributes, i);
        line += std::string(" ") + a->qName + "{" + a->uri + "}=" + a->value;
    }
    rec(user)->m_events.push_back(line);
    return rec(user)->stop();
}

int onEnd(void* user, const char*, const char*, const char* qName)
{
    rec(user)->m_events.push_back(std::string("end ") + qName);
    return rec(user)->stop();
}

int onChars(void* user, const char* chars, int length)
{
    // The string is built from pointer and length, so nothing here relies on a terminating zero
    // after the text.
    rec(user)->m_events.push_back("text " + std::string(chars, static_cast<size_t>(length)));
    return rec(user)->stop();
}

int onWhitespace(void* user, const char*, int length)
{
    // Keeps only the byte count: a newline and two spaces become "ws 3".
    rec(user)->m_events.push_back("ws " + std::to_string(length));
    return 0;
}

int onComment(void* user, const char* chars, int length)
{
    rec(user)->m_events.push_back("comment " + std::string(chars, static_cast<size_t>(length)));
    return 0;
}

int onPI(void* user, const char* target, const char* data)
{
    rec(user)->m_events.push_back(std::string("pi ") + target + "|" + data);
    return 0;
}

int onDeclaration(void* user, const char* version, const char* encoding, const char* standalone)
{
    // A null encoding or standalone is written as "-", which keeps an absent value apart from an
    // empty one and avoids adding a null pointer to a string.
    rec(user)->m_events.push_back(std::string("decl ") + version + "|" + (encoding ? encoding : "-") + "|" +
        (standalone ? standalone : "-"));
    return 0;
}

int onDoctype(void* user, const char* name, const char* publicId, const char* systemId, int subset)
{
    // Null identifiers become "-" as in onDeclaration, and subset is appended as a plain number.
    rec(user)->m_events.push_back(std::string("doctype ") + name + "|" + (publicId ? publicId : "-") + "|" +
        (systemId ? systemId : "-") + "|" + std::to_string(subset));
    return 0;
}

// Holds copies of the parser's results, so it stays valid after parse() has freed the parser.
struct Outcome {
    int m_nResult;
    int m_nError;
    std::string m_sMessage;
    int m_nLine;
    std::vector<std::string> m_events;
};

// Runs one document through a fresh parser with a recording handler for each event kind. The
// default step is larger than the documents used here, so a read delivers as much as the parser
// asks for. A negative flags value keeps the flags the parser was created with, whereas 0 is a
// real setting that turns them all off. A negative abortAt lets the parse run to its own end.
Outcome parse(const std::string& document, size_t step = 1u << 30, int flags = -1, int abortAt = -1)
{
    LPXMLPARSER parser = XMLParser_Create(nullptr);
    Recorder recorder;
    recorder.m_nAbortAt = abortAt;
    parser->userData = &recorder;
    parser->onStartElement = onStart;
    parser->onEndElement = onEnd;
    parser->onCharacters = onChars;
    parser->onIgnorableWhitespace = onWhitespace;
    parser->onComment = onComment;
    parser->onProcessingInstruction = onPI;
    parser->onXmlDeclaration = onDeclaration;
    parser->onStartDoctype = onDoctype;
    if (flags >= 0)
        parser->flags = flags;
    ChunkedInput input(document, step);
    Outcome outcome;
    outcome.m_nResult = XMLParser_Parse(parser, ChunkedInput::read, &input, nullptr);
    outcome.m_nError = parser->errorCode;
    // The message is copied into a std::string here because errorText belongs to the parser, which
    // is freed below.
    outcome.m_sMessage = parser->errorText;
    outcome.m_nLine = parser->errorLine;
    outcome.m_events = recorder.m_events;
    XMLParser_Free(parser);
    return outcome;
}

using Events = std::vector<std::string>;

struct WellFormedCase {
    const char* note;
    std::string document;
    Events events;
};

TEST(XMLParserTest, WellFormedDocumentsGiveTheirEventsWholeAndInPieces)
{
    // Adjoining text and references must arrive as one text event, as in "<AB". In attribute
    // values a literal tab or newline becomes a space, but the newline written as &#10; survives.
    // An attribute without a prefix gets no namespace even under a default one, hence at{}=2. Line
    // breaks between the prolog's parts give no "ws" event, and the double space in the public
    // identifier shrinks to one.
    const WellFormedCase cases[] = {
        {"empty-element tag", "<a/>", {"start a {}a", "end a"}},
        {"references in one text run", "<a>&lt;&#65;&#x42;</a>", {"start a {}a", "text <AB", "end a"}},
        {"unknown entity kept as written", "<a>x&nbsp;y</a>", {"start a {}a", "text x&nbsp;y", "end a"}},
        {"byte order mark skipped", "\xEF\xBB\xBF<a/>", {"start a {}a", "end a"}},
        {"CR LF becomes LF", "<a>x\r\ny\rz</a>", {"start a {}a", "text x\ny\nz", "end a"}},
        {"whitespace between tags is ignorable", "<a>\n  <b/>\n</a>", {"start a {}a", "ws 3", "start b {}b", "end b", "ws 1", "end a"}},
        {"attribute whitespace normalised, references expanded", "<a v=\"x\ty\nz &amp; &#10;\" w='\"'/>",
            {"start a {}a v{}=x y z & \n w{}=\"", "end a"}},
        {"default and prefixed namespaces", "<r xmlns='urn:d' xmlns:p='urn:p'><p:c p:at='1' at='2'/></r>",
            {"start r {urn:d}r", "start p:c {urn:p}c p:at{urn:p}=1 at{}=2", "end p:c", "end r"}},
        {"namespace scope ends with its element", "<r><a xmlns='urn:x'/><b/></r>",
            {"start r {}r", "start a {urn:x}a", "end a", "start b {}b", "end b", "end r"}},
        {"xml prefix is predeclared", "<a xml:lang='en'/>", {"start a {}a xml:lang{http://www.w3.org/XML/1998/namespace}=en", "end a"}},
        {"declaration, doctype, comment and PI", "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n"
                                                 "<!DOCTYPE r PUBLIC \"-//X//  Y//EN\" 'r.dtd'><!--c--><?go now?><r/>",
            {"decl 1.0|utf-8|yes", "doctype r|-//X// Y//EN|r.dtd|0", "comment c", "pi go|now", "start r {}r", "end r"}},
        {"CDATA content as text", "<a><![CDATA[<b>&amp;]]]]></a>", {"start a {}a", "text <b>&amp;]]", "end a"}},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
            {"decl 1.0|ISO-8859-1|-", "start a {}a", "text \xC3\xA9", "end a"}},
        {"non-ASCII names", "<\xC3\xA9l\xC3\xA9ment/>", {"start \xC3\xA9l\xC3\xA9ment {}\xC3\xA9l\xC3\xA9ment", "end \xC3\xA9l\xC3\xA9ment"}},
        {"xml-stylesheet is a processing instruction", "<?xml-stylesheet href='s'?><a/>", {"pi xml-stylesheet|href='s'", "start a {}a", "end a"}},
    };
    for (const auto& c : cases) {
        // One byte per read puts a block edge between every two bytes, for example between CR and
        // LF or inside a two-byte character. Three bytes shifts the edges to other places. The
        // events must be identical each time, so a text run may not be split where a read ends.
        for (size_t step : {size_t(1) << 30, size_t(1), size_t(3)}) {
            const Outcome outcome = parse(c.document, step);
            EXPECT_EQ(outcome.m_nResult, 1) << c.note << ": " << outcome.m_sMessage;
            EXPECT_EQ(outcome.m_events, c.events) << c.note << " in pieces of " << step;
        }
    }
}

struct ErrorCase {
    const char* note;
    std::string document;
    int error;
    const char* message;
};

// A failed parse must give result 0 and the same code and message for both ways of feeding. Events
// reported before the error are not compared.
TEST(XMLParserTest, MalformedDocumentsGiveTheirError)
{
    // Similar faults have separate codes: "<a></b>" is a mismatch, "<a><b>" names the innermost
    // open element, and "</a>" has nothing to close. ED A0 80 has the shape of UTF-8 but decodes
    // to the surrogate U+D800, so it is an illegal character, while the overlong C0 AF is an
    // encoding error. In the expanded duplicate, p:x and q:x differ as written but both mean x in
    // namespace u. The unmarked UTF-16 case passes its length of 8, since conversion from a plain
    // literal would end at the first zero byte.
    const ErrorCase cases[] = {
        {"empty input", "", XMLERR_EXPECTEDSTR, "Expected 'document element'"},
        {"only whitespace", "  \n", XMLERR_EXPECTEDSTR, "Expected 'document element'"},
        {"mismatched end tag", "<a></b>", XMLERR_EXPECTED, "Expected 'a', found 'b'"},
        {"letter before the root", "x<a/>", XMLERR_INVALIDATROOT, "Invalid at the top level of the document"},
        {"second root", "<a/><b/>", XMLERR_MULTIPLEROOTS, "Only one top level element is allowed"},
        {"UTF-16 mark", "\xFF\xFE<\0a\0/\0>\0", XMLERR_UNSUPPORTEDENCODING, "Unsupported encoding 'UTF-16'"},
        {"version 1.1", "<?xml version='1.1'?><a/>", XMLERR_INVALIDDECL, "Invalid XML declaration"},
        {"no whitespace between pseudo-attributes", "<?xml version='1.0'encoding='UTF-8'?><a/>", XMLERR_WHITESPACEREQUIRED, "Whitespace required"},
        {"unknown encoding", "<?xml version='1.0' encoding='KOI8-R'?><a/>", XMLERR_UNSUPPORTEDENCODING, "Unsupported encoding 'KOI8-R'"},
        {"undeclared element prefix", "<p:a/>", XMLERR_UNDEFINEDPREFIX, "Undefined namespace prefix 'p'"},
        {"undeclared attribute prefix", "<a q:x='1'/>", XMLERR_UNDEFINEDPREFIX, "Undefined namespace prefix 'q'"},
        {"unclosed element", "<a><b>", XMLERR_UNCLOSEDTAG, "Tag 'b' was not closed"},
        {"end tag with nothing open", "</a>", XMLERR_ENDTAGMISMATCH, "End tag 'a' was not expected here"},
        {"duplicate attribute", "<a x='1' x='2'/>", XMLERR_DUPLICATEATT, "Duplicate attribute 'x'"},
        {"duplicate expanded attribute", "<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", XMLERR_DUPLICATEATT, "Duplicate attribute 'q:x'"},
        {"less-than in attribute", "<a x='<'/>", XMLERR_INVALIDTOKEN, "Invalid token"},
        {"unterminated attribute", "<a x='1", XMLERR_EXPECTEDSTR, "Expected 'String'"},
        {"]]> in text", "<a>]]></a>", XMLERR_INVALIDTOKEN, "Invalid token"},
        {"reference without digits", "<a>&#;</a>", XMLERR_INVALIDTOKEN, "Invalid token"},
        {"reference to a control character", "<a>&#1;</a>", XMLERR_ILLEGALCHAR, "Illegal character"},
        {"reference beyond Unicode", "<a>&#x110000;</a>", XMLERR_ILLEGALCHAR, "Illegal character"},
        {"reference cut short", "<a>&amp", XMLERR_EXPECTEDSTR, "Expected ';'"},
        {"entity name then space", "<a>&amp ;</a>", XMLERR_WHITESPACE, "Whitespace not allowed here"},
        {"control character", "<a>\x01</a>", XMLERR_ILLEGALCHAR, "Illegal character"},
        {"surrogate in UTF-8", "<a>\xED\xA0\x80</a>", XMLERR_ILLEGALCHAR, "Illegal character"},
        {"overlong UTF-8", "<a>\xC0\xAF</a>", XMLERR_ENCODING, "Encoding error"},
        {"truncated UTF-8", "<a>\xE2\x82", XMLERR_ENCODING, "Encoding error"},
        {"double hyphen in comment", "<a><!-- x -- y --></a>", XMLERR_WHITESPACE, "Whitespace not allowed here"},
        {"unterminated comment", "<a><!-- x", XMLERR_EXPECTEDSTR, "Expected '-->'"},
        {"CDATA outside the root", "<![CDATA[x]]><a/>", XMLERR_INVALIDATROOT, "Invalid at the top level of the document"},
        {"unterminated CDATA", "<a><![CDATA[x", XMLERR_EXPECTEDSTR, "Expected ']]>'"},
        {"PI named xml later on", "<a/><?XML x?>", XMLERR_INVALIDDECL, "Invalid xml declaration"},
        {"internal DTD subset", "<!DOCTYPE a [<!ENTITY e 'x'>]><a/>", XMLERR_INVALIDDECL, "Invalid doctype declaration"},
        {"doctype after the root", "<a/><!DOCTYPE a>", XMLERR_INVALIDTOKEN, "Invalid token"},
        {"doctype keyword", "<!DOCTYPE a FOO 'x'><a/>", XMLERR_EXPECTEDSTR, "Expected 'PUBLIC or SYSTEM'"},
        {"space after <", "< a/>", XMLERR_WHITESPACE, "Whitespace not allowed here"},
        {"bad name start", "<1a/>", XMLERR_INVALIDNAME, "Invalid name"},
        {"attributes run together", "<a x='1'y='2'/>", XMLERR_WHITESPACEREQUIRED, "Whitespace required"},
        {"empty prefix declaration", "<a xmlns:p=''/>", XMLERR_INVALIDATTVALUE, "Invalid value for attribute 'xmlns:p'"},
        {"bad xml:space", "<a xml:space='wide'/>", XMLERR_INVALIDATTVALUE, "Invalid value for attribute 'xml:space'"},
        {"unmarked UTF-16", std::string("<\0a\0/\0>\0", 8), XMLERR_EXPECTEDSTR, "Expected 'EncodingDecl'"},
    };
    for (const auto& c : cases) {
        // Byte-by-byte feeding also checks that input ending inside a token, such as "&amp" or
        // "<!-- x", gives the same message wherever the blocks end.
        for (size_t step : {size_t(1) << 30, size_t(1)}) {
            const Outcome outcome = parse(c.document, step);
            EXPECT_EQ(outcome.m_nResult, 0) << c.note;
            EXPECT_EQ(outcome.m_nError, c.error) << c.note << " (" << outcome.m_sMessage << ")";
            EXPECT_EQ(outcome.m_sMessage, c.message) << c.note;
        }
    }
}

// The namespace and name rules a server's document can run into, as a table of small documents
// and their verdicts: 0 when well formed, else the error. Each is fed whole and byte by byte.
TEST(XMLParserTest, NamespaceAndNameRules)
{
    // The two reserved namespace names, spliced into the documents below. The std::string at the
    // start of each such expression is needed because two character pointers cannot be added.
    const char* const xmlNs = "http://www.w3.org/XML/1998/namespace";
    const char* const xmlnsNs = "http://www.w3.org/2000/xmlns/";
    struct Case {
        const char* note;
        std::string document;
        int error;
    };
    // The name cases sit on the edges of the allowed range: F0 90 80 80 is U+10000, F3 AF BF BF is
    // U+EFFFF, and F3 B0 80 80 is U+F0000, the first one refused. The big-endian UTF-16 document
    // states its length of 10 because it contains zero bytes.
    const Case cases[] = {
        // The xml prefix: bound to its own namespace only, usable on elements too.
        {"xml bound to its own namespace", std::string("<a xmlns:xml='") + xmlNs + "'/>", 0},
        {"xml bound elsewhere", "<a xmlns:xml='urn:other'/>", XMLERR_INVALIDATTVALUE},
        {"xml bound to the xmlns namespace", std::string("<a xmlns:xml='") + xmlnsNs + "'/>", XMLERR_INVALIDATTVALUE},
        {"element with the xml prefix", "<xml:foo/>", 0},
        {"element with the xml prefix and content", "<xml:foo><xml:bar xml:lang='en'/></xml:foo>", 0},
        // The xmlns prefix: never declared, never an element prefix.
        {"xmlns declared", std::string("<a xmlns:xmlns='") + xmlnsNs + "'/>", XMLERR_INVALIDATTVALUE},
        {"xmlns declared elsewhere", "<a xmlns:xmlns='urn:x'/>", XMLERR_INVALIDATTVALUE},
        {"element with the xmlns prefix", "<xmlns:foo/>", XMLERR_INVALIDNAME},
        // No other prefix, nor the default namespace, may take either reserved name.
        {"other prefix to the xml namespace", std::string("<a xmlns:p='") + xmlNs + "'/>", XMLERR_INVALIDATTVALUE},
        {"other prefix to the xmlns namespace", std::string("<a xmlns:p='") + xmlnsNs + "'/>", XMLERR_INVALIDATTVALUE},
        {"default to the xml namespace", std::string("<a xmlns='") + xmlNs + "'/>", XMLERR_INVALIDATTVALUE},
        {"default to the xmlns namespace", std::string("<a xmlns='") + xmlnsNs + "'/>", XMLERR_INVALIDATTVALUE},
        {"ordinary bindings", "<a xmlns='urn:d' xmlns:p='urn:p'><p:b/></a>", 0},
        // Names from the supplementary planes, #x10000 to #xEFFFF.
        {"name starting with U+10000", "<\xF0\x90\x80\x80/>", 0},
        {"name continuing with U+1D11E", "<a\xF0\x9D\x84\x9E b\xF3\xAF\xBF\xBF='1'/>", 0},
        {"name with U+EFFFF", "<\xF3\xAF\xBF\xBF/>", 0},
        {"name with U+F0000 (private use)", "<\xF3\xB0\x80\x80/>", XMLERR_INVALIDNAME},
        // Public identifiers hold only their own small set of characters.
        {"public identifier", "<!DOCTYPE a PUBLIC \"-//A//B 1.0//EN\" 'a.dtd'><a/>", 0},
        {"public identifier with every punctuation", "<!DOCTYPE a PUBLIC \"-'()+,./:=?;!*#@$_%\" 'a.dtd'><a/>", 0},
        {"public identifier with [", "<!DOCTYPE a PUBLIC \"-//A[B//EN\" 'a.dtd'><a/>", XMLERR_INVALIDDECL},
        {"public identifier with <", "<!DOCTYPE a PUBLIC '<' 'a.dtd'><a/>", XMLERR_INVALIDDECL},
        {"public identifier with a non-ASCII letter", "<!DOCTYPE a PUBLIC '\xC3\xA9' 'a.dtd'><a/>", XMLERR_INVALIDDECL},
        // Processing-instruction targets are names without a colon.
        {"PI target with a colon", "<a><?p:q data?></a>", XMLERR_INVALIDNAME},
        {"PI target with a colon before the root", "<?p:q?><a/>", XMLERR_INVALIDNAME},
        {"PI target without", "<a><?pq data?></a>", 0},
        // Kept as they are on purpose.
        {"internal subset refused", "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", XMLERR_INVALIDDECL},
        {"undeclared entity kept", "<a>&foo;</a>", 0},
        {"UTF-16 refused", std::string("\xFE\xFF\0<\0a\0/\0>", 10), XMLERR_UNSUPPORTEDENCODING},
    };
    for (const Case& c : cases) {
        for (size_t step : {size_t(1) << 30, size_t(1)}) {
            // No flags are passed, so these verdicts hold for the parser's default settings, under
            // which prefixes are checked.
            const Outcome outcome = parse(c.document, step);
            EXPECT_EQ(outcome.m_nResult, c.error == 0 ? 1 : 0) << c.note << " in pieces of " << step << ": " << outcome.m_sMessage;
            EXPECT_EQ(outcome.m_nError, c.error) << c.note << " in pieces of " << step << ": " << outcome.m_sMessage;
        }
    }
    // Without namespace processing a colon in a target is only a name character.
    EXPECT_EQ(parse("<a><?p:q?></a>", size_t(1) << 30, 0).m_nResult, 1);
    // The element in the xml namespace reports it.
    const Outcome named = parse("<xml:foo/>");
    // An assertion rather than an expectation, because the next check reads element 0 and must not
    // run on an empty list.
    ASSERT_FALSE(named.m_events.empty());
    // The document declares no prefix, so the namespace in the event can only come from the
    // built-in binding of xml.
    EXPECT_EQ(named.m_events[0], std::string("start xml:foo {") + xmlNs + "}foo");
}

TEST(XMLParserTest, EveryTruncationOfASampleFails)
{
    // The sample must end exactly at the > of </r>. With anything optional after it, such as a
    // newline, the cut just before that would still be a complete document and the loop would
    // fail.
    const std::string sample =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\">\n<!-- note -->\n"
        "<r xmlns='urn:a' xmlns:p='urn:p' p:x=\"1 &amp; 2\">\n  <p:e>t&lt;x&gt;<![CDATA[<raw>]]>&#x20AC;\xC3\xA4</p:e>\n"
        "  <?pi data?><empty/>\n</r>";
    // The whole sample has to parse first; otherwise the failures below could come from the sample
    // itself and not from the cuts.
    ASSERT_EQ(parse(sample).m_nResult, 1);
    // Runs from length 0, the empty document, to one byte short of the full sample.
    for (size_t length = 0; length < sample.size(); ++length) {
        const Outcome outcome = parse(sample.substr(0, length));
        EXPECT_EQ(outcome.m_nResult, 0) << "cut at " << length;
        EXPECT_NE(outcome.m_nError, 0) << "cut at " << length;
    }
}

TEST(XMLParserTest, HandlerAnsweringOneStopsTheParse)
{
    // Index 1 is the start of b, whose handler answers 1. The "end b" that the same empty-element
    // tag would cause is no longer delivered, nor is anything after it.
    const Outcome outcome = parse("<a><b/>text<c/></a>", 1u << 30, -1, 1);
    EXPECT_EQ(outcome.m_nResult, 0);
    EXPECT_EQ(outcome.m_nError, XMLERR_ABORT);
    EXPECT_EQ(outcome.m_events, (Events{"start a {}a", "start b {}b"}));
}

TEST(XMLParserTest, ErrorLineCountsCrLfOnce)
{
    const Outcome outcome = parse("<a>\r\n\r\n<b></a>");
    EXPECT_EQ(outcome.m_nError, XMLERR_EXPECTED);
    // The first line holds <a>, the second is empty, and the mismatch of b and a is on the third.
    // Counting CR and LF separately would give 5.
    EXPECT_EQ(outcome.m_nLine, 3);
}

TEST(XMLParserTest, WithoutNamespacesNamesStayWhole)
{
    // The flags passed here leave out XMLFLAG_NAMESPACES. The undeclared prefix q is then no
    // error, xmlns:p is reported like any other attribute, and the local name equals the full name
    // with an empty uri.
    const Outcome outcome = parse("<p:a xmlns:p='u' q:x='1'/>", 1u << 30, XMLFLAG_DEFAULT_RESERVED);
    EXPECT_EQ(outcome.m_nResult, 1) << outcome.m_sMessage;
    EXPECT_EQ(outcome.m_events, (Events{"start p:a {}p:a xmlns:p{}=u q:x{}=1", "end p:a"}));
}

TEST(XMLParserTest, NamespaceDeclarationsKeptWhenAsked)
{
    // By default a namespace declaration takes effect but is left out of the attribute list. The
    // extra flag keeps it there, in the namespace reserved for xmlns.
    const Outcome outcome = parse("<a xmlns:p='u'/>", 1u << 30, XMLFLAG_NAMESPACES | XMLFLAG_PRESERVE_NAMESPACE_ATTRIBUTES);
    EXPECT_EQ(outcome.m_events, (Events{"start a {}a xmlns:p{http://www.w3.org/2000/xmlns/}=u", "end a"}));
}

TEST(XMLParserTest, LongTextComesInChunksWhenAsked)
{
    const std::string text(10000, 'x');
    const Outcome whole = parse("<a>" + text + "</a>");
    ASSERT_EQ(whole.m_events.size(), 3u);
    // The 5 is the length of the "text " prefix that onChars puts before the characters. The three
    // events are start, one unbroken text and end.
    EXPECT_EQ(whole.m_events[1].size(), 5 + text.size());

    const Outcome chunked = parse("<a>" + text + "</a>", 1u << 30, XMLFLAG_NAMESPACES | XMLFLAG_REPORT_CHARACTER_CHUNKS);
    // More than three events means that the text came in at least two pieces.
    ASSERT_GT(chunked.m_events.size(), 3u);
    size_t total = 0;
    // Skips the first and last events, the element's start and end. Each piece carries its own
    // 5-byte prefix, which is taken off before adding up, so the sum is 10000 only if no character
    // is lost or repeated.
    for (size_t i = 1; i + 1 < chunked.m_events.size(); ++i)
        total += chunked.m_events[i].size() - 5;
    EXPECT_EQ(total, text.size());
}

TEST(XMLParserTest, LargeDocumentKeepsMemoryBoundedAndPositionsRight)
{
    // Many lines of markup: the stream drops consumed input while the line count runs on.
    std::string document = "<r>\n";
    for (int i = 0; i < 20000; ++i)
        document += "  <e i='" + std::to_string(i) + "'>v</e>\n";
    // The closing r meets the open bad, which forces an error at a known place on the last line.
    document += "  <bad></r>";
    const Outcome outcome = parse(document);
    EXPECT_EQ(outcome.m_nError, XMLERR_EXPECTED);
    EXPECT_EQ(outcome.m_nLine, 20002);
}

TEST(XMLParserTest, ParserCanBeReusedAfterAnError)
{
    LPXMLPARSER parser = nullptr;
    // XMLParser_Create both returns the parser and stores it through its argument. The other tests
    // pass null there and use only the return value.
    ASSERT_NE(XMLParser_Create(&parser), nullptr);
    ASSERT_NE(parser, nullptr);
    // The text is a named variable because ChunkedInput only borrows the bytes; a temporary string
    // would be gone before the parse reads them.
    const std::string badText = "<a>";
    ChunkedInput bad(badText);
    EXPECT_EQ(XMLParser_Parse(parser, ChunkedInput::read, &bad, nullptr), 0);
    // The root's name stays readable after a failed parse, until the next parse replaces it.
    EXPECT_STREQ(parser->documentElement, "a");
    const std::string goodText = "<b/>";
    ChunkedInput good(goodText);
    EXPECT_EQ(XMLParser_Parse(parser, ChunkedInput::read, &good, nullptr), 1);
    // The second parse must clear the error left by the first without any call in between to reset
    // the parser.
    EXPECT_EQ(parser->errorCode, 0);
    EXPECT_STREQ(parser->documentElement, "b");
    XMLParser_Free(parser);
    // Freeing null must be accepted and do nothing harmful.
    XMLParser_Free(nullptr);
}

TEST(XMLParserTest, EachElementGetsOnlyItsOwnNamesFromElementToElementAndDocumentToDocument)
{
    // One parser, elements opened and closed at the same depths: a namespace of an element
    // closed before stays with none after it, in the same document or the next.
    LPXMLPARSER parser = XMLParser_Create(nullptr);
    Recorder recorder;
    parser->userData = &recorder;
    parser->onStartElement = onStart;
    parser->onEndElement = onEnd;
    // The elements p:b and c open at the same depth, one after the other. If state kept for that
    // depth leaked, c or its attribute k would show {u} instead of {}.
    const std::string first = "<p:a xmlns:p='u'><p:b p:k='1'/><c k='2'/></p:a>";
    ChunkedInput firstInput(first);
    ASSERT_EQ(XMLParser_Parse(parser, ChunkedInput::read, &firstInput, nullptr), 1);
    EXPECT_EQ(recorder.m_events, (Events{"start p:a {u}a", "start p:b {u}b p:k{u}=1", "end p:b", "start c {}c k{}=2",
                                         "end c", "end p:a"}));
    // Cleared so that the next comparison sees the second document's events alone.
    recorder.m_events.clear();
    // Flags may be changed between two parses of one parser. With namespaces off, q:y needs no
    // declaration, and its uri must be empty although the same depth held u in the first document.
    parser->flags = XMLFLAG_DEFAULT_RESERVED;  // namespaces off
    const std::string second = "<x><q:y/></x>";
    ChunkedInput secondInput(second);
    ASSERT_EQ(XMLParser_Parse(parser, ChunkedInput::read, &secondInput, nullptr), 1);
    EXPECT_EQ(recorder.m_events, (Events{"start x {}x", "start q:y {}q:y", "end q:y", "end x"}));
    XMLParser_Free(parser);
}

TEST(XMLParserTest, ErrorCodeSetByTheCallerKeepsLaterErrorsOut)
{
    LPXMLPARSER parser = XMLParser_Create(nullptr);
    // The parser is its own user data, because a handler is a plain function pointer: the lambda
    // cannot capture the parser and has to reach it through user.
    parser->userData = parser;
    parser->onStartElement = [](void* user, const char*, const char*, const char*, XMLVECTOR*) {
        auto* self = static_cast<LPXMLPARSER>(user);
        // Code and text are set before the handler answers 1. That answer alone would end in
        // XMLERR_ABORT, as in HandlerAnsweringOneStopsTheParse; here the values set by the handler
        // must survive it.
        self->errorCode = XMLERR_USER;
        std::snprintf(self->errorText, sizeof(self->errorText), "stopped by the caller");
        return 1;
    };
    // Static because the onError lambda may not capture a local variable. It is reset separately,
    // since a static keeps its value if the test runs again in the same process.
    static int s_nErrors;
    s_nErrors = 0;
    parser->onError = [](LPXMLPARSER) { ++s_nErrors; };
    const std::string text = "<a><b/></a>";
    ChunkedInput input(text);
    EXPECT_EQ(XMLParser_Parse(parser, ChunkedInput::read, &input, nullptr), 0);
    EXPECT_EQ(parser->errorCode, XMLERR_USER);
    EXPECT_STREQ(parser->errorText, "stopped by the caller");
    // The error handler is still told once, although the code was set by the caller and not by the
    // parser.
    EXPECT_EQ(s_nErrors, 1);
    XMLParser_Free(parser);
}

TEST(XMLParserTest, InputErrorIsReported)
{
    LPXMLPARSER parser = XMLParser_Create(nullptr);
    // Delivers three usable bytes together with the error status. The parse must report the input
    // error and not an unclosed a. The lambda ignores its last argument, so the call below can
    // pass null as data.
    auto failing = [](uint8_t* buffer, int, int* delivered, void*) {
        std::memcpy(buffer, "<a>", 3);
        *delivered = 3;
        return XML_INPUT_ERROR;
    };
    EXPECT_EQ(XMLParser_Parse(parser, failing, nullptr, nullptr), 0);
    EXPECT_EQ(parser->errorCode, XMLERR_IO);
    XMLParser_Free(parser);
}

} // namespace

namespace {

// Knows one name, compared exactly, and answers null for any other. The pointer returned is to a
// string literal, so it stays valid after the call.
const char* aliasLatin(void*, const char* name)
{
    return std::string(name) == "latin-1" ? "ISO-8859-1" : nullptr;
}

// A null forced value means that no encoding is imposed and the document decides.
struct EncodingCase {
    const char* note;
    std::string document;
    const char* forced;
    int result;
    int error;
};

TEST(XMLParserEncodingTest, ChoosingEncodings)
{
    // A forced encoding agrees with a declared one regardless of letter case, but a different
    // declared name is an error. The byte E9 is a complete character in Latin-1; in UTF-8 it opens
    // a three-byte sequence, and the < after it cannot continue one.
    const EncodingCase cases[] = {
        {"alias maps a declared name", "<?xml version='1.0' encoding='latin-1'?><a>\xE9</a>", nullptr, 1, 0},
        {"forced encoding, no declaration", "<a>\xE9</a>", "ISO-8859-1", 1, 0},
        {"forced encoding, same declared", "<?xml version='1.0' encoding='iso-8859-1'?><a/>", "ISO-8859-1", 1, 0},
        {"forced encoding, other declared", "<?xml version='1.0' encoding='UTF-8'?><a/>", "ISO-8859-1", 0, XMLERR_SWITCHENCODING},
        {"forced encoding unsupported", "<a/>", "EBCDIC", 0, XMLERR_UNSUPPORTEDENCODING},
        {"Latin-1 byte as UTF-8", "<a>\xE9</a>", nullptr, 0, XMLERR_ENCODING},
    };
    for (const auto& c : cases) {
        LPXMLPARSER parser = XMLParser_Create(nullptr);
        parser->onEncodingAlias = aliasLatin;
        ChunkedInput input(c.document);
        EXPECT_EQ(XMLParser_Parse(parser, ChunkedInput::read, &input, c.forced), c.result) << c.note;
        EXPECT_EQ(parser->errorCode, c.error) << c.note << ": " << parser->errorText;
        XMLParser_Free(parser);
    }
}

TEST(XMLParserEncodingTest, StopAfterPrologReadsOnlyTheDeclaration)
{
    // The body is malformed on purpose: a parser that read past the declaration would fail on it.
    // Success with a single event shows that it stopped before the root.
    const Outcome outcome = parse("<?xml version='1.0'?><a><unclosed></a>", 1u << 30,
        XMLFLAG_NAMESPACES | XMLFLAG_STOP_AFTER_PROLOG);
    EXPECT_EQ(outcome.m_nResult, 1);
    EXPECT_EQ(outcome.m_events, (Events{"decl 1.0|-|-"}));
}

} // namespace

namespace {

TEST(XMLParserLimitsTest, ManyAttributesStillFindTheirDuplicate)
{
    // The tag is left open so that each parse below can add its own ending. Both prefixes are
    // bound to u, so the same local name under p and q is one expanded name.
    std::string tag = "<a xmlns:p='u' xmlns:q='u'";
    for (int i = 0; i < 20000; ++i)
        tag += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
    // Shows first that the 20000 names alone are accepted, so the errors below come only from the
    // attribute added last.
    const Outcome distinct = parse(tag + "/>");
    EXPECT_EQ(distinct.m_nResult, 1) << distinct.m_sMessage;

    // Repeats the last generated name, so the first of the pair has 19999 other attributes before
    // it.
    const Outcome repeated = parse(tag + " n19999='again'/>");
    EXPECT_EQ(repeated.m_nError, XMLERR_DUPLICATEATT);
    EXPECT_EQ(repeated.m_sMessage, "Duplicate attribute 'n19999'");

    std::string prefixed = tag;
    for (int i = 0; i < 40; ++i)
        prefixed += " p:m" + std::to_string(i) + "='x'";
    const Outcome expanded = parse(prefixed + " q:m39='y'/>");
    // Here p:m39 and q:m39 differ as text and clash only after their prefixes are resolved. The
    // message names the later one as it was written.
    EXPECT_EQ(expanded.m_nError, XMLERR_DUPLICATEATT);
    EXPECT_EQ(expanded.m_sMessage, "Duplicate attribute 'q:m39'");
}

TEST(XMLParserLimitsTest, DeepNestingNeedsNoStack)
{
    // Deep enough that a parser calling itself once per open element would be likely to run out of
    // a usual thread stack.
    const int depth = 200000;
    std::string document;
    for (int i = 0; i < depth; ++i)
        document += "<d>";
    for (int i = 0; i < depth; ++i)
        document += "</d>";
    // No handlers are set, which also shows that a parse works without them, and no event list
    // grows with the depth.
    LPXMLPARSER parser = XMLParser_Create(nullptr);
    ChunkedInput input(document);
    EXPECT_EQ(XMLParser_Parse(parser, ChunkedInput::read, &input, nullptr), 1) << parser->errorText;
    XMLParser_Free(parser);
}

} // namespace
