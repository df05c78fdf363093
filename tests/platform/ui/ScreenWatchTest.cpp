// The screen a tester is told about: the front-most page through navigation, tabs, presentation
// and a controller holding another's view, never a controller that is only part of a page, and
// each alert and action sheet once, as it appears.
#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/Animation.h"
#include "ui/NavigationController.h"
#include "ui/ScreenWatch.h"
#include "ui/TabBarController.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui {
namespace {

using Lines = std::vector<std::string>;

class WatchedPage : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    explicit WatchedPage(const std::string& title = "") { setTitle(title); }
};

const ClassInfo& WatchedPage::staticClass()
{
    return platform::defineClassOnce<WatchedPage, ViewController>("ScreenWatchTestPage");
}

// A screen that holds another controller's view inside its own, as a root controller holds its
// content, and a header controller inside the page.
class Holder : public ViewController {
    PLATFORM_OBJECT_CLASS()
};

const ClassInfo& Holder::staticClass()
{
    return platform::defineClassOnce<Holder, ViewController>("ScreenWatchTestHolder");
}

class ScreenWatchTest : public ::testing::Test {
public:
    void SetUp() override
    {
        setUiClock(&m_clock);
        m_pWindow = makeRef<Window>();
    }
    void TearDown() override
    {
        run(2);
        for (const Ref<View>& v : std::vector<Ref<View>>(m_pWindow->subviews()))
            v->removeFromSuperview();
        setUiClock(nullptr);
    }
    void run(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
            m_clock.advanceMicros(33'333);
            Animator::shared().update();
        }
    }
    Lines look() { return m_watch.look(*m_pWindow); }

    FakeClock m_clock;
    Ref<Window> m_pWindow;
    ScreenWatch m_watch;
};

TEST_F(ScreenWatchTest, AnEmptyWindowTellsNothingAndAZeroSizedControllerIsNoScreen)
{
    EXPECT_EQ(look(), Lines{});
    auto dummy = makeRef<WatchedPage>("dummy");
    dummy->view()->setFrame(Rect(0, 0, 0, 0));
    m_pWindow->addSubview(dummy->view());
    EXPECT_EQ(look(), Lines{});
}

TEST_F(ScreenWatchTest, TheTopOfANavigationStackIsToldOnceAndAgainWhenItChanges)
{
    auto first = makeRef<WatchedPage>("First");
    auto nav = NavigationController::withRoot(first.get());
    nav->showInWindow(*m_pWindow);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"First\""}));
    EXPECT_EQ(look(), Lines{});
    auto second = makeRef<WatchedPage>();
    second->navigationItem().setTitle("From the item");
    nav->pushViewController(second.get(), false);
    run(1);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"From the item\""}));
    second->setTitle("Renamed");
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"Renamed\""}));
    nav->popViewControllerAnimated(false);
    run(1);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"First\""}));
    nav->removeFromWindow();
    EXPECT_EQ(look(), (Lines{"screen none"}));
}

TEST_F(ScreenWatchTest, TheSelectedTabAndAPresentedControllerAreTheScreen)
{
    auto tabs = makeRef<TabBarController>();
    tabs->setViewControllers({NavigationController::withRoot(makeRef<WatchedPage>("A").get()),
                              NavigationController::withRoot(makeRef<WatchedPage>("B").get())});
    tabs->showInWindow(*m_pWindow);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"A\""}));
    tabs->setSelectedIndex(1);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"B\""}));
    auto modal = makeRef<WatchedPage>("Modal");
    tabs->presentModalViewController(modal.get(), false);
    run(1);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"Modal\""}));
    tabs->dismissModalViewControllerAnimated(false);
    run(1);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"B\""}));
    tabs->removeFromWindow();
}

TEST_F(ScreenWatchTest, ContentHeldByAWindowControllerIsTheScreenButAPartOfAPageIsNot)
{
    // The holder fills the window and holds the content's view, as the dashboard's root
    // controller does; the content holds a header controller's view, as a list holds its header.
    auto holder = makeRef<Holder>();
    holder->showInWindow(*m_pWindow);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestHolder \"\""}));
    auto content = makeRef<WatchedPage>("Content");
    content->view()->setFrame(m_pWindow->bounds());
    holder->view()->addSubview(content->view());
    auto header = makeRef<WatchedPage>("Header");
    header->view()->setFrame(Rect(0, 0, 320, 60));
    content->view()->addSubview(header->view());
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"Content\""}));
    // Hidden or fully transparent, the content is not what the player sees.
    content->view()->setHidden(true);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestHolder \"\""}));
    content->view()->setHidden(false);
    content->view()->setAlpha(0.0);
    EXPECT_EQ(look(), Lines{});
    EXPECT_EQ(m_watch.topScreen(*m_pWindow), holder.get());
    content->view()->removeFromSuperview();
    holder->removeFromWindow();
}

TEST_F(ScreenWatchTest, AControllerAlongsideANavigationStacksPagesBelongsToThePageOnTop)
{
    // A page's box along the bottom edge, held in front of the page, as the dashboard holds a
    // conversation's message box; as tall as half the window it would be content.
    auto page = makeRef<WatchedPage>("Talk");
    auto nav = NavigationController::withRoot(page.get());
    nav->showInWindow(*m_pWindow);
    run(1);
    auto box = makeRef<WatchedPage>("Box");
    box->view()->setFrame(Rect(0, 440, 320, 40));
    nav->view()->addSubview(box->view());
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"Talk\""}));
    EXPECT_EQ(m_watch.topScreen(*m_pWindow), page.get());
    box->view()->setFrame(Rect(0, 240, 320, 240));
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"Box\""}));
    box->view()->removeFromSuperview();
    nav->removeFromWindow();
}

TEST_F(ScreenWatchTest, EachAlertAndSheetIsToldOnceAsItAppears)
{
    auto page = makeRef<WatchedPage>("Page");
    page->showInWindow(*m_pWindow);
    EXPECT_EQ(look(), (Lines{"screen ScreenWatchTestPage \"Page\""}));
    Ref<ActionSheet> sheet = ActionSheet::make("Share", nullptr, "Cancel", "", {"Mail"});
    sheet->showInView(*page->view());
    Ref<AlertView> alert = AlertView::make("No Account", "Go online once.", nullptr, "OK", {});
    alert->show(*m_pWindow);
    // Both cover the page, which stays the screen; shown in one frame, they are told back to front.
    EXPECT_EQ(look(), (Lines{"alert \"Share\" \"\"", "alert \"No Account\" \"Go online once.\""}));
    run(1);
    EXPECT_EQ(look(), Lines{});
    alert->dismissWithClickedButtonIndex(0, false);
    sheet->dismissWithClickedButtonIndex(0, false);
    run(1);
    Ref<AlertView> again = AlertView::make("No Account", "Go online once.", nullptr, "OK", {});
    again->show(*m_pWindow);
    EXPECT_EQ(look(), (Lines{"alert \"No Account\" \"Go online once.\""}));
    again->dismissWithClickedButtonIndex(0, false);
    page->removeFromWindow();
}

} // namespace
} // namespace platform::ui
