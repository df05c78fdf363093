// The notices on the virtual clock: when each kind slides in, how long it stays, when it goes;
// what the dispatcher lets through with the hub open or the client disabled; the server notice's
// texts, arrow and taps; the achievement's and challenge's parts; the plain notice's status.
#include "NoticeTestSupport.h"

#include "Notifications/Views/VRAchievementNotificationView.h"
#include "Notifications/Views/VRChallengeNotificationView.h"
#include "Notifications/Views/VRServerNotificationView.h"

#include "device/DeviceInfo.h"
#include "objects/ClassDefinition.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace vrtest {
namespace {

using Strings = std::vector<std::string>;
using platform::ui::Point;

// One row of the timing table. The notice is raised by a callable, not stored ready-made, because
// the table is built when the tests are registered, before a fixture, its window or its clock
// exists.
struct KindCase {
    const char* name;
    std::function<void()> show;
    double seconds;  // on screen after sliding in
};

// Adds the parameter through WithParamInterface, not TestWithParam: NoticeTest already brings the
// gtest base class, and a second copy of it would make the fixture ambiguous.
class NoticeTimingTest : public NoticeTest, public ::testing::WithParamInterface<KindCase> {};

// Follows one notice through its whole life on the virtual clock. For the plain kind the steps
// fall at 0.1, 0.26, 2.16, 2.31 and 2.81 s, around the turning points at 0.25 s (slid in), 2.25 s
// (starts to leave) and 2.75 s (gone). The other kinds shift the last three steps by two seconds.
TEST_P(NoticeTimingTest, SlidesInForAQuarterSecondStaysItsTimeAndSlidesOutForHalfASecond)
{
    GetParam().show();
    // Configured on the next turn of the main loop, not inside the call.
    EXPECT_TRUE(shownNotices().empty());
    turn();
    VRNotificationView* notice = theNotice();
    ASSERT_NE(notice, nullptr);
    // center() already gives the resting place although the slide has only begun, while
    // presentationCenter() gives where the notice is at this moment of the clock. The checks below
    // compare the two.
    const Point shown = notice->center();
    const Point away = notice->_calcOffScreenPosition(shown);
    EXPECT_NE(away, shown);
    EXPECT_EQ(notice->presentationCenter(), away);
    EXPECT_TRUE(notice->isPresenting());
    EXPECT_EQ(notice->notificationDuration(), GetParam().seconds);

    // Ease-out: more than half the way after 40% of the time (linear would be at 40%).
    m_loop.run(0.1);
    // The distances in x and y are added as absolute values, so the check holds whichever edge the
    // notice comes in from.
    const double moved = std::abs(notice->presentationCenter().y - away.y) + std::abs(notice->presentationCenter().x - away.x);
    const double way = std::abs(shown.y - away.y) + std::abs(shown.x - away.x);
    EXPECT_GT(moved, 0.5 * way);
    EXPECT_LT(moved, way);
    // 0.1 + 0.16 = 0.26 s, just past the quarter second, so the notice must have arrived exactly,
    // not nearly.
    m_loop.run(0.16);
    EXPECT_EQ(notice->presentationCenter(), shown);
    EXPECT_FALSE(notice->isPresenting());

    // The stay counts from the end of the slide, so this step stops about 0.09 s before it is over
    // and the next one, of 0.15 s, ends about 0.06 s after it. Changing one of the two steps alone
    // can move the checks off the edge they test.
    m_loop.run(GetParam().seconds - 0.1);
    EXPECT_EQ(notice->presentationCenter(), shown);
    m_loop.run(0.15);
    EXPECT_NE(notice->presentationCenter(), shown);
    // While it slides out the notice is still in the window; it is taken out only when that
    // animation has ended.
    EXPECT_EQ(notice->superview(), m_pWindow.get());
    m_loop.run(0.5);
    EXPECT_TRUE(shownNotices().empty());
}

// The last argument names each case after its row, so a failure reads "Plain" or "Server" instead
// of an index. gtest accepts only letters, digits and underscores here, and the names must differ.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NoticeTimingTest,
    ::testing::Values(KindCase{"Plain",
                               [] {
                                   VRNotification::sharedInstance().showBackgroundNotice(VRNotificationData::dataWithText("Hello", 1).get(),
                                                                                         VRNotificationStatusFailure, nullptr);
                               },
                               2.0},
                      KindCase{"Achievement",
                               [] { VRNotification::sharedInstance().showAchievementNotice(NoticeTest::achievement("5", "First Blood", 10).get(), nullptr); },
                               4.0},
                      KindCase{"Challenge",
                               [] { VRNotification::sharedInstance().showChallengeNotice(NoticeTest::challenge("Brann").get(), nullptr); },
                               4.0},
                      KindCase{"Server",
                               [] {
                                   VRNotification::sharedInstance().showServerNotification(
                                       NoticeTest::serverNotice({{"text", "Double gold today"}}).get());
                               },
                               4.0}),
    [](const ::testing::TestParamInfo<KindCase>& param) { return std::string(param.param.name); });

// Both notices are raised before the loop turns, so one turn configures the two together. The
// later call ends up in front, which is why the list, back to front, reads in the order of the
// calls.
TEST_F(NoticeTest, SeveralNoticesShowAtOnceWithoutAQueue)
{
    notices().showBackgroundNotice(VRNotificationData::dataWithText("One", 1).get(), nullptr, nullptr);
    notices().showBackgroundNotice(VRNotificationData::dataWithText("Two", 1).get(), nullptr, nullptr);
    turn();
    ASSERT_EQ(shownNotices().size(), 2u);
    EXPECT_EQ(shownNotices()[0]->notice()->text(), "One");
    EXPECT_EQ(shownNotices()[1]->notice()->text(), "Two");
}

TEST_F(NoticeTest, WithTheHubOpenOnlyTheBackgroundNoticeIsDropped)
{
    launch();
    endAnimation();
    // Guards the premise: were the hub not yet open here, the background notice would be let
    // through and the next check would fail for the wrong reason.
    ASSERT_TRUE(VudaRovod::isDashboardHubOpen());
    notices().showBackgroundNotice(VRNotificationData::dataWithText("Welcome back", 2).get(), nullptr, nullptr);
    // The turn is needed before looking: notices appear only on the next turn, so without it the
    // window would be empty whether or not the notice was dropped.
    turn();
    EXPECT_TRUE(shownNotices().empty());
    notices().showAchievementNotice(achievement("5", "First Blood", 10).get(), nullptr);
    notices().showChallengeNotice(challenge("Brann").get(), nullptr);
    notices().showServerNotification(serverNotice({{"text", "Hi"}}).get());
    turn();
    const std::vector<VRNotificationView*> shown = shownNotices();
    ASSERT_EQ(shown.size(), 3u);
    // The casts check the kind as well as the order, since the three calls were made in this
    // sequence.
    EXPECT_NE(dynamic_cast<VRAchievementNotificationView*>(shown[0]), nullptr);
    EXPECT_NE(dynamic_cast<VRChallengeNotificationView*>(shown[1]), nullptr);
    EXPECT_NE(dynamic_cast<VRServerNotificationView*>(shown[2]), nullptr);
    // They sit over the dashboard.
    EXPECT_EQ(m_pWindow->subviews().back().get(), shown[2]);
}

TEST_F(NoticeTest, ADisabledClientDrawsNoNotice)
{
    VudaRovod::setDisabled(true);
    notices().showBackgroundNotice(VRNotificationData::dataWithText("Hello", 1).get(), nullptr, nullptr);
    notices().showAchievementNotice(achievement("5", "First Blood", 10).get(), nullptr);
    notices().showChallengeNotice(challenge("Brann").get(), nullptr);
    notices().showServerNotification(serverNotice({{"text", "Hi"}}).get());
    // Half a second is twice the slide-in, so a notice that was merely late would have appeared by
    // now.
    m_loop.run(0.5);
    EXPECT_TRUE(shownNotices().empty());
}

TEST_F(NoticeTest, AServerNoticeWithoutATabHasNoArrowAndIgnoresTaps)
{
    // An empty tab counts as no tab, and the page name given with it does not make a response by
    // itself.
    notices().showServerNotification(serverNotice({{"text", "Hi"}, {"inputTab", ""}, {"inputControllerName", "ImportFriends"}}).get());
    VRNotificationView* notice = restingNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->inputResponse(), nullptr);
    EXPECT_TRUE(notice->disclosureIndicator()->isHidden());
    const Point centre = windowCentre(*notice);
    tap(centre);
    // No root means that the tap opened no dashboard.
    EXPECT_EQ(root(), nullptr);
}

TEST_F(NoticeTest, ATapOnANoticeOpensTheDashboardAtItsTabAndPage)
{
    // The tab and the page travel in the notice's own fields. The page is asked for by its
    // controller name, "ImportFriends", and is recognised below by its title, "Find Friends".
    notices().showServerNotification(serverNotice({{"text", "New friends"}, {"inputTab", "MyVarod"}, {"inputControllerName", "ImportFriends"}}).get());
    VRNotificationView* notice = restingNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->disclosureIndicator()->isHidden());
    // A tap on what the notice holds (here its text, made to take touches) is not a tap on it.
    const Point centre = windowCentre(*notice);
    notice->notice()->setUserInteractionEnabled(true);
    tap(centre);
    EXPECT_EQ(root(), nullptr);
    // With the text letting touches through again, the same point now belongs to the notice
    // itself. Only this setting differs between the two taps, so it alone explains the different
    // outcome.
    notice->notice()->setUserInteractionEnabled(false);
    tap(centre);
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedTab(), "MyVarod");
    // The list starts with the tab's own page, so the page asked for lies on top of it and does
    // not replace it.
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"MyVarod", "Find Friends"}));
}

// Performed when a notice is tapped.
class Tapped final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    void reload() { ++m_nReloads; }
    // A count, not a flag, so that a tap performing its action twice would be noticed.
    int m_nReloads = 0;
};

// The action is registered under the name the selector is looked up by in the test below; the two
// strings must stay equal, or the tap would find nothing to perform.
const platform::ClassInfo& Tapped::staticClass()
{
    return platform::defineClassOnce<Tapped, Object>("VRNoticeTestTapped", [](platform::ClassInfo& cls) {
        cls.action<&Tapped::reload>("reload");
    });
}

// The response that opens the dashboard has to come last. Plain notices are dropped while the hub
// is open, so no further one could be shown and tapped after it.
TEST_F(NoticeTest, EachInputResponseRunsWhenItsNoticeIsTapped)
{
    // Shows a plain notice with the response, taps it where it rests and forgets it.
    const auto tapNotice = [&](VRNotificationInputResponse* response) {
        notices().showBackgroundNotice(VRNotificationData::dataWithText("Tap me", 1).get(), nullptr, response);
        VRNotificationView* notice = restingNotice();
        // ASSERT leaves only this lambda, not the test, so after a failure here the checks that
        // follow the call still run and fail as well.
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(notice->disclosureIndicator()->isHidden());
        const Point centre = windowCentre(*notice);
        tap(centre);
        // Taken out by hand, not left to its timer, because theNotice() in the next round accepts
        // exactly one notice in the window.
        notice->removeFromSuperview();
    };

    platform::Ref<Tapped> target = platform::makeRef<Tapped>();
    tapNotice(VRInputResponsePerformSelector::responseWithSelector(platform::Selector::named("reload"), target.get()).get());
    EXPECT_EQ(target->m_nReloads, 1);

    // Starts with a single root page, so a count of two after the tap proves exactly one push.
    platform::Ref<platform::ui::NavigationController> navigation =
        platform::ui::NavigationController::withRoot(platform::makeRef<platform::ui::ViewController>().get());
    tapNotice(VRInputResponsePushController::responseWithControllerName("ImportFriends", navigation.get(), false).get());
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController()->title(), "Find Friends");

    // Confirms that the first two responses left the dashboard closed, so that the one found below
    // was opened by the third.
    EXPECT_EQ(root(), nullptr);
    tapNotice(VRInputResponseOpenDashboard::initWithTab("GameProfile", std::string("ChallengeList")).get());
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"GameProfile", "Challenges"}));
}

// One label serves a notice with text alone and a pair of labels serves text with detail; the two
// layouts are never visible together. Detail without text fills neither.
TEST_F(NoticeTest, AServerNoticeShowsTextAndDetailOnTwoLinesAndDetailAloneShowsNoText)
{
    // The three flags say which labels must be visible: the single line, then the upper and the
    // lower of the pair.
    struct Case {
        std::vector<std::pair<std::string, std::string>> fields;
        bool notice, top, bottom;
    };
    for (const Case& c : {Case{{{"text", "One line"}}, true, false, false}, Case{{{"text", "Top"}, {"detail", "Bottom"}}, false, true, true},
                          Case{{{"detail", "Only detail"}}, false, false, false}}) {
        notices().showServerNotification(serverNotice(c.fields).get());
        turn();
        auto* notice = dynamic_cast<VRServerNotificationView*>(theNotice());
        ASSERT_NE(notice, nullptr);
        // The first field's value goes into the message because the loop has no other mark of its
        // case: "One line", "Top" or "Only detail".
        EXPECT_EQ(!notice->notice()->isHidden(), c.notice) << c.fields.front().second;
        EXPECT_EQ(!notice->twoLineTopLabel()->isHidden(), c.top);
        EXPECT_EQ(!notice->twoLineBottomLabel()->isHidden(), c.bottom);
        if (c.top) {
            EXPECT_EQ(notice->twoLineTopLabel()->text(), "Top");
            EXPECT_EQ(notice->twoLineBottomLabel()->text(), "Bottom");
        }
        // 0.25 s in, 4 s of rest and 0.5 s out make 4.75 s, so after 5 s the notice is gone and
        // the next case again finds exactly one.
        m_loop.run(5.0);
    }
}

// Raising both notices together lets the one without a score serve as the contrast to the one with
// it. Number and mark must appear or hide as a pair, since a mark with no number beside it would
// mean nothing.
TEST_F(NoticeTest, AServerNoticeShowsItsNumberOrHidesTheNumberAndItsMark)
{
    notices().showServerNotification(serverNotice({{"text", "Points"}, {"score", "250"}}).get());
    notices().showServerNotification(serverNotice({{"text", "None"}}).get());
    turn();
    ASSERT_EQ(shownNotices().size(), 2u);
    auto* scored = dynamic_cast<VRServerNotificationView*>(shownNotices()[0]);
    auto* plain = dynamic_cast<VRServerNotificationView*>(shownNotices()[1]);
    EXPECT_EQ(scored->numberLabel()->text(), "250");
    EXPECT_FALSE(scored->numberLabel()->isHidden());
    EXPECT_FALSE(scored->smallVarodIconForNumber()->isHidden());
    EXPECT_TRUE(plain->numberLabel()->isHidden());
    EXPECT_TRUE(plain->smallVarodIconForNumber()->isHidden());
    // Without picture names or addresses the status and icon views hide; the background keeps
    // its own picture.
    EXPECT_TRUE(plain->statusIndicator()->isHidden());
    EXPECT_TRUE(plain->icon()->isHidden());
    EXPECT_TRUE(plain->backgroundImage()->isHidden());
}

TEST_F(NoticeTest, AServerNoticesBundlePicturesReplaceTheBackupsAndPathsAreRefused)
{
    notices().showServerNotification(serverNotice({{"text", "Pictures"},
                                                   {"backDefaultImage", "VRAchievementNotificationBackground.png"},
                                                   {"iconDefaultImage", "../bundle/VRDefaultChallengeIcon.png"},
                                                   {"statusDefaultImage", "VRVarodPointsWhite.png"}})
                                         .get());
    turn();
    auto* notice = dynamic_cast<VRServerNotificationView*>(theNotice());
    ASSERT_NE(notice, nullptr);
    const platform::Ref<platform::ui::Image> achievementBackground = platform::ui::Image::named("VRAchievementNotificationBackground.png");
    // Makes sure that the picture was found, since the size comparison below reads through this
    // reference.
    ASSERT_TRUE(achievementBackground);
    ASSERT_NE(notice->backgroundImage()->image(), nullptr);
    // Pictures are told apart by their size here, so the check works only while the named picture
    // and the backup differ in size.
    EXPECT_EQ(notice->backgroundImage()->image()->size(), achievementBackground->size());
    // The column that is stretched lies 18 short of the picture's right edge: a picture 100 wide
    // would be stretched at column 82, keeping the right-hand end undistorted.
    EXPECT_EQ(notice->backgroundImage()->image()->leftCapWidth(), achievementBackground->width() - 18);
    EXPECT_EQ(notice->statusIndicator()->image()->size(), (platform::ui::Size{16, 16}));
    // A name that leaves the bundle's folders keeps the backup picture.
    const platform::Ref<platform::ui::Image> backup = platform::ui::Image::named("VRProfileIconDefaultSelf.png");
    EXPECT_EQ(notice->icon()->image()->size(), backup->size());
    EXPECT_FALSE(notice->icon()->isHidden());
    // Names from the bundle are resolved on the spot, and the refused name does not turn into a
    // download either.
    EXPECT_EQ(notice->downloadsNeeded(), 0);
}

TEST_F(NoticeTest, AnAchievementWithABundleIconShowsAtOnceForFourSeconds)
{
    // The game's picture of achievement 77, in a bundle folder of the test's.
    const std::filesystem::path bundle = m_dir / "bundle";
    std::filesystem::create_directories(bundle);
    // Four bytes for each of 30 × 30 pixels, 3600 in all. The content does not matter; the unusual
    // size is what identifies the picture later.
    const std::vector<uint8_t> pixels(30 * 30 * 4, 200);
    const std::vector<uint8_t> jpeg = platform::ui::Image::fromRgba(30, 30, pixels.data())->jpegData(0.9);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the notice looks for it. The number in the file name must match the
    // id of the achievement shown below.
    std::ofstream(bundle / "AchievementIcon_77.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                                               static_cast<std::streamsize>(jpeg.size()));
    // Works on a copy of the current device information and installs it again with the test's
    // folder in front. This has to happen before the notice is raised, because the icon is looked
    // up when the notice is configured.
    platform::DeviceInfo info = platform::DeviceInfo::current();
    info.prependBundleDirectory(bundle.string());
    platform::DeviceInfo::install(info);

    // An address that would never be fetched: the bundle's picture comes first.
    notices().showAchievementNotice(achievement("77", "Dragon Slayer", 50, "http://127.0.0.1:9/icon.png").get(), nullptr);
    turn();
    auto* notice = dynamic_cast<VRAchievementNotificationView*>(theNotice());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isPresenting());
    EXPECT_EQ(notice->notificationDuration(), 4.0);
    EXPECT_FALSE(notice->achievementIcon()->isDownloading());
    ASSERT_NE(notice->achievementIcon()->image(), nullptr);
    // Only the size is compared: JPEG is lossy, so the pixel values may come back slightly
    // changed.
    EXPECT_EQ(notice->achievementIcon()->image()->size(), (platform::ui::Size{30, 30}));
    EXPECT_EQ(notice->notice()->text(), "Achievement Unlocked!");
    EXPECT_EQ(notice->achievementDetailText()->text(), "'Dragon Slayer'");
    EXPECT_EQ(notice->achievementValueText()->text(), "50");
    EXPECT_EQ(notice->statusIndicator()->image()->size(), (platform::ui::Size{16, 16}));
}

// The counterpart of the test above: here no bundle picture is provided for the achievement, so
// the address counts and the notice is held back even after the turn that would otherwise show it.
TEST_F(NoticeTest, AnAchievementWithAnIconAddressWaitsForItsIcon)
{
    notices().showAchievementNotice(achievement("5", "First Blood", 10, "http://127.0.0.1:9/icon.png").get(), nullptr);
    turn();
    // Not on screen until the picture has come (or failed).
    EXPECT_TRUE(shownNotices().empty());
}

// A null record is accepted by both calls: the notice still comes, with its headline only, and the
// achievement's stays its usual four seconds.
TEST_F(NoticeTest, WithoutARecordTheTextTakesTheMiddleAndTheRestHides)
{
    notices().showAchievementNotice(nullptr, nullptr);
    notices().showChallengeNotice(nullptr, nullptr);
    turn();
    ASSERT_EQ(shownNotices().size(), 2u);
    auto* unlocked = dynamic_cast<VRAchievementNotificationView*>(shownNotices()[0]);
    auto* challenged = dynamic_cast<VRChallengeNotificationView*>(shownNotices()[1]);
    ASSERT_NE(unlocked, nullptr);
    ASSERT_NE(challenged, nullptr);
    EXPECT_EQ(unlocked->notice()->frame().origin, (Point{61, 24}));
    EXPECT_TRUE(unlocked->statusIndicator()->isHidden());
    EXPECT_TRUE(unlocked->achievementDetailText()->isHidden());
    EXPECT_TRUE(unlocked->achievementValueText()->isHidden());
    EXPECT_EQ(unlocked->notificationDuration(), 4.0);
    EXPECT_EQ(challenged->notice()->frame().origin, (Point{65, 37}));
    EXPECT_TRUE(challenged->challengerProfileImage()->isHidden());
    EXPECT_TRUE(challenged->challengerText()->isHidden());
}

TEST_F(NoticeTest, AChallengeNamesItsChallengerAndWaitsForTheDefinitionsIcon)
{
    notices().showChallengeNotice(challenge("Brann").get(), nullptr);
    turn();
    auto* notice = dynamic_cast<VRChallengeNotificationView*>(theNotice());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->notice()->text(), "New Challenge!");
    EXPECT_EQ(notice->challengerText()->text(), "Brann has challenged you!");
    EXPECT_TRUE(notice->challengerProfileImage()->useSharpCorners());
    // Lets the first notice run out (4.75 s). Otherwise it would still be in the window and the
    // check for emptiness below could not tell whether the second one is waiting.
    m_loop.run(5.0);

    notices().showChallengeNotice(challenge("Brann", "http://127.0.0.1:9/challenge.png").get(), nullptr);
    turn();
    EXPECT_TRUE(shownNotices().empty());
}

// A failure has a status icon and a success has none, so raising one of each gives both layouts
// side by side to measure against each other.
TEST_F(NoticeTest, ThePlainNoticeShowsItsStatusIconOrWidensItsText)
{
    notices().showBackgroundNotice(VRNotificationData::dataWithText("Failed", 1).get(), VRNotificationStatusFailure, nullptr);
    notices().showBackgroundNotice(VRNotificationData::dataWithText("Done", 1).get(), VRNotificationStatusSuccess, nullptr);
    turn();
    ASSERT_EQ(shownNotices().size(), 2u);
    VRNotificationView* failed = shownNotices()[0];
    VRNotificationView* done = shownNotices()[1];
    EXPECT_FALSE(failed->statusIndicator()->isHidden());
    EXPECT_EQ(failed->statusIndicator()->image()->size(), (platform::ui::Size{24, 24}));
    EXPECT_TRUE(done->statusIndicator()->isHidden());
    const platform::ui::Rect withIcon = failed->notice()->frame();
    const platform::ui::Rect without = done->notice()->frame();
    // A hidden view keeps its frame, so the icon's width can still be read from the notice that
    // does not show it.
    const double iconWidth = done->statusIndicator()->frame().size.width;
    EXPECT_EQ(without.origin.x, withIcon.origin.x - iconWidth);
    // The text grows to the left by the icon's width while its right edge stays. With an icon 24
    // wide, a label at x 50 and 200 wide becomes one at x 26 and 224 wide, both ending at 250.
    EXPECT_EQ(without.size.width, withIcon.size.width + iconWidth);
    // The background is stretched about its column, the picture's width less 50.
    EXPECT_EQ(done->backgroundImage()->image()->leftCapWidth(), 320 - 50);
    // These notices were raised with a null response, so there is nothing a tap could open and no
    // arrow to promise it.
    EXPECT_TRUE(done->disclosureIndicator()->isHidden());
}

} // namespace
} // namespace vrtest
