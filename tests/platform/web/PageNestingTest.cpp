// Pages nested far past the document's depth limit: the parser's own tree stays within the limit
// (each of its steps looks through the elements it holds open, so its work is the page's tags
// times that depth), every element of the page is still there, placed beside the innermost open
// one; pages nested less deeply are read exactly as written.
#include "ui/web/NestingGuard.h"
#include "ui/web/PageDocument.h"

#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace {

using platform::ui::PageDocument;
using platform::ui::PageNode;

std::string repeated(const std::string& piece, int count)
{
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

std::string numbered(const std::string& before, const std::string& after, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += before + std::to_string(i) + after;
    return out;
}

struct DeepPage {
    const char* name;
    std::string html;
    const char* tag;    // an element the page has count of
    size_t count;
};

constexpr int kLevels = 5'000;

std::vector<DeepPage> deepPages()
{
    const int n = kLevels;
    return {
        {"divs", repeated("<div>", n) + "deep", "div", n},
        {"list items", repeated("<ul><li>", n) + "deep", "li", n},
        {"definition lists", repeated("<dl><dd>", n), "dd", n},
        {"spans", repeated("<span>", n), "span", n},
        {"bold", repeated("<b>", n) + "deep", "b", n},
        {"bold, each different", numbered("<b id=", ">", n) + "x", "b", n},
        {"tables", repeated("<table><td>", n), "td", n},
        {"svg groups", "<svg>" + repeated("<g>", n) + "</svg>", "g", n},
        {"svg and html", repeated("<svg><foreignObject><div>", n / 3), "div", n / 3},
        {"math and html", repeated("<math><mi><span>", n / 3), "span", n / 3},
        {"span ends stopped by a div", repeated("<span><div></span>", n), "div", n},
        {"objects", repeated("<object>", n), "object", n},
        {"templates", repeated("<template><section>", n), "section", n},
        {"unclosed end tags in attributes", repeated("<div title=\"</div>\">", n), "div", n},
        {"formatting closed and reopened in every paragraph",
         "<div>" + numbered("<i class=c", ">", n) + "</div>" + repeated("<p>x</p>", 50), "p", 50},
        {"tags after a comment and a script", "<!-- <div> --><script>'</div>'</script>" + repeated("<div>", n), "div", n},
    };
}

TEST(PageNestingTest, ADeepPageIsReadWithinTheDepthLimitAndKeepsAllItsElements)
{
    for (const DeepPage& page : deepPages()) {
        SCOPED_TRACE(page.name);
        const std::unique_ptr<PageDocument> document = PageDocument::parse(page.html);
        // The deepest element, and a text node below it.
        EXPECT_LE(document->parsedDepth(), PageDocument::kMaxDepth + 1);
        EXPECT_GE(document->parsedDepth(), PageDocument::kMaxDepth / 2) << "the page still nests deeply";
        EXPECT_EQ(document->elementsByTag(page.tag).size(), page.count);
    }
}

// Below the limit nothing is written into the page: its scripts, comments and markup as they were.
TEST(PageNestingTest, PagesWithinTheLimitAreReadAsWritten)
{
    std::vector<std::pair<std::string, std::string>> pages = {
        {"a nesting just within the limit", repeated("<div>", PageDocument::kMaxDepth - 3)},
        {"unclosed paragraphs", repeated("<p>text", 3'000)},
        {"unclosed list items", "<ul>" + repeated("<li>item", 3'000) + "</ul>"},
        {"bold reopened in every paragraph", repeated("<p><b>bold</p>", 3'000)},
        {"cells", "<table>" + repeated("<tr><td>a<td>b", 1'000) + "</table>"},
        {"a script full of tags", "<script>var s = '" + repeated("<div>", 3'000) + "';</script><p>after</p>"},
        {"a comment full of tags", "<!--" + repeated("<div>", 3'000) + "--><p>after</p>"},
        {"a text area full of tags", "<textarea>" + repeated("<div>", 3'000) + "</textarea>"},
    };
    const std::filesystem::path folder = std::filesystem::path(RAVELMOOR_SOURCE_DIR) / "tests/platform/web/pages";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        pages.emplace_back(entry.path().filename().string(), text.str());
    }
    ASSERT_GT(pages.size(), 10u);
    for (const auto& [name, html] : pages) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::ui::boundNesting(html, PageDocument::kMaxDepth - 2).has_value());
    }
}

// What the guard searches through stays a small multiple of the page whatever it holds: each
// comment's end was looked for as "-->" and as "--!>", and a page without the second searched to
// its end for every comment (20,000 comments took seconds, the parser itself milliseconds).
TEST(PageNestingTest, TheGuardSearchesThroughAFewTimesThePageAtMost)
{
    const std::pair<const char*, std::string> pages[] = {
        {"comments", repeated("<!-------->", 20'000)},
        {"comments ending in --!>", repeated("<!-- a --!>", 20'000)},
        {"comments full of dashes", repeated("<!-- - -- --- -->", 10'000)},
        {"an unended comment full of dashes", "<!--" + repeated("- -- ", 40'000)},
        {"bogus comments", repeated("<!x>", 40'000)},
        {"a script full of end tags", "<script>" + repeated("</scrip", 20'000)},
        {"quoted attributes", repeated("<a title=\"x > y\">", 20'000)},
    };
    for (const auto& [name, html] : pages) {
        SCOPED_TRACE(name);
        const size_t before = platform::ui::nestingGuardBytesSearched();
        platform::ui::boundNesting(html, PageDocument::kMaxDepth - 2);
        EXPECT_LE(platform::ui::nestingGuardBytesSearched() - before, 3 * html.size()) << "bytes searched";
    }
}

// A tag keeps its first 256 attributes, the others left out before the parser reads them: it looks
// for each attribute of a tag among those before it, so a tag of 20,000 (128 KB) took it three
// and a half seconds. A page of such a tag (start, end or self-closing) costs the reading's
// thread no more processor time than a plain page of its size, some times over.
TEST(PageNestingTest, ATagOfManyAttributesIsReadInTimeLinearInThePage)
{
    const std::string attributes = numbered("a", " ", 20'000);
    const struct {
        const char* name;
        std::string html;
        const char* tag;     // the tag's element
        size_t attributes;   // it keeps
    } pages[] = {
        {"a start tag", "<div " + attributes + ">x</div>", "div", 256},
        {"an end tag", "<div>x</div " + attributes + ">", "div", 0},
        {"a self-closing tag in svg", "<svg><g " + attributes + "/><text>x</text></svg>", "g", 256},
    };
    const auto threadMicros = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1'000;
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        std::string plain;
        while (plain.size() < page.html.size())
            plain += "<p>Plain words of a paragraph.</p>";
        int64_t start = threadMicros();
        ASSERT_TRUE(PageDocument::parse(plain));
        const int64_t plainMicros = threadMicros() - start;
        start = threadMicros();
        const std::unique_ptr<PageDocument> document = PageDocument::parse(page.html);
        const int64_t micros = threadMicros() - start;
        EXPECT_LE(micros, 4 * plainMicros + 20'000) << micros / 1000 << " ms against " << plainMicros / 1000 << " ms";
        const std::vector<PageNode*> tagged = document->elementsByTag(page.tag);
        ASSERT_EQ(tagged.size(), 1u);
        // The first ones, in order; the element's content as written.
        const auto& kept = tagged.front()->attributes();
        ASSERT_EQ(kept.size(), page.attributes);
        if (!kept.empty()) {
            EXPECT_EQ(kept.front().first, "a0");
            EXPECT_EQ(kept.back().first, "a255");
        }
        EXPECT_EQ(document->body()->textContent(), "x");
    }
}

// A style or script text that holds its own end tag (a script may set one) is written out with
// each "</style" made "&lt;/style", in one pass over the text: the text was lowered again after
// every end tag replaced, so 64 KB of them took seconds, in the frame, at every layout.
TEST(PageWritingTest, ARawTextFullOfItsEndTagIsWrittenInOnePass)
{
    std::unique_ptr<PageDocument> document = PageDocument::parse("<html><head><style></style></head><body></body></html>");
    ASSERT_TRUE(document);
    PageNode* head = document->root()->children().front().get();
    ASSERT_EQ(head->tag(), "head");
    PageNode* style = head->children().front().get();
    ASSERT_EQ(style->tag(), "style");
    const std::string text = repeated("a</STYLE b</style", 5'000);
    ASSERT_TRUE(document->setTextContent(*style, text));
    const uint64_t before = PageDocument::rawTextBytesScanned();
    const std::string written = document->innerHtml(*head);
    EXPECT_LE(PageDocument::rawTextBytesScanned() - before, 2 * text.size()) << "bytes looked through";
    EXPECT_EQ(written, "<style>" + repeated("a&lt;/STYLE b&lt;/style", 5'000) + "</style>");
}

} // namespace
