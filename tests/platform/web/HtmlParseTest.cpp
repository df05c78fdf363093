// The HTML parser within its bounds: an ordinary page gives the tree the parser gives without them;
// a parse past its share of the page, its deadline or its budget is abandoned at the allocation
// that passes it, everything it had allocated given back whole (as the C library counts the
// memory in use), and a page no longer wanted stops its parse at the parser's next allocation.
#include "AmplifyingPages.h"

#include "clock/Clock.h"
#include "ui/web/HtmlParse.h"
#include "ui/web/PageDocument.h"
#include "ui/web/PageLayoutBudget.h"

#include <gtest/gtest.h>
#include <gumbo.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace platform::ui {
namespace {

// The tree written out: every node, its tag, attributes and text, in order.
void writeTree(const GumboNode* node, std::string& out)
{
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
        for (unsigned i = 0; i < node->v.document.children.length; ++i)
            writeTree(static_cast<const GumboNode*>(node->v.document.children.data[i]), out);
        return;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        const GumboElement& element = node->v.element;
        out += "<" + std::to_string(element.tag) + ":" + std::string(element.original_tag.data, element.original_tag.length);
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            out += std::string(" ") + attribute->name + "=" + attribute->value;
        }
        out += ">";
        for (unsigned i = 0; i < element.children.length; ++i)
            writeTree(static_cast<const GumboNode*>(element.children.data[i]), out);
        out += "</>";
        return;
    }
    default:
        out += "[" + std::to_string(node->type) + ":" + node->v.text.text + "]";
        return;
    }
}

std::string plainTree(const std::string& html)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    std::string out;
    writeTree(output->document, out);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return out;
}

// The bytes the C library holds allocated (nothing of a sanitizer's build, whose allocator it does
// not count).
int64_t inUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// A clock every reading of which is a millisecond later, and which asks a flag set at a reading.
class StoppingClock final : public Clock {
public:
    StoppingClock(std::atomic<bool>& stop, int readingsBeforeStop) : m_stop(stop), m_nLeft(readingsBeforeStop) {}
    int64_t monotonicMicros() const override
    {
        if (--m_nLeft == 0) {
            m_stop = true;
            m_nAllocationsAtStop = HtmlParse::allocationsOnThisThread();
        }
        return m_nMicros += 1'000;
    }
    int64_t wallMicros() const override { return m_nMicros; }
    uint64_t allocationsAtStop() const { return m_nAllocationsAtStop; }

private:
    std::atomic<bool>& m_stop;
    mutable int m_nLeft;
    mutable int64_t m_nMicros = 0;
    mutable uint64_t m_nAllocationsAtStop = 0;
};

// The web view's test pages and ordinary pages of every kind the parser mends (unclosed
// paragraphs, cells and list items, formatting closed by a block and reopened a few times,
// fostered text, templates, selects) give the same tree within the bound as the parser gives.
TEST(HtmlParseTest, AnOrdinaryPageGivesTheTreeTheParserGivesWithoutTheBound)
{
    std::vector<std::pair<std::string, std::string>> pages = {
        {"unclosed", "<p>one<p>two<ul><li>a<li>b</ul><table><tr><td>1<td>2<tr><td>3</table>"},
        {"formatting reopened", "<p><b>bold<i>both</p><p>again</b> plain</i>"},
        {"fostered", "<table>text<b>bold</b><tr><td>cell</table>"},
        {"template and select", "<template><p>in</p></template><select><option>a<option>b</select>"},
        {"attributes", "<a href=\"x\" title='y' data-z=w id=1 id=2>link</a>"},
        {"empty", ""},
    };
    for (const auto& entry : std::filesystem::directory_iterator(std::string(RAVELMOOR_TEST_DIR) + "/pages")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        pages.emplace_back(entry.path().filename().string(), text.str());
    }
    for (const auto& [name, html] : pages) {
        SCOPED_TRACE(name);
        const HtmlParse parse(kGumboDefaultOptions, html);
        ASSERT_NE(parse.output(), nullptr);
        EXPECT_EQ(parse.end(), PageLayoutEnd::Finished);
        std::string bounded;
        writeTree(parse.output()->document, bounded);
        EXPECT_EQ(bounded, plainTree(html));
    }
}

// A page of 7.9 KB whose paragraphs each reopen 400 elements (400,000 elements, 135 MB, in full)
// is abandoned at its share of the page, or when the budget of its thread runs out of time (on a
// clock that counts its readings) or of bytes: each time it has held no more than the bound allowed, and it gives
// back all it allocated, as the C library counts it.
TEST(HtmlParseTest, AParsePastItsBoundIsAbandonedAndGivesItsMemoryBackWhole)
{
    const std::string page = webtest::reopeningPage(400, 1'000);
    const int64_t share = HtmlParse::kTreeBaseBytes + HtmlParse::kTreeBytesPerByte * static_cast<int64_t>(page.size());
    std::atomic<bool> never{false};
    StoppingClock clock(never, -1);
    PageLayoutLimits bytes = PageLayoutLimits::unbounded();
    bytes.maxBytes = 1 << 20;
    PageLayoutLimits time = PageLayoutLimits::unbounded();
    time.maxMicros = 20'000;  // twenty readings of the clock
    time.clock = &clock;
    struct Case {
        const char* name;
        PageLayoutLimits budget;
        PageLayoutEnd end;          // the parse's
        PageLayoutEnd budgetEnd;    // its budget's
        int64_t mostBytes;
    };
    const Case cases[] = {
        {"its share", PageLayoutLimits::unbounded(), PageLayoutEnd::OutOfMemory, PageLayoutEnd::Finished, share},
        {"the budget's time", time, PageLayoutEnd::OutOfTime, PageLayoutEnd::OutOfTime, share},
        {"the budget's bytes", bytes, PageLayoutEnd::OutOfMemory, PageLayoutEnd::OutOfMemory, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a thread of its own, as a page is read (the frames' thread leaves a large tree to the
        // layout threads to free).
        int64_t left = 0, peak = 0;
        uint64_t allocations = 0;
        PageLayoutEnd end = PageLayoutEnd::Finished, budgetEnd = PageLayoutEnd::Finished;
        std::thread([&] {
            const int64_t before = inUse();
            budgetEnd = PageLayoutBudget::within(c.budget, nullptr, [&] {
                const HtmlParse parse(kGumboDefaultOptions, page);
                EXPECT_EQ(parse.output(), nullptr);
                end = parse.end();
            }, &peak);
            allocations = HtmlParse::allocationsOnThisThread();
            left = inUse() - before;
        }).join();
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(budgetEnd, c.budgetEnd);
        // Besides a few bytes of the thread's own, and the allocator's rounding of the last block.
        EXPECT_LE(peak, c.mostBytes + (16 << 10));
        EXPECT_GT(allocations, 1'000u);
        // All of it back; what the C library keeps aside for the thread is some kilobytes.
        EXPECT_LE(left, 256 << 10);
    }
}

// A page no longer wanted (its task dropped, the program ending) stops its parse at the parser's
// next allocation: none is made after the flag was set.
TEST(HtmlParseTest, AParseNoLongerWantedStopsAtTheParsersNextAllocation)
{
    const std::string page = webtest::reopeningPage(400, 1'000);
    std::atomic<bool> stop{false};
    // The budget reads its clock now and then as the parser allocates: a reading past the first
    // few sets the page's flag, inside the parse.
    StoppingClock clock(stop, 3);
    PageLayoutLimits limits = PageLayoutLimits::unbounded();
    limits.maxMicros = 1'000'000'000;
    limits.clock = &clock;
    PageLayoutEnd end = PageLayoutEnd::Finished;
    uint64_t allocations = 0;
    EXPECT_EQ(PageLayoutBudget::within(limits, &stop, [&] {
                  const HtmlParse parse(kGumboDefaultOptions, page);
                  EXPECT_EQ(parse.output(), nullptr);
                  end = parse.end();
                  allocations = HtmlParse::allocationsOnThisThread();
              }),
              PageLayoutEnd::Stopped);
    EXPECT_EQ(end, PageLayoutEnd::Stopped);
    ASSERT_GT(clock.allocationsAtStop(), 0u);
    EXPECT_LE(allocations - clock.allocationsAtStop(), 1u);
}

// The document model's read of such a page ends with the parse, the overrun thrown to whoever
// reads it (the web view's reading fails its load); a fragment of it given to innerHTML is refused
// and leaves the element as it was.
TEST(HtmlParseTest, TheDocumentsReadOfAnAmplifyingPageEndsWithTheParse)
{
    const std::string page = webtest::reopeningPage(400, 1'000);
    EXPECT_THROW(PageDocument::parse(page), PageLayoutOverrun);
    std::unique_ptr<PageDocument> document = PageDocument::parse("<div id=t><p>kept</p></div>");
    PageNode* target = document->elementById("t");
    ASSERT_NE(target, nullptr);
    const size_t nodes = document->nodeCount();
    EXPECT_FALSE(document->setInnerHtml(*target, page));
    EXPECT_EQ(document->innerHtml(*target), "<p>kept</p>");
    EXPECT_EQ(document->nodeCount(), nodes);
}

} // namespace
} // namespace platform::ui
