// The inbox pages against the stand-in service: My Inbox's three rows with their counts, kept
// current by the count notifications; the two lists, each keeping its own kind of entry and
// storing the number of entries with unread posts; the expand button (at most one entry open);
// deleting a conversation ("Deleting IM", the entry and its action row go, the only one reloads
// the list, a refusal changes nothing, rows that moved meanwhile); and starting a conversation
// as the presence notices and the friend picker do.
#include "InboxTestSupport.h"
#include "LabelDrawing.h"

#include "PageControllers/FanClub/VRFanClubController.h"
#include "PageControllers/Inbox/VRConversationController.h"
#include "PageControllers/Inbox/VRInboxCells.h"
#include "PageControllers/Inbox/VRInboxController.h"
#include "PageControllers/Inbox/VRInboxTopLevelController.h"

#include "Announcement/VRSubscription.h"
#include "ImageManagement/VRImageLoader.h"
#include "Session/VRByName.h"
#include "VudaRovod.h"

#include "ui/ActionSheet.h"
#include "ui/NavigationItem.h"
#include "ui/Screen.h"
#include "ui/TableView.h"

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::InboxConversation;
using vrtest::InboxPost;
using vrtest::InboxThread;

// The helpers address rows as they currently stand in the table, action rows included, so a row
// number is good only until the next expand, collapse or delete. Each helper fetches the cells
// again for that reason.
class InboxPagesTest : public vrtest::InboxTest {
protected:
    // Ann (9, two unread), Bo (10, none), Cid (11, five unread), and two starred threads.
    void threeConversations()
    {
        // A conversation is its id, the other player's id, the unread count and its posts (id,
        // author, body). A thread is its id, title, unread count and whether it is locked. Bo's
        // newest post has author 42, not Bo's own 102, so that conversation ends on the other
        // side's words.
        world({{"9", "101", 2, {{"201", "101", "Hello"}}}, {"10", "102", 0, {{"202", "42", "See you"}}},
               {"11", "103", 5, {{"203", "103", "Rematch?"}}}},
              {{"5", "Best tower?", 3, false}, {"6", "Old news", 0, true}});
    }
    VRInboxIMConversationsController* openConversations()
    {
        return open<VRInboxIMConversationsController>("InboxIMConversations");
    }
    // Null means either that the row is past the end or that the cell there is not a VRInboxCell,
    // so callers check before using it. The row must not be negative: only the upper end is
    // checked before the cast to size_t.
    VRInboxCell* entryAt(VRTableControllerHelper& page, int row)
    {
        std::vector<TableViewCell*> all = cells(page);
        return row < static_cast<int>(all.size()) ? dynamic_cast<VRInboxCell*>(all[static_cast<size_t>(row)]) : nullptr;
    }
    // The ASSERTs end only this helper, not the test that called it. After a failed toggle the
    // caller goes on, and its next comparison of rows fails as well.
    void toggle(VRTableControllerHelper& page, int row)
    {
        VRInboxCell* entry = entryAt(page, row);
        ASSERT_NE(entry, nullptr) << "row " << row;
        ASSERT_NE(entry->expandButton(), nullptr);
        entry->expandButton()->sendActionsForControlEvents(TouchUpInside);
        settle();
    }
    // Presses the delete button of the action row at the row, then the sheet's button.
    void deleteAt(VRInboxController& page, int actionRow, bool confirm)
    {
        // The action row sits directly under its open entry, so a caller that toggled row n passes
        // n + 1 here.
        std::vector<TableViewCell*> all = cells(page);
        ASSERT_LT(actionRow, static_cast<int>(all.size()));
        auto* action = dynamic_cast<VRInboxIMActionCell*>(all[static_cast<size_t>(actionRow)]);
        ASSERT_NE(action, nullptr) << "row " << actionRow << " is no action row";
        auto* button = dynamic_cast<Control*>(action->viewWithTag(VRInboxController::kDeleteTag));
        ASSERT_NE(button, nullptr);
        button->sendActionsForControlEvents(TouchUpInside);
        // The sheet is read only after the press, because the press is what puts it up.
        ActionSheet* sheet = page.deleteSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), "Deleting IM");
        EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "Delete");
        EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "Cancel");
        // Both choices go through the index the sheet itself reports, so the helper does not
        // depend on the order in which the buttons are laid out.
        const int index = confirm ? sheet->destructiveButtonIndex() : sheet->cancelButtonIndex();
        sheet->buttonAtIndex(index)->sendActionsForControlEvents(TouchUpInside);
        // Waits for the request and whatever follows from it, so callers can compare rows and
        // requests at once. A test that has to act while the reply is outstanding cannot use this
        // helper.
        runUntilQuiet();
    }
};

TEST_F(InboxPagesTest, MyInboxShowsItsThreeRowsWithTheStoredCountsAndFollowsTheCountNotifications)
{
    // The arguments are conversations, posts, invitations, while the rows run invitations,
    // conversations, posts: 2, 3, 1 shows as badges 1, 2, 3 from the top. Three different values
    // make a mix-up visible, and setting them before the page opens shows that it reads the stored
    // counts.
    VudaRovod::setUnreadIMCount(2, 3, 1);
    auto* page = open<VRInboxTopLevelController>("InboxTopLevel");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "My Inbox");
    const struct {
        int row;
        const char* title;
        const char* icon;
        int badge;
    } expected[] = {{0, "Invitations", "VRInboxAcceptInviteIcon.png", 1},
                    {1, "IM Conversations", "VRInboxIMIcon.png", 2},
                    {2, "Starred Forum Posts", "VRInboxForumsIcon.png", 3}};
    ASSERT_EQ(cells(*page).size(), 3u);
    for (const auto& row : expected) {
        VRFanClubCell* cell = page->cellAtRow(row.row);
        ASSERT_NE(cell, nullptr) << row.title;
        EXPECT_EQ(shown(cell->titleLabel()), row.title);
        EXPECT_EQ(cell->iconView()->image(), VRImageLoader::loadImage(row.icon).get()) << row.title;
        EXPECT_EQ(cell->badgeView()->value(), row.badge) << row.title;
    }
    // Each count moves its own badge only.
    VudaRovod::setUnreadIMCount(7);
    // With one argument only the conversation count changes. The other two badges are checked
    // further down, after the post count has changed too.
    EXPECT_EQ(page->cellAtRow(1)->badgeView()->value(), 7);
    VudaRovod::setUnreadPostCount(0);
    EXPECT_EQ(page->cellAtRow(2)->badgeView()->value(), 0);
    EXPECT_EQ(page->cellAtRow(0)->badgeView()->value(), 1);
    // The first two values repeat what is already stored, so the invitation count, 1 to 4, is the
    // only one that moves.
    VudaRovod::setUnreadIMCount(7, 0, 4);
    EXPECT_EQ(page->cellAtRow(0)->badgeView()->value(), 4);
}

TEST_F(InboxPagesTest, EachRowOfMyInboxOpensItsList)
{
    threeConversations();
    const struct {
        int row;
        const char* pageClass;
        const char* title;
    } rows[] = {{1, "VRInboxIMConversationsController", "IM Conversations"},
                {2, "VRInboxSubscribedForumThreadsController", "Starred Threads"},
                {0, "VRInvitationsController", "Invitations"}};
    for (const auto& row : rows) {
        auto* inbox = open<VRInboxTopLevelController>("InboxTopLevel");
        ASSERT_NE(inbox, nullptr);
        // The selection is delivered straight to the page as {section, row}, without a touch, so
        // the test does not depend on where the rows are drawn.
        inbox->didSelectRow(*inbox->tableView(), {0, row.row});
        runUntilQuiet();
        ASSERT_NE(top(), nullptr);
        // Comparing by class name lets one table cover three different page classes.
        EXPECT_EQ(top()->classInfo().name(), row.pageClass);
        EXPECT_EQ(top()->title(), row.title);
        // Back to the root, so that each turn opens My Inbox from the same place and not on top of
        // the previous list.
        m_pFrame->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(InboxPagesTest, TheListsKeepTheirOwnEntriesAndCountTheEntriesWithUnreadPosts)
{
    threeConversations();
    // Starting from zero means the 2 expected below can come only from loading the list.
    VudaRovod::setUnreadIMCount(0, 0, 0);
    auto* conversations = openConversations();
    ASSERT_NE(conversations, nullptr);
    EXPECT_EQ(rows(*conversations), (std::vector<std::string>{"Ann", "Bo", "Cid"}));
    // Two of the three have unread posts (2 and 5): the count is 2, not 7.
    EXPECT_EQ(VudaRovod::unreadIMCount(), 2u);
    // The world also holds a thread with three unread posts, yet the post count stays 0: the
    // conversation list stores its own count and leaves the other alone.
    EXPECT_EQ(VudaRovod::unreadPostCount(), 0u);
    // A conversation's entry: its kind, the other player's picture, the newest post, the badge
    // hidden without unread posts.
    VRInboxCell* ann = entryAt(*conversations, 0);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(shown(ann->typeLabel()), "IM Conversation");
    EXPECT_EQ(shown(ann->bodyPreviewLabel()), "Hello");
    EXPECT_FALSE(ann->profilePictureView()->isHidden());
    EXPECT_FALSE(ann->expandButton()->isHidden());
    EXPECT_FALSE(ann->unreadBadge()->isHidden());
    EXPECT_EQ(ann->unreadBadge()->value(), 2);
    EXPECT_TRUE(entryAt(*conversations, 1)->unreadBadge()->isHidden());
    EXPECT_GE(ann->frame().size.height, VRInboxCell::kMinimumHeight);

    auto* threads = open<VRInboxSubscribedForumThreadsController>("InboxSubscribedForumThreads");
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(rows(*threads), (std::vector<std::string>{"Best tower?", "Old news"}));
    // \"Best tower?\" has three unread posts and \"Old news\" none, so one entry counts.
    EXPECT_EQ(VudaRovod::unreadPostCount(), 1u);
    VRInboxCell* best = entryAt(*threads, 0);
    VRInboxCell* old = entryAt(*threads, 1);
    ASSERT_NE(best, nullptr);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(shown(best->typeLabel()), "Forum Posting");
    EXPECT_TRUE(best->profilePictureView()->isHidden());
    EXPECT_TRUE(best->expandButton()->isHidden());
    // The icon follows the locked flag: thread 5 was sent as open and thread 6 as locked.
    EXPECT_EQ(best->iconView()->image(), VRImageLoader::loadImage(VRInboxCell::kThreadIcon).get());
    EXPECT_EQ(old->iconView()->image(), VRImageLoader::loadImage(VRInboxCell::kThreadLockedIcon).get());
    EXPECT_EQ(best->iconView()->frame().size.width, VRInboxCell::kThreadIconWidth);
}

// Unread counts are counts as everywhere in the dashboard: past what a badge has room for, "99+"
// drawn whole, whatever the count (2^31, 2^32 and 2^63 all drew as the largest int, ten digits in
// a badge), the entry keeping the count it was sent; a negative one (no count) hides the badge as
// none does (it showed "-5").
TEST_F(InboxPagesTest, UnreadBadgesDrawHugeAndNegativeCountsAsTheOtherCounts)
{
    // One count as the service sends it, as the entry must hold it, and as the badge must draw it.
    // Counts too large for an int are sent as text.
    struct Entry {
        vrtest::InboxCount sent;
        uint64_t count;
        const char* drawn;  // null: no badge
    };
    // The large values sit at the edges of integer types: 2^31 is one past the largest 32-bit int,
    // 2^32 cut to 32 bits would be 0, and 2^63 is one past the largest signed 64-bit value.
    const Entry expected[] = {
        {7, 7, "7"},
        {"2147483648", 2'147'483'648ull, "99+"},
        {"4294967296", 4'294'967'296ull, "99+"},
        {"9223372036854775808", 9'223'372'036'854'775'808ull, "99+"},
        {"-5", 0, nullptr},
    };
    std::vector<InboxConversation> conversations;
    // Entry i gets conversation id 20 + i and post id 400 + i, so no ids collide. All are with the
    // same player, so the loop below tells the entries apart by position and relies on the list
    // keeping the order sent.
    for (size_t i = 0; i < std::size(expected); ++i)
        conversations.push_back({std::to_string(20 + i), "101", expected[i].sent, {{std::to_string(400 + i), "101", "Hello"}}});
    world(conversations);
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].sent.text);
        VRInboxCell* entry = entryAt(*page, static_cast<int>(i));
        ASSERT_NE(entry, nullptr);
        auto* subscription = dynamic_cast<VRSubscription*>(entry->resource());
        ASSERT_NE(subscription, nullptr);
        // The cast compares as unsigned 64-bit. A -5 kept as a signed value would turn into
        // 18446744073709551611 here and not pass for 0.
        EXPECT_EQ(static_cast<uint64_t>(subscription->m_nUnreadCount), expected[i].count);
        VRBadgeView* badge = entry->unreadBadge();
        ASSERT_NE(badge, nullptr);
        // Hidden exactly when the table expects no text, so both a missing badge and an unwanted
        // one fail.
        EXPECT_EQ(badge->isHidden(), expected[i].drawn == nullptr);
        if (expected[i].drawn != nullptr) {
            ASSERT_NE(badge->valueLabel(), nullptr);
            EXPECT_TRUE(vrtest::drawsWhole(*badge->valueLabel(), expected[i].drawn));
        }
    }
}

TEST_F(InboxPagesTest, AnEmptyInboxSaysHowToStartAConversation)
{
    world({});
    auto* conversations = openConversations();
    ASSERT_NE(conversations, nullptr);
    EXPECT_TRUE(rows(*conversations).empty());
    EXPECT_TRUE(drawsNoDataText(*conversations, "You don't have any active IM conversations. Send a message to a "
                                                "friend by pressing the compose button."));
    EXPECT_EQ(VudaRovod::unreadIMCount(), 0u);
    // The compose button must be there even with no entries, since the text just checked tells the
    // player to press it.
    ASSERT_NE(conversations->navigationItem().rightBarButtonItem(), nullptr);
    m_pFrame->popToRootViewControllerAnimated(false);
    settle();
    // No starred threads either.
    auto* threads = open<VRInboxSubscribedForumThreadsController>("InboxSubscribedForumThreads");
    ASSERT_NE(threads, nullptr);
    EXPECT_TRUE(drawsNoDataText(*threads, "You haven't starred any forum threads."));
}

TEST_F(InboxPagesTest, ExpandingAnEntryShowsItsActionRowAndCollapsesAnyOtherOpenOne)
{
    threeConversations();
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    // With Ann open the rows are Ann 0, action 1, Bo 2, Cid 3. Once Cid opens instead they are Ann
    // 0, Bo 1, Cid 2, action 3. The later toggles of row 3 and then row 2 therefore press the same
    // button, Cid's.
    toggle(*page, 0);
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann", "action", "Bo", "Cid"}));
    EXPECT_TRUE(page->isExpandedAtIndexPath({0, 0}));
    EXPECT_EQ(entryAt(*page, 0)->expandButton()->imageForState(StateNormal), VRImageLoader::loadImage(VRInboxCell::kArrowUp).get());
    // Cid's opens, Ann's closes: one action row, under Cid.
    toggle(*page, 3);
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann", "Bo", "Cid", "action"}));
    EXPECT_FALSE(page->isExpandedAtIndexPath({0, 0}));
    EXPECT_EQ(entryAt(*page, 0)->expandButton()->imageForState(StateNormal), VRImageLoader::loadImage(VRInboxCell::kArrowDown).get());
    // And closes again.
    toggle(*page, 2);
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann", "Bo", "Cid"}));
    // A tap on an action row opens nothing.
    toggle(*page, 1);
    // Bo was opened at row 1, so row 2 is his action row.
    page->didSelectRow(*page->tableView(), {0, 2});
    settle();
    EXPECT_EQ(top(), page);
}

TEST_F(InboxPagesTest, DeletingAConversationRemovesItsEntryAndActionRowAfterTheServiceAgrees)
{
    threeConversations();
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    toggle(*page, 1);
    // Marks the requests made so far; requestLines(before) then lists only what came after this
    // point.
    const size_t before = m_server.requests().size();
    // Cancel asks nothing.
    deleteAt(*page, 2, false);
    EXPECT_EQ(m_server.requests().size(), before);
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann", "Bo", "action", "Cid"}));
    deleteAt(*page, 2, true);
    // The exact list also shows that no reload followed: with other entries left, the page takes
    // the two rows out itself.
    EXPECT_EQ(requestLines(before), (std::vector<std::string>{"POST /discussions/10/delete.xml"}));
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann", "Cid"}));
    // The list holds what the service still has.
    page->reloadDataFromServer();
    runUntilQuiet();
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann", "Cid"}));
}

TEST_F(InboxPagesTest, ARefusedDeletionLeavesTheListAsItWas)
{
    threeConversations();
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    answer("POST", "/discussions/9/delete.xml", "", 500);
    toggle(*page, 0);
    deleteAt(*page, 1, true);
    dismissAlerts();
    // The action row is still open too, so the player can try again without expanding the entry
    // first.
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann", "action", "Bo", "Cid"}));
}

TEST_F(InboxPagesTest, DeletingTheOnlyConversationReloadsTheList)
{
    world({{"9", "101", 1, {{"201", "101", "Hello"}}}});
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    toggle(*page, 0);
    const size_t before = m_server.requests().size();
    deleteAt(*page, 1, true);
    // Unlike a deletion that leaves other entries, this one is followed by a fetch of the list,
    // and in that order: the fetch must see the conversation already gone.
    EXPECT_EQ(requestLines(before),
              (std::vector<std::string>{"POST /discussions/9/delete.xml", "GET /subscriptions.xml"}));
    EXPECT_TRUE(rows(*page).empty());
    // The conversation had one unread post, so the stored count has to drop from 1 to 0 along with
    // the entry.
    EXPECT_EQ(VudaRovod::unreadIMCount(), 0u);
}

TEST_F(InboxPagesTest, TheDeletionRemovesTheConversationItNamesWhereverItsRowMovedMeanwhile)
{
    threeConversations();
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    // The service answers slowly; meanwhile Cid's entry closes and Ann's opens above it.
    m_server.route({"POST", "/discussions/11/delete.xml", 200, "<resources></resources>",
                    {{"Content-Type", "application/xml"}}, "slow", 0.5});
    toggle(*page, 2);
    // The steps of deleteAt are written out here because that helper waits for the reply, and the
    // rows have to move before it arrives. Cid is open at row 2, so the action row is at 3.
    std::vector<TableViewCell*> all = cells(*page);
    auto* action = dynamic_cast<VRInboxIMActionCell*>(all[3]);
    ASSERT_NE(action, nullptr);
    dynamic_cast<Control*>(action->viewWithTag(VRInboxController::kDeleteTag))->sendActionsForControlEvents(TouchUpInside);
    ActionSheet* sheet = page->deleteSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->buttonAtIndex(sheet->destructiveButtonIndex())->sendActionsForControlEvents(TouchUpInside);
    // Toggle must return within the half second the reply is held back; the next check relies on
    // Cid still being listed.
    toggle(*page, 0);
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann", "action", "Bo", "Cid"}));
    runUntilQuiet();
    // When the button was pressed, Cid and the action row were rows 2 and 3; now those are Bo and
    // Cid. Removing by the remembered rows would take Bo as well, so the entry has to be found by
    // its conversation. Its action row is already gone, leaving one row to remove.
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann", "action", "Bo"}));
}

TEST_F(InboxPagesTest, AnInboxMadeAsThePresenceNoticesMakeItOpensTheConversationWithTheUser)
{
    world({{"9", "101", 0, {{"201", "101", "Hello"}}}});
    // The page is made by class name and started by a selector string, so the compiler checks
    // neither; a renamed class or method would show up only when this runs.
    Ref<Object> inbox = VRByName::find("VRInboxController")->create();
    ASSERT_TRUE(inbox);
    inbox->perform("initAndBeginConversationWith:", user("101", "Ann").get());
    // A plain pointer into the object that inbox holds, so inbox has to stay in scope for as long
    // as page is used.
    auto* page = dynamic_cast<VRInboxController*>(inbox.get());
    ASSERT_NE(page, nullptr);
    // The page must not fetch its list when first shown, as it is about to open a conversation.
    // The request list below confirms it: there is no GET /subscriptions.xml.
    EXPECT_FALSE(page->autoLoadData());
    const size_t before = m_server.requests().size();
    show(page);
    // The conversation is pushed once the discussion's reply is read; its history follows.
    runUntil([&] { return topAs<VRConversationController>() != nullptr; });
    runUntilQuiet();
    EXPECT_EQ(requestsWithParams(before),
              (std::vector<std::string>{"POST /discussions.xml?discussion[other_user_id]=101",
                                        "GET /discussions/9/posts.xml?page=1"}));
    auto* conversation = topAs<VRConversationController>();
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(conversation->conversationId(), "9");
    EXPECT_EQ(conversation->title(), "Ann");
    // The pending user is cleared once the conversation is open, so that returning to the inbox
    // does not start it again.
    EXPECT_EQ(page->pendingConversationUser(), nullptr);
    // Coming back to the inbox loads its list as usual.
    m_pFrame->popViewControllerAnimated(false);
    runUntilQuiet();
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann"}));
}

TEST_F(InboxPagesTest, AFriendPickedForANewMessageGetsAConversationAndAFailureSaysSo)
{
    world({});
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    // Calls the picker's callback directly, so the picker itself is not opened. The inbox is
    // empty, so the conversation with Bo is a new one.
    page->pickerFinishedWithSelectedUser(user("102", "Bo").get());
    runUntilQuiet();
    auto* conversation = topAs<VRConversationController>();
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(conversation->title(), "Bo");
    m_pFrame->popViewControllerAnimated(false);
    settle();

    // Set only after the first conversation succeeded, so the same page goes through both outcomes
    // in turn.
    answer("POST", "/discussions.xml", "", 500);
    page->pickerFinishedWithSelectedUser(user("103", "Cid").get());
    runUntilQuiet();
    EXPECT_EQ(top(), page);
    ASSERT_NE(page->lastAlert(), nullptr);
    EXPECT_EQ(page->lastAlert()->title(), "Error");
    EXPECT_EQ(page->lastAlert()->message(), "An error occurred. Please try again later.");
    // A failure clears the pending user as well; otherwise the failed attempt would still be
    // waiting on the page.
    EXPECT_EQ(page->pendingConversationUser(), nullptr);
}

TEST_F(InboxPagesTest, AConversationThatCannotStartIsReportedOnceInTheOpenDashboard)
{
    world({});
    // Must come before the page opens and fails: with the dashboard open, the failure is expected
    // as the dashboard's error report, where the previous test reads the page's own alert.
    openAsDashboard();
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    answer("POST", "/discussions.xml", "", 500);
    page->pickerFinishedWithSelectedUser(user("103", "Cid").get());
    runUntilQuiet();
    // Gives a second report the chance to appear before exactly one is asserted.
    settle();
    ASSERT_TRUE(oneFailureReport("Error page: "));
    EXPECT_EQ(page->pendingConversationUser(), nullptr);
}

TEST_F(InboxPagesTest, OnALargeScreenComposeOpensThePickerBesideItAndATapElsewhereGivesComposeBack)
{
    // Screen, window and frame all get the same size, and do so before any page opens, so that the
    // layout and the choice of popover see one large screen.
    Screen::main().setSize({768, 1024});
    m_pWindow->setFrame({0, 0, 768, 1024});
    m_pFrame->view()->setFrame({0, 0, 768, 1024});
    world({});
    openAsDashboard();
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    BarButtonItem* compose = page->navigationItem().rightBarButtonItem();
    ASSERT_NE(compose, nullptr);
    // Counted before compose is pressed. The popover's layers are whatever the window gains over
    // this number, and closing it must bring the number back exactly.
    const size_t layers = m_pWindow->subviews().size();
    compose->activate();
    runUntilQuiet();
    // Beside the button, over the page: no modal screen, the window holds the popover's layers.
    EXPECT_FALSE(compose->isEnabled());
    EXPECT_EQ(VudaRovod::getRootController()->perform("modalViewController").get(), nullptr);
    EXPECT_EQ(top(), page);
    ASSERT_GT(m_pWindow->subviews().size(), layers);
    // Near the bottom left of the 768 by 1024 window, far from the right bar button the picker
    // opens beside.
    const Point beside{20, 1000};
    m_pWindow->touchDown(beside);
    m_pWindow->touchUp(beside);
    settle();
    EXPECT_EQ(m_pWindow->subviews().size(), layers);
    EXPECT_TRUE(compose->isEnabled());
    EXPECT_EQ(top(), page);
}

TEST_F(InboxPagesTest, ATapOnAnEntryOpensItsConversationOrThread)
{
    threeConversations();
    auto* page = openConversations();
    ASSERT_NE(page, nullptr);
    // Row 2 is Cid, whose conversation has id 11. No entry is expanded, so rows and entries match
    // one to one.
    page->didSelectRow(*page->tableView(), {0, 2});
    runUntilQuiet();
    auto* conversation = topAs<VRConversationController>();
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(conversation->conversationId(), "11");
    EXPECT_EQ(conversation->title(), "Cid");

    auto* threads = open<VRInboxSubscribedForumThreadsController>("InboxSubscribedForumThreads");
    ASSERT_NE(threads, nullptr);
    threads->didSelectRow(*threads->tableView(), {0, 0});
    runUntilQuiet();
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->classInfo().name(), "VRForumThreadViewController");
    EXPECT_EQ(top()->title(), "Best tower?");
}

} // namespace
