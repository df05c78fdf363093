// The 430 flow's Twitter and Facebook screens and the social notice's permission page, against
// the stand-in service: the held request is sent again exactly once after the last credential is
// accepted; yes posts, no drops, and only the remember switch stores the answer.
#include "FirstLaunchTestSupport.h"

#include "ExtendedCredential/VRFacebookExtendedCredentialController.h"
#include "ExtendedCredential/VRSocialNotificationController.h"
#include "ExtendedCredential/VRTwitterExtendedCredentialController.h"

#include "Dashboard/VudaRovodDashboard.h"
#include "Feeds/VRFeedResources.h"
#include "UserSetting/VRUserSettingService.h"

#include "objects/Values.h"
#include "ui/TextField.h"
#include "ui/UiHost.h"
#include "ui/web/FakeWebView.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::FirstLaunchTest;

// The settings request is the one held back in the credential tests. How often it reached the
// service tells whether it is still held (1) or was sent again (2).
constexpr const char* kSettingPath = "/users/@me/settings.xml";
// The element's name tells the client which network's credential is missing. With both elements in
// one reply, the Twitter screen is expected before the Facebook one.
constexpr const char* kTwitterNeeded = "<errors><TwitterCredential>extended_credentials</TwitterCredential></errors>";
constexpr const char* kBothNeeded = "<errors><TwitterCredential>extended_credentials</TwitterCredential>"
                                    "<FbconnectCredential>extended_credentials</FbconnectCredential></errors>";
constexpr const char* kFacebookNeeded = "<errors><FbconnectCredential>extended_credentials</FbconnectCredential></errors>";

// The dashboard itself shows these screens as overlays over the game, in the toolkit's window.
class ExtendedCredentialTest : public FirstLaunchTest {
protected:
    void SetUp() override
    {
        // The base SetUp installs m_flow as the screens, and the next line undoes that so the real
        // dashboard opens. The window still comes from m_flow, which the base fixture keeps.
        FirstLaunchTest::SetUp();
        VudaRovod::installScreens(nullptr);
        platform::ui::UiHost::shared().setWindow(m_flow.m_pWindow.get());
        // The player went through the first launch before.
        VudaRovod::setDoneWithGetTheMost(true);
    }
    void TearDown() override
    {
        // The dashboard has to go before the base takes the fixture down, and the host lets go of
        // the window after both.
        VudaRovod::destroyDashboard();
        FirstLaunchTest::TearDown();
        platform::ui::UiHost::shared().setWindow(nullptr);
    }
    // Where a game's registered picture is asked for.
    static std::string picturePath()
    {
        // The path is built anew at each call from the current application id. With no id the
        // segment is left empty, so the tests ask for it once the client has been started.
        return "/client_applications/" + VudaRovod::clientApplicationId().value_or("") + "/notification_images/show.xml";
    }
    // Gives null when the dashboard's content is null or of another type, which makes it usable as
    // a wait condition. The pointer owns nothing, so a test that looks at a screen after it has
    // closed must hold a Ref to it.
    template <class T>
    static T* overlay()
    {
        return dynamic_cast<T*>(VudaRovodDashboard::contentController());
    }
    static bool dashboardGone() { return !VudaRovod::isShowingFullScreen(); }
};

TEST_F(ExtendedCredentialTest, ARequestNeedingTwitterWaitsForThePasswordAndIsSentAgainOnce)
{
    startOnline();
    // The first answer is 430, so the setting is held. The route is switched to 200 further down,
    // before the right password is sent.
    m_server.route({"POST", kSettingPath, 430, kTwitterNeeded, {{"Content-Type", "application/xml"}}});
    m_server.formErrors("POST", "/extended_credentials.xml", 422, {{"password", "is wrong"}});
    VRUserSettingService::setUserSettingWithKey("location", true, VRDelegate(), VRDelegate());
    settle([&] { return overlay<VRTwitterExtendedCredentialController>() != nullptr; });
    // Held here: the screen goes with the dashboard before the last checks.
    platform::Ref<VRTwitterExtendedCredentialController> twitter(overlay<VRTwitterExtendedCredentialController>());
    ASSERT_NE(twitter, nullptr);
    EXPECT_EQ(sent(kSettingPath), 1u);
    auto* field = dynamic_cast<TextField*>(twitter->view()->viewWithTag(1));
    ASSERT_NE(field, nullptr);

    // A wrong password: the screen stays for another try, the request still held.
    field->setText("wrong");
    twitter->onSubmitForm(nullptr);
    // The service counts a request before the client has dealt with the reply, so the count alone
    // would end the wait too early. The second half waits for the 422 to be handled.
    settle([&] { return sent("/extended_credentials.xml") == 1 && !twitter->isSubmitting(); });
    EXPECT_EQ(overlay<VRTwitterExtendedCredentialController>(), twitter.get());
    EXPECT_TRUE(twitter->loadingView()->isHidden());
    EXPECT_NE(twitter->requestRequiringCredential(), nullptr);

    // Accepted: the dashboard goes and the held request is sent again, once.
    m_server.route({"POST", "/extended_credentials.xml", 200, "<resources></resources>", {{"Content-Type", "application/xml"}}});
    // Both routes must be in place before the submit, because accepting the password sends the
    // held setting again without further input from the test. With the old 430 still there, the
    // setting would be refused a second time.
    m_server.route({"POST", kSettingPath, 200, "<resources></resources>", {{"Content-Type", "application/xml"}}});
    field->setText("right");
    twitter->onSubmitForm(nullptr);
    // At least 2, not exactly 2: a setting sent twice over would still end the wait, and settle
    // keeps running for a while afterwards, so a late extra request shows up in the exact count
    // below.
    settle([&] { return sent(kSettingPath) >= 2; });
    const std::vector<vrtest::ServiceFixture::Request> credentials = requestsTo("/extended_credentials.xml");
    ASSERT_EQ(credentials.size(), 2u);
    EXPECT_EQ(vrtest::parameterOf(credentials[1], "credential[password]"), "right");
    EXPECT_EQ(vrtest::parameterOf(credentials[1], "credential_type"), "twitter");
    // The Twitter form sends no udid, unlike the Facebook form, whose first parameter it is.
    EXPECT_EQ(vrtest::parameterOf(credentials[1], "udid"), std::nullopt);
    EXPECT_EQ(sent(kSettingPath), 2u) << "sent again exactly once";
    EXPECT_TRUE(dashboardGone());
    EXPECT_EQ(twitter->requestRequiringCredential(), nullptr);
}

// The login service's dialogs on the web view's twin: the login reported as the login dialog
// reports it (the session begun and resumed), the permission page answering through its URLs.
class FacebookCredentialTest : public ExtendedCredentialTest {
protected:
    // The static_cast holds because the base SetUp installs the FakeWebView factory before a test
    // opens a dialog, so the web views made here are the twin's type.
    static platform::ui::FakeWebView& web(FBDialog& dialog) { return static_cast<platform::ui::FakeWebView&>(dialog.webView()); }
    // Needs an earlier login() on the screen, which creates the dialog. Beginning and resuming its
    // session makes the screen take 1000777 as its fbuid and open the permission dialog, with no
    // page of the service involved.
    static void logIn(VRFacebookExtendedCredentialController& screen)
    {
        ASSERT_NE(screen.loginDialog(), nullptr);
        FBSession* session = screen.loginDialog()->session();
        session->begin(1000777, std::string("sk-1000777"), std::string("secret"), std::nullopt);
        session->resume();
    }
    // A link of the dialog's page, once the page has loaded.
    static bool answer(FBDialog& dialog, const char* url)
    {
        // The page is marked as loaded first, then the link is followed as if tapped. The result
        // tells whether the web view would go there; for the fbconnect: links the tests expect
        // false, since the dialog takes them as its answer.
        UrlRequest request;
        request.m_sUrl = url;
        web(dialog).finishLoad();
        return web(dialog).navigate(request, platform::ui::WebNavigationType::LinkClicked);
    }
    void acceptCredentials()
    {
        m_server.route({"POST", "/extended_credentials.xml", 200, "<resources></resources>", {{"Content-Type", "application/xml"}}});
    }
    // Returns as soon as the setting is sent, before the 430 has been handled, so the caller has
    // to wait for the credential screen to appear.
    void holdTheSetting(const char* errors)
    {
        m_server.route({"POST", kSettingPath, 430, errors, {{"Content-Type", "application/xml"}}});
        VRUserSettingService::setUserSettingWithKey("location", true, VRDelegate(), VRDelegate());
    }
};

TEST_F(FacebookCredentialTest, BothNetworksAskTwitterFirstThenFacebookAndTheRequestIsSentAgainOnceAfterTheLast)
{
    startOnline();
    acceptCredentials();
    holdTheSetting(kBothNeeded);
    settle([&] { return overlay<VRTwitterExtendedCredentialController>() != nullptr; });
    auto* twitter = overlay<VRTwitterExtendedCredentialController>();
    ASSERT_NE(twitter, nullptr);
    EXPECT_EQ(twitter->requestRequiringCredential(), nullptr) << "the Facebook screen holds the request";
    // The second screen already exists while Twitter's is showing, as its nextController. The Ref
    // keeps it for the checks after the dashboard has closed.
    const Ref<VRFacebookExtendedCredentialController> facebook(
        dynamic_cast<VRFacebookExtendedCredentialController*>(twitter->nextController()));
    ASSERT_TRUE(facebook);
    EXPECT_NE(facebook->requestRequiringCredential(), nullptr);

    // The Twitter password accepted: the dashboard goes and the Facebook screen follows; the held
    // request waits.
    m_server.route({"POST", kSettingPath, 200, "<resources></resources>", {{"Content-Type", "application/xml"}}});
    dynamic_cast<TextField*>(twitter->view()->viewWithTag(1))->setText("tw");
    twitter->onSubmitForm(nullptr);
    // Compared by pointer, because the screen that follows must be the same object that holds the
    // request, not a new one of its type.
    settle([&] { return overlay<VRFacebookExtendedCredentialController>() == facebook.get(); });
    EXPECT_EQ(sent(kSettingPath), 1u);
    EXPECT_EQ(facebook->loginDialog(), nullptr) << "appearing opens no dialog";

    // Log In: one dialog however often it is asked for.
    facebook->login();
    FBDialog* dialog = facebook->loginDialog();
    ASSERT_NE(dialog, nullptr);
    // While a login dialog is held, asking again keeps that one. After a cancel it has been let
    // go, and login() makes a new one, as the next test shows.
    facebook->login();
    EXPECT_EQ(facebook->loginDialog(), dialog);
    logIn(*facebook);
    EXPECT_EQ(facebook->fbuid(), 1000777u);
    EXPECT_EQ(facebook->loginDialog(), dialog) << "the finished login dialog stays held";
    FBPermissionDialog* permission = facebook->permissionDialog();
    ASSERT_NE(permission, nullptr);
    EXPECT_EQ(permission->permission(), "publish_stream");
    ASSERT_FALSE(web(*permission).loadedRequests().empty());
    EXPECT_NE(web(*permission).loadedRequests()[0].m_sUrl.find("/connect/prompt_permission.php?"), std::string::npos);
    EXPECT_NE(web(*permission).loadedRequests()[0].m_sUrl.find("ext_perm=publish_stream"), std::string::npos);

    // The login dialog's own success submits nothing; the permission's does.
    facebook->dialogDidSucceed(*dialog);
    // The one credential sent so far is the Twitter password. The Facebook one makes it 2, once
    // the permission dialog has succeeded as well.
    EXPECT_EQ(sent("/extended_credentials.xml"), 1u);
    EXPECT_FALSE(answer(*permission, "fbconnect:success"));
    settle([&] { return sent(kSettingPath) >= 2; });
    const std::vector<vrtest::ServiceFixture::Request> credentials = requestsTo("/extended_credentials.xml");
    ASSERT_EQ(credentials.size(), 2u);
    // The form's own parameters, before those every request carries.
    ASSERT_GE(credentials[1].m_params.size(), 3u);
    EXPECT_EQ(credentials[1].m_params[0].first, "udid");
    EXPECT_EQ(credentials[1].m_params[0].second.size(), 40u);
    EXPECT_EQ(credentials[1].m_params[1], (std::pair<std::string, std::string>{"credential_type", "fbconnect"}));
    EXPECT_EQ(credentials[1].m_params[2], (std::pair<std::string, std::string>{"credential[has_extended_credentials]", "true"}));
    // The screen knows the fbuid by now, yet the form leaves it out and reports just that the
    // permission was given.
    EXPECT_EQ(vrtest::parameterOf(credentials[1], "credential[fbuid]"), std::nullopt);
    // The held request can reach the service before the dashboard has finished closing, so the
    // closing gets a wait of its own.
    settle([&] { return dashboardGone(); });
    EXPECT_EQ(sent(kSettingPath), 2u) << "sent again exactly once, after the last screen";
    EXPECT_EQ(facebook->requestRequiringCredential(), nullptr);
}

TEST_F(FacebookCredentialTest, ACancelledPermissionLeavesTheScreenOpenForANewLoginAndARefusalKeepsTheRequest)
{
    startOnline();
    holdTheSetting(kFacebookNeeded);
    settle([&] { return overlay<VRFacebookExtendedCredentialController>() != nullptr; });
    Ref<VRFacebookExtendedCredentialController> facebook(overlay<VRFacebookExtendedCredentialController>());
    ASSERT_TRUE(facebook);
    facebook->login();
    logIn(*facebook);
    ASSERT_NE(facebook->permissionDialog(), nullptr);
    EXPECT_FALSE(answer(*facebook->permissionDialog(), "fbconnect:cancel"));
    // A cancel drops both dialogs but neither the screen nor the held request, so the player can
    // start over from login().
    EXPECT_EQ(facebook->permissionDialog(), nullptr);
    EXPECT_EQ(facebook->loginDialog(), nullptr) << "a cancel lets go of the login dialog";
    EXPECT_EQ(overlay<VRFacebookExtendedCredentialController>(), facebook.get());
    facebook->login();
    ASSERT_NE(facebook->loginDialog(), nullptr) << "a new login opens";

    // The service refuses the credential: the alert, the loading view gone, the request kept.
    m_server.formErrors("POST", "/extended_credentials.xml", 422, {{"base", "Permission missing"}});
    logIn(*facebook);
    EXPECT_FALSE(answer(*facebook->permissionDialog(), "fbconnect:success"));
    // Checked before settle turns the run loop, while the reply is still outstanding. After the
    // wait the same view must be hidden again.
    EXPECT_FALSE(facebook->customLoadingView()->isHidden()) << "the screen's own loading view while sending";
    settle([&] { return sent("/extended_credentials.xml") == 1 && !facebook->isSubmitting(); });
    EXPECT_TRUE(facebook->customLoadingView()->isHidden());
    EXPECT_EQ(overlay<VRFacebookExtendedCredentialController>(), facebook.get());
    EXPECT_NE(facebook->requestRequiringCredential(), nullptr);
    EXPECT_EQ(sent(kSettingPath), 1u);
    facebook->displayError("gone wrong");
    EXPECT_EQ(overlay<VRFacebookExtendedCredentialController>(), facebook.get()) << "errors leave the screen open";

    // Closed without a credential: the screen goes, and the request it held lets go of its loader
    // (whose failure delegate holds the request back), so neither is kept for ever.
    const Ref<VRActionRequest> held(facebook->requestRequiringCredential());
    VRExtendedCredentialController::dismiss();
    settle([&] { return dashboardGone(); });
    // The test's own Ref would otherwise keep the screen alive, and the check below is about what
    // remains after the screen has been let go.
    facebook = nullptr;
    EXPECT_EQ(held->loader(), nullptr);
}

// The first two members are what the player does, the answer and the remember switch. The other
// three are what must follow: the number of posts, whether a choice is stored, and whether the
// stored choice allows posting.
struct PermissionCase {
    bool bYes;
    bool bRemember;
    size_t nPosts;
    bool bRemembered;
    bool bAllows;
};

class PermissionPageTest : public ExtendedCredentialTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionPageTest, ThePermissionPagePostsOnYesAndStoresTheAnswerOnlyWithTheSwitchOn)
{
    const PermissionCase& c = GetParam();
    m_server.route({"POST", "/notifications.xml", 200, "<resources></resources>", {{"Content-Type", "application/xml"}}});
    startOnline();
    Ref<VRSocialNotification> post = VRSocialNotification::initWithText("Aster won on the coast");
    post->m_sImageUrl = m_server.url("/pictures/plain.png");
    // Twitter is named twice on purpose of the check: three names come in, and the page must still
    // show its two icons.
    const std::vector<Ref<Object>> networks{String::make("twitter"), String::make("fbconnect"), String::make("twitter")};
    VudaRovod::launchRequestUserPermissionForSocialNotification(post.get(), networks);
    auto* page = overlay<VRSocialNotificationController>();
    ASSERT_NE(page, nullptr);
    settle([&] { return page->notificationText()->text() == "Aster won on the coast"; });
    EXPECT_FALSE(page->networkIcon1()->isHidden());
    EXPECT_FALSE(page->networkIcon2()->isHidden());
    EXPECT_EQ(sent(picturePath()), 0u) << "the picture's address was known";
    // The switch has to be set before a button is pressed, since the press is what reads it and
    // closes the page.
    page->rememberSwitch()->setOn(c.bRemember);
    if (c.bYes)
        page->yesButtonClicked(nullptr);
    else
        page->noButtonClicked(nullptr);
    // In the "no" rows nPosts is 0 and the first half is true from the start, so the closing of
    // the dashboard ends the wait. The extra time in settle lets an unwanted post arrive before
    // the exact count.
    settle([&] { return sent("/notifications.xml") >= c.nPosts && dashboardGone(); });
    EXPECT_EQ(sent("/notifications.xml"), c.nPosts);
    EXPECT_EQ(VudaRovod::userHasRememberedChoiceForNotifications(), c.bRemembered);
    // Yes without the switch posts once but leaves this false, because the answer then counts for
    // that post alone.
    EXPECT_EQ(VudaRovod::userAllowsNotifications(), c.bAllows);
    EXPECT_TRUE(dashboardGone());
}

// Yes with the switch off gives one post and stores nothing; with it on, one post and a stored
// yes. No with the switch off gives no post and stores nothing; with it on, no post and a stored
// no, which is remembered but does not allow posting.
INSTANTIATE_TEST_SUITE_P(Answers, PermissionPageTest,
                         ::testing::Values(PermissionCase{true, false, 1, false, false}, PermissionCase{true, true, 1, true, true},
                                           PermissionCase{false, false, 0, false, false}, PermissionCase{false, true, 0, true, false}));

TEST_F(ExtendedCredentialTest, APostWithoutAPictureAddressAsksForItByName)
{
    startOnline();
    m_server.route({"GET", picturePath(), 200,
                    "<resources><image_url><url>" + m_server.url("/pictures/plain.png") + "</url></image_url></resources>",
                    {{"Content-Type", "application/xml"}}});
    // The post carries a picture's name, "tower", and no address. Launching the page makes the
    // client look the address up and write it into m_sImageUrl, which is empty until the reply
    // arrives.
    Ref<VRSocialNotification> post = VRSocialNotification::initWithTextImageNamed("A tower stands", "tower");
    VudaRovod::launchRequestUserPermissionForSocialNotification(post.get(), {String::make("twitter")});
    settle([&] { return post->m_sImageUrl.has_value(); });
    const std::vector<vrtest::ServiceFixture::Request> asked = requestsTo(picturePath());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(post->m_sImageUrl, m_server.url("/pictures/plain.png"));
    auto* page = overlay<VRSocialNotificationController>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->networkIcon2()->isHidden()) << "one network, one icon";
}

} // namespace
