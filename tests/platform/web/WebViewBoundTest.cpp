// The web view under pages whose layout no clamp bounds: the frames go on while the layout runs
// on the process's layout threads; a layout past its limits ends the page's showing with a failed
// load (the dashboard's screens then show their error page), and the page is not laid out again
// however it changes; a page left stops its layout's work, and Back shows the page before.
#include "WebViewTestSupport.h"

#include "../../support/ProcessorTime.h"

#include "ui/web/PageLayout.h"
#include "ui/web/PageDocument.h"
#include "ui/web/PageLayoutBudget.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <string>
#include <thread>

namespace webtest {
namespace {

using platform::ui::PageLayout;
using platform::ui::PageLayoutLimits;
using platform::ui::PageLayoutRequest;

const Rgba kBoxRed{255, 0, 0, 255};
const Rgba kBlank{255, 255, 255, 255};
const Rgba kBlueBox{0, 0, 255, 255};

using testing_support::TickingClock;

std::string redBox(const char* title)
{
    return std::string("<title>") + title +
           "</title><body style=\"margin:0\"><div style=\"width:100px;height:100px;background:#ff0000\"></div></body>";
}

// Style sheets whose selectors multiply against a page 500 deep.
std::string multiplyingSelectors()
{
    std::string html = "<title>Multiply</title><style>";
    for (int i = 0; i < 20; ++i)
        html += "p div div div div div div div div div div div div { color: red }\n";
    html += "</style>";
    for (int i = 0; i < 500; ++i)
        html += "<div>";
    return html + "text";
}

// A table of 3,000 rows, each a thousand columns wide.
std::string wideRows()
{
    std::string html = "<title>Rows</title><table>";
    for (int i = 0; i < 3'000; ++i)
        html += "<tr><td colspan=1000>r</td></tr>";
    return html + "</table>";
}

class WebViewBoundTest : public WebViewTest {
protected:
    Rgba shown(int x, int y) { return pixel(*m_view->snapshot(), x, y); }
};

// A page whose layout takes more memory, or more time, than a page may is told failed once its
// load finished (as the page cannot be shown: "WebKitErrorDomain 101"), frames coming meanwhile;
// it shows nothing, and a change its scripts make lays nothing out again.
TEST_F(WebViewBoundTest, APageWhoseLayoutOverrunsFailsAndShowsNothing)
{
    const TickingClock clock;
    struct Case {
        const char* name;
        std::string html;
        PageLayoutLimits limits;
    };
    const Case cases[] = {
        {"memory", wideRows(), {48 << 20, 0, nullptr}},
        {"time", multiplyingSelectors(), {0, 4'000'000, &clock}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameLoop frames;
        PageLayout::setDefaultLimits(testLayoutLimits());
        m_view->loadHTMLString(redBox("Before"), "http://127.0.0.1:9/before");
        frames.frame();
        frames.frame();
        ASSERT_TRUE(near(shown(50, 50), kBoxRed));
        PageLayout::setDefaultLimits(c.limits);
        m_recorder.clear();
        m_view->loadHTMLString(c.html + "<script>function grow() { document.body.appendChild(document.createElement('p')); }</script>",
                               "http://127.0.0.1:9/hostile");
        for (int frame = 0; frame < 30 && m_recorder.m_nFailed == 0; ++frame)
            frames.frame();
        EXPECT_EQ(m_recorder.m_events,
                  (std::vector<std::string>{"ask http://127.0.0.1:9/hostile 5", "start", "finish", "fail WebKitErrorDomain 101"}));
        EXPECT_FALSE(m_view->isLayingOut());
        EXPECT_TRUE(near(shown(50, 50), kBlank)) << "nothing of the page before, nor of this one";
        const uint64_t work = m_view->layoutWork();
        m_view->stringByEvaluatingJavaScript("grow()");
        frames.frame();
        frames.frame();
        EXPECT_EQ(m_view->layoutWork(), work) << "not laid out again";
        EXPECT_FALSE(m_view->isLayingOut());
    }
}

// A page shown whose layout again overruns (its scripts grew it past the bound, or a layout
// stopped short) goes on showing its last layout: its load is not told failed and the page is not
// blanked; it is laid out again at its next change, once the frames have paid for the layout that
// overran, and then shows what it has become.
TEST_F(WebViewBoundTest, APageShownWhoseLayoutAgainOverrunsGoesOnShowingItsLastLayout)
{
    const TickingClock clock;
    struct Case {
        const char* name;
        PageLayoutLimits limits;
    };
    const Case cases[] = {
        {"memory", {4 << 10, 0, nullptr}},
        {"time", {0, 1, &clock, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameLoop frames;
        PageLayout::setDefaultLimits(testLayoutLimits());
        m_recorder.clear();
        // grow() adds a blue box under the red one, and rows enough for a thousand steps of layout.
        m_view->loadHTMLString(redBox("Shown") +
                                   "<script>function grow() { var b = document.createElement('div');"
                                   " b.setAttribute('style', 'width:100px;height:100px;background:#0000ff'); document.body.appendChild(b);"
                                   " for (var i = 0; i < 400; i++) document.body.appendChild(document.createElement('p')); }</script>",
                               "http://127.0.0.1:9/shown");
        frames.frame();
        frames.frame();
        ASSERT_TRUE(near(shown(50, 50), kBoxRed));
        ASSERT_EQ(m_recorder.m_events, (std::vector<std::string>{"ask http://127.0.0.1:9/shown 5", "start", "finish"}));
        PageLayout::setDefaultLimits(c.limits);
        const uint64_t before = m_view->layoutWork();
        m_view->stringByEvaluatingJavaScript("grow()");
        for (int frame = 0; frame < 3; ++frame)
            frames.frame();
        EXPECT_GT(m_view->layoutWork(), before) << "laid out again";
        EXPECT_FALSE(m_view->isLayingOut());
        EXPECT_EQ(m_recorder.m_events.size(), 3u) << "told nothing more";
        EXPECT_TRUE(near(shown(50, 50), kBoxRed)) << "the last layout still shows";
        EXPECT_TRUE(near(shown(50, 150), kBlank)) << "as it was";

        PageLayout::setDefaultLimits(testLayoutLimits());
        m_view->stringByEvaluatingJavaScript("grow()");
        const uint64_t tried = m_view->layoutWork();
        int frame = 0;
        while (m_view->layoutWork() == tried && frame < 4 * HtmlWebView::kOverrunFrames) {
            frames.frame();
            ++frame;
        }
        EXPECT_GE(frame, HtmlWebView::kOverrunFrames - 10) << "the frames paid for the layout that overran first";
        EXPECT_LE(frame, HtmlWebView::kOverrunFrames + 2);
        frames.frame();
        EXPECT_FALSE(m_view->isLayingOut());
        EXPECT_TRUE(near(shown(50, 50), kBoxRed));
        EXPECT_TRUE(near(shown(50, 150), kBlueBox)) << "the page as it has become";
        EXPECT_EQ(m_recorder.m_events.size(), 3u);
    }
}

// 4,000 paragraphs of that many words each, as the web view hands them to a layout.
std::string paragraphsOfWords(int words)
{
    std::string text = "word";
    for (int i = 1; i < words; ++i)
        text += " word";
    std::string html;
    for (int i = 0; i < 4'000; ++i)
        html += "<p>" + text + "</p>";
    return platform::ui::PageDocument::parse(html)->html(true);
}

// Ordinary text is laid out whatever its length within the document's limits: the bound grows
// with the words of a page's long texts, as its layout's work does. On a clock that counts the
// layout's work, its steps set so that 4,000 paragraphs of one word (no long text) take nearly
// half the bound, a page whose script fills it with 4,000 paragraphs of 32 words (three and a
// third times the steps; refused as the bound was, the same for every page) is laid out again and
// shows them, its load told nothing more.
TEST_F(WebViewBoundTest, LongTextsAreLaidOutAgainWithinTheBound)
{
    const TickingClock counted(1);
    PageLayoutRequest request;
    request.html = paragraphsOfWords(1);
    request.width = 320;
    request.viewportHeight = 480;
    request.limits = {0, INT64_MAX / 2, &counted, 0};
    ASSERT_EQ(PageLayout::make(std::move(request)).end, platform::ui::PageLayoutEnd::Finished);
    const TickingClock slow(PageLayoutLimits::kDefaultMaxMicros * 45 / 100 / counted.readings());
    platform::FakeClock scripts;  // the page's scripts never run out of time
    m_view->setScriptClock(scripts);
    FrameLoop frames;
    PageLayout::setDefaultLimits(testLayoutLimits());
    m_view->loadHTMLString("<body style=\"margin:0\"><p>start</p><script>function fill(words) { var t = 'word';"
                           " for (var i = 1; i < words; i++) t += ' word';"
                           " for (var i = 0; i < 4000; i++) { var p = document.createElement('p'); p.textContent = t;"
                           " document.body.appendChild(p); } }</script></body>",
                           "http://127.0.0.1:9/words");
    frames.frame();
    frames.frame();
    m_recorder.clear();
    PageLayoutLimits limits;
    limits.clock = &slow;
    PageLayout::setDefaultLimits(limits);
    const double before = m_view->scrollView().contentSize().height;
    m_view->stringByEvaluatingJavaScript("fill(32)");
    for (int frame = 0; frame < 200 && m_view->isLayingOut(); ++frame)
        frames.frame();
    EXPECT_FALSE(m_view->isLayingOut());
    EXPECT_TRUE(m_recorder.m_events.empty()) << events();
    EXPECT_GT(m_view->scrollView().contentSize().height, before + 4'000 * 10) << "the paragraphs shown";
}

// A page whose reading into the document model takes more memory than a page may (its reading
// and its layout share the bound) fails its load as too large to show, never finishing it; the
// page before stays, and the next page loads.
TEST_F(WebViewBoundTest, APageReadPastTheBoundFailsItsLoad)
{
    FrameLoop frames;
    m_view->loadHTMLString(redBox("Before"), "http://127.0.0.1:9/before");
    frames.frame();
    frames.frame();
    std::string paragraphs = "<title>Paragraphs</title>";
    while (paragraphs.size() < (64u << 10))
        paragraphs += "<p>Paragraph of a long page, with <b>words</b> enough to fill a few lines.</p>\n";
    PageLayout::setDefaultLimits({256 << 10, 0, nullptr});
    m_recorder.clear();
    m_view->loadHTMLString(paragraphs, "http://127.0.0.1:9/paragraphs");
    for (int frame = 0; frame < 30 && m_recorder.m_nFailed == 0; ++frame)
        frames.frame();
    EXPECT_EQ(m_recorder.m_events,
              (std::vector<std::string>{"ask http://127.0.0.1:9/paragraphs 5", "start", "fail WebKitErrorDomain 101"}));
    EXPECT_EQ(m_view->title(), "Before");
    EXPECT_TRUE(near(shown(50, 50), kBoxRed));
    PageLayout::setDefaultLimits(testLayoutLimits());
    m_view->loadHTMLString(redBox("After"), "http://127.0.0.1:9/after");
    frames.frame();
    frames.frame();
    EXPECT_EQ(m_view->title(), "After");
}

// While an unbounded layout of a page whose selectors multiply runs on a layout thread, the
// frames come showing the page before; Back stops the left page's layout and brings the page
// before back in the next frame that waits for the layout threads, its layout in the frame after.
TEST_F(WebViewBoundTest, APageLeftStopsItsLayoutAndBackShowsThePageBefore)
{
    FrameLoop frames;
    PageLayout::setDefaultLimits(PageLayoutLimits::unbounded());
    m_view->loadHTMLString(redBox("Before"), "http://127.0.0.1:9/before");
    frames.frame();
    frames.frame();
    ASSERT_TRUE(near(shown(50, 50), kBoxRed));
    m_view->loadHTMLString(multiplyingSelectors(), "http://127.0.0.1:9/multiply");
    ASSERT_TRUE(testing_support::waitUntil([] { return PageLayout::running() > 0; },
                                           [&frames] { frames.frameAsItComes(); }));
    for (int frame = 0; frame < 5; ++frame) {
        frames.frameAsItComes();
        EXPECT_EQ(m_view->title(), "Multiply");
        EXPECT_TRUE(m_view->isLayingOut());
        EXPECT_TRUE(near(shown(50, 50), kBoxRed)) << "frame " << frame;
    }
    m_view->goBack();
    frames.frame();  // the page before is read again, the left page's layout dropped, not waited for
    EXPECT_EQ(m_view->title(), "Before");
    frames.frame();
    EXPECT_FALSE(m_view->isLayingOut());
    EXPECT_TRUE(near(shown(50, 50), kBoxRed));
    EXPECT_TRUE(testing_support::waitUntil([] { return PageLayout::running() == 0; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }))
        << "the left page's layout still runs";
}

} // namespace
} // namespace webtest
