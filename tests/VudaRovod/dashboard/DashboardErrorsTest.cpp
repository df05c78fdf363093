// Error screens in the dashboard's navigation controllers, the display methods, the 430 flow and
// the social-notice permission page.
#include "DashboardTestSupport.h"

#include "Common/VRDeadEndErrorController.h"
#include "Credential/VRUsersCredential.h"
#include "Dashboard/VudaRovodDashboard.h"
#include "Feeds/VRFeedResources.h"
#include "Notifications/VRNotificationData.h"
#include "Provider/VRActionRequest.h"

#include "objects/ClassRegistry.h"

#include <gtest/gtest.h>

namespace vrtest {
namespace {

using Strings = std::vector<std::string>;
using platform::ui::NavigationController;

// Runs each test with the dashboard open, its opening animation finished and error screens
// allowed. Tests that need another state change it themselves.
class ErrorsTest : public DashboardTest {
protected:
    void SetUp() override
    {
        DashboardTest::SetUp();
        launch("MyVarod");
        endAnimation();
        VudaRovod::allowErrorScreens(true);
    }
    NavigationController* tabStack() const
    {
        // Gives null when the active controller is missing or of another type. shownError
        // dereferences the result unchecked, so it may be called only while a tab's stack is
        // active.
        return dynamic_cast<NavigationController*>(VudaRovod::getActiveNavigationController());
    }
    // The message of the error page on top of the tab's stack, or "(none)".
    std::string shownError() const
    {
        auto* page = dynamic_cast<VRDeadEndErrorController*>(tabStack()->topViewController());
        return page != nullptr ? page->message() : std::string("(none)");
    }
};

TEST_F(ErrorsTest, AnErrorScreenIsPushedATenthOfASecondLaterAndNeverTwice)
{
    VudaRovod::displayErrorMessage("The first");
    // True as soon as the screen is requested, before anything has been pushed; this is what turns
    // away the calls that follow.
    EXPECT_TRUE(VudaRovod::isShowingErrorScreenInNavController(tabStack()));
    // Pending: no second one, in this navigation controller or any other.
    VudaRovod::displayErrorMessage("The second");
    platform::Ref<NavigationController> other = NavigationController::withRoot(platform::makeRef<platform::ui::ViewController>().get());
    platform::Ref<platform::Object> elsewhere = platform::ClassRegistry::instance().create("VRDeadEndErrorController");
    // Refused although this stack shows no error, because a pending error blocks every navigation
    // controller and not just its own.
    VudaRovod::displayErrorMessage(elsewhere.get(), other.get());
    // The two runs straddle the tenth of a second: at 0.09 the page is not there yet, and at 0.11
    // it is.
    m_loop.run(0.09);
    EXPECT_EQ(shownError(), "(none)");
    m_loop.run(0.02);
    EXPECT_EQ(shownError(), "The first");
    EXPECT_EQ(other->viewControllers().size(), 1u);
    m_loop.run(0.5);
    // Showing: no second one here; another navigation controller may have its own.
    VudaRovod::displayErrorMessage("The third");
    m_loop.run(0.5);
    EXPECT_EQ(shownError(), "The first");
    // The root and the first error page; a third entry would mean that a second error had been
    // stacked on top.
    EXPECT_EQ(tabStack()->viewControllers().size(), 2u);
    // The same page and stack as in the refused call. With nothing pending any more, it is now
    // accepted, since the check for a showing error looks at one navigation controller only.
    VudaRovod::displayErrorMessage(elsewhere.get(), other.get());
    m_loop.run(0.5);
    EXPECT_EQ(other->viewControllers().size(), 2u);
}

TEST_F(ErrorsTest, ErrorScreensNeedPermissionAndAnOpenDashboard)
{
    VudaRovod::allowErrorScreens(false);
    VudaRovod::displayErrorMessage("Not allowed");
    // Well past the tenth of a second, so a page that was merely delayed would have appeared by
    // now.
    m_loop.run(0.5);
    EXPECT_EQ(shownError(), "(none)");
    EXPECT_FALSE(VudaRovod::areErrorScreensAllowed());

    VudaRovod::allowErrorScreens(true);
    // The closing animation is deliberately not run to its end, so the calls below meet a
    // dashboard that is still on its way out.
    VudaRovod::dismissDashboard();
    VudaRovod::displayErrorMessage("Closing");
    VudaRovod::displayErrorMessageAndOfflineButton("Closing");
    VudaRovod::displayUpgradeRequiredErrorMessage("<error_message>Old</error_message>");
    VudaRovod::displayServerMaintenanceNotice("<x><server_interruption_notice>Down</server_interruption_notice></x>");
    // The flag is set when an error is requested, not when it is pushed, so it can be checked
    // without running the loop. One check covers all four display methods, as any of them would
    // have left it set.
    EXPECT_FALSE(VudaRovod::sharedInstance()->mIsErrorPending);
}

TEST_F(ErrorsTest, TheUpgradeMessageNamesTheGameAndHasNoWayBack)
{
    VudaRovod::sharedInstance()->mDisplayName = "Ravelmoor";
    // The server's text is treated as a format: "%@" becomes the display name set above and "%%"
    // becomes a single percent sign, which gives "(100% free)".
    VudaRovod::displayUpgradeRequiredErrorMessage("<error_message>Please update %@ to play online (100%% free).</error_message>");
    m_loop.run(0.5);
    EXPECT_EQ(shownError(), "Please update Ravelmoor to play online (100% free).");
    EXPECT_TRUE(tabStack()->topViewController()->navigationItem().hidesBackButton());
}

TEST_F(ErrorsTest, TheMaintenanceNoticeShowsTheServersMessage)
{
    // The notice is the reply's own element.
    VudaRovod::displayServerMaintenanceNotice("<server_interruption_notice>Back at noon.</server_interruption_notice>");
    m_loop.run(0.5);
    EXPECT_EQ(shownError(), "Back at noon.");
}

TEST_F(ErrorsTest, AnErrorInsideTheHubWithTheServerGoneStillShows)
{
    // Reachability is lost after the dashboard has opened, so the error must be shown in the stack
    // that is already there.
    setReachable(false);
    VudaRovod::displayErrorMessage("Offline");
    m_loop.run(0.5);
    EXPECT_EQ(shownError(), "Offline");
}

// The 430 flow: the reply names the networks that need extended credentials.
struct CredentialCase {
    // Also used as the test's name suffix, so it must be unique and made of characters that
    // GoogleTest accepts in names.
    const char* name;
    const char* errors;  // the children of the reply's element
    Strings calls;       // what the screens are told, in order
    const char* shown;   // the overlay, or null
};

// Builds on the plain dashboard fixture and not on ErrorsTest, so no dashboard is launched first
// and the flow has to bring up the overlay by itself.
class CredentialFlowTest : public DashboardTest, public ::testing::WithParamInterface<CredentialCase> {};

TEST_P(CredentialFlowTest, TheRepliesNetworksGetTheirScreensAsAnOverlay)
{
    const CredentialCase& c = GetParam();
    platform::Ref<VRActionRequest> request = platform::makeRef<VRActionRequest>();
    const std::string reply = std::string("<errors>") + c.errors + "</errors>";
    VudaRovod::launchGetExtendedCredentialsFlowForRequest(*request, reply, nullptr);
    Strings calls;
    // Calls that begin with "Root" are dropped, so the table lists just what the credential
    // screens were told. rfind with position 0 matches at the start of the text alone.
    for (const std::string& call : dashboardCalls())
        if (call.rfind("Root", 0) != 0)
            calls.push_back(call);
    EXPECT_EQ(calls, c.calls);
    if (c.shown == nullptr) {
        EXPECT_EQ(root(), nullptr);
    } else {
        ASSERT_NE(root(), nullptr);
        EXPECT_EQ(root()->m_pContent->classInfo().name(), c.shown);
        EXPECT_TRUE(VudaRovod::sharedInstance()->mIsShowingOverlayModal);
    }
}

// When both networks are named, the Twitter screen comes first with Facebook as its next
// controller, and Twitter's request is reset to nil so that only the last screen in the chain
// holds it. The "Neither" row has a known network with another value and an unknown element with
// the right value: both name and value must match before a screen appears.
INSTANTIATE_TEST_SUITE_P(
    Networks, CredentialFlowTest,
    ::testing::Values(
        CredentialCase{"Twitter", "<TwitterCredential>extended_credentials</TwitterCredential>",
                       {"TwitterExtendedCredential setRequestRequiringCredential: VRActionRequest"},
                       "VRStandInTwitterExtendedCredentialController"},
        CredentialCase{"Facebook", "<FbconnectCredential>extended_credentials</FbconnectCredential>",
                       {"FacebookExtendedCredential setRequestRequiringCredential: VRActionRequest"},
                       "VRStandInFacebookExtendedCredentialController"},
        CredentialCase{"Both",
                       "<TwitterCredential>extended_credentials</TwitterCredential>"
                       "<FbconnectCredential>extended_credentials</FbconnectCredential>",
                       {"TwitterExtendedCredential setRequestRequiringCredential: VRActionRequest",
                        "FacebookExtendedCredential setRequestRequiringCredential: VRActionRequest",
                        "TwitterExtendedCredential setRequestRequiringCredential: nil",
                        "TwitterExtendedCredential setNextController: VRStandInFacebookExtendedCredentialController"},
                       "VRStandInTwitterExtendedCredentialController"},
        CredentialCase{"Neither", "<TwitterCredential>linked</TwitterCredential><other>extended_credentials</other>", {}, nullptr}),
    [](const ::testing::TestParamInfo<CredentialCase>& param) { return std::string(param.param.name); });

TEST_F(DashboardTest, ASocialPostTravelsWithTheCredentialScreens)
{
    platform::Ref<VRActionRequest> request = platform::makeRef<VRActionRequest>();
    // The post as the game makes it.
    platform::Ref<VRSocialNotification> post = VRSocialNotification::initWithText("Aster won on the coast");
    VudaRovod::launchGetExtendedCredentialsFlowForRequest(
        *request, "<errors><FbconnectCredential>extended_credentials</FbconnectCredential></errors>", post.get());
    EXPECT_EQ(dashboardCallsStartingWith("FacebookExtendedCredential setSocialNotification:"),
              (Strings{"FacebookExtendedCredential setSocialNotification: VRSocialNotification"}));
    // Other user data is no post.
    dashboardCalls().clear();
    // Closes the first overlay completely, so the second launch starts from a closed dashboard and
    // its calls are not mixed with the first one's.
    VudaRovod::dismissDashboard();
    endAnimation();
    // The action request stands in as user data of another type. The flow has to check the type
    // before handing the object to the screen as a post.
    VudaRovod::launchGetExtendedCredentialsFlowForRequest(
        *request, "<errors><FbconnectCredential>extended_credentials</FbconnectCredential></errors>", request.get());
    EXPECT_TRUE(dashboardCallsStartingWith("FacebookExtendedCredential setSocialNotification:").empty());
}

TEST_F(DashboardTest, AReplyThatIsNotXmlShowsNoCredentialScreen)
{
    platform::Ref<VRActionRequest> request = platform::makeRef<VRActionRequest>();
    // The text breaks off inside the Twitter element, after the value that would otherwise call
    // for its screen. A partial match must not be acted on.
    VudaRovod::launchGetExtendedCredentialsFlowForRequest(*request, "<errors><TwitterCredential>extended_credentials", nullptr);
    // The list is not filtered here, so even a call to the root controller would fail the test.
    EXPECT_TRUE(dashboardCalls().empty());
}

TEST_F(DashboardTest, ThePermissionPageShowsOneIconPerLinkedNetworkOverTheClearOverlay)
{
    platform::Ref<VRSocialNotification> post = VRSocialNotification::initWithText("Aster won on the coast");
    // The player's credentials as the service lists them, or their types.
    platform::Ref<VRUsersCredential> facebook = platform::makeRef<VRUsersCredential>();
    facebook->m_sCredentialType = "fbconnect";
    platform::Ref<VRUsersCredential> basic = platform::makeRef<VRUsersCredential>();
    basic->m_sCredentialType = "http_basic";
    // The list may mix credential objects with plain type names. Three entries give two icons:
    // fbconnect from an object and twitter from a string, while http_basic is no network and adds
    // none.
    VudaRovod::launchRequestUserPermissionForSocialNotification(post.get(), {facebook, basic, platform::String::make("twitter")});
    // The order matters: the post and its icons are set before the root shows the page.
    EXPECT_EQ(dashboardCalls(), (Strings{"SocialNotification setSocialNotification: VRSocialNotification",
                                         "SocialNotification addSocialNetworkIcon: Image",
                                         "SocialNotification addSocialNetworkIcon: Image",
                                         "Root showController: VRStandInSocialNotificationController"}));
    // The backdrop is looked up by its tag, and finding none is what makes the overlay clear.
    EXPECT_EQ(root()->view()->viewWithTag(VudaRovodDashboard::kOverlayBackdropTag), nullptr);
}

} // namespace
} // namespace vrtest
