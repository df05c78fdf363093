// The web view lays its pages out off the frames' thread: frames go on and Back acts while a
// layout runs, changes made meanwhile are laid out together once it comes, a layout of a page
// left is never shown, a view may go while its layout runs, and a frame's own work stays a
// serialisation of the page at most.
#include "../../support/HeldWork.h"
#include "AmplifyingPages.h"
#include "GateRunner.h"
#include "WebViewTestSupport.h"

#include "ui/web/PageDocument.h"
#include "ui/web/PageLayout.h"
#include "ui/web/PageLayoutBudget.h"
#include "ui/web/PageLayoutRunner.h"
#include "ui/web/PageTask.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace webtest {
namespace {

using platform::ui::PageDocument;
using platform::ui::PageLayout;
using platform::ui::PageLayoutRunner;

std::string boxPage(const char* title, const char* colour)
{
    return std::string("<title>") + title + "</title><body style=\"margin:0\"><a id=\"box\" href=\"#\" style=\"display:block;"
           "width:100px;height:100px;background:" + colour + "\"></a></body>";
}

// Nested far past the document's depth: its elements past the limit stand side by side.
std::string deepPage(int depth)
{
    std::string html = "<title>Deep</title><body style=\"margin:0\">";
    for (int i = 0; i < depth; ++i)
        html += "<div>";
    return html + "<span style=\"display:inline-block;width:60px;height:60px;background:#0000ff\"></span>";
}

class WebViewLayoutTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        m_runner = std::make_shared<GateRunner>();
        m_view->setLayoutRunner(m_runner);
    }
    void TearDown() override
    {
        // The view goes first: what it left with the runner then runs and is thrown away.
        WebViewTest::TearDown();
        m_runner->runAll();
    }
    // Runs every layout held and the frame that takes them.
    void layOutHeld(FrameLoop& frames)
    {
        m_runner->runAll();
        frames.frameAsItComes();
    }
    // Runs the reading of the page asked for, held as every page's is, and the frame that shows
    // it (its layout then held).
    void readHeld(FrameLoop& frames)
    {
        ASSERT_EQ(m_runner->held(), 1u);
        m_runner->runOne(0);
        frames.frameAsItComes();
    }
    Rgba shown(int x, int y) { return pixel(*m_view->snapshot(), x, y); }

    std::shared_ptr<GateRunner> m_runner;
};

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kWhite{255, 255, 255, 255};

// While a page nested 100,000 deep (cut at the bytes the view reads) is read, and then waits for
// its layout, the frames come, doing no layout at all and writing the page out once; the page
// before is drawn and answers no tap meant for the new one; Back drops the deep page's layout and
// brings the page before in the frame after its reading, its own layout comes, and the deep
// page's layout, run after all, is never shown.
TEST_F(WebViewLayoutTest, FramesComeAndBackActsWhileALayoutRuns)
{
    FrameLoop frames;
    m_view->loadHTMLString(boxPage("Before", "#ff0000"), "http://127.0.0.1:9/before");
    readHeld(frames);
    layOutHeld(frames);
    ASSERT_EQ(m_recorder.m_nFinished, 1) << events();
    EXPECT_TRUE(near(shown(50, 50), kRed));

    m_view->loadHTMLString(deepPage(100'000), "http://127.0.0.1:9/deep");
    const uint64_t elements = PageLayout::mainThreadElements();
    const uint64_t read = PageDocument::mainThreadBytes();
    const uint64_t bytes = m_view->layoutBytes();
    for (int frame = 0; frame < 5; ++frame) {
        frames.frameAsItComes();
        EXPECT_TRUE(m_view->isLoading()) << "read on the runner, frame " << frame;
    }
    ASSERT_EQ(m_runner->held(), 1u);
    m_runner->runOne(0);
    frames.frameAsItComes();
    ASSERT_EQ(m_view->title(), "Deep");
    EXPECT_EQ(m_recorder.m_nFinished, 2) << "its load is over before its layout";
    const uint64_t written = m_view->layoutBytes() - bytes;
    // Each element written out with its number: some six times the bytes of a bare <div>.
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, 8 * HtmlWebView::kMaxPageBytes);
    m_recorder.clear();
    for (int frame = 0; frame < 10; ++frame) {
        frames.frameAsItComes();
        EXPECT_TRUE(m_view->isLayingOut());
        EXPECT_EQ(m_view->layoutBytes() - bytes, written) << "written out once, frame " << frame;
        EXPECT_TRUE(near(shown(50, 50), kRed)) << "the page before still shows, frame " << frame;
        m_view->tap({50, 50});
    }
    EXPECT_TRUE(m_recorder.m_events.empty()) << events();
    EXPECT_EQ(PageLayout::mainThreadElements(), elements) << "no element laid out in a frame";
    EXPECT_EQ(PageDocument::mainThreadBytes(), read) << "nor read";

    m_view->goBack();
    frames.frameAsItComes();
    EXPECT_EQ(m_view->title(), "Deep") << "the page before being read";
    // The deep page's layout, dropped, and the page before's reading.
    ASSERT_EQ(m_runner->held(), 2u);
    m_runner->runOne(1);
    frames.frameAsItComes();
    EXPECT_EQ(m_view->title(), "Before");
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{"ask http://127.0.0.1:9/before 2", "start", "finish"}));
    // The deep page's layout and the page before's, run in that order: only the latter shows.
    ASSERT_EQ(m_runner->held(), 2u);
    m_runner->runOne(0);
    frames.frameAsItComes();
    EXPECT_TRUE(m_view->isLayingOut());
    m_runner->runOne(0);
    frames.frameAsItComes();
    EXPECT_FALSE(m_view->isLayingOut());
    EXPECT_TRUE(near(shown(50, 50), kRed));
    EXPECT_TRUE(near(shown(150, 50), kWhite));
    EXPECT_EQ(PageLayout::mainThreadElements(), elements);
}

// A layout of a page left is never shown, whether its result was on its way when the page
// changed or its work ran after the new page's layout came: the page asked for last shows, and
// its links answer.
TEST_F(WebViewLayoutTest, ALayoutOfAPageLeftIsNeverShown)
{
    FrameLoop frames;
    for (const bool bOnItsWay : {true, false}) {
        SCOPED_TRACE(bOnItsWay ? "the stale result on its way" : "the stale work run last");
        m_view->loadHTMLString(boxPage("Left", "#00ff00"), "http://127.0.0.1:9/left");
        readHeld(frames);
        ASSERT_EQ(m_runner->held(), 1u);
        if (bOnItsWay) {
            // The left page's layout is made, and comes after the kept page was asked for.
            m_runner->runOne(0);
            m_view->loadHTMLString(boxPage("Kept", "#0000ff"), "http://127.0.0.1:9/kept");
            readHeld(frames);
            ASSERT_EQ(m_runner->held(), 1u);
            m_runner->runOne(0);
        } else {
            // The left page's layout runs after the kept page's came.
            m_view->loadHTMLString(boxPage("Kept", "#0000ff"), "http://127.0.0.1:9/kept");
            ASSERT_EQ(m_runner->held(), 2u);
            m_runner->runOne(1);
            frames.frameAsItComes();
            ASSERT_EQ(m_runner->held(), 2u);
            m_runner->runOne(1);
            frames.frameAsItComes();
            m_runner->runOne(0);
        }
        frames.frameAsItComes();
        ASSERT_EQ(m_view->title(), "Kept");
        EXPECT_FALSE(m_view->isLayingOut());
        EXPECT_TRUE(near(shown(50, 50), kBlue));
        m_view->stringByEvaluatingJavaScript("box.setAttribute('href', 'http://127.0.0.1:9/next')");
        layOutHeld(frames);
        m_recorder.clear();
        m_recorder.m_decide = [](const UrlRequest&, WebNavigationType) { return false; };
        m_view->tap({50, 50});
        EXPECT_EQ(m_recorder.m_events, std::vector<std::string>{"ask http://127.0.0.1:9/next 0"});
        m_recorder.m_decide = nullptr;
    }
}

// Changes made while a layout runs are laid out together in one layout once it comes, never
// queued: however many frames change the page meanwhile, one layout waits, and what is drawn in
// the end is the page as the last change left it.
TEST_F(WebViewLayoutTest, ChangesDuringALayoutAreLaidOutTogetherOnceItComes)
{
    FrameLoop frames;
    m_view->loadHTMLString("<body style=\"margin:0\"><div id=\"bar\" style=\"height:20px;width:10px;background:#ff0000\"></div>"
                           "<script>var n = 10; var t = setInterval(function () { n += 10; bar.style.width = n + 'px'; }, 16);"
                           "</script></body>",
                           "");
    readHeld(frames);
    ASSERT_EQ(m_runner->held(), 1u);
    const int started = m_runner->started();
    for (int frame = 0; frame < 8; ++frame) {
        frames.frameAsItComes();
        EXPECT_EQ(m_runner->held(), 1u) << "frame " << frame;
    }
    EXPECT_EQ(m_runner->started(), started) << "nothing started behind the layout under way";
    layOutHeld(frames);
    EXPECT_EQ(m_runner->started(), started + 1) << "the changes since, in one layout";
    EXPECT_GT(std::stoi(m_view->stringByEvaluatingJavaScript("n")), 80);
    const int drawn = std::stoi(m_view->stringByEvaluatingJavaScript("clearInterval(t); bar.style.width = n + 'px'; n"));
    for (int i = 0; i < 4 && m_view->isLayingOut(); ++i)
        layOutHeld(frames);
    EXPECT_FALSE(m_view->isLayingOut());
    const auto image = m_view->snapshot();
    EXPECT_TRUE(near(pixel(*image, drawn - 2, 10), kRed)) << drawn;
    EXPECT_TRUE(near(pixel(*image, drawn + 2, 10), kWhite)) << drawn;
}

// A view may go while its layout waits or runs: its destructor waits for neither (the runner's
// work is held until after it), and the work ends on its own thread, its result thrown away.
TEST_F(WebViewLayoutTest, AViewGoneDoesNotWaitForItsLayout)
{
    for (const bool bRunning : {false, true}) {
        SCOPED_TRACE(bRunning ? "running" : "held");
        FrameLoop frames;
        auto runner = std::make_shared<GateRunner>();
        {
            platform::Ref<HtmlWebView> view = platform::makeRef<HtmlWebView>();
            view->setLayoutRunner(runner);
            view->setFrame({{0, 0}, {320, 480}});
            view->loadHTMLString(deepPage(2'000), "http://127.0.0.1:9/deep");
            ASSERT_EQ(runner->held(), 1u);
            runner->runOne(0);  // its reading
            frames.frameAsItComes();
            ASSERT_GE(runner->held(), 1u);
            if (bRunning)
                runner->release(runner->held() - 1);
        }
        runner->join();
        runner->runAll();
        frames.frameAsItComes();
        EXPECT_TRUE(awaitLayouts()) << "no layout is left to come";
    }
}

// The bound of the wait for layouts: a layout held never comes, and the wait says so when the
// bound is over; run, it comes at the next frame.
TEST_F(WebViewLayoutTest, TheWaitForLayoutsIsBounded)
{
    FrameLoop frames;
    m_view->loadHTMLString(boxPage("Held", "#0000ff"), "");
    EXPECT_FALSE(HtmlWebView::awaitLayouts(50'000)) << "its reading held";
    readHeld(frames);
    EXPECT_FALSE(HtmlWebView::awaitLayouts(50'000));
    EXPECT_TRUE(m_view->isLayingOut());
    m_runner->runAll();
    EXPECT_TRUE(awaitLayouts());
    frames.frameAsItComes();
    EXPECT_FALSE(m_view->isLayingOut());
    EXPECT_TRUE(near(shown(50, 50), kBlue));
}

// A program that ends while one of the process's layout threads still works asks that work to
// stop and waits a second at most, before it destroys the statics the work touches (the fonts',
// the layout engine's): a layout stops at its next step, unwinds, and the program exits as it
// asked; work that does not stop (none of the layouts') is left to end with the program, which
// exits at once with its status, its statics as they were.
TEST(PageLayoutRunnerTest, TheProcessEndsAsItAskedWhateverLayoutRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A page whose selectors multiply against its depth: its layout, unbounded, would outlast
    // any run.
    std::string endless = "<style>";
    for (int i = 0; i < 20; ++i)
        endless += "p div div div div div div div div div div div div { color: red }\n";
    endless += "</style>";
    for (int i = 0; i < 500; ++i)
        endless += "<div>";
    endless = PageDocument::parse(endless + "text")->html(true);
    EXPECT_EXIT(
        {
            PageLayoutRunner::shared()->start([endless] {
                platform::ui::PageLayoutRequest request;
                request.html = endless;
                request.limits = platform::ui::PageLayoutLimits::unbounded();
                const auto result = PageLayout::make(std::move(request));
                std::fprintf(stderr, "the layout ended: %s\n",
                             result.end == platform::ui::PageLayoutEnd::Stopped ? "stopped" : "whole");
            });
            while (PageLayout::running() == 0)
                std::this_thread::yield();
            std::exit(3);
        },
        testing::ExitedWithCode(3), "the layout ended: stopped");
    EXPECT_EXIT(
        {
            static std::atomic<bool> s_bRunning{false};
            PageLayoutRunner::shared()->start([] {
                s_bRunning = true;
                for (;;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            });
            while (!s_bRunning)
                std::this_thread::yield();
            std::exit(4);
        },
        testing::ExitedWithCode(4), "did not stop");
}

// So does a program that ends while the parser reads a page whose paragraphs each make it reopen
// 500 elements (some billions in all; its share of the page, 36 MB, is seconds away): the program
// ends once the parser's tree holds 8 MB, the parse stops at the parser's next allocation, and the
// program exits as it asked.
TEST(PageLayoutRunnerTest, TheProcessEndsAsItAskedWhateverPageIsRead)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string page = reopeningPage(500, 63'000);  // 256 KB
    const auto residentBytes = [] {
        long pages = 0, resident = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm != nullptr) {
            if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose(statm);
        }
        return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
    };
    EXPECT_EXIT(
        {
            // The layout threads and what they load first (the fonts) are there before.
            static std::atomic<bool> s_bStarted{false};
            PageLayoutRunner::shared()->start([] { s_bStarted = true; });
            while (!s_bStarted)
                std::this_thread::yield();
            const int64_t before = residentBytes();
            PageLayoutRunner::shared()->start([page] {
                const platform::ui::PageLayoutEnd end = platform::ui::PageLayoutBudget::within(
                    platform::ui::PageLayoutLimits::unbounded(), nullptr, [&page] { PageDocument::parse(page); });
                std::fprintf(stderr, "the reading ended: %s\n", end == platform::ui::PageLayoutEnd::Stopped ? "stopped" : "whole");
            });
            // Well inside the parser: nothing else of the reading holds megabytes.
            while (residentBytes() - before < (8 << 20))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::exit(5);
        },
        testing::ExitedWithCode(5), "the reading ended: stopped");
}

// On the process's own layout threads, large pages cost their frames no layout and at most one
// writing out of the page each: a page of 28,000 paragraphs (cut at the bytes the view reads),
// one nested far past the document's depth, and pages of 2,000 and 6,000 rows whose counter
// changes every 16 ms (laid out again in every frame, as the frames wait for their layouts),
// which are drawn as they are in the end.
TEST_F(WebViewTest, LargePagesCostTheFramesNoLayout)
{
    struct Case {
        const char* name;
        std::string html;
    };
    const std::string top = "<body style=\"margin:0\"><div style=\"height:40px;background:#ff0000\"><span id=\"n\">0</span></div>";
    std::string paragraphs = top;
    for (int i = 0; i < 28'000; ++i)
        paragraphs += "<p>Paragraph " + std::to_string(i) + " of a long page, with words enough to fill a few lines.</p>\n";
    const auto rows = [&top](int count) {
        std::string html = top;
        for (int i = 0; i < count; ++i)
            html += "<div>Row " + std::to_string(i) + "</div>";
        return html + "<script>var k = 0; setInterval(function () { n.textContent = ++k; }, 16);</script></body>";
    };
    std::string deep = top;
    for (int i = 0; i < 5'000; ++i)
        deep += "<div>";
    const Case cases[] = {{"paragraphs", paragraphs}, {"deep", deep}, {"rows-2000", rows(2'000)}, {"rows-6000", rows(6'000)}};
    for (const Case& page : cases) {
        SCOPED_TRACE(page.name);
        FrameLoop frames;
        m_view->loadHTMLString(page.html, "");
        const uint64_t elements = PageLayout::mainThreadElements();
        const uint64_t read = PageDocument::mainThreadBytes();
        uint64_t bytes = m_view->layoutBytes();
        for (int frame = 0; frame < 3 && m_view->layoutBytes() == bytes; ++frame)
            frames.frame();
        const uint64_t once = m_view->layoutBytes() - bytes;  // the load's writing out
        EXPECT_GT(once, 0u);
        for (int frame = 0; frame < 12; ++frame) {
            bytes = m_view->layoutBytes();
            frames.frame();
            EXPECT_LE(m_view->layoutBytes() - bytes, once + 64) << "frame " << frame;
        }
        EXPECT_EQ(PageLayout::mainThreadElements(), elements) << "no element laid out in a frame";
        EXPECT_EQ(PageDocument::mainThreadBytes(), read) << "the page read off the frame";
        const auto image = picture(std::string("large-") + page.name);
        EXPECT_TRUE(near(pixel(*image, 100, 20), kRedPixel()));
        if (page.name[0] == 'r') {
            EXPECT_GE(std::stoi(m_view->stringByEvaluatingJavaScript("k")), 12) << "and the page went on changing";
        }
    }
}

// Work of a page left, told to stop while it runs but going on (a decoder that looks at the flag
// only between its rows, or not at all), holds none of the process's layout threads: with both
// running such work, the next page's reading comes back while they still run, and so it does for
// each page left so, up to the spare threads (the reading waited for them to end).
TEST(PageLayoutRunnerTest, WorkToldToStopHoldsNoThreadFromTheWorkAfterIt)
{
    FrameLoop frames;
    const auto state = std::make_shared<testing_support::HeldWork>();
    // Whatever the test's end, the work it left ends.
    struct Release {
        std::shared_ptr<testing_support::HeldWork> state;
        ~Release() { state->release(); }
    } release{state};
    const auto stubborn = [state] {
        state->hold();
        return platform::ui::PageTask::HandOver();
    };
    int running = 0;
    for (int page = 0; page < PageLayoutRunner::kSpareThreads / PageLayoutRunner::kThreads; ++page) {
        SCOPED_TRACE(page);
        std::vector<std::unique_ptr<platform::ui::PageTask>> left;
        for (int i = 0; i < PageLayoutRunner::kThreads; ++i)
            left.push_back(std::make_unique<platform::ui::PageTask>(PageLayoutRunner::shared(), stubborn));
        running += PageLayoutRunner::kThreads;
        ASSERT_TRUE(testing_support::waitUntil([&] { return state->nRunning == running; },
                                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
        left.clear();  // the page is left: its work is told to stop, and goes on
        bool bRead = false;
        platform::ui::PageTask next(PageLayoutRunner::shared(),
                                    [&bRead] { return platform::ui::PageTask::HandOver([&bRead] { bRead = true; }); });
        ASSERT_TRUE(awaitLayouts()) << "the next page's work waits for the work left";
        frames.frameAsItComes();
        EXPECT_TRUE(bRead);
        EXPECT_EQ(state->nRunning, running) << "the work left still runs";
    }
    state->release();
    EXPECT_TRUE(testing_support::waitUntil([&] { return state->nRunning == 0; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
}

} // namespace
} // namespace webtest
