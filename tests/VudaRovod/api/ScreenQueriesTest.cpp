// The facade's screen queries, the dashboard's stored orientation and the view turns.
#include "UserSideTestSupport.h"

#include "VudaRovod.h"

#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace vrtest {
namespace {

using platform::ui::Rect;

class ScreenQueriesTest : public UserSideTest {};

struct ScreenCase {
    double width, height;  // the main screen, points in portrait
    int orientation;       // the dashboard's
    bool large, landscape, landscapeOnPad;
    Rect bounds;
};

TEST_F(ScreenQueriesTest, AnswersFollowTheScreenSizeAndTheDashboardOrientation)
{
    const ScreenCase cases[] = {
        {320, 480, 1, false, false, false, {0, 0, 320, 480}},
        {320, 480, 2, false, false, false, {0, 0, 320, 480}},
        {320, 480, 3, false, true, true, {0, 0, 480, 320}},
        {320, 480, 4, false, true, true, {0, 0, 480, 320}},
        // 480 points wide (a phone held sideways) is still not large.
        {480, 320, 1, false, false, false, {0, 0, 480, 320}},
        {767, 1024, 1, false, false, false, {0, 0, 767, 1024}},
        // A large screen counts as landscape whatever the orientation; its dashboard is a fixed
        // 640 x 480 panel inset by 3 points.
        {768, 1024, 1, true, true, false, {3, 3, 640, 480}},
        {768, 1024, 3, true, true, true, {3, 3, 640, 480}},
        {1024, 768, 2, true, true, false, {3, 3, 640, 480}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " orientation " << c.orientation);
        platform::ui::Screen::main().setSize({c.width, c.height});
        VudaRovod::setDashboardOrientation(c.orientation);
        EXPECT_EQ(VudaRovod::getDashboardOrientation(), c.orientation);
        EXPECT_EQ(VudaRovod::isLargeScreen(), c.large);
        EXPECT_EQ(VudaRovod::isInLandscapeMode(), c.landscape);
        EXPECT_EQ(VudaRovod::isInLandscapeModeOniPad(), c.landscapeOnPad);
        EXPECT_EQ(VudaRovod::getDashboardBounds(), c.bounds);
    }
}

TEST_F(ScreenQueriesTest, TheMainScreenIsTheHandheldsUntilReplaced)
{
    EXPECT_EQ(platform::ui::Screen::main().bounds(), Rect(0, 0, 320, 480));
    EXPECT_FALSE(VudaRovod::isLargeScreen());
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 1);
}

TEST_F(ScreenQueriesTest, WithoutAnInstanceTheOrientationIsPortraitAndCannotBeSet)
{
    VudaRovod::setDashboardOrientation(3);
    VudaRovod::detachInstanceUserState();
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 1);
    VudaRovod::setDashboardOrientation(4);
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 1);
    EXPECT_FALSE(VudaRovod::isInLandscapeMode());

    // A new instance starts in portrait again.
    VudaRovod::attachInstanceUserState();
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 1);
}

// Records the turns the dashboard side is asked for.
class TurningScreens : public RecordingScreens {
public:
    void rotateDashboard(int from, int to) override { m_turns.push_back({from, to}); }
    std::vector<std::pair<int, int>> m_turns;
};

TEST_F(ScreenQueriesTest, AnOpenDashboardTurnsOnlyOnALargeScreen)
{
    TurningScreens screens;
    VudaRovod::installScreens(&screens);

    // Closed: stored without a turn.
    VudaRovod::setDashboardOrientation(3);
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 3);
    EXPECT_TRUE(screens.m_turns.empty());

    // Open on the phone: unchanged.
    screens.m_bShowingFullScreen = true;
    VudaRovod::setDashboardOrientation(1);
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 3);
    EXPECT_TRUE(screens.m_turns.empty());

    // Open on a large screen: turned from the old to the new, then stored; the same value again
    // asks for nothing.
    platform::ui::Screen::main().setSize({768, 1024});
    VudaRovod::setDashboardOrientation(4);
    VudaRovod::setDashboardOrientation(4);
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 4);
    ASSERT_EQ(screens.m_turns.size(), 1u);
    EXPECT_EQ(screens.m_turns[0], std::make_pair(3, 4));
    VudaRovod::installScreens(&m_screens);
}

struct TurnCase {
    int orientation;
    platform::ui::AffineTransform transform;
    Rect bounds;
};

TEST_F(ScreenQueriesTest, TransformViewTurnsResizesAndCentres)
{
    const TurnCase cases[] = {
        {1, {1, 0, 0, 1, 0, 0}, {0, 0, 320, 480}},
        {2, {-1, 0, 0, -1, 0, 0}, {0, 0, 320, 480}},
        {3, {0, 1, -1, 0, 0, 0}, {0, 0, 480, 320}},
        {4, {0, -1, 1, 0, 0, 0}, {0, 0, 480, 320}},
        {0, {1, 0, 0, 1, 0, 0}, {0, 0, 320, 480}},  // not an orientation: no turn
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.orientation);
        platform::Ref<platform::ui::View> view = platform::ui::View::make(Rect(10, 20, 30, 40));
        view->setTransform(platform::ui::AffineTransform::scale(2, 2));
        VudaRovod::transformView(*view, c.orientation);
        EXPECT_EQ(view->transform(), c.transform);
        EXPECT_EQ(view->bounds(), c.bounds);
        EXPECT_EQ(view->center(), (platform::ui::Point{160, 240}));
    }

    // The dashboard's own orientation, on a replaced screen.
    platform::ui::Screen::main().setSize({400, 600});
    VudaRovod::setDashboardOrientation(4);
    platform::Ref<platform::ui::View> view = platform::ui::View::make(Rect(0, 0, 1, 1));
    VudaRovod::transformViewToDashboardOrientation(*view);
    EXPECT_EQ(view->transform(), (platform::ui::AffineTransform{0, -1, 1, 0, 0, 0}));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 600, 400));
    EXPECT_EQ(view->center(), (platform::ui::Point{200, 300}));
}

// In a window laid out in landscape (the game's) a view is turned from the window's own way
// round, and centred in it: a landscape interface of the top at the right edge not at all.
TEST_F(ScreenQueriesTest, TransformViewTurnsFromALandscapeWindow)
{
    platform::Ref<platform::ui::Window> window = platform::makeRef<platform::ui::Window>();
    window->setOrientation(platform::ui::InterfaceOrientation::Landscape);
    m_screens.m_pWindow = window;
    const TurnCase cases[] = {
        {1, {0, -1, 1, 0, 0, 0}, {0, 0, 320, 480}},
        {2, {0, 1, -1, 0, 0, 0}, {0, 0, 320, 480}},
        {3, {1, 0, 0, 1, 0, 0}, {0, 0, 480, 320}},
        {4, {-1, 0, 0, -1, 0, 0}, {0, 0, 480, 320}},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.orientation);
        platform::Ref<platform::ui::View> view = platform::ui::View::make(Rect(10, 20, 30, 40));
        VudaRovod::transformView(*view, c.orientation);
        EXPECT_EQ(view->transform(), c.transform);
        EXPECT_EQ(view->bounds(), c.bounds);
        EXPECT_EQ(view->center(), (platform::ui::Point{240, 160}));
        EXPECT_EQ(view->frame(), Rect(0, 0, 480, 320)) << "the view covers the window";
    }
    m_screens.m_pWindow = nullptr;
}

} // namespace
} // namespace vrtest
