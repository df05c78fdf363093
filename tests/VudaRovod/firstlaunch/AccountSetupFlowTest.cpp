// The account set-up after the approval, against the stand-in service: the bootstrap screen with
// 0, 1 and 2 accounts on the device, offline and failing; the new-account name; the welcome-back
// screens; the social-network screen's switches; the approval's two answers.
#include "FirstLaunchTestSupport.h"

#include "FirstLaunch/VRApprovalControllers.h"
#include "FirstLaunch/VRDoBootstrapController.h"
#include "FirstLaunch/VRExistingAccountController.h"
#include "FirstLaunch/VRIntroNavigationController.h"
#include "FirstLaunch/VRLinkSocialNetworksController.h"
#include "FirstLaunch/VRNewAccountController.h"

#include "Common/VRDeadEndErrorController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "CustomViews/VRSelectUserWidget.h"
#include "USer/VRUser.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::FirstLaunchTest;
using vrtest::ServiceFixture;

// Told when the flow ends.
class Completion final : public Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    // Answers yes at any time, so the flow has no reason to hold its callback back.
    bool canReceiveCallbacksNow() const override { return true; }
    int m_nCalls = 0;
};

// Registers "done:" under its selector, which is how a VRDelegate built from an object and a
// selector reaches the counter. The tests compare the count with 1, so a flow that reports its end
// twice is caught.
const ClassInfo& Completion::staticClass()
{
    return defineClassOnce<Completion, Object>("VRFirstLaunchTestCompletion", [](ClassInfo& cls) {
        cls.addAction(Selector::named("done:"), [](Object& self, Object*, Object*) {
            ++static_cast<Completion&>(self).m_nCalls;
            return Ref<Object>();
        });
    });
}

// Adds to the first-launch fixture a receiver for the end of the flow and a look into the latest
// bootstrap request. The receiver is held by the fixture, so it outlives the screens that call it.
class AccountSetupTest : public FirstLaunchTest {
protected:
    // Reads the newest bootstrap request. The result is empty both when none was sent and when the
    // parameter is absent, so callers check the number of requests first.
    std::optional<std::string> bootstrapParameter(const std::string& name)
    {
        const std::vector<ServiceFixture::Request> sent = requestsTo("/bootstrap.xml");
        return sent.empty() ? std::nullopt : vrtest::parameterOf(sent.back(), name);
    }
    Ref<Completion> m_pDone = makeRef<Completion>();
};

// One row: the accounts the device lookup returns, and the screen and bootstrap request that must
// follow.
struct DeviceAccountsTestCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> users;
    bool bNewUser;
    const char* screen;
    size_t nBootstraps;               // after the approval
    const char* createNewAccount;     // the bootstrap's parameter, or null when absent
    const char* userId;
};

// With two accounts no bootstrap is expected yet, because the client cannot tell which user to log
// in until the player picks one.
const DeviceAccountsTestCase kDeviceAccountsTestCases[] = {
    {"no account on the device: a new one", {}, true, "VRNewAccountController", 1, "1", nullptr},
    {"one account: logged in as that one", {{"42", "Aster"}}, false, "VRExistingAccountController", 1, nullptr, "42"},
    {"two accounts: the player chooses", {{"42", "Aster"}, {"77", "Bryn"}}, false, "VRExistingAccountController", 0, nullptr, nullptr},
};

class DeviceAccountsTest : public AccountSetupTest, public ::testing::WithParamInterface<DeviceAccountsTestCase> {};

TEST_P(DeviceAccountsTest, TheDevicesAccountsDecideTheLoginAndTheScreenThatFollows)
{
    const DeviceAccountsTestCase& c = GetParam();
    SCOPED_TRACE(c.what);
    approveWithDeviceUsers(c.users, c.bNewUser);
    // Waits for the screen by its registered class name, since the lookup and any bootstrap have
    // to be answered before it appears.
    settle([&] { return topScreen() != nullptr && topScreen()->classInfo().name() == c.screen; });
    ASSERT_NE(topScreen(), nullptr);
    EXPECT_EQ(topScreen()->classInfo().name(), c.screen);
    EXPECT_EQ(sent("/users/for_device.xml"), 1u);
    EXPECT_EQ(sent("/bootstrap.xml"), c.nBootstraps);
    if (c.nBootstraps > 0) {
        // A null pointer in the table becomes an empty optional, so the comparison tells an absent
        // parameter from one sent with an empty value.
        EXPECT_EQ(bootstrapParameter("create_new_account"), c.createNewAccount ? std::optional<std::string>(c.createNewAccount) : std::nullopt);
        EXPECT_EQ(bootstrapParameter("user_id"), c.userId ? std::optional<std::string>(c.userId) : std::nullopt);
    }
    // Null when the top screen is of another class, as in the case without accounts; the branches
    // below assert it before use.
    auto* existing = top<VRExistingAccountController>();
    if (c.users.size() == 1) {
        ASSERT_NE(existing, nullptr);
        EXPECT_EQ(existing->selectUserWidget(), nullptr) << "one account shows no list";
        EXPECT_EQ(existing->usernameLabel()->text(), "Aster");
        EXPECT_EQ(existing->appNameLabel()->text(), "Now Playing Ravelmoor");
    } else if (c.users.size() == 2) {
        ASSERT_NE(existing, nullptr);
        ASSERT_NE(existing->selectUserWidget(), nullptr);
        EXPECT_TRUE(existing->selectUserWidget()->hideHeader());
        TableView* table = existing->selectUserWidget()->widgetController()->tableView();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    } else {
        // No account on the device: the current name, "Aster", is offered both on the button and
        // as the field's placeholder.
        auto* account = top<VRNewAccountController>();
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(account->title(), "Creating New Account");
        EXPECT_EQ(account->useDefaultNameButton()->titleForState(StateNormal), "Use Aster");
        EXPECT_EQ(account->nameEntryField()->placeholder(), "Aster");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceAccountsTest, ::testing::ValuesIn(kDeviceAccountsTestCases));

// One row: what goes wrong, the message it must produce and how many device lookups reach the
// service.
struct BootstrapErrorTestCase {
    const char* what;
    bool bReachable;
    int nLookupStatus;  // 0: the lookup answers
    const char* text;
    size_t nLookups;
};

// The lookup count separates the cases: offline the client must give up before asking, whereas a
// failing lookup is asked once and not repeated.
const BootstrapErrorTestCase kBootstrapErrorTestCases[] = {
    {"offline: nothing is asked", false, 0, VRDoBootstrapController::kOfflineText, 0},
    {"the lookup fails", true, 500, VRDoBootstrapController::kFailureText, 1},
};

class BootstrapErrorTest : public AccountSetupTest, public ::testing::WithParamInterface<BootstrapErrorTestCase> {};

TEST_P(BootstrapErrorTest, OfflineOrFailingTheBootstrapScreenSaysSoAndSkipEndsTheFlow)
{
    const BootstrapErrorTestCase& c = GetParam();
    SCOPED_TRACE(c.what);
    // Zero flags mean no connection. They are set before start() so that the flow sees the device
    // offline from its beginning.
    if (!c.bReachable)
        m_nReachabilityFlags = 0;
    if (c.nLookupStatus != 0)
        m_server.route({"GET", "/users/for_device.xml", c.nLookupStatus, "no"});
    approve();
    start();
    VudaRovod::presentConfirmAccountModal(VRDelegate(m_pDone.get(), Selector::named("done:")), false);
    auto* screen = top<VRDoBootstrapController>();
    ASSERT_NE(screen, nullptr);
    // The label may not exist yet or may still be hidden, so both are checked; its appearance
    // marks the end of the attempt.
    settle([&] { return screen->messageLabel() != nullptr && !screen->messageLabel()->isHidden(); });
    EXPECT_EQ(screen->titleLabel()->text(), "Error");
    EXPECT_EQ(screen->messageLabel()->text(), c.text);
    EXPECT_TRUE(screen->activityIndicator()->isHidden());
    EXPECT_EQ(sent("/users/for_device.xml"), c.nLookups);
    // Skipping must still report the end of the flow, exactly once, and leave no screen shown, or
    // the game behind it would keep waiting.
    screen->_skip();
    settle([&] { return m_pDone->m_nCalls > 0; });
    EXPECT_EQ(m_pDone->m_nCalls, 1);
    EXPECT_EQ(m_flow.m_pShown, nullptr);
    EXPECT_TRUE(m_flow.m_bErrorScreens);
}

INSTANTIATE_TEST_SUITE_P(Cases, BootstrapErrorTest, ::testing::ValuesIn(kBootstrapErrorTestCases));

// One row: the text typed, the rename requests expected and the resulting name.
struct NewNameTestCase {
    const char* typed;
    size_t nRequests;
    const char* name;  // what the player is called afterwards
};

// The current name is "Aster". Typing it again or leaving the field empty sends nothing; "Rowan"
// differs and costs one request.
const NewNameTestCase kNewNameTestCases[] = {{"Aster", 0, "Aster"}, {"", 0, "Aster"}, {"Rowan", 1, "Rowan"}};

class NewNameTest : public AccountSetupTest, public ::testing::WithParamInterface<NewNameTestCase> {};

TEST_P(NewNameTest, TheNewNameIsSentOnlyWhenItChangedAndAnEmptyFieldTakesTheCurrentName)
{
    const NewNameTestCase& c = GetParam();
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    // The route is set before the flow starts, so the rename has an answer ready whenever the form
    // is submitted.
    m_server.route({"POST", "/users/update_name.xml", 200, "<resources></resources>", {{"Content-Type", "application/xml"}}});
    approveWithDeviceUsers({}, true);
    settle([&] { return top<VRNewAccountController>() != nullptr; });
    auto* account = top<VRNewAccountController>();
    ASSERT_NE(account, nullptr);
    account->nameEntryField()->setText(c.typed);
    account->onSubmitForm(nullptr);
    // With no request expected the first half is true at once, since a count is never below 0, and
    // the wait rests on the loading view being gone. With one expected, both the request and the
    // end of loading are needed.
    settle([&] { return sent("/users/update_name.xml") >= c.nRequests && account->nameLoadingView() == nullptr; });
    EXPECT_EQ(account->desiredName(), c.name);
    const std::vector<ServiceFixture::Request> names = requestsTo("/users/update_name.xml");
    // The wait accepts more requests than expected; this exact count is what catches a needless or
    // repeated rename.
    ASSERT_EQ(names.size(), c.nRequests);
    if (c.nRequests > 0) {
        EXPECT_EQ(vrtest::parameterOf(names[0], "user[name]"), c.name);
        EXPECT_EQ(vrtest::parameterOf(names[0], "id"), "me");
    }
    // The new name must also reach the locally kept user, not just the service.
    EXPECT_EQ(VudaRovod::lastLoggedInUserName(), c.name);
    // The flow went on to the social-network screen.
    settle([&] { return top<VRLinkSocialNetworksController>() != nullptr; });
    EXPECT_NE(top<VRLinkSocialNetworksController>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewNameTest, ::testing::ValuesIn(kNewNameTestCases));

TEST_F(AccountSetupTest, TheNewAccountScreenEndsTheFlowWhenThereIsNothingToGoOnTo)
{
    // Told to close the dashboard at the end, but the login has not completed: it dismisses.
    approve();
    start();
    // Takes back the finished login, so that the screen finds nothing to go on to and has to
    // dismiss itself.
    VudaRovod::invalidateBootstrap();
    Ref<ViewController> loaded = VRControllerLoader::load("NewAccount", nullptr);
    // The cast gives a plain pointer into the object that "loaded" holds, so that reference must
    // last as long as the pointer is used.
    auto* account = dynamic_cast<VRNewAccountController*>(loaded.get());
    ASSERT_NE(account, nullptr);
    account->setCloseDashboardOnCompletion(true);
    account->setCompleteDelegate(VRDelegate(m_pDone.get(), Selector::named("done:")));
    Ref<VRIntroNavigationController> frame = VRIntroNavigationController::initWithNavigationController(
        NavigationController::withRoot(account).get());
    VudaRovod::presentRootControllerWithModal(frame.get());
    // Called twice on purpose, as by a quick double tap: the second call must neither dismiss
    // again nor report completion again.
    account->_useDefaultName();
    account->_useDefaultName();
    settle([&] { return m_pDone->m_nCalls > 0; });
    EXPECT_EQ(m_pDone->m_nCalls, 1) << "once only";
    EXPECT_TRUE(account->hasBeenDismissed());
    EXPECT_EQ(m_flow.m_pShown, nullptr);
}

// Choosing an account switches the local user at once, before the service has answered; a failed
// login must undo that switch and show the dead-end screen.
TEST_F(AccountSetupTest, AChosenAccountWhoseLoginFailsLeavesThePreviousPlayerAndShowsTheDeadEnd)
{
    approveWithDeviceUsers({{"42", "Aster"}, {"77", "Bryn"}}, false);
    settle([&] { return top<VRExistingAccountController>() != nullptr; });
    auto* chooser = top<VRExistingAccountController>();
    ASSERT_NE(chooser, nullptr);
    // Keeps a reference to the player from before the choice; it may be null, which the comparison
    // at the end allows for.
    Ref<VRUser> before = VudaRovod::localUser();
    // The failing route is set once the chooser is up. With two accounts no bootstrap has been
    // sent so far, so it hits the chosen account's login.
    m_server.route({"POST", "/bootstrap.xml", 500, "no"});
    Ref<VRUser> bryn = makeRef<VRUser>();
    bryn->setResourceId("77");
    bryn->setName(std::string("Bryn"));
    // Calls the widget's callback directly with a hand-made user, in place of a tap on a row.
    chooser->selectUserWidgetDidSelectUser(*chooser->selectUserWidget(), *bryn);
    EXPECT_EQ(VudaRovod::localUser()->resourceId(), "77") << "while the login runs";
    settle([&] { return top<VRDeadEndErrorController>() != nullptr; });
    auto* error = top<VRDeadEndErrorController>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->messageView()->text(), VRExistingAccountController::kLoginFailedText);
    // Having no player counts as an empty id on both sides, so the check also holds when nobody
    // was logged in before.
    const std::string previous = before ? before->resourceId() : std::string();
    EXPECT_EQ(VudaRovod::localUser() ? VudaRovod::localUser()->resourceId() : std::string(), previous);
    EXPECT_EQ(vrtest::parameterOf(requestsTo("/bootstrap.xml").back(), "user_id"), "77");
}

TEST_F(AccountSetupTest, EditTurnsIntoDoneAndBack)
{
    approveWithDeviceUsers({{"42", "Aster"}, {"77", "Bryn"}}, false);
    settle([&] { return top<VRExistingAccountController>() != nullptr; });
    auto* chooser = top<VRExistingAccountController>();
    ASSERT_NE(chooser, nullptr);
    // Three presses show that the button goes back and forth instead of changing once. Both states
    // are checked because a title set for the normal state alone could leave the old word showing
    // while pressed.
    for (const char* expected : {"Done", "Edit", "Done"}) {
        chooser->_edit();
        EXPECT_EQ(chooser->editButton()->titleForState(StateNormal), expected);
        EXPECT_EQ(chooser->editButton()->titleForState(StateHighlighted), expected);
    }
}

// One row: the switches to flip and the settings that must be sent as a result.
struct SwitchesTestCase {
    const char* what;
    bool bFlipLocation;
    bool bFlipPresence;
    std::vector<std::string> keys;  // the settings sent
};

// The keys stand in alphabetical order because the test sorts what it received before comparing.
const SwitchesTestCase kSwitchesTestCases[] = {
    {"nothing changed", false, false, {}},
    {"location changed", true, false, {"location"}},
    {"online status changed", false, true, {"presence"}},
    {"both changed", true, true, {"location", "presence"}},
};

// The presence service as the switches page finds it by name: writes down its shutdowns.
class SwitchesPresence final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    // Static, since the page obtains the service by class name and the test has no pointer to it.
    // The list outlives a case, so the test clears it at the start.
    static std::vector<std::string>& shutdowns()
    {
        static std::vector<std::string> s_calls;
        return s_calls;
    }
};

const ClassInfo& SwitchesPresence::staticClass()
{
    return defineClassOnce<SwitchesPresence, Object>("VRSwitchesTestPresence", [](ClassInfo& cls) {
        // A true flag is written down as "for good"; false, or an argument that is not a number,
        // as "until reconnected".
        cls.addAction(Selector::named("disconnectAndShutdown:"), [](Object&, Object* flag, Object*) {
            auto* number = dynamic_cast<Number*>(flag);
            shutdowns().push_back(number != nullptr && number->boolValue() ? "for good" : "until reconnected");
            return Ref<Object>();
        });
        // A class action, so that code knowing just the class name can ask for the instance; the
        // static reference keeps that one object alive between cases.
        cls.addClassAction(Selector::named("sharedInstance"), [](const ClassInfo&, Object*, Object*) {
            static const Ref<SwitchesPresence> s_instance = makeRef<SwitchesPresence>();
            return Ref<Object>(s_instance);
        });
    });
}

class SwitchesTest : public AccountSetupTest, public ::testing::WithParamInterface<SwitchesTestCase> {};

TEST_P(SwitchesTest, DoneSendsOnlyTheChangedSwitchesAndOnlineStatusOffShutsPresenceDown)
{
    const SwitchesTestCase& c = GetParam();
    SCOPED_TRACE(c.what);
    // Puts the recording class in the place of VRPresenceService while this local object lives. It
    // comes before startOnline() so that lookups by name made during the start find it too.
    ClassRegistry::Substitution presence(SwitchesPresence::staticClass(), "VRPresenceService");
    SwitchesPresence::shutdowns().clear();
    startOnline();
    VudaRovod::setUserDistanceUnit(0);  // sharing the location
    VudaRovod::setLoggedInUserSharesOnlineStatus(true);
    Ref<ViewController> loaded = VRControllerLoader::load("LinkSocialNetworks", nullptr);
    auto* link = dynamic_cast<VRLinkSocialNetworksController*>(loaded.get());
    ASSERT_NE(link, nullptr);
    link->setCompleteDelegate(VRDelegate(m_pDone.get(), Selector::named("done:")));
    Ref<VRIntroNavigationController> frame = VRIntroNavigationController::initWithNavigationController(
        NavigationController::withRoot(link).get());
    VudaRovod::presentRootControllerWithModal(frame.get());
    settle([&] { return VRLinkSocialNetworksController::hasSessionSeenLinkSocialNetworksScreen(); });
    // Both switches must start on, as set up above. Flipping therefore means turning off, which is
    // what the expectations on presence and distance unit rely on.
    const bool bLocationBefore = link->shareLocationSwitch()->isOn();
    const bool bPresenceBefore = link->shareOnlineStatusSwitch()->isOn();
    EXPECT_TRUE(bLocationBefore);
    EXPECT_TRUE(bPresenceBefore);
    if (c.bFlipLocation)
        link->shareLocationSwitch()->setOn(!bLocationBefore);
    if (c.bFlipPresence)
        link->shareOnlineStatusSwitch()->setOn(!bPresenceBefore);
    // The count is taken just before leaving the page, so the wait covers the requests this step
    // causes: two more for "both changed", none for "nothing changed".
    const size_t nBefore = m_server.requests().size();
    link->onSkip();
    settle([&] { return m_server.requests().size() >= nBefore + c.keys.size(); });
    // The two settings go as two requests at once: which arrives first is the network's business.
    std::vector<std::string> keys;
    // Other requests are skipped by path. A settings request without a key is listed as "?", so it
    // fails the comparison instead of passing unnoticed.
    for (const ServiceFixture::Request& request : m_server.requests())
        if (request.m_sPath == "/users/@me/settings.xml")
            keys.push_back(vrtest::parameterOf(request, "user_setting[key]").value_or("?"));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, c.keys);
    // Online status turned off shuts presence down (to connect again once it is back on).
    EXPECT_EQ(SwitchesPresence::shutdowns(),
              c.bFlipPresence ? std::vector<std::string>{"until reconnected"} : std::vector<std::string>{});
    EXPECT_EQ(m_pDone->m_nCalls, 1);
    EXPECT_TRUE(VudaRovod::doneWithGetTheMost());
    // Turning the location switch off moves the stored distance unit from 0 to 1.
    if (c.bFlipLocation) {
        EXPECT_EQ(VudaRovod::userDistanceUnit(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SwitchesTest, ::testing::ValuesIn(kSwitchesTestCases));

// The parameter is the player's answer: true approves, false declines.
class ApprovalAnswerTest : public AccountSetupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ApprovalAnswerTest, ApprovingStoresTheAnswerAndRunsTheSetUpDecliningStoresItClosesAndSendsNothing)
{
    const bool bApprove = GetParam();
    m_nReachabilityFlags = 0;  // the native screen
    scriptBootstrap(plainBootstrap());
    start();
    ASSERT_NE(top<VRUserVarodApprovalController>(), nullptr);
    auto* approval = top<VRUserVarodApprovalController>();
    EXPECT_EQ(approval->appNameLabel()->text(), "Ravelmoor is VudaRovod Enabled!");
    Ref<Completion> denied = makeRef<Completion>();
    // The first delegate, for approval, is left empty; the second counts the refusals.
    approval->setApprovedDelegate(VRDelegate(), VRDelegate(denied.get(), Selector::named("done:")));
    if (bApprove)
        approval->clickedUseVarod();
    else
        approval->clickedDontUseVarod();
    // The two answers end differently: approving brings up the bootstrap screen, declining calls
    // the denied delegate. Waiting for the wrong one would not end.
    settle([&] { return bApprove ? top<VRDoBootstrapController>() != nullptr : denied->m_nCalls > 0; });
    // The answer is stored as the text "YES" or "NO", not as a boolean.
    EXPECT_EQ(m_defaults.string(VudaRovod::kUserOptionApproval), bApprove ? "YES" : "NO");
    EXPECT_EQ(denied->m_nCalls, bApprove ? 0 : 1);
    EXPECT_EQ(top<VRDoBootstrapController>() != nullptr, bApprove);
    if (!bApprove) {
        EXPECT_EQ(m_flow.m_pShown, nullptr);
        // Nothing is sent, now or at a later bootstrap.
        VudaRovod::doBootstrap(VRDelegate(), VRDelegate());
        // Absence cannot be waited for, so the loop runs for a while to give a late request the
        // chance to show up before the list is checked.
        runBriefly(300'000);
        EXPECT_TRUE(m_server.requests().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ApprovalAnswerTest, ::testing::Values(true, false));

} // namespace
