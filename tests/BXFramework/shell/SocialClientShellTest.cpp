// The shell's social commands on the real client, against the local stand-in service: command 3
// starts it and bootstraps with the game's product key, suspend and resume stop and restore its
// polling, command 4 stops it; each command is still printed as the recording twin prints it.
#include "GLSystem.h"
#include "InAppPurchaseManager.h"
#include "RootViewController.h"
#include "SessionTestSupport.h"
#include "VudaRovodSocialFacade.h"

#include "Poller/VRPoller.h"

#include "launcher/RecordingLauncher.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "store/PurchaseStore.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives the real controller and facade by calling performCommand directly, with no GLSystem or
// mailbox between. Results are checked at both ends: the requests the service received and the
// lines printed on stdout.
class SocialClientShellTest : public SessionTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the next line already uses the server. The service
        // has to know the game's key and secret before a client bootstraps with them.
        SessionTest::SetUp();
        m_server.addConsumer(RootViewController::PRODUCT_KEY, RootViewController::PRODUCT_SECRET);
    }
    void TearDown() override
    {
        // The facade goes while the base fixture is still standing. m_controller keeps a reference
        // to it, so no command may be performed after this line.
        m_pFacade.reset();
        SessionTest::TearDown();
    }

    platform::RecordingLauncher m_launcher;
    platform::PurchaseStore m_store;
    InAppPurchaseManager m_manager{m_store};
    // The facade is created in its initializer because m_controller, declared after it, binds to
    // the object at construction. The pointer lets TearDown destroy it ahead of the other members.
    std::unique_ptr<VudaRovodSocialFacade> m_pFacade = std::make_unique<VudaRovodSocialFacade>();
    RootViewController m_controller{m_launcher, *m_pFacade, m_manager};
};

TEST_F(SocialClientShellTest, CommandsStartSuspendResumeAndStopTheClient)
{
    // Approval must come before the start command; the next test shows that without it the client
    // sends nothing. The bootstrap reply is likewise scripted before anything can ask for it.
    approve();
    scriptBootstrap(plainBootstrap());
    ::testing::internal::CaptureStdout();
    m_controller.performCommand(GLSystem::CMD_SOCIAL_START);
    // The shared instance exists as soon as the command returns, but the bootstrap completes
    // later, so the test has to run until it is reported done.
    ASSERT_NE(VudaRovod::sharedInstance(), nullptr);
    runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
    const std::vector<ServiceFixture::Request> sent = requestsTo("/bootstrap.xml");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_sVerdict, "ok");
    // The key is written out instead of taken from PRODUCT_KEY, so a change of that constant shows
    // up here.
    EXPECT_EQ(parameterOf(sent[0], "oauth_consumer_key"), "Qm7tRv2KpWz9LxHc4NbJ8e");
    EXPECT_EQ(VudaRovod::applicationShortDisplayName(), "Ravelmoor");
    EXPECT_EQ(VudaRovod::getDashboardOrientation(), 1);

    // Resigning must bring the frequency to 0 and becoming active must bring back this 5, so the
    // client has to remember the value across the pause.
    VudaRovod::setPollingFrequency(5);
    m_pFacade->applicationWillResignActive();
    EXPECT_EQ(VudaRovod::poller()->getPollingFrequency(), 0.0);
    m_pFacade->applicationDidBecomeActive();
    EXPECT_EQ(VudaRovod::poller()->getPollingFrequency(), 5.0);

    m_controller.performCommand(GLSystem::CMD_SOCIAL_STOP);
    EXPECT_EQ(VudaRovod::sharedInstance(), nullptr);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The whole output is compared, so a command printed twice, out of order or not at all fails
    // the test.
    EXPECT_EQ(printed,
              "social: initialize Qm7tRv2KpWz9LxHc4NbJ8e secret 43 chars, \"Ravelmoor\", orientation 1, short name "
              "\"Ravelmoor\", push off, user content on\n"
              "social: resign active\nsocial: become active\nsocial: shutdown\n");
    EXPECT_TRUE(m_assertions.empty());
}

TEST_F(SocialClientShellTest, WithoutApprovalNothingIsSent)
{
    m_controller.performCommand(GLSystem::CMD_SOCIAL_START);
    // That nothing was sent can only be checked after giving the client time to send. No approval
    // was given and no reply scripted, so the request list must still be empty.
    runBriefly(200'000);
    EXPECT_TRUE(m_server.requests().empty());
    // Stopping twice, or before starting, is not an error of the game's.
    m_controller.performCommand(GLSystem::CMD_SOCIAL_STOP);
    m_controller.performCommand(GLSystem::CMD_SOCIAL_STOP);
    EXPECT_TRUE(m_assertions.empty());
}

TEST_F(SocialClientShellTest, AchievementsAndScoresReachTheirServices)
{
    approve();
    scriptBootstrap(plainBootstrap());
    // Gives the service an achievement with the id 12, the one unlocked below.
    m_server.social(R"({"achievements": [{"id": "12", "title": "Twelve", "gamerscore": "5"}]})");
    m_controller.performCommand(GLSystem::CMD_SOCIAL_START);
    // The calls below need the client's services in place; the last test shows what happens to
    // calls made without them.
    runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    m_pFacade->unlockAchievement("12");
    m_pFacade->unlockAchievement("12");
    // A null text leaves out the "shown as" part of the printed line, while the next call supplies
    // one.
    m_pFacade->setHighScore(900, nullptr, "7", true);
    m_pFacade->setHighScore(901, "Nine hundred and one", "7", true);
    // The posts are asynchronous, so the captures stay open until both scores have arrived.
    runUntil([&] { return requestsTo("/client_applications/@me/high_scores.xml").size() == 2; });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "social: achievement 12\nsocial: achievement 12\nsocial: high score 900 on 7 silently\n"
                       "social: high score 901 on 7 shown as \"Nine hundred and one\" silently\n");
    EXPECT_THAT(errors, ::testing::Not(HasSubstr("is not available")));
    // The second unlock of the same achievement sends nothing.
    const std::vector<ServiceFixture::Request> unlocks = requestsTo("/users/@me/unlocked_achievements.xml");
    // Both unlocks were printed above, so the repeat is held back after the facade's printing and
    // before the network.
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(parameterOf(unlocks[0], "achievement_definition_id"), "12");
    const std::vector<ServiceFixture::Request> scores = requestsTo("/client_applications/@me/high_scores.xml");
    ASSERT_EQ(scores.size(), 2u);
    // The two posts travel side by side and may arrive in either order: each is found by its score.
    auto withScore = [&](const char* score) {
        // Returns the end iterator when no request has that score, which is why each result is
        // checked against end() before it is used.
        return std::find_if(scores.begin(), scores.end(), [&](const ServiceFixture::Request& request) {
            return parameterOf(request, "high_score[score]") == score;
        });
    };
    ASSERT_NE(withScore("900"), scores.end());
    const auto shown = withScore("901");
    ASSERT_NE(shown, scores.end());
    EXPECT_EQ(parameterOf(*shown, "high_score[display_text]"), "Nine hundred and one");
    EXPECT_EQ(shown->m_sVerdict, "ok");
    m_controller.performCommand(GLSystem::CMD_SOCIAL_STOP);
}

// A service class that answers none of the game's calls, as the client's services are before the
// client has registered them: what the names find for the test below, whichever tests ran before.
class AbsentService final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
};

const platform::ClassInfo& AbsentService::staticClass()
{
    return platform::defineClassOnce<AbsentService, platform::Object>("SocialClientShellTestAbsentService");
}

TEST_F(SocialClientShellTest, BeforeTheClientStartsAchievementsAndScoresAreDroppedWithOneLine)
{
    // The services are looked up by name. With AbsentService behind both names, the lookup finds a
    // class that answers none of the calls, whatever was registered before.
    const platform::ClassRegistry::Substitution achievements{AbsentService::staticClass(), "VRAchievementService"};
    const platform::ClassRegistry::Substitution scores{AbsentService::staticClass(), "VRHighScoreService"};
    ::testing::internal::CaptureStderr();
    // Each service is called twice, but the expected text has one line for each: the notice is
    // given on the first dropped call and not repeated.
    m_pFacade->unlockAchievement("12");
    m_pFacade->unlockAchievement("13");
    m_pFacade->setHighScore(900, nullptr, "7", true);
    m_pFacade->setHighScore(901, "Nine hundred and one", "7", true);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "social: VRAchievementService is not available; its calls are dropped\n"
                      "social: VRHighScoreService is not available; its calls are dropped\n");
    EXPECT_TRUE(m_server.requests().empty());
}

} // namespace
} // namespace vrtest
