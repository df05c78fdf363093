// The forum pages against the stand-in service: the topic list's rows and icons, the thread
// list's rows and its one reload after the new-thread form, the thread view's subscribe row in
// both states (and a refused change), the locked thread's missing reply button and alert, the
// post rows' author texts and heights, and the new-message form: the "Incomplete" alerts, the
// requests it sends with the typed texts, and a refused post keeping them.
#include "GamePagesTestSupport.h"
#include "LabelDrawing.h"

#include "PageControllers/Chat/VRSelectChatRoomDefinitionController.h"
#include "PageControllers/Forums/VRForumCells.h"
#include "PageControllers/Forums/VRForumThreadListController.h"
#include "PageControllers/Forums/VRForumThreadViewController.h"
#include "PageControllers/Forums/VRForumTopicListController.h"
#include "PageControllers/Forums/VRPostNewMessage.h"

#include "Forums/VRForumThread.h"
#include "Forums/VRForumTopic.h"
#include "ImageManagement/VRImageLoader.h"

#include "ui/NavigationItem.h"

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::xmlUser;

// One thread as the service lists it. The author and date are fixed, which is why each row built
// from it reads "Last post by Bryn". The count is a text so that a test can send negative numbers
// or ones too large for an integer. Texts go in unescaped, so a subject with "&" or "<" must come
// already escaped.
std::string thread(const std::string& id, const std::string& subject, bool sticky, bool locked, bool subscribed,
                   const std::string& posts)
{
    return "<discussion><id>" + id + "</id><subject>" + subject + "</subject>" + xmlUser("77", "Bryn") +
           "<updated_at>2010-03-14T09:30:00Z</updated_at><locked>" + (locked ? "true" : "false") + "</locked><posts_count>" +
           posts + "</posts_count><sticky>" + (sticky ? "true" : "false") + "</sticky><subscribed>" +
           (subscribed ? "true" : "false") + "</subscribed></discussion>";
}

// One post of discussion 5, the thread that openThread shows. The author is a finished XML element
// made by xmlUser, so the caller decides whether it names a game.
std::string post(const std::string& id, const std::string& body, const std::string& author)
{
    return "<post><id>" + id + "</id><body>" + body + "</body>" + author +
           "<created_at>2010-03-14T09:30:00Z</created_at><discussion_id>5</discussion_id></post>";
}

// A topic made locally without asking the service. Its id ends up in the request path, so topic
// "1" leads to /topics/1/discussions.xml.
Ref<VRForumTopic> topicOf(const std::string& id, const std::string& title)
{
    Ref<VRForumTopic> topic = makeRef<VRForumTopic>();
    topic->setResourceId(id);
    topic->m_sTitle = title;
    return topic;
}

// A thread made locally. The thread view takes the locked and subscribed states from this object,
// so a test picks them here instead of scripting an answer.
Ref<VRForumThread> threadOf(const std::string& id, const std::string& title, bool locked, bool subscribed)
{
    Ref<VRForumThread> made = makeRef<VRForumThread>();
    made->setResourceId(id);
    made->m_sTitle = title;
    made->setIsLocked(locked);
    made->setIsSubscribed(subscribed);
    return made;
}

// Holds the two steps several tests share: opening thread 5 with chosen states, and filling in and
// sending the message form. The lists are opened by the tests themselves, since they differ in how
// they wait.
class ForumPagesTest : public vrtest::GamePagesTest {
protected:
    // The thread view of thread 5 ("Best tower?") in topic 1, loaded.
    VRForumThreadViewController* openThread(bool locked, bool subscribed)
    {
        // This Ref ends with the function, so the pointer returned is good only while the frame
        // still holds the page. Do not use it after popping the page.
        Ref<VRForumThreadViewController> page =
            VRForumThreadViewController::threadView(threadOf("5", "Best tower?", locked, subscribed).get(), topicOf("1", "General").get());
        // An ASSERT cannot stand here, because it returns without a value and this function
        // returns a pointer.
        EXPECT_TRUE(page);
        show(page.get());
        runUntil([&] { return page->hasSections(); });
        return page.get();
    }
    // Types into the form's fields and presses its "Post" button.
    void typeAndPost(VRPostNewMessage& form, const std::string& subject, const std::string& body)
    {
        // A form may have no subject field, and then only the body is typed.
        if (form.subjectField() != nullptr)
            form.subjectField()->setText(subject);
        form.bodyField()->setText(body);
        BarButtonItem* button = form.navigationItem().rightBarButtonItem();
        // A failed ASSERT leaves only this helper and not the calling test, so the caller goes on
        // to its own checks.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->title(), "Post");
        button->activate();
    }
};

TEST_F(ForumPagesTest, TheTopicListShowsEachTopicWithItsIconAndTheChatRowWithTheChatIcon)
{
    // Two ordinary topics and one without an id. The missing id is what marks the chat row: it
    // gets the other icon, and its tap leads to the chat rooms instead of a thread list.
    answer("GET", "/client_applications/77/forums.xml",
           "<topic><id>1</id><name>General</name><parent_id></parent_id><discussions_count>4</discussions_count></topic>"
           "<topic><id>2</id><name>Strategy</name><parent_id></parent_id><discussions_count>1</discussions_count></topic>"
           "<topic><id></id><name>Chat Rooms</name><parent_id></parent_id><discussions_count>0</discussions_count></topic>");
    Ref<VRForumTopicListController> page = VRForumTopicListController::topicBrowser();
    ASSERT_TRUE(page);
    show(page.get());
    runUntil([&] { return page->hasSections(); });
    EXPECT_EQ(page->title(), "Forums & Chat");
    ASSERT_EQ(requests("GET", "/client_applications/77/forums.xml").size(), 1u);

    struct Row {
        std::string title;
        const char* icon;
    };
    const std::vector<Row> expected = {{"General", VRForumTopicCell::kTopicIcon},
                                       {"Strategy", VRForumTopicCell::kTopicIcon},
                                       {"Chat Rooms", VRForumTopicCell::kChatIcon}};
    const std::vector<TableViewCell*> rows = cells(*page);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* cell = dynamic_cast<VRForumTopicCell*>(rows[i]);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->titleLabel()->text(), expected[i].title);
        // Icons are compared by address, so the loader must return the same object for the same
        // name.
        EXPECT_EQ(cell->topicIcon()->image(), VRImageLoader::loadImage(expected[i].icon).get()) << expected[i].title;
    }

    // A topic opens its threads, titled after it.
    page->didSelectRow(*page->tableView(), {0, 1});
    settle();
    auto* threads = topAs<VRForumThreadListController>();
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->title(), "Strategy");
    runUntil([&] { return threads->hasSections(); });
    const std::vector<vrtest::ServiceFixture::Request> asked = requests("GET", "/topics/2/discussions.xml");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(params(asked[0])["page"], "1");

    // The row without an id opens the global chat rooms.
    m_pFrame->popToRootViewControllerAnimated(false);
    settle();
    page->didSelectRow(*page->tableView(), {0, 2});
    settle();
    auto* rooms = topAs<VRSelectChatRoomDefinitionController>();
    ASSERT_NE(rooms, nullptr);
    // Only the global rooms are asked for. The other two kinds must be off, since the same
    // controller can show them as well.
    EXPECT_TRUE(rooms->includeGlobalRooms());
    EXPECT_FALSE(rooms->includeApplicationRooms());
    EXPECT_FALSE(rooms->includeDeveloperRooms());
}

TEST_F(ForumPagesTest, TheThreadListShowsStickyLockedAndFollowedThreadsAndEmptyTopics)
{
    // The two threads are opposites: the first has none of the marks, the second has all three, so
    // each icon and label is seen in both states.
    answer("GET", "/topics/1/discussions.xml",
           thread("5", "Best tower?", false, false, false, "3") + thread("6", "Rules", true, true, true, "12"));
    Ref<VRForumThreadListController> page = VRForumThreadListController::threadBrowser(topicOf("1", "General").get());
    show(page.get());
    runUntil([&] { return page->hasSections(); });

    // What a row must show. A "-" stands for a label that is not on view. "Rules" expects it for
    // its count although 12 posts were sent.
    struct Row {
        std::string title, sticky, count, last;
        bool locked, star;
    };
    const std::vector<Row> expected = {{"Best tower?", "-", "3", "Last post by Bryn", false, false},
                                       {"Rules", "Sticky:", "-", "Last post by Bryn", true, true}};
    const std::vector<TableViewCell*> rows = cells(*page);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* cell = dynamic_cast<VRForumThreadCell*>(rows[i]);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(shown(cell->titleLabel()), expected[i].title);
        EXPECT_EQ(shown(cell->stickyLabel()), expected[i].sticky);
        // Only a mark that is on view can be checked for being drawn without being cut off.
        if (expected[i].sticky != "-") {
            EXPECT_TRUE(vrtest::drawsWhole(*cell->stickyLabel(), expected[i].sticky));
        }
        EXPECT_EQ(shown(cell->postsCountLabel()), expected[i].count);
        EXPECT_EQ(shown(cell->lastPostByLabel()), expected[i].last);
        EXPECT_EQ(!cell->threadStatusIcon()->isHidden(), expected[i].locked);
        EXPECT_EQ(!cell->favoritedIcon()->isHidden(), expected[i].star);
        // The title starts after the sticky mark only on a sticky thread, and keeps 40 points free.
        const double start = expected[i].sticky == "-" ? cell->stickyLabel()->frame().minX() : cell->stickyLabel()->frame().maxX();
        EXPECT_EQ(cell->titleLabel()->frame().minX(), start);
        EXPECT_EQ(cell->titleLabel()->frame().maxX(), cell->bounds().size.width - VRForumThreadCell::kTitleRightMargin);
    }

    // A topic without threads says so.
    answer("GET", "/topics/9/discussions.xml", "");
    Ref<VRForumThreadListController> empty = VRForumThreadListController::threadBrowser(topicOf("9", "Quiet").get());
    show(empty.get());
    // Either outcome ends the wait, so a list that wrongly has rows fails at the text check
    // instead of using up the waiting time.
    runUntil([&] { return empty->hasSections() || empty->emptyTableController() != nullptr; });
    EXPECT_TRUE(drawsNoDataText(*empty, "There are no discussions"));
}

// Post counts are counts as everywhere in the dashboard: whole where the label has room, else the
// short form (without its tenths where even that is too wide), drawn whole; past 2^31, 2^32 and
// 2^63 each is its own (they all drew as the largest int, shortened to "2.…"), a count past the
// largest there is the largest, and a negative one (no count) 0. The thread keeps the count it was
// sent and writes it back so.
TEST_F(ForumPagesTest, ThreadRowsDrawHugeAndNegativePostCountsAsTheOtherCounts)
{
    // The count as the service sends it, the number the thread must keep, and the text the label
    // must draw.
    struct Row {
        const char* sent;
        uint64_t count;
        const char* drawn;
    };
    // Short forms are cut and not rounded: 99950 is 99.9K, which is too wide, and becomes 99K and
    // not 100K. In the same way 2147483648 gives 2.1B, and the largest count, 18.4Qi, gives 18Qi.
    // The text of 23 nines is past the 64-bit range and stays at the largest value.
    const Row expected[] = {
        {"99950", 99'950, "99K"},
        {"2147483648", 2'147'483'648ull, "2.1B"},
        {"4294967296", 4'294'967'296ull, "4.2B"},
        {"9223372036854775808", 9'223'372'036'854'775'808ull, "9.2Qi"},
        {"18446744073709551615", 18'446'744'073'709'551'615ull, "18Qi"},
        {"99999999999999999999999", 18'446'744'073'709'551'615ull, "18Qi"},
        {"-5", 0, "0"},
    };
    std::string reply;
    // The ids run from 10 to 16, so each thread is a separate one. None is sticky or locked,
    // because the test above expects no count on a row that is both.
    for (size_t i = 0; i < std::size(expected); ++i)
        reply += thread(std::to_string(10 + i), "Thread", false, false, false, expected[i].sent);
    answer("GET", "/topics/1/discussions.xml", reply);
    Ref<VRForumThreadListController> page = VRForumThreadListController::threadBrowser(topicOf("1", "General").get());
    show(page.get());
    runUntil([&] { return page->hasSections(); });
    const std::vector<TableViewCell*> rows = cells(*page);
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].sent);
        auto* cell = dynamic_cast<VRForumThreadCell*>(rows[i]);
        ASSERT_NE(cell, nullptr);
        // From here to the end of the loop body this name hides the helper function thread().
        auto* thread = dynamic_cast<VRForumThread*>(cell->resource());
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(static_cast<uint64_t>(thread->m_nPostCount), expected[i].count);
        // Writing the thread out must give the whole number and not the short form drawn in the
        // row. The thread sent with 99950 writes 99950, and the one sent with -5 writes 0.
        const std::string written = VRResource::resourcesToXml({Ref<Object>(thread)});
        EXPECT_NE(written.find("<posts_count>" + std::to_string(expected[i].count) + "</posts_count>"), std::string::npos)
            << written;
        EXPECT_FALSE(cell->postsCountLabel()->isHidden());
        EXPECT_TRUE(vrtest::drawsWhole(*cell->postsCountLabel(), expected[i].drawn));
    }
}

TEST_F(ForumPagesTest, EmptyTopicAndPostListsSayThereIsNothing)
{
    answer("GET", "/client_applications/77/forums.xml", "");
    Ref<VRForumTopicListController> topics = VRForumTopicListController::topicBrowser();
    ASSERT_TRUE(topics);
    show(topics.get());
    runUntil([&] { return topics->hasSections() || topics->emptyTableController() != nullptr; });
    EXPECT_TRUE(drawsNoDataText(*topics, "There are no available discussions"));

    // openThread is not used here, because it waits for sections and this view has to end in the
    // text for an empty list.
    answer("GET", "/discussions/5/posts.xml", "");
    Ref<VRForumThreadViewController> posts =
        VRForumThreadViewController::threadView(threadOf("5", "Best tower?", false, false).get(), topicOf("1", "General").get());
    ASSERT_TRUE(posts);
    show(posts.get());
    runUntil([&] { return posts->emptyTableController() != nullptr; });
    EXPECT_TRUE(drawsNoDataText(*posts, "There are no available posts"));
}

TEST_F(ForumPagesTest, ANewThreadIsPostedWithItsTypedTextsAndTheListReloadsOnceOnReturn)
{
    Ref<VRForumThreadListController> list = VRForumThreadListController::threadBrowser(topicOf("1", "General").get());
    show(list.get());
    runUntil([&] { return list->hasSections(); });
    ASSERT_EQ(requests("GET", "/topics/1/discussions.xml").size(), 1u);

    BarButtonItem* compose = list->navigationItem().rightBarButtonItem();
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(compose->isSystemItem());
    EXPECT_EQ(compose->systemItem(), BarButtonSystemItem::Compose);
    // Goes through the bar button, so the list's own action opens the form and the list knows on
    // return that a thread was posted.
    compose->activate();
    settle();
    auto* form = topAs<VRPostNewMessage>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), "New Post");
    EXPECT_FALSE(form->subjectView()->isHidden());
    // A new thread starts in the subject field. The reply form, which hides the subject, starts in
    // the body.
    EXPECT_TRUE(form->subjectField()->isFirstResponder());

    // Nothing goes without a subject, nor without a message.
    struct Refusal {
        std::string subject, body, message;
    };
    // Each case leaves one field empty, so the message shows which of the two was missed.
    for (const Refusal& refusal : {Refusal{"", "Towers first", "Please enter a subject and try again."},
                                   Refusal{"Openings", "", "Please enter a message body and try again."}}) {
        // Both fields are written each time. The empty body of the second case therefore replaces
        // the text typed in the first.
        typeAndPost(*form, refusal.subject, refusal.body);
        AlertView* alert = shownAlert();
        ASSERT_NE(alert, nullptr) << refusal.message;
        EXPECT_EQ(alert->title(), "Incomplete");
        EXPECT_EQ(alert->message(), refusal.message);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
        dismissAlerts();
    }
    // Time for a request that should not have been sent. Without it the empty list would prove
    // little.
    runUntilQuiet();
    EXPECT_TRUE(requests("POST", "/topics/1/discussions.xml").empty());

    typeAndPost(*form, "Openings", "Towers first & walls later");
    // The form leaves by itself once the post is accepted, so the list being on top again is the
    // sign of success.
    runUntil([&] { return top() == list.get(); });
    const std::vector<vrtest::ServiceFixture::Request> sent = requests("POST", "/topics/1/discussions.xml");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_sVerdict, "ok");
    EXPECT_EQ(sentParams(sent[0]), (std::vector<std::pair<std::string, std::string>>{
                                    {"discussion[subject]", "Openings"}, {"discussion[body]", "Towers first & walls later"}}));
    // Back on the list: it reloaded once.
    runUntilQuiet();
    // One request from opening the list and one from the return make 2. A third would mean that
    // the list reloads more than once.
    EXPECT_EQ(requests("GET", "/topics/1/discussions.xml").size(), 2u);
    // The mark set by posting is used up by the reload. If it stayed set, the return from a thread
    // below would reload the list again.
    EXPECT_FALSE(list->justPostedNewThread());

    // A later return (from a thread) does not reload it.
    list->didSelectRow(*list->tableView(), {0, 0});
    settle();
    ASSERT_NE(topAs<VRForumThreadViewController>(), nullptr);
    runUntilQuiet();
    // The same way back to the list as before, but this time nothing was posted, so the count has
    // to stay at 2.
    m_pFrame->popViewControllerAnimated(true);
    settle();
    runUntilQuiet();
    EXPECT_EQ(requests("GET", "/topics/1/discussions.xml").size(), 2u);
}

TEST_F(ForumPagesTest, TheSubscribeRowShowsBothStatesAndFlipsOnlyWhenTheServiceAgrees)
{
    // One state of the row: its title and star, the path a press posts to, and the title once the
    // service has agreed.
    struct Case {
        bool subscribed;
        const char* title;
        const char* star;
        const char* path;
        const char* after;
    };
    // The spaces at the end belong to the titles and are compared too. Each case ends with the
    // title the other begins with, so the two cover the change in both directions.
    for (const Case& c : {Case{false, "Add To My Conversations    ", VRForumThreadViewController::kStarEmpty,
                               "/discussions/5/subscribe.xml", "Remove From My Conversations    "},
                          Case{true, "Remove From My Conversations    ", VRForumThreadViewController::kStarFilled,
                               "/discussions/5/unsubscribe.xml", "Add To My Conversations    "}}) {
        SCOPED_TRACE(c.title);
        // Clears the requests and scripted answers of the case before. The reset also takes the
        // consumer and token with it, so both are added again before the page sends anything.
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
        m_pFrame->popToRootViewControllerAnimated(false);
        VRForumThreadViewController* page = openThread(false, c.subscribed);
        // The leading row holds the button.
        const std::vector<TableViewCell*> rows = cells(*page);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0]->reuseIdentifier(), "ForumSubscribeButton");
        Button* button = page->subscribeButton();
        ASSERT_NE(button, nullptr);
        // A button keeps a title and an image for each state, so setting only the normal one would
        // show old contents while it is pressed or disabled.
        for (unsigned state : {StateNormal, StateHighlighted, StateSelected, StateDisabled}) {
            EXPECT_EQ(button->titleForState(state), c.title);
            EXPECT_EQ(button->imageForState(state), VRImageLoader::loadImage(c.star).get());
        }

        // Refused: the state stays and the alert says what failed.
        answer("POST", c.path, "", 500);
        // The same press is sent twice in this test. Refused, it must leave the title as it was,
        // so that the second press still asks for the same change.
        button->sendActionsForControlEvents(TouchUpInside);
        runUntil([&] { return shownAlert() != nullptr; });
        ASSERT_NE(shownAlert(), nullptr);
        EXPECT_EQ(shownAlert()->title(), "Error Occurred");
        EXPECT_EQ(shownAlert()->message(), std::string("Could not ") + (c.subscribed ? "unsubscribe from" : "subscribe to") +
                                               " thread. Please try again later.");
        EXPECT_EQ(button->titleForState(StateNormal), c.title);
        dismissAlerts();

        // Agreed: the other state, without a reload.
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
        button->sendActionsForControlEvents(TouchUpInside);
        runUntil([&] { return button->titleForState(StateNormal) == c.after; });
        // Repeats the condition of the wait, so that running out of time is reported with the
        // title actually shown.
        EXPECT_EQ(button->titleForState(StateNormal), c.after);
        EXPECT_EQ(page->thread()->m_bIsSubscribed, !c.subscribed);
        EXPECT_EQ(requestLines(), (std::vector<std::string>{std::string("POST ") + c.path}));
        const std::vector<vrtest::ServiceFixture::Request> sent = requests("POST", c.path);
        ASSERT_EQ(sent.size(), 1u);
        // The topic's id goes along although the path names only the thread. It comes from the
        // topic given to the view when it was opened.
        EXPECT_EQ(params(sent[0])["topic_id"], "1");
    }
}

TEST_F(ForumPagesTest, ALockedThreadOffersNoReplyAndRefusesOneWithTheLockedAlert)
{
    // The lock comes from the local thread object, so the button is missing without the service
    // having to say anything about it.
    VRForumThreadViewController* page = openThread(true, false);
    EXPECT_EQ(page->title(), "Best tower?");
    EXPECT_EQ(page->navigationItem().rightBarButtonItem(), nullptr);
    // There is no button to press, so the action is called directly. This shows that the method
    // checks the lock itself and does not rely on the missing button.
    page->_reply();
    AlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Thread is Locked");
    EXPECT_EQ(alert->message(), "Cannot post in thread. It is locked.");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
    // The alert is all that happens: no message form was put on top of the thread.
    EXPECT_EQ(top(), page);
}

TEST_F(ForumPagesTest, PostRowsNameTheAuthorAndTheirGameAndGrowWithTheBody)
{
    // A single word of 600 letters is far too long for one line, so the row can hold the body only
    // by growing.
    const std::string longBody(600, 'w');
    // Bryn and Dag come with a game and Cid without one, which gives both forms of the author
    // line.
    answer("GET", "/discussions/5/posts.xml",
           post("70", "First!", xmlUser("77", "Bryn", "Skerry")) + post("71", "Me too", xmlUser("78", "Cid")) +
               post("72", std::string("Long ") + longBody, xmlUser("79", "Dag", "Ravelmoor")));
    VRForumThreadViewController* page = openThread(false, false);
    const std::vector<TableViewCell*> rows = cells(*page);
    ASSERT_EQ(rows.size(), 4u);  // the subscribe row, then three posts

    struct Row {
        std::string author, game;
        bool tall;
    };
    // The separator " | " is part of the author's text and is there only when a game follows. Cid
    // has neither the separator nor a game text.
    const std::vector<Row> expected = {{"Bryn | ", "Skerry", false}, {"Cid", "", false}, {"Dag | ", "Ravelmoor", true}};
    for (size_t i = 0; i < expected.size(); ++i) {
        // Row 0 is the subscribe button, so post i is in row i + 1. The height asked for below
        // uses the same shift.
        auto* cell = dynamic_cast<VRForumPostCell*>(rows[i + 1]);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->authorLabel()->text(), expected[i].author);
        EXPECT_EQ(cell->gameLabel()->text(), expected[i].game);
        // The game follows directly on the author's text, so the author label must be exactly as
        // wide as its own text needs.
        EXPECT_EQ(cell->gameLabel()->frame().minX(), cell->authorLabel()->frame().maxX());
        EXPECT_EQ(cell->bodyLabel()->frame().minY(), cell->authorLabel()->frame().maxY() + VRForumPostCell::kBodyGap);
        // Asks the page for the height as the table would. A short post gets the minimum height,
        // however little its text needs.
        const double height = page->heightForRow(*page->tableView(), {0, static_cast<int>(i) + 1});
        if (expected[i].tall) {
            EXPECT_GT(height, 100.0);
        } else {
            EXPECT_EQ(height, VRForumPostCell::kMinimumHeight);
        }
        // The name is the expected text up to its first space, so "Bryn | " gives "Bryn". "Cid"
        // has no space, and find then returns npos, which makes substr keep the whole text.
        EXPECT_EQ(cell->author()->name().value_or(""), expected[i].author.substr(0, expected[i].author.find(' ')));
    }
}

TEST_F(ForumPagesTest, AReplySendsTheTypedBodyThenTheThreadReloadsAndTheFormGoes)
{
    VRForumThreadViewController* page = openThread(false, false);
    BarButtonItem* replyButton = page->navigationItem().rightBarButtonItem();
    ASSERT_NE(replyButton, nullptr);
    EXPECT_EQ(replyButton->image(), VRImageLoader::loadImage(VRForumThreadViewController::kReplyImage).get());
    replyButton->activate();
    settle();
    auto* form = topAs<VRPostNewMessage>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), "Reply");
    EXPECT_TRUE(form->subjectView()->isHidden());
    EXPECT_TRUE(form->bodyField()->isFirstResponder());
    // The message area takes the subject's room and gives it back, its bottom edge staying.
    const double bottom = form->bodyView()->frame().maxY();
    // Without a subject the message area starts at its own fixed top. Together with the bottom
    // edge noted above, this is the position that must come back after the toggling.
    EXPECT_EQ(form->bodyView()->frame().minY(), VRPostNewMessage::kMessageTopWithoutSubject);
    form->toggleSubjectView(true);
    EXPECT_FALSE(form->subjectView()->isHidden());
    EXPECT_EQ(form->bodyView()->frame().minY(), form->subjectView()->frame().size.height);
    EXPECT_EQ(form->bodyView()->frame().maxY(), bottom);
    // Hiding the subject twice must do no more than hiding it once. If the area were moved by a
    // relative step, the second call would shift it again and the checks below would fail.
    form->toggleSubjectView(false);
    form->toggleSubjectView(false);
    EXPECT_EQ(form->bodyView()->frame().minY(), VRPostNewMessage::kMessageTopWithoutSubject);
    EXPECT_EQ(form->bodyView()->frame().maxY(), bottom);

    // A refused post keeps the text and the form.
    answer("POST", "/discussions/5/posts.xml", "", 500);
    // The empty subject is accepted here, unlike in the form for a new thread, because a reply has
    // none.
    typeAndPost(*form, "", "Walls, then towers");
    runUntil([&] { return shownAlert() != nullptr; });
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(top(), form);
    EXPECT_EQ(form->bodyField()->text(), "Walls, then towers");
    dismissAlerts();

    // Removes the scripted refusal along with the requests so far. The consumer and token go with
    // it and are needed again for the next request.
    m_server.reset();
    m_server.addConsumer("ck", "cs");
    m_server.addToken("tk", "ts");
    // Nothing is typed again: the text that reaches the service is the one the form kept after the
    // refusal.
    form->navigationItem().rightBarButtonItem()->activate();
    runUntil([&] { return top() == page; });
    runUntilQuiet();
    // The order matters: the reply is posted first and the posts are read afterwards, so the new
    // one can be among them. The complete list also shows that each happens once.
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"POST /discussions/5/posts.xml", "GET /discussions/5/posts.xml"}));
    const std::vector<vrtest::ServiceFixture::Request> sent = requests("POST", "/discussions/5/posts.xml");
    ASSERT_EQ(sent.size(), 1u);
    // Only the body is sent, with no subject parameter, since the form was opened as a reply.
    EXPECT_EQ(sentParams(sent[0]), (std::vector<std::pair<std::string, std::string>>{{"post[body]", "Walls, then towers"}}));
}

} // namespace
