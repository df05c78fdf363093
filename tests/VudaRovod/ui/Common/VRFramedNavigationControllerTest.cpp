// The framed navigation: a record per page (user, compared user, game) through push, pop, pop to
// root and a change of the local user; the navigation bar rule; where the banner, the content
// frame and the page's insets go; banners loaded by name; the slides on the virtual clock.
#include "Common/VRBannerCell.h"
#include "Common/VRFramedNavigationController.h"
#include "Common/VRFramedNavigationProtocols.h"
#include "Common/VRPlayerBannerCell.h"

#include "ShellTestSupport.h"

#include "ControllerHelpers/VRViewController.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::ShellTest;

// A page that reports its users and may want a banner, a bar or a bottom view.
class ContextPage : public VRViewController, public VRProfileFrame, public VRBannerProvider {
public:
    // The name doubles as the title, and records() reads that title back to tell the pages apart.
    explicit ContextPage(std::string name) : m_sName(std::move(name)) { setTitle(m_sName); }
    // Each call adds one "user/compared" line to m_heard, so a test can check both whom the page
    // was told about and how often. An empty list means the page was not notified at all.
    void profileUsersChanged(Object* user, Object* compared) override
    {
        m_heard.push_back(idOf(user) + "/" + idOf(compared));
    }
    void onBannerClicked() override { ++m_nBannerClicks; }
    Object* getBannerResource() override { return m_pBannerResource.get(); }
    std::string bannerCellControllerName() override { return m_sBannerCell; }
    // Having a cell name is what makes a banner available, so a test turns the banner on just by
    // filling in m_sBannerCell.
    bool isBannerAvailableNow() override { return !m_sBannerCell.empty(); }

    // Gives "-" both for a null user and for an object that is not a VRResource, since the cast
    // yields null in either case. Expected strings such as "7/-" rely on this.
    static std::string idOf(Object* user)
    {
        const auto* resource = dynamic_cast<const VRResource*>(user);
        return resource != nullptr ? resource->resourceId() : "-";
    }

    std::string m_sName;
    std::string m_sBannerCell;  // "" for no banner
    Ref<Object> m_pBannerResource;
    std::vector<std::string> m_heard;
    int m_nBannerClicks = 0;
};

// A page with a say about the navigation bar. The interface is added here and not in ContextPage,
// so a plain ContextPage stands for a page that has no opinion, which differs from one answering
// false.
class BarPage final : public ContextPage, public VRFramedNavigationControllerBehavior {
public:
    BarPage(std::string name, bool bWants) : ContextPage(std::move(name)), m_bWants(bWants) {}
    bool shouldShowNavBar() override { return m_bWants; }
    bool m_bWants;
};

// Puts a fresh 320 by 480 frame into a window for each test. Tests that need several frames, one
// per table row, make their own and leave m_pFrame alone.
class FramedNavigationTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_pFrame = makeRef<VRFramedNavigationController>();
        m_pFrame->view()->setFrame({0, 0, 320, 480});
        m_pWindow->addSubview(m_pFrame->view());
        // The frame is told it has appeared only after its view is in the window. Begin and end
        // are called as a pair, without animation, so a test starts with a frame that is fully on
        // screen.
        m_pFrame->beginAppearanceTransition(true, false);
        m_pFrame->endAppearanceTransition();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the view leaves the window and the frame is released before the
        // base fixture takes down what it set up.
        m_pFrame->view()->removeFromSuperview();
        m_pFrame = nullptr;
        ShellTest::TearDown();
    }
    Ref<ContextPage> page(const std::string& name)
    {
        return makeRef<ContextPage>(name);
    }
    // "name user/compared game" for every record, bottom first.
    std::vector<std::string> records() const
    {
        std::vector<std::string> lines;
        for (const VRFramedControllerInfo& info : m_pFrame->controllerInfos()) {
            // The game is kept as a general object, so it is cast to String; a record without a
            // game, or with another kind of object, prints "-".
            const auto* game = dynamic_cast<const String*>(info.clientApplicationInfo.get());
            lines.push_back(info.controller->title() + " " + ContextPage::idOf(info.user.get()) + "/" +
                            ContextPage::idOf(info.comparedToUser.get()) + " " + (game != nullptr ? game->value() : "-"));
        }
        return lines;
    }

    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<VRFramedNavigationController> m_pFrame;
};

using Strings = std::vector<std::string>;

TEST_F(FramedNavigationTest, RecordsFollowPushPopAndPopToRootWithTheirUsersAndGame)
{
    Ref<VRUser> seven = makeUser("7", "Briar");
    Ref<VRUser> nine = makeUser("9", "Cole");
    Ref<ContextPage> root = page("Root");
    m_pFrame->pushViewController(root.get(), false);
    // Changes the top record, which is Root at this moment. Profile and Friends are pushed later
    // and take "tower" over from the page below them.
    m_pFrame->changeGameContext(String::make("tower").get());
    Ref<ContextPage> profile = page("Profile");
    m_pFrame->pushViewController(profile.get(), false, seven.get());
    Ref<ContextPage> friends = page("Friends");
    // No user is given, so the page keeps user 7 from Profile below it, unlike the first page in
    // an empty frame.
    m_pFrame->pushViewController(friends.get(), true);
    // Lets the animated push run out on the virtual clock before the next push starts.
    m_loop.run(0.5);
    Ref<ContextPage> compare = page("Compare");
    m_pFrame->pushViewControllerInContextOfLocalUserComparedTo(compare.get(), false, nine.get());
    // Compare had inherited "tower" too; the change touches its record alone, so the three pages
    // below keep "tower".
    m_pFrame->changeGameContext(String::make("other").get());

    // An empty frame records the local user; each page inherits the game of the page below.
    EXPECT_EQ(records(), (Strings{"Root 42/- tower", "Profile 7/- tower", "Friends 7/- tower", "Compare 42/9 other"}));
    EXPECT_EQ(ContextPage::idOf(m_pFrame->currentUser()), "42");
    EXPECT_EQ(ContextPage::idOf(m_pFrame->comparisonUser()), "9");
    // Pages read their context by name through the screen base.
    EXPECT_EQ(ContextPage::idOf(VRViewController::pageContextOf(*compare, "comparisonUser")), "9");
    EXPECT_TRUE(compare->m_heard.empty()) << "a push does not notify the page";

    // The record goes at once: the checks that follow run before the clock moves, while the
    // animated pop still has its slide to do. currentUser() then answers from Friends, hence 7 and
    // no longer 42.
    m_pFrame->popViewControllerAnimated(true);
    EXPECT_EQ(records(), (Strings{"Root 42/- tower", "Profile 7/- tower", "Friends 7/- tower"}));
    EXPECT_EQ(ContextPage::idOf(m_pFrame->currentUser()), "7");
    m_loop.run(0.5);
    m_pFrame->popToViewController(profile.get(), false);
    EXPECT_EQ(records(), (Strings{"Root 42/- tower", "Profile 7/- tower"}));
    // Pushes a page that was popped before, giving two records above the root's place to test
    // against: popping to root must drop both Profile and Friends in one call.
    m_pFrame->pushViewController(friends.get(), false);
    m_pFrame->popToRootViewControllerAnimated(false);
    EXPECT_EQ(records(), (Strings{"Root 42/- tower"}));
    // With the root already on top the returned list of popped pages is empty, and the root's own
    // record has to survive.
    EXPECT_TRUE(m_pFrame->popToRootViewControllerAnimated(false).empty());
    EXPECT_EQ(records(), (Strings{"Root 42/- tower"})) << "nothing popped, nothing removed";
    // By name, as the facade and the pages ask.
    Ref<Object> game = m_pFrame->perform("currentGameContext");
    ASSERT_NE(dynamic_cast<String*>(game.get()), nullptr);
    EXPECT_EQ(static_cast<String&>(*game).value(), "tower");
}

TEST_F(FramedNavigationTest, AnEmptyFrameAnswersNoContext)
{
    EXPECT_EQ(m_pFrame->currentUser(), nullptr);
    EXPECT_EQ(m_pFrame->comparisonUser(), nullptr);
    EXPECT_EQ(m_pFrame->currentGameContext(), nullptr);
    // There is no record to hold the game, so the call has no effect and the context stays null.
    m_pFrame->changeGameContext(String::make("x").get());
    EXPECT_EQ(m_pFrame->currentGameContext(), nullptr);
}

// Local user 42 becomes 43 with four kinds of record on the stack: the local user alone, another
// user alone, the local user compared with another, and another user compared with the local one.
TEST_F(FramedNavigationTest, ALocalUserChangeRewritesEveryRecordAndTellsTheTopPage)
{
    Ref<VRUser> seven = makeUser("7", "Briar");
    Ref<ContextPage> root = page("Root");
    m_pFrame->pushViewController(root.get(), false);
    Ref<ContextPage> other = page("Other");
    m_pFrame->pushViewController(other.get(), false, seven.get());
    Ref<ContextPage> compare = page("Compare");
    m_pFrame->pushViewControllerInContextOfLocalUserComparedTo(compare.get(), false, seven.get());
    Ref<ContextPage> reverse = page("Reverse");
    m_pFrame->pushViewController(reverse.get(), false, seven.get());
    // A record about user 7 compared with the local user.
    m_pFrame->pickerFinishedWithSelectedUser(m_pLocal.get());
    // The pick turns the top record from user 7 with no comparison into 42 for both users, and the
    // top page hears of it.
    EXPECT_EQ(reverse->m_heard, (Strings{"42/42"}));
    // Forgets the notice from the pick, so the later check sees just what the local user change
    // sends.
    reverse->m_heard.clear();
    // controllerInfos() gives read access only, so the cast is what lets the test edit the record
    // in place. The record becomes 7/42, and the page is not told because no method of the frame
    // is involved.
    const_cast<VRFramedControllerInfo&>(m_pFrame->controllerInfos().back()).user = seven;

    Ref<VRUser> next = makeUser("43", "Dale");
    VudaRovod::setLocalUser(next.get());
    // Traced by record: Root 42/- becomes 43/-, Other 7/- stays as it is, Compare 42/7 becomes
    // 43/- and loses its comparison, and Reverse 7/42 keeps its user and gets 43 as the compared
    // one.
    EXPECT_EQ(records(), (Strings{"Root 43/- -", "Other 7/- -", "Compare 43/- -", "Reverse 7/43 -"}));
    EXPECT_EQ(reverse->m_heard, (Strings{"7/43"})) << "the top page hears its users again";
    EXPECT_TRUE(compare->m_heard.empty());
}

TEST_F(FramedNavigationTest, TheBarShowsOnPushedPagesAndOnRootPagesThatAskForIt)
{
    struct Case {
        const char* what;
        bool bRoot;
        bool bRightButton;
        int nBehaviour;     // -1 none, 0 answers NO, 1 answers YES
        bool bWantsHidden;  // setNavigationBarHidden:YES was called
        bool bBar;
    };
    // Read together, the rows give the rule: a right button shows the bar even when it was hidden;
    // a page's own answer decides against the default; otherwise a pushed page shows the bar
    // unless it was hidden, and a root page does not.
    const Case cases[] = {
        {"root page", true, false, -1, false, false},
        {"root page with a right button", true, true, -1, false, true},
        {"root page that asks for the bar", true, false, 1, false, true},
        {"pushed page", false, false, -1, false, true},
        {"pushed page after the bar was hidden", false, false, -1, true, false},
        {"pushed page that refuses the bar", false, false, 0, false, false},
        {"pushed page with a right button, bar hidden", false, true, -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new frame for each row, so that a bar hidden in one row does not carry over into the
        // next.
        Ref<VRFramedNavigationController> frame = makeRef<VRFramedNavigationController>();
        frame->view()->setFrame({0, 0, 320, 480});
        Ref<ContextPage> first = page("First");
        // The explicit Ref<ContextPage> gives both branches the same type. A negative nBehaviour
        // picks the page without the interface.
        Ref<ContextPage> subject = c.nBehaviour < 0 ? page("Subject") : Ref<ContextPage>(makeRef<BarPage>("Subject", c.nBehaviour == 1));
        if (c.bRightButton)
            subject->navigationItem().setRightBarButtonItem(makeRef<BarButtonItem>());
        // With First below it the subject counts as a pushed page; without it the subject is the
        // root.
        if (!c.bRoot)
            frame->pushViewController(first.get(), false);
        // The wish to hide the bar is made before the subject is pushed, because that push is what
        // settles whether the bar shows.
        if (c.bWantsHidden)
            frame->setNavigationBarHidden(true, false);
        frame->pushViewController(subject.get(), false);
        EXPECT_EQ(frame->visibilityDoes().showNavBar, c.bBar);
        EXPECT_EQ(frame->isNavigationBarHidden(), !c.bBar);
        // A hidden bar is moved up by its own height, so its lower edge rests at 0.
        EXPECT_EQ(frame->navigationBar().frame().origin.y, c.bBar ? 0.0 : -frame->navigationBar().frame().size.height);
    }
}

TEST_F(FramedNavigationTest, TheContentFrameSitsUnderTheBarOrOverlapsTheBannerByNine)
{
    struct Case {
        const char* what;
        bool bLarge;
        bool bPushed;  // a pushed page shows the bar
        bool bBanner;
        Rect banner;
        double frameY;
        VREdgeInsets insets;
    };
    const double bar = NavigationBar::HEIGHT;
    // The content starts 9 above the banner's lower edge: 58 - 9 = 49, or 78 - 9 = 69 on the large
    // screen. The top inset grows by the same amount, 8 + 49 = 57 and 8 + 69 = 77. Without a
    // banner the empty strip waits one banner height, 58, above its shown place.
    const Case cases[] = {
        {"root page without banner", false, false, false, {0, -58, 320, 58}, 0, {8, 6, 8, 6}},
        {"pushed page without banner", false, true, false, {0, bar - 58, 320, 58}, bar, {8, 6, 8, 6}},
        {"root page with banner", false, false, true, {0, 0, 320, 58}, 49, {57, 6, 8, 6}},
        {"pushed page with banner", false, true, true, {0, bar, 320, 58}, bar + 49, {57, 6, 8, 6}},
        {"large screen, banner", true, false, true, {0, 0, 640, 78}, 69, {77, 6, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen's size selects the large layout, not the frame's: the view stays 320 wide in
        // every row, yet the large banner is 640 wide. It is set before the frame is made, so the
        // whole layout sees it.
        Screen::main().setSize(c.bLarge ? Size{768, 1024} : Size{320, 480});
        Ref<VRFramedNavigationController> frame = makeRef<VRFramedNavigationController>();
        frame->view()->setFrame({0, 0, 320, 480});
        if (c.bPushed)
            frame->pushViewController(page("First").get(), false);
        Ref<ContextPage> subject = page("Subject");
        if (c.bBanner) {
            subject->m_sBannerCell = "PlayerBanner";
            subject->m_pBannerResource = m_pLocal;
        }
        frame->pushViewController(subject.get(), false);
        EXPECT_EQ(frame->bannerView()->frame(), c.banner);
        const Rect content = frame->frameView()->frame();
        EXPECT_EQ(content.origin.y, c.frameY);
        // The content reaches the bottom of the view, and 7 beyond it on the large screen: 480 -
        // 49 = 431 for the small root page with a banner, 480 - 69 + 7 = 418 for the large one.
        EXPECT_EQ(content.size.height, 480 - c.frameY + (c.bLarge ? 7 : 0));
        // The subject was given no wrapper by the test, so finding one as its view shows that the
        // push put it there.
        auto* wrapper = dynamic_cast<VRFramedContentWrapperView*>(subject->view());
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->contentInsets(), c.insets);
        EXPECT_EQ(frame->bannerView()->bannerSubview() != nullptr, c.bBanner);
    }
    // The main screen is shared by all tests in the process, so its size is put back for those
    // that follow.
    Screen::main().resetSize();
}

TEST_F(FramedNavigationTest, APageAlreadyWrappedIsNotWrappedAgainAndTheWrappedViewKeepsInsideTheInsets)
{
    Ref<ContextPage> first = page("First");
    Ref<View> own = View::make({0, 0, 100, 100});
    Ref<VRFramedContentWrapperView> wrapper = VRFramedContentWrapperView::initWithWrappedView(own.get());
    // The wrapper is in place before the push, so the frame meets a page whose view is already
    // wrapped. Comparing pointers afterwards shows that neither the wrapper nor the inner view was
    // replaced.
    first->setView(wrapper.get());
    m_pFrame->pushViewController(first.get(), false);
    EXPECT_EQ(first->view(), wrapper.get());
    EXPECT_EQ(wrapper->wrappedView(), own.get());
    const Rect b = wrapper->bounds();
    // The insets are 8 at top and bottom and 6 at each side: the inner view starts at (6, 8) and
    // loses 12 in width and 16 in height.
    EXPECT_EQ(own->frame(), (Rect{6, 8, b.size.width - 12, b.size.height - 16}));
}

TEST_F(FramedNavigationTest, ABannerNameThatLoadsAnotherCellIsLoggedAndGivesNoBanner)
{
    Ref<ContextPage> first = page("First");
    first->m_sBannerCell = "TableSequenceControllerLoadMore";  // a cell, but not a banner
    // The capture covers just this one load and ends when the text is fetched, so what later loads
    // write is not part of the check.
    testing::internal::CaptureStderr();
    Ref<VRBannerCell> banner = m_pFrame->loadBannerFromController(*first);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(banner, nullptr);
    EXPECT_NE(log.find("An VRTableSequenceControllerLoadMoreCell isn't an VRTableViewCell"), std::string::npos) << log;
    first->m_sBannerCell = "NoSuchCell";
    // A name that loads nothing ends the same way as a cell of the wrong kind: no banner, and the
    // caller gets null.
    EXPECT_EQ(m_pFrame->loadBannerFromController(*first), nullptr);
    first->m_sBannerCell = "PlayerBanner";
    first->m_pBannerResource = m_pLocal;
    banner = m_pFrame->loadBannerFromController(*first);
    ASSERT_NE(banner, nullptr);
    // A loaded banner comes back already tied to its page and filled with the page's resource, so
    // the caller has neither to set.
    EXPECT_EQ(banner->bannerProvider(), first.get());
    EXPECT_EQ(banner->resource(), m_pLocal.get());
}

TEST_F(FramedNavigationTest, ABannerSlidesOutAndInOverAThirdOfASecondEach)
{
    Ref<ContextPage> first = page("First");
    first->m_sBannerCell = "PlayerBanner";
    first->m_pBannerResource = m_pLocal;
    m_pFrame->pushViewController(first.get(), false);
    ASSERT_EQ(m_pFrame->bannerView()->frame().origin.y, 0.0);
    // The next page has no banner: the banner slides up under the bar, then the bar slides in.
    Ref<ContextPage> second = page("Second");
    m_pFrame->pushViewController(second.get(), true);
    // Stops just past the page's own slide, while the banner is still on its way out. The wanted
    // state already has the bar, and the actual state no longer counts the banner although part of
    // it can still be seen.
    m_loop.run(NavigationController::SLIDE_SECONDS + 0.01);
    EXPECT_TRUE(m_pFrame->visibilityShould().showNavBar);
    EXPECT_FALSE(m_pFrame->visibilityDoes().showBanner);
    // presentationFrame() gives the place where the banner is drawn during the slide, so it lies
    // strictly between 0 and -58 here.
    const double start = m_pFrame->bannerView()->presentationFrame().origin.y;
    EXPECT_LT(start, 0.0);
    EXPECT_GT(start, -58.0) << "halfway through the slide out";
    m_loop.run(VRFramedNavigationController::kSlideSeconds);
    EXPECT_EQ(m_pFrame->bannerView()->bannerSubview(), nullptr) << "emptied once out of sight";
    EXPECT_TRUE(m_pFrame->visibilityDoes().showNavBar);
    // The two slides run one after the other, so the bar needs a further slide time before its
    // drawn place is 0; the extra 0.05 keeps the check clear of the exact end.
    m_loop.run(VRFramedNavigationController::kSlideSeconds + 0.05);
    EXPECT_EQ(m_pFrame->navigationBar().presentationFrame().origin.y, 0.0);
    // The emptied banner strip comes to rest behind the bar, its lower edge level with the bar's,
    // the same place a pushed page without a banner gives it when nothing is animated.
    EXPECT_EQ(m_pFrame->bannerView()->frame().origin.y, NavigationBar::HEIGHT - 58);
}

} // namespace
