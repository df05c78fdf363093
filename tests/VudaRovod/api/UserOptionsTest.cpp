// The facade's user options: stored forms and defaults, side effects and their posting order,
// mistyped stored values, and options kept in a data folder across two runs.
#include "UserSideTestSupport.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "coding/KeyedArchive.h"
#include "runloop/RunLoop.h"

#include "defaults/UserDefaults.h"
#include "device/ApplicationBadge.h"
#include "kvstore/MemoryKeyValueStore.h"
#include "kvstore/SqliteKeyValueStore.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using Value = platform::UserDefaults::Value;

// Exercises the option accessors of VudaRovod against whichever UserDefaults is installed at the
// time. That is usually the fixture's m_defaults; tests that install their own must put the former
// one back before theirs is destroyed, since install takes a plain pointer. Setters are checked by
// the value left in the store, by the getters, and by m_posts, where each notification appears as
// its name followed by its info entries. The local user is cached, so tests that need the stored
// one detach and attach the instance state first; the game profile is read from the store without
// that step.
class UserOptionsTest : public UserSideTest {};

// Nothing has been set, so each getter answers its default. Approved and set are both false here,
// which tells a user not yet asked from one who denied, for whom set is true. Login prompting and
// chat default to on, so a getter that took a missing key for false would switch both off.
TEST_F(UserOptionsTest, AFreshInstallAnswersTheDefaults)
{
    EXPECT_FALSE(VudaRovod::hasUserSetVarodAccess());
    EXPECT_FALSE(VudaRovod::hasUserApprovedVarod());
    EXPECT_FALSE(VudaRovod::isDisabled());
    EXPECT_TRUE(VudaRovod::shouldAutomaticallyPromptLogin());
    EXPECT_TRUE(VudaRovod::loggedInUserHasChatEnabled());
    EXPECT_FALSE(VudaRovod::shouldWarnOnIncompleteDelegates());
    EXPECT_FALSE(VudaRovod::lastLoggedInUserHasSetName());
    EXPECT_FALSE(VudaRovod::loggedInUserIsNewUser());
    EXPECT_FALSE(VudaRovod::doneWithGetTheMost());
    // An unset text option is nullopt rather than an empty string.
    EXPECT_EQ(VudaRovod::clientApplicationId(), std::nullopt);
    EXPECT_EQ(VudaRovod::initialDashboardScreen(), std::nullopt);
    EXPECT_EQ(VudaRovod::unviewedChallengesCount(), 0u);
    EXPECT_EQ(VudaRovod::unreadInboxTotal(), 0u);
    EXPECT_EQ(VudaRovod::userDistanceUnit(), 0);
}

// One option: how it is set and the value it must leave in the store under its key.
struct StoredForm {
    const char* key;
    std::function<void()> set;
    // The kind counts as well as the content: the boolean true does not match the text YES.
    Value stored;
    // Called while the case's own defaults are still installed; true when the getters answer as
    // expected after the set.
    std::function<bool()> readsBack;
};

TEST_F(UserOptionsTest, EachSetterStoresItsKeyInItsForm)
{
    // The table fixes key and kind together: approval and login prompting are the texts YES or NO,
    // the other flags are booleans, and the counts and the distance unit are int64_t. A setter
    // that changed its key or kind would lose what earlier runs stored. Approval appears twice
    // because a denial also counts as an answer: hasUserSetVarodAccess is true after both YES and
    // NO.
    const StoredForm forms[] = {
        {"VudaRovodUserOptionUserVarodApproval", [] { VudaRovod::setUserApprovedVarod(); }, std::string("YES"),
         [] { return VudaRovod::hasUserApprovedVarod() && VudaRovod::hasUserSetVarodAccess(); }},
        {"VudaRovodUserOptionUserVarodApproval", [] { VudaRovod::setUserDeniedVarod(); }, std::string("NO"),
         [] { return !VudaRovod::hasUserApprovedVarod() && VudaRovod::hasUserSetVarodAccess(); }},
        {"VudaRovodUserOptionIsDisabled", [] { VudaRovod::setDisabled(true); }, true, [] { return VudaRovod::isDisabled(); }},
        {"VudaRovodSettingShouldAutomaticallyPromptLogin", [] { VudaRovod::setDontAutomaticallyPromptLogin(); },
         std::string("NO"), [] { return !VudaRovod::shouldAutomaticallyPromptLogin(); }},
        {"VudaRovodUserOptionLastLoggedInUserHasChatEnabled", [] { VudaRovod::setLoggedInUserHasChatEnabled(false); },
         false, [] { return !VudaRovod::loggedInUserHasChatEnabled(); }},
        {"VudaRovodUserOptionShouldWarnOnIncompleteDelegates", [] { VudaRovod::setShouldWarnOnIncompleteDelegates(true); },
         true, [] { return !VudaRovod::shouldWarnOnIncompleteDelegates(); }},
        {"VudaRovodSettingLastLoggedInUserHasSetName", [] { VudaRovod::setLoggedInUserHasSetName(true); }, true,
         [] { return VudaRovod::lastLoggedInUserHasSetName(); }},
        {"VudaRovodSettingLastLoggedInUserHadSetNameOnBootup", [] { VudaRovod::setLoggedInUserHadFriendsOnBootup(true); },
         true, [] { return VudaRovod::lastLoggedInUserHadFriendsOnBootup() && !VudaRovod::lastLoggedInUserHasSetName(); }},
        {"VudaRovodUserOptionLoggedInUserSharesOnlineStatus", [] { VudaRovod::setLoggedInUserSharesOnlineStatus(true); },
         true, [] { return VudaRovod::loggedInUserSharesOnlineStatus(); }},
        {"VudaRovodSettingLastLoggedInUserHasNonDeviceCredential",
         [] { VudaRovod::setLoggedInUserHasNonDeviceCredential(true); }, true,
         [] { return VudaRovod::loggedInUserHasNonDeviceCredential(); }},
        {"VudaRovodSettingLastLoggedInUserHasHttpBasicCredential",
         [] { VudaRovod::setLoggedInUserHasHttpBasicCredential(true); }, true,
         [] { return VudaRovod::loggedInUserHasHttpBasicCredential(); }},
        {"VudaRovodSettingLastLoggedInUserHasFbconnectCredential",
         [] { VudaRovod::setLoggedInUserHasFbconnectCredential(true); }, true,
         [] { return VudaRovod::loggedInUserHasFbconnectCredential(); }},
        {"VudaRovodSettingLastLoggedInUserHasTwitterCredential",
         [] { VudaRovod::setLoggedInUserHasTwitterCredential(true); }, true,
         [] { return VudaRovod::loggedInUserHasTwitterCredential(); }},
        {"VudaRovodSettingsLastLoggedInUserIsNewUser", [] { VudaRovod::setLoggedInUserIsNewUser(true); }, true,
         [] { return VudaRovod::loggedInUserIsNewUser(); }},
        {"VudaRovodSettingClientApplicationId", [] { VudaRovod::setClientApplicationId("4242"); }, std::string("4242"),
         [] { return VudaRovod::clientApplicationId() == "4242"; }},
        {"VudaRovodUserOptionInitialDashboardScreen", [] { VudaRovod::setInitialDashboardScreen("MyVarod"); },
         std::string("MyVarod"), [] { return VudaRovod::initialDashboardScreen() == "MyVarod"; }},
        {"VudaRovodUserOptionInitialDashboardModalContentURL",
         [] { VudaRovod::setInitialDashboardModalContentURL("http://x/y"); }, std::string("http://x/y"),
         [] { return VudaRovod::initialDashboardModalContentURL() == "http://x/y"; }},
        {"VudaRovodSettingClientApplicationIconUrl", [] { VudaRovod::setClientApplicationIconUrl("http://i"); },
         std::string("http://i"), [] { return VudaRovod::clientApplicationIconUrl() == "http://i"; }},
        {"VudaRovodSettingUnviewedChallengesCount", [] { VudaRovod::setUnviewedChallengesCount(7); }, int64_t{7},
         [] { return VudaRovod::unviewedChallengesCount() == 7; }},
        {"VudaRovodSettingPendingFriendsCount", [] { VudaRovod::setPendingFriendsCount(2); }, int64_t{2},
         [] { return VudaRovod::pendingFriendsCount() == 2; }},
        {"VudaRovodUserOptionUnreadIMCount", [] { VudaRovod::setUnreadIMCount(3); }, int64_t{3},
         [] { return VudaRovod::unreadIMCount() == 3; }},
        {"VudaRovodUserOptionUnreadPostCount", [] { VudaRovod::setUnreadPostCount(4); }, int64_t{4},
         [] { return VudaRovod::unreadPostCount() == 4; }},
        {"VudaRovodUserOptionUnreadInviteCount", [] { VudaRovod::setUnreadInviteCount(5); }, int64_t{5},
         [] { return VudaRovod::unreadInviteCount() == 5; }},
        {"VudaRovodUserOptionUserHasRememberedChoiceForNotifications",
         [] { VudaRovod::setUserHasRememberedChoiceForNotifications(true); }, true,
         [] { return VudaRovod::userHasRememberedChoiceForNotifications(); }},
        {"VudaRovodUserOptionUserAllowsNotifications", [] { VudaRovod::setUserAllowsNotifications(true); }, true,
         [] { return VudaRovod::userAllowsNotifications(); }},
        {"VudaRovodUserOptionDistanceUnit", [] { VudaRovod::setUserDistanceUnit(2); }, int64_t{2},
         [] { return VudaRovod::userDistanceUnit() == 2; }},
        {"VudaRovodUserOptionSuggestionsForumId", [] { VudaRovod::setSuggestionsForumId("17"); }, std::string("17"),
         [] { return VudaRovod::suggestionsForumId() == "17"; }},
        {"VudaRovodUserOptionDoneWithGetTheMost", [] { VudaRovod::setDoneWithGetTheMost(true); }, true,
         [] { return VudaRovod::doneWithGetTheMost(); }},
    };
    for (const StoredForm& form : forms) {
        SCOPED_TRACE(form.key);
        // Each case on an empty store, so that one option cannot stand in for another.
        platform::UserDefaults fresh;
        // Installed before the options are initialized and set, so that both work on the empty
        // store and not on the fixture's.
        platform::UserDefaults::install(&fresh);
        VudaRovod::intiailizeUserOptions();
        form.set();
        // Compared as an optional, so a key that was not written at all fails here instead of
        // being read as some default.
        EXPECT_EQ(fresh.object(form.key), std::optional<Value>(form.stored));
        EXPECT_TRUE(form.readsBack());
        // Put back before fresh goes out of scope at the end of this pass. The checks above are
        // EXPECT and not ASSERT, so a failing case still gets here.
        platform::UserDefaults::install(&m_defaults);
    }
}

TEST_F(UserOptionsTest, ClearingATextOptionRemovesIt)
{
    VudaRovod::setClientApplicationId("1");
    // Passing nullopt takes the key out of the store; writing an empty text instead would make the
    // option look set.
    VudaRovod::setClientApplicationId(std::nullopt);
    EXPECT_EQ(m_defaults.object(VudaRovod::kSettingClientApplicationId), std::nullopt);
}

// Listeners to the inbox total hear of a change before listeners to the single count, and the
// total they get already includes the new count. The setter therefore has to store first and post
// afterwards.
TEST_F(UserOptionsTest, UnreadCountsPostTheInboxTotalFirst)
{
    // The arguments are the IM, post and invite counts, so the total starts at 0 + 2 + 1 = 3. The
    // posts of this call are cleared to leave only those of the next one.
    VudaRovod::setUnreadIMCount(0, 2, 1);
    m_posts.clear();
    VudaRovod::setUnreadIMCount(3);
    // The new IM count gives 3 + 2 + 1 = 6; the other two counts are taken from the store.
    EXPECT_THAT(m_posts, ElementsAre("VRNSNotificationUnreadInboxCountChanged VRNSNotificationInfoUnreadInboxCount=6",
                                     "VRNSNotificationUnreadIMCountChanged VRNSNotificationInfoUnreadIMCount=3"));
    EXPECT_EQ(VudaRovod::unreadInboxTotal(), 6u);

    m_posts.clear();
    // The post count makes the total 3 + 10 + 1 = 14, and the invite count then makes it 3 + 10 +
    // 0 = 13. Each single setter posts its own pair, and a count of zero is posted like any other.
    VudaRovod::setUnreadPostCount(10);
    VudaRovod::setUnreadInviteCount(0);
    EXPECT_THAT(m_posts, ElementsAre("VRNSNotificationUnreadInboxCountChanged VRNSNotificationInfoUnreadInboxCount=14",
                                     "VRNSNotificationUnreadPostCountChanged VRNSNotificationInfoUnreadPostCount=10",
                                     "VRNSNotificationUnreadInboxCountChanged VRNSNotificationInfoUnreadInboxCount=13",
                                     "VRNSNotificationUnreadInviteCountChanged VRNSNotificationInfoUnreadInviteCount=0"));

    // All three at once: stored first, then the total, then each count in IM, post, invite order.
    m_posts.clear();
    // The total is posted once, 1 + 2 + 3 = 6. Three single calls would post it three times, with
    // totals in between that mix old and new counts.
    VudaRovod::setUnreadIMCount(1, 2, 3);
    EXPECT_THAT(m_posts, ElementsAre("VRNSNotificationUnreadInboxCountChanged VRNSNotificationInfoUnreadInboxCount=6",
                                     "VRNSNotificationUnreadIMCountChanged VRNSNotificationInfoUnreadIMCount=1",
                                     "VRNSNotificationUnreadPostCountChanged VRNSNotificationInfoUnreadPostCount=2",
                                     "VRNSNotificationUnreadInviteCountChanged VRNSNotificationInfoUnreadInviteCount=3"));
}

TEST_F(UserOptionsTest, ChallengeAndFriendCountsPostAndTheChallengesSetTheBadge)
{
    VudaRovod::setPendingFriendsCount(4);
    VudaRovod::setUnviewedChallengesCount(9);
    EXPECT_THAT(m_posts, ElementsAre("VRNSNotificationPendingFriendCountChanged VRNSNotificationInfoPendingFriendCount=4",
                                     "VRNSNotificationUnviewedChallengeCountChanged VRNSNotificationInfoUnviewedChallengeCount=9"));
    EXPECT_EQ(platform::ApplicationBadge::number(), 9);
    // One update after two setters: the pending friends leave the badge alone and only the
    // unviewed challenges set it.
    EXPECT_EQ(platform::ApplicationBadge::updateCount(), 1u);
    // Zero has to reach the badge too, or the 9 would stay on it after the last challenge was
    // viewed.
    VudaRovod::setUnviewedChallengesCount(0);
    EXPECT_EQ(platform::ApplicationBadge::number(), 0);
}

TEST_F(UserOptionsTest, CountsAsLargeAsTheyGoDoNotWrap)
{
    // The true sum is 4294967295 + 4294967295 + 2 = 8589934592, which is exactly 2 to the 33rd and
    // would come out as 0 in 32 bits. The total stops at 4294967295 instead, so a full inbox is
    // not shown as an empty one.
    VudaRovod::setUnreadIMCount(0xffffffffu, 0xffffffffu, 2);
    EXPECT_EQ(VudaRovod::unreadIMCount(), 0xffffffffu);
    EXPECT_EQ(VudaRovod::unreadInboxTotal(), 0xffffffffu);
    // The posted total is held at the same limit as the one the getter answers, and is not printed
    // as a negative number.
    EXPECT_EQ(m_posts.front(), "VRNSNotificationUnreadInboxCountChanged VRNSNotificationInfoUnreadInboxCount=4294967295");
}

TEST_F(UserOptionsTest, NotificationPostsCarryTheirInfoUnderTheirOwnNames)
{
    platform::Ref<platform::String> ann = platform::String::make("ann");
    platform::Ref<platform::String> bob = platform::String::make("bob");
    platform::Ref<platform::String> away = platform::String::make("away");
    // The new orientation comes first and the old one second, the reverse of rotateDashboard's
    // from and to.
    VudaRovod::postDashboardOrientationChanged(3, 1);
    VudaRovod::postUnreadAnnouncementCountChanged(5);
    VudaRovod::postAddFriend(ann.get());
    VudaRovod::postRemoveFriend(bob.get());
    // Here the previous user comes first and the current one second: ann is expected as the
    // previous user and bob as the current one. Swapping two arguments of the same type would
    // still compile, so the expected text below is what catches it.
    VudaRovod::postUserChangedNotification(ann.get(), bob.get());
    VudaRovod::postFriendPresenceChanged(ann.get(), away.get());
    EXPECT_THAT(m_posts,
                ElementsAre("VRNSNotificationDashboardOrientationChanged VRNSNotificationInfoNewOrientation=3 "
                            "VRNSNotificationInfoOldOrientation=1",
                            "VRNSNotificationUnreadAnnouncementCountChanged VRNSNotificationInfoUnreadAnnouncementCount=5",
                            "VRNSNotificationAddFriend VRNSNotificationInfoFriend=ann",
                            "VRNSNotificationRemoveFriend VRNSNotificationInfoFriend=bob",
                            "VRNSNotificationUserChanged VRNSNotificationInfoCurrentUser=bob VRNSNotificationInfoPreviousUser=ann",
                            "VRNSNotificationFriendPresenceChanged presence=away user=ann"));
}

// A value of a kind the option is never written with, as a damaged or foreign store may hold.
struct MistypedCase {
    const char* key;
    Value stored;
    // True when the getters answer the default although the mistyped value is still in the store.
    std::function<bool()> readsDefault;
};

// A getter must check the kind of what it finds and not convert it. Approval is stored as text, so
// a boolean true or the number 1 is no approval, and the first case also shows that it does not
// count as an answer given.
TEST_F(UserOptionsTest, MistypedStoredValuesReadAsTheDefaults)
{
    const Value date = platform::UserDefaults::Date{12345.0};
    const Value bytes = platform::UserDefaults::Data{"\x01\x02"};
    // Where the default is true, as for chat and login prompting, a bad value must not read as
    // false. Numbers are also checked for range: -5 as an unread count gives 0 and not a huge
    // unsigned value, and 7 as a distance unit gives 0 because the units go from 0 to 2.
    const MistypedCase cases[] = {
        {"VudaRovodUserOptionUserVarodApproval", true,
         [] { return !VudaRovod::hasUserApprovedVarod() && !VudaRovod::hasUserSetVarodAccess(); }},
        {"VudaRovodUserOptionUserVarodApproval", int64_t{1}, [] { return !VudaRovod::hasUserApprovedVarod(); }},
        {"VudaRovodSettingShouldAutomaticallyPromptLogin", false, [] { return VudaRovod::shouldAutomaticallyPromptLogin(); }},
        {"VudaRovodUserOptionLastLoggedInUserHasChatEnabled", date, [] { return VudaRovod::loggedInUserHasChatEnabled(); }},
        {"VudaRovodUserOptionLastLoggedInUserHasChatEnabled", bytes, [] { return VudaRovod::loggedInUserHasChatEnabled(); }},
        {"VudaRovodSettingLastLoggedInUserHasSetName", date, [] { return !VudaRovod::lastLoggedInUserHasSetName(); }},
        {"VudaRovodUserOptionDoneWithGetTheMost", bytes, [] { return !VudaRovod::doneWithGetTheMost(); }},
        {"VudaRovodSettingClientApplicationId", date, [] { return !VudaRovod::clientApplicationId(); }},
        {"VudaRovodUserOptionInitialDashboardScreen", int64_t{3}, [] { return !VudaRovod::initialDashboardScreen(); }},
        {"VudaRovodSettingUnviewedChallengesCount", date, [] { return VudaRovod::unviewedChallengesCount() == 0; }},
        {"VudaRovodSettingUnviewedChallengesCount", std::string("many"), [] { return VudaRovod::unviewedChallengesCount() == 0; }},
        {"VudaRovodUserOptionUnreadIMCount", int64_t{-5}, [] { return VudaRovod::unreadIMCount() == 0; }},
        {"VudaRovodUserOptionUnreadPostCount", bytes, [] { return VudaRovod::unreadInboxTotal() == 0; }},
        {"VudaRovodUserOptionDistanceUnit", int64_t{7}, [] { return VudaRovod::userDistanceUnit() == 0; }},
        {"VudaRovodUserOptionDistanceUnit", date, [] { return VudaRovod::userDistanceUnit() == 0; }},
    };
    for (const MistypedCase& c : cases) {
        SCOPED_TRACE(c.key);
        // Written straight into the defaults, past the setters, which could not produce a value of
        // the wrong kind.
        m_defaults.setObject(c.key, c.stored);
        EXPECT_TRUE(c.readsDefault());
        // The store is shared by all the cases, and some keys occur more than once, so each value
        // is taken out before the next case.
        m_defaults.remove(c.key);
    }
}

// A data folder of its own, removed afterwards.
class DataFolder {
public:
    DataFolder()
    {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place with a unique ending and creates the folder under that name.
        char pattern[] = "/tmp/vudarovod-options-XXXXXX";
        m_sPath = mkdtemp(pattern);
    }
    // Deletes the folder with all it holds, so a DataFolder has to be declared before the runs
    // that use it; their stores are then closed first.
    ~DataFolder() { std::filesystem::remove_all(m_sPath); }
    const std::string& path() const { return m_sPath; }

private:
    std::string m_sPath;
};

// One run of the client on a data folder's store: the store opened, its defaults installed and
// the options read, as at start-up. When the run ends the given defaults are installed again.
class OptionsRun {
public:
    // The store is opened in the initializer list and the defaults are built on it in the body. If
    // the folder cannot be opened, nothing is installed and the former defaults stay in use, which
    // is why tests check opened() before they go on.
    OptionsRun(const DataFolder& folder, platform::UserDefaults& restore)
        : m_pStore(platform::SqliteKeyValueStore::openInDirectory(folder.path())), m_rRestore(restore)
    {
        if (m_pStore) {
            m_pDefaults = std::make_unique<platform::UserDefaults>(*m_pStore);
            // Installed before the options are initialized, or those would work on the defaults of
            // the test fixture.
            platform::UserDefaults::install(m_pDefaults.get());
            VudaRovod::intiailizeUserOptions();
        }
    }
    // The former defaults are installed before the members are destroyed, so the installed pointer
    // never refers to defaults that are gone. Because of this a run can also end in the middle of
    // a test, by leaving its scope.
    ~OptionsRun() { platform::UserDefaults::install(&m_rRestore); }
    // A copy would install the former defaults a second time when destroyed, perhaps while the
    // first run is still going.
    OptionsRun(const OptionsRun&) = delete;
    OptionsRun& operator=(const OptionsRun&) = delete;

    bool opened() const { return m_pStore != nullptr; }
    // Valid only when opened() is true; otherwise there are no defaults to refer to.
    platform::UserDefaults& defaults() { return *m_pDefaults; }

private:
    // Declared before m_pDefaults and so destroyed after it, since the defaults work on this
    // store.
    std::unique_ptr<platform::SqliteKeyValueStore> m_pStore;
    std::unique_ptr<platform::UserDefaults> m_pDefaults;  // reads and writes m_pStore
    platform::UserDefaults& m_rRestore;
};

TEST_F(UserOptionsTest, OptionsSurviveTwoRunsOnOneDataFolder)
{
    // Outlives both runs, so the second one finds the files of the first.
    DataFolder folder;
    {
        OptionsRun first(folder, m_defaults);
        ASSERT_TRUE(first.opened());
        VudaRovod::setUserApprovedVarod();
        VudaRovod::setLoggedInUserHasChatEnabled(false);
        VudaRovod::setUnreadIMCount(1, 2, 3);
        VudaRovod::setUserDistanceUnit(1);
        VudaRovod::setClientApplicationId("77");
        VudaRovod::incrementNumberOfGameSessions();
        VudaRovod::incrementTotalDashboardDurationBy(12);
        // Asks for the writes to reach the store and checks that none failed, while the run that
        // owns the defaults is still alive.
        EXPECT_TRUE(first.defaults().synchronize());
    }
    // Starts only after the first run has closed its store at the end of the block above.
    OptionsRun second(folder, m_defaults);
    ASSERT_TRUE(second.opened());
    EXPECT_TRUE(VudaRovod::hasUserApprovedVarod());
    EXPECT_FALSE(VudaRovod::loggedInUserHasChatEnabled());
    EXPECT_EQ(VudaRovod::unreadInboxTotal(), 6u);
    EXPECT_EQ(VudaRovod::userDistanceUnit(), 1);
    EXPECT_EQ(VudaRovod::clientApplicationId(), "77");
    // Not set in the first run, so the default must still show through beside the stored options.
    EXPECT_TRUE(VudaRovod::shouldAutomaticallyPromptLogin());
    // Both running figures start from nothing: one session counted gives 1, and 0 + 12 gives 12.
    EXPECT_EQ(VudaRovod::numberOfGameSessions(), 1);
    EXPECT_EQ(VudaRovod::totalDashboardDuration(), 12);
}

// Without a stored user the facade answers a placeholder with the id 0, so callers get an object
// even before anyone logs in. Null is answered only when there is no instance state at all.
TEST_F(UserOptionsTest, TheLocalUserIsTheInvalidOneUntilSetAndEveryChangeIsPosted)
{
    platform::Ref<VRUser> first = VudaRovod::localUser();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->resourceId(), "0");
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "0");
    EXPECT_EQ(VudaRovod::lastLoggedInUserName(), "Not Logged In");

    platform::Ref<VRUser> aster = platform::makeRef<VRUser>();
    aster->setResourceId("42");
    aster->setName("Aster");
    // The first of the three flags is the one asked for below through
    // lastLoggedInUserUsesFacebookProfilePicture.
    aster->changeProfilePictureUrl("http://p", true, false, false);
    VudaRovod::setLocalUser(aster.get());
    // The placeholder appears as the previous user, so a listener gets an object for both sides
    // even at the first login.
    EXPECT_THAT(m_posts, ElementsAre("VRNSNotificationUserChanged VRNSNotificationInfoCurrentUser=user 42 Aster "
                                     "VRNSNotificationInfoPreviousUser=user 0 Not Logged In"));
    // The same object is handed back, not a copy read from the archive.
    EXPECT_EQ(VudaRovod::localUser().get(), aster.get());
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "42");
    EXPECT_EQ(VudaRovod::lastLoggedInUserProfilePictureUrl(), "http://p");
    EXPECT_TRUE(VudaRovod::lastLoggedInUserUsesFacebookProfilePicture());

    // Renaming sets the has-set-name option and stores the renamed user.
    VudaRovod::loggedInUserChangedNameTo("Asterix");
    EXPECT_TRUE(VudaRovod::lastLoggedInUserHasSetName());
    // Drops the cached user, so that the name checked at the end can only come from the store.
    VudaRovod::detachInstanceUserState();
    EXPECT_EQ(VudaRovod::localUser(), nullptr);  // no instance, no local user
    // With no instance the id is an empty text, which differs from the 0 of the placeholder user.
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "");
    VudaRovod::attachInstanceUserState();
    EXPECT_EQ(VudaRovod::lastLoggedInUserName(), "Asterix");  // read back from its archive
}

// Every value the client reads, changes and writes back is changed from what the store holds, and
// never from a value that could not be read: with the store unreadable, the local user is not
// renamed over the one stored (the stand-in answered for it is not written back), a count is not
// raised, the announcement date is neither stored nor moved, and each change not made is named
// lost at the store's end. Readable again, each is made of the stored value and the count posted.
TEST_F(UserOptionsTest, NoValueIsWrittenBackFromAReadThatFailed)
{
    // Declared before the defaults that work on it, so it is destroyed after them. It can be told
    // to fail its reads and keeps a list of the changes that were not made.
    platform::MemoryKeyValueStore store;
    platform::UserDefaults defaults(store);
    platform::UserDefaults* pPrevious = platform::UserDefaults::install(&defaults);
    platform::Ref<VRUser> aster = platform::makeRef<VRUser>();
    aster->setResourceId("42");
    aster->setName("Aster");
    VudaRovod::setLocalUser(aster.get());
    VudaRovod::setPendingFriendsCount(5);
    VudaRovod::setLastAnnouncementDateForLocalUser(1000);
    // A copy of the stored bytes, taken while reads still work, to compare with after the failed
    // changes.
    const auto before = store.entries();
    // With aster still cached, the rename below would need no read of the store and the failure
    // would not be met.
    VudaRovod::detachInstanceUserState(); // a new run: nothing cached
    VudaRovod::attachInstanceUserState();
    m_posts.clear();

    store.setFailReads(true);
    // Each capture has to be ended by GetCapturedStderr before the next one starts; the test uses
    // two, one for the failed reads and one for the close.
    testing::internal::CaptureStderr();
    VudaRovod::loggedInUserChangedNameTo("Asterix");
    // changeCount hands the stored count to the function and writes back the result. If a failed
    // read passed for 0, this would replace the stored 5 with 1.
    VudaRovod::changeCount(VudaRovod::kSettingPendingFriendsCount, [](uint32_t n) { return n + 1; });
    VudaRovod::setLastAnnouncementDateForLocalUser(2000);
    // The caller still gets a user object, the placeholder with the id 0. It must not stay in the
    // cache, or the rename further down would be made on it and stored over user 42.
    EXPECT_EQ(VudaRovod::localUser()->resourceId(), "0") << "answered, not kept";
    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* pKey : {VudaRovod::kUserOptionLocalUser, VudaRovod::kSettingPendingFriendsCount}) {
        const std::string key = std::string(platform::UserDefaults::kKeyPrefix) + pKey;
        // Byte for byte the same as before, so not even an equal value in another form was
        // written.
        EXPECT_EQ(store.entries().at(key), before.at(key)) << pKey;
        EXPECT_EQ(store.changesNotMade().count(key), 1u) << pKey;
        EXPECT_NE(said.find("\"" + key + "\" could not be read"), std::string::npos) << said;
    }
    // No listener may be told of a change that was not stored.
    EXPECT_TRUE(m_posts.empty());

    store.setFailReads(false);
    // The same call as before, now with a readable store: 5 + 1 = 6. The change refused earlier is
    // not made up for, or the count would be 7.
    VudaRovod::changeCount(VudaRovod::kSettingPendingFriendsCount, [](uint32_t n) { return n + 1; });
    // Shows that the change went to the installed defaults and not to those of the fixture, which
    // exist all along.
    EXPECT_EQ(m_defaults.integer(VudaRovod::kSettingPendingFriendsCount), 0) << "the fixture's own defaults";
    EXPECT_EQ(defaults.integer(VudaRovod::kSettingPendingFriendsCount), 6);
    EXPECT_THAT(m_posts, ElementsAre("VRNSNotificationPendingFriendCountChanged VRNSNotificationInfoPendingFriendCount=6"));
    VudaRovod::loggedInUserChangedNameTo("Asterix");
    // The id is still 42, so the rename was made on the stored user and not on the placeholder.
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "42");
    EXPECT_EQ(VudaRovod::lastLoggedInUserName(), "Asterix");
    VudaRovod::setLastAnnouncementDateForLocalUser(500);
    // The answer 1000 proves two things: the 2000 was not stored while reads failed, and the 500
    // is refused for being older.
    EXPECT_EQ(VudaRovod::lastAnnouncementDateForLocalUser(), 1000) << "never moved back";
    testing::internal::CaptureStderr();
    // Closing answers false because of the changes refused earlier, although later changes to the
    // same keys went through.
    EXPECT_FALSE(store.close());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("are lost"), std::string::npos);
    platform::UserDefaults::install(pPrevious);
}

// The profile and the user are each given the same kinds of bad value. Every one must lead to the
// default object, never to null or to an object that is half filled in.
TEST_F(UserOptionsTest, DamagedOrMistypedArchivesReadAsTheDefaults)
{
    platform::Ref<VRGameProfilePageInfo> info = platform::makeRef<VRGameProfilePageInfo>();
    info->setResourceId("77");
    info->m_bHasLeaderboards = true;
    // The flag for leaderboards is set in this archive and unset in the default profile, so a bad
    // archive that was read after all would show in appHasLeaderboards.
    const std::string good = platform::KeyedArchiver::archivedDataWithRootObject(info.get());
    std::string flipped = good;
    // Changes a single bit and leaves the length as it was, so only the content can give the
    // damage away.
    flipped.back() = static_cast<char>(flipped.back() ^ 0x20);
    // A sound archive of another class in the user's key, and the user's archive in the profile's.
    const std::string foreign = platform::KeyedArchiver::archivedDataWithRootObject(VRUser::invalidUser().get());
    const std::pair<const char*, platform::UserDefaults::Value> cases[] = {
        {"damaged", platform::UserDefaults::Data{flipped}},
        {"cut", platform::UserDefaults::Data{good.substr(0, good.size() / 2)}},
        {"empty", platform::UserDefaults::Data{""}},
        {"text", std::string("42")},
        {"number", int64_t{42}},
        {"foreign class", platform::UserDefaults::Data{foreign}},
    };
    for (const auto& [what, stored] : cases) {
        SCOPED_TRACE(what);
        m_defaults.setObject(VudaRovod::kUserOptionLocalGameInfo, stored);
        platform::Ref<VRGameProfilePageInfo> read = VudaRovod::localGameProfileInfo();
        ASSERT_NE(read, nullptr);
        // Tells the default profile from one read from the archive, where this flag was not set.
        EXPECT_TRUE(read->m_bOwnedByLocalPlayer);  // the default profile
        EXPECT_FALSE(VudaRovod::appHasLeaderboards());

        // In the foreign class case the stored value is a user's archive, which would be valid
        // under the user's key. That key gets the sound profile archive instead, so that both keys
        // hold a wrong class.
        if (std::string(what) != "foreign class")
            m_defaults.setObject(VudaRovod::kUserOptionLocalUser, stored);
        else
            m_defaults.setData(VudaRovod::kUserOptionLocalUser, good);
        // The user is cached, so without this step the cases after the first would see the user of
        // an earlier case.
        VudaRovod::detachInstanceUserState();
        VudaRovod::attachInstanceUserState();
        ASSERT_NE(VudaRovod::localUser(), nullptr);
        EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "0");
    }
    // The untouched archive does read, so the defaults above came from the damage and not from an
    // archive that could never be read. No new instance state is needed, since the profile is read
    // from the store.
    m_defaults.setData(VudaRovod::kUserOptionLocalGameInfo, good);
    EXPECT_TRUE(VudaRovod::appHasLeaderboards());
}

TEST_F(UserOptionsTest, TheGameProfileSetsTheClientApplicationIdAndTheFeatureQueries)
{
    // With no profile stored, the feature queries answer from the default profile, which has no
    // achievements.
    EXPECT_FALSE(VudaRovod::appHasAchievements());
    platform::Ref<VRGameProfilePageInfo> info = platform::makeRef<VRGameProfilePageInfo>();
    info->setResourceId("77");
    info->m_bHasAchievements = true;
    info->m_bHasChallenges = true;
    info->m_bHasFeaturedApplication = true;
    VudaRovod::setLocalGameProfileInfo(info.get());
    // Storing the profile also stores its resource id as the client application id, so the two
    // cannot differ after this call.
    EXPECT_EQ(VudaRovod::clientApplicationId(), "77");
    EXPECT_TRUE(VudaRovod::appHasAchievements());
    EXPECT_TRUE(VudaRovod::appHasChallenges());
    EXPECT_TRUE(VudaRovod::appHasFeaturedApplication());
    // A flag left unset in the profile stays false; storing a profile does not switch on every
    // feature.
    EXPECT_FALSE(VudaRovod::appHasLeaderboards());
}

TEST_F(UserOptionsTest, TheAnnouncementDateNeverMovesBackAndIsPerUser)
{
    // The wall time is given in microseconds, 1.7 billion seconds after the start of 1970.
    platform::FakeClock clock(0, 1'700'000'000'000'000);
    platform::RunLoop loop(clock);
    // Dates are taken from the main loop's clock, so the loop on the fake clock is installed
    // before the first read.
    platform::RunLoop* previous = platform::RunLoop::installMain(&loop);
    // The stored dates count seconds from the start of 2001, which is 978307200 seconds after
    // 1970, so start is 721692800.
    const double start = 1'700'000'000.0 - 978307200.0;  // the clock's wall time, 2001-based

    EXPECT_DOUBLE_EQ(VudaRovod::lastAnnouncementDateForLocalUser(), start);  // stored on first read
    clock.advanceMillis(5000);
    // Five seconds later the first answer still stands, which shows that it was stored and is not
    // worked out anew at each read.
    EXPECT_DOUBLE_EQ(VudaRovod::lastAnnouncementDateForLocalUser(), start);
    // The key ends in the id of the local user, here the 0 of the placeholder.
    EXPECT_TRUE(m_defaults.date("VudaRovodLastAnnouncementDate_UserID0").value().has_value());

    VudaRovod::setLastAnnouncementDateForLocalUser(start + 100);
    VudaRovod::setLastAnnouncementDateForLocalUser(start + 50);  // older: ignored
    EXPECT_DOUBLE_EQ(VudaRovod::lastAnnouncementDateForLocalUser(), start + 100);

    // Another user has a date of their own: the first read stores the current time.
    platform::Ref<VRUser> other = platform::makeRef<VRUser>();
    other->setResourceId("42");
    VudaRovod::setLocalUser(other.get());
    // The clock has moved by 5 seconds since the start, so the new user gets start + 5 and not the
    // start + 100 stored for the user before.
    EXPECT_DOUBLE_EQ(VudaRovod::lastAnnouncementDateForLocalUser(), start + 5);
    EXPECT_TRUE(m_defaults.date("VudaRovodLastAnnouncementDate_UserID42").value().has_value());
    // The loop and its clock are locals of this test, so the former loop is put back before they
    // are destroyed.
    platform::RunLoop::installMain(previous);
}

// Unlike the options test, nothing calls synchronize here: ending the first run must be enough for
// the user and the profile to be found by the second.
TEST_F(UserOptionsTest, TheLocalUserAndProfileSurviveTwoRunsOnOneDataFolder)
{
    DataFolder folder;
    {
        OptionsRun first(folder, m_defaults);
        ASSERT_TRUE(first.opened());
        platform::Ref<VRUser> aster = platform::makeRef<VRUser>();
        aster->setResourceId("42");
        aster->setName("Aster");
        aster->setGamerScore(1500);
        VudaRovod::setLocalUser(aster.get());
        platform::Ref<VRGameProfilePageInfo> info = platform::makeRef<VRGameProfilePageInfo>();
        info->setResourceId("77");
        info->m_bHasLeaderboards = true;
        VudaRovod::setLocalGameProfileInfo(info.get());
    }
    // Drops the cached user between the runs. The new state is attached while the fixture's
    // defaults are still installed, so the user must not be read before the second run installs
    // its own, or the placeholder would be found.
    VudaRovod::detachInstanceUserState();
    VudaRovod::attachInstanceUserState();
    OptionsRun second(folder, m_defaults);
    ASSERT_TRUE(second.opened());
    ASSERT_NE(VudaRovod::localUser(), nullptr);
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "42");
    EXPECT_EQ(VudaRovod::lastLoggedInUserName(), "Aster");
    // The score comes back along with the id and the name, so the archive holds more of the user
    // than who it is.
    EXPECT_EQ(VudaRovod::localUser()->gamerScore(), 1500u);
    EXPECT_TRUE(VudaRovod::appHasLeaderboards());
    // Stored in the first run by setLocalGameProfileInfo and not by a call of its own.
    EXPECT_EQ(VudaRovod::clientApplicationId(), "77");
}

} // namespace
} // namespace vrtest
