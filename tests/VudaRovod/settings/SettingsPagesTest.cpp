// The settings page and the account screens its entries open, against the stand-in service: the
// list's rows (switch states, a newsletter without an e-mail credential shown off, a setting of
// another type disabled), each switch's request and its effect on this device, a refused change
// going back with its effect undone, the entries' screens, logout behind its question, unlinking a
// network (with and without the warning sheet, the picture it supplied cleared), removing the
// account from the device, and help.
#include "GamePagesTestSupport.h"

#include "PageControllers/Settings/VRHelpController.h"
#include "PageControllers/Settings/VRRemoveCredentialController.h"
#include "PageControllers/Settings/VRRemoveDeviceFromAccountController.h"
#include "PageControllers/Settings/VRSelectProfilePictureController.h"
#include "PageControllers/Settings/VRUserSettingCells.h"
#include "PageControllers/Settings/VRUserSettingController.h"
#include "PageControllers/Settings/VRUserSettingDelegate.h"

#include "AccountSetup/VRAccountSetupBaseController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "USer/VRUser.h"

#include "device/DeviceIdentifier.h"
#include "ui/Button.h"
#include "ui/NavigationItem.h"
#include "ui/web/FakeWebView.h"

namespace {

using namespace platform;
using namespace platform::ui;

// Fixture that gives each test the same account before a page opens: location shared, e-mail and
// Twitter credentials present, Facebook absent. A test that needs another account sets the flags
// itself before it opens the page, because the rows and screens depend on them.
class SettingsPagesTest : public vrtest::GamePagesTest {
protected:
    // The base fixture is set up first because the lines after it use its frame and may override
    // the account state it prepares.
    void SetUp() override
    {
        vrtest::GamePagesTest::SetUp();
        VudaRovod::setUserDistanceUnit(VRUserSettingDelegate::kDistanceUnitShared);
        VudaRovod::setLoggedInUserHasHttpBasicCredential(true);
        VudaRovod::setLoggedInUserHasTwitterCredential(true);
        VudaRovod::setLoggedInUserHasFbconnectCredential(false);
        // Installed before any screen is made, so that a web view created later is a FakeWebView;
        // the help test casts to that type and reads the requests it recorded.
        FakeWebView::installFactory();
        // Tall enough for every row of the settings to be laid out.
        m_pFrame->view()->setFrame({0, 0, 320, 800});
    }
    // Undoes SetUp in reverse: the list of made web views is emptied so that the next test starts
    // with none, then the factory goes, and the base fixture is torn down last.
    void TearDown() override
    {
        FakeWebView::made().clear();
        FakeWebView::uninstallFactory();
        vrtest::GamePagesTest::TearDown();
    }
    VRUserSettingController* settings() { return open<VRUserSettingController>("UserSetting"); }
    // The switch row of the setting with that name.
    VRUserSettingCell* row(VRUserSettingController& page, const std::string& name)
    {
        // The cast skips the entry rows, which are of another cell class, so only switch rows are
        // compared. The first row with exactly this name wins.
        for (TableViewCell* cell : cells(page))
            if (auto* setting = dynamic_cast<VRUserSettingCell*>(cell); setting != nullptr && setting->name()->text() == name)
                return setting;
        // The failure is recorded without ending the test and null is returned. Callers
        // dereference the result at once, so the name must be that of a row on the page.
        ADD_FAILURE() << "no row " << name;
        return nullptr;
    }
    // Flips the row's switch as a touch would, and waits for the answer.
    void flip(VRUserSettingCell& cell, bool on)
    {
        // The switch takes its new state before the event goes out, so that whatever handles
        // ValueChanged already sees the value to send.
        cell.booleanSwitch()->setOn(on);
        cell.booleanSwitch()->sendActionsForControlEvents(ValueChanged);
        runUntilQuiet();
    }
    // Taps the entry with that title.
    void tapEntry(VRUserSettingController& page, const std::string& title)
    {
        // The position in this list is used below as the row number in section 0, so the list has
        // to hold the rows from the first one on, switch rows included. With five settings, Change
        // Profile Picture is at index 5 and Remove Twitter at index 7.
        const std::vector<TableViewCell*> rows = cells(page);
        for (size_t i = 0; i < rows.size(); ++i) {
            auto* entry = dynamic_cast<VRUserSettingActionCell*>(rows[i]);
            // An entry carries its title in the label tagged 1. For a switch row the entry is
            // null, so the label is null too and the row is passed over while still counting
            // towards the index.
            auto* label = entry != nullptr ? dynamic_cast<Label*>(entry->viewWithTag(1)) : nullptr;
            if (label != nullptr && label->text() == title) {
                // Selects the row by calling the page's table callback directly, without going
                // through a touch.
                page.didSelectRow(*page.tableView(), {0, static_cast<int>(i)});
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << title;
    }
    // The sheet's button with that title, tapped.
    void tapSheet(ActionSheet& sheet, const std::string& title)
    {
        std::vector<Button*> buttons;
        collectButtons(sheet, buttons);
        for (Button* button : buttons)
            if (button->titleForState(StateNormal) == title) {
                // Nothing collected is used after the tap: the pointers don't own their buttons,
                // and the tap can close the sheet they belong to, as Cancel does in the logout
                // test.
                button->sendActionsForControlEvents(TouchUpInside);
                settle();
                return;
            }
        ADD_FAILURE() << "no sheet button " << title;
    }
    // Walks the view tree depth first and appends to the given vector without clearing it. A
    // button is also searched for nested ones and comes before them. The pointers are valid only
    // as long as the views are.
    static void collectButtons(View& view, std::vector<Button*>& out)
    {
        for (const Ref<View>& child : view.subviews()) {
            if (auto* button = dynamic_cast<Button*>(child.get()))
                out.push_back(button);
            collectButtons(*child, out);
        }
    }
    // A missing label gives "?", so a comparison fails with a readable value where reading through
    // null would crash.
    static std::string text(const Label* label) { return label != nullptr ? label->text() : "?"; }
};

// Collects the rows as text in table order, a leading "> " marking an entry, so that one
// comparison checks the order, the kind of each row and the switch states. Remove Facebook is
// expected even though SetUp leaves that network unlinked.
TEST_F(SettingsPagesTest, TheListShowsEachSettingsSwitchAndTheEntries)
{
    VudaRovod::setLoggedInUserHasHttpBasicCredential(false);
    m_server.settingsState("{}");
    auto* page = settings();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Settings");
    std::vector<std::string> shown;
    for (TableViewCell* cell : cells(*page)) {
        if (auto* setting = dynamic_cast<VRUserSettingCell*>(cell))
            shown.push_back(setting->name()->text() + (setting->booleanSwitch()->isOn() ? " on" : " off"));
        else if (auto* entry = dynamic_cast<VRUserSettingActionCell*>(cell))
            shown.push_back("> " + text(dynamic_cast<Label*>(entry->viewWithTag(1))));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Share My Location on", "Show When I'm Online on", "Post Achievements to Facebook off",
                                               "Post Achievements to Twitter off", "VudaRovod Newsletter off",
                                               "> Change Profile Picture", "> Secure Account", "> Remove Twitter",
                                               "> Remove Facebook", "> Remove Account From Device"}));
    ASSERT_NE(page->tableHeaderView(), nullptr) << "the header with the Logout button";
}

// An empty reply counts as having no settings. The wait is for the empty-table controller, since
// it appears only after the reply has been handled.
TEST_F(SettingsPagesTest, NoSettingsSaySo)
{
    answer("GET", "/users/@me/settings.xml", "");
    auto* page = settings();
    ASSERT_NE(page, nullptr);
    runUntil([&] { return page->emptyTableController() != nullptr; });
    EXPECT_TRUE(drawsNoDataText(*page, "There are no settings available right now"));
}

// Three hand-written settings separate the rules: News has value 1 but follows the e-mail
// credential, Level has value 1 but shows off and disabled because its type is text, and Plain is
// on from the value "t".
TEST_F(SettingsPagesTest, ANewsletterKeptOnShowsOffWithoutAnEmailCredentialAndAnotherTypeShowsADisabledSwitch)
{
    answer("GET", "/users/@me/settings.xml",
           "<user_setting><id>5</id><name>News</name><key>newsletter_open_varod</key><value>1</value><value_type>bool</value_type></user_setting>"
           "<user_setting><id>6</id><name>Level</name><key>level</key><value>1</value><value_type>text</value_type></user_setting>"
           "<user_setting><id>7</id><name>Plain</name><key>plain</key><value>t</value><value_type>bool</value_type></user_setting>");
    for (const bool email : {false, true}) {
        VudaRovod::setLoggedInUserHasHttpBasicCredential(email);
        // The page of the previous round is dropped so that a new one is built with the credential
        // just set.
        m_pFrame->popToRootViewControllerAnimated(false);
        auto* page = settings();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(row(*page, "News")->booleanSwitch()->isOn(), email);
        // Without the credential the newsletter shows off but can still be switched, which is how
        // the user gets to the request for an e-mail address.
        EXPECT_TRUE(row(*page, "News")->booleanSwitch()->isEnabled());
        EXPECT_FALSE(row(*page, "Level")->booleanSwitch()->isOn());
        EXPECT_FALSE(row(*page, "Level")->booleanSwitch()->isEnabled());
        EXPECT_TRUE(row(*page, "Plain")->booleanSwitch()->isOn()) << "read with the truth test of texts";
    }
}

// The cases share one account and one service, so their order matters: the first hides the
// location, the second shares it again, and every later case expects it still shared.
TEST_F(SettingsPagesTest, AFlippedSwitchIsSentAndChangesThisDevice)
{
    struct Case {
        const char* name;
        bool on;
        const char* id;
        int distanceUnit;       // afterwards
        const char* pushed;     // the class of the screen opened, or null
    };
    const Case cases[] = {
        {"Share My Location", false, "1", VRUserSettingDelegate::kDistanceUnitHidden, nullptr},
        {"Share My Location", true, "1", VRUserSettingDelegate::kDistanceUnitShared, nullptr},
        {"Show When I'm Online", false, "2", VRUserSettingDelegate::kDistanceUnitShared, nullptr},
        {"Post Achievements to Facebook", true, "3", VRUserSettingDelegate::kDistanceUnitShared, nullptr},
        {"Post Achievements to Twitter", true, "4", VRUserSettingDelegate::kDistanceUnitShared, "VRTwitterAccountLoginController"},
        {"VudaRovod Newsletter", true, "5", VRUserSettingDelegate::kDistanceUnitShared, nullptr},
    };
    // Facebook is linked, Twitter not: posting to Twitter opens its log-in to link it.
    VudaRovod::setLoggedInUserHasFbconnectCredential(true);
    // The reverse of what SetUp links. Facebook can therefore be switched on with no further
    // screen, while Twitter's change is sent and its log-in opens as well.
    VudaRovod::setLoggedInUserHasTwitterCredential(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pFrame->popToRootViewControllerAnimated(false);
        auto* page = settings();
        ASSERT_NE(page, nullptr);
        // Counted after the page has opened, so that the page's own reading of the settings isn't
        // among the requests compared below.
        const size_t before = m_server.requests().size();
        flip(*row(*page, c.name), c.on);
        settle();
        // This gathers every such POST of the test so far, the earlier cases' included, which is
        // why only the last one is compared.
        const std::vector<vrtest::ServiceFixture::Request> sent = requests("POST", "/users/@me/settings.xml");
        ASSERT_FALSE(sent.empty());
        // For the first case the parameters are id 1 and value 0: the setting goes by its id, not
        // its name, and the state as a digit.
        EXPECT_EQ(sentParams(sent.back()), (std::vector<std::pair<std::string, std::string>>{
                                               {"user_setting[id]", c.id}, {"user_setting[value]", c.on ? "1" : "0"}}));
        // Exactly one request is allowed per flip, so a second POST or a fresh reading of the
        // settings would fail here.
        EXPECT_EQ(requestLines(before), std::vector<std::string>{"POST /users/@me/settings.xml"});
        EXPECT_EQ(VudaRovod::userDistanceUnit(), c.distanceUnit);
        EXPECT_EQ(top()->classInfo().name(), c.pushed != nullptr ? c.pushed : "VRUserSettingController");
        EXPECT_EQ(shownAlert(), nullptr);
        // The page shows the service's new value next time.
        m_pFrame->popToRootViewControllerAnimated(false);
        // A new page shows what the service stored, not what the old switch held. The Twitter row
        // is on here although that network is still unlinked, unlike the newsletter, which shows
        // off without its credential.
        auto* again = settings();
        EXPECT_EQ(row(*again, c.name)->booleanSwitch()->isOn(), c.on);
    }
    // Checked after all the cases, so sharing has been on again since the second one and that
    // alone must not have brought a location back.
    EXPECT_FALSE(VudaRovod::getUserLocation().has_value()) << "a hidden location is forgotten";
}

// The change takes effect on the device as well as being sent, so a refusal has two things to
// undo: the switch and the distance unit. The loading screen must also be gone after a failure.
TEST_F(SettingsPagesTest, ARefusedChangeFlipsBackUndoesItsEffectHereAndSaysSo)
{
    auto* page = settings();
    ASSERT_NE(page, nullptr);
    answer("POST", "/users/@me/settings.xml", "", 500);
    VRUserSettingCell* location = row(*page, "Share My Location");
    flip(*location, false);
    settle();
    EXPECT_TRUE(location->booleanSwitch()->isOn()) << "back to what the service keeps";
    EXPECT_EQ(VudaRovod::userDistanceUnit(), VRUserSettingDelegate::kDistanceUnitShared) << "the location is shared again";
    AlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), VRUserSettingCell::kFailedTitle);
    EXPECT_EQ(alert->message(), VRUserSettingCell::kFailedMessage);
    EXPECT_EQ(m_pFrame->loadingController(), nullptr);
}

TEST_F(SettingsPagesTest, ARefusedChangeIsReportedOnceInTheOpenDashboard)
{
    openAsDashboard();
    auto* page = settings();
    ASSERT_NE(page, nullptr);
    // The row is looked up inside the lambda, so each call acts on the cell the page holds at that
    // moment. Since a refused flip goes back to on, turning it off is a real change again.
    expectEachRefusalReportedOnce(page, "/users/@me/settings.xml", [&] { flip(*row(*page, "Share My Location"), false); });
}

// Here the missing credential stops the change before anything is sent, whereas switching on
// Twitter posts the setting first and then opens its log-in. The switch goes back off, and the
// alert stands over the screen that asks for the credential.
TEST_F(SettingsPagesTest, TheNewsletterWithoutAnEmailCredentialAsksForOneAndSendsNothing)
{
    VudaRovod::setLoggedInUserHasHttpBasicCredential(false);
    auto* page = settings();
    ASSERT_NE(page, nullptr);
    const size_t before = m_server.requests().size();
    VRUserSettingCell* newsletter = row(*page, "VudaRovod Newsletter");
    flip(*newsletter, true);
    settle();
    EXPECT_TRUE(requestLines(before).empty()) << "the service keeps it off, as the switch shows";
    EXPECT_FALSE(newsletter->booleanSwitch()->isOn());
    EXPECT_EQ(top()->classInfo().name(), "VRHttpCredentialsCreateController");
    AlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), VRUserSettingDelegate::kEnableTitle);
    EXPECT_EQ(alert->message(), VRUserSettingDelegate::kEnableMessage);
}

// Each entry is reached through a tap on a fresh settings page. Two of them open the same class,
// so the title, the header and the button text are what tell whether the entry's action set the
// screen up for the right network.
TEST_F(SettingsPagesTest, TheEntriesOpenTheirScreensSetUpByTheirActions)
{
    struct Case {
        const char* entry;
        const char* opened;
        const char* title;
    };
    for (const Case& c : {Case{"Remove Twitter", "VRRemoveCredentialController", "Remove Twitter"},
                          Case{"Remove Facebook", "VRRemoveCredentialController", "Remove Facebook"},
                          Case{"Change Profile Picture", "VRSelectProfilePictureController", "Change Profile Picture"},
                          Case{"Remove Account From Device", "VRRemoveDeviceFromAccountController", "Remove Account"}}) {
        SCOPED_TRACE(c.entry);
        VudaRovod::setLoggedInUserHasHttpBasicCredential(true);
        m_pFrame->popToRootViewControllerAnimated(false);
        auto* page = settings();
        ASSERT_NE(page, nullptr);
        tapEntry(*page, c.entry);
        runUntilQuiet();
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->classInfo().name(), c.opened);
        EXPECT_EQ(top()->title(), c.title);
        // Only the screen for unlinking has these labels; the other cases skip the block.
        if (auto* remove = dynamic_cast<VRRemoveCredentialController*>(top())) {
            EXPECT_EQ(text(remove->headerTitle()), c.title);
            EXPECT_EQ(remove->submitButton()->titleForState(StateNormal), c.title);
        }
    }
    tapEntry(*settings(), "Secure Account");
    auto* secure = dynamic_cast<VRAccountSetupBaseController*>(top());
    ASSERT_NE(secure, nullptr);
    EXPECT_EQ(secure->classInfo().name(), "VRHttpCredentialsCreateController");
    EXPECT_TRUE(secure->addingAdditionalCredential()) << "added to this account, not a log-in";
}

// Tries both answers: Cancel has to clear the page's sheet and leave user 42 logged in, and only
// Logout may change the user.
TEST_F(SettingsPagesTest, LogoutAsksFirstThenLogsOut)
{
    auto* page = settings();
    ASSERT_NE(page, nullptr);
    std::vector<Button*> buttons;
    collectButtons(*page->tableHeaderView(), buttons);
    // The header must hold exactly one button, so that index 0 is certain to be Logout.
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->titleForState(StateNormal), "Logout");
    buttons[0]->sendActionsForControlEvents(TouchUpInside);
    settle();
    ASSERT_NE(page->logoutSheet(), nullptr);
    EXPECT_EQ(page->logoutSheet()->title(), VRUserSettingController::kLogoutQuestion);
    tapSheet(*page->logoutSheet(), "Cancel");
    EXPECT_EQ(page->logoutSheet(), nullptr);
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "42") << "still logged in";
    // The second time, the question is raised by calling the page's method directly, since the
    // first half has already shown that the button raises it.
    page->logout();
    settle();
    tapSheet(*page->logoutSheet(), "Logout");
    EXPECT_NE(VudaRovod::lastLoggedInUserId(), "42");
}

// Each case starts with both networks linked and a Twitter picture, so what is left at the end
// shows what was removed. With an e-mail credential the submit goes straight through; without one,
// a sheet decides.
TEST_F(SettingsPagesTest, UnlinkingANetworkRemovesItsCredentialAndThePictureItSupplied)
{
    struct Case {
        const char* setup;
        bool email;           // the account has an e-mail credential: no warning sheet
        const char* sheetTap; // without one: the sheet's button tapped
        bool removed;
    };
    for (const Case& c : {Case{"setupForTwitter", true, nullptr, true}, Case{"setupForTwitter", false, "Continue", true},
                          Case{"setupForTwitter", false, "Go Back", false}, Case{"setupForFacebook", true, nullptr, true}}) {
        SCOPED_TRACE(std::string(c.setup) + (c.email ? " email" : " no email") + (c.sheetTap ? c.sheetTap : ""));
        VudaRovod::setLoggedInUserHasHttpBasicCredential(c.email);
        VudaRovod::setLoggedInUserHasTwitterCredential(true);
        VudaRovod::setLoggedInUserHasFbconnectCredential(true);
        Ref<VRUser> local = VudaRovod::localUser();
        // The picture is Twitter's in the Facebook case too, which is how the test shows that
        // unlinking Facebook leaves it alone.
        local->changeProfilePictureUrl(std::string("http://pics/t.png"), false, true, false);  // the Twitter picture
        VudaRovod::setLocalUser(local.get());
        m_pFrame->popToRootViewControllerAnimated(false);
        auto* page = settings();
        // This reference keeps the controller alive for the rest of the case, even after it has
        // left the screen. It is loaded directly, without tapping an entry.
        Ref<ViewController> loaded = VRControllerLoader::load("RemoveCredential", nullptr);
        auto* remove = dynamic_cast<VRRemoveCredentialController*>(loaded.get());
        ASSERT_NE(remove, nullptr);
        // The setup action is run by name before the screen is shown; it decides which network the
        // warning names and which credential type is sent.
        remove->perform(c.setup);
        show(remove);
        EXPECT_EQ(text(remove->warningText()),
                  std::string("You are about to disconnect ") + remove->credentialSpokenName() + " from your account.");
        // Taken after the settings page has done its first reading, so the reading counted below
        // is the one made on the way back.
        const size_t before = m_server.requests().size();
        remove->submitButton()->sendActionsForControlEvents(TouchUpInside);
        settle();
        if (c.sheetTap != nullptr) {
            ASSERT_NE(remove->lastSheet(), nullptr);
            tapSheet(*remove->lastSheet(), c.sheetTap);
        }
        runUntilQuiet();
        const bool twitter = std::string(c.setup) == "setupForTwitter";
        const std::string type = twitter ? "TwitterCredential" : "FbconnectCredential";
        // Back on the settings, they are read again.
        if (c.removed) {
            // The settings page asks again once it shows, a turn after the removal's reply: wait for that request.
            runUntil([&] { return requestLines(before).size() >= 2; });
            runUntilQuiet();
            // The order matters: the removal comes first and the settings are read after it, so
            // the page shows the account as it is without the credential.
            ASSERT_EQ(requestLines(before), (std::vector<std::string>{"GET /users_credentials/remove.xml", "GET /users/@me/settings.xml"}));
            EXPECT_EQ(params(requests("GET", "/users_credentials/remove.xml").back())["credential_type"], type);
            EXPECT_EQ(twitter ? VudaRovod::loggedInUserHasTwitterCredential() : VudaRovod::loggedInUserHasFbconnectCredential(), false);
            // For Twitter the picture must be gone, for Facebook it must still be there.
            EXPECT_EQ(VudaRovod::localUser()->profilePictureUrl().has_value(), !twitter) << "only the supplying network's picture goes";
        } else {
            // Nothing removed; the settings page asks again once it shows, a turn later.
            runUntil([&] { return !requestLines(before).empty(); });
            runUntilQuiet();
            EXPECT_EQ(requestLines(before), std::vector<std::string>{"GET /users/@me/settings.xml"});
            // Checking Twitter alone is enough, because the only case that removes nothing is a
            // Twitter one.
            EXPECT_TRUE(VudaRovod::loggedInUserHasTwitterCredential());
        }
        EXPECT_EQ(top(), page) << "back on the settings";
    }
}

// Opens the screen twice. Without an e-mail credential the account can't be recovered, so a sheet
// is up as soon as the screen opens and Go Back returns to the settings. With one, the text
// changes and no sheet appears.
TEST_F(SettingsPagesTest, RemovingTheAccountFromTheDeviceWarnsWithoutAnEmailCredentialThenLogsOut)
{
    VudaRovod::setLoggedInUserHasHttpBasicCredential(false);
    auto* page = settings();
    auto* remove = open<VRRemoveDeviceFromAccountController>("RemoveDeviceFromAccount");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(text(remove->warningText()), VRRemoveDeviceFromAccountController::kUnrecoverable);
    ASSERT_NE(remove->lastSheet(), nullptr);
    EXPECT_EQ(remove->lastSheet()->title(), VRRemoveDeviceFromAccountController::kSheetWarning);
    tapSheet(*remove->lastSheet(), "Go Back");
    EXPECT_EQ(top(), page);

    VudaRovod::setLoggedInUserHasHttpBasicCredential(true);
    // The pointer is replaced by the newly opened screen; the first one was left through Go Back
    // and isn't used again.
    remove = open<VRRemoveDeviceFromAccountController>("RemoveDeviceFromAccount");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(text(remove->warningText()), VRRemoveDeviceFromAccountController::kRecoverable);
    EXPECT_EQ(remove->lastSheet(), nullptr);
    EXPECT_EQ(text(remove->titleLabel()), "Remove Account");
    const size_t before = m_server.requests().size();
    // Submits by calling the handler directly, with no sender.
    remove->onSubmitForm(nullptr);
    runUntilQuiet();
    // One request is all that may be sent, so the logout that follows adds none of its own.
    ASSERT_EQ(requestLines(before), std::vector<std::string>{"GET /users/remove_from_device.xml"});
    // Copied into a map so that it can be indexed: a missing parameter reads as an empty string
    // and fails the comparison.
    std::map<std::string, std::string> sent = params(requests("GET", "/users/remove_from_device.xml").back());
    EXPECT_EQ(sent["user_id"], "42");
    EXPECT_EQ(sent["udid"], DeviceIdentifier::current());
    EXPECT_NE(VudaRovod::lastLoggedInUserId(), "42") << "logged out";
}

// The controller is loaded but not put on the frame, so its appearance is triggered by hand; that
// is what makes the web view load. Exactly one page may be requested.
TEST_F(SettingsPagesTest, HelpIsTheServicesHelpPage)
{
    Ref<ViewController> loaded = VRControllerLoader::load("Help", nullptr);
    auto* help = dynamic_cast<VRHelpController*>(loaded.get());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getTitle(), "Help");
    help->viewWillAppear(false);
    auto* web = dynamic_cast<FakeWebView*>(help->webView());
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(web->loadedRequests().size(), 1u);
    EXPECT_NE(web->loadedRequests()[0].m_sUrl.find("help.iphone"), std::string::npos) << web->loadedRequests()[0].m_sUrl;
}

} // namespace
