// The web view under pages whose layout no clamp bounds: the frames go on while the layout runs
// on the process's layout threads; a layout past its limits ends the page's showing with a failed
// load (the dashboard's screens then show their error page), and the page is not laid out again
// however it changes; a page left stops its layout's work, and Back shows the page before.
#include "WebViewTestSupport.h"

#include "ui/web/PageLayout.h"
#include "ui/web/PageLayoutBudget.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace webtest {
namespace {

using platform::ui::PageLayout;
using platform::ui::PageLayoutLimits;

const Rgba kBoxRed{255, 0, 0, 255};
const Rgba kBlank{255, 255, 255, 255};

// A clock every reading of which is a millisecond later (see PageLayoutBoundTest).
class TickingClock final : public platform::Clock {
public:
    int64_t monotonicMicros() const override { return m_nMicros += 1'000; }
    int64_t wallMicros() const override { return monotonicMicros(); }

private:
    mutable std::atomic<int64_t> m_nMicros{0};
};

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
        {"memory", wideRows(), {48 << 20, 0, nullptr, 0, nullptr}},
        {"time", multiplyingSelectors(), {0, 4'000'000, &clock, 0, nullptr}},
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
    PageLayout::setDefaultLimits({256 << 10, 0, nullptr, 0, nullptr});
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
