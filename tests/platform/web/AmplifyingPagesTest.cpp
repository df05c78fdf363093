// Pages and script strings that make the HTML parser build far more elements than they have tags:
// formatting elements left open are reopened in every paragraph, list item, cell or fostered
// row after them (400 of them in each of 5,000 paragraphs make two million elements of 24 KB),
// with misnested tables and formatting, templates, nested lists and selects around them. The
// web view's invariant, as the dashboard meets it: whatever a page or a script's string makes the
// parser do, it costs what a plain page costs plus the page's bound (in processor time and in
// memory, as the kernel counts them for the process), none of it on the frames' thread beyond a
// script's own time, and Back leaves a page still being read within two frames, its reading
// stopping there. Checked over the corpus in amplifying/ and the inputs a generator grows from
// it, keeping those that make the most elements a byte as the parser itself counts them.
// RAVELMOOR_WEB_EXHAUSTIVE=1 grows the corpus for longer and reads each input at two sizes;
// RAVELMOOR_WEB_AMPLIFIERS=DIR writes the inputs grown there, for the corpus.
#include "AmplifyingPages.h"
#include "WebViewTestSupport.h"

#include "ui/web/HtmlParse.h"
#include "ui/web/NestingGuard.h"
#include "ui/web/PageDocument.h"
#include "ui/web/PageLayout.h"
#include "ui/web/PageLayoutBudget.h"
#include "ui/web/PageLayoutRunner.h"

#include <gumbo.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace webtest {
namespace {

using platform::ui::HtmlParse;
using platform::ui::PageDocument;
using platform::ui::PageLayout;
using platform::ui::PageLayoutLimits;
using platform::ui::PageLayoutRunner;

bool exhaustive()
{
    const char* value = std::getenv("RAVELMOOR_WEB_EXHAUSTIVE");
    return value != nullptr && *value != 0 && std::string(value) != "0";
}

// ---- What the kernel counts ----

int64_t microsOf(const timeval& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_usec;
}

// The process's processor time, every thread's.
int64_t processorMicros()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return microsOf(usage.ru_utime) + microsOf(usage.ru_stime);
}

// The calling thread's (the frames').
int64_t threadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1'000;
}

int64_t statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size()));
    return -1;
}

// The bytes the C library holds allocated; 0 in a sanitizer's build, whose allocator it does not
// count.
int64_t inUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// The process's peak resident size starts again from what it holds now.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

struct Cost {
    int64_t processorMicros = 0;  // the process's, every thread
    int64_t frameMicros = 0;      // the frames' thread's
    int64_t memoryKilobytes = 0;  // the peak resident size beyond what was resident before
};

class Meter {
public:
    Meter()
    {
        EXPECT_TRUE(resetPeak()) << "the kernel's peak resident size cannot be reset";
        m_nResident = statusKilobytes("VmRSS:");
        m_nProcessor = processorMicros();
        m_nFrame = threadMicros();
    }
    Cost cost() const
    {
        return {processorMicros() - m_nProcessor, threadMicros() - m_nFrame, statusKilobytes("VmHWM:") - m_nResident};
    }

private:
    int64_t m_nResident;
    int64_t m_nProcessor;
    int64_t m_nFrame;
};

std::string describe(const Cost& cost)
{
    return std::to_string(cost.processorMicros / 1000) + " ms of the processor (" + std::to_string(cost.frameMicros / 1000) +
           " ms on the frames' thread), " + std::to_string(cost.memoryKilobytes / 1024) + " MB";
}

// ---- The inputs ----

struct Input {
    std::string name;
    std::string html;
};

std::vector<Input> corpus()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(RAVELMOOR_TEST_DIR) + "/amplifying"))
        if (entry.path().extension() == ".html")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Input> inputs;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        inputs.push_back({file.stem().string(), text.str()});
    }
    return inputs;
}

// The nodes of the parser's own tree.
size_t nodesBelow(const GumboNode* node)
{
    size_t count = 0;
    std::vector<const GumboNode*> todo{node};
    while (!todo.empty()) {
        const GumboNode* at = todo.back();
        todo.pop_back();
        ++count;
        const GumboVector* children = at->type == GUMBO_NODE_DOCUMENT ? &at->v.document.children
                                      : at->type == GUMBO_NODE_ELEMENT || at->type == GUMBO_NODE_TEMPLATE
                                          ? &at->v.element.children
                                          : nullptr;
        for (unsigned i = 0; children != nullptr && i < children->length; ++i)
            todo.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    return count;
}

// The elements and texts the parser makes of the HTML a byte, as the web view hands it the page
// (its nesting bounded), counted in the parser's own tree, made without any bound of ours: the
// oracle the generator grows its inputs by. Kept small, a parse of it stays small.
double elementsPerByte(const std::string& html)
{
    const std::optional<std::string> guarded = platform::ui::boundNesting(html, PageDocument::kMaxDepth - 5);
    const std::string& source = guarded ? *guarded : html;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, source.data(), source.size());
    const size_t nodes = nodesBelow(output->document);
    gumbo_destroy_output(&options, output);
    return static_cast<double>(nodes) / static_cast<double>(std::max<size_t>(1, html.size()));
}

// Grows inputs that make the parser amplify from the corpus: random edits with a fixed seed (a
// piece of markup put in at a tag, a run of tags repeated or cut out), an edit kept when it
// makes more elements a byte than the poorest input kept.
class AmplifierGenerator {
public:
    static constexpr size_t kMaxBytes = 2048;

    explicit AmplifierGenerator(const std::vector<Input>& seeds)
    {
        for (const Input& seed : seeds)
            if (seed.html.size() <= kMaxBytes)
                m_kept.push_back({seed.html, elementsPerByte(seed.html)});
    }

    void grow(int rounds, size_t keep)
    {
        for (int round = 0; round < rounds && !m_kept.empty(); ++round) {
            std::string html = m_kept[pick(m_kept.size())].html;
            const int edits = 1 + static_cast<int>(pick(3));
            for (int i = 0; i < edits; ++i)
                edit(html);
            if (html.size() > kMaxBytes || html.empty())
                continue;
            if (std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.html == html; }))
                continue;
            const double score = elementsPerByte(html);
            if (m_kept.size() < keep) {
                m_kept.push_back({html, score});
                continue;
            }
            const auto poorest = std::min_element(m_kept.begin(), m_kept.end(),
                                                  [](const Kept& a, const Kept& b) { return a.score < b.score; });
            if (score > poorest->score)
                *poorest = {html, score};
        }
        std::sort(m_kept.begin(), m_kept.end(), [](const Kept& a, const Kept& b) { return a.score > b.score; });
    }

    // The best count inputs, the best first.
    std::vector<Input> best(size_t count) const
    {
        std::vector<Input> inputs;
        for (size_t i = 0; i < std::min(count, m_kept.size()); ++i) {
            char score[32];
            std::snprintf(score, sizeof score, "%.1f", m_kept[i].score);
            inputs.push_back({"grown-" + std::to_string(i + 1) + " (" + score + " a byte)", m_kept[i].html});
        }
        return inputs;
    }

private:
    struct Kept {
        std::string html;
        double score;
    };

    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

    // Where tags start, and the end.
    static std::vector<size_t> tagStarts(const std::string& html)
    {
        std::vector<size_t> starts;
        for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1))
            starts.push_back(at);
        starts.push_back(html.size());
        return starts;
    }

    void edit(std::string& html)
    {
        static const char* const kPieces[] = {
            "<b id=#>", "<i class=#>", "<a href=#>", "<font color=#>", "<em title=#>", "<s id=#>", "<u id=#>",
            "<nobr>", "<p>", "<p>x", "x", "<li>x", "<dd>x", "<tr>x", "<td>x", "<table>", "</table>", "<caption>",
            "<tbody>", "<template>", "</template>", "<select><option>x", "</select>", "<ul><li>", "</ul>", "<ol>",
            "<dl><dt>", "<div>x</div>", "<button>x</button>", "</b>", "</a>", "</p>", "<h1>x</h1>", "<hr>",
            "<svg><b>", "</svg>", "<marquee>", "</marquee>", "<object>", "<form>", "<table><td><p>",
        };
        const std::vector<size_t> starts = tagStarts(html);
        switch (pick(4)) {
        case 0:
        case 1: {
            std::string piece = kPieces[pick(std::size(kPieces))];
            if (const size_t hash = piece.find('#'); hash != std::string::npos)
                piece.replace(hash, 1, std::to_string(m_nNextId++));
            html.insert(starts[pick(starts.size())], piece);
            break;
        }
        case 2: {
            const size_t a = starts[pick(starts.size())], b = starts[pick(starts.size())];
            if (a < b)
                html.insert(b, html.substr(a, b - a));
            break;
        }
        default: {
            const size_t a = starts[pick(starts.size())], b = starts[pick(starts.size())];
            if (a < b && b - a < html.size() / 4)
                html.erase(a, b - a);
            break;
        }
        }
    }

    std::vector<Kept> m_kept;
    std::mt19937 m_random{20'240'611};
    int m_nNextId = 1'000;
};

// The inputs of the property: the corpus and what the generator grew from it.
std::vector<Input> inputs()
{
    std::vector<Input> all = corpus();
    AmplifierGenerator generator(all);
    generator.grow(exhaustive() ? 6'000 : 120, 16);
    const std::vector<Input> grown = generator.best(exhaustive() ? 16 : 4);
    if (const char* folder = std::getenv("RAVELMOOR_WEB_AMPLIFIERS"); folder != nullptr && *folder != 0) {
        for (size_t i = 0; i < grown.size(); ++i)
            std::ofstream(std::string(folder) + "/grown-" + std::to_string(i + 1) + ".html", std::ios::binary) << grown[i].html;
    }
    all.insert(all.end(), grown.begin(), grown.end());
    return all;
}

// The input repeated up to bytes (what it leaves open stays open for the next copy).
std::string grownTo(const std::string& html, size_t bytes)
{
    std::string out;
    while (out.size() + html.size() <= bytes)
        out += html;
    return out.empty() ? html : out;
}

// A JavaScript string literal of the text (its '<' written as an escape, so that no end tag of
// the script is read in it).
std::string jsString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '<' || u < 0x20 || u >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            out += escape;
        } else
            out += c;
    }
    return out + "\"";
}

// A page whose script gives the string to an element's innerHTML: its title "Set" when that
// went through, else the error's name.
std::string innerHtmlPage(const std::string& fragment)
{
    return "<title>Script</title><body><div id=\"target\"></div><script>var s = " + jsString(fragment) +
           "; try { target.innerHTML = s; document.title = 'Set'; } catch (e) { document.title = e.name; }</script></body>";
}

const char* const kPlainPage = "<title>Plain</title><body><h1>Plain</h1><p>A plain page with <b>a few</b> words.</p></body>";
const char* const kPlainFragment = "<h1>Plain</h1><p>A plain fragment with <b>a few</b> words.</p>";

std::string titledRedBox(const char* title)
{
    return std::string("<title>") + title +
           "</title><body style=\"margin:0\"><div style=\"width:100px;height:100px;background:#ff0000\"></div></body>";
}

// The process's layout threads, with the work under way counted (the test knows when a page's
// reading or layout has ended, dropped or not) and its processor time read on its own thread's
// clock.
class CountingRunner final : public PageLayoutRunner {
public:
    void start(std::function<void()> work) override
    {
        m_pState->nRunning.fetch_add(1);
        PageLayoutRunner::shared()->start([state = m_pState, work = std::move(work)]() mutable {
            auto running = std::make_shared<Work>();
            running->thread = pthread_self();
            {
                std::lock_guard lock(state->mutex);
                state->running.push_back(running);
            }
            work();
            work = nullptr;
            running->nEndMicros = threadMicros();
            {
                std::lock_guard lock(state->mutex);
                state->running.erase(std::find(state->running.begin(), state->running.end(), running));
            }
            state->nRunning.fetch_sub(1);
        });
    }
    int running() const { return m_pState->nRunning.load(); }

    struct Work {
        pthread_t thread{};
        std::atomic<int64_t> nEndMicros{-1};  // its thread's processor time when it ended
    };
    // The work running now, each with its thread's processor time so far.
    std::vector<std::pair<std::shared_ptr<Work>, int64_t>> mark() const
    {
        std::vector<std::pair<std::shared_ptr<Work>, int64_t>> marks;
        std::lock_guard lock(m_pState->mutex);
        for (const auto& work : m_pState->running) {
            clockid_t clock{};
            timespec t{};
            if (pthread_getcpuclockid(work->thread, &clock) == 0 && clock_gettime(clock, &t) == 0)
                marks.emplace_back(work, static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1'000);
        }
        return marks;
    }
    // The processor time the work marked spent from the mark to its end (once it ended).
    static int64_t spentSince(const std::vector<std::pair<std::shared_ptr<Work>, int64_t>>& marks)
    {
        int64_t spent = 0;
        for (const auto& [work, at] : marks)
            spent += std::max<int64_t>(0, work->nEndMicros.load() - at);
        return spent;
    }

private:
    struct State {
        std::atomic<int> nRunning{0};
        std::mutex mutex;
        std::vector<std::shared_ptr<Work>> running;
    };
    std::shared_ptr<State> m_pState = std::make_shared<State>();
};

// Processor time on the frames' thread a frame may take: a thirtieth of a second, some times more
// in a sanitizer's build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t kFrameMicros = 8 * 33'333;
#else
constexpr int64_t kFrameMicros = 33'333;
#endif

class AmplifyingPagesTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        // The process's bound, in the page's own work (not in real time, which a loaded machine
        // spends for it).
        m_bound.maxWallMicros = 0;
        PageLayout::setDefaultLimits(m_bound);
        m_view->setLayoutRunner(m_runner);
    }

    Rgba shown(int x, int y) { return pixel(*m_view->snapshot(), x, y); }

    // Waits (in real time, a safety net only) until no work of the view's is under way on the
    // layout threads, dropped or not.
    void awaitIdle()
    {
        EXPECT_TRUE(testing_support::waitUntil([this] { return m_runner->running() == 0; },
                                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }));
    }

    // Loads the page in frames as the dashboard shows it (each frame taking what the layout
    // threads made by then) until its load ended and it shows as it is; what that cost.
    Cost load(const std::string& html, const std::string& url)
    {
        awaitIdle();
        FrameLoop frames;
        m_recorder.clear();
        const Meter meter;
        m_view->loadHTMLString(html, url);
        for (int frame = 0; frame < 60 && !(m_recorder.ended() && settled(*m_view)); ++frame)
            frames.frame();
        EXPECT_TRUE(m_recorder.ended()) << events();
        awaitIdle();
        return meter.cost();
    }

    PageLayoutLimits m_bound;
    std::shared_ptr<CountingRunner> m_runner = std::make_shared<CountingRunner>();
};

// The property over the corpus and what the generator grew from it, each input read as a page and
// given to a script's innerHTML: it costs the process what the plain page costs, plus the page's
// bound in memory and in processor time (and the time to give back what it made); the page is not
// read on the frames' thread, and the string costs that thread the script's time (a frame's) and
// two frames at most beyond the plain string.
TEST_F(AmplifyingPagesTest, EachCostsWhatAPlainPageCostsPlusItsBound)
{
    const Cost plainPage = load(kPlainPage, "http://127.0.0.1:9/plain");
    ASSERT_EQ(m_recorder.m_nFinished, 1) << events();
    const Cost plainScript = load(innerHtmlPage(kPlainFragment), "http://127.0.0.1:9/plain-script");
    ASSERT_EQ(m_view->title(), "Set");
    const int64_t boundKilobytes = m_bound.maxBytes / 1024;
    // In processor time, the bound for what a page makes and as much again for giving it back
    // (freeing is quicker than making): what the page before made goes while the next is read.
    const int64_t boundMicros = 2 * m_bound.maxMicros;
    std::vector<size_t> sizes{24u << 10};
    if (exhaustive())
        sizes.push_back(HtmlWebView::kMaxPageBytes);
    for (const Input& input : inputs()) {
        for (const size_t size : sizes) {
            const std::string html = grownTo(input.html, size);
            SCOPED_TRACE(input.name + ", " + std::to_string(html.size()) + " bytes");
            const uint64_t readInFrames = PageDocument::mainThreadBytes();
            const Cost page = load(html, "http://127.0.0.1:9/amplifying");
            EXPECT_LE(page.processorMicros, plainPage.processorMicros + boundMicros) << describe(page);
            EXPECT_LE(page.memoryKilobytes, plainPage.memoryKilobytes + boundKilobytes) << describe(page);
            EXPECT_EQ(PageDocument::mainThreadBytes(), readInFrames) << "read on the frames' thread";
            if (html.size() > PageDocument::kMaxFragmentBytes)
                continue;
            const Cost script = load(innerHtmlPage(html), "http://127.0.0.1:9/amplifying-script");
            EXPECT_LE(script.processorMicros, plainScript.processorMicros + boundMicros) << describe(script);
            EXPECT_LE(script.memoryKilobytes, plainScript.memoryKilobytes + boundKilobytes) << describe(script);
            EXPECT_LE(script.frameMicros, plainScript.frameMicros + HtmlWebView::kDefaultScriptBudget + 2 * kFrameMicros)
                << describe(script);
        }
    }
}

// A page of 7.9 KB whose paragraphs each reopen 400 elements (400,000 elements in all) is read
// off the frames' thread as every page is: the frames' thread spends on it no more than on the
// plain page, and a frame beside; its reading ends with the page's bound, the load told failed.
TEST_F(AmplifyingPagesTest, ASmallPageIsReadOffTheFramesThread)
{
    const std::string small = reopeningPage(400, 1'000);
    ASSERT_LT(small.size(), 8u << 10);
    const Cost plain = load(kPlainPage, "http://127.0.0.1:9/plain");
    const uint64_t readInFrames = PageDocument::mainThreadBytes();
    const Cost cost = load(small, "http://127.0.0.1:9/small");
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{"ask http://127.0.0.1:9/small 5", "start", "fail WebKitErrorDomain 101"}));
    EXPECT_LE(cost.frameMicros, plain.frameMicros + kFrameMicros) << describe(cost);
    EXPECT_LE(cost.processorMicros, plain.processorMicros + m_bound.maxMicros) << describe(cost);
    EXPECT_EQ(PageDocument::mainThreadBytes(), readInFrames);
}

// A script's innerHTML of 24 KB, 5,401 tags (within the tags and bytes a fragment may have) whose
// paragraphs reopen 400 elements each: the elements the parser makes are counted as they are
// made, and its reading stops where the script's time (a frame's) ends, the element left as it
// was and the run ended; the frames' thread spends the script's time and two frames at most
// beyond the plain string's, and the process's memory grows by no more than the parser's share of
// the string.
TEST_F(AmplifyingPagesTest, AScriptsInnerHtmlStopsWithinTheScriptsTime)
{
    const std::string fragment = reopeningPage(400, 5'000);
    ASSERT_EQ(std::count(fragment.begin(), fragment.end(), '<'), 5'401);
    ASSERT_LT(fragment.size(), PageDocument::kMaxFragmentBytes);
    const Cost plain = load(innerHtmlPage(kPlainFragment), "http://127.0.0.1:9/plain-script");
    ASSERT_EQ(m_view->title(), "Set");
    const Cost cost = load(innerHtmlPage(fragment), "http://127.0.0.1:9/script");
    // The run ends where its time did, the element left as it was.
    EXPECT_EQ(m_view->title(), "Script");
    ASSERT_FALSE(m_view->scriptLog().empty());
    EXPECT_NE(m_view->scriptLog().back().find("(time limit)"), std::string::npos) << m_view->scriptLog().back();
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("target.childNodes.length"), "0");
    EXPECT_LE(cost.frameMicros, plain.frameMicros + HtmlWebView::kDefaultScriptBudget + 2 * kFrameMicros) << describe(cost);
    const int64_t share = HtmlParse::kTreeBaseBytes + HtmlParse::kTreeBytesPerByte * static_cast<int64_t>(fragment.size());
    EXPECT_LE(cost.memoryKilobytes, plain.memoryKilobytes + share / 1024) << describe(cost);
}

// Back, given while the parser reads a page that makes it reopen hundreds of elements in each
// paragraph or list item, shows the page before the one shown within two frames (frames that wait
// for the layout threads as the dashboard's do); the reading left stops there: what it spends
// after Back (its end, its tree given back), on its thread's clock, is a small part of a page's
// bound.
TEST_F(AmplifyingPagesTest, BackLeavesAPageBeingReadWithinTwoFramesAndItsReadingStops)
{
    const auto listItems = [] {
        for (const Input& input : corpus())
            if (input.name == "formatting-reopened-in-list-items")
                return grownTo(input.html, 24u << 10);
        ADD_FAILURE() << "no list items in the corpus";
        return std::string();
    };
    struct Case {
        const char* name;
        std::string html;
    };
    const Case cases[] = {{"24 KB of paragraphs", reopeningPage(400, 5'000)},
                          {"64 KB of paragraphs", reopeningPage(500, 15'000)},
                          {"24 KB of list items", listItems()}};
    load(titledRedBox("Before"), "http://127.0.0.1:9/before");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(titledRedBox("Shown"), "http://127.0.0.1:9/shown");
        ASSERT_EQ(m_view->title(), "Shown");
        FrameLoop frames;
        m_recorder.clear();
        const int64_t held = inUseBytes();
        m_view->loadHTMLString(c.html, "http://127.0.0.1:9/amplifying");
        frames.frameAsItComes();  // its reading under way, not waited for
        // Well inside the parser: its tree holds 4 MB (nothing else of the reading holds that
        // much). A sanitizer's allocator is not counted: Back then comes once the reading runs.
        testing_support::waitUntil(
            [this, held] { return m_runner->mark().size() == 1 && (held == 0 || inUseBytes() - held >= (4 << 20)); },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, std::chrono::seconds(10));
        const auto reading = m_runner->mark();
        ASSERT_EQ(reading.size(), 1u) << "the reading under way";
        m_view->goBack();
        frames.frame();
        frames.frame();
        EXPECT_EQ(m_view->title(), "Before");
        EXPECT_FALSE(m_view->isLoading());
        EXPECT_FALSE(m_view->isLayingOut());
        EXPECT_TRUE(near(shown(50, 50), kRedPixel()));
        awaitIdle();
        const int64_t after = CountingRunner::spentSince(reading);
        EXPECT_LE(after, m_bound.maxMicros / 10) << after / 1000 << " ms of the processor after Back";
    }
}

} // namespace
} // namespace webtest
