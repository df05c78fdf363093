// Alerts, action sheets and the status bar: the platform's button orders, the bar's fades, the delegate's calls in order around a tap, the
// dimming of what lies behind read back from the framebuffer, and the alert's raised buttons.
#include "clock/Clock.h"
#include "gl/Surface.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/Compositor.h"
#include "ui/StatusBar.h"
#include "ui/UiClock.h"
#include "ui/View.h"
#include "ui/Window.h"

#include "UiTestSupport.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui {
namespace {

// One list takes every call, with the button index in the text, so a single comparison checks the
// order, the indexes and that nothing was called twice.
struct Calls : AlertViewDelegate {
    std::vector<std::string> log;
    void willPresentAlertView(AlertView&) override { log.push_back("will-present"); }
    void didPresentAlertView(AlertView&) override { log.push_back("did-present"); }
    void clickedButtonAtIndex(AlertView&, int i) override { log.push_back("clicked " + std::to_string(i)); }
    void willDismissWithButtonIndex(AlertView&, int i) override { log.push_back("will-dismiss " + std::to_string(i)); }
    void didDismissWithButtonIndex(AlertView&, int i) override { log.push_back("did-dismiss " + std::to_string(i)); }
};

// Time stands still in these tests unless they move m_clock, which makes every point of an
// animation repeatable. The clock is a member of the fixture, so TearDown takes it out of the UI
// before it is destroyed; otherwise a pointer to a dead clock would remain.
class AlertViewTest : public ::testing::Test {
protected:
    void SetUp() override { setUiClock(&m_clock); }
    void TearDown() override { setUiClock(nullptr); }
    // Carries the alert's fade to its end. Both steps are needed in this order: the clock moves
    // first, then the animator is run so that it sees the new time and does what waits for the
    // end, such as taking a dismissed alert out of the window.
    void settle()
    {
        m_clock.advanceMillis(250);
        Animator::shared().update();
    }
    FakeClock m_clock{2'000'000};
};

TEST_F(AlertViewTest, CancelComesFirstAndTheDelegateHearsEachStep)
{
    Calls calls;
    auto window = makeRef<Window>();
    auto alert = AlertView::make("Log in failed", "Check your name and password.", &calls, "Cancel", {"Retry"});
    EXPECT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Retry");
    alert->show(*window);
    settle();
    // Side by side: cancel on the left.
    const Rect cancel = alert->buttonAtIndex(0)->convertRectTo(alert->buttonAtIndex(0)->bounds(), nullptr);
    // With a null target the rectangle comes out in the coordinates the touches below are given
    // in, so its middle can be tapped directly.
    const Rect retry = alert->buttonAtIndex(1)->convertRectTo(alert->buttonAtIndex(1)->bounds(), nullptr);
    EXPECT_LT(cancel.maxX(), retry.minX());
    EXPECT_EQ(cancel.minY(), retry.minY());
    // A touch beside the panel lands on the dimming, not on the game.
    EXPECT_EQ(window->hitTest({5, 5}), alert.get());
    window->touchDown({retry.midX(), retry.midY()});
    window->touchUp({retry.midX(), retry.midY()});
    EXPECT_EQ(alert->superview(), window.get());  // fading out
    settle();
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"will-present", "did-present", "clicked 1", "will-dismiss 1",
                                                   "did-dismiss 1"}));

    // An empty cancel title makes no button: the index is -1 and the first of the other titles
    // moves up to 0. The delegate is null, so showing and dismissing must work without a listener.
    auto plain = AlertView::make("Sent", "", nullptr, "", {"OK", "Share", "Again"});
    EXPECT_EQ(plain->cancelButtonIndex(), -1);
    EXPECT_EQ(plain->buttonTitleAtIndex(0), "OK");
    plain->show(*window);
    settle();
    // Three buttons stack in order.
    EXPECT_LT(plain->buttonAtIndex(0)->frame().minY(), plain->buttonAtIndex(1)->frame().minY());
    EXPECT_LT(plain->buttonAtIndex(1)->frame().minY(), plain->buttonAtIndex(2)->frame().minY());
    // Without animation the alert leaves the window within the call, so no settle() comes before
    // the check.
    plain->dismissWithClickedButtonIndex(2, false);
    EXPECT_EQ(plain->superview(), nullptr);
}

TEST_F(AlertViewTest, AnAlertDimsWhatLiesBehindByItsAlpha)
{
    std::string error;
    auto surface = gl::createHeadlessSurface(320, 480, gl::ColourFormat::Rgba8888, &error);
    ASSERT_TRUE(surface) << error;
    auto window = makeRef<Window>();
    auto behind = View::make({0, 0, 320, 480});
    // Full red, half green and no blue give each channel its own expected value after dimming:
    // 255, 127.5 and 0, each times what the dimming lets through.
    behind->setBackgroundColour({1, 0.5, 0, 1});
    window->addSubview(behind.get());
    auto alert = AlertView::make("Title", "Message", nullptr, "OK", {});
    alert->show(*window);
    // The pixels are compared with the full DIM_ALPHA, so the fade-in has to be over before the
    // frame is drawn.
    settle();
    Compositor compositor;
    compositor.draw(*window);
    const gl::Picture fb = surface->readFramebuffer();
    const double keep = 1.0 - AlertView::DIM_ALPHA;
    // Two opposite corners and a point near the top centre, all outside the panel, show that the
    // dimming covers the whole window.
    for (auto [x, y] : {std::pair{2, 2}, {317, 477}, {160, 20}}) {
        const uint8_t* p = fb.at(x, y);
        EXPECT_NEAR(p[0], 255 * keep, 1.0) << x << "," << y;
        EXPECT_NEAR(p[1], 127.5 * keep, 1.0);
        EXPECT_NEAR(p[2], 0, 1.0);
    }
    // The panel itself is not the dimmed colour.
    const uint8_t* middle = fb.at(160, 240);
    // 153 is 255 * 0.6, the dimmed red at a DIM_ALPHA of 0.4. It is written out and does not
    // follow the constant, so a change of DIM_ALPHA needs a new number here.
    EXPECT_GT(std::abs(middle[0] - 153) + std::abs(middle[2] - 0), 40);
}

// An alert's buttons are raised as its panel is, never flat slabs: rounded ends (their corners
// clear), a body lit from above, a light rim, and darker while pressed; the cancel button is the
// darker of the two kinds.
TEST_F(AlertViewTest, AlertButtonsAreRaisedWithRoundedEndsAndDarkenWhilePressed)
{
    auto alert = AlertView::make("Title", "Message", nullptr, "OK", {"Retry"});
    // The alert is never shown in a window, so it gets its size and layout by hand; the buttons'
    // bounds are read right after.
    alert->setFrame({0, 0, 320, 480});
    alert->layoutIfNeeded();
    ASSERT_EQ(alert->numberOfButtons(), 2);
    auto luminance = [](const uint8_t* p) { return (p[0] + p[1] + p[2]) / 3.0; };
    double middles[2] = {};
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        Button& button = *alert->buttonAtIndex(index);
        const int w = static_cast<int>(button.bounds().size.width);
        const int h = static_cast<int>(button.bounds().size.height);
        // Stops on a button without a usable size. Above 40 the samples at w / 8 lie at least 5
        // pixels in from the left end.
        ASSERT_GT(w, 40);
        const test::Pixels normal = test::renderView(button);
        for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            EXPECT_LT(normal.at(x, y)[3], 40) << "corner " << x << "," << y;
        EXPECT_GT(luminance(normal.at(w / 8, 1)), luminance(normal.at(w / 8, h / 2)) + 20) << "the rim";
        EXPECT_GT(luminance(normal.at(w / 8, 5)), luminance(normal.at(w / 8, h - 5)) + 10) << "lit from above";
        // The same pixel is read again after highlighting, so the difference comes from the
        // pressed look and not from the gradient.
        middles[index] = luminance(normal.at(w / 8, h / 2 + 4));
        button.setHighlighted(true);
        const test::Pixels pressed = test::renderView(button);
        EXPECT_LT(luminance(pressed.at(w / 8, h / 2 + 4)), middles[index] - 10) << "pressed";
    }
    EXPECT_LT(middles[0], middles[1]) << "the cancel button is the darker";
}

struct SheetCalls : ActionSheetDelegate {
    std::vector<std::string> log;
    void clickedButtonAtIndex(ActionSheet&, int i) override { log.push_back("clicked " + std::to_string(i)); }
    void willDismissWithButtonIndex(ActionSheet&, int i) override { log.push_back("will-dismiss " + std::to_string(i)); }
    void didDismissWithButtonIndex(ActionSheet&, int i) override { log.push_back("did-dismiss " + std::to_string(i)); }
};

TEST_F(AlertViewTest, SheetsPutTheDestructiveButtonFirstAndCancelLastAndSlideUp)
{
    SheetCalls calls;
    auto window = makeRef<Window>();
    auto sheet = ActionSheet::make("Remove this player?", &calls, "Cancel", "Remove", {"Block", "Report"});
    ASSERT_EQ(sheet->numberOfButtons(), 4);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    const std::vector<std::string> titles{"Remove", "Block", "Report", "Cancel"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sheet->buttonTitleAtIndex(i), titles[static_cast<size_t>(i)]);
    sheet->showInView(*window);
    // frame() is already the resting place when the slide begins, while presentationFrame()
    // follows the clock. That is why the target can be kept here and compared with the moving
    // position later.
    const Rect shown = sheet->panel().frame();
    EXPECT_EQ(shown.maxY(), 480);
    EXPECT_EQ(sheet->panel().presentationFrame().minY(), 480);  // starts below the edge
    m_clock.advanceMillis(150);
    EXPECT_GT(sheet->panel().presentationFrame().minY(), shown.minY());
    EXPECT_LT(sheet->panel().presentationFrame().minY(), 480);
    m_clock.advanceMillis(200);
    Animator::shared().update();
    EXPECT_EQ(sheet->panel().presentationFrame(), shown);
    // Top to bottom in index order.
    for (int i = 0; i + 1 < 4; ++i)
        EXPECT_LT(sheet->buttonAtIndex(i)->frame().minY(), sheet->buttonAtIndex(i + 1)->frame().minY());
    const Rect cancel = sheet->buttonAtIndex(3)->convertRectTo(sheet->buttonAtIndex(3)->bounds(), nullptr);
    window->touchDown({cancel.midX(), cancel.midY()});
    window->touchUp({cancel.midX(), cancel.midY()});
    m_clock.advanceMillis(350);
    Animator::shared().update();
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"clicked 3", "will-dismiss 3", "did-dismiss 3"}));
    // Empty titles leave out both special buttons, and each index then reads -1.
    auto bare = ActionSheet::make("", nullptr, "", "", {"Only"});
    EXPECT_EQ(bare->cancelButtonIndex(), -1);
    EXPECT_EQ(bare->destructiveButtonIndex(), -1);
}

TEST_F(AlertViewTest, TheStatusBarIsHiddenByDefaultAndFades)
{
    auto window = makeRef<Window>();
    StatusBar& bar = window->statusBar();
    EXPECT_TRUE(bar.isStatusBarHidden());
    EXPECT_EQ(bar.superview(), nullptr);
    bar.setStatusBarHidden(*window, false, true);
    // Frame and isHidden() change at once when the bar is shown; only the alpha takes time.
    EXPECT_EQ(bar.frame(), Rect(0, 0, 320, StatusBar::HEIGHT));
    EXPECT_FALSE(bar.isHidden());
    m_clock.advanceMillis(150);
    EXPECT_GT(bar.presentationAlpha(), 0.0);
    EXPECT_LT(bar.presentationAlpha(), 1.0);
    m_clock.advanceMillis(200);
    Animator::shared().update();
    EXPECT_EQ(bar.presentationAlpha(), 1.0);
    bar.setStatusBarHidden(*window, true, true);
    // Hiding works the other way round: isHidden() turns true only when the fade has ended, since
    // a hidden view could not be seen fading.
    EXPECT_FALSE(bar.isHidden());  // still fading
    m_clock.advanceMillis(350);
    Animator::shared().update();
    EXPECT_TRUE(bar.isHidden());
    // The fade before this took the alpha down, so showing without animation has to put it back to
    // 1 by itself, with no clock step.
    bar.setStatusBarHidden(*window, false, false);
    EXPECT_EQ(bar.alpha(), 1.0);
    window->setOrientation(InterfaceOrientation::Landscape);
    EXPECT_EQ(bar.frame(), Rect(0, 0, 480, StatusBar::HEIGHT));
}

TEST_F(AlertViewTest, TheStatusBarLiesAlongTheTopOfItsOrientationWithoutTurningTheWindow)
{
    auto window = makeRef<Window>();
    StatusBar& bar = window->statusBar();
    EXPECT_EQ(bar.statusBarOrientation(), 1);
    struct Case {
        int orientation;
        Rect frame;  // in the portrait window
    };
    // The window stays 320 by 480, so a sideways bar is a strip 20 wide and 480 high: at x = 300
    // for 3, at x = 0 for 4. For 2 it lies at the bottom, from y = 460. The value 7 is none of the
    // four and leaves the bar as it is for 1.
    for (const Case& c : {Case{3, {300, 0, 20, 480}}, Case{4, {0, 0, 20, 480}}, Case{2, {0, 460, 320, 20}},
                          Case{1, {0, 0, 320, 20}}, Case{7, {0, 0, 320, 20}}}) {
        bar.setStatusBarOrientation(*window, c.orientation, false);
        EXPECT_EQ(bar.frame(), c.frame) << c.orientation;
        EXPECT_EQ(window->frame(), Rect(0, 0, 320, 480));
    }
    EXPECT_EQ(bar.statusBarOrientation(), 1);
    // Turned, then shown: the bar stays where its orientation puts it.
    bar.setStatusBarOrientation(*window, 3, false);
    // Showing must keep the frame set while the bar was hidden and not return it to the top strip.
    bar.setStatusBarHidden(*window, false, false);
    EXPECT_EQ(bar.frame(), Rect(300, 0, 20, 480));
    // Turning while it shows is animated.
    bar.setStatusBarOrientation(*window, 1, true);
    EXPECT_EQ(bar.frame(), Rect(0, 0, 320, 20));
    // The clock has not moved since the turn, so the bar is still drawn away from its new frame.
    EXPECT_NE(bar.presentationFrame(), bar.frame());
    m_clock.advanceMillis(350);
    Animator::shared().update();
    EXPECT_EQ(bar.presentationFrame(), bar.frame());
}

} // namespace
} // namespace platform::ui
