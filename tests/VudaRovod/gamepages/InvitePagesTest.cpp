// The invitation pages against the stand-in service: choosing friends (the header from the
// definition, the check boxes, "Invite" refused with none chosen), the message (the suggested
// one kept until the player writes their own), sending to one friend and to several (the typed
// message and the receivers in the request, "Invitation Sent" or "Invitations Sent", OK leaving
// the flow), a refused or impossible send, and the received invitations: their rows, the unread
// count, Edit, and an ignore the service refuses reported; one invitation's web page (on the
// web view's twin) and its "ignoreInvite" action, refused and then granted.
#include "GamePagesTestSupport.h"

#include "PageControllers/Invite/VRInvitationsController.h"
#include "PageControllers/Invite/VRInviteCompleteController.h"
#include "PageControllers/Invite/VRInviteFriendsController.h"
#include "PageControllers/Invite/VRInviteNotificationController.h"
#include "PageControllers/Invite/VRSelectFriendsToInviteController.h"
#include "PageControllers/Invite/VRViewInviteController.h"
#include "PageControllers/Profile/VRUserCell.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"
#include "Invite/VRInviteService.h"
#include "Session/VRByName.h"
#include "USer/VRUser.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"
#include "ui/web/FakeWebView.h"

#include <algorithm>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::xmlUser;

// A root page the invitation flow starts from.
class StartPage : public ViewController {
public:
    StartPage() { setTitle("Start"); }
};

// Tests compare page texts with these values: the incentive appears in the selection page's header
// and the suggested message in the compose page's text view. Change them together with the
// expectations.
const std::string kDefinition =
    "<invite_definition><id>primary</id><client_application_name>Ravelmoor</client_application_name>"
    "<client_application_id>77</client_application_id><sender_incentive_text>Invite 3 friends for a bonus tower</sender_incentive_text>"
    "<suggested_sender_message>Join me in Ravelmoor</suggested_sender_message></invite_definition>";

// Sender and game are the same for each invitation, so rows differ by message and state alone. The
// message goes in unescaped and must be valid XML text.
std::string invite(const std::string& id, const std::string& state, const std::string& message)
{
    return "<invite><id>" + id + "</id><sender><id>77</id><name>Bryn</name></sender>"
           "<client_application_name>Skerry</client_application_name><user_message>" + message + "</user_message><state>" + state +
           "</state></invite>";
}

class InvitePagesTest : public vrtest::GamePagesTest {
protected:
    void SetUp() override
    {
        // The base SetUp resets the server, so routes set before this call would be lost.
        vrtest::GamePagesTest::SetUp();
        answer("GET", "/invite_definitions/primary", kDefinition);
        answer("GET", "/invites/new/invitable_friends", xmlUser("77", "Bryn") + xmlUser("78", "Cid"));
    }
    // The selection page over a start page, loaded.
    VRSelectFriendsToInviteController* openSelection()
    {
        // The start page goes below the selection page, so that a test can see where the flow
        // returns to when it ends.
        show(m_pStart.get());
        Ref<VRSelectFriendsToInviteController> page = VRSelectFriendsToInviteController::inviteController();
        EXPECT_TRUE(page);
        show(page.get());
        // Sections alone are not enough: the definition, the follow check and the friends are
        // separate requests, so the wait also covers downloads still on their way.
        runUntil([&] { return page->hasSections() && !page->anyDownloadOutstanding(); });
        // The local reference ends here. The returned pointer stays good because the frame's stack
        // holds the page, and so until the page is popped.
        return page.get();
    }
    bool checkedAt(VRSelectFriendsToInviteController& page, int row)
    {
        // at() throws for a row that does not exist, which GoogleTest reports as a failure instead
        // of reading past the end.
        TableViewCell* cell = cells(page).at(static_cast<size_t>(row));
        // The state is asked for by action name, so the cell's C++ type does not matter here.
        // Without a cell, or with an answer that is not a Number, the row counts as unchecked.
        const Ref<Object> value = cell != nullptr ? cell->perform("checked") : nullptr;
        const auto* number = dynamic_cast<const Number*>(value.get());
        return number != nullptr && number->boolValue();
    }
    // Chooses the rows, presses "Invite", and answers the compose page.
    VRInviteFriendsController* compose(VRSelectFriendsToInviteController& page, const std::vector<int>& rows)
    {
        // A tap toggles a row, so the rows must be unchecked beforehand. The order of the taps
        // matters as well: the request lists the receivers in the order they were chosen.
        for (int row : rows)
            page.didSelectRow(*page.tableView(), {0, row});
        page.navigationItem().rightBarButtonItem()->activate();
        settle();
        auto* composing = topAs<VRInviteFriendsController>();
        EXPECT_NE(composing, nullptr);
        // After a failed expectation the function still returns, with null, so each caller asserts
        // the result before using it.
        if (composing != nullptr)
            runUntil([&] { return composing->hasSections(); });
        return composing;
    }

    // The fixture holds its own reference, so the start page outlives its time on the stack and
    // can be compared with top() after the flow has ended.
    Ref<StartPage> m_pStart = makeRef<StartPage>();
};

// The invitation's icon as both pages wire it: unframed, at its size, the default invite picture
// until its own loads, inside its frame's picture stretched around it.
void expectInviteIcon(const VRImageView* icon, const ImageView* frame)
{
    // The assertions here leave this helper alone, and the calling test goes on after a failure.
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->unframed());
    EXPECT_FALSE(icon->shouldScaleImageToFillRect());
    ASSERT_NE(icon->defaultImage(), nullptr);
    // The sizes are compared, not the pointers, so the check does not depend on the loader handing
    // out the same image object twice.
    EXPECT_EQ(icon->defaultImage()->size(), VRImageLoader::loadImage("VRDefaultInviteIcon.png")->size());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->image(), nullptr);
    // The caps are the left and top edges that keep their size when the picture is stretched; with
    // other values the border would stretch along with the middle.
    EXPECT_EQ(frame->image()->leftCapWidth(), 21);
    EXPECT_EQ(frame->image()->topCapHeight(), 19);
}

TEST_F(InvitePagesTest, TheSelectionPageShowsTheDefinitionAndTheFriendsAndRefusesToGoOnWithNoneChosen)
{
    VRSelectFriendsToInviteController* page = openSelection();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Invite Friends");
    // The definition and the follow check go together (they may arrive in either order); the
    // friends are asked for once the follow check answered.
    std::vector<std::string> asked = requestLines();
    // The count is asserted before the third entry is read. That entry has a fixed place; it is
    // then taken off and the other two are sorted, so either order of arrival passes.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], "GET /invites/new/invitable_friends");
    asked.pop_back();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"GET /invite_definitions/primary", "GET /users.xml"}));
    // A missing parameter would come back from the map as "" and fail the comparison, so no
    // separate check for its presence is needed.
    EXPECT_EQ(params(requests("GET", "/invites/new/invitable_friends")[0])["page"], "1");
    ASSERT_NE(page->header(), nullptr);
    EXPECT_EQ(page->header()->enticeLabel()->text(), "Invite 3 friends for a bonus tower");
    expectInviteIcon(page->header()->inviteIcon(), page->header()->inviteIconFrame());
    ASSERT_EQ(page->sections()->size(), 1u);
    EXPECT_EQ(page->sections()->front()->title(), "Friends To Invite");
    // The number of rows is asserted first because the lines below reach into the list by index.
    ASSERT_EQ(cells(*page).size(), 2u);
    // The dashboard's own check-box row, showing the friend's name.
    const auto* row = dynamic_cast<VRSelectableUserCell*>(cells(*page).at(0));
    ASSERT_NE(row, nullptr) << cells(*page).at(0)->classInfo().name();
    ASSERT_NE(row->nameLabel(), nullptr);
    EXPECT_EQ(row->nameLabel()->text(), "Bryn");
    EXPECT_FALSE(checkedAt(*page, 0));

    // Nothing chosen: the alert, and nothing pushed.
    BarButtonItem* invite = page->navigationItem().rightBarButtonItem();
    ASSERT_NE(invite, nullptr);
    EXPECT_EQ(invite->title(), "Invite");
    // No row has been tapped yet, so this press takes the refusing path. The same button with a
    // row chosen leads to the compose page, as compose() uses it.
    invite->activate();
    settle();
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->title(), "No Friends Selected");
    EXPECT_EQ(shownAlert()->message(), "You must select at least one friend to invite.");
    EXPECT_EQ(shownAlert()->buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(top(), page);
    dismissAlerts();

    // A tap checks a row, a second unchecks it.
    page->didSelectRow(*page->tableView(), {0, 1});
    // The check box and the list of chosen users are read separately, as one could change without
    // the other. Row 1 is Cid, hence the id 78.
    EXPECT_TRUE(checkedAt(*page, 1));
    ASSERT_EQ(page->selectedUsers().size(), 1u);
    EXPECT_EQ(page->selectedUsers()[0]->resourceId(), "78");
    page->didSelectRow(*page->tableView(), {0, 1});
    EXPECT_FALSE(checkedAt(*page, 1));
    EXPECT_TRUE(page->selectedUsers().empty());
}

TEST_F(InvitePagesTest, WithNoFriendsToInviteTheImportMessageShowsTellingFollowersTheyAllPlay)
{
    // This is the wording expected while the player follows nobody; the other case expects a text
    // that carries the running game's name.
    const std::string fileText =
        "You have no friends to invite yet. Import them from Facebook or Twitter, or find them by their VudaRovod name.";
    struct Case {
        bool following;
        std::string text;
    };
    for (const Case& c : {Case{false, fileText},
                          Case{true, "All of your friends have Ravelmoor. You can make more friends by importing them from Facebook "
                                     "or Twitter or find friends by their VudaRovod name."}}) {
        SCOPED_TRACE(c.following);
        answer("GET", "/invites/new/invitable_friends", "");
        // Both cases offer no friends to invite. They differ in the follow check alone: an empty
        // user list against one holding Ann. These routes take the place of the ones from SetUp.
        answer("GET", "/users.xml", c.following ? xmlUser("101", "Ann") : "");
        m_pFrame->popToRootViewControllerAnimated(false);
        show(m_pStart.get());
        Ref<VRSelectFriendsToInviteController> page = VRSelectFriendsToInviteController::inviteController();
        show(page.get());
        // The wait includes the outstanding downloads because both the message and
        // followingAnyone() depend on the follow check's reply, not just on the empty page being
        // there.
        runUntil([&] { return page->emptyTableController() != nullptr && !page->anyDownloadOutstanding(); });
        EXPECT_EQ(page->followingAnyone(), c.following);
        ViewController* empty = page->emptyTableController();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->classInfo().name(), "VRFullScreenImportFriendsMessage");
        // The label is found by its tag, because the empty page is known here as a plain
        // ViewController with no accessor for it.
        auto* message = dynamic_cast<Label*>(empty->view()->viewWithTag(VRSelectFriendsToInviteController::kImportMessageTag));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), c.text);
    }
}

// Each round walks the whole flow: choose, compose, send, confirm, return. The two rounds cover
// the singular and the plural wording.
TEST_F(InvitePagesTest, InvitingOneOrSeveralFriendsSendsTheTypedMessageAndEndsWhereTheFlowBegan)
{
    struct Case {
        std::vector<int> rows;
        std::vector<std::string> receivers;
        const char* title;
        const char* message;
    };
    // The second case taps row 1 before row 0, so the receivers must be 78 then 77. With the rows
    // in list order, a request that ignored the order of choosing would pass too.
    for (const Case& c : {Case{{0}, {"77"}, "Invitation Sent", "Your invitation was sent!"},
                          Case{{1, 0}, {"78", "77"}, "Invitations Sent", "Your invitations were sent!"}}) {
        SCOPED_TRACE(c.title);
        m_pFrame->popToRootViewControllerAnimated(false);
        // The reset clears the first round's requests, so that exactly one POST can be expected
        // below. It clears the consumer, the token and the routes as well, so all of these are set
        // again before the pages open.
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
        answer("GET", "/invite_definitions/primary", kDefinition);
        answer("GET", "/invites/new/invitable_friends", xmlUser("77", "Bryn") + xmlUser("78", "Cid"));
        VRSelectFriendsToInviteController* page = openSelection();
        ASSERT_NE(page, nullptr);
        VRInviteFriendsController* composing = compose(*page, c.rows);
        ASSERT_NE(composing, nullptr);
        EXPECT_EQ(composing->title(), "Compose Invite");
        EXPECT_EQ(composing->sections()->front()->title(), "Selected Friends");
        EXPECT_EQ(cells(*composing).size(), c.rows.size());
        VRInviteFriendsHeaderController* header = composing->header();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->titleLabel()->text(), "Invite Friends to play Ravelmoor");
        EXPECT_EQ(header->inviteText()->text(), "Join me in Ravelmoor");
        // The flag tells the suggestion from the player's own words. It decides whether starting
        // to edit clears the text, as the next step checks.
        EXPECT_TRUE(header->inviteTextHasDefaultText());

        // The player's own words.
        header->textViewDidBeginEditing(*header->inviteText());
        EXPECT_EQ(header->inviteText()->text(), "");
        // The ampersand is deliberate: left unencoded in a form body, it would split the message
        // into two parameters, and the comparison with the sent parameters would fail.
        header->inviteText()->setText("Bring your archers & come!");
        header->textViewDidEndEditing(*header->inviteText());
        EXPECT_FALSE(header->inviteTextHasDefaultText());

        BarButtonItem* send = composing->navigationItem().rightBarButtonItem();
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(send->title(), "Send");
        send->activate();
        runUntil([&] { return topAs<VRInviteCompleteController>() != nullptr; });
        // runUntil returns nothing, so the page is fetched again and asserted before its labels
        // are read.
        auto* complete = topAs<VRInviteCompleteController>();
        ASSERT_NE(complete, nullptr);
        EXPECT_EQ(complete->title(), "Sending Invite");
        EXPECT_EQ(complete->messageTitleLabel()->text(), c.title);
        EXPECT_EQ(complete->messageLabel()->text(), c.message);
        EXPECT_EQ(complete->continueButton()->titleForState(StateNormal), "OK");
        expectInviteIcon(complete->inviteIcon(), complete->inviteIconFrame());

        const std::vector<vrtest::ServiceFixture::Request> sent = requests("POST", "/invites.xml");
        ASSERT_EQ(sent.size(), 1u);
        // A list of pairs is used because the receivers share one parameter name. For the second
        // round it ends with "invite[receivers][]" = 78 and then the same name with 77.
        std::vector<std::pair<std::string, std::string>> expected = {{"key", "primary"},
                                                                     {"invite[sender_message]", "Bring your archers & come!"}};
        for (const std::string& receiver : c.receivers)
            expected.emplace_back("invite[receivers][]", receiver);
        EXPECT_EQ(sentParams(sent[0]), expected);

        // OK leaves the flow: back to the page it began from.
        complete->clickedContinue();
        settle();
        // The start page on top means that the selection, compose and confirmation pages have all
        // left the stack, not just the last one.
        EXPECT_EQ(top(), m_pStart.get());
    }
}

TEST_F(InvitePagesTest, TheSuggestedMessageComesBackWhenClearedAndASendThatFailsCanBeTriedAgain)
{
    VRSelectFriendsToInviteController* page = openSelection();
    ASSERT_NE(page, nullptr);
    VRInviteFriendsController* composing = compose(*page, {0});
    ASSERT_NE(composing, nullptr);
    VRInviteFriendsHeaderController* header = composing->header();
    ASSERT_NE(header, nullptr);
    // Two ways lead back to the suggestion: leaving the field empty, and typing exactly the
    // suggested words. Both must count as default text, so the flag follows the content and not
    // the act of editing.
    for (const char* text : {"", "Join me in Ravelmoor"}) {
        header->textViewDidBeginEditing(*header->inviteText());
        header->inviteText()->setText(text);
        header->textViewDidEndEditing(*header->inviteText());
        EXPECT_EQ(header->inviteText()->text(), "Join me in Ravelmoor");
        EXPECT_TRUE(header->inviteTextHasDefaultText());
    }

    // Refused: the alert, "Send" again, still on the page.
    answer("POST", "/invites.xml", "", 500);
    composing->navigationItem().rightBarButtonItem()->activate();
    // This is checked before the loop runs, while the request is still unanswered: the button is
    // disabled in the same call that sends, so a second press cannot send the invitation twice.
    EXPECT_FALSE(composing->navigationItem().rightBarButtonItem()->isEnabled());
    runUntil([&] { return shownAlert() != nullptr; });
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->title(), "An error occurred");
    EXPECT_EQ(shownAlert()->message(), "Your invite was not submitted. Please try again.");
    // The button must come back after the failure, or the player could not try again without
    // leaving the page.
    EXPECT_TRUE(composing->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_EQ(top(), composing);
    dismissAlerts();

    // Without the service: nothing is sent.
    setReachable(false);
    composing->navigationItem().rightBarButtonItem()->activate();
    // The loop has not run since the press, so the alert must come from the press itself and not
    // from a request that timed out.
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->title(), "No internet connection");
    EXPECT_EQ(shownAlert()->message(), "You must have an internet connection to invite friends.");
    // The wait comes before the count, so that a request sent by mistake would have time to
    // arrive. The one POST expected is the refused attempt from above.
    runUntilQuiet();
    EXPECT_EQ(requests("POST", "/invites.xml").size(), 1u);
}

TEST_F(InvitePagesTest, ANamedDefinitionIsAskedForByTheInviteServicesOpener)
{
    // The page is made through its class name and selector, with the identifier passed as a String
    // object. The opened reference keeps the page alive while the test uses the typed pointer.
    Ref<Object> opened =
        VRByName::classAction("VRSelectFriendsToInviteController", "inviteControllerWithInviteIdentifier:", String::make("towers").get());
    auto* page = dynamic_cast<VRSelectFriendsToInviteController*>(opened.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->inviteIdentifier(), std::optional<std::string>("towers"));
    EXPECT_TRUE(page->respondsTo(Selector::named("openAsModal")));
    show(page);
    runUntilQuiet();
    // The named definition must take the place of the default one, so the test also checks that
    // "primary" was not asked for.
    EXPECT_EQ(requests("GET", "/invite_definitions/towers.xml").size(), 1u);
    EXPECT_TRUE(requests("GET", "/invite_definitions/primary").empty());
}

TEST_F(InvitePagesTest, TheInviteServiceOpensTheSelectionAsTheDashboardsModalPageWhoseCancelClosesIt)
{
    // The root controller's stand-in shows what the facade presents.
    VRControllerLoader::setOverrideClassNamePrefix(std::string(vrtest::kStandInPrefix));
    VRControllerLoader::setOverrideAssetFileSuffix(std::string(vrtest::kStandInSuffix));
    VRInviteService::displaySendInviteModal("towers");
    ASSERT_NE(root(), nullptr);
    // This is a frame made for the modal page, not the fixture's m_pFrame, so the helpers that
    // read m_pFrame, such as top(), do not see this page.
    auto* frame = dynamic_cast<VRFramedNavigationController*>(root()->m_pContent.get());
    ASSERT_NE(frame, nullptr);
    // The selection page is the only one in its frame, so there is no page to go back to and the
    // left button has to close the modal itself.
    ASSERT_EQ(frame->viewControllers().size(), 1u);
    auto* page = dynamic_cast<VRSelectFriendsToInviteController*>(frame->viewControllers()[0].get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->inviteIdentifier(), std::optional<std::string>("towers"));
    EXPECT_EQ(page->navigationItem().rightBarButtonItem()->title(), "Invite");
    BarButtonItem* cancel = page->navigationItem().leftBarButtonItem();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->systemItem(), BarButtonSystemItem::Cancel);
    // The opening animation is finished and the call log emptied before the press, so that the one
    // call found afterwards can have come from Cancel alone.
    endAnimation();
    vrtest::dashboardCalls().clear();
    cancel->activate();
    EXPECT_EQ(vrtest::dashboardCallsStartingWith("Root hideController"), (std::vector<std::string>{"Root hideController"}));
    // The closing animation is finished here too, so that none is still running when TearDown
    // takes the session apart.
    endAnimation();
}

TEST_F(InvitePagesTest, NoReceivedInvitationsSaySo)
{
    answer("GET", "/invites.xml", "");
    auto* page = open<VRInvitationsController>("Invitations");
    ASSERT_NE(page, nullptr);
    // open() has already waited for the requests; this waits for the empty page itself, which
    // drawsNoDataText needs before it can look for the label.
    runUntil([&] { return page->emptyTableController() != nullptr; });
    EXPECT_TRUE(drawsNoDataText(*page, "You have no unviewed game invitations at this time."));
}

TEST_F(InvitePagesTest, ReceivedInvitationsShowTheirRowsLowerTheUnreadCountAndReportARefusedIgnore)
{
    // Two of the three invitations are unviewed, i1 and i3; the unread counts and the freshness
    // marks expected below both follow from this.
    answer("GET", "/invites.xml", invite("i1", "unviewed", "Come play") + invite("i2", "viewed", "Still waiting") +
                                      invite("i3", "unviewed", "Hurry"));
    struct Count {
        uint32_t before, after;
    };
    // Loading the list takes its unviewed invitations off the count: 5 - 2 = 3. With 1 the result
    // must stop at 0, since the count is unsigned and 1 - 2 would wrap round to 4294967295.
    for (const Count& count : {Count{5, 3}, Count{1, 0}}) {
        VudaRovod::setUnreadInviteCount(count.before);
        m_pFrame->popToRootViewControllerAnimated(false);
        Ref<ViewController> loaded = VRControllerLoader::load("Invitations", nullptr);
        auto* page = dynamic_cast<VRInvitationsController*>(loaded.get());
        ASSERT_NE(page, nullptr);
        show(page);
        runUntil([&] { return page->hasSections(); });
        EXPECT_EQ(VudaRovod::unreadInviteCount(), count.after) << count.before;
    }
    // The page of the last round is still on top and serves the rest of the test; the pointer
    // inside the loop went out of scope with it.
    auto* page = topAs<VRInvitationsController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Invitations");
    // Each round loaded the list, so there can be several requests; the first one is enough to
    // check the page number.
    const std::vector<vrtest::ServiceFixture::Request> asked = requests("GET", "/invites.xml");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(params(asked[0])["page"], "1");

    struct Row {
        std::string game, by, message;
        bool fresh;
    };
    const std::vector<Row> expected = {{"Skerry", "Invited by Bryn", "Come play", true},
                                       {"Skerry", "Invited by Bryn", "Still waiting", false},
                                       {"Skerry", "Invited by Bryn", "Hurry", true}};
    const std::vector<TableViewCell*> rows = cells(*page);
    // The sizes are asserted equal because the loop uses one index for both lists.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* cell = dynamic_cast<VRInviteCell*>(rows[i]);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->gameTitle()->text(), expected[i].game);
        EXPECT_EQ(cell->invitedBy()->text(), expected[i].by);
        EXPECT_EQ(cell->userMessage()->text(), expected[i].message);
        // The mark is shown for unviewed invitations, so i2, the viewed one, must have it hidden.
        EXPECT_EQ(!cell->freshnessIndicator()->isHidden(), expected[i].fresh);
    }

    // Edit and Done.
    BarButtonItem* edit = page->navigationItem().rightBarButtonItem();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->systemItem(), BarButtonSystemItem::Edit);
    edit->activate();
    EXPECT_TRUE(page->tableView()->isEditing());
    // The button is fetched again instead of using edit, since the page may have put a new item in
    // its place.
    EXPECT_EQ(page->navigationItem().rightBarButtonItem()->systemItem(), BarButtonSystemItem::Done);

    // A removal ignores the invitation; the service refusing it is reported.
    answer("PUT", "/invites/i2/ignore", "", 500);
    // Row 1 is i2, the invitation whose route was just set to refuse. The commit is called
    // directly, as the table would after a tap on Delete.
    page->commitEditingStyle(*page->tableView(), TableViewCellEditingStyle::Delete, {0, 1});
    runUntil([&] { return shownAlert() != nullptr; });
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->title(), VRInvitationsController::kIgnoreFailedTitle);
    EXPECT_EQ(shownAlert()->message(), VRInvitationsController::kIgnoreFailedMessage);
    dismissAlerts();
    // Row 0 is i1, whether or not the refused row is still in the list. This removal must go
    // through without an alert.
    page->commitEditingStyle(*page->tableView(), TableViewCellEditingStyle::Delete, {0, 0});
    runUntilQuiet();
    EXPECT_EQ(requests("PUT", "/invites/i1/ignore").size(), 1u);
    // Still one request for i2 shows that the refused ignore was not sent again along with the
    // second removal.
    EXPECT_EQ(requests("PUT", "/invites/i2/ignore").size(), 1u);
    EXPECT_EQ(shownAlert(), nullptr);

    // An invitation ignored from its web page reloads the list when it shows again.
    EXPECT_FALSE(page->reloadOnWillAppear());
    // The notice itself loads nothing; it sets a flag that the list looks at the next time it
    // appears.
    page->notifyInviteIgnored(String::make("i3").get());
    EXPECT_TRUE(page->reloadOnWillAppear());
}

// The list opens an invitation as its web page; the page's "ignoreInvite" asks the service, a
// refusal is reported and keeps the page, a granted ignore goes back to the list, which reloads.
TEST_F(InvitePagesTest, AnInvitationsWebPageIgnoresItThroughTheServiceAndReportsARefusal)
{
    // A scope object is used because a failed ASSERT returns from the middle of the test: its
    // destructor still takes the factory out, so later tests do not get fake web views. It has to
    // exist before the list opens the web page.
    struct FakeWebViews {
        FakeWebViews() { FakeWebView::installFactory(); }
        ~FakeWebViews()
        {
            FakeWebView::made().clear();
            FakeWebView::uninstallFactory();
        }
    } fakes;
    answer("GET", "/invites.xml", invite("i1", "viewed", "Come play") + invite("i2", "viewed", "Hurry"));
    Ref<ViewController> loaded = VRControllerLoader::load("Invitations", nullptr);
    auto* list = dynamic_cast<VRInvitationsController*>(loaded.get());
    ASSERT_NE(list, nullptr);
    show(list);
    runUntil([&] { return list->hasSections(); });
    // Row 1 is i2, so the page's resource id, the web address and the ignore route below all have
    // to carry that id.
    list->didSelectRow(*list->tableView(), {0, 1});
    settle();
    auto* page = topAs<VRViewInviteController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Invitation");
    EXPECT_EQ(page->resourceId(), "i2");
    auto* web = dynamic_cast<FakeWebView*>(page->webView());
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(web->loadedRequests().size(), 1u);
    const std::string& url = web->loadedRequests()[0].m_sUrl;
    EXPECT_NE(url.find("/client_webviews/invites/i2?"), std::string::npos) << url;
    // The web view fetches the page itself, outside the provider's own requests, so the signature
    // must already be in the address it is given.
    EXPECT_NE(url.find("oauth_signature="), std::string::npos) << url;
    web->finishLoad();

    UrlRequest ignore;
    ignore.m_sUrl = "vudarovod:ignoreInvite";
    answer("PUT", "/invites/i2/ignore", "", 500);
    // False means the web view must not follow the link: the page takes the address as an action.
    // The outstanding flag is then checked before the loop runs, while the reply cannot have been
    // handled yet.
    EXPECT_FALSE(web->navigate(ignore, WebNavigationType::LinkClicked));
    EXPECT_TRUE(page->ignoreOutstanding());
    runUntil([&] { return shownAlert() != nullptr; });
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->title(), VRInvitationsController::kIgnoreFailedTitle);
    EXPECT_EQ(shownAlert()->message(), VRInvitationsController::kIgnoreFailedMessage);
    dismissAlerts();
    EXPECT_EQ(top(), page);
    // The list is told about an ignore that was granted, not about one that was asked for, so
    // after a refusal it has no reason to reload.
    EXPECT_FALSE(list->reloadOnWillAppear());

    answer("PUT", "/invites/i2/ignore", invite("i2", "ignored", "Hurry"));
    // The count is taken before the second attempt, so that any later request for the list can be
    // recognised as the reload.
    const size_t listLoads = requests("GET", "/invites.xml").size();
    EXPECT_FALSE(web->navigate(ignore, WebNavigationType::LinkClicked));
    EXPECT_FALSE(web->navigate(ignore, WebNavigationType::LinkClicked));  // one request at a time
    // The return to the list comes first and its reload follows, so the wait for the page is
    // followed by a wait for the requests.
    runUntil([&] { return top() == list; });
    runUntilQuiet();
    EXPECT_EQ(top(), list);
    EXPECT_EQ(shownAlert(), nullptr);
    // One request from the refused attempt and one from the granted one make two. Had the doubled
    // click gone through, there would be three.
    EXPECT_EQ(requests("PUT", "/invites/i2/ignore").size(), 2u);
    // The flag is still set after the list has come back, so this does not show that the reload
    // happened; the request count on the next line does.
    EXPECT_TRUE(list->reloadOnWillAppear());
    EXPECT_GT(requests("GET", "/invites.xml").size(), listLoads);
}

TEST_F(InvitePagesTest, TheInvitationNoticeShowsItsTextsOnAGroundStretchedAroundItsCentre)
{
    Ref<ViewController> loaded = VRControllerLoader::load("InviteNotification", nullptr);
    auto* notice = dynamic_cast<VRInviteNotificationController*>(loaded.get());
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice->bgImage(), nullptr);
    ASSERT_NE(notice->bgImage()->image(), nullptr);
    const Image& ground = *notice->bgImage()->image();
    // With caps at half the width and half the height, the stretching happens at the centre, and
    // the corners and edges of the picture keep their shape at any size.
    EXPECT_EQ(ground.leftCapWidth(), ground.width() / 2);
    EXPECT_EQ(ground.topCapHeight(), ground.height() / 2);
    ASSERT_NE(notice->headerText(), nullptr);
    ASSERT_NE(notice->notificationText(), nullptr);
    ASSERT_NE(notice->userIcon(), nullptr);
}

TEST_F(InvitePagesTest, TheInvitationNoticeOpenedByNameShowsItsHeaderText)
{
    // The class is looked up in the registry and called by selector, the way a caller without its
    // header would reach it.
    const ClassInfo* cls = ClassRegistry::instance().find("VRInviteNotificationController");
    ASSERT_NE(cls, nullptr);
    Ref<VRUser> sender = makeRef<VRUser>();
    sender->setResourceId("101");
    sender->setName(std::string("Ann"));
    struct Row {
        const char* what;
        bool asParts;
        const char* header;
    };
    // The selector is called in two forms: one dictionary holding the three parts under their
    // names, or the text and the user as two plain arguments. The second form has no place for a
    // header, so its header text must read "".
    for (const Row& row : {Row{"the three parts by name", true, "New Invitation"}, Row{"the text and the user only", false, ""}}) {
        SCOPED_TRACE(row.what);
        Ref<Object> made;
        if (row.asParts) {
            Ref<Dictionary> parts = Dictionary::make();
            parts->setString("text", "Ann invites you to play Skerry");
            // The dictionary takes the user object itself, next to the two strings; the keys match
            // the names in the selector.
            parts->set("user", sender);
            parts->setString("headerText", row.header);
            made = cls->performClassAction(Selector::named("showInviteNotification:withUser:withHeaderText:"), parts.get());
        } else {
            made = cls->performClassAction(Selector::named("showInviteNotification:withUser:withHeaderText:"),
                                           String::make("Ann invites you to play Skerry").get(), sender.get());
        }
        // The made reference keeps the notice alive through the checks, whatever the dashboard
        // does with it.
        auto* notice = dynamic_cast<VRInviteNotificationController*>(made.get());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(shown(notice->headerText()), row.header);
        EXPECT_EQ(shown(notice->notificationText()), "Ann invites you to play Skerry");
        // The dashboard is closed and its animation run out after each round, so that the second
        // notice does not open on top of the first.
        VudaRovod::dismissDashboard();
        settle();
    }
}

} // namespace
