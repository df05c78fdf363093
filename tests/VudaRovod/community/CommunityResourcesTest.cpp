// The community resources read from reply text with their services' names, and those with
// getters written back as XML that reads again to the same text.
#include "Announcement/VRAnnouncement.h"
#include "Announcement/VRAnnouncementService.h"
#include "Announcement/VRSubscription.h"
#include "Challenge/VRChallengeDefinitionService.h"
#include "Challenge/VRChallengeDefinitionStats.h"
#include "Challenge/VRChallengeService.h"
#include "Chat/VRChatRoom.h"
#include "Chat/VRChatServices.h"
#include "Conversation/VRConversation.h"
#include "Conversation/VRConversationService.h"
#include "Credential/VRUsersCredentialService.h"
#include "Feeds/VRFeedServices.h"
#include "Forums/VRForumService.h"
#include "Forums/VRForumTopic.h"
#include "Friends/VRFriendsService.h"
#include "Friends/VRGamePlayer.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "GameDiscovery/VRGameDiscoveryService.h"
#include "Invite/VRInviteService.h"
#include "Profile/VRPlayedGame.h"
#include "Profile/VRProfileService.h"
#include "UserSetting/VRUserSetting.h"
#include "UserSetting/VRUserSettingService.h"
#include "ClientApplication/VRClientApplicationService.h"
#include "Services/Community/VRCommunityClasses.h"

#include "KnownResources.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The names a service's replies are read with, once every class is registered (as the client's
// start-up does: the games service finds some of them by name).
template <class Service>
VRPointer<VRResourceNameMap> namesOf()
{
    // Called on each use, not once for the program, so a test can run alone or in any order
    // without relying on another test to have registered the classes. It has to come before the
    // map is asked for, since the map may look classes up by name.
    VRCommunityClasses::registerUnlessNamed();
    return vrtest::knownResourcesOf<Service>();
}

// Turns reply text into the series of resources it holds, using one service's map to pick the
// class for each element. The map matters as much as the text: discussion becomes a VRForumThread
// with the forum names and a VRAnnouncement with the announcement names.
platform::Ref<VRPaginatedSeries> parse(const std::string& xml, const VRResourceNameMap& map)
{
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(xml);
    // A non-fatal check, because the fatal ASSERT macros can be used only in functions returning
    // void. The bad text is printed with the failure.
    EXPECT_TRUE(document) << xml;
    // Text that fails to parse gives an empty series instead of a null one, so a caller can go
    // straight to the count, and a check for one resource then fails cleanly.
    return document ? VRResource::resourcesFromXml(*document, map) : VRPaginatedSeries::paginatedSeries();
}

// A resource written back reads again as the same resource: the same text when written again.
struct RoundTrip {
    const char* note;
    // Kept with the case because both reads, of the sent text and of the written text, must use
    // the same service's names.
    VRPointer<VRResourceNameMap> names;
    // The bare element, without the resources root; the loop adds the root before parsing.
    std::string resource;
};

// Compares the first written text with the second, not with the text sent, because writing puts
// values into one form. A thread sent with locked as 1 is written with true, which differs from
// the reply but stays the same on each later pass.
TEST(CommunityResources, ResourcesWithGettersReadBackAsWritten)
{
    // The samples mix in what tends to break a round trip: escaped characters (&amp; and &lt;), an
    // empty parent_id, topics nested in topics, an empty children list, nested users, and truth
    // values spelt yes, 0, 1, true and false.
    const RoundTrip cases[] = {
        {"challenge definition", namesOf<VRChallengeDefinitionService>(),
         "<challenge_definition><id>7</id><name>Rush &amp; Run</name><client_application_id>77</client_application_id>"
         "<image_url>http://i</image_url><multi_attempt>yes</multi_attempt></challenge_definition>"},
        {"challenge", namesOf<VRChallengeService>(),
         "<challenge><id>5</id><description>Hold</description><hidden_text>h</hidden_text><user_message>m</user_message>"
         "<user_data_url>/challenge_data/1.blob</user_data_url><challenge_definition><id>7</id><multi_attempt>0"
         "</multi_attempt></challenge_definition><user><id>42</id><name>Aster</name></user></challenge>"},
        {"received challenge", namesOf<VRChallengeService>(),
         "<challenges_user><id>6</id><result_text>%@ won</result_text><result>tie</result><completed_at>2010-03-14"
         "</completed_at><viewed>0</viewed><attempts>3</attempts></challenges_user>"},
        {"topic tree", namesOf<VRForumService>(),
         "<topic><id>1</id><name>General</name><parent_id></parent_id><discussions_count>4</discussions_count><children>"
         "<topic><id>2</id><name>Sub</name><parent_id>1</parent_id><children></children></topic></children></topic>"},
        {"thread", namesOf<VRForumService>(),
         "<discussion><id>5</id><subject>Walls</subject><user><id>77</id><name>Bryn</name></user>"
         "<updated_at>2010-03-14T09:30:00Z</updated_at><locked>1</locked><posts_count>12</posts_count><sticky>false</sticky>"
         "<subscribed>true</subscribed></discussion>"},
        {"post", namesOf<VRForumService>(),
         "<post><id>9</id><body>Hi &lt;all&gt;</body><user><id>77</id></user><created_at>2010-03-14T09:30:00Z</created_at>"
         "<discussion_id>5</discussion_id></post>"},
        {"announcement", namesOf<VRAnnouncementService>(),
         "<discussion><id>31</id><subject>News</subject><updated_at>2010-03-01T00:00:00Z</updated_at><important>true"
         "</important><unread>false</unread><linked_client_application_id>88</linked_client_application_id></discussion>"},
        {"subscription", namesOf<VRSubscriptionService>(),
         "<subscription><id>s1</id><discussion_type>Conversation</discussion_type><discussion_id>9</discussion_id>"
         "<summary>Hello</summary><title>Hi</title><updated_at>2010-03-14T09:30:00Z</updated_at><last_viewed_at>"
         "2010-03-13T09:30:00Z</last_viewed_at><unread_count>2</unread_count><locked>true</locked><topic_id>1</topic_id>"
         "<user><id>77</id></user><discussion><id>9</id><subject>Hi</subject></discussion><conversation><id>9</id>"
         "<subject>Hi</subject></conversation></subscription>"},
        {"conversation", namesOf<VRConversationService>(),
         "<conversation><id>9</id><subject>Hi</subject><updated_at>2010-03-14T09:30:00Z</updated_at><posts_count>3"
         "</posts_count><other_user><id>77</id><name>Bryn</name></other_user></conversation>"},
        {"invite definition", namesOf<VRInviteService>(),
         "<invite_definition><id>towers</id><client_application_name>Ravelmoor</client_application_name>"
         "<suggested_sender_message>Join</suggested_sender_message><sender_incentive_text>+5</sender_incentive_text>"
         "</invite_definition>"},
        {"invite", namesOf<VRInviteService>(),
         "<invite><id>i8</id><sender><id>42</id></sender><receiver><id>77</id></receiver><user_message>Come</user_message>"
         "<state>pending</state><invite_icon_url>http://i</invite_icon_url></invite>"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.note);
        const platform::Ref<VRPaginatedSeries> first = parse("<resources>" + c.resource + "</resources>", *c.names);
        // Fatal, as the lines below take the object at index 0. It also ends the whole test, so
        // the cases after a failing one are not run.
        ASSERT_EQ(first->count(), 1u);
        // The written text brings its own root element, which is why the next read passes it to
        // parse unwrapped, unlike the sample above.
        const std::string written = VRResource::resourcesToXml(first->objects());
        const platform::Ref<VRPaginatedSeries> second = parse(written, *c.names);
        ASSERT_EQ(second->count(), 1u) << written;
        EXPECT_EQ(VRResource::resourcesToXml(second->objects()), written);
        // Equal text alone does not show which class was made. This checks that the element name
        // chosen when writing leads back, through the same map, to the class that the reply gave.
        EXPECT_EQ(second->objectAtIndex(0)->classInfo().name(), first->objectAtIndex(0)->classInfo().name());
    }
}

// Counts the service sends are read as 64-bit counts, as a forum thread's post count is: past
// 2^31, 2^32 and 2^63 each is its own (an int held them, so all three were the largest int), and
// a negative one is none. A count with a getter is written back as read, so a saved negative
// count reads as 0 and nothing stored becomes unreadable.
TEST(CommunityResources, CountsAreReadAndWrittenAs64BitCounts)
{
    // One count to test, with its class hidden behind a function, so that fields of unrelated
    // resource classes can share one array and one loop.
    struct CountField {
        std::string resource;  // the resource's element, holding only the count
        std::string element;   // the count's
        VRPointer<VRResourceNameMap> names;
        // Takes the object as the series hands it out and casts it to the resource class itself,
        // so the loop never needs to know the class.
        std::function<uint64_t(platform::Object*)> read;
        bool bWritten;  // it has a getter, and is written back
    };
    // Resource is deduced from the member pointer: &VRForumTopic::m_nThreadCount makes it
    // VRForumTopic. The pointer's type also fixes the field as uint64_t, so narrowing one of these
    // counts to an int stops the test from compiling.
    const auto countOf = []<class Resource>(const char* resource, const char* element, VRPointer<VRResourceNameMap> names,
                                          uint64_t Resource::*count, bool bWritten) {
        // The member pointer is captured by value because the function is called long after this
        // call has returned. The cast is to a reference, so an object of the wrong class throws
        // std::bad_cast instead of giving a null pointer to read through.
        return CountField{resource, element, std::move(names),
                          [count](platform::Object* o) { return dynamic_cast<Resource&>(*o).*count; }, bWritten};
    };
    using Stats = VRChallengeDefinitionStats;
    // The last argument decides how far a field is tested: true also checks the written text and a
    // second read, false stops after the first read. A count that gains a getter should have its
    // flag changed to true.
    const CountField fields[] = {
        countOf("topic", "discussions_count", namesOf<VRForumService>(), &VRForumTopic::m_nThreadCount, true),
        countOf("conversation", "posts_count", namesOf<VRConversationService>(), &VRConversation::m_nMessageCount, true),
        countOf("subscription", "unread_count", namesOf<VRSubscriptionService>(), &VRSubscription::m_nUnreadCount, true),
        countOf("chat_room_instance", "num_users_in_room", namesOf<VRChatRoomInstanceService>(), &VRChatRoomInstance::m_nNumUsersInRoom,
              false),
        countOf("chat_room_instance", "max_num_users_in_room", namesOf<VRChatRoomInstanceService>(),
              &VRChatRoomInstance::m_nMaxNumUsersInRoom, false),
        countOf("challenge_definition_stats", "local_users_wins", namesOf<VRChallengeDefinitionService>(), &Stats::m_nLocalUsersWins, false),
        countOf("challenge_definition_stats", "local_users_losses", namesOf<VRChallengeDefinitionService>(), &Stats::m_nLocalUsersLosses,
              false),
        countOf("challenge_definition_stats", "local_users_ties", namesOf<VRChallengeDefinitionService>(), &Stats::m_nLocalUsersTies, false),
        countOf("challenge_definition_stats", "compared_users_wins", namesOf<VRChallengeDefinitionService>(), &Stats::m_nComparedUsersWins,
              false),
        countOf("challenge_definition_stats", "compared_users_losses", namesOf<VRChallengeDefinitionService>(),
              &Stats::m_nComparedUsersLosses, false),
    };
    // Each value tells a different mistake apart. 4294967296 cut to 32 bits would be 0;
    // 9223372036854775808 is one more than a signed 64-bit number holds; the 23-digit value fits
    // no 64-bit type and must stop at the largest, 18446744073709551615; and -5 must not wrap
    // round to 18446744073709551611.
    const std::pair<const char*, uint64_t> counts[] = {
        {"2147483648", 2'147'483'648ull},
        {"4294967296", 4'294'967'296ull},
        {"9223372036854775808", 9'223'372'036'854'775'808ull},
        {"99999999999999999999999", 18'446'744'073'709'551'615ull},
        {"-5", 0},
    };
    for (const CountField& field : fields) {
        for (const auto& [sent, count] : counts) {
            SCOPED_TRACE(field.element + " " + sent);
            // The tags are kept apart from the number because they are used twice: around the sent
            // text here, and around the expected count when searching the written text.
            const std::string element = "<" + field.element + ">", end = "</" + field.element + ">";
            // The resource holds nothing but the count, not even an id, so reading must cope with
            // its other elements being absent.
            const platform::Ref<VRPaginatedSeries> read =
                parse("<resources><" + field.resource + ">" + element + sent + end + "</" + field.resource + "></resources>", *field.names);
            ASSERT_EQ(read->count(), 1u);
            EXPECT_EQ(field.read(read->objectAtIndex(0)), count);
            if (!field.bWritten)
                continue;
            const std::string written = VRResource::resourcesToXml(read->objects());
            // Looks for the count as read, not as sent: for -5 the text must hold 0 between the
            // tags, and for the 23-digit number 18446744073709551615. Including both tags keeps a
            // longer number that merely contains these digits from matching.
            EXPECT_NE(written.find(element + std::to_string(count) + end), std::string::npos) << written;
            const platform::Ref<VRPaginatedSeries> again = parse(written, *field.names);
            ASSERT_EQ(again->count(), 1u);
            // The clamped values must be stable: 0 and 18446744073709551615 read back as
            // themselves, so saving and loading again changes nothing further.
            EXPECT_EQ(field.read(again->objectAtIndex(0)), count);
        }
    }
}

TEST(CommunityResources, WrittenFormsOfNumbersTruthValuesDatesAndKinds)
{
    // The dereferenced map is a temporary that lasts until the end of this statement, which is
    // long enough for parse; the checks below work from the series alone.
    const platform::Ref<VRPaginatedSeries> thread = parse(
        "<resources><discussion><id>5</id><updated_at>2010-03-14T09:30:00Z</updated_at><locked>1</locked>"
        "<posts_count>-3</posts_count></discussion></resources>",
        *namesOf<VRForumService>());
    const std::string written = VRResource::resourcesToXml(thread->objects());
    EXPECT_NE(written.find("<locked>true</locked>"), std::string::npos) << written;
    // No sticky element was sent. A missing truth value reads as false and is still written out,
    // so the written text can hold elements the reply did not.
    EXPECT_NE(written.find("<sticky>false</sticky>"), std::string::npos) << written;
    EXPECT_NE(written.find("<posts_count>0</posts_count>"), std::string::npos) << "a negative count reads as none: " << written;
    // The date comes out exactly as it was sent, in the same UTC form with the T and the closing
    // Z.
    EXPECT_NE(written.find("<updated_at>2010-03-14T09:30:00Z</updated_at>"), std::string::npos) << written;

    const platform::Ref<VRPaginatedSeries> record = parse(
        "<resources><challenges_user><id>6</id><result>win</result><completed_at>2010</completed_at><attempts>4000000000"
        "</attempts></challenges_user></resources>",
        *namesOf<VRChallengeService>());
    const std::string recordText = VRResource::resourcesToXml(record->objects());
    EXPECT_NE(recordText.find("<result>win</result>"), std::string::npos) << recordText;
    // The sent text is not kept: 2010 is written as 1, and not as the word true that locked gets.
    // Since 1 is written as 1 again, the received challenge in the round trip above settles after
    // one pass.
    EXPECT_NE(recordText.find("<completed_at>1</completed_at>"), std::string::npos) << recordText;
    // 4000000000 is above 2147483647, the largest 32-bit signed number, so a signed int could not
    // have carried it through.
    EXPECT_NE(recordText.find("<attempts>4000000000</attempts>"), std::string::npos) << recordText;

    // The kind is written as its word. The round trip covers Conversation, and this covers Forum.
    const platform::Ref<VRPaginatedSeries> subscription = parse(
        "<resources><subscription><id>1</id><discussion_type>Forum</discussion_type></subscription></resources>",
        *namesOf<VRSubscriptionService>());
    EXPECT_NE(VRResource::resourcesToXml(subscription->objects()).find("<discussion_type>Forum</discussion_type>"),
              std::string::npos);
}

// Resources read only: each element lands in its field.
TEST(CommunityResources, ReadOnlyResourcesFillTheirFields)
{
    // One reply with two kinds of resource, which must keep their order. The name gamerscore
    // appears at two levels: the outer element picks the class, while the inner one is a number
    // field of it.
    const platform::Ref<VRPaginatedSeries> profile = parse(
        "<resources><gamerscore><user_id>42</user_id><gamerscore>1500</gamerscore></gamerscore>"
        "<played_game><id>77</id><name>R</name><icon_url>http://i</icon_url><client_application_id>77</client_application_id>"
        "<total_gamerscore>500</total_gamerscore><friends_with_app>2</friends_with_app><i_tunes_app_store_url>http://s"
        "</i_tunes_app_store_url><favorite>1</favorite><review>Good</review></played_game></resources>",
        *namesOf<VRProfileService>());
    ASSERT_EQ(profile->count(), 2u);
    // The pointers taken here and below point into the series, so the series must stay alive while
    // they are used. A wrong class gives null, which the fatal check catches before any field is
    // read.
    const auto* score = dynamic_cast<const VRGamerscore*>(profile->objectAtIndex(0));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->m_nUserId, 42u);
    EXPECT_EQ(score->m_nGamerscore, 1500u);
    const auto* game = dynamic_cast<const VRPlayedGame*>(profile->objectAtIndex(1));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->m_nTotalGamerscore, 500u);
    EXPECT_EQ(game->m_nFriendsWithApp, 2u);
    EXPECT_TRUE(game->m_bFavorite);
    EXPECT_EQ(game->m_sReview, "Good");
    EXPECT_EQ(game->m_sITunesAppStoreUrl, "http://s");

    // The client application service reads reviews under their own name.
    const platform::Ref<VRPaginatedSeries> reviews = parse(
        "<resources><client_application_user><favorite>yes</favorite><review>Fine</review><user><id>77</id></user>"
        "</client_application_user><user_game_stat><user_has_game>1</user_has_game><user_id>42</user_id><user_gamerscore>"
        "30</user_gamerscore><user_favorited_game>1</user_favorited_game></user_game_stat></resources>",
        *namesOf<VRClientApplicationService>());
    ASSERT_EQ(reviews->count(), 2u);
    const auto* review = dynamic_cast<const VRPlayerReview*>(reviews->objectAtIndex(0));
    ASSERT_NE(review, nullptr);
    EXPECT_TRUE(review->m_bFavorite);
    EXPECT_EQ(review->m_sReview, "Fine");
    // The nested user is a resource of its own, and its id is compared as text, whereas the
    // user_id of the gamerscore above is a plain number.
    EXPECT_EQ(review->m_pUser->resourceId(), "77");
    const auto* stat = dynamic_cast<const VRUserGameStat*>(reviews->objectAtIndex(1));
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(stat->m_nUserGamerScore, 30u);
    EXPECT_TRUE(stat->m_bUserFavoritedGame);

    const platform::Ref<VRPaginatedSeries> friends = parse(
        "<resources><game_player><user><id>77</id></user><app_id>88</app_id><app_gamerscore>x</app_gamerscore><favorite>t"
        "</favorite></game_player></resources>",
        *namesOf<VRFriendsService>());
    const auto* player = dynamic_cast<const VRGamePlayer*>(friends->objectAtIndex(0));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_pUser->resourceId(), "77");
    EXPECT_EQ(player->m_sApplicationId, "88");
    EXPECT_EQ(player->m_nApplicationGamerscore, 0u) << "not a number reads as 0";
    // The single letter t counts as true, as do the yes and 1 sent in the replies above.
    EXPECT_TRUE(player->m_bIsFavorite);

    const platform::Ref<VRPaginatedSeries> chat = parse(
        "<resources><chat_message><id>3</id><message>gg</message><date>5 min ago</date><player_current_game_icon_url>http://i"
        "</player_current_game_icon_url><local_user_owns_application>1</local_user_owns_application><user><id>77</id></user>"
        "</chat_message></resources>",
        *namesOf<VRChatMessageService>());
    const auto* message = dynamic_cast<const VRChatMessage*>(chat->objectAtIndex(0));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->m_sMessage, "gg");
    // This date is display text and is kept word for word; it is not parsed as the updated_at of a
    // thread is.
    EXPECT_EQ(message->m_sDate, "5 min ago");
    EXPECT_TRUE(message->m_bDoesLocalPlayerOwnGame);
    EXPECT_EQ(message->m_pUser->resourceId(), "77");

    const platform::Ref<VRPaginatedSeries> newsletter = parse(
        "<resources><news_letter_subscription><user><id>42</id></user><developer><id>5</id><name>Studio</name></developer>"
        "</news_letter_subscription></resources>",
        *namesOf<VRUserSettingService>());
    const auto* subscription = dynamic_cast<const VRNewsletterSubscription*>(newsletter->objectAtIndex(0));
    ASSERT_NE(subscription, nullptr);
    // The developer element is read although the settings names, listed in the last test, have no
    // entry for it: the map is needed for the resource itself, not for what is nested in it.
    EXPECT_EQ(subscription->m_pDeveloper->name(), "Studio");

    // Here image_url is a resource holding a url, while in a challenge definition the same name is
    // a plain text field. What an element means depends on where it stands.
    const platform::Ref<VRPaginatedSeries> feeds = parse(
        "<resources><image_url><url>http://images/trophy</url></image_url></resources>", *namesOf<VRSocialNotificationService>());
    ASSERT_NE(dynamic_cast<const VRImageUrl*>(feeds->objectAtIndex(0)), nullptr);
    EXPECT_EQ(dynamic_cast<const VRImageUrl*>(feeds->objectAtIndex(0))->m_sUrl, "http://images/trophy");
}

TEST(CommunityResources, EachServiceNamesItsResources)
{
    const struct {
        const char* service;
        VRPointer<VRResourceNameMap> names;
        // Pairs of element name and class name, in the order the map lists them, which is not
        // alphabetical. Two names may share a class, as setting and user_setting do, and an empty
        // list means the service must name nothing.
        std::vector<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {"challenges", namesOf<VRChallengeService>(),
         {{"challenge", "VRChallenge"}, {"challenges_user", "VRChallengeToUser"}, {"user", "VRUser"}}},
        {"definitions", namesOf<VRChallengeDefinitionService>(),
         {{"challenge_definition", "VRChallengeDefinition"}, {"challenge_definition_stats", "VRChallengeDefinitionStats"}}},
        {"announcements", namesOf<VRAnnouncementService>(), {{"discussion", "VRAnnouncement"}, {"post", "VRForumPost"}}},
        {"subscriptions", namesOf<VRSubscriptionService>(), {{"subscription", "VRSubscription"}}},
        {"server notices", namesOf<VRServerNotificationService>(), {{"server_notification", "VRServerNotification"}}},
        {"forums", namesOf<VRForumService>(),
         {{"topic", "VRForumTopic"}, {"discussion", "VRForumThread"}, {"post", "VRForumPost"}}},
        {"chat rooms", namesOf<VRChatRoomDefinitionService>(),
         {{"chat_room_definition", "VRChatRoomDefinition"}, {"chat_room_instance", "VRChatRoomInstance"}}},
        {"chat room instances", namesOf<VRChatRoomInstanceService>(), {{"chat_room_instance", "VRChatRoomInstance"}}},
        {"chat messages", namesOf<VRChatMessageService>(), {{"chat_message", "VRChatMessage"}}},
        {"conversations", namesOf<VRConversationService>(), {{"conversation", "VRConversation"}, {"post", "VRForumPost"}}},
        {"discovery", namesOf<VRGameDiscoveryService>(),
         {{"game_discovery_image_hyperlink", "VRGameDiscoveryImageHyperlink"},
          {"game_discovery_news_item", "VRGameDiscoveryNewsItem"},
          {"game_discovery_category", "VRGameDiscoveryCategory"},
          {"played_game", "VRPlayedGame"}}},
        {"game descriptions", namesOf<VRApplicationDescriptionService>(), {{"application_description", "VRApplicationDescription"}}},
        {"social posts", namesOf<VRSocialNotificationService>(), {{"image_url", "VRImageUrl"}}},
        {"ticker", namesOf<VRTickerService>(), {{"ticker", "VRTicker"}}},
        {"friends", namesOf<VRFriendsService>(),
         {{"user", "VRUser"}, {"game_player", "VRGamePlayer"}, {"users_credential", "VRUsersCredential"}}},
        {"invites", namesOf<VRInviteService>(),
         {{"user", "VRUser"}, {"invite", "VRInvite"}, {"invite_definition", "VRInviteDefinition"}}},
        {"credentials", namesOf<VRUsersCredentialService>(), {{"users_credential", "VRUsersCredential"}}},
        {"profiles", namesOf<VRProfileService>(),
         {{"played_game", "VRPlayedGame"},
          {"gamerscore", "VRGamerscore"},
          {"user_game_stat", "VRUserGameStat"},
          {"user", "VRUser"},
          {"users_credential", "VRUsersCredential"}}},
        {"settings", namesOf<VRUserSettingService>(),
         {{"user_setting", "VRUserSetting"},
          {"setting", "VRUserSetting"},
          {"user_setting_push_controller", "VRUserSettingPushController"},
          {"news_letter_subscription", "VRNewsletterSubscription"}}},
        {"push tokens", namesOf<VRPushNotificationService>(), {}},
        {"games", namesOf<VRClientApplicationService>(),
         {{"played_game", "VRPlayedGame"},
          {"user_game_stat", "VRUserGameStat"},
          {"user", "VRUser"},
          {"game_profile_page_info", "VRGameProfilePageInfo"},
          {"game_profile_page_comparison_info", "VRGameProfilePageComparisonInfo"},
          {"client_application_user", "VRPlayerReview"}}},
    };
    for (const auto& c : cases) {
        // Built afresh for each service, with classes reduced to their names, so a mismatch prints
        // as readable text.
        std::vector<std::pair<std::string, std::string>> named;
        for (const auto& [name, cls] : c.names->entries())
            named.emplace_back(name, cls->name());
        // Comparing whole vectors makes an extra, missing or reordered name fail, so a name added
        // to a service must be added above at the same position. The check is not fatal, and the
        // remaining services are still compared.
        EXPECT_EQ(named, c.expected) << c.service;
    }
}

} // namespace
