// A page's layout is bounded as a whole: the spans of table cells and the computed font sizes are
// clamped as browsers clamp them, so that pages using them lay out as before in little memory;
// pages no clamp catches (a table thousands of rows by a thousand columns, style sheets whose
// selectors multiply against a deep page) end early, within the layout's memory and time,
// unwinding what the engine made; and a layout that is no longer wanted stops.
#include "clock/Clock.h"
#include "runloop/RunLoop.h"
#include "ui/web/PageDocument.h"
#include "ui/web/PageLayout.h"
#include "ui/web/PageLayoutBudget.h"
#include "ui/web/PageLayoutRunner.h"
#include "ui/web/PageTask.h"

#include "../../support/OrdinaryPages.h"
#include "../../support/ProcessorTime.h"
#include "../../support/WaitUntil.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace platform::ui {
namespace {

using testing_support::TickingClock;

// The HTML as the web view hands it to a layout: read into the document model and written out
// numbered, its CSS as the layout is given it.
std::string asLaidOut(const std::string& html)
{
    return PageDocument::parse(html)->html(true);
}

// The process's limits on memory and processor time (the tests of the bound in time set their
// own, on clocks that count steps).
PageLayoutLimits processLimits()
{
    return PageLayoutLimits();
}

PageLayoutResult layOut(const std::string& html, const PageLayoutLimits& limits = processLimits())
{
    PageLayoutRequest request;
    request.html = asLaidOut(html);
    request.width = 320;
    request.viewportHeight = 480;
    request.limits = limits;
    return PageLayout::make(std::move(request));
}

constexpr int64_t kMB = 1 << 20;

std::string nestedDivs(int depth, const std::string& inner)
{
    std::string html;
    for (int i = 0; i < depth; ++i)
        html += "<div>";
    return html + inner;
}

// Cells spanning two billion columns or rows, or many cells spanning a hundred thousand, lay out
// in a few megabytes (the spans clamped to 1,000 columns and 65,534 rows), and a cell's span
// still reaches across the columns the table has.
TEST(PageLayoutBoundTest, TableSpansAreClampedAsBrowsersClampThem)
{
    std::string manyWide = "<table><tr>";
    for (int i = 0; i < 200; ++i)
        manyWide += "<td colspan=100000>x</td>";
    manyWide += "</tr></table>";
    const struct {
        const char* name;
        std::string html;
    } cases[] = {
        {"colspan 2^31-1", "<table><tr><td colspan=2147483647>wide</td></tr></table>"},
        {"colspan past a long", "<table><tr><td colspan=99999999999999999999999>wide</td><td>b</td></tr></table>"},
        {"rowspan 2^31-1", "<table><tr><td rowspan=2147483647>tall</td><td>b</td></tr><tr><td>c</td></tr></table>"},
        {"200 cells of colspan 100000", manyWide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageLayoutResult result = layOut(c.html);
        ASSERT_EQ(result.end, PageLayoutEnd::Finished);
        EXPECT_LT(result.peakBytes, 64 * kMB);
        ASSERT_NE(result.layout, nullptr);
    }
    // A span the table holds is kept: the spanning cell is as wide as the three below it.
    const PageLayoutResult spanned = layOut(
        "<body style=\"margin:0\"><table style=\"border-spacing:0\"><tr><td id=\"a\" colspan=\" 3\" style=\"padding:0\"></td></tr>"
        "<tr><td style=\"width:50px;padding:0\"></td><td style=\"width:50px;padding:0\"></td>"
        "<td style=\"width:50px;padding:0\"></td></tr></table>");
    ASSERT_NE(spanned.layout, nullptr);
    bool bFound = false;
    for (int number = 1; number < 40 && !bFound; ++number) {
        const auto box = spanned.layout->boxOf(number);
        if (box && box->size.width >= 149 && box->size.width <= 151)
            bFound = true;
    }
    EXPECT_TRUE(bFound) << "a cell spanning the table's three columns";
}

// A style sheet of one descendant selector of thousands of parts, under the page cap, lays out
// in a few megabytes (the rule left out) while the rules beside it apply.
TEST(PageLayoutBoundTest, LongSelectorsCostTheLayoutNothing)
{
    for (const int parts : {3'000, 30'000}) {
        SCOPED_TRACE(parts);
        std::string sheet = "<style>#box{background:#00ff00}\n";
        for (int i = 0; i < parts; ++i)
            sheet += "div ";
        sheet += "{background:#ff0000}</style>";
        const PageLayoutResult result =
            layOut(sheet + "<body style=\"margin:0\"><div id=\"box\" style=\"width:40px;height:40px\"></div></body>");
        ASSERT_EQ(result.end, PageLayoutEnd::Finished);
        EXPECT_LT(result.peakBytes, 64 * kMB);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
        cairo_t* cr = cairo_create(surface);
        result.layout->draw(cr, {0, 0}, {{0, 0}, {100, 100}});
        cairo_surface_flush(surface);
        const auto* row = cairo_image_surface_get_data(surface) + 20 * cairo_image_surface_get_stride(surface);
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[20];
        EXPECT_EQ(pixel & 0xffffffu, 0x00ff00u) << std::hex << pixel;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

// Pages no clamp catches end early within the layout's limits, and what the engine had made is
// unwound: a table of 3,000 rows each a thousand columns wide ends when it holds the bytes a
// layout may; style sheets whose selectors multiply against a page nested 500 deep (each
// element tried against every chain of its ancestors) end when the layout's time is spent,
// on a clock that counts the layout's steps; an ordinary page within the same limits finishes.
TEST(PageLayoutBoundTest, PagesNoClampCatchesEndWithinTheLayoutsLimits)
{
    std::string rows = "<table>";
    for (int i = 0; i < 3'000; ++i)
        rows += "<tr><td colspan=1000>r</td></tr>";
    rows += "</table>";
    PageLayoutLimits memory;
    memory.maxBytes = 48 * kMB;
    memory.maxMicros = 0;
    const PageLayoutResult wide = layOut(rows, memory);
    EXPECT_EQ(wide.end, PageLayoutEnd::OutOfMemory);
    EXPECT_EQ(wide.layout, nullptr);
    // An allocation past the bound is refused before it is made.
    EXPECT_LE(wide.peakBytes, memory.maxBytes);

    std::string multiply = "<style>";
    for (int i = 0; i < 20; ++i)
        multiply += "p div div div div div div div div div div { color: red }\n";
    multiply += "</style>" + nestedDivs(500, "text");
    const TickingClock clock;
    PageLayoutLimits time;
    time.maxBytes = 0;
    time.maxMicros = 4'000'000;  // four thousand readings, a reading every thousand steps
    time.clock = &clock;
    const PageLayoutResult slow = layOut(multiply, time);
    EXPECT_EQ(slow.end, PageLayoutEnd::OutOfTime);
    EXPECT_EQ(slow.layout, nullptr);

    PageLayoutLimits both = time;
    both.maxBytes = 48 * kMB;
    const PageLayoutResult ordinary =
        layOut("<h1>Title</h1><p>Some <b>text</b> in a <a href=\"#\">page</a>.</p><table><tr><td>1</td><td>2</td></tr></table>"
               "<ul><li>one</li><li>two</li></ul><ol><li>first</li></ol>",
               both);
    EXPECT_EQ(ordinary.end, PageLayoutEnd::Finished);
    EXPECT_NE(ordinary.layout, nullptr);
}

// A page of words as large as the document model holds: the engine makes an element of each
// word and each space (some 290 bytes each, a gigabyte for 4 MB of text), all while it reads the
// page. Built once for the tests that read it.
const std::string& wordyPage()
{
    static const std::string page = [] {
        std::string words;
        words.reserve(1u << 20);
        while (words.size() < (1u << 20))
            words += "a ";
        return asLaidOut("<p>" + words + "</p>");
    }();
    return page;
}

// The engine's read of a page into its elements is counted and stopped as the rest of its layout
// is: a page of a megabyte of words (some 290 MB read in full) ends when the read holds the
// layout's bytes, or when its processor time is spent (on a clock that counts the read's steps),
// each within a small part of the read, the parser's tree freed; every read handed the engine's
// parser tree to the budget.
TEST(PageLayoutBoundTest, ThePagesReadIsCountedAndStopsWithinTheLimits)
{
    const TickingClock processor;
    struct Case {
        const char* name;
        PageLayoutLimits limits;
        PageLayoutEnd end;
    };
    const Case cases[] = {
        {"memory", {16 * kMB, 0, nullptr}, PageLayoutEnd::OutOfMemory},
        {"processor time", {0, 20'000, &processor}, PageLayoutEnd::OutOfTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t trees = PageLayoutBudget::treesHandedOver();
        PageLayoutRequest request;
        request.html = wordyPage();
        request.width = 320;
        request.viewportHeight = 480;
        request.limits = c.limits;
        const PageLayoutResult result = PageLayout::make(std::move(request));
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.layout, nullptr);
        // Twenty clock readings are some 20,000 allocations, a few elements each.
        EXPECT_LT(result.peakBytes, 24 * kMB);
        EXPECT_EQ(PageLayoutBudget::treesHandedOver(), trees + 1);
    }
}

// The pages of the property below: the web view's test pages and ordinary pages made to vary
// (paragraphs, rows, a table, lists, floats, nesting a few levels deep), as laid out.
testing_support::NamedPages ordinaryPages()
{
    testing_support::NamedPages pages = testing_support::webTestPages();
    for (int seed = 1; seed <= 6; ++seed) {
        std::string html = "<style>.a{color:#" + std::to_string(100 + seed * 111) + "} li{margin:" +
                           std::to_string(seed) + "px} .f{float:left;width:" + std::to_string(20 + seed * 7) +
                           "px;height:12px;background:#39c}</style><h1>Page " + std::to_string(seed) + "</h1>";
        for (int i = 0; i < 20 * seed; ++i) {
            switch ((i * 7 + seed) % 5) {
            case 0: html += "<p class=a>Paragraph " + std::to_string(i) + " with <b>bold</b> and <i>words</i> enough to wrap.</p>"; break;
            case 1: html += "<div class=f></div><div class=f></div><span>beside floats " + std::to_string(i) + "</span>"; break;
            case 2: html += "<table border=1><tr><td colspan=2>" + std::to_string(i) + "</td></tr><tr><td>a</td><td>b</td></tr></table>"; break;
            case 3: html += "<ul><li>one<ol><li>inner " + std::to_string(i) + "</li></ol></li><li>two</li></ul>"; break;
            default: html += "<div><div style=\"padding:2px;border:1px solid red\"><div>nested " + std::to_string(i) + "</div></div></div>"; break;
            }
        }
        pages.emplace_back("made-" + std::to_string(seed), html);
    }
    return pages;
}

// The page's first 320 x height drawn on white, as its pixels (ARGB).
std::vector<uint32_t> pixelsOf(PageLayout& layout, int height = 960)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    layout.draw(cr, {0, 0}, {{0, 0}, {320, static_cast<double>(height)}});
    cairo_surface_flush(surface);
    std::vector<uint32_t> pixels(static_cast<size_t>(320) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * 320],
                    cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface), 320 * 4);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixels;
}

// The bound's invariant: a page within its limits is read and laid out as without them, however
// long it waits for a processor. Every ordinary page, read into the document model and laid out
// under the process's limits on a clock whose real time runs a second ahead at every reading (a
// starved thread's), gives the document and the pixels of the same page read and laid out with no
// budget on the thread.
TEST(PageLayoutBoundTest, APageWithinTheBoundIsDrawnAsWithoutIt)
{
    const testing_support::StarvedClock starved;
    PageLayoutLimits limits = processLimits();
    limits.clock = &starved;
    for (const auto& [name, html] : ordinaryPages()) {
        SCOPED_TRACE(name);
        std::unique_ptr<PageDocument> bounded;
        ASSERT_EQ(PageLayoutBudget::within(limits, nullptr, [&] { bounded = PageDocument::parse(html); }),
                  PageLayoutEnd::Finished);
        const std::string laidOut = PageDocument::parse(html)->html(true);
        ASSERT_EQ(bounded->html(true), laidOut);
        PageLayoutRequest request;
        request.html = laidOut;
        request.width = 320;
        request.viewportHeight = 480;
        request.limits = limits;
        const PageLayoutResult result = PageLayout::make(std::move(request));
        ASSERT_EQ(result.end, PageLayoutEnd::Finished);
        PageLayout unbounded([](const std::string&) { return Ref<Image>(); });
        unbounded.layout(laidOut, "", 320, 480);
        EXPECT_EQ(result.layout->contentSize().height, unbounded.contentSize().height);
        EXPECT_TRUE(pixelsOf(*result.layout) == pixelsOf(unbounded)) << "drawn otherwise";
    }
}

// The document model's read of a page counts against the page's bound and ends with it, its
// parser's tree freed: a page nested as deep as the document goes ends when its time is spent
// (on a clock that counts its steps), a page of paragraphs when it holds the bytes the bound
// allows.
TEST(PageLayoutBoundTest, TheDocumentModelsReadEndsWithinTheBound)
{
    std::string deep, paragraphs;
    for (int i = 0; i < 8'000; ++i)
        deep += "<ul><li>";
    while (paragraphs.size() < (256u << 10))
        paragraphs += "<p>Paragraph of a long page, with <b>words</b> enough to fill a few lines.</p>\n";
    const TickingClock clock;
    const struct {
        const char* name;
        const std::string& html;
        PageLayoutLimits limits;
        PageLayoutEnd end;
    } cases[] = {
        {"deep, in time", deep, {0, 5'000, &clock}, PageLayoutEnd::OutOfTime},
        {"paragraphs, in memory", paragraphs, {1 * kMB, 0, nullptr}, PageLayoutEnd::OutOfMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PageDocument> document;
        int64_t peak = 0;
        EXPECT_EQ(PageLayoutBudget::within(c.limits, nullptr, [&] { document = PageDocument::parse(c.html); }, &peak), c.end);
        EXPECT_EQ(document, nullptr);
        EXPECT_LE(peak, 2 * kMB);
    }
}

// The largest ordinary pages the web view reads (256 KB of paragraphs, of rows, of a table) and a
// page nested as deep as the document goes lay out within the default memory with half of it to
// spare (their time is the machine's: a page nested 512 deep at the cap takes some seconds).
TEST(PageLayoutBoundTest, LargeOrdinaryPagesLayOutWellWithinTheLimits)
{
    const size_t cap = 256u << 10;
    std::string paragraphs, rows, table = "<table>", deep;
    for (int i = 0; paragraphs.size() < cap; ++i)
        paragraphs += "<p>Paragraph " + std::to_string(i) + " of a long page, with <b>words</b> enough to fill a few lines.</p>\n";
    for (int i = 0; rows.size() < cap; ++i)
        rows += "<div class=\"row\">Row " + std::to_string(i) + " <span>0</span></div>";
    for (int i = 0; table.size() < cap; ++i)
        table += "<tr><td>" + std::to_string(i) + "</td><td>cell</td><td colspan=2>wide</td></tr>";
    for (int i = 0; i < 4'000; ++i)
        deep += i % 2 == 0 ? "<div>" : "<ul><li>";
    const struct {
        const char* name;
        std::string html;
    } cases[] = {{"paragraphs", paragraphs.substr(0, cap)}, {"rows", rows.substr(0, cap)}, {"table", table.substr(0, cap)},
                 {"deep", deep}};
    PageLayoutLimits memory;
    memory.maxMicros = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageLayoutResult result = layOut(c.html, memory);
        EXPECT_EQ(result.end, PageLayoutEnd::Finished);
        EXPECT_LT(result.peakBytes, PageLayoutLimits::kDefaultMaxBytes / 2);
    }
}

// The dark pixels the page draws in its first 320 x 480.
int inkOf(PageLayout& layout)
{
    const std::vector<uint32_t> pixels = pixelsOf(layout, 480);
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t pixel) { return (pixel & 0xff) < 128; }));
}

// Font sizes in em nested deep are clamped as computed, not only as written: 28 levels of
// font-size:2em draw the text as large as 12 levels do (the largest size drawn), not a pixel
// tall from an overflowed size; one level draws it at twice the default.
TEST(PageLayoutBoundTest, NestedFontSizesAreClampedAsComputed)
{
    const auto page = [](int levels) {
        std::string html = "<body style=\"margin:0\">";
        for (int i = 0; i < levels; ++i)
            html += "<div style=\"font-size:2em\">";
        return html + "H</body>";
    };
    const auto ink = [&page](int levels) {
        const PageLayoutResult result = layOut(page(levels));
        EXPECT_EQ(result.end, PageLayoutEnd::Finished);
        return result.layout != nullptr ? inkOf(*result.layout) : 0;
    };
    const int one = ink(1);
    const int twelve = ink(12);
    const int deep = ink(28);
    EXPECT_GT(one, 50);
    EXPECT_GT(twelve, 20 * one);
    EXPECT_EQ(deep, twelve);
}

// A runner starting each work at once on a thread of its own, left to end on its own.
class ThreadRunner final : public PageLayoutRunner {
public:
    void start(std::function<void()> work) override { std::thread(std::move(work)).detach(); }
};

// A layout whose task is dropped stops at its next step, unbounded as it is: a page whose
// selectors multiply past any machine's time stops in its styles, a page of a megabyte of words
// in the engine's read of it (well before the read's 290 MB).
TEST(PageLayoutBoundTest, ALayoutNoLongerWantedStops)
{
    std::string multiply = "<style>";
    for (int i = 0; i < 20; ++i)
        multiply += "p div div div div div div div div div div div div { color: red }\n";
    multiply = asLaidOut(multiply + "</style>" + nestedDivs(500, "text"));
    const struct {
        const char* name;
        const std::string& html;
    } pages[] = {{"multiplying selectors", multiply}, {"words", wordyPage()}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const auto end = std::make_shared<std::atomic<int>>(-1);
        const auto peak = std::make_shared<std::atomic<int64_t>>(-1);
        {
            auto runner = std::make_shared<ThreadRunner>();
            FakeClock frames;
            RunLoop loop(frames);
            RunLoop* previous = RunLoop::installMain(&loop);
            auto task = std::make_unique<PageTask>(runner, [html = page.html, end, peak] {
                PageLayoutRequest request;
                request.html = html;
                request.limits = PageLayoutLimits::unbounded();
                const PageLayoutResult result = PageLayout::make(std::move(request));
                *peak = result.peakBytes;
                *end = static_cast<int>(result.end);
                return PageTask::HandOver();
            });
            ASSERT_TRUE(testing_support::waitUntil([] { return PageLayout::running() > 0; },
                                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
            task.reset();
            EXPECT_TRUE(testing_support::waitUntil([&end] { return end->load() >= 0; },
                                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }));
            RunLoop::installMain(previous);
        }
        EXPECT_EQ(end->load(), static_cast<int>(PageLayoutEnd::Stopped));
        EXPECT_LT(peak->load(), 96 * kMB);
    }
}

} // namespace
} // namespace platform::ui
