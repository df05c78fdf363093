// Achievements against the stand-in service: what an unlock records and sends, offline and
// online, the replies and their notices, the batch after a login, and the offline list.
#include "OfflineTestSupport.h"

#include "Achievement/VRAchievementService.h"
#include "Notifications/VRInputResponse.h"
#include "USer/VRUser.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

#include <gmock/gmock.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;

// Single unlocks and batches are both posted to this path, so counting the requests to it covers
// the two.
constexpr const char* kUnlocks = "/users/@me/unlocked_achievements.xml";

class AchievementTest : public OfflineTest {
protected:
    // The achievement rows: id, points, pending or synced.
    std::string unlocks() const
    {
        // Each row comes back as "1|10|synced" with a line break after it, and no rows give an
        // empty string. A row is pending as long as its server_sync_at is NULL. Only user 42 is
        // read, so rows of other users need their own query.
        return sqlite("SELECT achievement_definition_id, gamerscore, CASE WHEN server_sync_at IS NULL THEN 'pending' ELSE "
                      "'synced' END FROM unlocked_achievements WHERE user_id = 42 ORDER BY achievement_definition_id;");
    }
    // The definitions of the world, stored as a bootstrap would.
    void storeDefinitions()
    {
        // The rows are chosen to be distinguishable: different points, so that a sum shows which
        // were added, and a version window for 4 that ended before that of the others began.
        sqlite("INSERT INTO achievement_definitions (id, title, gamerscore, position, start_version, end_version, "
               "server_sync_at) VALUES (1, 'First Blood', 10, 2, '0001.00.00', '0009.00.00', 1), (2, 'Second', 20, 1, "
               "'0001.00.00', '0009.00.00', 1), (3, 'Third', 30, 1, '0001.00.00', '0009.00.00', 1), (4, 'Retired', 5, 0, "
               "'0000.01.00', '0000.09.00', 1);");
    }
    uint32_t localPoints() const { return VudaRovod::localUser()->gamerScore(); }
};

// The row itself, not its confirmation, stops the second request: the first unlock is refused and
// stays unconfirmed, and the repeat is still held back.
TEST_F(AchievementTest, ASecondUnlockSendsNothingEvenWhileTheFirstIsPending)
{
    startOnline();
    m_server.social(worldJson());
    // Makes the service answer the unlock with an error, which is what keeps the row pending.
    ServiceFixture::Route refused;
    refused.m_sMethod = "POST";
    refused.m_sPath = kUnlocks;
    refused.m_nStatus = 500;
    m_server.route(refused);
    VRAchievementService::unlockAchievement("1");
    runUntilRequests(kUnlocks, 1);
    runBriefly(100'000);
    EXPECT_EQ(unlocks(), "1|0|pending\n");
    VRAchievementService::unlockAchievement("1");
    // A request that must not come can only be ruled out by giving it time to arrive.
    runBriefly(200'000);
    EXPECT_EQ(requestsTo(kUnlocks).size(), 1u);
}

TEST_F(AchievementTest, WithoutALoggedInUserNothingIsRecordedOrSent)
{
    approve();
    startOffline(std::nullopt);
    VRAchievementService::unlockAchievement("1");
    EXPECT_FALSE(VRAchievementService::queueUnlockedAchievement("1"));
    runBriefly(100'000);
    // Counts the whole table, not unlocks(), which would miss a row recorded for another user id.
    EXPECT_EQ(sqlite("SELECT count(*) FROM unlocked_achievements;"), "0\n");
    EXPECT_TRUE(requestsTo(kUnlocks).empty());
}

TEST_F(AchievementTest, OfflineTheUnlockWaitsAndOneBatchAfterLoginConfirmsItWithoutNotices)
{
    startUnreachable();
    storeDefinitions();
    m_server.social(worldJson());
    // Read before the unlocks, so that the check below measures only what they add: 10 for the
    // first and 20 for the second.
    const uint32_t before = localPoints();
    VRAchievementService::unlockAchievement("1");
    VRAchievementService::unlockAchievement("2");
    EXPECT_EQ(localPoints(), before + 30) << "the points are added at once";
    runBriefly(100'000);
    // The points reach the user at once, but the rows keep 0 until the server has confirmed them.
    EXPECT_EQ(unlocks(), "1|0|pending\n2|0|pending\n");

    // Forgets the notices shown so far, so the two counts at the end cover only what the login
    // causes.
    m_pGame->m_notices.clear();
    comeOnline();
    runUntilRequests(kUnlocks, 1);
    runUntil([&] { return unlocks() == "1|10|synced\n2|20|synced\n"; });
    const std::vector<ServiceFixture::Request> sent = requestsTo(kUnlocks);
    ASSERT_EQ(sent.size(), 1u) << "one batch";
    // The name appears once for each achievement, so two equal names mean that both unlocks
    // travelled in the one request.
    EXPECT_THAT(parameterNames(sent[0]), ElementsAre("achievement_list[][achievement_definition_id]",
                                                     "achievement_list[][achievement_definition_id]"));
    EXPECT_EQ(unlocks(), "1|10|synced\n2|20|synced\n");
    EXPECT_EQ(noticesOf("Achievement Unlocked!"), 0u);
    EXPECT_EQ(noticesOf("Submitted Achievements To Server"), 0u);
}

TEST_F(AchievementTest, AnAlreadyUnlockedReplyShowsTheNoticeAndLeavesTheRowPending)
{
    startOnline();
    // Tells the service to treat achievement 1 as unlocked before. Achievement 3 is not on that
    // list and so takes the ordinary path further down.
    m_server.social(worldJson(R"("already": ["1"])"));
    m_pGame->m_notices.clear();
    VRAchievementService::unlockAchievement("1");
    runUntil([&] { return noticesOf("Achievement Unlocked!") == 1; });
    EXPECT_EQ(noticesOf("Achievement Unlocked!"), 1u);
    EXPECT_EQ(unlocks(), "1|0|pending\n");
    // A single unlock sends the bare field name, unlike a batch, which wraps it in
    // achievement_list.
    EXPECT_EQ(parameterOf(requestsTo(kUnlocks).at(0), "achievement_definition_id"), "1");

    // A plain unlock is confirmed with the server's points.
    VRAchievementService::unlockAchievement("3");
    runUntil([&] { return unlocks() == "1|0|pending\n3|30|synced\n"; });
    EXPECT_EQ(unlocks(), "1|0|pending\n3|30|synced\n");
    // The count was not cleared in between, so two means one notice for each unlock.
    EXPECT_EQ(noticesOf("Achievement Unlocked!"), 2u);
}

TEST_F(AchievementTest, QueuedUnlocksGoInOneBatchWithOneNotice)
{
    startOnline();
    storeDefinitions();
    m_server.social(worldJson());
    EXPECT_TRUE(VRAchievementService::queueUnlockedAchievement("1"));
    EXPECT_TRUE(VRAchievementService::queueUnlockedAchievement("2"));
    // The second attempt finds the row already recorded and reports false, and the batch below
    // does not carry the achievement twice.
    EXPECT_FALSE(VRAchievementService::queueUnlockedAchievement("2"));
    EXPECT_TRUE(requestsTo(kUnlocks).empty()) << "queueing sends nothing";
    m_pGame->m_notices.clear();
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    VRAchievementService::submitQueuedUnlockedAchievements(answer->success(), answer->failure());
    runUntil([&] { return answer->m_nSuccesses == 1; });
    EXPECT_EQ(answer->m_nSuccesses, 1);
    EXPECT_EQ(requestsTo(kUnlocks).size(), 1u);
    // The batch is announced as a whole: one notice for two unlocks, and none for each of them.
    EXPECT_EQ(noticesOf("Submitted Achievements To Server"), 1u);
    EXPECT_EQ(noticesOf("Achievement Unlocked!"), 0u);
    EXPECT_EQ(unlocks(), "1|10|synced\n2|20|synced\n");
}

TEST_F(AchievementTest, TheOfflineListShowsUnlocksNewestFirstThenByPositionAndId)
{
    startOffline();
    storeDefinitions();
    // User 42 holds 1 (time 100) and 3 (time 200), so 3 comes first. Achievement 2 has the latest
    // time of all, 300, but belongs to user 43; if users were mixed up it would head the list as
    // unlocked.
    sqlite("INSERT INTO unlocked_achievements (user_id, achievement_definition_id, created_at) VALUES (42, 1, 100), (42, 3, "
           "200), (43, 2, 300);");
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    VRAchievementService::getAchievementsForApplication(std::nullopt, std::nullopt, 1, answer->success(), answer->failure());
    // The loop has not run since the call, so the offline list must be delivered before the call
    // returns.
    ASSERT_NE(answer->series(), nullptr);
    std::vector<std::string> order;
    for (const platform::Ref<platform::Object>& object : answer->series()->objects()) {
        const auto* achievement = dynamic_cast<const VRAchievement*>(object.get());
        order.push_back(achievement->resourceId() + (achievement->m_bIsUnlocked ? " unlocked" : " locked"));
    }
    // The retired achievement (outside the version window) is not listed; 2 is another user's.
    EXPECT_THAT(order, ElementsAre("3 unlocked", "1 unlocked", "2 locked"));
    EXPECT_EQ(answer->m_nFailures, 0);
}

TEST_F(AchievementTest, AStoreThatCannotWriteAddsNoPoints)
{
    startOffline();
    storeDefinitions();
    // The trigger makes SQLite fail each insert into this table, while reads and the other tables
    // go on working.
    sqlite("CREATE TRIGGER refuse BEFORE INSERT ON unlocked_achievements BEGIN SELECT RAISE(FAIL, 'read-only'); END;");
    const uint32_t before = localPoints();
    // Tried three times, because a failed unlock leaves no row to stop the next attempt: if the
    // points were added before the write, they would grow by 10 each time.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(VRAchievementService::localUnlockAchievement("1", "42"));
    EXPECT_EQ(localPoints(), before);
}

// Logging in hands the rows of user 0 to user 42. The row for achievement 1 collides with one the
// user has, and that must neither stop the move of achievement 2 nor leave the duplicate behind.
TEST_F(AchievementTest, RowsWithoutAUserMoveToTheUserEvenWhereTheUserHoldsTheSame)
{
    startUnreachable();
    m_server.social(worldJson());
    // Recorded while nobody was logged in (user 0): achievement 1 the user already holds.
    sqlite("INSERT INTO unlocked_achievements (user_id, achievement_definition_id, created_at) VALUES (42, 1, 5), (0, 1, 6), "
           "(0, 2, 7);");
    comeOnline();
    runUntilRequests(kUnlocks, 1);
    runUntil([&] { return unlocks() == "1|10|synced\n2|20|synced\n"; });
    EXPECT_EQ(unlocks(), "1|10|synced\n2|20|synced\n");
    // unlocks() reads user 42 only, so a leftover row of user 0 has to be looked for separately.
    EXPECT_EQ(sqlite("SELECT count(*) FROM unlocked_achievements WHERE user_id = 0;"), "0\n");
}

} // namespace
} // namespace vrtest

namespace vrtest {
namespace {

// A stand-in for the dashboard's achievement list page, made by the page's name while the test
// puts it in place: it keeps what it is told.
class StandInAchievementList final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    // The argument is kept as text, so the test can compare it with a plain string after the call.
    void setApplicationId(platform::Object* id) { m_sApplicationId = describeArgument(id); }
    void setDoesUserHaveApplication(platform::Object* has) { m_sHasApplication = describeArgument(has); }
    std::string m_sApplicationId;
    std::string m_sHasApplication;
};

// Registered under a name of its own; the test's substitution puts it in the place of the real
// page's name. The colons belong to the selectors, each of which takes one argument.
const platform::ClassInfo& StandInAchievementList::staticClass()
{
    return platform::defineClassOnce<StandInAchievementList, platform::Object>(
        "VRAchievementListControllerStandIn", [](platform::ClassInfo& cls) {
            cls.action<&StandInAchievementList::setApplicationId>("setApplicationId:")
                .action<&StandInAchievementList::setDoesUserHaveApplication>("setDoesUserHaveApplication:");
        });
}

// The page a tap on an achievement notice opens, made by name (a stand-in page here), and the
// hand-over of unlocks to the social notification service when the game asked for it.
TEST_F(AchievementTest, TheNoticeOpensTheAchievementListAndUnlocksGoToTheSocialPrompt)
{
    // Has to be in place before the response is created, because the page is made by name. Being a
    // local object, it lasts until the end of the test.
    const platform::ClassRegistry::Substitution listPage(StandInAchievementList::staticClass(), "VRAchievementListController");
    // In place of the real service, whether or not it has registered yet.
    StandInsInPlace service;
    // Both the single and the batch selector are provided, so the record shows which of the two
    // was used.
    service.add("VRSocialNotificationService", {"sendWithAchievement:", "sendWithAchievements:"});
    approve();
    scriptBootstrap(plainBootstrap());
    start(settingsOf({{VudaRovodSettingPromptToPostAchievementUnlock, "YES"}}).get());
    runUntil([] { return VudaRovod::isOnline(); });
    VudaRovod::setClientApplicationId(std::string("77"));
    m_server.social(worldJson());
    // Drops the calls recorded while starting up, so the exact comparison at the end sees only the
    // unlock's.
    standInCalls().clear();
    platform::Ref<VRNotificationInputResponse> response = VRAchievementService::createAchievementInputResponse();
    auto* open = dynamic_cast<VRInputResponseOpenDashboard*>(response.get());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->startingTab(), VudaRovodDashBoardTabNowPlaying);
    // No notice has been shown or tapped yet: the response itself supplies the page, already told
    // the application id and that the user has the application.
    const auto* page = dynamic_cast<const StandInAchievementList*>(open->startingController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_sApplicationId, "77");
    EXPECT_EQ(page->m_sHasApplication, "1");

    VRAchievementService::unlockAchievement("3");
    runUntil([&] { return !standInCallsStartingWith("VRSocialNotificationService").empty(); });
    // Comparing the whole list also proves that the hand-over happened once and through the single
    // selector, not the batch one.
    EXPECT_EQ(standInCallsStartingWith("VRSocialNotificationService"),
              std::vector<std::string>{"VRSocialNotificationService sendWithAchievement: VRUnlockedAchievement#"});
}

} // namespace
} // namespace vrtest
