// The friends list with its Friends and Pending tabs, swipe deletion and the Edit, Done and Add
// buttons; the user search with its search bar; the friend import's three paths and the empty
// list that invites an import, against the stand-in service.
#include "HubTestSupport.h"

#include "PageControllers/Profile/VRFindUserController.h"
#include "PageControllers/Profile/VRFriendsController.h"
#include "PageControllers/Profile/VRImportFriendsController.h"
#include "PageControllers/Profile/VRUserCell.h"

#include "Common/VRShowMessageAndReturnController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Credential/VRUsersCredential.h"
#include "TabBar/VRTabBarItem.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"

#include <gmock/gmock.h>

namespace {

using namespace platform;
using namespace platform::ui;
using namespace vrtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The names the user rows show, section by section.
std::vector<std::string> shownNames(VRTableSequenceControllerHelper& page)
{
    std::vector<std::string> names;
    TableView* table = page.tableView();
    for (int section = 0; table != nullptr && section < table->numberOfSections(); ++section)
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
            // A row has a cell only while it is on screen, so each is scrolled into view and laid
            // out before it is asked for. Rows of another class are skipped, and the table is left
            // at its last row.
            table->scrollToRow({section, row}, TableViewScrollPosition::Middle, false);
            page.view()->layoutIfNeeded();
            if (auto* cell = dynamic_cast<VRUserCell*>(table->cellForRow({section, row})))
                names.push_back(cell->nameLabel()->text());
        }
    return names;
}

// A name in place of the enum value makes a failed comparison readable, and "none" lets an absent
// button be checked the same way.
std::string systemItemOf(BarButtonItem* item)
{
    if (item == nullptr)
        return "none";
    switch (item->systemItem()) {
    case BarButtonSystemItem::Add:
        return "Add";
    case BarButtonSystemItem::Edit:
        return "Edit";
    case BarButtonSystemItem::Done:
        return "Done";
    default:
        return "other";
    }
}

// Opens the list for a player and works its tabs. The helpers that cause a request count those to
// the list's path first and then wait for one more, as the server keeps the requests of earlier
// pages. Ids 101 to 104 are Ann, Bo, Cid and Dag; 42 is the local player, Aster.
class FriendsTest : public HubTest {
protected:
    // The page belongs to the navigation stack, so the reference is good until the case pops it.
    VRFriendsController& friendsOf(const Ref<VRUser>& shown)
    {
        const size_t before = requestsTo("/users.xml").size();
        auto* page = dynamic_cast<VRFriendsController*>(pushInContextOf("Friends", shown.get()));
        EXPECT_NE(page, nullptr);
        waitForLoad(*page, "/users.xml", before);
        return *page;
    }
    // Reloads after the tab's action, waiting for the reply.
    void select(VRFriendsController& page, bool pending)
    {
        const size_t before = requestsTo("/users.xml").size();
        if (pending)
            page.onFollowersSelected();
        else
            page.onFollowingSelected();
        // Both halves are needed: isLoading may still be false before the request goes out, and
        // the request is counted before its reply has been dealt with.
        runUntil([&] { return requestsTo("/users.xml").size() > before && !isLoading(); });
    }
    std::vector<std::string> emptyTexts(VRFriendsController& page)
    {
        ViewController* empty = page.emptyTableController();
        return empty != nullptr ? labelTexts(*empty->view()) : std::vector<std::string>{"(no empty page)"};
    }
};

// Opens the list twice, with one friend and with three. Both times the page may send a single
// request, and the friends must stand in the order of their names: 104, 102 and 101 come out as
// Ann, Bo and Dag.
TEST_F(FriendsTest, TheLocalPlayersFriendsAreListedByNameUnderTheTwoTabs)
{
    struct Case {
        const char* friends;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"[\"101\"]", {"Ann"}},
        {"[\"104\", \"102\", \"101\"]", {"Ann", "Bo", "Dag"}},
    };
    for (const Case& c : cases) {
        world(std::string("\"friends\": {\"42\": ") + c.friends + "}");
        const size_t before = m_server.requests().size();
        VRFriendsController& page = friendsOf(m_pLocal);
        EXPECT_EQ(page.title(), "My Friends");
        EXPECT_EQ(shownNames(page), c.names);
        EXPECT_EQ(page.friendCount(), static_cast<int>(c.names.size()));
        const std::vector<ServiceFixture::Request> asked = m_server.requests();
        ASSERT_EQ(asked.size(), before + 1);
        EXPECT_EQ(asked.back().m_sPath, "/users.xml");
        EXPECT_EQ(paramOf(asked.back(), "scope"), "people-of-interest");
        EXPECT_EQ(paramOf(asked.back(), "user_id"), "42");
        EXPECT_EQ(paramOf(asked.back(), "full_alphabetical_list"), "1");
        auto* header = dynamic_cast<VRFriendsHeaderController*>(page.tableHeaderController());
        ASSERT_NE(header, nullptr) << "FriendsHeader";
        EXPECT_TRUE(header->isForLocalUser());
        ASSERT_EQ(header->tabBar()->items().size(), 2u);
        EXPECT_EQ(header->tabBar()->items()[0]->name(), "Friends");
        EXPECT_EQ(header->tabBar()->items()[1]->name(), "Pending");
        EXPECT_EQ(systemItemOf(page.navigationItem().rightBarButtonItem()), "Add");
        EXPECT_TRUE(page.allowEditing());
        m_pNav->popViewControllerAnimated(false);
        settle();
    }
}

// Three kinds of empty list. The local player without friends gets the import page in place of a
// plain text, the pending tab a text of its own, and another player's list a text with no tabs, no
// button and no editing.
TEST_F(FriendsTest, NoFriendsShowsTheImportPageAndAnotherPlayersEmptyListsTheirTexts)
{
    world("\"friends\": {}");
    VRFriendsController& mine = friendsOf(m_pLocal);
    ASSERT_NE(mine.emptyTableController(), nullptr);
    EXPECT_EQ(mine.emptyTableController()->classInfo().name(), "VRImportFriendsController");
    EXPECT_TRUE(mine.alwaysRefresh());
    auto* import = dynamic_cast<VRImportFriendsController*>(mine.emptyTableController());
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->importer()->controller(), &mine) << "the import reports to the list";
    select(mine, true);
    EXPECT_THAT(emptyTexts(mine), ::testing::Contains(VRFriendsController::kNoPending));
    EXPECT_EQ(systemItemOf(mine.navigationItem().rightBarButtonItem()), "none");
    m_pNav->popViewControllerAnimated(false);

    const Ref<VRUser> ann = user("101", "Ann");
    VRFriendsController& hers = friendsOf(ann);
    EXPECT_EQ(hers.title(), "Friends");
    EXPECT_EQ(hers.tableHeaderController(), nullptr) << "no tabs on another player's list";
    EXPECT_FALSE(hers.allowEditing());
    EXPECT_THAT(emptyTexts(hers), ::testing::Contains(VRFriendsController::kOtherHasNoFriends));
    EXPECT_EQ(systemItemOf(hers.navigationItem().rightBarButtonItem()), "none");
    EXPECT_EQ(hers.getNoDataFoundMessage(), "This user has not added any VudaRovod friends yet.");
}

// Pending are those who follow Aster and aren't followed back. Four follow and Bo is followed,
// which leaves Ann, Cid and Dag: two on the first page and one on the second.
TEST_F(FriendsTest, ThePendingTabPagesThroughRequestsAndKeepsTheCountAndTheEditButton)
{
    // Ann, Bo and Cid follow Aster; Aster follows Bo: Ann and Cid wait, two to a page... and Dag.
    world("\"friends\": {\"42\": [\"102\"], \"101\": [\"42\"], \"102\": [\"42\"], \"103\": [\"42\"], \"104\": [\"42\"]},"
          " \"per_page\": 2");
    // The count belongs to the app and not to the page, so it outlives a case and is set before
    // the page can change it.
    VudaRovod::setPendingFriendsCount(0);
    VRFriendsController& page = friendsOf(m_pLocal);
    select(page, true);
    EXPECT_EQ(page.curTabType(), VRFriendsController::kPendingTab);
    const ServiceFixture::Request asked = requestsTo("/users.xml").back();
    EXPECT_EQ(paramOf(asked, "scope"), "followers");
    EXPECT_EQ(paramOf(asked, "im-not-following"), "1");
    EXPECT_EQ(paramOf(asked, "page"), "1");
    EXPECT_EQ(shownNames(page), (std::vector<std::string>{"Ann", "Cid"}));
    // The count is already 3 while two rows show, and the tab's badge must agree with it.
    EXPECT_EQ(VudaRovod::pendingFriendsCount(), 3u) << "from the reply's total";
    auto* header = dynamic_cast<VRFriendsHeaderController*>(page.tableHeaderController());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->tabBar()->items()[1]->badgeView()->value(), 3);
    EXPECT_EQ(systemItemOf(page.navigationItem().rightBarButtonItem()), "Edit");

    page.doLoadMoreOnSuccess(VRDelegate(), VRDelegate());
    runUntil([&] { return !page.isLoadingNextPage(); });
    EXPECT_EQ(shownNames(page), (std::vector<std::string>{"Ann", "Cid", "Dag"}));
    EXPECT_EQ(paramOf(requestsTo("/users.xml").back(), "page"), "2");

    // Edit and Done.
    page._toggleEditing();
    EXPECT_TRUE(page.isEditingList());
    EXPECT_EQ(systemItemOf(page.navigationItem().rightBarButtonItem()), "Done");
    page._toggleEditing();
    EXPECT_FALSE(page.isEditingList());
    EXPECT_EQ(systemItemOf(page.navigationItem().rightBarButtonItem()), "Edit");
}

// Removes Bo and watches three things: a single DELETE goes out ahead of other requests, the row
// goes, and the pending count rises from 0 to 1.
TEST_F(FriendsTest, SwipingAFriendAwayStopsFollowingHimOnce)
{
    world("\"friends\": {\"42\": [\"101\", \"102\"], \"102\": [\"42\"]}");
    VudaRovod::setPendingFriendsCount(0);
    VRFriendsController& page = friendsOf(m_pLocal);
    ASSERT_EQ(shownNames(page), (std::vector<std::string>{"Ann", "Bo"}));
    page._toggleEditing();
    const size_t before = m_server.requests().size();
    // Bo follows Aster back: once unfollowed he is a pending request again.
    page.commitEditingStyle(*page.tableView(), TableViewCellEditingStyle::Delete, {0, 1});
    // Waits for the request, the end of loading and the sections to be there. The names are polled
    // after that, since the row may go a little later.
    runUntil([&] { return requestsTo("/users/102/following.xml").size() == 1 && !isLoading() && page.hasSections(); });
    runUntil([&] { return shownNames(page).size() == 1; });
    const std::vector<std::string> sent = requestLines(before);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "DELETE /users/102/following.xml");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "DELETE /users/102/following.xml"), 1);
    // Reads "-" here for a friend taken off the list; a refused pending request gives "yes" in the
    // next case.
    EXPECT_EQ(paramOf(requestsTo("/users/102/following.xml")[0], "follower"), "-");
    EXPECT_EQ(VudaRovod::pendingFriendsCount(), 1u);
    EXPECT_EQ(shownNames(page), (std::vector<std::string>{"Ann"}));
}

// Cid follows Aster and Aster follows nobody. With the last request refused both lists are empty,
// so the page leaves the pending tab, ends editing by itself and shows the import page.
TEST_F(FriendsTest, RefusingTheLastPendingRequestWithoutFriendsGoesBackToTheFriendsTab)
{
    world("\"friends\": {\"103\": [\"42\"]}");
    VudaRovod::setPendingFriendsCount(1);
    VRFriendsController& page = friendsOf(m_pLocal);
    EXPECT_EQ(page.friendCount(), 0);
    select(page, true);
    ASSERT_EQ(shownNames(page), (std::vector<std::string>{"Cid"}));
    page._toggleEditing();
    const size_t before = m_server.requests().size();
    page.commitEditingStyle(*page.tableView(), TableViewCellEditingStyle::Delete, {0, 0});
    runUntil([&] { return requestsTo("/users/103/following.xml").size() == 1 && !isLoading(); });
    runUntil([&] { return page.curTabType() == VRFriendsController::kFriendsTab && page.emptyTableController() != nullptr; });
    const std::vector<std::string> sent = requestLines(before);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "DELETE /users/103/following.xml"), 1);
    EXPECT_EQ(paramOf(requestsTo("/users/103/following.xml")[0], "follower"), "yes");
    EXPECT_EQ(VudaRovod::pendingFriendsCount(), 0u);
    EXPECT_FALSE(page.isEditingList());
    EXPECT_EQ(page.emptyTableController()->classInfo().name(), "VRImportFriendsController");
}

// The service answers the DELETE with a 500 and keeps Ann. The page must ask for the list again
// and show her, and must not send the DELETE a second time.
TEST_F(FriendsTest, AFailedRemovalReloadsTheList)
{
    world("\"friends\": {\"42\": [\"101\"]}");
    route("DELETE", "/users/101/following.xml", 500, "no");
    VRFriendsController& page = friendsOf(m_pLocal);
    const size_t lists = requestsTo("/users.xml").size();
    page.commitEditingStyle(*page.tableView(), TableViewCellEditingStyle::Delete, {0, 0});
    runUntil([&] { return requestsTo("/users.xml").size() > lists && !isLoading(); });
    EXPECT_EQ(requestsTo("/users/101/following.xml").size(), 1u);
    EXPECT_EQ(shownNames(page), (std::vector<std::string>{"Ann"}));
}

TEST_F(FriendsTest, TheAddButtonOpensTheImportPageAndTheListReloadsOnReturn)
{
    world("\"friends\": {\"42\": [\"101\"]}");
    VRFriendsController& page = friendsOf(m_pLocal);
    page.findFriendsPressed();
    settle();
    EXPECT_EQ(top()->classInfo().name(), "VRImportFriendsController");
    // Opening the import page marks the list for a reload, and coming back sends the request and
    // drops the mark. The mark is needed because a list with friends has alwaysRefresh off, unlike
    // the empty one.
    EXPECT_TRUE(page.refreshOnNextDidAppear());
    const size_t lists = requestsTo("/users.xml").size();
    m_pNav->popViewControllerAnimated(false);
    runUntil([&] { return requestsTo("/users.xml").size() > lists && !isLoading(); });
    EXPECT_FALSE(page.refreshOnNextDidAppear());
    EXPECT_FALSE(page.alwaysRefresh());
}

// The user search.
TEST_F(FriendsTest, TheSearchSendsNothingBeforeTheSearchKeyThenListsTheMatches)
{
    auto* page = dynamic_cast<VRFindUserController*>(show("FindUser"));
    ASSERT_NE(page, nullptr);
    // Time for an early request to reach the server; without it the empty list of requests below
    // would prove little.
    runBriefly();
    settle();
    EXPECT_THAT(requestsTo("/users.xml"), IsEmpty());
    EXPECT_THAT(labelTexts(*page->view()), ::testing::Contains("Search for friends by their VudaRovod name."));
    auto* header = dynamic_cast<VRFindUserHeaderController*>(page->tableHeaderController());
    ASSERT_NE(header, nullptr) << "FindUserHeader";
    ASSERT_NE(header->searchBar(), nullptr);
    struct Case {
        const char* typed;
        std::vector<std::string> names;
    };
    // The match is anywhere in the name and ignores case: "a" finds Ann, Aster and Dag but neither
    // Bo nor Cid, and "BO" finds Bo. The name itself goes out as typed.
    const Case cases[] = {{"a", {"Ann", "Aster", "Dag"}}, {"BO", {"Bo"}}, {"zz", {}}};
    for (const Case& c : cases) {
        const size_t before = requestsTo("/users.xml").size();
        header->searchBar()->setText(c.typed);
        header->searchBar()->pressSearchButton();
        waitForLoad(*page, "/users.xml", before);
        const ServiceFixture::Request asked = requestsTo("/users.xml").back();
        EXPECT_EQ(paramOf(asked, "name"), c.typed);
        EXPECT_EQ(paramOf(asked, "page"), "1");
        EXPECT_EQ(page->currentName(), std::string(c.typed));
        EXPECT_EQ(shownNames(*page), c.names) << c.typed;
        if (c.names.empty()) {
            EXPECT_THAT(labelTexts(*page->emptyTableController()->view()), ::testing::Contains("No user with that name was found."));
        }
    }
}

// The friend import. The networks' login pages are stand-ins here, found under a prefix of
// their own.
class StandInLoginPage : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    // Set by the action registered below, so a case can see that the importer told the page it is
    // adding a credential.
    bool m_bAdding = false;
};

// Registers the class by name at run time, as the loader finds controllers by name and not through
// the C++ type. The name is the override prefix "HubStandIn" with "TwitterAccountLoginController"
// after it. defineClassOnce lets the SetUp of each import case call this again.
const ClassInfo& StandInLoginPage::staticClass()
{
    return defineClassOnce<StandInLoginPage, ViewController>(
        "HubStandInTwitterAccountLoginController", [](ClassInfo& cls) {
            cls.addAction(Selector::named("setAddingAdditionalCredential:"), [](Object& self, Object* value, Object*) {
                // A null value or one that isn't a Number fails the cast and counts as false; a
                // Number counts as true unless it is 0.
                const auto* number = dynamic_cast<const Number*>(value);
                static_cast<StandInLoginPage&>(self).m_bAdding = number != nullptr && number->integerValue() != 0;
                return Ref<Object>();
            });
        });
}

class ImportTest : public HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // The class must be registered before the loader is asked for it, and the overrides set
        // before an import opens a login page. MyVarod goes on the stack first, as the page a
        // finished import returns to.
        StandInLoginPage::staticClass();
        VRControllerLoader::setOverrideClassNamePrefix(std::string("HubStandIn"));
        VRControllerLoader::setOverrideAssetFileSuffix(std::string("HubStandIn"));
        show("MyVarod");
        m_pImport = dynamic_cast<VRImportFriendsController*>(pushInContextOf("ImportFriends", m_pLocal.get()));
        ASSERT_NE(m_pImport, nullptr);
        // Taken last, so requests sent while the pages opened stay out of the lists the cases
        // compare.
        m_nBefore = m_server.requests().size();
    }
    void TearDown() override
    {
        // The overrides are the loader's static state. Left set, they would make later cases look
        // for names with the prefix.
        VRControllerLoader::setOverrideClassNamePrefix(std::nullopt);
        VRControllerLoader::setOverrideAssetFileSuffix(std::nullopt);
        HubTest::TearDown();
    }
    // The screen on top is looked at again after the wait, so the caller gets null if it isn't a
    // message.
    VRShowMessageAndReturnController* waitForMessage()
    {
        runUntil([&] { return dynamic_cast<VRShowMessageAndReturnController*>(top()) != nullptr && !isLoading(); });
        return dynamic_cast<VRShowMessageAndReturnController*>(top());
    }

    VRImportFriendsController* m_pImport = nullptr;
    size_t m_nBefore = 0;
};

TEST_F(ImportTest, ALinkedNetworkImportsAndSaysSo)
{
    EXPECT_THAT(buttonTitles(*m_pImport->view()), ElementsAre("Import from Facebook", "Import from Twitter", "Search by Name"));
    m_pImport->onImportFromFacebook();
    EXPECT_TRUE(isLoading());
    VRShowMessageAndReturnController* message = waitForMessage();
    ASSERT_NE(message, nullptr);
    // The linked networks are asked for first, and the import follows since Facebook is among
    // them. The check is exact in order and number.
    EXPECT_THAT(requestLines(m_nBefore), ElementsAre("GET /users_credentials", "GET /users_credentials/import_friends"));
    EXPECT_EQ(paramOf(requestsTo("/users_credentials")[0], "only_include_linked_credentials"), "1");
    EXPECT_EQ(paramOf(requestsTo("/users_credentials/import_friends")[0], "credential_name"), "fbconnect");
    EXPECT_EQ(message->title(), "Finding Friends");
    EXPECT_EQ(message->messageTitleLabel()->text(), "Find Friends");
    EXPECT_EQ(message->messageLabel()->text(),
              "Allow some time for us to find your Facebook friends with VudaRovod. Any matches will appear in the friends tab.");
    EXPECT_EQ(message->continueButton()->currentTitle(), "OK");
    // Continuing goes back below the import page.
    EXPECT_EQ(message->controllerToPopTo(), m_pNav->viewControllers()[0].get());
}

TEST_F(ImportTest, ANetworkNotLinkedOpensItsLoginPageAndImportsNothing)
{
    m_pImport->onImportFromTwitter();
    runUntil([&] { return dynamic_cast<StandInLoginPage*>(top()) != nullptr && !isLoading(); });
    auto* login = dynamic_cast<StandInLoginPage*>(top());
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->m_bAdding);
    // The login page is already up; this gives an import sent in spite of it time to appear in the
    // list.
    runBriefly();
    EXPECT_THAT(requestLines(m_nBefore), ElementsAre("GET /users_credentials"));
}

// Three imports. The first gets its credentials but fails at the import, the second fails at the
// credentials, and the third loses its screen before the reply. The two failures show the error
// page; the third must leave the stack alone.
TEST_F(ImportTest, AFailedCredentialListOrImportSaysTheErrorAndAGoneScreenHearsNothing)
{
    route("GET", "/users_credentials/import_friends", 500, "no");
    m_pImport->onImportFromFacebook();
    VRShowMessageAndReturnController* message = waitForMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->title(), "Error");
    EXPECT_EQ(message->messageLabel()->text(), "An error occured when trying to import your friends. Please try again later.");
    m_pNav->popViewControllerAnimated(false);
    settle();

    route("GET", "/users_credentials", 500, "no");
    const size_t pages = m_pNav->viewControllers().size();
    m_pImport->onImportFromFacebook();
    waitForMessage();
    EXPECT_EQ(m_pNav->viewControllers().size(), pages + 1);
    EXPECT_EQ(top()->title(), "Error");
    m_pNav->popViewControllerAnimated(false);
    settle();

    // The screen gone, a late reply does nothing.
    const Ref<VRFriendImporter> importer(m_pImport->importer());
    importer->importFromFacebook();
    // Called by hand while the request is under way, as if the screen had just gone. The Ref above
    // holds the importer, so it is still there when the reply comes.
    importer->controllerDealloced();
    // The first two imports asked for the credentials once each, so the third request is this
    // one's. Its route still answers 500, which would push an error page if the importer still
    // reported.
    runUntil([&] { return requestsTo("/users_credentials").size() == 3; });
    runBriefly();
    settle();
    EXPECT_EQ(m_pNav->viewControllers().size(), pages);
}

TEST_F(ImportTest, SearchByNameOpensTheUserSearch)
{
    m_pImport->onFindByName();
    settle();
    EXPECT_EQ(top()->classInfo().name(), "VRFindUserController");
    EXPECT_EQ(top()->title(), "Find User");
}

// The empty list that invites an import.
TEST_F(HubTest, TheInvitationNamesTheNetworksNotLinked)
{
    struct Case {
        std::vector<std::string> types;
        std::optional<std::string> notice;
        const char* text;
    };
    // The wording follows the number of networks: none gives "your social networks", one its name,
    // two are joined with "or", three with commas and a last "or". A type listed twice is named
    // twice. A notice goes in front, followed by a space.
    const Case cases[] = {
        {{}, std::nullopt,
         "Import your friends from your social networks to see what VudaRovod games they're playing, compare progress, and more."},
        {{"twitter"}, std::nullopt,
         "Import your friends from Twitter to see what VudaRovod games they're playing, compare progress, and more."},
        {{"fbconnect", "twitter"}, std::string("Nobody yet."),
         "Nobody yet. Import your friends from Facebook or Twitter to see what VudaRovod games they're playing, compare progress, "
         "and more."},
        {{"fbconnect", "twitter", "fbconnect"}, std::nullopt,
         "Import your friends from Facebook, Twitter, or Facebook to see what VudaRovod games they're playing, compare progress, "
         "and more."},
    };
    for (const Case& c : cases) {
        Ref<ViewController> loaded = VRControllerLoader::load("FullscreenImportFriendsMessage", nullptr);
        auto* message = dynamic_cast<VRFullScreenImportFriendsMessage*>(loaded.get());
        ASSERT_NE(message, nullptr);
        const Ref<Array> list = Array::make();
        for (const std::string& type : c.types) {
            Ref<VRUsersCredential> credential = makeRef<VRUsersCredential>();
            credential->m_sCredentialType = type;
            list->add(credential);
        }
        // The string made for the notice is a temporary that lives to the end of this whole call.
        // Without a notice the action gets null.
        message->perform("setMissingCredentials:withNotice:", list.get(), c.notice ? String::make(*c.notice).get() : nullptr);
        ASSERT_NE(message->messageLabel(), nullptr);
        EXPECT_EQ(message->messageLabel()->text(), c.text);
    }
    // Its button opens the import page on the owner's navigation.
    show("MyVarod");
    Ref<ViewController> loaded = VRControllerLoader::load("FullscreenImportFriendsMessage", nullptr);
    // The message was loaded but not pushed, so the owner must be set before the button is
    // pressed: the import page goes onto the owner's navigation.
    loaded->perform("setOwner:", top());
    loaded->perform("onImportFriendsPressed");
    settle();
    EXPECT_EQ(top()->classInfo().name(), "VRImportFriendsController");
}

} // namespace
