// The open dashboard turning with the dashboard orientation, and the choice list over it.
#include "DashboardTestSupport.h"

#include "Dashboard/VRChoiceList.h"
#include "Dashboard/VudaRovodDashboard.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "ui/Screen.h"
#include "ui/StatusBar.h"

#include <gtest/gtest.h>

namespace vrtest {
namespace {

using Strings = std::vector<std::string>;
using platform::ui::AffineTransform;

class OrientationTest : public DashboardTest {
protected:
    void SetUp() override
    {
        // The base comes first, so the fixture's world is standing before the observer is added.
        DashboardTest::SetUp();
        // The sender is null, so posts are heard whoever sends them. The callback captures this
        // fixture, so the returned id is kept and the observer is taken out again in TearDown.
        m_nObserver = platform::NotificationCenter::defaultCenter().addObserver(
            this, "VRNSNotificationDashboardOrientationChanged", nullptr, [this](const platform::Notification& n) {
                const platform::Dictionary* info = n.userInfo();
                // Each post becomes one text, old orientation first: a turn from 1 to 3 is kept as
                // "1 to 3".
                m_posts.push_back(printedValue(info->get("VRNSNotificationInfoOldOrientation")) + " to " +
                                  printedValue(info->get("VRNSNotificationInfoNewOrientation")));
            });
    }
    void TearDown() override
    {
        // Removed before the base tears down, so a post sent during the tear-down can't reach a
        // fixture that is half gone.
        platform::NotificationCenter::defaultCenter().removeObserver(m_nObserver);
        DashboardTest::TearDown();
    }
    // Seconds until the root view stops turning, in 10 ms steps (at most 2 s).
    double secondsOfTurning()
    {
        platform::ui::View* view = root()->view();
        // The shown transform is compared with the target after each 10 ms step. A turn of 0.4 s
        // matches at about step 40 and gives 0.40. A view that isn't turning matches at the first
        // step and gives 0.01.
        for (int step = 1; step <= 200; ++step) {
            m_loop.run(0.01);
            if (view->presentationTransform() == view->transform())
                return step / 100.0;
        }
        // Longer than either expected turn, so a view that never settles fails the duration check
        // and does not hang the test.
        return 2.0;
    }
    // The name of the block the root view's transform is animated in, or "".
    std::string turningAnimation()
    {
        // The first running animation on the transform decides; animations of other properties are
        // passed over. The name belongs to the animation group, not to the single animation.
        for (const platform::ui::Animator::Running& running : root()->view()->runningAnimations())
            if (running.property == platform::ui::Animator::Property::Transform)
                return running.group->sName;
        return {};
    }

    platform::NotificationCenter::ObserverId m_nObserver = 0;
    Strings m_posts;
};

TEST_F(OrientationTest, OnALargeScreenAQuarterTurnTakesFourTenthsAndAHalfTurnEightTenths)
{
    // This has to come before the launch. At the phone's size an open dashboard keeps its
    // orientation, as the next test shows.
    platform::ui::Screen::main().setSize({768, 1024});
    struct Case {
        int from;
        int to;
        double seconds;
    };
    // Orientations 1 and 2 are opposite each other, and so are 3 and 4. From 1 to 3 is a quarter
    // turn, 0.4 s, and from 3 to 4 a half turn, 0.8 s.
    for (const Case& c : {Case{1, 3, 0.4}, Case{3, 4, 0.8}, Case{4, 2, 0.4}, Case{2, 1, 0.8}}) {
        // The starting orientation is set while the dashboard is closed, so it applies at once and
        // the launch begins in it.
        VudaRovod::setDashboardOrientation(c.from);
        launch();
        endAnimation();
        // Drops whatever was posted on the way to the starting orientation, so the list below
        // holds this turn's post alone.
        m_posts.clear();
        VudaRovod::setDashboardOrientation(c.to);
        EXPECT_EQ(turningAnimation(), "VRInterfaceOrientationRotate");
        // The stored orientation, the status bar and the post are all checked before the loop has
        // run: they change at once, and only the view takes time to follow.
        EXPECT_EQ(VudaRovod::getDashboardOrientation(), c.to);
        EXPECT_EQ(m_pWindow->statusBar().statusBarOrientation(), c.to);
        EXPECT_EQ(m_posts, (Strings{std::to_string(c.from) + " to " + std::to_string(c.to)}));
        // The measure comes in 10 ms steps, so the tolerance leaves room for one step more or
        // less, and a little for rounding.
        EXPECT_NEAR(secondsOfTurning(), c.seconds, 0.015) << c.from << " to " << c.to;
        VudaRovod::dismissDashboard();
        endAnimation();
    }
}

TEST_F(OrientationTest, AnOpenPhoneDashboardKeepsItsOrientation)
{
    // The screen keeps the fixture's phone size here, and that is what makes the later change to 1
    // be refused.
    VudaRovod::setDashboardOrientation(3);
    launch();
    endAnimation();
    // The window is laid out in landscape for it, the root unturned inside.
    EXPECT_EQ(m_pWindow->orientation(), platform::ui::InterfaceOrientation::Landscape);
    const AffineTransform turned = root()->view()->transform();
    EXPECT_TRUE(turned.isIdentity());
    // Refused as a whole: the stored value, the root's transform and the status bar all stay as
    // they were, and nothing is posted.
    VudaRovod::setDashboardOrientation(1);
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 3);
    EXPECT_EQ(root()->view()->transform(), turned);
    EXPECT_EQ(m_pWindow->statusBar().statusBarOrientation(), 3);
    EXPECT_TRUE(m_posts.empty());
    // Closed, it changes at once and nothing turns.
    VudaRovod::dismissDashboard();
    endAnimation();
    // The same call as the refused one above. The difference is that the closing has finished, so
    // there is no open dashboard to protect.
    VudaRovod::setDashboardOrientation(1);
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 1);
    EXPECT_TRUE(m_posts.empty());
}

TEST_F(OrientationTest, TheRootViewStartsInTheDashboardOrientation)
{
    // The other landscape (its top along the portrait window's left edge): the window is laid out
    // in landscape, whose top is the other edge, so the root is turned over inside it.
    VudaRovod::setDashboardOrientation(4);
    // The animation is not run to its end here: the transform must be right as soon as the launch
    // returns, with no turn leading to it.
    launch();
    EXPECT_EQ(m_pWindow->orientation(), platform::ui::InterfaceOrientation::Landscape);
    // Both axes are negated, which is a half turn: a point 10 to the right of the centre lands 10
    // to its left. The bounds stay 480 by 320 and the centre is half of that, 240 and 160.
    EXPECT_EQ(root()->view()->transform(), (AffineTransform{-1, 0, 0, -1, 0, 0}));
    EXPECT_EQ(root()->view()->bounds(), platform::ui::Rect(0, 0, 480, 320));
    EXPECT_EQ(root()->view()->center(), (platform::ui::Point{240, 160}));
}

// The choice list's delegate: the answers it heard.
class Chooser final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    // The answer arrives as an object and is kept as text, so the second choice is recorded as
    // "1".
    void answered(platform::Object* answer) { m_answers.push_back(printedValue(answer)); }
    Strings m_answers;
};

// The action name is how the list reaches its delegate, so it must match the name the list calls.
const platform::ClassInfo& Chooser::staticClass()
{
    return platform::defineClassOnce<Chooser, Object>("VRDashboardTestChooser", [](platform::ClassInfo& cls) {
        cls.action<&Chooser::answered>("userDidChoiceListWithAnswer:");
    });
}

using ChoiceListTest = DashboardTest;

TEST_F(ChoiceListTest, ButtonsAreStackedFromThePointAndTheBackdropAnswersMinusOne)
{
    EXPECT_FALSE(VRChoiceList::showChoiceListWithDelegate(nullptr, {10, 100}, {"A"}));  // no dashboard
    launch();
    endAnimation();
    platform::Ref<Chooser> chooser = platform::makeRef<Chooser>();
    // The point is the top left corner of the first button, in the coordinates of the list's view.
    platform::Ref<VRChoiceListController> list = VRChoiceList::showChoiceListWithDelegate(chooser.get(), {30, 100}, {"Red", "Green", "Blue"});
    ASSERT_TRUE(list);
    EXPECT_EQ(root()->modalViewController(), list.get());
    const auto& views = list->view()->subviews();
    // One backdrop and three buttons. The backdrop comes first in the order, so it lies under the
    // buttons and gets just the taps that miss them.
    ASSERT_EQ(views.size(), 4u);
    auto* backdrop = dynamic_cast<VRChoiceButton*>(views[0].get());
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->frame(), platform::ui::Screen::main().applicationFrame(false));
    EXPECT_EQ(backdrop->alpha(), 0.85);
    for (int i = 0; i < 3; ++i) {
        auto* button = dynamic_cast<VRChoiceButton*>(views[static_cast<size_t>(i) + 1].get());
        ASSERT_NE(button, nullptr);
        // Each button is 20 high, so the tops are at 100, 120 and 140. The view index is one more
        // than the button's because of the backdrop.
        EXPECT_EQ(button->frame(), platform::ui::Rect(30, 100 + 20 * i, 100, 20));
        EXPECT_EQ(button->currentTitle(), (Strings{"Red", "Green", "Blue"})[static_cast<size_t>(i)]);
    }

    // A tap on "Green" (in the turned window's coordinates of the list's view).
    const platform::ui::Point green = list->view()->convertPointTo({80, 130}, nullptr);
    // The point is 80, 130 in the list: inside 30 to 130 across and inside Green's 120 to 140
    // down. It was converted to window coordinates because the touches are given to the window.
    m_pWindow->touchDown(green);
    m_pWindow->touchUp(green);
    // The answer is the position counted from 0, so Green, the second title, gives 1.
    EXPECT_EQ(chooser->m_answers, (Strings{"1"}));
    EXPECT_EQ(root()->modalViewController(), nullptr);

    // The first answer closed its list, so a new one is shown. It has a single button, covering 30
    // to 130 across and 100 to 120 down.
    list = VRChoiceList::showChoiceListWithDelegate(chooser.get(), {30, 100}, {"Red"});
    const platform::ui::Point away = list->view()->convertPointTo({250, 400}, nullptr);
    // The point 250, 400 is outside that button on both axes, so the backdrop under it takes the
    // tap.
    m_pWindow->touchDown(away);
    m_pWindow->touchUp(away);
    EXPECT_EQ(chooser->m_answers, (Strings{"1", "-1"}));
    EXPECT_EQ(root()->modalViewController(), nullptr);
}

} // namespace
} // namespace vrtest
