// The in-game notice dispatcher with a recording notification delegate and no window: which
// notices are asked about, shown or refused; the default notice; request-bound notices; notice
// data; tap responses; and the views reached by name once a window exists.
#include "ApiTestSupport.h"
#include "SampleResources.h"

#include "Notifications/VRInputResponse.h"
#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Notifications/VRServerNotification.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

#include <gmock/gmock.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the shared VRNotification dispatcher and checks the strings logged by the recording
// delegate: "asked" when the delegate is consulted, then "shows" or "refused" with the notice
// text. Tests steer the outcome through the disabled option, the delegate's answer, the hub flag
// and the window, all set before the dispatcher is called. Because logs pile up and a default
// notice can stay pending between steps, later expectations depend on what was cleared or consumed
// earlier. Small registered classes at the bottom receive the calls that the notices and tap
// responses make by class or selector name.
class NotificationTest : public PipelineTest {
protected:
    VRNotification& notices() { return VRNotification::sharedInstance(); }
    // Sets the text field directly, so a server notice can be shown without a request or XML; the
    // text is what later appears in the delegate's log.
    static platform::Ref<VRServerNotification> serverNotice(const std::string& text)
    {
        platform::Ref<VRServerNotification> notice = platform::makeRef<VRServerNotification>();
        notice->m_sText = text;
        return notice;
    }
    // Every dispatcher entry once, in this order.
    void showEach()
    {
        // The plain notice comes first because the hub-open row expects exactly this entry to be
        // missing, while the other three still appear in order.
        notices().showBackgroundNotice(VRNotificationData::dataWithText("plain", 1).get(), VRNotificationStatusSuccess, nullptr);
        notices().showAchievementNotice(m_pAchievement.get(), nullptr);
        notices().showChallengeNotice(m_pChallenge.get(), nullptr);
        notices().showServerNotification(serverNotice("from server").get());
    }

    // The logged texts of these two notices are fixed ("Achievement Unlocked!", "New Challenge!"),
    // so the contents of the records do not matter there. Their addresses do:
    // NoticeDataCarryTheirTextsCategoriesTypesAndRecords compares pointers to prove that the same
    // object is handed on.
    platform::Ref<SampleTag> m_pAchievement = platform::makeRef<SampleTag>();
    platform::Ref<SampleUser> m_pChallenge = platform::makeRef<SampleUser>();
};

TEST_F(NotificationTest, EachEntryIsAskedAndShownWhenAllowedOrRefused)
{
    // Each row holds three switches and the full log expected from showEach. Allowed or refused by
    // the delegate, four notices give eight entries, an "asked" before each outcome. A disabled
    // client gives four, as every notice is refused without asking. With the hub open the
    // background notice leaves neither "asked" nor "refused", so six remain.
    const struct {
        const char* name;
        bool disabled;
        bool delegateAllows;
        bool hubOpen;
        std::vector<std::string> calls;
    } cases[] = {
        {"allowed", false, true, false,
         {"asked plain", "shows plain", "asked Achievement Unlocked!", "shows Achievement Unlocked!", "asked New Challenge!",
          "shows New Challenge!", "asked from server", "shows from server"}},
        {"the delegate says no", false, false, false,
         {"asked plain", "refused plain", "asked Achievement Unlocked!", "refused Achievement Unlocked!",
          "asked New Challenge!", "refused New Challenge!", "asked from server", "refused from server"}},
        {"disabled client", true, true, false,
         {"refused plain", "refused Achievement Unlocked!", "refused New Challenge!", "refused from server"}},
        {"hub open: background notices dropped unasked", false, true, true,
         {"asked Achievement Unlocked!", "shows Achievement Unlocked!", "asked New Challenge!", "shows New Challenge!",
          "asked from server", "shows from server"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three switches are written for every row, so no row inherits a setting from the one
        // before, and rows can be added or reordered freely.
        m_defaults.setBool(VudaRovod::kUserOptionIsDisabled, c.disabled);
        m_pNoticeDelegate->m_bAllow = c.delegateAllows;
        m_screens.m_bHubOpen = c.hubOpen;
        // The delegate appends to one log across rows; without this clear, the second row would be
        // compared against its own entries plus the first row's eight.
        m_pNoticeDelegate->m_calls.clear();
        showEach();
        EXPECT_EQ(m_pNoticeDelegate->m_calls, c.calls);
    }
}

TEST_F(NotificationTest, WithoutANotificationDelegateEveryNoticeIsAllowed)
{
    // Removing the container takes the delegate away, so the yes on the next line is the
    // dispatcher's own default answer.
    VudaRovod::setDelegatesContainer(nullptr);
    EXPECT_TRUE(notices().allowNotice(VRNotificationData::dataWithText("x", 1).get()));
    // The disabled option refuses even with no delegate present, which shows that this check does
    // not depend on one.
    m_defaults.setBool(VudaRovod::kUserOptionIsDisabled, true);
    EXPECT_FALSE(notices().allowNotice(VRNotificationData::dataWithText("x", 1).get()));
}

TEST_F(NotificationTest, TheDefaultNoticeShowsOnceAfterTheNextSuccessAndAServerNoticeReplacesIt)
{
    logIn();
    route("GET", "/plain.xml", 200, "<resources><user><id>1</id></user></resources>");
    route("GET", "/noticed.xml", 200,
          "<resources><server_notification><text>Server first</text></server_notification><user><id>2</id></user></resources>");
    platform::Ref<SampleService> service = VRService::create<SampleService>();

    // The arguments after the text are category 7 and type 2; both are looked for again further
    // down, on the server notice that takes this one's place.
    notices().setDefaultBackgroundNotice(VRNotificationData::dataWithText("Saved", 7, 2).get(), VRNotificationStatusSuccess,
                                         nullptr);
    service->getAction("plain.xml", nullptr, m_pJournal->success(), m_pJournal->failure(), 0, nullptr);
    runUntilCalls(1);
    // The same route is requested again with no new default set. The journal is not cleared in
    // this test, so the counts passed to runUntilCalls are running totals: 1, 2, 3, then 4.
    service->getAction("plain.xml", nullptr, m_pJournal->success(), m_pJournal->failure(), 0, nullptr);
    runUntilCalls(2);
    EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Saved", "shows Saved")) << "once, not twice";

    m_pNoticeDelegate->m_calls.clear();
    // The recorded data must be emptied along with the calls, or at(0) below would still be the
    // "Saved" notice from the first part.
    m_pNoticeDelegate->m_data.clear();
    notices().setDefaultBackgroundNotice(VRNotificationData::dataWithText("Saved", 7, 2).get(), VRNotificationStatusSuccess,
                                         nullptr);
    // This response carries both a server notice and a user. The expected notice is a mix: the
    // text "Server first" from the response, category 7 and type 2 from the pending default.
    service->getAction("noticed.xml", nullptr, m_pJournal->success(), m_pJournal->failure(), 0, nullptr);
    runUntilCalls(3);
    EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Server first", "shows Server first"));
    const auto& shown = dynamic_cast<const VRNotificationData&>(*m_pNoticeDelegate->m_data.at(0));
    EXPECT_EQ(shown.notificationCategory(), 7) << "the server notice takes the pending default's category and type";
    EXPECT_EQ(shown.notificationType(), 2);
    // The default is used up even though its own text "Saved" was not shown this time.
    EXPECT_EQ(notices().defaultBackgroundNotice(), nullptr);
    // The success argument at index 2 belongs to the third request. Its series holds just the
    // user, so the server_notification element is not delivered as a resource.
    EXPECT_EQ(describe(dynamic_cast<VRPaginatedSeries&>(*m_pJournal->m_arguments.at(2))), std::vector<std::string>{"user 2"});

    // A failure leaves the default notice waiting.
    route("GET", "/failing.xml", 500, "no");
    // The failure status does not tie the notice to failed requests: after the 500 response it is
    // still pending, with its text unchanged.
    notices().setDefaultBackgroundNotice(VRNotificationData::dataWithText("Later", 7).get(), VRNotificationStatusFailure,
                                         nullptr);
    service->getAction("failing.xml", nullptr, m_pJournal->success(), m_pJournal->failure(), 0, nullptr);
    runUntilCalls(4);
    ASSERT_NE(notices().defaultBackgroundNotice(), nullptr);
    EXPECT_EQ(notices().defaultBackgroundNotice()->notificationText(), "Later");
}

TEST_F(NotificationTest, ARequestBoundNoticeWithoutAWindowStillStartsItsRequest)
{
    logIn();
    route("GET", "/bound.xml", 200, "<resources/>");
    // The request has to run whether the notice is allowed or refused, so both answers are tried
    // and both must end in "success".
    for (const bool allow : {true, false}) {
        m_pNoticeDelegate->m_bAllow = allow;
        // The journal is cleared per pass so that one "success" is expected each time, while the
        // delegate's log is left to grow and is checked once after the loop for both passes.
        m_pJournal->m_calls.clear();
        platform::Ref<ZROAuthAPIRequestLoader> loader =
            m_pProvider->getRequestForAction("bound.xml", {}, "GET", m_pJournal->success(), m_pJournal->failure());
        // The test does not start the loader itself; the "success" awaited next comes from the
        // request that this call sets going.
        notices().showBackgroundNoticeForLoader(*loader, VRNotificationData::dataWithText("Bound", 5).get());
        runUntilCalls();
        EXPECT_THAT(m_pJournal->m_calls, ElementsAre("success")) << allow;
    }
    EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Bound", "shows Bound", "asked Bound", "refused Bound"));
}

// A notice view reached by name (stood in under the real view's name): records what it was given.
class RecordingNoticeView final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    // The log is static because the action below is a class action and has no instance to store
    // anything in. It therefore outlives a single test and has to be cleared before use.
    static std::vector<std::string>& log()
    {
        static std::vector<std::string> s_log;
        return s_log;
    }
};

const platform::ClassInfo& RecordingNoticeView::staticClass()
{
    // The class is registered under a name of its own, so it does not clash with the real view's
    // name; the Substitution in the test below makes it answer to "VRNotificationView".
    return platform::defineClassOnce<RecordingNoticeView, platform::Object>(
        "VRNotificationViewStandIn", [](platform::ClassInfo& cls) {
            // The selector text is the whole link between dispatcher and view, so it must match to
            // the letter, colons included.
            cls.addClassAction(platform::Selector::named("showNotificationWithText:andStatus:inView:withInputResponse:"),
                               [](const platform::ClassInfo&, platform::Object* parts, platform::Object* window) {
                                   // The text and status arrive together in one dictionary and the
                                   // window as the second object. The text is dereferenced
                                   // unchecked and so must be present, whereas a missing status is
                                   // logged as "none".
                                   const auto& dictionary = dynamic_cast<const platform::Dictionary&>(*parts);
                                   const std::string* status = dictionary.string("status");
                                   log().push_back("text " + *dictionary.string("text") + " status " +
                                                   (status ? *status : std::string("none")) + " in " + window->description());
                                   return platform::Ref<platform::Object>();
                               });
        });
}

TEST_F(NotificationTest, WithAWindowTheViewClassIsReachedByName)
{
    // A named local keeps the substitution in force until the test ends; an unnamed temporary
    // would be gone at the end of this statement.
    const platform::ClassRegistry::Substitution view(RecordingNoticeView::staticClass(), "VRNotificationView");
    RecordingNoticeView::log().clear();
    // With no window set, nothing reaches the view, which is why "no window" is absent from the
    // view log expected below.
    notices().showBackgroundNotice(VRNotificationData::dataWithText("no window", 1).get(), VRNotificationStatusFailure, nullptr);
    // Any object with a description can act as the window here; this string describes itself as
    // "window", which gives the "in window" ending of the log lines.
    m_screens.m_pWindow = platform::String::make("window");
    notices().showBackgroundNotice(VRNotificationData::dataWithText("drawn", 1).get(), VRNotificationStatusFailure, nullptr);
    notices().showBackgroundNotice(VRNotificationData::dataWithText("plain", 1).get(), VRNotificationStatusSuccess, nullptr);
    // No achievement view class exists: decided and announced, not drawn.
    m_pNoticeDelegate->m_calls.clear();
    // A null achievement is accepted too, since the announced text does not come from the record.
    notices().showAchievementNotice(nullptr, nullptr);
    EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Achievement Unlocked!", "shows Achievement Unlocked!"));
    EXPECT_THAT(RecordingNoticeView::log(),
                ElementsAre("text drawn status VudaRovodStatusIconNotificationFailure.png in window", "text plain status none in window"));
    m_screens.m_pWindow = nullptr;
}

TEST_F(NotificationTest, NoticeDataCarryTheirTextsCategoriesTypesAndRecords)
{
    const platform::Ref<VRNotificationData> plain = VRNotificationData::dataWithText("t", 4);
    EXPECT_EQ(plain->notificationType(), 0);
    EXPECT_EQ(plain->notificationUserData(), nullptr);
    const platform::Ref<VRNotificationData> foreground = VRNotificationData::foreGroundDataWithText("f");
    EXPECT_EQ(foreground->notificationCategory(), 1);
    EXPECT_EQ(foreground->notificationType(), 0);
    const auto achievement = VRUnlockedAchievementNotificationData::dataWithAchievement(m_pAchievement.get());
    EXPECT_EQ(achievement->notificationText(), "Achievement Unlocked!");
    EXPECT_EQ(achievement->notificationCategory(), 6);
    EXPECT_EQ(achievement->notificationType(), 4);
    EXPECT_EQ(achievement->unlockedAchievement(), m_pAchievement.get());
    EXPECT_EQ(achievement->notificationUserData(), m_pAchievement.get());
    const auto challenge = VRReceivedChallengeNotificationData::dataWithChallengeToUser(m_pChallenge.get());
    EXPECT_EQ(challenge->notificationText(), "New Challenge!");
    EXPECT_EQ(challenge->notificationCategory(), 3);
    EXPECT_EQ(challenge->notificationType(), 5);
    EXPECT_EQ(challenge->receivedChallengeToUser(), m_pChallenge.get());
    // Success is a null status, not an image name. That is why the view log above shows "status
    // none" for the successful notice and the file name for the failed one.
    EXPECT_EQ(VRNotificationStatusSuccess, nullptr);
    EXPECT_STREQ(VRNotificationStatusFailure, "VudaRovodStatusIconNotificationFailure.png");

    // The notices the dispatcher builds carry the records too.
    notices().showAchievementNotice(m_pAchievement.get(), nullptr);
    notices().showChallengeNotice(m_pChallenge.get(), nullptr);
    // An ASSERT, because the lines below index both entries and must not run on a shorter list.
    ASSERT_EQ(m_pNoticeDelegate->m_data.size(), 2u);
    // The cast to a reference throws if the dispatcher built a plain notice, so the class is
    // checked along with the record.
    EXPECT_EQ(dynamic_cast<VRUnlockedAchievementNotificationData&>(*m_pNoticeDelegate->m_data[0]).unlockedAchievement(),
              m_pAchievement.get());
    EXPECT_EQ(dynamic_cast<VRReceivedChallengeNotificationData&>(*m_pNoticeDelegate->m_data[1]).receivedChallengeToUser(),
              m_pChallenge.get());
}

// A page controller made by name from the registry.
class SampleInboxController final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
};

const platform::ClassInfo& SampleInboxController::staticClass()
{
    // The responses ask for "TestInbox" and reach this class, so the registered name is the page
    // name between "VR" and "Controller".
    return platform::defineClassOnce<SampleInboxController, platform::Object>("VRTestInboxController");
}

// A navigation controller that records pushes and presentations.
class RecordingNavigation final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    std::vector<std::string> m_calls;
};

const platform::ClassInfo& RecordingNavigation::staticClass()
{
    return platform::defineClassOnce<RecordingNavigation, platform::Object>(
        "TestRecordingNavigation", [](platform::ClassInfo& cls) {
            for (const char* name : {"pushViewController:animated:", "presentModalViewController:animated:"}) {
                // The name is captured as a pointer to a string literal, which stays valid after
                // the loop ends. The page is dereferenced for its class name, so a call without a
                // page is not supported here.
                cls.addAction(platform::Selector::named(name), [name](platform::Object& self, platform::Object* page, platform::Object*) {
                    dynamic_cast<RecordingNavigation&>(self).m_calls.push_back(std::string(name) + " " + page->classInfo().name());
                    return platform::Ref<platform::Object>();
                });
            }
            cls.addAction(platform::Selector::named("reload"), [](platform::Object& self, platform::Object*, platform::Object*) {
                dynamic_cast<RecordingNavigation&>(self).m_calls.push_back("reload");
                return platform::Ref<platform::Object>();
            });
        });
}

TEST_F(NotificationTest, TapResponsesOpenTheDashboardPushPagesAndPerformSelectors)
{
    // Runs the class definition before any lookup, because the responses refer to the page by text
    // and not by its C++ type.
    static_cast<void>(SampleInboxController::staticClass());
    VRInputResponseOpenDashboard::initWithTab("MyVarod", "TestInbox")->respondToInput();
    // An unknown page does not stop the dashboard: the tab opens and no controller name follows it
    // in the log. A response made without a tab still opens it, with nothing after "dashboard: ".
    VRInputResponseOpenDashboard::initWithTab("GameProfile", "NoSuchPage")->respondToInput();
    platform::makeRef<VRInputResponseOpenDashboard>()->respondToInput();
    EXPECT_THAT(m_screens.m_calls,
                ElementsAre("dashboard: MyVarod VRTestInboxController", "dashboard: GameProfile", "dashboard: "));

    platform::Ref<RecordingNavigation> navigation = platform::makeRef<RecordingNavigation>();
    // The last argument picks the selector: false pushes the page, true presents it modally.
    VRInputResponsePushController::responseWithControllerName("TestInbox", navigation.get(), false)->respondToInput();
    VRInputResponsePushController::responseWithControllerName("TestInbox", navigation.get(), true)->respondToInput();
    // An unknown page sends nothing to the navigation controller, so three responses leave two
    // entries.
    VRInputResponsePushController::responseWithControllerName("Missing", navigation.get(), true)->respondToInput();
    EXPECT_THAT(navigation->m_calls, ElementsAre("pushViewController:animated: VRTestInboxController",
                                                 "presentModalViewController:animated: VRTestInboxController"));

    VRInputResponsePerformSelector::responseWithSelector(platform::Selector::named("reload"), navigation.get())->respondToInput();
    EXPECT_EQ(navigation->m_calls.back(), "reload");
    // The one remaining count is the local reference, so neither the page responses nor the
    // selector response has left a reference behind.
    EXPECT_EQ(navigation->retainCount(), 1) << "the target is not kept";
}

} // namespace
} // namespace vrtest
