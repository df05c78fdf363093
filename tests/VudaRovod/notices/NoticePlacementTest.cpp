// Where a notice sits and where it slides from, for every orientation, inverted or not, in a
// presentation view that has portrait geometry (the notice turns itself) or not; and the
// dashboard's banner.
#include "NoticeTestSupport.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "Notifications/Views/VRDashboardNotificationView.h"

#include "ui/Font.h"
#include "ui/StatusBar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vrtest {
namespace {

using platform::ui::AffineTransform;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

// Checks where a notice rests, how it is turned and from which side it slides in, then the layout
// and the tap of the dashboard's banner. Each table row drives one run of the parametrised test:
// it sets the orientation and the inversion, picks a plain view or a window with a status bar as
// parent, and gives the geometry expected back. Orientation and inversion are state shared through
// VudaRovod, so a run sets both before the notice gets its parent. The banner tests build their
// view directly and use no table.
struct PlacementCase {
    const char* name;
    int orientation;
    bool bInverted;
    Size parent;            // the presentation view's size
    int statusBar;          // the status bar's orientation when it shows, 0 when hidden
    Rect frame;             // where the notice is seen, in the presentation view
    bool bTurned;           // the notice turns itself
    AffineTransform turn;   // without its translation
    Point slideFrom;        // the off-screen position less the position
};

// The translation is zero in all four because the test clears it from the notice's transform
// before comparing. With y pointing down, kRight sends the notice's own x axis down the view and
// its bottom edge to the left side; kLeft does the opposite.
constexpr AffineTransform kUpright{1, 0, 0, 1, 0, 0};
constexpr AffineTransform kHalf{-1, 0, 0, -1, 0, 0};
constexpr AffineTransform kRight{0, 1, -1, 0, 0, 0};
constexpr AffineTransform kLeft{0, -1, 1, 0, 0, 0};

class NoticePlacementTest : public NoticeTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(NoticePlacementTest, TheFrameTransformAndSlideFollowTheOrientation)
{
    const PlacementCase& c = GetParam();
    VudaRovod::setDashboardOrientation(c.orientation);
    VudaRovod::sharedInstance()->mInvertedNotifications = c.bInverted;
    platform::Ref<platform::ui::View> parent;
    // The status bar is reached through a window, so these rows need a window as parent. The row's
    // parent size is not read here; the expected frames rely on the window being 320 by 480.
    if (c.statusBar != 0) {
        platform::Ref<platform::ui::Window> window = platform::makeRef<platform::ui::Window>();
        window->statusBar().setStatusBarOrientation(*window, c.statusBar, false);
        window->statusBar().setStatusBarHidden(*window, false, false);
        parent = window;
    } else {
        parent = platform::ui::View::make({0, 0, c.parent.width, c.parent.height});
    }
    // The cast works on the raw pointer of a temporary Ref, which lasts until the end of the
    // statement; by then the new Ref holds the view. A view of another type gives null and stops
    // at the assertion below.
    auto notice = platform::Ref<VRNotificationView>(
        dynamic_cast<VRNotificationView*>(VRControllerLoader::loadView("NotificationView", nullptr).get()));
    ASSERT_TRUE(notice);
    notice->_setPresentationView(parent.get());
    EXPECT_EQ(notice->frame(), c.frame);
    EXPECT_EQ(notice->isParentViewRotatedInternally(), c.bTurned);
    AffineTransform turn = notice->transform();
    // Only the turn is compared here; the position is already covered by the frame.
    turn.tx = 0;
    turn.ty = 0;
    EXPECT_EQ(turn, c.turn);
    // The notice keeps its own size, at most 480 points long.
    EXPECT_EQ(notice->bounds().size.height, 48);
    // The difference is one notice height towards the nearest edge, so the slide begins just out
    // of view. In the first row the centre is (160, 456) and the off-screen position (160, 504),
    // which gives {0, 48}.
    const Point position = notice->center();
    const Point away = notice->_calcOffScreenPosition(position);
    EXPECT_EQ((Point{away.x - position.x, away.y - position.y}), c.slideFrom);
}

// Resting at the far edge is the parent's length less 48: 480 - 48 = 432, or 320 - 48 = 272. A
// status bar on the same edge takes 20 more, as in 320 - 20 - 48 = 252. The wide view centres a
// 480 point notice at (1024 - 480) / 2 = 272. The last two rows pin the limit for portrait
// geometry: at orientation 3 a view 400 wide makes the notice turn itself, one 401 wide does not.
INSTANTIATE_TEST_SUITE_P(
    Orientations, NoticePlacementTest,
    ::testing::Values(
        PlacementCase{"PortraitAtTheBottom", 1, false, {320, 480}, 0, {0, 432, 320, 48}, false, kUpright, {0, 48}},
        PlacementCase{"PortraitInvertedTopEdgeAtZero", 1, true, {320, 480}, 0, {0, 0, 320, 48}, false, kUpright, {0, -48}},
        PlacementCase{"PortraitInvertedBelowTheStatusBar", 1, true, {320, 480}, 1, {0, 20, 320, 48}, false, kUpright, {0, -48}},
        PlacementCase{"UpsideDown", 2, false, {320, 480}, 0, {0, 0, 320, 48}, false, kHalf, {0, -48}},
        PlacementCase{"UpsideDownInverted", 2, true, {320, 480}, 0, {0, 432, 320, 48}, false, kHalf, {0, 48}},
        PlacementCase{"UpsideDownAfterTheStatusBar", 2, false, {320, 480}, 2, {0, 20, 320, 48}, false, kHalf, {0, -48}},
        PlacementCase{"RightTurnedItself", 3, false, {320, 480}, 0, {0, 0, 48, 480}, true, kRight, {-48, 0}},
        PlacementCase{"RightTurnedItselfInverted", 3, true, {320, 480}, 0, {272, 0, 48, 480}, true, kRight, {48, 0}},
        PlacementCase{"RightInvertedBesideTheStatusBar", 3, true, {320, 480}, 3, {252, 0, 48, 480}, true, kRight, {48, 0}},
        PlacementCase{"LeftTurnedItself", 4, false, {320, 480}, 0, {272, 0, 48, 480}, true, kLeft, {48, 0}},
        PlacementCase{"LeftInvertedBesideTheStatusBar", 4, true, {320, 480}, 4, {20, 0, 48, 480}, true, kLeft, {-48, 0}},
        PlacementCase{"RightInALandscapeView", 3, false, {480, 320}, 0, {0, 272, 480, 48}, false, kUpright, {0, 48}},
        PlacementCase{"LeftInALandscapeViewInverted", 4, true, {480, 320}, 0, {0, 0, 480, 48}, false, kUpright, {0, -48}},
        PlacementCase{"AWideViewGivesA480PointNoticeCentred", 1, false, {1024, 768}, 0, {272, 720, 480, 48}, false, kUpright, {0, 48}},
        PlacementCase{"FourHundredPointsWideStillPortrait", 3, false, {400, 480}, 0, {0, 0, 48, 480}, true, kRight, {-48, 0}},
        PlacementCase{"OnePointMoreIsNot", 3, false, {401, 480}, 0, {0, 432, 401, 48}, false, kUpright, {0, 48}}),
    [](const ::testing::TestParamInfo<PlacementCase>& param) { return std::string(param.param.name); });

// Text, a gap of 2 and the arrow are centred as one group, with the left edge rounded down to a
// whole point. If the text were 88 wide in portrait, the group would be 100, the label would start
// at 110 and the arrow at 110 + 100 - 10 = 200. The arrow's top is 12.5 - 7 = 5.5.
TEST_F(NoticeTest, TheDashboardBannerCentresItsTextAndArrowTogether)
{
    for (const int orientation : {1, 3}) {
        // Set before the banner is made, since its width is expected to follow the orientation:
        // 480 for 3, 320 for 1.
        VudaRovod::setDashboardOrientation(orientation);
        platform::Ref<VRInputResponseOpenDashboard> response = platform::makeRef<VRInputResponseOpenDashboard>();
        platform::Ref<VRDashboardNotificationView> bar = VRDashboardNotificationView::notificationWithText("3 new messages", response.get());
        const double width = orientation == 3 ? 480 : 320;
        EXPECT_EQ(bar->frame(), Rect(0, 0, width, 21));
        EXPECT_EQ(bar->autoresizingMask(), platform::ui::FlexibleTopMargin);
        EXPECT_EQ(bar->background()->frame(), Rect(0, 0, width, 21));
        const double text = platform::ui::Font::boldSystemFont(11)->widthOf("3 new messages");
        const Size arrow = bar->arrow()->bounds().size;
        EXPECT_EQ(arrow, (Size{10, 14}));
        const double group = text + 2 + arrow.width;
        const double left = std::floor((width - group) / 2);
        EXPECT_EQ(bar->label()->frame(), Rect(left, 2, width, 21));
        EXPECT_EQ(bar->arrow()->frame(), Rect(left + group - arrow.width, 12.5 - arrow.height / 2, arrow.width, arrow.height));
        EXPECT_EQ(bar->label()->textColour(), platform::ui::Colour::grey(157 / 255.0));
        EXPECT_EQ(bar->label()->shadowOffset(), (Size{1, 0}));
    }
}

// Centring a group wider than the screen would give a negative left edge. The label is held at 0
// instead and the arrow stays whole at the right edge, at 310.
TEST_F(NoticeTest, ADashboardBannerTooLongForTheScreenStartsAtItsEdge)
{
    const std::string text(200, 'W');
    platform::Ref<VRDashboardNotificationView> bar = VRDashboardNotificationView::notificationWithText(text, nullptr);
    EXPECT_EQ(bar->label()->frame().origin.x, 0);
    EXPECT_EQ(bar->arrow()->frame().origin.x, 320 - 10);
}

TEST_F(NoticeTest, ATapOnTheDashboardBannerRunsItsResponse)
{
    // The Ref returned by initWithTab ends with this statement, so the later tap depends on the
    // banner holding the response itself.
    platform::Ref<VRDashboardNotificationView> bar = VRDashboardNotificationView::notificationWithText(
        "Friends", VRInputResponseOpenDashboard::initWithTab("MyVarod", std::string("ImportFriends")).get());
    bar->setFrame({0, 459, 320, 21});
    m_pWindow->addSubview(bar.get());
    // The bar covers y from 459 to 480 and the tap lands near its left end, away from the centred
    // text, so the whole bar has to react.
    tap({5, 470});
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedTab(), "MyVarod");
}

} // namespace
} // namespace vrtest
