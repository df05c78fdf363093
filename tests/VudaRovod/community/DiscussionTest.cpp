// Announcements (one list sorted by date, the cache and its unread count), subscriptions,
// forum topic trees and their levels (at any depth), posts, the joined chat room with its
// 10-second window on the test's clock, and conversations that never keep the local user.
#include "CommunityTestSupport.h"

#include "Announcement/VRAnnouncement.h"
#include "Announcement/VRAnnouncementService.h"
#include "Announcement/VRSubscription.h"
#include "Chat/VRChatServices.h"
#include "Conversation/VRConversation.h"
#include "Conversation/VRConversationService.h"
#include "Forums/VRForumPost.h"
#include "Forums/VRForumService.h"
#include "Forums/VRForumTopic.h"
#include "Poller/VRPoller.h"
#include "VRNSNotifications.h"


#include "clock/Clock.h"
#include "notify/NotificationCenter.h"

#include <gmock/gmock.h>

#include <functional>

#include <pthread.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> titlesOf(const VRPaginatedSeries* series)
{
    std::vector<std::string> titles;
    if (series != nullptr) {
        for (const platform::Ref<platform::Object>& object : series->objects()) {
            const auto* announcement = dynamic_cast<const VRAnnouncement*>(object.get());
            titles.push_back(announcement != nullptr ? announcement->m_sTitle.value_or("") : "?");
        }
    }
    return titles;
}

class DiscussionTest : public CommunityTest {
protected:
    void TearDown() override
    {
        // The observer's callback writes to this fixture, so it has to go before the fixture does.
        // This also runs for tests that never added one.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        CommunityTest::TearDown();
    }
    // The unread counts posted from now on.
    void recordUnreadCounts()
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, VRNSNotificationUnreadAnnouncementCountChanged, nullptr, [this](const platform::Notification& posted) {
                const auto* count = posted.userInfo() != nullptr ? dynamic_cast<const platform::Number*>(posted.userInfo()->get(
                                                                       VRNSNotificationInfoUnreadAnnouncementCount))
                                                                 : nullptr;
                // -1 stands for a notification that carries no number, so that a missing count
                // cannot pass for a count of 0.
                m_counts.push_back(count != nullptr ? static_cast<int>(count->integerValue()) : -1);
            });
    }
    void download()
    {
        // Must be counted before the download starts. With one request already in the log, the
        // wait below is for the second, which lets a test call this repeatedly.
        const size_t seen = requestsTo("/client_applications/77/forums/announcements.xml").size();
        VRAnnouncementService::downloadAnnouncements();
        runUntilOnly([&] { return requestsTo("/client_applications/77/forums/announcements.xml").size() > seen; });
        // The request reaching the server says nothing about the reply, so this waits until its
        // callbacks have run and the cache has taken it in.
        runUntilNoRequestPending();
    }
    // Reads the cache through getIndex, which has to answer within the call since the main loop is
    // not run here. Null means that the success carried no series, as before the first download;
    // an empty series is a different result.
    VRPaginatedSeries* cached()
    {
        platform::Ref<Answer> answer = platform::makeRef<Answer>();
        VRAnnouncementService::getIndex(answer->success(), answer->failure());
        EXPECT_EQ(answer->m_nSuccesses, 1) << "answered at once";
        // The local answer goes away on return, so the fixture keeps a reference to the object
        // behind the raw pointer handed out. The next call replaces that reference.
        m_pCached = platform::Ref<platform::Object>(answer->m_pResult);
        return dynamic_cast<VRPaginatedSeries*>(m_pCached.get());
    }

    std::vector<int> m_counts;
    platform::Ref<platform::Object> m_pCached;
};

TEST_F(DiscussionTest, AnnouncementsInSectionsBecomeOneListLatestFirst)
{
    startCommunity();
    EXPECT_EQ(cached(), nullptr) << "nothing before the first download";
    // Recording starts before the download, so the count of 2 it posts is the first entry.
    recordUnreadCounts();
    download();
    VRPaginatedSeries* list = cached();
    ASSERT_NE(list, nullptr);
    EXPECT_THAT(titlesOf(list), ElementsAre("Newest", "Middle", "Older"));
    // The sections are gone from the combined list, so it has no header of its own.
    EXPECT_EQ(list->header(), nullptr);
    EXPECT_EQ(dynamic_cast<VRAnnouncement*>(list->objectAtIndex(0))->m_sBody, "News 32") << "the post's body";
    EXPECT_EQ(VRAnnouncementService::unreadAnnouncements(), 2u);
    EXPECT_THAT(m_counts, ElementsAre(2));

    // Another game's are sorted the same way and leave the cache alone.
    VRAnnouncementService::recentAnnouncementsForApplication("88", m_pAnswer->success(), m_pAnswer->failure());
    runUntilAnswered(1);
    EXPECT_THAT(titlesOf(m_pAnswer->series()), ElementsAre("Newest", "Middle", "Older"));
    // Compares pointers: the cache still holds the very same series, not merely one with equal
    // titles.
    EXPECT_EQ(cached(), list);

    // Marking as read brings the count to 0 and keeps the list; clearing drops the list as well.
    VRAnnouncementService::markAllAnnouncementsAsRead();
    EXPECT_EQ(VRAnnouncementService::unreadAnnouncements(), 0u);
    EXPECT_EQ(cached(), list);
    VRAnnouncementService::clearLocalAnnouncements();
    EXPECT_EQ(cached(), nullptr);
    // The download posts 2, marking posts 0, and clearing posts 0 again although the count was 0
    // already.
    EXPECT_THAT(m_counts, ElementsAre(2, 0, 0));
}

TEST_F(DiscussionTest, AnEmptyReplyEmptiesTheCacheAndAFailureKeepsIt)
{
    startCommunity();
    download();
    ASSERT_NE(cached(), nullptr);
    // Starts after the first download, so its 2 is not among the counts and the failed download
    // can be seen to post nothing.
    recordUnreadCounts();

    // A route for the same path takes the place of the one before it, which is how the replies
    // change within a test.
    m_server.route({"GET", "/client_applications/77/forums/announcements.xml", 500, "down"});
    download();
    EXPECT_EQ(cached()->count(), 3u) << "a failure changes nothing";
    EXPECT_EQ(VRAnnouncementService::unreadAnnouncements(), 2u);
    EXPECT_TRUE(m_counts.empty());

    m_server.route({"GET", "/client_applications/77/forums/announcements.xml", 200, "<resources></resources>"});
    download();
    // After an empty reply the cache is an empty series and not null, unlike the state before any
    // download.
    ASSERT_NE(cached(), nullptr);
    EXPECT_EQ(cached()->count(), 0u);
    EXPECT_EQ(VRAnnouncementService::unreadAnnouncements(), 0u);
    EXPECT_THAT(m_counts, ElementsAre(0));
}

TEST_F(DiscussionTest, CombiningTakesSectionsInOrderOrPlainObjects)
{
    auto announcement = [](const char* title, std::optional<double> date) {
        platform::Ref<VRAnnouncement> made = platform::makeRef<VRAnnouncement>();
        made->m_sTitle = title;
        made->m_date = date;
        return made;
    };
    // The objects are added directly, without sections, and with the undated one first so that its
    // place at the end must come from the sorting.
    platform::Ref<VRPaginatedSeries> plain = VRPaginatedSeries::paginatedSeries();
    plain->addObject(announcement("undated", std::nullopt));
    plain->addObject(announcement("early", 10.0));
    plain->addObject(announcement("late", 30.0));
    // Later dates come first: 30, then 10, then the announcement without a date.
    EXPECT_THAT(titlesOf(VRAnnouncementService::combineSectionsAndSort(plain.get()).get()), ElementsAre("late", "early", "undated"));
    // Null input gives an empty series rather than null, so the result can be used without a
    // check.
    EXPECT_EQ(VRAnnouncementService::combineSectionsAndSort(nullptr)->count(), 0u);
    EXPECT_EQ(VRAnnouncementService::combineSectionsAndSort(VRPaginatedSeries::paginatedSeries().get())->count(), 0u);
}

TEST_F(DiscussionTest, SubscriptionKindsAndTheLockedFlag)
{
    // Only the exact text "Conversation" makes a conversation. Lower case stays a forum thread,
    // which is also what an empty type gives, and an unknown "Chat" after "Conversation" changes
    // nothing. A missing locked element reads as false, and "1" counts as true.
    const struct {
        const char* elements;
        bool conversation;
        bool locked;
    } cases[] = {
        {"<discussion_type>Conversation</discussion_type><locked>true</locked>", true, true},
        {"<discussion_type>Forum</discussion_type><locked>false</locked>", false, false},
        {"<discussion_type>conversation</discussion_type>", false, false},
        {"<discussion_type>Conversation</discussion_type><discussion_type>Chat</discussion_type>", true, false},
        {"<discussion_type></discussion_type><locked>1</locked>", false, true},
    };
    for (const auto& c : cases) {
        // Names the row in each failure below, including one raised inside onlyResource.
        SCOPED_TRACE(c.elements);
        const auto subscription =
            onlyResource<VRSubscription, VRSubscriptionService>(std::string("<subscription>") + c.elements + "</subscription>");
        EXPECT_EQ(subscription->isConversation(), c.conversation);
        EXPECT_EQ(subscription->isForumThread(), !c.conversation);
        EXPECT_EQ(subscription->m_bLocked, c.locked);
    }
    platform::Ref<VRSubscription> kept = platform::makeRef<VRSubscription>();
    // The same rule without XML: an unknown text must not put the type back to the default.
    kept->setType(VRSubscription::kConversation);
    kept->setTypeFromString("Thread");
    EXPECT_TRUE(kept->isConversation()) << "another text keeps the type";
}

TEST_F(DiscussionTest, TopicLevelsFollowTheTreeAndNewChildren)
{
    // Topic 1 holds 2 and 4, and 2 holds 3. With the root at level 0, topics 2 and 4 stand at 1
    // and topic 3 at 2.
    const auto root = onlyResource<VRForumTopic, VRForumService>(
        "<topic><id>1</id><name>General</name><parent_id></parent_id><children>"
        "<topic><id>2</id><parent_id>1</parent_id><children><topic><id>3</id><parent_id>2</parent_id></topic></children></topic>"
        "<topic><id>4</id><parent_id>1</parent_id></topic></children></topic>");
    root->setIndentLevel(0);
    ASSERT_EQ(root->children().size(), 2u);
    const platform::Ref<VRForumTopic> levelOne = root->children()[0];
    ASSERT_EQ(levelOne->children().size(), 1u);
    EXPECT_EQ(root->indentLevel(), 0);
    EXPECT_EQ(levelOne->indentLevel(), 1);
    EXPECT_EQ(root->children()[1]->indentLevel(), 1);
    EXPECT_EQ(levelOne->children()[0]->indentLevel(), 2);
    EXPECT_FALSE(root->hasParent()) << "an empty parent_id";
    EXPECT_TRUE(levelOne->hasParent());
    EXPECT_TRUE(root->hasChildren());
    EXPECT_FALSE(root->children()[1]->hasChildren());

    // New children of a level-1 topic are at level 2, theirs at 3.
    platform::Ref<VRForumTopic> fresh = platform::makeRef<VRForumTopic>();
    platform::Ref<VRForumTopic> grandchild = platform::makeRef<VRForumTopic>();
    // The grandchild is attached while fresh is still outside the tree, so the next call has to
    // carry the level down two generations: levelOne is at 1, fresh becomes 2 and the grandchild
    // 3.
    fresh->setChildren({grandchild});
    levelOne->setChildren({fresh});
    EXPECT_EQ(fresh->indentLevel(), 2);
    EXPECT_EQ(grandchild->indentLevel(), 3);

    EXPECT_EQ(VRForumTopic::announcementsTopic()->resourceId(), "announcements");
    EXPECT_EQ(VRForumTopic::announcementsTopic()->m_sTitle, "Announcements");
    // The suggestions topic takes its id from the caller, while its title is fixed like that of
    // the announcements topic.
    EXPECT_EQ(VRForumTopic::suggestionsTopic(std::string("12"))->resourceId(), "12");
    EXPECT_EQ(VRForumTopic::suggestionsTopic(std::string("12"))->m_sTitle, "Suggestions");
}

// Runs the work on a thread whose stack is a small fraction of the usual 8 MiB, so that a walk
// of the tree by recursion would overflow it.
void onSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 256 KiB is one thirty-second of 8 MiB.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // Captures nothing, so it converts to the plain function pointer that pthread_create takes;
    // the work itself travels as the argument.
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // The thread gets a pointer to the caller's function object, which stays valid because the
    // join below comes before the return. If the thread cannot be created, ASSERT leaves this
    // function at once, and the caller's results keep their starting values.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_F(DiscussionTest, DeepTopicTreesNeitherRecurseNorOverflow)
{
    // Spread over 256 KiB of stack, 100,000 levels leave fewer than three bytes for each, so one
    // call per level cannot fit.
    constexpr int kDepth = 100'000;
    std::string reply;
    reply.reserve(kDepth * 30);
    for (int i = 0; i < kDepth; ++i)
        reply += "<topic><id>" + std::to_string(i) + "</id><children>";
    for (int i = 0; i < kDepth; ++i)
        reply += "</children></topic>";
    // The results are carried out of the thread and checked after it has been joined.
    size_t read = 0;
    int bottomLevel = 0;
    onSmallStack([&] {
        // The series is a temporary, so it is released on the small stack as well.
        read = parseReply<VRForumService>(reply)->count();
        // A tree as deep made in code: its levels, and its release, in loops.
        platform::Ref<VRForumTopic> top = platform::makeRef<VRForumTopic>();
        VRForumTopic* bottom = top.get();
        // Starts at 1 because top is the first level: the chain has kDepth topics, and the last is
        // kDepth - 1 below top.
        for (int i = 1; i < kDepth; ++i) {
            platform::Ref<VRForumTopic> child = platform::makeRef<VRForumTopic>();
            VRForumTopic* next = child.get();
            // The parent takes a reference to the child, which keeps next valid after the local
            // one ends with this pass.
            bottom->setChildren({child});
            bottom = next;
        }
        top->setIndentLevel(5);
        // Has to be read before top is released: bottom is a raw pointer into the tree, which goes
        // with it.
        bottomLevel = bottom->indentLevel();
        top = nullptr;
    });
    EXPECT_EQ(read, 1u) << "the outer topic is read; the depth past the reader's limit is skipped";
    // 5 + 100,000 - 1 = 100,004.
    EXPECT_EQ(bottomLevel, 5 + kDepth - 1);
}

TEST_F(DiscussionTest, PostsOfConversationsAndThreads)
{
    // "true", "1" and "yes" all mark a post of a conversation; an empty element counts as false.
    const struct {
        const char* text;
        bool conversation;
    } cases[] = {{"true", true}, {"1", true}, {"yes", true}, {"false", false}, {"0", false}, {"", false}};
    for (const auto& c : cases) {
        const auto post = onlyResource<VRForumPost, VRForumService>(
            std::string("<post><id>5</id><body>Hi</body><created_at>2010-03-14T09:30:00Z</created_at>"
                        "<discussion_id>9</discussion_id><is_discussion_conversation>") +
            c.text + "</is_discussion_conversation></post>");
        EXPECT_EQ(post->isDiscussionConversation(), c.conversation) << c.text;
        EXPECT_EQ(post->body(), "Hi");
        EXPECT_EQ(post->discussionId(), "9");
        // Seconds since 1970 in UTC: 2010-03-14 begins at 1268524800, and 09:30 adds 34,200.
        EXPECT_EQ(post->date(), 1268559000.0);
    }
}

TEST_F(DiscussionTest, ConversationsNeverKeepTheLocalUser)
{
    // Makes 42 the local user, the id that the rows below must not end up with.
    startOffline("42");
    // Whichever element names someone other than 42 gives the other user, in either order and also
    // when it is the plain user element. When both name 42, the conversation has no other user.
    const struct {
        const char* users;
        std::optional<std::string> other;
    } cases[] = {
        {"<user><id>42</id></user><other_user><id>77</id></other_user>", "77"},
        {"<other_user><id>77</id></other_user><user><id>42</id></user>", "77"},
        {"<user><id>78</id></user>", "78"},
        {"<user><id>42</id></user><other_user><id>42</id></other_user>", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto conversation = onlyResource<VRConversation, VRConversationService>(
            std::string("<conversation><id>9</id><posts_count>3</posts_count>") + c.users + "</conversation>");
        // A missing user becomes nullopt, so rows with and without one go through the same
        // comparison.
        EXPECT_EQ(conversation->m_pOtherUser ? std::optional<std::string>(conversation->m_pOtherUser->resourceId()) : std::nullopt,
                  c.other)
            << c.users;
        EXPECT_EQ(conversation->m_nMessageCount, 3);
    }
}

TEST_F(DiscussionTest, RoomTypesAreExactIds)
{
    // The comparison is exact, case included, so "Global_Room" and an empty type are none of the
    // three kinds.
    const struct {
        const char* type;
        bool global, developer, application;
    } cases[] = {{"global_room", true, false, false},     {"developer_room", false, true, false},
                 {"application_room", false, false, true}, {"Global_Room", false, false, false},
                 {"APPLICATION_ROOM", false, false, false}, {"", false, false, false}};
    for (const auto& c : cases) {
        const auto instance = onlyResource<VRChatRoomInstance, VRChatRoomInstanceService>(
            std::string("<chat_room_instance><room_type>") + c.type + "</room_type></chat_room_instance>");
        EXPECT_EQ(instance->isGlobalRoom(), c.global) << c.type;
        EXPECT_EQ(instance->isDeveloperRoom(), c.developer) << c.type;
        EXPECT_EQ(instance->isApplicationRoom(), c.application) << c.type;
    }
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(VRChatRoomDefinition::getGlobalRoomTypeId(), "global_room");
}

class ChatRoomTest : public DiscussionTest {
protected:
    void SetUp() override
    {
        DiscussionTest::SetUp();
        // The service is given the address of this fixture's clock, and CommunityTest::TearDown
        // takes it back before the clock is destroyed.
        VRChatRoomInstanceService::setClock(&m_clock);
    }
    void load()
    {
        // Waits for one answer beyond the successes so far, whether it comes from memory or from
        // the server. It expects no failure earlier in the test, because runUntilAnswered counts
        // those as well.
        const int before = m_pAnswer->m_nSuccesses;
        VRChatRoomInstanceService::loadLastRoomJoined(m_pAnswer->success(), m_pAnswer->failure());
        runUntilAnswered(before + 1);
    }
    size_t shows() { return requestsTo("/chat_room_instances/show").size(); }
    VRChatRoomInstance* answeredRoom() const { return dynamic_cast<VRChatRoomInstance*>(m_pAnswer->m_pResult.get()); }

    platform::FakeClock m_clock{5'000'000};
};

TEST_F(ChatRoomTest, TheLastRoomIsAskedForOnceInTenSecondsEvenWhenThereIsNone)
{
    startCommunity();
    m_server.route({"GET", "/chat_room_instances/show", 200, "<resources></resources>"});
    load();
    EXPECT_EQ(shows(), 1u);
    EXPECT_EQ(m_pAnswer->m_pResult, nullptr);
    // One microsecond short of the ten seconds, so the empty answer must still be the remembered
    // one.
    m_clock.advanceMicros(9'999'999);
    load();
    EXPECT_EQ(shows(), 1u) << "answered from memory";
    // An answer from memory is a success like another, even when there is no room to give.
    EXPECT_EQ(m_pAnswer->m_nSuccesses, 2);
    EXPECT_EQ(m_pAnswer->m_pResult, nullptr);

    // The wall clock set back changes nothing; ten seconds on, the server is asked again.
    m_clock.setWallMicros(0);
    // Brings the time passed to exactly 10,000,000 microseconds: the window is already over at its
    // full length, not one step later.
    m_clock.advanceMicros(1);
    m_server.route({"GET", "/chat_room_instances/show", 200,
                    "<resources><chat_room_instance><id>i1</id><room_name>Everyone 1</room_name></chat_room_instance>"
                    "<chat_room_instance><id>i2</id></chat_room_instance></resources>"});
    load();
    EXPECT_EQ(shows(), 2u);
    EXPECT_EQ(answeredRoom(), nullptr) << "two rooms are no room";

    m_server.route({"GET", "/chat_room_instances/show", 200,
                    "<resources><chat_room_instance><id>i1</id><room_name>Everyone 1</room_name></chat_room_instance></resources>"});
    // A whole window more has gone by since the second request, so the third one goes out.
    m_clock.advanceMicros(VRChatRoomInstanceService::kLastRoomWindowMicros);
    load();
    ASSERT_NE(answeredRoom(), nullptr);
    EXPECT_EQ(answeredRoom()->resourceId(), "i1");
    // The same object, not a copy: what the caller was given is what the service remembers.
    EXPECT_EQ(VRChatRoomInstanceService::getCachedLastRoomJoined(), answeredRoom());
}

TEST_F(ChatRoomTest, AJoinStartsTheWindowAgainAndOnlyANewRoomClearsTheMessagesSeen)
{
    startCommunity();
    VRPoller* poller = VudaRovod::poller();
    ASSERT_NE(poller, nullptr);
    // Null if the poller has no entry for chat messages, in which case the checks of lastSeenId
    // below would have nothing to read.
    VRPollerResourceType* messages = poller->resourceTypeOf(VRChatMessage::staticClass());
    ASSERT_NE(messages, nullptr) << "the chat messages are polled";
    load();
    ASSERT_EQ(shows(), 1u);
    // One past the window: if the join did not start it again, the load after the join would send
    // a second request.
    m_clock.advanceMicros(VRChatRoomInstanceService::kLastRoomWindowMicros + 1);

    platform::Ref<VRChatRoomInstance> room = platform::makeRef<VRChatRoomInstance>();
    room->setResourceId("i1");
    // An id other than 0, so that keeping it and starting again from 0 can be told apart.
    poller->clearCacheAndForceLastSeenId(500, VRChatMessage::staticClass());
    const size_t polls = requestsTo("/users/@me/activities.xml").size();
    VRChatRoomInstanceService::attemptToJoinRoom(room.get(), true, m_pAnswer->success(), m_pAnswer->failure());
    // The totals run on: the load was the first answer, the join is the second.
    runUntilAnswered(2);
    // Gives an unwanted poll time to arrive; without it the equal count below would prove little.
    runBriefly();
    EXPECT_EQ(messages->lastSeenId(), 500) << "a rejoin keeps the messages seen";
    EXPECT_EQ(requestsTo("/users/@me/activities.xml").size(), polls);
    // The service remembers the room object it was given, and the finished attempt no longer holds
    // one.
    EXPECT_EQ(VRChatRoomInstanceService::sharedInstance().lastRoom(), room.get());
    EXPECT_EQ(VRChatRoomInstanceService::sharedInstance().roomJoining(), nullptr);

    load();
    EXPECT_EQ(shows(), 1u) << "the join started the window again";
    EXPECT_EQ(answeredRoom(), room.get());

    platform::Ref<VRChatRoomInstance> other = platform::makeRef<VRChatRoomInstance>();
    other->setResourceId("i2");
    VRChatRoomInstanceService::attemptToJoinRoom(other.get(), false, m_pAnswer->success(), m_pAnswer->failure());
    // The load after the rejoin was the third answer, so this join is the fourth.
    runUntilAnswered(4);
    EXPECT_EQ(messages->lastSeenId(), 0) << "another room starts from nothing";
    // The poll may reach the server after the join has been answered, so it is waited for; the
    // exact count that follows then shows that there was a single one.
    runUntilOnly([&] { return requestsTo("/users/@me/activities.xml").size() > polls; });
    EXPECT_EQ(requestsTo("/users/@me/activities.xml").size(), polls + 1) << "and polls at once";
    EXPECT_EQ(VRChatRoomInstanceService::sharedInstance().lastRoom(), other.get());

    // A failed join leaves the attempt's room and flag until the next one.
    m_server.route({"GET", "/chat_room_instances/join", 500, "full"});
    VRChatRoomInstanceService::attemptToJoinRoom(room.get(), true, m_pAnswer->success(), m_pAnswer->failure());
    // Four successes and this failure make five.
    runUntilAnswered(5);
    EXPECT_EQ(m_pAnswer->m_nFailures, 1);
    EXPECT_EQ(VRChatRoomInstanceService::sharedInstance().roomJoining(), room.get());
    EXPECT_TRUE(VRChatRoomInstanceService::sharedInstance().rejoiningRoom());
    // The failed attempt does not touch the last room joined, so lastRoom() and roomJoining() now
    // differ.
    EXPECT_EQ(VRChatRoomInstanceService::sharedInstance().lastRoom(), other.get());
}

} // namespace
} // namespace vrtest
