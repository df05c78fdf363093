// Statistics on a virtual clock, the add-on registry, logout and the approval reset in their
// orders, the location tracker on the scripted location service, and the small components.
#include "UserSideTestSupport.h"

#include "SendDenialDelegate.h"
#include "USer/VRUser.h"
#include "VRDelegatesContainer.h"
#include "VRFeatureAPI.h"
#include "VRLocation.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "kvstore/HoldWait.h"
#include "kvstore/SqliteKeyValueStore.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"
#include "ui/Assertion.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

namespace vrtest {
namespace {

using ::testing::ElementsAre;

// The main loop on a fake clock for the test's life.
class VirtualMainLoop {
public:
    // The loop holds on to the clock, so m_clock has to stay declared before m_loop: it is then
    // built first and destroyed last. The loop found here is remembered and put back by the
    // destructor, so the main loop does not point at a dead object.
    VirtualMainLoop() : m_loop(m_clock) { m_pPrevious = platform::RunLoop::installMain(&m_loop); }
    ~VirtualMainLoop() { platform::RunLoop::installMain(m_pPrevious); }
    // Moves the clock first and pumps afterwards, so timers that fall due within the step run
    // before this returns. No real time passes.
    void advanceMillis(int64_t millis)
    {
        m_clock.advanceMillis(millis);
        m_loop.pump();
    }
    platform::FakeClock m_clock;
    platform::RunLoop m_loop;

private:
    platform::RunLoop* m_pPrevious = nullptr;
};

// The virtual loop is a member, so it is already the main loop when SetUp attaches the user state,
// and it is still there while TearDown detaches it.
class UserStatsTest : public UserSideTest {
protected:
    VirtualMainLoop m_main;
};

// Lets the facade write its statistics into a query writer and returns them as name=value lines in
// the order written, so a test can compare the whole list at once.
std::vector<std::string> statsParams()
{
    VRHttpNestedQueryStringWriter writer;
    VudaRovod::getUserStatsParams(writer);
    std::vector<std::string> lines;
    for (const auto& parameter : writer.getQueryParameters())
        lines.push_back(parameter->getName() + "=" + parameter->getValueAsString());
    return lines;
}

TEST_F(UserStatsTest, AFreshInstallSendsFiveZeros)
{
    // ElementsAre checks the order and the number of parameters too. A counter that was never
    // stored is sent as 0, not left out.
    EXPECT_THAT(statsParams(), ElementsAre("[user_stats]total_dashboard_duration=0", "[user_stats]total_dashboard_launches=0",
                                           "[user_stats]total_game_session_duration=0", "[user_stats]total_game_sessions=0",
                                           "[user_stats]total_online_game_sessions=0"));
}

TEST_F(UserStatsTest, SessionAndDashboardTimeCountWholeSeconds)
{
    VudaRovod::intiailizeUserStats();
    // The dashboard opens off a whole second on purpose. It is open from 2.900 s to 4.899 s;
    // cutting both times to whole seconds first would give 4 - 2 = 2 instead of 1.
    m_main.advanceMillis(2900);
    VudaRovod::dashboardLaunched();
    // 1.999 s count as 1: the part of a second is dropped, not rounded.
    m_main.advanceMillis(1999);
    VudaRovod::dashboardClosed();
    VudaRovod::dashboardClosed();  // closed twice: counted once
    m_main.advanceMillis(5000);
    VudaRovod::sessionClosed();
    EXPECT_EQ(VudaRovod::numberOfDashboardLaunches(), 1);
    EXPECT_EQ(VudaRovod::totalDashboardDuration(), 1);
    EXPECT_EQ(VudaRovod::totalGameSessionsDuration(), 9);  // 9.899 s

    VudaRovod::incrementNumberOfGameSessions();
    VudaRovod::incrementNumberOfGameSessions();
    VudaRovod::incrementNumberOfOnlineGameSessions();
    // Takes the session total from the 9 checked above to the 10 expected below, without any time
    // passing on the clock.
    VudaRovod::_incrementSessionTime();
    EXPECT_THAT(statsParams(), ElementsAre("[user_stats]total_dashboard_duration=1", "[user_stats]total_dashboard_launches=1",
                                           "[user_stats]total_game_session_duration=10", "[user_stats]total_game_sessions=2",
                                           "[user_stats]total_online_game_sessions=1"));

    // A new session starts its own clock; a dashboard closed without a launch adds nothing.
    VudaRovod::intiailizeUserStats();
    VudaRovod::dashboardClosed();
    // 999 ms make no whole second, so the session total stays at 10 and the dashboard total at 1.
    m_main.advanceMillis(999);
    VudaRovod::sessionClosed();
    EXPECT_EQ(VudaRovod::totalGameSessionsDuration(), 10);
    EXPECT_EQ(VudaRovod::totalDashboardDuration(), 1);
}

TEST_F(UserStatsTest, CountersHaveTheirKeysAndSetters)
{
    // Each row ties the key in the user defaults to the setter and the getter that must use it.
    const std::tuple<const char*, void (*)(int64_t), int64_t (*)()> counters[] = {
        {"VudaRovodUserStatNumberOfGameSessions", VudaRovod::setNumberOfGameSessions, VudaRovod::numberOfGameSessions},
        {"VudaRovodUserStatNumberOfOnlineGameSessions", VudaRovod::setNumberOfOnlineGameSessions,
         VudaRovod::numberOfOnlineGameSessions},
        {"VudaRovodUserStatTotalGameSessionsDuration", VudaRovod::setTotalGameSessionsDuration,
         VudaRovod::totalGameSessionsDuration},
        {"VudaRovodUserStatNumberOfDashboardLaunches", VudaRovod::setNumberOfDashboardLaunches,
         VudaRovod::numberOfDashboardLaunches},
        {"VudaRovodUserStatTotalDashboardDuration", VudaRovod::setTotalDashboardDuration, VudaRovod::totalDashboardDuration},
    };
    // Each counter gets a value of its own, 11 to 15, so a setter or getter that used another
    // counter's key would show a wrong number.
    int64_t value = 11;
    for (const auto& [key, set, get] : counters) {
        SCOPED_TRACE(key);
        set(value);
        // Read from the defaults under the literal key first, then through the getter. A setter
        // and a getter that agreed on a wrong key would pass the second check but not this one.
        EXPECT_EQ(m_defaults.integer(key), value);
        EXPECT_EQ(get(), value);
        ++value;
    }
}

// The saved data in an SQLite file of its own, the statistics' user defaults over it, and another
// program's connection to the file, which holds it and writes in it.
class CountersOnFile {
public:
    CountersOnFile()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer that is
        // this test's own.
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-counters-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        // The defaults work on the store, so the store is opened first.
        m_pStore = platform::SqliteKeyValueStore::openInDirectory(m_folder.string());
        m_pDefaults = std::make_unique<platform::UserDefaults>(*m_pStore);
        // Takes the place of the fixture's m_defaults while this object lives, so the facade's
        // counters go to the file.
        m_pPrevious = platform::UserDefaults::install(m_pDefaults.get());
        // SQLite keeps locks between connections, even within one process, so this second
        // connection can shut the store out just as another program would.
        sqlite3_open((m_folder / platform::SqliteKeyValueStore::FILE_NAME).c_str(), &m_pOther);
    }
    ~CountersOnFile()
    {
        // Closing the other connection first also ends a transaction left open on it. The defaults
        // are taken out of use before they are freed, freed before the store they work on, and the
        // folder goes last, once nothing in it is open.
        sqlite3_close(m_pOther);
        platform::UserDefaults::install(m_pPrevious);
        m_pDefaults.reset();
        m_pStore.reset();
        std::filesystem::remove_all(m_folder);
    }
    // No busy timeout is set on this connection, so a statement that meets a lock fails at once
    // and is reported here with its text.
    void other(const std::string& sql) { EXPECT_EQ(sqlite3_exec(m_pOther, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // The counter's stored block, as the other program reads it.
    std::string stored(const std::string& key)
    {
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(m_pOther, "SELECT value FROM entries WHERE key = ?1", -1, &pStatement, nullptr);
        // The user defaults keep their entries under a prefix, so the key in the table is that
        // prefix followed by the counter's key.
        const std::string storeKey = std::string(platform::UserDefaults::kKeyPrefix) + key;
        sqlite3_bind_text(pStatement, 1, storeKey.c_str(), -1, SQLITE_TRANSIENT);
        // Stays when there is no row, so a missing entry differs from an empty block.
        std::string block = "(none)";
        if (sqlite3_step(pStatement) == SQLITE_ROW)
            block.assign(static_cast<const char*>(sqlite3_column_blob(pStatement, 0)),
                         static_cast<size_t>(sqlite3_column_bytes(pStatement, 0)));
        // The column's bytes belong to the statement and are gone after this, which is why they
        // were copied into block before.
        sqlite3_finalize(pStatement);
        return block;
    }

    std::filesystem::path m_folder;
    std::unique_ptr<platform::SqliteKeyValueStore> m_pStore;
    std::unique_ptr<platform::UserDefaults> m_pDefaults;

private:
    platform::UserDefaults* m_pPrevious = nullptr;
    sqlite3* m_pOther = nullptr;
};

// A counter raised while another program holds the saved data (the frame thread's store waits for
// nothing) is raised from what the store holds once it is free, never from the 0 a failed read
// would answer: 41 stored, raised to 42, held, raised in the hold: 43 once the hold ends, also where
// the other program raised it in its hold (to 50: 51); held to the end, the raise is named lost and
// the counter keeps its value. It is never written back as 1.
TEST_F(UserStatsTest, ACounterRaisedWhileAnotherProgramHoldsTheStoreIsRaisedFromWhatItHolds)
{
    // Stands outside the loop, so it is in force for all three rounds.
    platform::HoldWait::FrameThread frameThread;
    const char* const kKey = "VudaRovodUserStatNumberOfGameSessions";
    for (const char* pHold : {"let go", "raised in the hold", "kept to the end"}) {
        SCOPED_TRACE(pHold);
        const std::string hold = pHold;
        // A new folder, store and second connection for each round, so no counter or lock is
        // carried over. At the end of the round the earlier defaults are put back.
        CountersOnFile file;
        VudaRovod::setNumberOfGameSessions(41);
        VudaRovod::incrementNumberOfGameSessions();
        // The stored block is the letter i followed by the number. Finding i42 here also shows
        // that the raise to 42 had reached the file before the hold begins.
        EXPECT_EQ(file.stored(kKey), "i42");
        // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
        // that needs it.
        file.other("BEGIN EXCLUSIVE");
        // What is printed from here on is checked for the loss message and added to the failure
        // texts below.
        testing::internal::CaptureStderr();
        // This raise cannot reach the file now and has to be kept as "one more", not as a finished
        // value.
        VudaRovod::incrementNumberOfGameSessions();
        // Writes 50 within the same transaction, so the store sees it only after the COMMIT.
        // Ending at 51 shows that the raise was applied to the new value; a remembered 43 would
        // have overwritten it.
        if (hold == "raised in the hold")
            file.other("UPDATE entries SET value = CAST('i50' AS BLOB) WHERE key = 'userdefault." + std::string(kKey) + "'");
        // In two rounds the file is free again before the store is asked to write. In the third
        // the hold lasts through both synchronize and close.
        if (hold != "kept to the end")
            file.other("COMMIT");
        // Both calls report whether the waiting raise was written. The store is closed by hand
        // because the destructor of CountersOnFile could not hand that result to the test.
        const bool bSynchronized = file.m_pDefaults->synchronize();
        const bool bClosed = file.m_pStore->close();
        const std::string said = testing::internal::GetCapturedStderr();
        // Let go only after close has returned, so the raise had no later chance to be written.
        if (hold == "kept to the end")
            file.other("ROLLBACK");
        EXPECT_EQ(bSynchronized, hold != "kept to the end") << said;
        EXPECT_EQ(bClosed, hold != "kept to the end") << said;
        EXPECT_EQ(file.stored(kKey), hold == "let go" ? "i43" : hold == "raised in the hold" ? "i51" : "i42") << said;
        if (hold == "kept to the end") {
            // The message must give the reason and the full key in the store, prefix included.
            EXPECT_NE(said.find("are lost (database is locked): \"userdefault." + std::string(kKey) + "\""), std::string::npos)
                << said;
        }
    }
}

// Everything the stand-ins below are told, in order, with the facade's notifications; null
// outside the test that listens (the add-ons stay registered for the rest of the process).
std::vector<std::string>* g_pJournal = nullptr;

// Does nothing while no test listens, so an add-on called later in the process does not write into
// a vector that is gone.
void note(const std::string& line)
{
    if (g_pJournal != nullptr)
        g_pJournal->push_back(line);
}

// These classes carry no state; what they do sits in class actions added by staticClass, so no
// instance is needed. There are two of them so that the order of the calls can be seen.
class StandInAddOnA final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
};
class StandInAddOnB final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
};

// Gives a class the actions that are called by name on an add-on. Each one notes a line that
// starts with the given name; takesPush is the answer given to a push notification.
void defineAddOn(platform::ClassInfo& cls, const std::string& name, bool takesPush)
{
    for (const char* selector : {"shutdownAddOn", "userLoggedIn", "userLoggedOut"}) {
        // The actions outlive this call, so the captures are copies. Copying the selector pointer
        // is enough because it points to a string literal.
        cls.addClassAction(platform::Selector::named(selector), [name, selector](const platform::ClassInfo&, platform::Object*, platform::Object*) {
            note(name + " " + selector);
            return platform::Ref<platform::Object>();
        });
    }
    cls.addClassAction(platform::Selector::named("initializeAddOn:"), [name](const platform::ClassInfo&, platform::Object* settings, platform::Object*) {
        // The cast of a null or foreign object gives null, so missing settings, like a missing
        // "k", are noted as "-".
        const auto* dictionary = dynamic_cast<const platform::Dictionary*>(settings);
        note(name + " initializeAddOn: " + (dictionary && dictionary->string("k") ? *dictionary->string("k") : "-"));
        return platform::Ref<platform::Object>();
    });
    cls.addClassAction(platform::Selector::named("respondToPushNotification:duringApplicationLaunch:"),
                       [name, takesPush](const platform::ClassInfo&, platform::Object*, platform::Object* launch) {
                           // The launch flag arrives as an object. If it is null or not a number,
                           // the push counts as received while running.
                           const auto* flag = dynamic_cast<const platform::Number*>(launch);
                           note(name + " push " + (flag && flag->boolValue() ? "launch" : "running"));
                           // Class actions return objects, so the yes or no is boxed in a Number.
                           return platform::Ref<platform::Object>(platform::Number::fromBool(takesPush));
                       });
}

const platform::ClassInfo& StandInAddOnA::staticClass()
{
    return platform::defineClassOnce<StandInAddOnA, platform::Object>(
        "TestUserSideAddOnA", [](platform::ClassInfo& cls) {
            // A declines pushes and B takes them, so a push offered to both shows whether a
            // refusal stops the round.
            defineAddOn(cls, "A", false);
        });
}

const platform::ClassInfo& StandInAddOnB::staticClass()
{
    return platform::defineClassOnce<StandInAddOnB, platform::Object>(
        "TestUserSideAddOnB", [](platform::ClassInfo& cls) {
            defineAddOn(cls, "B", true);
        });
}

TEST_F(UserStatsTest, AddOnsHearEverythingInRegistrationOrder)
{
    std::vector<std::string> journal;
    // Points at a local vector while the add-ons stay registered, so it has to be null again
    // before the test ends.
    g_pJournal = &journal;
    platform::Ref<platform::Dictionary> notification = platform::Dictionary::make();
    // None registered yet (in this process): nobody takes a push.
    static bool s_bRegistered = false;
    // Guards a repeated run in the same process: the registration lasts, so the check with no
    // add-on holds just the first time and the add-ons are registered just once.
    if (!s_bRegistered) {
        EXPECT_FALSE(VudaRovod::allowAddOnsToRespondToPushNotification(notification.get(), false));
        VudaRovod::registerAddOn(StandInAddOnA::staticClass());
        VudaRovod::registerAddOn(StandInAddOnB::staticClass());
        s_bRegistered = true;
    }
    platform::Ref<platform::Dictionary> settings = platform::Dictionary::make();
    settings->setString("k", "v");
    VudaRovod::initializeAddOns(settings.get());
    VudaRovod::notifyAddOnsUserLoggedIn();
    VudaRovod::notifyAddOnsUserLoggedOut();
    // One taker is enough for a yes. A is asked first and declines, B is still asked and accepts,
    // and the launch flag given here appears in both lines.
    EXPECT_TRUE(VudaRovod::allowAddOnsToRespondToPushNotification(notification.get(), true));
    VudaRovod::shutdownAddOns();
    EXPECT_THAT(journal, ElementsAre("A initializeAddOn: v", "B initializeAddOn: v", "A userLoggedIn", "B userLoggedIn",
                                     "A userLoggedOut", "B userLoggedOut", "A push launch", "B push launch",
                                     "A shutdownAddOn", "B shutdownAddOn"));
    g_pJournal = nullptr;
}

// Carries just one class action, the one that logout calls by name. The test puts it in the place
// of the real controller's name.
class StandInLinkController final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
};

const platform::ClassInfo& StandInLinkController::staticClass()
{
    return platform::defineClassOnce<StandInLinkController, platform::Object>(
        "VRLinkSocialNetworksControllerStandIn", [](platform::ClassInfo& cls) {
            cls.addClassAction(platform::Selector::named("invalidateSessionSeenLinkSocialNetworksScreen"),
                               [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                                   note("link screen forgotten");
                                   return platform::Ref<platform::Object>();
                               });
        });
}

class GameDelegate final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    // The id may be null, which is noted as "(null)" instead of being dereferenced.
    void userLoggedOut(platform::String* id)
    {
        note("game told userLoggedOut: " + (id ? id->value() : std::string("(null)")));
    }
};

const platform::ClassInfo& GameDelegate::staticClass()
{
    return platform::defineClassOnce<GameDelegate, platform::Object>(
        "TestUserSideGameDelegate", [](platform::ClassInfo& cls) {
            // Ties the method to the selector name under which the game's delegate is called.
            cls.action<&GameDelegate::userLoggedOut>("userLoggedOut:");
        });
}

TEST_F(UserStatsTest, LogoutRunsInItsOrder)
{
    // In force until the end of the test: looking up VRLinkSocialNetworksController by name finds
    // the class above.
    const platform::ClassRegistry::Substitution link(StandInLinkController::staticClass(), "VRLinkSocialNetworksController");
    platform::Ref<GameDelegate> game = platform::makeRef<GameDelegate>();
    // The fixture attached the user state without an instance. This test makes a real one, so the
    // fixture's state is taken off first and attached again after the instance is destroyed, for
    // TearDown to detach.
    VudaRovod::detachInstanceUserState();
    VudaRovod::createSharedInstance();
    VudaRovod* self = VudaRovod::sharedInstance();
    ASSERT_NE(self, nullptr);
    self->mDelegatesContainer = VRDelegatesContainer::containerWithVudaRovodDelegate(game.get());
    // From here on the test sets up what logout has to undo: the approval, the finished flag, a
    // local user, the online dashboard and the completed bootstrap.
    VudaRovod::setUserApprovedVarod();
    VudaRovod::setDoneWithGetTheMost(true);
    platform::Ref<VRUser> aster = platform::makeRef<VRUser>();
    aster->setResourceId("42");
    aster->setName("Aster");
    VudaRovod::setLocalUser(aster.get());
    VudaRovod::switchToOnlineDashboard();
    VudaRovod::setSuccessfullyBootstrapped(true);

    std::vector<std::string> journal;
    g_pJournal = &journal;
    // Making user 42 the local one was a user change as well. The list is emptied so that its
    // first entry belongs to logout.
    m_posts.clear();
    const size_t firstPost = 0;
    VudaRovod::logoutUser();
    // Cleared before the first ASSERT, which could leave the test and let g_pJournal point at a
    // dead vector.
    g_pJournal = nullptr;

    // The notifications and the by-name calls, merged in the order they happened: the user
    // change comes first and the game hears last.
    ASSERT_GE(m_posts.size(), 2u);
    // The new user is id 0, "Not Logged In": logout switches to the special user instead of
    // leaving no user at all.
    EXPECT_EQ(m_posts[firstPost], "VRNSNotificationUserChanged VRNSNotificationInfoCurrentUser=user 0 Not Logged In "
                                  "VRNSNotificationInfoPreviousUser=user 42 Aster");
    // The game is told the id of the user who left, 42, although the local user has already been
    // changed by then.
    EXPECT_THAT(journal, ElementsAre("link screen forgotten", "game told userLoggedOut: 42"));
    EXPECT_FALSE(VudaRovod::hasUserApprovedVarod());
    EXPECT_TRUE(VudaRovod::hasUserSetVarodAccess());  // declined, not never asked
    EXPECT_FALSE(VudaRovod::isDashboardInOnlineMode());
    EXPECT_FALSE(VudaRovod::isSuccessfullyBootstrapped());
    EXPECT_FALSE(VudaRovod::hasBootstrapCompleted());
    EXPECT_FALSE(VudaRovod::doneWithGetTheMost());
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "0");
    VudaRovod::destroySharedInstance();
    VudaRovod::attachInstanceUserState();
}

TEST_F(UserStatsTest, ResettingTheApprovalMeansNeverAsked)
{
    // A denial counts as an answer, so there is something for the reset to take back.
    VudaRovod::setUserDeniedVarod();
    platform::Ref<VRUser> aster = platform::makeRef<VRUser>();
    aster->setResourceId("42");
    VudaRovod::setLocalUser(aster.get());
    VudaRovod::resetHasUserSetVarodAccess();
    EXPECT_FALSE(VudaRovod::hasUserSetVarodAccess());
    // The entry is gone from the defaults, not stored with another value. That is the difference
    // from logout, after which the question still counts as answered.
    EXPECT_EQ(m_defaults.object(VudaRovod::kUserOptionApproval), std::nullopt);
    // The reset drops the local user as well: the id goes from 42 back to 0.
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "0");
}

// The location tracker on the scripted service; the sender records what would go out.
class LocationTest : public UserStatsTest {
protected:
    // The base comes first because the approval given at the end is stored in the defaults it
    // installs. The factory and the sender are in place before a test can start a tracker.
    void SetUp() override
    {
        UserStatsTest::SetUp();
        m_previousFactory = platform::LocationManager::installFactory([this] {
            auto manager = std::make_unique<platform::ScriptedLocationManager>();
            // Ownership leaves with the return, so the plain pointer is taken before. Each new
            // tracker overwrites it with its own manager, and it is good only as long as that
            // tracker lives.
            m_pManager = manager.get();
            return manager;
        });
        m_previousSender = VRLocation::installSender([this](const platform::Location& location, bool allowed, const VRDelegate& failure) {
            // Notes just the latitude and the permission, and reports neither success nor failure
            // back to the tracker.
            m_sent.push_back(std::to_string(location.latitude) + " " + (allowed ? "allowed" : "not allowed"));
            m_failure = failure;
        });
        // The count of retries lasts for the process, so it is reset to keep one test from using
        // up those of the next.
        VRLocation::resetRetries();
        VudaRovod::setUserApprovedVarod();
    }
    void TearDown() override
    {
        // Drops the tracker, and its manager with it, while the factory and the sender it was made
        // with are still installed. The base, which detaches the user state, comes last.
        VudaRovod::setUserLocation(nullptr);
        platform::LocationManager::installFactory(m_previousFactory);
        VRLocation::installSender(m_previousSender);
        UserStatsTest::TearDown();
    }
    // Null both when there is no tracker and when the tracker is of another class.
    VRLocation* tracker() { return dynamic_cast<VRLocation*>(VudaRovod::getUserLocationTracker()); }

    platform::ScriptedLocationManager* m_pManager = nullptr;  // owned by the tracker
    std::vector<std::string> m_sent;
    VRDelegate m_failure;

private:
    platform::LocationManager::Factory m_previousFactory;
    VRLocation::Sender m_previousSender;
};

TEST_F(LocationTest, APositionTurnsSharingOnAndIsKeptOffline)
{
    VudaRovod::startLocationManagerIfAllowed();
    ASSERT_NE(tracker(), nullptr);
    ASSERT_NE(m_pManager, nullptr);
    EXPECT_EQ(m_pManager->m_nStarts, 1);
    // Plays the service's callback by hand; one position is all the tracker waits for.
    m_pManager->deliverLocation({59.5, 24.75});
    EXPECT_FALSE(tracker()->isUpdating());  // stopped after one position
    // Nothing in the test set the unit. The position alone brought it to 2, just as a denial
    // brings it to 1 in the next test.
    EXPECT_EQ(VudaRovod::userDistanceUnit(), 2);
    EXPECT_TRUE(tracker()->userAllowed());
    ASSERT_TRUE(VudaRovod::getUserLocation().has_value());
    EXPECT_EQ(VudaRovod::getUserLocation()->latitude, 59.5);

    // Offline (no instance here, so never online): retried every 10 s, ten times per process.
    for (int i = 0; i < 12; ++i)
        m_main.advanceMillis(10'000);
    // Two minutes have passed in twelve steps, two more than the ten retries, and nothing has
    // reached the sender.
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(LocationTest, ADenialTurnsSharingOffAndLaterStartsStartNothing)
{
    VudaRovod::startLocationManagerIfAllowed();
    ASSERT_NE(m_pManager, nullptr);
    // Plays the user's refusal as the service reports it.
    m_pManager->deliverError(platform::LocationManager::kErrorDenied);
    EXPECT_EQ(VudaRovod::userDistanceUnit(), 1);
    EXPECT_FALSE(tracker()->isUpdating());
    EXPECT_FALSE(VudaRovod::getUserLocation().has_value());

    // Removes the first tracker, so a tracker or a manager found below could only come from the
    // second start.
    VudaRovod::setUserLocation(nullptr);
    m_pManager = nullptr;
    // The approval from SetUp still stands, so it is the earlier denial that keeps this start from
    // making a tracker.
    VudaRovod::startLocationManagerIfAllowed();
    EXPECT_EQ(tracker(), nullptr);
    EXPECT_EQ(m_pManager, nullptr);
}

TEST_F(LocationTest, AnUnknownLocationStopsWithoutChangingSharingAndSixtySecondsStopAnyway)
{
    // Set beforehand, so that a change in either direction would show after the error.
    VudaRovod::setUserDistanceUnit(2);
    VudaRovod::startLocationManagerIfAllowed();
    ASSERT_NE(m_pManager, nullptr);
    // Unlike a denial, this error says nothing about what the user allows: updating ends, but the
    // unit stays 2.
    m_pManager->deliverError(platform::LocationManager::kErrorLocationUnknown);
    EXPECT_EQ(VudaRovod::userDistanceUnit(), 2);
    EXPECT_FALSE(tracker()->isUpdating());

    VudaRovod::startLocationManagerIfAllowed();  // a new tracker replaces the old one
    ASSERT_TRUE(tracker()->isUpdating());
    // Checks both sides of the limit. At 59 s the tracker still runs; one second later it stops,
    // although neither a position nor an error has come.
    m_main.advanceMillis(59'000);
    EXPECT_TRUE(tracker()->isUpdating());
    m_main.advanceMillis(1'000);
    EXPECT_FALSE(tracker()->isUpdating());
}

TEST_F(LocationTest, NothingStartsUnapprovedOrWithoutAnInstance)
{
    // The two conditions are tested one at a time: first denied with the state attached, then
    // approved with the state detached.
    VudaRovod::setUserDeniedVarod();
    VudaRovod::startLocationManagerIfAllowed();
    EXPECT_EQ(tracker(), nullptr);
    VudaRovod::setUserApprovedVarod();
    VudaRovod::detachInstanceUserState();
    VudaRovod::startLocationManagerIfAllowed();
    EXPECT_EQ(VudaRovod::getUserLocationTracker(), nullptr);
    // Attached again because TearDown detaches it.
    VudaRovod::attachInstanceUserState();
}

TEST_F(UserStatsTest, TheFeatureBaseMustBeOverridden)
{
    std::vector<std::string> failures;
    // Collects the messages of failed assertions. The handler refers to a local vector, so the
    // previous one has to be back before the test ends.
    platform::ui::AssertionHandler::Handler previous =
        platform::ui::AssertionHandler::install([&](const char*, int, const std::string& message) { failures.push_back(message); });
    const platform::ClassInfo& base = VRFeatureAPI::staticClass();
    // The base class has both actions, but each does no more than fail with the message. Both
    // calls return, which gives exactly two entries.
    base.performClassAction(platform::Selector::named("createSharedInstanceWithSettings:"), platform::Dictionary::make().get());
    base.performClassAction(platform::Selector::named("destroySharedInstance"));
    platform::ui::AssertionHandler::install(previous);
    EXPECT_THAT(failures, ElementsAre("This method must be overriden!", "This method must be overriden!"));
    // This one has a usable answer in the base class, so a feature need not override it.
    EXPECT_TRUE(platform::makeRef<VRFeatureAPI>()->canReceiveCallbacksNow());
}

TEST_F(UserStatsTest, TheDenialIsNotedOnlyWhenTheServerCreatedIt)
{
    // The delegate's callbacks take a connection by reference; this one does nothing and never
    // runs.
    class NoConnection final : public platform::UrlConnection {
    public:
        void cancel() override {}
        bool isRunning() const override { return false; }
        const platform::UrlRequest& request() const override { return m_request; }
        platform::UrlRequest m_request;
    } connection;
    // 201 has to come last: the defaults are shared by the three rounds and the note stays once
    // written, so a 200 or 500 after it would find it already there.
    for (int status : {200, 500, 201}) {
        SendDenialDelegate delegate;
        platform::UrlResponse response;
        response.m_nStatus = status;
        delegate.didReceiveResponse(connection, response);
        delegate.didReceiveData(connection, "ok");
        // Each round ends in a failure, the one with 201 too. The note is still there afterwards,
        // so it depends on the status and not on how the connection ends.
        delegate.didFail(connection, platform::UrlError{});
        EXPECT_EQ(delegate.data(), "ok");
        // Two layers: the outer value is the result of the read, the inner one tells whether a
        // text is stored under the key.
        EXPECT_EQ(m_defaults.string(VudaRovod::kUserOptionSentDisapprovalToServer).value().has_value(), status == 201) << status;
    }
    EXPECT_EQ(m_defaults.string(VudaRovod::kUserOptionSentDisapprovalToServer), "YES");
}

} // namespace
} // namespace vrtest
