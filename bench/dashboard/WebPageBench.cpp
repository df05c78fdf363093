// Loading the web view's pages of growing size and depth: the page read into the document model
// and laid out by the layout engine at the dashboard's width (what a page's load costs the
// layout threads), and laid out again after a change (frame_share: that time in frames). Each reports vs_parser, its time against the peer
// timed in the same run: the HTML parser alone over a plain page of the same bytes (paragraphs
// side by side), which grows linearly; a steady ratio as the pages grow is a linear cost. Also
// bytes, elements (the document's nodes) and depth (how deep the parser's own tree nested).
// The web view lays pages out on threads of its own: frames/ shows what the frame's thread still
// pays, frame by frame at 30 frames a second, while a large page loads and is laid out (and while
// a page changing every 16 ms is laid out again and again), against the same page's layout timed
// whole on one thread in the same run (what a frame cost when pages were laid out in it).
#include "runloop/RunLoop.h"
#include "ui/web/HtmlParse.h"
#include "ui/web/HtmlWebView.h"
#include "ui/web/PageDocument.h"
#include "ui/web/PageLayout.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::ui::PageDocument;
using platform::ui::PageLayout;

std::string deepDivs(int n)
{
    std::string html;
    for (int i = 0; i < n; ++i)
        html += "<div>";
    return html + "deep";
}

std::string deepLists(int n)
{
    std::string html;
    for (int i = 0; i < n; ++i)
        html += "<ul><li>";
    return html + "deep";
}

std::string paragraphs(int n)
{
    std::string html = "<html><body>";
    for (int i = 0; i < n; ++i)
        html += "<p>Paragraph " + std::to_string(i) + " of a long page, with words enough to fill a few lines of the "
                "dashboard's narrow screen when it is laid out.</p>\n";
    return html + "</body></html>";
}

std::string rows(int n)
{
    std::string html = "<html><head><style>.row { height: 20px } .n { color: #c00 }</style></head><body>";
    for (int i = 0; i < n; ++i)
        html += "<div class=\"row\">Row " + std::to_string(i) + " <span class=\"n\">0</span></div>";
    return html + "</body></html>";
}

// A plain page of the same length: the parser's own linear time over it.
double parserMillis(size_t bytes)
{
    std::string plain;
    while (plain.size() < bytes)
        plain += "<p>plain words of a paragraph</p>";
    plain.resize(bytes);
    constexpr int kRuns = 3;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, plain.data(), plain.size());
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

using PageMaker = std::string (*)(int);

void load(benchmark::State& state, PageMaker make)
{
    const std::string html = make(static_cast<int>(state.range(0)));
    const double peer = parserMillis(html.size());
    double total = 0;
    size_t elements = 0;
    int depth = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<PageDocument> document = PageDocument::parse(html);
        PageLayout layout([](const std::string&) { return platform::Ref<platform::ui::Image>(); });
        layout.layout(document->html(true), "about:blank", 320, 480);
        benchmark::DoNotOptimize(layout.contentSize());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        elements = document->nodeCount();
        depth = document->parsedDepth();
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["vs_parser"] = peer > 0 ? mean / peer : 0.0;
    state.counters["bytes"] = static_cast<double>(html.size());
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["depth"] = depth;
}

// One counter's text changed, the page laid out again.
void relayout(benchmark::State& state)
{
    const std::string html = rows(static_cast<int>(state.range(0)));
    const double peer = parserMillis(html.size());
    std::unique_ptr<PageDocument> document = PageDocument::parse(html);
    PageLayout layout([](const std::string&) { return platform::Ref<platform::ui::Image>(); });
    layout.layout(document->html(true), "about:blank", 320, 480);
    platform::ui::PageNode* counter = document->elementsByTag("span").front();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        document->setTextContent(*counter, std::to_string(++n));
        const auto start = std::chrono::steady_clock::now();
        layout.layout(document->html(true), "about:blank", 320, 480);
        benchmark::DoNotOptimize(layout.contentSize());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["vs_parser"] = peer > 0 ? mean / peer : 0.0;
    state.counters["bytes"] = static_cast<double>(html.size());
    state.counters["frame_share"] = mean / (1000.0 / 30.0);
}

// Rows whose first counter changes every 16 ms; the script first, as a page at the cap is cut.
std::string animatedRows(int n)
{
    std::string html = rows(n);
    html.insert(html.find("<body>") + 6,
                "<script>var k = 0; setInterval(function () { document.getElementsByTagName('span')[0].textContent = ++k; }, 16);"
                "</script>");
    return html;
}

// Frames at 30 a second on the frame's thread (each a pass of its run loop) from the page's load
// until its first layout has come, then for a second more (an animated page is laid out again
// all along): the longest frame and the mean, against the page's layout timed whole.
void frames(benchmark::State& state, PageMaker make)
{
    using Clock = std::chrono::steady_clock;
    const std::string html = make(static_cast<int>(state.range(0)));
    double whole = 0;
    {
        std::unique_ptr<PageDocument> document =
            PageDocument::parse(std::string_view(html).substr(0, platform::ui::HtmlWebView::kMaxPageBytes));
        PageLayout layout([](const std::string&) { return platform::Ref<platform::ui::Image>(); });
        const auto start = Clock::now();
        layout.layout(document->html(true), "about:blank", 320, 480);
        whole = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    platform::RunLoop& loop = platform::RunLoop::current();
    double longest = 0, sum = 0, firstLayout = 0;
    int64_t count = 0;
    for (auto _ : state) {
        auto view = platform::makeRef<platform::ui::HtmlWebView>();
        view->setFrame({{0, 0}, {320, 480}});
        view->loadHTMLString(html, "");
        const uint64_t work = view->layoutWork();
        uint64_t first = 0;  // the nodes of the load's layout
        const auto start = Clock::now();
        auto end = Clock::time_point::max();
        for (auto frame = start; frame < end; frame += std::chrono::microseconds(1'000'000 / 30)) {
            std::this_thread::sleep_until(frame);
            const auto begin = Clock::now();
            loop.pump();
            const double spent = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            longest = std::max(longest, spent);
            sum += spent;
            ++count;
            // The first layout came: nothing is left to lay out, or (a page changing all along)
            // the next one started.
            const uint64_t done = view->layoutWork() - work;
            if (first == 0)
                first = done;
            if (end == Clock::time_point::max() && first > 0 && (!view->isLayingOut() || done > first)) {
                firstLayout += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                end = Clock::now() + std::chrono::seconds(1);
            }
        }
        view = nullptr;
        platform::ui::HtmlWebView::awaitLayouts(60'000'000);
        loop.pump();
    }
    state.counters["longest_ms"] = longest;
    state.counters["mean_ms"] = count > 0 ? sum / static_cast<double>(count) : 0.0;
    state.counters["first_layout_ms"] = firstLayout / static_cast<double>(state.iterations());
    state.counters["whole_layout_ms"] = whole;
    state.counters["vs_whole_layout"] = whole > 0 ? longest / whole : 0.0;
}

// An article of about 200 KB: headings, paragraphs with links and emphasis, lists, quotes and a
// table every few sections, styled by a sheet of ordinary rules.
std::string article()
{
    std::string html = "<html><head><title>Article</title><style>body { font-family: sans-serif; margin: 6px }"
                       " h2 { color: #333; border-bottom: 1px solid #ccc } p.lead { font-size: 1.1em }"
                       " .note { background: #ffd; padding: 4px } td, th { padding: 2px 4px } a:hover { color: red }"
                       " ul li { margin: 2px 0 } blockquote p { font-style: italic }</style></head><body>";
    for (int section = 0; html.size() < 200'000; ++section) {
        html += "<h2 id=\"s" + std::to_string(section) + "\">Section " + std::to_string(section) + "</h2>";
        html += "<p class=\"lead\">The opening of section " + std::to_string(section) +
                ", with <a href=\"#s0\">a link back</a> and <em>a few words</em> in <strong>emphasis</strong>.</p>";
        for (int p = 0; p < 4; ++p)
            html += "<p>Paragraph " + std::to_string(p) + " tells of towers and the paths beside them, of guilds that "
                    "hold the slots and of waves that walk the roads, at a length that fills several lines of the "
                    "dashboard's narrow screen. <span class=\"note\">A note.</span></p>";
        html += "<ul><li>One point</li><li>Another, <a href=\"#\">linked</a></li><li>A third</li></ul>";
        if (section % 3 == 0)
            html += "<blockquote><p>A quotation set apart.</p></blockquote><table><tr><th>Map</th><th>Score</th></tr>"
                    "<tr><td>Helegom</td><td>1200</td></tr><tr><td>Morvath</td><td>900</td></tr></table>";
    }
    return html + "</body></html>";
}

// The pages of the bound's run: the web view's test pages, each by its name, and the article.
std::vector<std::pair<std::string, std::string>> ordinaryPages()
{
    std::vector<std::pair<std::string, std::string>> pages;
    const std::filesystem::path folder = std::filesystem::path(RAVELMOOR_SOURCE_DIR) / "tests/platform/web/pages";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".html")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        pages.emplace_back(file.stem().string(), text.str());
    }
    pages.emplace_back("article-200k", article());
    return pages;
}

// Times every page both ways in turns, the way that goes first alternating so that neither always
// finds the caches warm: the times summed, of the first way (timed(html, true)) and the second.
template <class Timed>
std::pair<double, double> inTurns(benchmark::State& state, const std::vector<std::string>& pages, const Timed& timed)
{
    double first = 0, second = 0;
    int turn = 0;
    for (auto _ : state) {
        const bool bFirstFirst = (turn++ % 2) == 0;
        for (const std::string& html : pages) {
            if (bFirstFirst) {
                first += timed(html, true);
                second += timed(html, false);
            } else {
                second += timed(html, false);
                first += timed(html, true);
            }
        }
    }
    return {first, second};
}

// Every page laid out within the limits and without a budget, in turns; times summed per kind.
void bound(benchmark::State& state, bool bArticle)
{
    std::vector<std::string> pages;
    for (const auto& [name, html] : ordinaryPages())
        if ((name == "article-200k") == bArticle)
            pages.push_back(PageDocument::parse(html)->html(true));
    const auto [bounded, unbounded] = inTurns(state, pages, [](const std::string& html, bool bBounded) {
        const auto start = std::chrono::steady_clock::now();
        if (bBounded) {
            platform::ui::PageLayoutRequest request;
            request.html = html;
            request.width = 320;
            request.viewportHeight = 480;
            const platform::ui::PageLayoutResult result = PageLayout::make(std::move(request));
            benchmark::DoNotOptimize(result.layout->contentSize());
        } else {
            PageLayout layout([](const std::string&) { return platform::Ref<platform::ui::Image>(); });
            layout.layout(html, "", 320, 480);
            benchmark::DoNotOptimize(layout.contentSize());
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
    const double runs = static_cast<double>(state.iterations());
    state.counters["bounded_ms"] = bounded / runs;
    state.counters["unbounded_ms"] = unbounded / runs;
    state.counters["vs_unbounded"] = unbounded > 0 ? bounded / unbounded : 0.0;
    state.counters["pages"] = static_cast<double>(pages.size());
}

// The HTML parser within its bounds (its allocations counted and tracked, HtmlParse) against the
// parser alone (vs_plain), over the test pages and the article in turns: what the bound costs
// every page's reading.
void parserBound(benchmark::State& state)
{
    std::vector<std::string> pages;
    for (const auto& [name, html] : ordinaryPages())
        pages.push_back(html);
    const auto [bounded, plain] = inTurns(state, pages, [](const std::string& html, bool bBounded) {
        const auto start = std::chrono::steady_clock::now();
        if (bBounded) {
            const platform::ui::HtmlParse parse(kGumboDefaultOptions, html);
            benchmark::DoNotOptimize(parse.output());
        } else {
            GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
            benchmark::DoNotOptimize(output);
            gumbo_destroy_output(&kGumboDefaultOptions, output);
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
    const double runs = static_cast<double>(state.iterations());
    state.counters["bounded_ms"] = bounded / runs;
    state.counters["plain_ms"] = plain / runs;
    state.counters["vs_plain"] = plain > 0 ? bounded / plain : 0.0;
}

BENCHMARK(parserBound)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bound, TestPages, false)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bound, Article200K, true)->MinTime(2.0)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(load, DeepDivs, deepDivs)->Arg(1'000)->Arg(4'000)->Arg(16'000)->Arg(64'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, DeepLists, deepLists)->Arg(1'000)->Arg(4'000)->Arg(16'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, Paragraphs, paragraphs)->Arg(100)->Arg(400)->Arg(1'600)->Arg(6'400)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, Rows, rows)->Arg(500)->Arg(2'000)->Arg(6'000)->Unit(benchmark::kMillisecond);
BENCHMARK(relayout)->Arg(500)->Arg(2'000)->Arg(6'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frames, DeepDivs, deepDivs)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frames, Paragraphs, paragraphs)->Arg(28'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frames, AnimatedRows, animatedRows)->Arg(2'000)->Arg(6'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
