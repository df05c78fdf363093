// The facade's class methods as a client without a facade instance, dashboard or window answers
// them, and the provider's calls of classes it finds by name (the social network session, the
// presence service, the bootstrap service, the add-ons).
#include "ApiTestSupport.h"
#include "SampleResources.h"

#include "Common/VRDelegateChained.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

#include <gmock/gmock.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Everything the by-name classes below are told, in order.
std::vector<std::string>& told()
{
    static std::vector<std::string> s_told;
    return s_told;
}

// Stand-ins for the classes the provider looks up by name, each registered under a name of its own
// and put in place of the real one (ClassRegistry::Substitution) by the test that wants it.
class StandInSession final : public platform::Object {
    // The macro declares staticClass(), which is defined after the class.
    PLATFORM_OBJECT_CLASS()
public:
    void logout() { told().push_back("session logout"); }
};

// Fills in the class the first time it is asked for. The provider reaches an instance through the
// class action "session" and then sends it "logout", so both have to be registered.
const platform::ClassInfo& StandInSession::staticClass()
{
    return platform::defineClassOnce<StandInSession, platform::Object>(
        "FBSessionStandIn", [](platform::ClassInfo& cls) {
            cls.action<&StandInSession::logout>("logout");
            // Makes a new object for each call. That is enough here, because what happens to it is
            // recorded in told() and not in the object.
            cls.addClassAction(platform::Selector::named("session"), [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                return platform::Ref<platform::Object>(platform::makeRef<StandInSession>());
            });
        });
}

class StandInPresence final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    // The flag arrives as a Number object. A null one reads the same as false, "for good".
    void disconnect(platform::Number* reconnect)
    {
        told().push_back(std::string("presence disconnect ") + (reconnect && reconnect->boolValue() ? "reconnecting" : "for good"));
    }
};

const platform::ClassInfo& StandInPresence::staticClass()
{
    return platform::defineClassOnce<StandInPresence, platform::Object>(
        "VRPresenceServiceStandIn", [](platform::ClassInfo& cls) {
            // The action name the provider uses differs from the method's name, and its colon
            // marks the one argument.
            cls.action<&StandInPresence::disconnect>("disconnectAndShutdown:");
            cls.addClassAction(platform::Selector::named("sharedInstance"), [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                return platform::Ref<platform::Object>(platform::makeRef<StandInPresence>());
            });
        });
}

class StandInBootstrap final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
};

const platform::ClassInfo& StandInBootstrap::staticClass()
{
    return platform::defineClassOnce<StandInBootstrap, platform::Object>(
        "VRBootstrapServiceStandIn", [](platform::ClassInfo& cls) {
            // Five arguments reach a class action as a single Dictionary, so the lambda looks them
            // up by key and not by position.
            cls.addClassAction(
                platform::Selector::named("doBootstrapWithDeviceToken:forceCreateNewAccount:userId:onSucceededLoggingIn:onFailedLoggingIn:"),
                [](const platform::ClassInfo&, platform::Object* arguments, platform::Object*) {
                    // The cast to a reference throws if the provider passes anything but a
                    // Dictionary, which fails the test instead of recording nonsense.
                    const auto& values = dynamic_cast<const platform::Dictionary&>(*arguments);
                    // The true flag describes itself as 1, which gives "bootstrap device 1 me" in
                    // the test below.
                    told().push_back("bootstrap " + *values.string("deviceToken") + " " +
                                     values.get("forceCreateNewAccount")->description() + " " + *values.string("userId"));
                    // Calls the success delegate at once, so the test finds it in the journal
                    // without running a loop.
                    dynamic_cast<const VRDelegateChained&>(*values.get("onSuccess")).invokeWith(nullptr);
                    return platform::Ref<platform::Object>();
                });
        });
}

class StandInAddOn final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
};

const platform::ClassInfo& StandInAddOn::staticClass()
{
    return platform::defineClassOnce<StandInAddOn, platform::Object>("TestStandInAddOn", [](platform::ClassInfo& cls) {
        cls.addClassAction(platform::Selector::named("userLoggedOut"), [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
            told().push_back("add-on logged out");
            return platform::Ref<platform::Object>();
        });
    });
}

using FacadeTest = PipelineTest;

TEST_F(FacadeTest, WithoutADashboardTheFacadeAnswersNoAndShowsNothing)
{
    // Takes away the screens, so the questions below have nothing to ask and must answer no or
    // null by themselves.
    VudaRovod::installScreens(nullptr);
    EXPECT_EQ(VudaRovod::versionNumber(), 6102010);
    EXPECT_FALSE(VudaRovod::isShowingFullScreen());
    EXPECT_FALSE(VudaRovod::isDashboardHubOpen());
    EXPECT_FALSE(VudaRovod::areErrorScreensAllowed());
    EXPECT_EQ(VudaRovod::getTopApplicationWindow(), nullptr);
    // These calls return nothing to check. The test asks that each of them comes back when there
    // is nothing to show a message on.
    VudaRovod::displayErrorMessage("x");
    VudaRovod::displayErrorMessageAndOfflineButton("x");
    VudaRovod::displayUpgradeRequiredErrorMessage("<error_message>x</error_message>");
    VudaRovod::displayServerMaintenanceNotice("x");
    VudaRovod::launchDashboardWithDelegate(nullptr, "MyVarod", nullptr);
    EXPECT_EQ(VudaRovod::provider(), m_pProvider.get());
    EXPECT_EQ(VudaRovod::getNotificationDelegate(), m_pNoticeDelegate.get());
    EXPECT_EQ(VudaRovod::getPollingFrequencyDefault(), 30);
    EXPECT_TRUE(VudaRovod::shouldAutomaticallyPromptLogin());
}

TEST_F(FacadeTest, UserOptionsComeFromTheUserDefaults)
{
    // The two options are independent: in the fourth row a disabled client still reports the
    // user's approval. Absent, empty and "NO" all count as not approved.
    const struct {
        const char* approval;  // null: absent
        bool disabled;
        bool approved;
    } cases[] = {{"YES", false, true}, {"NO", false, false}, {nullptr, false, false}, {"YES", true, true}, {"", false, false}};
    for (const auto& c : cases) {
        setUserOptions(c.approval, c.disabled);
        EXPECT_EQ(VudaRovod::hasUserApprovedVarod(), c.approved) << (c.approval ? c.approval : "absent");
        EXPECT_EQ(VudaRovod::isDisabled(), c.disabled);
    }
    // These settings are stored as text, and the facade turns them into a truth value and a
    // number. Here they replace the answers true and 30 seen in the test before.
    m_defaults.setString(VudaRovod::kSettingShouldAutomaticallyPromptLogin, "NO");
    EXPECT_FALSE(VudaRovod::shouldAutomaticallyPromptLogin());
    m_defaults.setString(VudaRovod::kSettingPollingFrequencyDefault, "12");
    EXPECT_EQ(VudaRovod::getPollingFrequencyDefault(), 12);
}

TEST_F(FacadeTest, DestroyingLocalCredentialsLogsOutDisconnectsAndTellsTheAddOns)
{
    told().clear();
    logIn();
    // Without those classes only the tokens go.
    m_pProvider->destroyLocalCredentials();
    EXPECT_FALSE(m_pProvider->isAuthenticated());
    EXPECT_TRUE(told().empty());

    platform::ClassRegistry::Substitution session(StandInSession::staticClass(), "FBSession");
    platform::ClassRegistry::Substitution presence(StandInPresence::staticClass(), "VRPresenceService");
    VudaRovod::registerAddOn(StandInAddOn::staticClass());
    // The first call already dropped the tokens, so a second login is needed to have something to
    // destroy.
    logIn();
    m_pProvider->destroyLocalCredentials();
    EXPECT_FALSE(m_pProvider->getAccessToken());
    // ElementsAre also checks the order: the session, then the presence service, then the add-ons.
    EXPECT_THAT(told(), ElementsAre("session logout", "presence disconnect for good", "add-on logged out"));
}

TEST_F(FacadeTest, LoginAndBootstrapGoesToTheBootstrapServiceByName)
{
    told().clear();
    // Without the service neither delegate is called either: the journal at the end holds a single
    // "success", which comes from the second call.
    m_pProvider->loginAndBootstrapWithDeviceToken("device", true, "me", m_pJournal->success(), m_pJournal->failure());
    EXPECT_TRUE(told().empty()) << "no bootstrap service, nothing happens";
    platform::ClassRegistry::Substitution bootstrap(StandInBootstrap::staticClass(), "VRBootstrapService");
    m_pProvider->loginAndBootstrapWithDeviceToken("device", true, "me", m_pJournal->success(), m_pJournal->failure());
    EXPECT_THAT(told(), ElementsAre("bootstrap device 1 me"));
    EXPECT_THAT(m_pJournal->m_calls, ElementsAre("success"));
}

TEST_F(FacadeTest, AServiceThatDoesNotNameItsResourcesReportsIt)
{
    // Overrides nothing, so creating it runs the base class's version of the resource setup, which
    // prints the complaint.
    class Forgetful final : public VRService {};
    // The capture must begin before create(), because the message is written while the service is
    // being made.
    testing::internal::CaptureStderr();
    platform::Ref<Forgetful> service = VRService::create<Forgetful>();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("forgot to override 'populateKnownResources:'"));
    EXPECT_EQ(service->getKnownResources().size(), 0u);
    platform::Ref<SampleService> sample = VRService::create<SampleService>();
    // A known name gives the address of the class's own ClassInfo, so pointers can be compared; an
    // unknown name gives null.
    EXPECT_EQ(sample->getKnownResources().getTypeNamed("item"), &SampleItem::staticClass());
    EXPECT_EQ(sample->getKnownResources().getTypeNamed("gadget"), nullptr);
}

} // namespace
} // namespace vrtest
