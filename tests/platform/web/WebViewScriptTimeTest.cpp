// A page's script time as the budget sees it: a run's own time on the clock, whatever stopped it
// or did not, and the engine's native work that runs long between two looks at the clock
// (buffers zeroed, a regular expression's classes folded, strings repeated, buffers copied).
#include "WebViewTestSupport.h"

#include "../../support/HostilePages.h"
#include "ui/web/PageDocument.h"
#include "ui/web/PageScript.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace webtest {
namespace {

using platform::ui::PageDocument;
using platform::ui::PageNode;
using platform::ui::PageScript;
using testing_support::SteppingClock;

// A host on a clock that moves only when told: console.log("slow N") stands for native work of N
// ms that never asks the engine's hook (the clock moves, and nothing looks at it meanwhile).
class SlowWorkHost final : public platform::ui::PageScriptHost {
public:
    // A host without a clock of its own to move (the script's runs on another) ignores "slow".
    explicit SlowWorkHost(platform::FakeClock* clock = nullptr) : m_pClock(clock) {}
    std::string scriptLocation() override { return "about:blank"; }
    void scriptNavigate(const std::string&) override {}
    void scriptReload() override {}
    void scriptHistoryBack() override {}
    void scriptClick(PageNode&) override {}
    void scriptSubmit(PageNode&) override {}
    void scriptFocus(PageNode&, bool) override {}
    uint64_t scriptFrame() override { return m_nFrame; }
    void scriptScheduleTimer(int, int64_t, bool) override {}
    void scriptCancelTimer(int) override {}
    void scriptLog(const std::string& line) override
    {
        if (line.rfind("slow ", 0) == 0) {
            if (m_pClock != nullptr)
                m_pClock->advanceMillis(std::stoi(line.substr(5)));
        }
        else
            m_log.push_back(line);
    }

    uint64_t m_nFrame = 0;
    std::vector<std::string> m_log;

private:
    platform::FakeClock* m_pClock;  // borrowed
};

struct RunTimes {
    const char* name;
    std::vector<int> millis;  // a run's time in each frame, in a budget of 30 ms
    bool bStopped;
};

// A run that took longer than the budget overran, though the hook never stopped it: three frames
// in a row of such runs stop the page's scripts for good, runs within the budget never do, and a
// frame whose run kept to it breaks the row.
TEST(WebViewScriptTimeTest, ARunLongerThanItsBudgetOverrunsThoughTheHookNeverStoppedIt)
{
    const RunTimes cases[] = {
        {"over in three frames", {50, 50, 50}, true},
        {"far over, once a frame", {400, 400, 400}, true},
        {"within, in every frame", {25, 25, 25, 25, 25, 25}, false},
        {"a frame within breaks the row", {50, 50, 10, 50, 50}, false},
        {"after a break, three again", {50, 10, 50, 50, 50}, true},
    };
    for (const RunTimes& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeClock clock;
        SlowWorkHost host(&clock);
        std::unique_ptr<PageDocument> document = PageDocument::parse("<body></body>");
        PageScript script(*document, host, clock, 30'000);
        for (int millis : c.millis) {
            ++host.m_nFrame;
            script.evaluate("console.log('slow " + std::to_string(millis) + "')");
        }
        EXPECT_EQ(script.stopped(), c.bStopped);
        // Logged as overrun, whether or not the hook happened to look at the clock after the work.
        const auto overran = std::count_if(host.m_log.begin(), host.m_log.end(),
                                           [](const std::string& line) { return line.find("(time limit)") != std::string::npos; });
        EXPECT_EQ(static_cast<size_t>(overran), static_cast<size_t>(std::count_if(c.millis.begin(), c.millis.end(),
                                                                                  [](int m) { return m > 30; })));
        if (c.bStopped) {
            ASSERT_FALSE(host.m_log.empty());
            EXPECT_EQ(host.m_log.back(), "scripts stopped: the page ran too long in 3 frames in a row");
            ++host.m_nFrame;
            EXPECT_EQ(script.evaluate("'again'"), "") << "no script of it runs again";
        }
    }
}

struct NativeWorkPage {
    const char* name;
    const char* setup;  // a script of its own, before
    const char* work;   // an interval's body, run in every frame
};

// Pages whose interval does, in every frame, native work that the engine used to do in one go
// between two looks at the clock: a typed array of 60 MB zeroed (a third of a second), a pattern
// of 20,000 whole-range classes folded for the i flag (seconds), a string of 50 MB repeated, a
// buffer of a megabyte copied a thousand times. On a clock that moves at each look, each frame
// holds the page's scripts to about its budget (the work looks at the clock as it goes), the page
// is stopped after three frames of it, and Back, asked while it runs, shows the page before
// within two frames.
TEST(WebViewScriptTimeTest, NativeWorkInAnIntervalIsHeldToTheBudgetAndThePageIsStopped)
{
    const NativeWorkPage pages[] = {
        {"typed array of 60 MB", "", "new Uint8Array(6e7)"},
        {"regular expression folded for the i flag", "var src = '[\\\\u0000-\\\\uffff]'.repeat(20000);",
         "new RegExp(src, 'i')"},
        {"string repeated to 50 MB", "", "'xy'.repeat(2.5e7)"},
        {"buffer copied again and again", "var big = new ArrayBuffer(1 << 20);",
         "for (var i = 0; i < 1000; i++) big.slice(0)"},
    };
    constexpr int64_t kBudget = HtmlWebView::kDefaultScriptBudget;
    for (const NativeWorkPage& page : pages) {
        SCOPED_TRACE(page.name);
        FrameLoop frames;
        SteppingClock clock(1'000);
        platform::Ref<HtmlWebView> view = platform::makeRef<HtmlWebView>();
        view->setFrame({{0, 0}, {320, 480}});
        view->layoutIfNeeded();
        view->setScriptClock(clock);
        Recorder recorder;
        view->setDelegate(&recorder);
        view->loadHTMLString("<title>Before</title><p>before</p>", "http://127.0.0.1:9/before");
        frames.frame();
        ASSERT_EQ(view->title(), "Before");
        view->loadHTMLString(std::string("<title>Busy</title><body><script>") + page.setup +
                                 "</script><script>setInterval(function () { " + page.work + "; }, 0);</script></body>",
                             "http://127.0.0.1:9/busy");
        int stoppedAt = -1;
        for (int frame = 0; frame < 6; ++frame) {
            const int64_t before = clock.peek();
            frames.frame();
            const int64_t spent = clock.peek() - before;
            EXPECT_LT(spent, 2 * kBudget) << "frame " << frame;
            const std::vector<std::string>& log = view->scriptLog();
            const bool bStopped =
                !log.empty() && log.back() == "scripts stopped: the page ran too long in 3 frames in a row";
            if (stoppedAt < 0 && frame > 0 && !bStopped) {
                EXPECT_GE(spent, kBudget) << "frame " << frame << ": the work ran to the budget";
            }
            if (stoppedAt < 0 && bStopped)
                stoppedAt = frame;
        }
        EXPECT_EQ(view->title(), "Busy");
        EXPECT_GE(stoppedAt, 0) << "the page's scripts were stopped";
        EXPECT_LE(stoppedAt, 3) << "after three frames of work";
        const std::vector<std::string>& log = view->scriptLog();
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& line) { return line.find("(time limit)") != std::string::npos; }),
                  3);
        // Back from a page still at its work.
        view->goBack();
        frames.frame();
        frames.frame();
        EXPECT_EQ(view->title(), "Before");
        EXPECT_EQ(recorder.m_nFinished, 3);
        view->setDelegate(nullptr);
    }
}

struct FoldedPattern {
    const char* name;
    const char* script;
    int64_t nMinLooks;  // looks at the clock it makes at the least
    int64_t nMaxLooks;  // and at the most
};

// The regular-expression compiler's case folding is work the clock sees: a class of the whole
// range folded for the i flag is some thousands of pieces, and the compiler looks at the clock
// every few hundred of them (it looked only every few thousand characters of the pattern, a
// third of a second of folding), while the same pattern without the flag folds nothing.
TEST(WebViewScriptTimeTest, ARegularExpressionsCaseFoldingLooksAtTheClockAsItGoes)
{
    const FoldedPattern patterns[] = {
        {"200 classes folded", "new RegExp('[\\u0000-\\uffff]'.repeat(200), 'i'); 'made'", 200 * 5, 200 * 100},
        {"200 classes as written", "new RegExp('[\\u0000-\\uffff]'.repeat(200)); 'made'", 0, 20},
    };
    for (const FoldedPattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        SteppingClock clock(1);  // a look a microsecond: the budget of a minute is never used up
        SlowWorkHost host;
        std::unique_ptr<PageDocument> document = PageDocument::parse("<body></body>");
        PageScript script(*document, host, clock, 60'000'000);
        ++host.m_nFrame;
        const int64_t before = clock.peek();
        EXPECT_EQ(script.evaluate(pattern.script), "made");
        const int64_t looks = clock.peek() - before;
        EXPECT_GE(looks, pattern.nMinLooks);
        EXPECT_LE(looks, pattern.nMaxLooks);
        EXPECT_EQ(host.m_log, std::vector<std::string>{});
    }
}

// Back acts on a page whose native work has not been stopped yet: asked in its first frames of
// work, the page before shows within two frames, each frame held to the budget. The clock counts
// its readings, which native work that never reads it does not move: what shows the work held is
// that no run of the interval ever gets past its typed array of 60 MB (zeroed in one go, each run
// would end and log "done" in every frame, on a clock that saw nothing).
TEST(WebViewScriptTimeTest, BackLeavesAPageAtItsNativeWorkWithinTwoFrames)
{
    constexpr int64_t kBudget = HtmlWebView::kDefaultScriptBudget;
    FrameLoop frames;
    SteppingClock clock(1'000);
    platform::Ref<HtmlWebView> view = platform::makeRef<HtmlWebView>();
    view->setFrame({{0, 0}, {320, 480}});
    view->layoutIfNeeded();
    view->setScriptClock(clock);
    view->loadHTMLString("<title>Before</title><p>before</p>", "http://127.0.0.1:9/before");
    frames.frame();
    view->loadHTMLString("<title>Busy</title><body><script>setInterval(function () { new Uint8Array(6e7); "
                         "console.log('done'); }, 0);</script></body>",
                         "http://127.0.0.1:9/busy");
    frames.frame();
    frames.frame();
    ASSERT_EQ(view->title(), "Busy");
    const std::vector<std::string> log = view->scriptLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "done"), 0) << "a run got past its native work";
    view->goBack();
    for (int frame = 0; frame < 2; ++frame) {
        const int64_t before = clock.peek();
        frames.frame();
        EXPECT_LT(clock.peek() - before, 2 * kBudget);
    }
    EXPECT_EQ(view->title(), "Before");
}

} // namespace
} // namespace webtest
