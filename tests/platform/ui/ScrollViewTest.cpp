// Scrolling on a fake clock: a drag moves the content by the drag distance, a flick decelerates
// and stops inside the content, an overscroll springs back, paging snaps, and a tap on a button
// inside fires it while a drag that starts on it scrolls and cancels it.
#include "clock/Clock.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui {
namespace {

struct ScrollLog : ScrollViewDelegate {
    std::vector<std::string> calls;
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("begin"); }
    void scrollViewDidEndDragging(ScrollView&, bool b) override { calls.push_back(b ? "end+decelerate" : "end"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("stopped"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls.push_back("animated"); }
};

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUiClock(&m_clock);
        m_pScroll->setContentSize({320, 2000});
        m_pScroll->setDelegate(&m_log);
        m_pWindow->addSubview(m_pScroll.get());
    }
    void TearDown() override { setUiClock(nullptr); }
    // Moves the touch in steps of ms milliseconds.
    void drag(Point from, Point to, int nSteps, int ms)
    {
        m_pWindow->touchDown(from);
        for (int i = 1; i <= nSteps; ++i) {
            m_clock.advanceMillis(ms);
            m_pWindow->touchMove({from.x + (to.x - from.x) * i / nSteps, from.y + (to.y - from.y) * i / nSteps});
        }
    }
    // Runs the clock in frames until nothing moves (at most 10 s).
    int settle()
    {
        int n = 0;
        for (; n < 300 && m_pScroll->isMoving(); ++n) {
            m_clock.advanceMicros(33'333);
            m_pScroll->advance();
        }
        return n;
    }
    FakeClock m_clock{1'000'000};
    ScrollLog m_log;
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<ScrollView> m_pScroll = View::make<ScrollView>({0, 0, 320, 480});
};

TEST_F(ScrollViewTest, ADragMovesTheContentByTheDragDistance)
{
    drag({160, 400}, {160, 250}, 10, 30);
    EXPECT_TRUE(m_pScroll->isDragging());
    EXPECT_EQ(m_pScroll->contentOffset(), (Point{0, 150}));
    m_clock.advanceMillis(500);  // the finger rests, then lifts
    m_pWindow->touchUp({160, 250});
    EXPECT_FALSE(m_pScroll->isMoving());
    EXPECT_EQ(m_pScroll->contentOffset(), (Point{0, 150}));
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"begin", "end"}));
    // The content's own views moved with it.
    auto marker = View::make({0, 600, 10, 10});
    m_pScroll->addSubview(marker.get());
    EXPECT_EQ(marker->convertPointTo({0, 0}, nullptr), (Point{0, 450}));
}

TEST_F(ScrollViewTest, AFlickDeceleratesAndStopsInsideTheContent)
{
    drag({160, 400}, {160, 300}, 5, 2);  // 20 points every 2 ms: 10 000 points a second
    m_pWindow->touchUp({160, 300});
    EXPECT_TRUE(m_pScroll->isDecelerating());
    const double released = m_pScroll->contentOffset().y;
    double previous = released;
    double previousStep = 1e9;
    for (int frame = 0; frame < 10; ++frame) {
        m_clock.advanceMicros(33'333);
        m_pScroll->advance();
        const double y = m_pScroll->contentOffset().y;
        const double step = y - previous;
        EXPECT_GE(step, 0.0);
        EXPECT_LE(step, previousStep + 1e-9);  // slowing down
        previous = y;
        previousStep = step;
    }
    EXPECT_GT(settle(), 0);
    EXPECT_EQ(m_pScroll->contentOffset().y, m_pScroll->maximumOffset().y);  // stopped at the end
    EXPECT_EQ(m_pScroll->maximumOffset().y, 1520);
    EXPECT_EQ(m_log.calls.back(), "stopped");

    // A gentler flick stops short of the end, past where it was released.
    m_pScroll->setContentOffset({0, 0});
    drag({160, 400}, {160, 380}, 4, 20);  // 250 points a second
    m_pWindow->touchUp({160, 380});
    const double at = m_pScroll->contentOffset().y;
    settle();
    EXPECT_GT(m_pScroll->contentOffset().y, at + 50);
    EXPECT_LT(m_pScroll->contentOffset().y, 1520);
}

TEST_F(ScrollViewTest, AnOverscrollSpringsBack)
{
    drag({160, 100}, {160, 300}, 10, 30);  // pulling the top down
    EXPECT_EQ(m_pScroll->contentOffset().y, -100);  // half the 200 points past the edge
    m_clock.advanceMillis(300);
    m_pWindow->touchUp({160, 300});
    EXPECT_TRUE(m_pScroll->isMoving());
    settle();
    EXPECT_EQ(m_pScroll->contentOffset().y, 0);
    // Without bounce the content stops at the edge.
    m_pScroll->setBounces(false);
    drag({160, 100}, {160, 300}, 10, 30);
    EXPECT_EQ(m_pScroll->contentOffset().y, 0);
    m_pWindow->touchUp({160, 300});
}

TEST_F(ScrollViewTest, PagingSnapsToWholePages)
{
    m_pScroll->setContentSize({960, 480});
    m_pScroll->setPagingEnabled(true);
    struct Case {
        double dx;
        int ms;
        double page;
    } cases[] = {
        {-200, 100, 320},  // slowly past half a page: the next
        {-100, 100, 0},    // slowly, less than half: back
        {-60, 4, 320},     // a flick turns the page even when short
        {-700, 100, 640},  // as far as the last page
    };
    for (const Case& c : cases) {
        m_pScroll->setContentOffset({0, 0});
        drag({300, 200}, {300 + c.dx, 200}, 5, c.ms);
        if (c.ms > 10)
            m_clock.advanceMillis(200);
        m_pWindow->touchUp({300 + c.dx, 200});
        settle();
        EXPECT_EQ(m_pScroll->contentOffset().x, c.page) << c.dx;
        EXPECT_EQ(m_pScroll->contentOffset().y, 0);
    }
}

TEST_F(ScrollViewTest, ATapReachesAButtonInsideADragScrollsAndCancelsIt)
{
    auto button = View::make<Button>({100, 300, 120, 40});
    m_pScroll->addSubview(button.get());
    std::vector<std::string> events;
    button->addHandler([&](Control&, ControlEvent e) {
        events.push_back(e == TouchUpInside ? "up-inside" : e == TouchCancel ? "cancel" : e == TouchDown ? "down" : "other");
    }, TouchDown | TouchUpInside | TouchCancel | TouchDragInside);
    m_pWindow->touchDown({150, 320});
    m_pWindow->touchMove({152, 324});  // within the threshold: still the button's
    m_pWindow->touchUp({152, 324});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "other", "up-inside"}));
    EXPECT_EQ(m_pScroll->contentOffset().y, 0);
    events.clear();
    drag({150, 320}, {150, 200}, 6, 30);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_EQ(m_pWindow->touchedView(), m_pScroll.get());
    EXPECT_EQ(m_pScroll->contentOffset().y, 120);  // the whole distance from where it went down
    m_clock.advanceMillis(300);
    m_pWindow->touchUp({150, 200});
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ScrollViewTest, AnimatedOffsetsRectanglesAndTheTop)
{
    m_pScroll->setContentOffset({0, 500}, true);
    m_clock.advanceMillis(150);
    m_pScroll->advance();
    const double half = m_pScroll->contentOffset().y;
    EXPECT_GT(half, 250);  // easing out: more than half way at half time
    EXPECT_LT(half, 500);
    settle();
    EXPECT_EQ(m_pScroll->contentOffset().y, 500);
    EXPECT_EQ(m_log.calls.back(), "animated");
    m_pScroll->scrollRectToVisible({0, 1200, 10, 100}, false);
    EXPECT_EQ(m_pScroll->contentOffset().y, 820);
    m_pScroll->scrollRectToVisible({0, 900, 10, 100}, false);
    EXPECT_EQ(m_pScroll->contentOffset().y, 820);  // already in view
    m_pScroll->scrollRectToVisible({0, 10, 10, 10}, false);
    EXPECT_EQ(m_pScroll->contentOffset().y, 10);
    m_pScroll->setContentInset({20, 0, 0, 0});
    m_pScroll->scrollToTop();
    settle();
    EXPECT_EQ(m_pScroll->contentOffset().y, -20);
    m_pScroll->flashScrollIndicators();
    EXPECT_TRUE(m_pScroll->indicatorsVisible());
    m_clock.advanceMillis(600);
    EXPECT_FALSE(m_pScroll->indicatorsVisible());
}

} // namespace
} // namespace platform::ui
