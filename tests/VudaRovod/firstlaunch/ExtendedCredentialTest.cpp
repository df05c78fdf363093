// The 430 flow's Twitter screen and the social notice's permission page, against the stand-in
// service: the held request is sent again exactly once after the credential is accepted; yes
// posts, no drops, and only the remember switch stores the answer.
#include "FirstLaunchTestSupport.h"

#include "ExtendedCredential/VRSocialNotificationController.h"
#include "ExtendedCredential/VRTwitterExtendedCredentialController.h"

#include "Dashboard/VudaRovodDashboard.h"
#include "Feeds/VRFeedResources.h"
#include "UserSetting/VRUserSettingService.h"

#include "objects/Values.h"
#include "ui/TextField.h"
#include "ui/UiHost.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::FirstLaunchTest;

constexpr const char* kSettingPath = "/users/@me/settings.xml";
constexpr const char* kTwitterNeeded = "<errors><TwitterCredential>extended_credentials</TwitterCredential></errors>";

// The dashboard itself shows these screens as overlays over the game, in the toolkit's window.
class ExtendedCredentialTest : public FirstLaunchTest {
protected:
    void SetUp() override
    {
        FirstLaunchTest::SetUp();
        VudaRovod::installScreens(nullptr);
        platform::ui::UiHost::shared().setWindow(m_flow.m_pWindow.get());
        // The player went through the first launch before.
        VudaRovod::setDoneWithGetTheMost(true);
    }
    void TearDown() override
    {
        VudaRovod::destroyDashboard();
        FirstLaunchTest::TearDown();
        platform::ui::UiHost::shared().setWindow(nullptr);
    }
    // Where a game's registered picture is asked for.
    static std::string picturePath()
    {
        return "/client_applications/" + VudaRovod::clientApplicationId().value_or("") + "/notification_images/show.xml";
    }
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
    m_server.route({"POST", kSettingPath, 430, kTwitterNeeded, {{"Content-Type", "application/xml"}}});
    m_server.formErrors("POST", "/extended_credentials.xml", 422, {{"password", "is wrong"}});
    VRUserSettingService::setUserSettingWithKey("location", true, VRDelegate(), VRDelegate());
    settle([&] { return overlay<VRTwitterExtendedCredentialController>() != nullptr; });
    auto* twitter = overlay<VRTwitterExtendedCredentialController>();
    ASSERT_NE(twitter, nullptr);
    EXPECT_EQ(sent(kSettingPath), 1u);
    auto* field = dynamic_cast<TextField*>(twitter->view()->viewWithTag(1));
    ASSERT_NE(field, nullptr);

    // A wrong password: the screen stays for another try, the request still held.
    field->setText("wrong");
    twitter->onSubmitForm(nullptr);
    settle([&] { return sent("/extended_credentials.xml") == 1 && !twitter->isSubmitting(); });
    EXPECT_EQ(overlay<VRTwitterExtendedCredentialController>(), twitter);
    EXPECT_TRUE(twitter->loadingView()->isHidden());
    EXPECT_NE(twitter->requestRequiringCredential(), nullptr);

    // Accepted: the dashboard goes and the held request is sent again, once.
    m_server.route({"POST", "/extended_credentials.xml", 200, "<resources></resources>", {{"Content-Type", "application/xml"}}});
    m_server.route({"POST", kSettingPath, 200, "<resources></resources>", {{"Content-Type", "application/xml"}}});
    field->setText("right");
    twitter->onSubmitForm(nullptr);
    settle([&] { return sent(kSettingPath) >= 2; });
    const std::vector<vrtest::ServiceFixture::Request> credentials = requestsTo("/extended_credentials.xml");
    ASSERT_EQ(credentials.size(), 2u);
    EXPECT_EQ(vrtest::parameterOf(credentials[1], "credential[password]"), "right");
    EXPECT_EQ(vrtest::parameterOf(credentials[1], "credential_type"), "twitter");
    EXPECT_EQ(vrtest::parameterOf(credentials[1], "udid"), std::nullopt);
    EXPECT_EQ(sent(kSettingPath), 2u) << "sent again exactly once";
    EXPECT_TRUE(dashboardGone());
    EXPECT_EQ(twitter->requestRequiringCredential(), nullptr);
}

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
    const std::vector<Ref<Object>> networks{String::make("twitter"), String::make("fbconnect"), String::make("twitter")};
    VudaRovod::launchRequestUserPermissionForSocialNotification(post.get(), networks);
    auto* page = overlay<VRSocialNotificationController>();
    ASSERT_NE(page, nullptr);
    settle([&] { return page->notificationText()->text() == "Aster won on the coast"; });
    EXPECT_FALSE(page->networkIcon1()->isHidden());
    EXPECT_FALSE(page->networkIcon2()->isHidden());
    EXPECT_EQ(sent(picturePath()), 0u) << "the picture's address was known";
    page->rememberSwitch()->setOn(c.bRemember);
    if (c.bYes)
        page->yesButtonClicked(nullptr);
    else
        page->noButtonClicked(nullptr);
    settle([&] { return sent("/notifications.xml") >= c.nPosts && dashboardGone(); });
    EXPECT_EQ(sent("/notifications.xml"), c.nPosts);
    EXPECT_EQ(VudaRovod::userHasRememberedChoiceForNotifications(), c.bRemembered);
    EXPECT_EQ(VudaRovod::userAllowsNotifications(), c.bAllows);
    EXPECT_TRUE(dashboardGone());
}

INSTANTIATE_TEST_SUITE_P(Answers, PermissionPageTest,
                         ::testing::Values(PermissionCase{true, false, 1, false, false}, PermissionCase{true, true, 1, true, true},
                                           PermissionCase{false, false, 0, false, false}, PermissionCase{false, true, 0, true, false}));

TEST_F(ExtendedCredentialTest, APostWithoutAPictureAddressAsksForItByName)
{
    startOnline();
    m_server.route({"GET", picturePath(), 200,
                    "<resources><image_url><url>" + m_server.url("/pictures/plain.png") + "</url></image_url></resources>",
                    {{"Content-Type", "application/xml"}}});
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
