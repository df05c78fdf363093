// The facade instance: start-up and shutdown against stand-ins found by name, the settings read
// at start-up, suspend and resume, the offline store's handle, the polling frequencies and the
// remote-notification entry points.
#include "SessionStandIns.h"
#include "SessionTestSupport.h"

#include "Poller/VRPoller.h"
#include "Provider/VRProvider.h"
#include "VRDeviceVersion.h"

#include "ui/UiHost.h"
#include "ui/Window.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class FacadeSessionTest : public SessionTest {
protected:
    void SetUp() override
    {
        placeSessionStandIns(m_standIns);
        SessionTest::SetUp();
    }
    StandInsInPlace m_standIns;
};

// ElementsAre compares the whole list, so an extra, lost or reordered call fails the test. A
// service added to start-up or shutdown has to be entered here at its place.
TEST_F(FacadeSessionTest, StartUpAndShutdownReachTheNamedClassesInTheirOrders)
{
    // The temporary dictionary lives until the end of this full expression, so the raw pointer
    // from get() stays valid for as long as start() runs.
    start(settingsOf({{VudaRovodSettingOverrideSuffixString, "Hd"},
                      {VudaRovodSettingPromptToPostAchievementUnlock, "YES"}})
              .get());
    ASSERT_NE(VudaRovod::sharedInstance(), nullptr);
    // The settings are passed on only after the services are up and the poller has been handed
    // round: "YES" arrives as 1 and "Hd" as the override suffix. The override prefix is not in the
    // dictionary, yet its setter is still called, with nothing after the colon.
    EXPECT_THAT(standInCalls(),
                ElementsAre("VRImageCache initializeCache", "VRControllerLoader setAssetFileSuffix: Vr",
                            "VRControllerLoader setClassNamePrefix: VR", "VROfflineService initializeService",
                            "VRHighScoreService initializeService", "VRPushNotificationService initializeService",
                            "VRChatMessageService initializeService", "VRAchievementService initializeService",
                            "VRChallengeService initializeService", "VRAnnouncementService initializeService",
                            "VRPresenceService initializeService", "VRHighScoreService registerPolledResources: VRPoller",
                            "VRChatMessageService registerPolledResources: VRPoller",
                            "VRAchievementService setAutomaticallyPromptToPostUnlocks: 1",
                            "VRControllerLoader setOverrideAssetFileSuffix: Hd",
                            "VRControllerLoader setOverrideClassNamePrefix:"));
    // Emptied so that the next list holds the shutdown calls alone.
    standInCalls().clear();
    VudaRovod::shutdown();
    EXPECT_EQ(VudaRovod::sharedInstance(), nullptr);
    // Shutdown is not a plain mirror of start-up. The high score service comes before push
    // notifications in both lists, and presence, which starts last, stops after the offline
    // service. The image cache is first up and last down.
    EXPECT_THAT(standInCalls(),
                ElementsAre("VRAnnouncementService shutdownService", "VRChallengeService shutdownService",
                            "VRAchievementService shutdownService", "VRChatMessageService shutdownService",
                            "VRHighScoreService shutdownService", "VRPushNotificationService shutdownService",
                            "VROfflineService shutdownService", "VRPresenceService shutdownService",
                            "VRImageCache shutdownCache"));
    EXPECT_TRUE(m_assertions.empty());
}

TEST_F(FacadeSessionTest, AMissingServiceIsSkippedWithOneLineNamingIt)
{
    ::testing::internal::CaptureStderr();
    start();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("VRUserSettingService"));
    EXPECT_THAT(log, HasSubstr("VRInviteService"));
    // The ones that are there are not named.
    EXPECT_THAT(log, ::testing::Not(HasSubstr("VROfflineService")));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("VRBootstrapService")));
    size_t lines = 0;
    // Counts how often the name occurs, moving on one character after each hit. One hit means the
    // missing class was reported once and not again at a later step.
    for (size_t at = log.find("VRInviteService"); at != std::string::npos; at = log.find("VRInviteService", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
}

TEST_F(FacadeSessionTest, StartUpLogsTheVersionAndTheServer)
{
    ::testing::internal::CaptureStderr();
    start();
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The line ends with the root address of the fixture's own server, which shows that start-up
    // took that server and not a built-in one.
    EXPECT_THAT(log, HasSubstr("Using VudaRovod version 6102010 (2.4.10). " + m_server.url("/")));
}

// What the settings dictionary sets, and what absent keys give.
TEST_F(FacadeSessionTest, SettingsAndTheirDefaults)
{
    // One row: the settings given, the system version pretended, and the values expected from the
    // facade after start-up.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;
        std::string systemVersion;
        int orientation;
        std::string shortName;
        bool push, ugcDisabled, inverted;
    };
    // Push needs both the setting and a new enough system: "YES" gives true on 3.0 but false on
    // 2.2.1. Truth values are read from text leniently, so "yes please" and "true" count as true,
    // "0" and "no" as false. Absent keys give orientation 1, the full name as short name, and
    // false for the three flags.
    const Case cases[] = {
        {"absent keys", {}, "6.1", 1, "Ravelmoor", false, false, false},
        {"landscape", {{VudaRovodSettingDashboardOrientation, "3"}}, "6.1", 3, "Ravelmoor", false, false, false},
        {"the game's four", {{VudaRovodSettingDashboardOrientation, "1"}, {VudaRovodSettingShortDisplayName, "Ravel"},
                             {VudaRovodSettingEnablePushNotifications, "NO"}, {VudaRovodSettingDisableUserGeneratedContent, "NO"}},
         "6.1", 1, "Ravel", false, false, false},
        {"push on a new system", {{VudaRovodSettingEnablePushNotifications, "YES"}}, "3.0", 1, "Ravelmoor", true, false, false},
        {"push on an old system", {{VudaRovodSettingEnablePushNotifications, "YES"}}, "2.2.1", 1, "Ravelmoor", false, false, false},
        {"texts read as truth values", {{VudaRovodSettingDisableUserGeneratedContent, "yes please"},
                                        {VudaRovodSettingInvertNotifications, "true"}},
         "6.1", 1, "Ravelmoor", false, true, true},
        {"texts that are false", {{VudaRovodSettingDisableUserGeneratedContent, "0"},
                                  {VudaRovodSettingInvertNotifications, "no"}},
         "6.1", 1, "Ravelmoor", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the current device and changes only the system version, so the other fields
        // keep the values the fixture gave them.
        platform::DeviceInfo info = platform::DeviceInfo::current();
        info.m_sSystemVersion = c.systemVersion;
        platform::DeviceInfo::install(info);
        // Without this a version kept from an earlier row could answer for this one, and the 2.2.1
        // row could be judged as 3.0.
        VRDeviceVersion::resetCache();
        platform::Ref<platform::Dictionary> settings = settingsOf(c.settings);
        // "0" and "1" are turned into numbers by settingsOf; a text "0" is what this case means.
        if (std::string(c.name) == "texts that are false")
            settings->setString(VudaRovodSettingDisableUserGeneratedContent, "0");
        // The local reference holds the dictionary until the end of this pass, so it outlives the
        // instance that is stopped below.
        start(settings.get());
        const VudaRovod* self = VudaRovod::sharedInstance();
        ASSERT_NE(self, nullptr);
        // The full name is the same in every row; a short name in the settings, such as "Ravel",
        // leaves it alone.
        EXPECT_EQ(VudaRovod::applicationDisplayName(), "Ravelmoor");
        EXPECT_EQ(VudaRovod::applicationShortDisplayName(), c.shortName);
        EXPECT_EQ(VudaRovod::getDashboardOrientation(), c.orientation);
        EXPECT_EQ(self->mPushNotificationsEnabled, c.push);
        EXPECT_EQ(self->mDisableUGC, c.ugcDisabled);
        EXPECT_EQ(VudaRovod::allowUserGeneratedContent(), !c.ugcDisabled);
        EXPECT_EQ(VudaRovod::invertNotifications(), c.inverted);
        EXPECT_TRUE(self->mAllowErrorScreens);
        EXPECT_EQ(self->mProductKey, "ck");
        // Each row needs its own instance. A start while one is running would keep the old
        // instance and its settings, and would record an assertion.
        stop();
    }
    // Without an instance the queries answer as a client that never started.
    EXPECT_FALSE(VudaRovod::applicationDisplayName());
    EXPECT_FALSE(VudaRovod::invertNotifications());
    // This one answers true where the others give false, empty or null: content is allowed unless
    // a running instance forbids it.
    EXPECT_TRUE(VudaRovod::allowUserGeneratedContent());
    EXPECT_EQ(VudaRovod::provider(), nullptr);
}

TEST_F(FacadeSessionTest, ADebugOverrideKeyReplacesTheProductKeyInTheProviderAndTheField)
{
    // The file must be there before start(), because the key is already replaced when start()
    // returns. The server also has to know the "dk" and "ds" pair, or the signature could not be
    // verified.
    writeSettingsFile("<debug-override-key>dk</debug-override-key><debug-override-secret>ds</debug-override-secret>");
    m_server.addConsumer("dk", "ds");
    approve();
    scriptBootstrap(plainBootstrap());
    start();
    EXPECT_EQ(VudaRovod::sharedInstance()->mProductKey, "dk");
    // The bootstrap request is answered later than start() returns, so the test waits for it to
    // succeed before looking at what was sent.
    runUntil([&] { return VudaRovod::isSuccessfullyBootstrapped(); });
    const std::vector<ServiceFixture::Request> sent = requestsTo("/bootstrap.xml");
    // Exactly one request, so no earlier attempt went out under the original key.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_sVerdict, "ok");  // signed with the override secret
    EXPECT_EQ(parameterOf(sent[0], "oauth_consumer_key"), "dk");
    VudaRovod::shutdown();
    EXPECT_FALSE(m_assertions.size());
}

TEST_F(FacadeSessionTest, SecondInitialisationAndShutdownWithoutOneAreProgrammingErrors)
{
    start();
    VudaRovod* first = VudaRovod::sharedInstance();
    start();
    // The second start leaves the first instance in place; it is neither replaced nor torn down.
    EXPECT_EQ(VudaRovod::sharedInstance(), first);
    VudaRovod::shutdown();
    VudaRovod::shutdown();
    // The fixture collects assertion messages instead of stopping, so both errors can be checked
    // in order: the first from the second start, the other from the second shutdown.
    EXPECT_THAT(m_assertions, ElementsAre("Attempting to initialize VudaRovod a second time. This is not allowed.",
                                          "Attempting to shutdown VudaRovod when it has not been initialized. This is not allowed."));
}

TEST_F(FacadeSessionTest, SuspendAndResumeStopAndRestorePolling)
{
    start();
    VRPoller* poller = VudaRovod::poller();
    ASSERT_NE(poller, nullptr);
    EXPECT_EQ(poller->getPollingFrequency(), 0.0);  // not running until a page sets an interval
    // Resume without a suspend restores the interval 0: polling stays stopped.
    VudaRovod::applicationDidBecomeActive();
    EXPECT_EQ(poller->getPollingFrequency(), 0.0);
    VudaRovod::setPollingFrequency(5);
    // Suspending sets the running interval to 0 but remembers the 5, which resuming then brings
    // back.
    VudaRovod::applicationWillResignActive();
    EXPECT_EQ(poller->getPollingFrequency(), 0.0);
    VudaRovod::applicationDidBecomeActive();
    EXPECT_EQ(poller->getPollingFrequency(), 5.0);
    VudaRovod::stopPolling();
    EXPECT_EQ(poller->getPollingFrequency(), 0.0);
    // The default is 30 here because nothing else has been stored; it does not return to the 5 set
    // earlier.
    VudaRovod::setPollingToDefaultFrequency();
    EXPECT_EQ(poller->getPollingFrequency(), 30.0);
    VudaRovod::shutdown();
    // Without an instance they do nothing.
    VudaRovod::applicationWillResignActive();
    VudaRovod::applicationDidBecomeActive();
    VudaRovod::setPollingFrequency(3);
    // The poller is asked for afresh, as the pointer taken above belongs to the instance that was
    // shut down.
    EXPECT_EQ(VudaRovod::poller(), nullptr);
}

TEST_F(FacadeSessionTest, PollingFrequenciesAreKeptAsText)
{
    // Before registration the readers give the defaults too.
    EXPECT_EQ(VudaRovod::getPollingFrequencyDefault(), 30);
    EXPECT_EQ(VudaRovod::getPollingFrequencyInChat(), 3);
    start();
    // Start-up registers the defaults as strings, while the readers and the store calls work with
    // numbers: 60 is stored as "60" and read back as 60.
    EXPECT_EQ(m_defaults.string("VudaRovodSettingPollingFrequencyDefault"), "30");
    EXPECT_EQ(m_defaults.string("VudaRovodSettingPollingFrequencyChat"), "3");
    VudaRovod::storePollingFrequencyDefault(60);
    VudaRovod::storePollingFrequencyInChat(2);
    EXPECT_EQ(m_defaults.string("VudaRovodSettingPollingFrequencyDefault"), "60");
    EXPECT_EQ(m_defaults.string("VudaRovodSettingPollingFrequencyChat"), "2");
    EXPECT_EQ(VudaRovod::getPollingFrequencyDefault(), 60);
    EXPECT_EQ(VudaRovod::getPollingFrequencyInChat(), 2);
}

TEST_F(FacadeSessionTest, AfterShutdownTheSessionIsOfflineAndTheCompletedFlagStays)
{
    approve();
    scriptBootstrap(plainBootstrap());
    start();
    runUntil([&] { return VudaRovod::isSuccessfullyBootstrapped(); });
    ASSERT_TRUE(VudaRovod::isOnline());
    ASSERT_TRUE(VudaRovod::hasBootstrapCompleted());
    VudaRovod::shutdown();
    EXPECT_FALSE(VudaRovod::isOnline());
    EXPECT_EQ(VudaRovod::sharedInstance(), nullptr);
    // The completed flag does not live in the instance, so it survives shutdown, and
    // invalidateBootstrap() can clear it with no instance there.
    EXPECT_TRUE(VudaRovod::hasBootstrapCompleted());
    VudaRovod::invalidateBootstrap();
    EXPECT_FALSE(VudaRovod::hasBootstrapCompleted());
}

TEST_F(FacadeSessionTest, TheOfflineStoreIsAnSqliteFileInTheDocumentsFolder)
{
    start();
    // Starting does not open the store; the handle stays null until setupOfflineDatabase() is
    // called.
    EXPECT_EQ(VudaRovod::getOfflineDatabaseHandle(), nullptr);
    VudaRovod::setupOfflineDatabase();
    sqlite3* handle = VudaRovod::getOfflineDatabaseHandle();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the second connection opens the file. The local handle must not be used from
    // here on.
    VudaRovod::teardownOfflineDatabase();
    EXPECT_EQ(VudaRovod::getOfflineDatabaseHandle(), nullptr);
    // Read back by the library on its own, from the documents folder.
    const std::string path = (m_dir / "data" / "Documents" / "varod_offline").string();
    sqlite3* reader = nullptr;
    // Read-only mode does not create a missing file, so opening fails if the store was written
    // anywhere else.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT v FROM t", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "kept");
    // The statement goes first: sqlite3_close refuses to close a connection that still has
    // unfinalized statements. The text from sqlite3_column_text is also gone after this.
    sqlite3_finalize(statement);
    sqlite3_close(reader);
}

TEST_F(FacadeSessionTest, AnOfflineStoreThatCannotBeOpenedLeavesTheHandleNull)
{
    platform::DeviceInfo info = platform::DeviceInfo::current();
    // SQLite creates a missing file but not missing folders, so opening a store below this path
    // fails.
    info.m_sDocumentsDirectory = (m_dir / "no" / "such" / "folder").string();
    platform::DeviceInfo::install(info);
    start();
    VudaRovod::setupOfflineDatabase();
    EXPECT_EQ(VudaRovod::getOfflineDatabaseHandle(), nullptr);
    // Teardown is also called when nothing was opened, and has to cope with the null handle.
    VudaRovod::teardownOfflineDatabase();
}

TEST_F(FacadeSessionTest, TheZeroSizedControllerSitsInTheToolkitsTopWindow)
{
    platform::Ref<platform::ui::Window> window = platform::makeRef<platform::ui::Window>();
    // The window must be known to the host before start-up, which adds the controller's view to
    // it.
    platform::ui::UiHost::shared().setWindow(window.get());
    start();
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews()[0]->frame().size.width, 0.0);
    EXPECT_EQ(window->subviews()[0]->frame().size.height, 0.0);
    // Shutdown takes the view out again, leaving the window as it was.
    VudaRovod::shutdown();
    EXPECT_TRUE(window->subviews().empty());
    // The host is shared by the whole process, so this test's window is withdrawn before the local
    // reference goes.
    platform::ui::UiHost::shared().setWindow(nullptr);
}

TEST_F(FacadeSessionTest, RemoteNotifications)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        // The id expected from the notification. Empty means that it must not be taken as a
        // challenge, either for lack of the type or for lack of the id.
        std::optional<std::string> challenge;
    };
    const Case cases[] = {
        {"a challenge", {{"notification_type", "challenge"}, {"resource_id", "77"}}, "77"},
        {"a challenge without its id", {{"notification_type", "challenge"}}, std::nullopt},
        {"another type", {{"notification_type", "friend"}, {"resource_id", "77"}}, std::nullopt},
        {"no type", {{"resource_id", "77"}}, std::nullopt},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One instance serves all rows, so the calls of the row before are dropped first.
        standInCalls().clear();
        platform::Ref<platform::Dictionary> notification = platform::Dictionary::make();
        for (const auto& [key, value] : c.entries)
            notification->setString(key, value);
        EXPECT_EQ(VudaRovod::getChallengeIdIfExist(notification.get()), c.challenge);
        // No add-on takes the others.
        EXPECT_EQ(VudaRovod::applicationDidReceiveRemoteNotification(notification.get()), c.challenge.has_value());
        platform::Ref<platform::Dictionary> launch = platform::Dictionary::make();
        // At launch the notification comes nested under UIKit's launch option key, not as the
        // dictionary itself.
        launch->set("UIApplicationLaunchOptionsRemoteNotificationKey", notification);
        EXPECT_EQ(VudaRovod::respondToApplicationLaunchOptions(launch.get()), c.challenge.has_value());
        // The same id leads to two different calls: a notification received while running shows a
        // notice, one from the launch options opens the detail view. Reading the id with
        // getChallengeIdIfExist() calls no service, so only two calls are expected.
        if (c.challenge) {
            EXPECT_THAT(standInCallsStartingWith("VRChallengeService"),
                        ElementsAre("VRChallengeService getChallengeToUserAndShowNotification: 77",
                                    "VRChallengeService getChallengeToUserAndShowDetailView: 77"));
        } else {
            EXPECT_TRUE(standInCallsStartingWith("VRChallengeService").empty());
        }
    }
    // A null notification and launch options without one are both answered with false.
    EXPECT_FALSE(VudaRovod::applicationDidReceiveRemoteNotification(nullptr));
    EXPECT_FALSE(VudaRovod::respondToApplicationLaunchOptions(platform::Dictionary::make().get()));
    standInCalls().clear();
    VudaRovod::applicationDidRegisterForRemoteNotificationsWithDeviceToken(std::string("\x01\xab", 2));
    EXPECT_THAT(standInCalls(), ElementsAre("VRPushNotificationService setDeviceToken: Data"));
}

} // namespace
} // namespace vrtest
