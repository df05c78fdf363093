// Animations on a fake clock: drawn values at fixed times for each curve against the curves'
// Bézier control points solved here independently, delays, the model changing at once, blocks
// started from the current state, and the delegate's finished flag when a later block takes a
// property over.
#include "clock/Clock.h"
#include "gl/Surface.h"
#include "ui/Animation.h"
#include "ui/Compositor.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui {
namespace {

// The curve's y where its x is the time share, by halving on the curve parameter.
double solveBezier(double x1, double y1, double x2, double y2, double x)
{
    // The curve's end points are (0, 0) and (1, 1), so the first term of the cubic drops out and
    // the last is plain t³. The same lambda serves x and y, each with its own pair of control
    // values.
    auto at = [](double p1, double p2, double t) {
        return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
    };
    // Halving needs x to rise with t, which holds because every control x in these tests lies in
    // 0..1. Each round keeps the half that contains the wanted x, so 200 rounds leave lo and hi as
    // close as doubles allow.
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (at(x1, x2, mid) < x ? lo : hi) = mid;
    }
    return at(y1, y2, (lo + hi) / 2);
}

// Puts the toolkit on a clock that moves only when a test advances it, so drawn values can be
// checked at exact times.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override { setUiClock(&m_clock); }
    void TearDown() override
    {
        // Goes past the longest delay plus duration used in these tests, so that the update can
        // end what a test left running. The animator is shared between tests, and the update must
        // come before the clock is taken away.
        m_clock.advanceMillis(100000);
        Animator::shared().update();
        setUiClock(nullptr);
    }
    // In microseconds; the compositor test below counts its frame times from this same value.
    FakeClock m_clock{1'000'000};
};

// Records every stop.
struct StopLog : AnimationDelegate {
    std::vector<std::string> stops;
    void animationDidStop(const std::string& name, bool bFinished, void* pContext) override
    {
        stops.push_back(name + (bFinished ? " finished" : " taken over") + (pContext != nullptr ? " ctx" : ""));
    }
};

TEST_F(AnimationTest, EachCurveMatchesItsControlPointsAtFixedTimes)
{
    struct Case {
        AnimationCurve curve;
        double x1, y1, x2, y2;
    } cases[] = {
        {AnimationCurve::EaseInOut, 0.42, 0, 0.58, 1},
        {AnimationCurve::EaseIn, 0.42, 0, 1, 1},
        {AnimationCurve::EaseOut, 0, 0, 0.58, 1},
        {AnimationCurve::Linear, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // A new view for each curve, with its centre at (5, 5), which is where the centre
        // animation starts.
        auto view = View::make({0, 0, 10, 10});
        // Set outside any block, so it is the fade's starting value and not an animation itself.
        view->setAlpha(0.0);
        const int64_t start = m_clock.monotonicMicros();
        Animator& a = Animator::shared();
        a.beginAnimations("fade");
        a.setAnimationDuration(2.0);
        a.setAnimationCurve(c.curve);
        view->setAlpha(1.0);
        view->setCenter({100, 0});
        a.commitAnimations();
        EXPECT_EQ(view->alpha(), 1.0);  // the model at once
        for (int step = 0; step <= 10; ++step) {
            // Steps to an absolute time, so rounding can't pile up: step 3 is 600 ms into 2 s, a
            // share of 0.3. Step 0 advances by nothing and checks the starting value.
            m_clock.advanceMicros(start + step * 200'000 - m_clock.monotonicMicros());
            const double expected = solveBezier(c.x1, c.y1, c.x2, c.y2, step / 10.0);
            // Alpha runs from 0 to 1, so the drawn alpha is the curve's y itself. The centre
            // covers 95 points, hence its wider tolerance.
            EXPECT_NEAR(view->presentationAlpha(), expected, 1e-6) << static_cast<int>(c.curve) << " at " << step;
            EXPECT_NEAR(view->presentationCenter().x, 5 + (100 - 5) * expected, 1e-4);
        }
        m_clock.advanceMillis(1);
        Animator::shared().update();
        EXPECT_EQ(view->runningAnimations().size(), 0u);
    }
}

TEST_F(AnimationTest, DelaysHoldTheStartAndDelegatesHearTheEnd)
{
    StopLog log;
    int context = 0;
    auto view = View::make({0, 0, 10, 10});
    Animator& a = Animator::shared();
    // Only the pointer's presence matters: the log adds " ctx" when it comes back non-null.
    a.beginAnimations("slide", &context);
    a.setAnimationDuration(1.0);
    a.setAnimationDelay(0.5);
    a.setAnimationCurve(AnimationCurve::Linear);
    a.setAnimationDelegate(&log);
    view->setFrame({100, 0, 30, 10});
    a.commitAnimations();
    EXPECT_EQ(view->frame(), Rect(100, 0, 30, 10));
    // Still inside the 500 ms delay, so the old frame is drawn although the model already holds
    // the new one.
    m_clock.advanceMillis(400);
    a.update();
    EXPECT_EQ(view->presentationFrame(), Rect(0, 0, 10, 10));
    m_clock.advanceMillis(600);  // half way
    // At 1000 ms, 500 ms of the linear second have run: x is half of 0 to 100, and the width is
    // half way from 10 to 30.
    EXPECT_EQ(view->presentationFrame(), Rect(50, 0, 20, 10));
    a.update();
    EXPECT_TRUE(log.stops.empty());
    // Reaches 1500 ms, exactly delay plus duration, and the next update must already report the
    // stop.
    m_clock.advanceMillis(500);
    a.update();
    EXPECT_EQ(log.stops, std::vector<std::string>{"slide finished ctx"});
    EXPECT_EQ(view->presentationFrame(), Rect(100, 0, 30, 10));
}

TEST_F(AnimationTest, ALaterBlockFromTheCurrentStateContinuesWhereTheFirstWas)
{
    for (bool bFromCurrent : {true, false}) {
        StopLog log;
        auto view = View::make({-5, 0, 10, 10});  // centre (0, 5)
        Animator& a = Animator::shared();
        a.beginAnimations("first");
        a.setAnimationDuration(1.0);
        a.setAnimationCurve(AnimationCurve::Linear);
        a.setAnimationDelegate(&log);
        view->setCenter({100, 5});
        a.commitAnimations();
        m_clock.advanceMillis(500);
        EXPECT_NEAR(view->presentationCenter().x, 50, 1e-9);
        a.beginAnimations("second");
        a.setAnimationDuration(1.0);
        a.setAnimationCurve(AnimationCurve::Linear);
        a.setAnimationBeginsFromCurrentState(bFromCurrent);
        a.setAnimationDelegate(&log);
        // Animates the same property as the first block while that one is half done, which is what
        // takes it over.
        view->setCenter({200, 5});
        a.commitAnimations();
        // From where it was drawn (50), or from the first block's end (100).
        EXPECT_NEAR(view->presentationCenter().x, bFromCurrent ? 50 : 100, 1e-9);
        m_clock.advanceMillis(250);
        // A quarter of the second block: 50 + 150 × 0.25 = 87.5 from the drawn state, or 100 + 100
        // × 0.25 = 125 from the first block's end.
        EXPECT_NEAR(view->presentationCenter().x, bFromCurrent ? 87.5 : 125, 1e-9);
        a.update();
        EXPECT_EQ(log.stops, std::vector<std::string>{"first taken over"});
        m_clock.advanceMillis(750);
        a.update();
        EXPECT_EQ(log.stops, (std::vector<std::string>{"first taken over", "second finished"}));
    }
}

TEST_F(AnimationTest, BlocksWithCompletionsAndDisabledAnimations)
{
    auto view = View::make({0, 0, 10, 10});
    std::vector<bool> completions;
    Animator::animate(0.3, [&] { view->setBackgroundColour({1, 0, 0, 1}); }, [&](bool b) { completions.push_back(b); });
    m_clock.advanceMillis(150);
    const Colour mid = view->presentationBackgroundColour();
    // Strictly between the ends, which shows that the colour fades in from a transparent
    // background.
    EXPECT_GT(mid.a, 0.0);
    EXPECT_LT(mid.a, 1.0);
    m_clock.advanceMillis(150);
    Animator::shared().update();
    EXPECT_EQ(completions, std::vector<bool>{true});
    // Switched off only around the next call: its change must show without the clock moving, and
    // its completion must still get true.
    Animator::shared().setAnimationsEnabled(false);
    Animator::animate(0.3, [&] { view->setAlpha(0.5); }, [&](bool b) { completions.push_back(b); });
    Animator::shared().setAnimationsEnabled(true);
    EXPECT_EQ(view->presentationAlpha(), 0.5);
    m_clock.advanceMillis(300);
    Animator::shared().update();
    EXPECT_EQ(completions, (std::vector<bool>{true, true}));
}

// An instant block that takes a view's last animation over leaves the animator nothing to watch
// on that view: the view may go before the next frame, which then reads nothing of it (a view
// kept on the animator's list was read after it was freed).
TEST_F(AnimationTest, AViewWhoseLastAnimationAnInstantBlockTookOverMayGoBeforeTheNextFrame)
{
    // Outlives the inner scope because the completions write to it, and one may run after the view
    // has gone.
    std::vector<bool> completions;
    {
        auto view = View::make({0, 0, 10, 10});
        Animator::animate(0.3, [&] { view->setAlpha(0.5); }, [&](bool b) { completions.push_back(b); });
        Animator::animate(0.0, [&] { view->setAlpha(1.0); }, [&](bool b) { completions.push_back(b); });
        EXPECT_EQ(view->presentationAlpha(), 1.0);
    }
    // Checked before any update, so the count must have dropped through the second block or the
    // view's end, not through a frame.
    EXPECT_EQ(Animator::shared().runningCount(), 0u);
    m_clock.advanceMillis(300);
    Animator::shared().update();
    // The first block was taken over; the instant one finished.
    EXPECT_EQ(completions, (std::vector<bool>{false, true}));
}

TEST_F(AnimationTest, TheCompositorDrawsTheValueOfTheMoment)
{
    std::string error;
    auto surface = gl::createHeadlessSurface(320, 480, gl::ColourFormat::Rgba8888, &error);
    ASSERT_TRUE(surface) << error;
    Compositor compositor;
    auto window = makeRef<Window>();
    auto veil = View::make({0, 0, 100, 100});
    veil->setBackgroundColour(Colour::black());
    veil->setAlpha(0.0);
    window->addSubview(veil.get());
    Animator::animate(1.0, [&] { veil->setAlpha(1.0); }, {}, 0.0, AnimationCurve::Linear);
    for (int ms : {0, 250, 500, 1000}) {
        // Moves to an absolute time from the fixture's starting value, so the first pass advances
        // by zero.
        m_clock.advanceMicros(1'000'000 + ms * 1000 - m_clock.monotonicMicros());
        // The veil is blended over what is there, so each frame needs a fresh white ground.
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        compositor.draw(*window);
        const gl::Picture fb = surface->readFramebuffer();
        // Black at alpha a over white leaves 255 × (1 - a), rounded: 255, 191, 128 and 0 for the
        // four times. The tolerance of 1 allows for rounding in the blend.
        const int expected = static_cast<int>(255 * (1.0 - ms / 1000.0) + 0.5);
        EXPECT_NEAR(fb.at(50, 50)[0], expected, 1) << ms;
    }
}

} // namespace
} // namespace platform::ui
