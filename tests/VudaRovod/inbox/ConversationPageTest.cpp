// The conversation page against the stand-in service: the history's bubbles and the other
// player's online row after them, the requests (the history, then polls after its newest post)
// and a new post arriving within one poll, posts arriving by notification (only the
// conversation's own), presence changes (only the other player's), an empty history, the
// message box (what it sends, an empty message never sent, a refused message kept in the field),
// and a page that goes away: its polls and the box's delayed emptying never run on it.
#include "InboxTestSupport.h"

#include "PageControllers/Inbox/VRConversationCells.h"
#include "PageControllers/Inbox/VRConversationController.h"
#include "PageControllers/Inbox/VRConversationMessageBoxController.h"

#include "Forums/VRForumPost.h"
#include "Poller/VRPoller.h"
#include "Poller/VRPollerResourceType.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "notify/NotificationCenter.h"
#include "objects/Values.h"

namespace {

using namespace platform;
using namespace platform::ui;

class ConversationPageTest : public vrtest::InboxTest {
protected:
    void SetUp() override
    {
        vrtest::InboxTest::SetUp();
        // Ann's conversation: two posts of hers around one of Aster's.
        world({{"9", "101", 1, {{"301", "101", "Hi Aster"}, {"302", "42", "Hi Ann"}, {"303", "101", "Rematch?"}}},
               {"12", "102", 0, {}}});
    }
    // Runs until the page shows that many rows, with a safety net.
    void runUntilRows(VRConversationController& page, size_t count)
    {
        runUntil([&] { return cells(page).size() == count; });
    }
    // A post of a conversation as the poller and the presence connection announce it.
    static void announce(const std::string& id, const std::string& discussion, const std::string& body)
    {
        Ref<VRForumPost> post = makeRef<VRForumPost>();
        post->setResourceId(id);
        post->setDiscussionId(discussion);
        post->setBody(body);
        post->setAuthor(user("101", "Ann"));
        Ref<Array> list = Array::make();
        list->add(post);
        Ref<Dictionary> info = Dictionary::make();
        info->set(VRPollerNotificationKeyForResources, list);
        NotificationCenter::defaultCenter().post(post->getResourceDiscoveredNotification(), nullptr, info);
    }
    static void announceUser(const std::string& id, const std::string& name, bool online)
    {
        Ref<Array> list = Array::make();
        list->add(user(id, name, online));
        Ref<Dictionary> info = Dictionary::make();
        info->set(VRPollerNotificationKeyForResources, list);
        NotificationCenter::defaultCenter().post(VRUser().getResourceDiscoveredNotification(), nullptr, info);
    }
    static VRExpandableSinglelineTextField& field(VRConversationController& page)
    {
        return *page.messageBox()->messageField();
    }
};

TEST_F(ConversationPageTest, TheHistoryShowsAsBubblesWithTheOtherPlayersStateAfterThem)
{
    const size_t before = m_server.requests().size();
    VRConversationController* page = openConversation("9", "101", "Ann", true);
    EXPECT_EQ(page->title(), "Ann");
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Ann | Hi Aster", "Aster | Hi Ann", "Ann | Rematch?", "Ann is ONLINE"}));
    EXPECT_EQ(requestsWithParams(before), (std::vector<std::string>{"GET /discussions/9/posts.xml?page=1"}));
    // Aster's own post is the green bubble on the left of the picture, the others grey.
    std::vector<TableViewCell*> shownCells = cells(*page);
    auto* ann = dynamic_cast<VRConversationCell*>(shownCells[0]);
    auto* aster = dynamic_cast<VRConversationCell*>(shownCells[1]);
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(aster, nullptr);
    EXPECT_EQ(ann->bubbleView(), ann->greyBubbleView());
    EXPECT_TRUE(ann->greenBubbleView()->isHidden());
    EXPECT_EQ(aster->bubbleView(), aster->greenBubbleView());
    EXPECT_EQ(aster->bubbleView()->frame().origin.x, VRConversationCell::kEdge);
    EXPECT_GT(aster->authorPictureView()->frame().origin.x, aster->bubbleView()->frame().maxX());
    EXPECT_LT(ann->authorPictureView()->frame().maxX(), ann->bubbleView()->frame().origin.x);
    EXPECT_GE(ann->frame().size.height, VRConversationCell::kMinimumHeight);
    EXPECT_GE(ann->bodyLabel()->frame().size.height, VRConversationCell::kMinimumBodyHeight);
    // The poller starts after the newest post, at the chat frequency.
    VRPollerResourceType* posts = page->poller()->resourceTypeOf(VRForumPost::staticClass());
    ASSERT_NE(posts, nullptr);
    EXPECT_EQ(posts->lastSeenId(), 303);
    EXPECT_EQ(page->poller()->getPollingFrequency(), static_cast<double>(VudaRovod::getPollingFrequencyInChat()));
}

TEST_F(ConversationPageTest, AMessagePostedShowsWithinOnePollAndTheRequestsAreTheHistoryThenPolls)
{
    const size_t before = m_server.requests().size();
    VRConversationController* page = openConversation("9", "101", "Ann", false);
    EXPECT_EQ(rows(*page).back(), "Ann is offline");
    field(*page).setText("Walls first");
    page->messageBox()->onSubmitForm(nullptr);
    EXPECT_EQ(field(*page).text(), "");
    runUntilQuiet();
    // Not shown until a poll brings it.
    EXPECT_EQ(cells(*page).size(), 4u);
    m_loop.run(static_cast<double>(VudaRovod::getPollingFrequencyInChat()));
    runUntilRows(*page, 5);
    EXPECT_EQ(rows(*page).back(), "Aster | Walls first");
    EXPECT_EQ(requestsWithParams(before),
              (std::vector<std::string>{"GET /discussions/9/posts.xml?page=1", "POST /discussions/9/posts.xml?post[body]=Walls first",
                                        "GET /discussions/9/posts.xml?last_seen_post_id=303"}));
    // The next poll asks after the new post, and brings nothing twice.
    m_loop.run(static_cast<double>(VudaRovod::getPollingFrequencyInChat()));
    runUntilQuiet();
    EXPECT_EQ(requestsWithParams(before).back(), "GET /discussions/9/posts.xml?last_seen_post_id=304");
    EXPECT_EQ(cells(*page).size(), 5u);
}

TEST_F(ConversationPageTest, PostsAnnouncedForThisConversationShowAtOnceAndOthersAreIgnored)
{
    VRConversationController* page = openConversation("9", "101", "Ann");
    announce("310", "12", "Elsewhere");
    settle();
    EXPECT_EQ(cells(*page).size(), 4u);
    announce("311", "9", "Are you there?");
    settle();
    EXPECT_EQ(rows(*page).back(), "Ann | Are you there?");
}

TEST_F(ConversationPageTest, OnlyTheOtherPlayersPresenceAddsAStateRowEachTime)
{
    VRConversationController* page = openConversation("9", "101", "Ann", false);
    announceUser("103", "Cid", true);
    settle();
    EXPECT_EQ(cells(*page).size(), 4u);
    announceUser("101", "Ann", true);
    settle();
    announceUser("101", "Ann", false);
    settle();
    std::vector<std::string> shownRows = rows(*page);
    ASSERT_EQ(shownRows.size(), 6u);
    EXPECT_EQ(shownRows[4], "Ann is ONLINE");
    EXPECT_EQ(shownRows[5], "Ann is offline");
}

TEST_F(ConversationPageTest, AnEmptyHistoryShowsTheStateRowAndHowToStart)
{
    VRConversationController* page = openConversation("12", "102", "Bo", true);
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Bo is ONLINE"}));
    EXPECT_TRUE(drawsNoDataText(*page, "Start the conversation by typing a message and sending it below!"));
    EXPECT_EQ(page->poller()->resourceTypeOf(VRForumPost::staticClass())->lastSeenId(), 0);
    // The first post joins the row and the message goes.
    field(*page).setText("Hello Bo");
    page->messageBox()->onSubmitForm(nullptr);
    runUntilQuiet();
    m_loop.run(static_cast<double>(VudaRovod::getPollingFrequencyInChat()));
    runUntilRows(*page, 2);
    EXPECT_EQ(rows(*page), (std::vector<std::string>{"Bo is ONLINE", "Aster | Hello Bo"}));
    EXPECT_EQ(page->emptyTableController(), nullptr);
}

TEST_F(ConversationPageTest, AMessageTheServiceRefusesComesBackIntoTheField)
{
    VRConversationController* page = openConversation("9", "101", "Ann");
    answer("POST", "/discussions/9/posts.xml", "", 500);
    field(*page).setText("Lost words");
    page->messageBox()->onSubmitForm(nullptr);
    EXPECT_EQ(field(*page).text(), "");
    runUntilQuiet();
    dismissAlerts();
    EXPECT_EQ(field(*page).text(), "Lost words");
    EXPECT_FALSE(page->messageBox()->sendingText().has_value());
    // Typed while it was on its way: the unsent text comes first.
    field(*page).setText("Lost again");
    page->messageBox()->onSubmitForm(nullptr);
    field(*page).setText("and more");
    runUntilQuiet();
    dismissAlerts();
    EXPECT_EQ(field(*page).text(), "Lost again and more");
}

TEST_F(ConversationPageTest, ATapOnTheMessageFieldStartsTypingAndTheSendButtonSends)
{
    VRConversationController* page = openConversation("9", "101", "Ann");
    VRExpandableSinglelineTextField& typed = field(*page);
    const Rect inWindow = typed.convertRectTo(typed.bounds(), nullptr);
    const Point centre{inWindow.midX(), inWindow.midY()};
    EXPECT_TRUE(m_pWindow->touchDown(centre));
    EXPECT_TRUE(m_pWindow->touchUp(centre));
    settle();
    ASSERT_TRUE(typed.internalTextView()->isFirstResponder()) << "the tap went to "
        << (m_pWindow->hitTest(centre) ? m_pWindow->hitTest(centre)->classInfo().name() : "nothing");
    typed.internalTextView()->insertText("On my way");
    EXPECT_EQ(typed.text(), "On my way");
    const size_t before = m_server.requests().size();
    Button* send = page->messageBox()->sendButton();
    const Rect sendRect = send->convertRectTo(send->bounds(), nullptr);
    m_pWindow->touchDown({sendRect.midX(), sendRect.midY()});
    m_pWindow->touchUp({sendRect.midX(), sendRect.midY()});
    runUntilQuiet();
    EXPECT_EQ(requestsWithParams(before), (std::vector<std::string>{"POST /discussions/9/posts.xml?post[body]=On my way"}));
}

TEST_F(ConversationPageTest, AnEmptyMessageIsNeverSentAndATakenOneLeavesTheFieldEmpty)
{
    VRConversationController* page = openConversation("9", "101", "Ann");
    const size_t before = m_server.requests().size();
    field(*page).setText("");
    page->messageBox()->onSubmitForm(nullptr);
    runUntilQuiet();
    EXPECT_TRUE(requestLines(before).empty());
    field(*page).setText("Ready");
    page->messageBox()->onSubmitForm(nullptr);
    runUntilQuiet();
    EXPECT_EQ(requestLines(before), (std::vector<std::string>{"POST /discussions/9/posts.xml"}));
    EXPECT_EQ(field(*page).text(), "");
    EXPECT_FALSE(page->messageBox()->sendingText().has_value());
}

TEST_F(ConversationPageTest, AHistoryArrivingWhileAnotherPageCoversItPollsOnlyOnceThePageShowsAgain)
{
    const double frequency = static_cast<double>(VudaRovod::getPollingFrequencyInChat());
    Ref<ViewController> root = makeRef<ViewController>();
    show(root.get());
    const size_t before = m_server.requests().size();
    // The player opens the conversation and at once another page over it: its history comes
    // while it is covered.
    Ref<VRConversationController> page = VRConversationController::conversationWithId("9", user("101", "Ann").get());
    m_pFrame->pushViewController(page.get(), false);
    m_pFrame->pushViewController(makeRef<ViewController>().get(), false);
    runUntil([&] { return page->hasCompletedInitialIndex(); });
    runUntilQuiet();
    EXPECT_EQ(page->poller()->getPollingFrequency(), 0.0);
    m_loop.run(frequency * 3);
    runUntilQuiet();
    EXPECT_EQ(requestsWithParams(before), (std::vector<std::string>{"GET /discussions/9/posts.xml?page=1"}));

    // Shown again: it polls after the history's newest post, at the chat frequency.
    m_pFrame->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(page->poller()->getPollingFrequency(), frequency);
    m_loop.run(frequency);
    runUntilQuiet();
    EXPECT_EQ(requestsWithParams(before).back(), "GET /discussions/9/posts.xml?last_seen_post_id=303");
    m_pFrame->popViewControllerAnimated(false);
    settle();
}

TEST_F(ConversationPageTest, APageThatIsGoneNeitherPollsNorEmptiesItsBoxLater)
{
    const double frequency = static_cast<double>(VudaRovod::getPollingFrequencyInChat());
    {
        // Over a page of its own, so that it can leave.
        Ref<ViewController> root = makeRef<ViewController>();
        show(root.get());
        Ref<VRConversationController> page(openConversation("9", "101", "Ann"));
        // Leaving the page stops its polls.
        m_pFrame->popViewControllerAnimated(false);
        settle();
        EXPECT_EQ(page->poller()->getPollingFrequency(), 0.0);
    }
    const size_t before = m_server.requests().size();
    m_loop.run(frequency * 2);
    runUntilQuiet();
    EXPECT_TRUE(requestLines(before).empty());

    // A box freed before its delayed emptying: the call is gone with it (nothing is left on the
    // loop labelled with the box, which would run on freed memory).
    Ref<ViewController> loaded = VRControllerLoader::load("ConversationMessageBox", nullptr);
    ASSERT_TRUE(loaded);
    loaded->view();
    loaded->viewWillAppear(false);
    const void* box = loaded.get();
    loaded = nullptr;
    EXPECT_EQ(RunLoop::main().cancelCalls(box), 0u);
    m_loop.run(1.0);

    // A page freed with its poller running: the poller goes with it and polls no more.
    Ref<VRConversationController> page = VRConversationController::conversationWithId("9", user("101", "Ann").get());
    page->poller()->registerResourceClass(VRForumPost::staticClass());
    page->poller()->changePollingFrequency(frequency);
    Ref<VRPoller> poller(page->poller());
    page = nullptr;
    EXPECT_EQ(poller->getPollingFrequency(), 0.0);
    const size_t after = m_server.requests().size();
    m_loop.run(frequency * 2);
    runUntilQuiet();
    EXPECT_TRUE(requestLines(after).empty());
}

} // namespace
