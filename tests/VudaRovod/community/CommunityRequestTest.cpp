// Every request of the community services against the stand-in service: each operation, with
// each conditional parameter present and absent, checked for its verb, its path, its parameters
// in order (as the server received them), its request type and its notice. What the server
// received is written to social-requests.txt in the build folder.
#include "CommunityTestSupport.h"

#include "Announcement/VRAnnouncementService.h"
#include "Challenge/VRChallengeDefinitionService.h"
#include "Challenge/VRChallengeService.h"
#include "Chat/VRChatServices.h"
#include "Conversation/VRConversationService.h"
#include "Credential/VRUsersCredentialService.h"
#include "Feeds/VRFeedServices.h"
#include "Forums/VRForumService.h"
#include "Friends/VRFriendsService.h"
#include "GameDiscovery/VRGameDiscoveryService.h"
#include "Invite/VRInviteService.h"
#include "Profile/VRProfileService.h"
#include "ClientApplication/VRClientApplicationService.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "Services/Bases/VRPathSegment.h"
#include "USer/VRUserService.h"
#include "UserSetting/VRUserSettingService.h"

#include "clock/Clock.h"
#include "device/DeviceIdentifier.h"
#include "ui/Image.h"

#include <fstream>
#include <functional>

namespace vrtest {
namespace {

using Call = std::function<void(const VRDelegate& onSuccess, const VRDelegate& onFailure)>;

// One operation: what it sends, as the server writes it down, with its type and notice.
struct RequestCase {
    // Names the row in the failure output through SCOPED_TRACE, so it should tell rows of the same
    // operation apart.
    const char* m_sNote;
    // Starts the operation with the counting delegates. Rows whose operation takes none ignore
    // both arguments and set m_bAnswers to false.
    Call m_call;
    // The first line is the verb and the path without its leading slash, then one indented
    // name=value line for each parameter in sending order. The blank line that ends a request in
    // the server's text is added by the test, not written here.
    std::string m_sReceived;  // "{udid}" and "{jpeg}" stand for the device's id and the picture's size
    // Compared with the request type of the recorded action. In these tables, rows of type 0 or 3
    // carry no notice, and the notices belong to types 1 and 2.
    int m_nType;
    // An empty value is a check too: it equals only an empty notice, so a row without one fails if
    // the operation starts to attach a notice.
    std::optional<NoticeOf> m_notice;
    // Decides how the test waits: for one more delegate call when true, for one more request at
    // the server when false. A row that ignores its delegates but leaves this true would wait for
    // an answer that cannot come.
    bool m_bAnswers = true;  // the operation takes the caller's delegates
};

// Builds the notice with the number pair 1 and 0, which most rows with a notice share. Rows with
// other numbers, such as the sent challenge with 3 and 1, spell their notice out.
NoticeOf foreground(const char* text)
{
    return NoticeOf(text, 1, 0);
}

// A definition with nothing but its id set, which is all the instances request needs: "d1" comes
// back as chat_room_definition_id=d1.
platform::Ref<VRChatRoomDefinition> roomDefinition(const char* id)
{
    platform::Ref<VRChatRoomDefinition> definition = platform::makeRef<VRChatRoomDefinition>();
    definition->setResourceId(id);
    return definition;
}

// An instance holding just an id. The joining row passes the raw pointer of a temporary, so this
// reference is dropped at the end of that call, before the answer arrives.
platform::Ref<VRChatRoomInstance> roomInstance(const char* id)
{
    platform::Ref<VRChatRoomInstance> instance = platform::makeRef<VRChatRoomInstance>();
    instance->setResourceId(id);
    return instance;
}

// A user with just an id. The invite rows read it back as a receiver, while the row listing
// invites for user 42 expects no user id among its parameters.
platform::Ref<VRUser> user(const char* id)
{
    platform::Ref<VRUser> made = platform::makeRef<VRUser>();
    made->setResourceId(id);
    return made;
}

// Makes the same pixels on each call. The test encodes one copy to learn the JPEG's size and the
// upload row sends another, so the two sizes agree only while this stays free of random or
// changing input.
platform::Ref<platform::ui::Image> picture()
{
    // Four bytes a pixel: 24 * 16 * 4 = 1536.
    std::vector<uint8_t> rgba(24 * 16 * 4);
    // The cast keeps the low eight bits, so the values climb by 7 and wrap: index 36 gives 252 and
    // index 37 gives 259 - 256 = 3. The picture therefore has varying content instead of one flat
    // colour.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 7);
    // The width and height must match the buffer's size above, since the call gets a bare pointer
    // without a length.
    return platform::ui::Image::fromRgba(24, 16, rgba.data());
}

// Requests of the challenge and challenge definition services. The id 77 appears in two roles: as
// a challenged user in the sending rows, and as this game's id wherever client_application_id or
// with_client_application is filled in without the caller naming a game.
std::vector<RequestCase> challengeCases()
{
    // A missing game id is not treated alike throughout. The history of a type leaves the
    // parameter out, while the receivers of a challenge and the statistics fall back to 77. For
    // results, 3 is sent as "tie", and 0 sends the text with no result line. A page of -1 goes out
    // unchanged.
    return {
        {"a first challenge without a message or data",
         [](auto& s, auto& f) {
             // The two absent optionals, message and answered challenge, leave no line at all,
             // while the empty data still goes out as a file of 0 bytes. The two users become two
             // challenge_user_ids[] lines in the order given.
             VRChallengeService::sendChallenge("7", "Hold the bridge", {}, std::nullopt, "level=3", {"77", "78"}, std::nullopt, s, f);
         },
         "POST challenges.xml\n  challenge_hidden_text=level=3\n  challenger_id=me\n  challenge_description=Hold the bridge\n"
         "  challenge_definition_id=7\n  challenge_user_data=<file, 0 bytes>\n  challenge_user_ids[]=77\n"
         "  challenge_user_ids[]=78\n",
         1, NoticeOf("Challenge Sent", 3, 1)},
        {"an answer with a message and data",
         [](auto& s, auto& f) {
             // With both optionals present, two lines appear between the definition id and the
             // data: first the answered challenge, 60, then the message. The three characters make
             // a file of 3 bytes.
             VRChallengeService::sendChallenge("7", "Again", {'a', 'b', 'c'}, std::string("Beat this"), "h", {"77"},
                                               std::string("60"), s, f);
         },
         "POST challenges.xml\n  challenge_hidden_text=h\n  challenger_id=me\n  challenge_description=Again\n"
         "  challenge_definition_id=7\n  challenge_response_to_challenge_id=60\n  challenge_user_message=Beat this\n"
         "  challenge_user_data=<file, 3 bytes>\n  challenge_user_ids[]=77\n",
         1, NoticeOf("Challenge Sent", 3, 1)},
        {"one received challenge", [](auto& s, auto& f) { VRChallengeService::getChallengeToUserWithId("60", s, f); },
         "GET challenges_users/60.xml\n", 0, std::nullopt},
        {"rejecting", [](auto& s, auto& f) { VRChallengeService::rejectChallenge("60", s, f); },
         "POST challenges_users/60/update.xml\n  challenges_user[ignored]=1\n", 2, foreground("Rejected Challenge")},
        {"a result", [](auto& s, auto& f) { VRChallengeService::submitChallengeResult("60", 3, "even", s, f); },
         "POST challenges_users/60/update.xml\n  challenges_user[result_text]=even\n  challenges_user[result]=tie\n", 2,
         foreground("Submitted Challenge")},
        {"no result: the text alone", [](auto& s, auto& f) { VRChallengeService::submitChallengeResult("60", 0, "later", s, f); },
         "POST challenges_users/60/update.xml\n  challenges_user[result_text]=later\n", 2, foreground("Submitted Challenge")},
        {"the history of a type in a game against a user",
         [](auto& s, auto& f) { VRChallengeService::getChallengeHistoryForType("7", std::string("88"), 2, std::string("9"), s, f); },
         "GET challenges_users.xml\n  history=1\n  page=2\n  challenge_definition_id=7\n  client_application_id=88\n"
         "  compared_user_id=9\n",
         2, foreground("Downloading Challenge Information")},
        {"the history of a type, no game, an empty compared user",
         [](auto& s, auto& f) { VRChallengeService::getChallengeHistoryForType("7", std::nullopt, -1, std::string(), s, f); },
         "GET challenges_users.xml\n  history=1\n  page=-1\n  challenge_definition_id=7\n", 2,
         foreground("Downloading Challenge Information")},
        {"the history of every type", [](auto& s, auto& f) { VRChallengeService::getChallengeHistoryAcrossAllTypes(3, s, f); },
         "GET challenges_users.xml\n  history=1\n  page=3\n", 2, foreground("Downloading Challenge Information")},
        {"pending in a game against a user",
         [](auto& s, auto& f) {
             // Both filters are filled, so both lines follow mark_as_viewed, the game before the
             // compared user.
             VRChallengeService::getPendingChallengesForLocalUserAndApplication(std::string("88"), 1, std::string("9"), s, f);
         },
         "GET challenges_users.xml\n  incomplete=1\n  page=1\n  mark_as_viewed=1\n  client_application_id=88\n"
         "  compared_user_id=9\n",
         2, foreground("Downloaded Challenge Information")},
        {"pending with empty ids",
         [](auto& s, auto& f) {
             // The optionals are present but hold empty strings. Both lines must vanish, so
             // testing an optional for presence alone would fail here by sending
             // "client_application_id=" with no value.
             VRChallengeService::getPendingChallengesForLocalUserAndApplication(std::string(), 2, std::string(), s, f);
         },
         "GET challenges_users.xml\n  incomplete=1\n  page=2\n  mark_as_viewed=1\n", 2,
         foreground("Downloaded Challenge Information")},
        {"pending here", [](auto& s, auto& f) { VRChallengeService::getPendingChallengesForLocalUserAndLocalApplication(4, s, f); },
         "GET challenges_users.xml\n  incomplete=1\n  page=4\n  mark_as_viewed=1\n", 2,
         foreground("Downloaded Challenge Information")},
        {"completed", [](auto& s, auto& f) { VRChallengeService::getCompletedChallengesForLocalUserAndLocalApplication(1, s, f); },
         "GET challenges_users.xml\n  complete=1\n  page=1\n", 2, foreground("Downloaded Challenge Information")},
        {"sent", [](auto& s, auto& f) { VRChallengeService::getSentChallengesForLocalUserAndLocalApplication(2, s, f); },
         "GET challenges.xml\n  page=2\n", 2, foreground("Downloaded Challenge Information")},
        {"whom to challenge", [](auto& s, auto& f) { VRChallengeService::getUsersToChallenge("42", 2, s, f); },
         "GET users.xml\n  page=2\n  user_id=me\n  scope=people-of-interest\n  with_client_application=77\n"
         "  not_sectioned=yes\n  challenger_user_id=42\n",
         2, foreground("Downloaded Friends")},
        {"who received it, here",
         [](auto& s, auto& f) { VRChallengeService::getUsersWhoReceivedChallengeWithId("50", std::nullopt, 1, s, f); },
         "GET challenges_users.xml\n  challenge_id=50\n  client_application_id=77\n  page=1\n", 0, std::nullopt},
        {"who received it, elsewhere",
         [](auto& s, auto& f) { VRChallengeService::getUsersWhoReceivedChallengeWithId("50", std::string("88"), 2, s, f); },
         "GET challenges_users.xml\n  challenge_id=50\n  client_application_id=88\n  page=2\n", 0, std::nullopt},
        {"the definitions", [](auto& s, auto& f) { VRChallengeDefinitionService::getIndex(s, f); },
         "GET challenge_definitions.xml\n", 0, std::nullopt},
        {"a definition", [](auto& s, auto& f) { VRChallengeDefinitionService::getChallengeDefinitionWithId("7", s, f); },
         "GET challenge_definitions/7.xml\n", 0, std::nullopt},
        {"statistics here against a user",
         [](auto& s, auto& f) {
             // No game is named, so this game's 77 is sent, unlike the pending list, which drops
             // the line. The page size of 20 is not an argument; the operation adds it itself. The
             // next row uses the call without a compared user and expects no such line.
             VRChallengeDefinitionService::getChallengeDefinitionStatsForLocalUser(1, std::nullopt, std::string("9"), s, f);
         },
         "GET challenge_definitions.xml\n  challenge_definition_stats=1\n  per_page=20\n  page=1\n"
         "  client_application_id=77\n  compared_user_id=9\n",
         2, foreground("Downloading Challenge Information")},
        {"statistics elsewhere",
         [](auto& s, auto& f) { VRChallengeDefinitionService::getChallengeDefinitionStatsForLocalUser(2, std::string("88"), s, f); },
         "GET challenge_definitions.xml\n  challenge_definition_stats=1\n  per_page=20\n  page=2\n"
         "  client_application_id=88\n",
         2, foreground("Downloading Challenge Information")},
    };
}

// Requests of the announcement, subscription and forum services. The first two rows depend on a
// date stored for the local user, and each puts that store in the state it needs before
// downloading, so neither relies on the other having run.
std::vector<RequestCase> announcementAndForumCases()
{
    // An empty game id and an absent one both mean this game for the topics, hence 77 twice.
    // Announcement posts and thread posts share the discussions/<id>/posts.xml path, and a reply
    // posts to the same path that reading uses.
    return {
        {"announcements since the last one seen",
         [](auto&, auto&) {
             // The number counts seconds from the start of 2001 in UTC: 290,000,000 is 3356 days
             // and 41,600 seconds, which gives 11 March 2010 at 11:33:20. The since parameter must
             // show that moment with an offset of +0000, whatever the machine's time zone.
             VudaRovod::setLastAnnouncementDateForLocalUser(290'000'000.0);  // 2010-03-11 11:33:20 UTC
             VRAnnouncementService::downloadAnnouncements();
         },
         "GET client_applications/77/forums/announcements.xml\n  since=Thu, 11 Mar 2010 11:33:20 +0000\n", 0, std::nullopt,
         false},
        {"announcements, none seen yet",
         [](auto&, auto&) {
             // Removes the stored date under its full key, the prefix followed by the local user's
             // id, 42. With nothing stored the request must have no since line at all, not an
             // empty one.
             platform::UserDefaults::standard().remove(std::string(VudaRovod::kLastAnnouncementDatePrefix) + "42");
             VRAnnouncementService::downloadAnnouncements();
         },
         "GET client_applications/77/forums/announcements.xml\n", 0, std::nullopt, false},
        {"another game's announcements",
         [](auto& s, auto& f) { VRAnnouncementService::recentAnnouncementsForApplication("88", s, f); },
         "GET client_applications/88/forums/announcements.xml\n", 0, std::nullopt},
        {"an announcement's posts", [](auto& s, auto& f) { VRAnnouncementService::getPostsForAnnouncement("31", 2, s, f); },
         "GET discussions/31/posts.xml\n  page=2\n", 0, std::nullopt},
        {"subscriptions", [](auto& s, auto& f) { VRSubscriptionService::getSubscriptionsPage(1, s, f); },
         "GET subscriptions.xml\n  page=1\n", 0, std::nullopt},
        {"this game's topics", [](auto& s, auto& f) { VRForumService::getTopicsForApplication(std::string(), s, f); },
         "GET client_applications/77/forums.xml\n", 0, std::nullopt},
        {"no game's topics", [](auto& s, auto& f) { VRForumService::getTopicsForApplication(std::nullopt, s, f); },
         "GET client_applications/77/forums.xml\n", 0, std::nullopt},
        {"another game's topics", [](auto& s, auto& f) { VRForumService::getTopicsForApplication(std::string("88"), s, f); },
         "GET client_applications/88/forums.xml\n", 0, std::nullopt},
        {"threads", [](auto& s, auto& f) { VRForumService::getThreadsForTopic("1", 1, s, f); },
         "GET topics/1/discussions.xml\n  page=1\n", 0, std::nullopt},
        {"posts", [](auto& s, auto& f) { VRForumService::getPostsForThread("5", 2, s, f); },
         "GET discussions/5/posts.xml\n  page=2\n", 0, std::nullopt},
        {"a reply", [](auto& s, auto& f) { VRForumService::replyToThread("5", "Agreed", s, f); },
         "POST discussions/5/posts.xml\n  post[body]=Agreed\n", 0, std::nullopt},
        {"a new thread", [](auto& s, auto& f) { VRForumService::postNewThreadInTopic("1", "Walls", "Stone or wood?", s, f); },
         "POST topics/1/discussions.xml\n  discussion[subject]=Walls\n  discussion[body]=Stone or wood?\n", 0, std::nullopt},
        {"following a thread", [](auto& s, auto& f) { VRForumService::subscribeToThread("5", "1", s, f); },
         "POST discussions/5/subscribe.xml\n  topic_id=1\n", 0, std::nullopt},
        {"leaving a thread", [](auto& s, auto& f) { VRForumService::unsubscribeFromThread("5", "1", s, f); },
         "POST discussions/5/unsubscribe.xml\n  topic_id=1\n", 0, std::nullopt},
    };
}

// Requests of the chat and conversation services. The clock is taken by reference and captured
// that way in one row, so it has to outlive the returned cases. The joining row stands before the
// last-room row, which is about a remembered room that has aged.
std::vector<RequestCase> chatCases(platform::FakeClock& clock)
{
    // The first row mixes the four flags so that a dropped or inverted one shows, and flags that
    // are off are still sent, as 0. The page number 3 is not among the parameters expected. The
    // index row is the same request with all four flags on.
    return {
        {"some rooms", [](auto& s, auto& f) { VRChatRoomDefinitionService::getPage(3, true, false, true, false, s, f); },
         "GET chat_room_definitions.xml\n  include_global_rooms=1\n  include_application_rooms=1\n"
         "  include_developer_rooms=0\n  include_last_visited_room=0\n",
         2, foreground("Downloaded Chat Rooms")},
        {"every room", [](auto& s, auto& f) { VRChatRoomDefinitionService::getIndex(s, f); },
         "GET chat_room_definitions.xml\n  include_global_rooms=1\n  include_application_rooms=1\n"
         "  include_developer_rooms=1\n  include_last_visited_room=1\n",
         2, foreground("Downloaded Chat Rooms")},
        {"a room's instances", [](auto& s, auto& f) { VRChatRoomInstanceService::getPage(2, *roomDefinition("d1"), s, f); },
         "GET chat_room_instances.xml\n  chat_room_definition_id=d1\n  page=2\n", 2, foreground("Downloaded Room Instances")},
        {"joining again", [](auto& s, auto& f) { VRChatRoomInstanceService::attemptToJoinRoom(roomInstance("i1").get(), true, s, f); },
         "GET chat_room_instances/join\n  chat_room_instance_id=i1\n", 2, foreground("Joined Chat Room")},
        {"the last room, once the remembered one is old",
         [&clock](auto& s, auto& f) {
             // Moves the clock by exactly the window, so the row also fixes the edge: a remembered
             // room of that age must lead to a request. The service reads this clock because the
             // test installs it before any row runs.
             clock.advanceMicros(VRChatRoomInstanceService::kLastRoomWindowMicros);
             VRChatRoomInstanceService::loadLastRoomJoined(s, f);
         },
         "GET chat_room_instances/show\n", 0, std::nullopt},
        {"a conversation", [](auto& s, auto& f) { VRConversationService::startConversationWithUser("77", s, f); },
         "POST discussions.xml\n  discussion[other_user_id]=77\n", 0, std::nullopt},
        {"a message", [](auto& s, auto& f) { VRConversationService::postMessage("Hi", "9", s, f); },
         "POST discussions/9/posts.xml\n  post[body]=Hi\n", 0, std::nullopt},
        {"a conversation's history", [](auto& s, auto& f) { VRConversationService::getConversationHistory("9", 1, s, f); },
         "GET discussions/9/posts.xml\n  page=1\n", 0, std::nullopt},
        {"deleting a conversation", [](auto& s, auto& f) { VRConversationService::deleteConversation("9", s, f); },
         "POST discussions/9/delete.xml\n  client_application_id=77\n", 0, std::nullopt},
    };
}

// Requests of the profile, game discovery and feed services. The local user's own id, 42, is
// recognised and turns into "me" with no comparison, while another player's profile adds
// compared_to_user_id=me. The gamerscore request has no such comparison.
std::vector<RequestCase> gameAndFeedCases()
{
    // The index and the category list must send the same request, so their expected texts match.
    // Discovery pages are sent with a page and an orientation, and the featured placement is
    // simply another page name in the same path, always expected here at page 1.
    return {
        {"the local player's profile", [](auto& s, auto& f) { VRProfileService::getLocalPlayerProfile(s, f); },
         "GET profiles/me/\n", 0, std::nullopt},
        {"the local user's id is the local player",
         [](auto& s, auto& f) { VRProfileService::getProfileForUser(std::string("42"), s, f); }, "GET profiles/me/\n", 0,
         std::nullopt},
        {"another player", [](auto& s, auto& f) { VRProfileService::getProfileForUser(std::string("77"), s, f); },
         "GET profiles/77/\n  compared_to_user_id=me\n", 0, std::nullopt},
        {"my gamerscore", [](auto& s, auto& f) { VRProfileService::getGamerscoreForUser(std::nullopt, s, f); },
         "GET profiles/me/gamerscore\n", 0, std::nullopt},
        {"a gamerscore", [](auto& s, auto& f) { VRProfileService::getGamerscoreForUser(std::string("77"), s, f); },
         "GET profiles/77/gamerscore\n", 0, std::nullopt},
        {"the own profile seen", [](auto&, auto&) { VRProfileService::viewedOwnProfilePage(); }, "GET profiles/viewed_own\n", 3,
         std::nullopt, false},
        {"a discovery page", [](auto& s, auto& f) { VRGameDiscoveryService::getDiscoveryPageNamed(std::string("new"), 2, s, f); },
         "GET game_discovery_categories/new.xml\n  page=2\n  orientation=portrait\n", 0, std::nullopt},
        {"the catalogue", [](auto& s, auto& f) { VRGameDiscoveryService::getGameDiscoveryCategories(s, f); },
         "GET game_discovery_categories\n  page=1\n  orientation=portrait\n", 0, std::nullopt},
        {"the catalogue as the index", [](auto& s, auto& f) { VRGameDiscoveryService::getIndex(s, f); },
         "GET game_discovery_categories\n  page=1\n  orientation=portrait\n", 0, std::nullopt},
        {"the featured game", [](auto& s, auto& f) { VRGameDiscoveryService::getNowPlayingFeaturedPlacement(s, f); },
         "GET game_discovery_categories/now_playing_featured_placement.xml\n  page=1\n  orientation=portrait\n", 0,
         std::nullopt},
        {"a game's description", [](auto& s, auto& f) { VRApplicationDescriptionService::getShowWithId("88", s, f); },
         "GET client_applications/88/application_descriptions.xml\n", 2, foreground("Downloaded Application Description")},
        {"a post with a named image",
         [](auto&, auto&) {
             // An image given by name is sent with the type notification_images and an image_name
             // line. The notice repeats the message after a fixed prefix.
             VRSocialNotificationService::sendWithoutRequestingPermissionWithSocialNotification(
                 *VRSocialNotification::initWithTextImageNamed("Gold!", "trophy"));
         },
         "POST notifications.xml\n  msg=Gold!\n  image_type=notification_images\n  image_name=trophy\n", 1,
         NoticeOf("Published Game Event: Gold!", 7, 1), false},
        {"a post with an achievement's image",
         [](auto&, auto&) {
             // An image given by type and id sends that type unchanged and uses image_id in place
             // of image_name, so a mix-up of the two forms fails either this row or the one
             // before.
             VRSocialNotificationService::sendWithoutRequestingPermissionWithSocialNotification(
                 *platform::makeRef<VRSocialNotification>("Won", std::string("achievement_definitions"), std::string("12")));
         },
         "POST notifications.xml\n  msg=Won\n  image_type=achievement_definitions\n  image_id=12\n", 1,
         NoticeOf("Published Game Event: Won", 7, 1), false},
        {"a post without an image, its text never a format",
         [](auto&, auto&) {
             // The text holds sequences a formatter would expand. They must come through unchanged
             // both in the msg parameter and in the notice, so the message may be joined to the
             // prefix but not used as a format. With no image, no image line is sent.
             VRSocialNotificationService::sendWithoutRequestingPermissionWithSocialNotification(
                 *VRSocialNotification::initWithText("100% %@ %s"));
         },
         "POST notifications.xml\n  msg=100% %@ %s\n", 1, NoticeOf("Published Game Event: 100% %@ %s", 7, 1), false},
        {"an image's address",
         [](auto& s, auto& f) { VRSocialNotificationService::getImageUrlForNotificationImageNamed("trophy", s, f); },
         "GET client_applications/77/notification_images/show.xml\n  image_name=trophy\n", 0, std::nullopt},
        {"the push token",
         [](auto& s, auto& f) {
             // The bytes 0 to 31 are all different, so a swapped, lost or repeated byte changes
             // the expected text.
             VRData token;
             // The 32 bytes are expected as eight groups of four in lowercase hex: 00010203, then
             // 04050607, up to 1c1d1e1f. Values below 16 show that the leading zero is kept.
             for (uint8_t b = 0; b < 32; ++b)
                 token.push_back(b);
             // The groups are joined by %20, which still stands in the text the server writes
             // down, while spaces in other parameters show there as plain spaces. The udid line
             // holds a marker because the device's id is known only at run time.
             VRPushNotificationService::setDeviceToken(token, s, f);
         },
         "POST push_notification_device_tokens.xml\n  apns_environment=sandbox\n  udid={udid}\n"
         "  device_token=00010203%2004050607%2008090a0b%200c0d0e0f%2010111213%2014151617%2018191a1b%201c1d1e1f\n",
         0, std::nullopt},
        {"the ticker", [](auto& s, auto& f) { VRTickerService::getPage(2, s, f); }, "GET tickers.xml\n  page=2\n", 3, std::nullopt},
    };
}

// Requests of the friends and invite services. With no user named, the friend lists send
// user_id=me, but the follower lists send no user_id line at all. Following and unfollowing share
// one path and differ in the verb; removing a follower is the unfollow request plus follower=yes.
std::vector<RequestCase> friendAndInviteCases()
{
    // Most list requests below share one of these two notices, so a change of wording is made here
    // once. They are copied into the rows, which therefore do not depend on these locals after the
    // return.
    const NoticeOf friends = foreground("Downloaded Friends");
    const NoticeOf followers = foreground("Downloaded Followers");
    // Asking for everyone sends full_alphabetical_list=1 where a paged call sends page. An empty
    // or absent game id becomes 77. The im-not-following line appears only when its flag is true,
    // never as 0. Asking whether the user follows anyone is an ordinary friend list cut to one
    // entry by per_page=1.
    return {
        {"my friends", [](auto& s, auto& f) { VRFriendsService::getUsersFollowedByUser(std::nullopt, 1, s, f); },
         "GET users.xml\n  page=1\n  user_id=me\n  scope=people-of-interest\n", 2, friends},
        {"a user's friends", [](auto& s, auto& f) { VRFriendsService::getUsersFollowedByUser(std::string("77"), 2, s, f); },
         "GET users.xml\n  page=2\n  user_id=77\n  scope=people-of-interest\n", 2, friends},
        {"the local user's friends", [](auto& s, auto& f) { VRFriendsService::getUsersFollowedByLocalUser(3, s, f); },
         "GET users.xml\n  page=3\n  user_id=me\n  scope=people-of-interest\n", 2, friends},
        {"a user's friends from A to Z",
         [](auto& s, auto& f) { VRFriendsService::getAllUsersFollowedByUserAlphabetical(std::string("77"), s, f); },
         "GET users.xml\n  full_alphabetical_list=1\n  user_id=77\n  scope=people-of-interest\n", 2, friends},
        {"my friends from A to Z", [](auto& s, auto& f) { VRFriendsService::getAllUsersFollowedByLocalUserAlphabetical(s, f); },
         "GET users.xml\n  full_alphabetical_list=1\n  user_id=me\n  scope=people-of-interest\n", 2, friends},
        {"friends with this game (an empty id)",
         [](auto& s, auto& f) { VRFriendsService::getAllUsersWithApp(std::string(), std::nullopt, s, f); },
         "GET users.xml\n  full_alphabetical_list=1\n  with_client_application=77\n  not_sectioned=yes\n  user_id=me\n"
         "  scope=people-of-interest\n",
         2, friends},
        {"a user's friends with another game",
         [](auto& s, auto& f) { VRFriendsService::getAllUsersWithApp(std::string("88"), std::string("77"), s, f); },
         "GET users.xml\n  full_alphabetical_list=1\n  with_client_application=88\n  not_sectioned=yes\n  user_id=77\n"
         "  scope=people-of-interest\n",
         2, friends},
        {"a user's friends with this game, a page",
         [](auto& s, auto& f) { VRFriendsService::getUsersWithAppFollowedByUser(std::nullopt, std::string("77"), 2, s, f); },
         "GET users.xml\n  page=2\n  user_id=77\n  scope=people-of-interest\n  with_client_application=77\n", 2, friends},
        {"my friends with another game, a page",
         [](auto& s, auto& f) { VRFriendsService::getUsersWithAppFollowedByLocalUser(std::string("88"), 1, s, f); },
         "GET users.xml\n  page=1\n  user_id=me\n  scope=people-of-interest\n  with_client_application=88\n", 2, friends},
        {"followers of nobody named", [](auto& s, auto& f) { VRFriendsService::getUsersFollowingUser(std::nullopt, false, 1, s, f); },
         "GET users.xml\n  page=1\n  scope=followers\n", 2, followers},
        {"a user's followers not followed back",
         [](auto& s, auto& f) { VRFriendsService::getUsersFollowingUser(std::string("77"), true, 2, s, f); },
         "GET users.xml\n  page=2\n  user_id=77\n  scope=followers\n  im-not-following=1\n", 2, followers},
        {"my followers", [](auto& s, auto& f) { VRFriendsService::getUsersFollowingLocalUser(3, false, s, f); },
         "GET users.xml\n  page=3\n  scope=followers\n", 2, followers},
        {"whether I follow anyone", [](auto& s, auto& f) { VRFriendsService::isLocalUserFollowingAnyone(s, f); },
         "GET users.xml\n  page=1\n  per_page=1\n  user_id=me\n  scope=people-of-interest\n", 0, std::nullopt},
        {"following", [](auto& s, auto& f) { VRFriendsService::makeLocalUserFollow("77", s, f); },
         "POST users/77/following.xml\n", 2, foreground("Followed")},
        {"no longer following", [](auto& s, auto& f) { VRFriendsService::makeLocalUserStopFollowing("77", s, f); },
         "DELETE users/77/following.xml\n", 2, foreground("Stopped Following")},
        {"removing a follower", [](auto& s, auto& f) { VRFriendsService::removeLocalUsersFollower("77", s, f); },
         "DELETE users/77/following.xml\n  follower=yes\n", 2, foreground("Removed Follower")},
        {"friends to invite", [](auto& s, auto& f) { VRFriendsService::getInvitableFriends(1, s, f); },
         "GET invites/new/invitable_friends\n  page=1\n", 0, std::nullopt},
        {"the game's invitation", [](auto& s, auto& f) { VRInviteService::getDefaultInviteDefinitionForApplication(s, f); },
         "GET invite_definitions/primary\n", 1, std::nullopt},
        {"an invitation", [](auto& s, auto& f) { VRInviteService::getInviteDefinition("towers", s, f); },
         "GET invite_definitions/towers.xml\n", 1, std::nullopt},
        {"an invite to three",
         [](auto& s, auto& f) {
             // This reference ends with the lambda, before the test starts waiting for the answer,
             // so the request cannot count on the row to keep the definition alive.
             platform::Ref<VRInviteDefinition> definition = platform::makeRef<VRInviteDefinition>();
             // The id is what the request sends as key.
             definition->setResourceId("towers");
             // Three users give three invite[receivers][] lines in the order of the list, each
             // holding the user's id.
             VRInviteService::sendInvite(*definition, "Come", {user("77"), user("78"), user("79")}, s, f);
         },
         "POST invites.xml\n  key=towers\n  invite[sender_message]=Come\n  invite[receivers][]=77\n"
         "  invite[receivers][]=78\n  invite[receivers][]=79\n",
         1, std::nullopt},
        {"an invite to nobody",
         [](auto& s, auto& f) {
             // The same definition as in the row before, so the receivers are the one difference
             // between the two requests.
             platform::Ref<VRInviteDefinition> definition = platform::makeRef<VRInviteDefinition>();
             definition->setResourceId("towers");
             // An empty list is not refused: the invite is still sent, with its key and message
             // and without a receivers line.
             VRInviteService::sendInvite(*definition, "Come", {}, s, f);
         },
         "POST invites.xml\n  key=towers\n  invite[sender_message]=Come\n", 1, std::nullopt},
        {"my invites", [](auto& s, auto& f) { VRInviteService::getInvitesForUser(user("42").get(), 1, s, f); },
         "GET invites.xml\n  page=1\n  mark_viewed=true\n", 1, std::nullopt},
        {"ignoring an invite", [](auto& s, auto& f) { VRInviteService::ignoreInvite("i8", s, f); }, "PUT invites/i8/ignore\n", 1,
         std::nullopt},
    };
}

// Requests of the credential and user setting services. The settings go to users/@me, while the
// credentials send user_id=me as a parameter. A setting can be addressed by id or by key, which
// changes the parameter's name; its value goes out as 1 or 0.
std::vector<RequestCase> credentialAndSettingCases()
{
    // The number of flags after the delegates picks the credentials request: one flag sends
    // only_include_linked_credentials, two send the not-linked and friends filters and add a
    // notice. An empty or absent picture source becomes http_basic. No picture still sends the
    // upload parameter, with an empty value instead of a file. The newsletter is switched on by
    // POST and off by DELETE on the same path.
    return {
        {"linked credentials", [](auto& s, auto& f) { VRUsersCredentialService::getIndex(s, f, true); },
         "GET users_credentials\n  only_include_linked_credentials=1\n  user_id=me\n", 0, std::nullopt},
        {"every credential", [](auto& s, auto& f) { VRUsersCredentialService::getIndex(s, f, false); },
         "GET users_credentials\n  only_include_linked_credentials=0\n  user_id=me\n", 0, std::nullopt},
        {"credentials not linked", [](auto& s, auto& f) { VRUsersCredentialService::getIndex(s, f, true, false); },
         "GET users_credentials\n  only_include_not_linked_credentials=1\n  only_include_friends_credentials=0\n"
         "  user_id=me\n",
         2, foreground("Downloaded")},
        {"friends' credentials", [](auto& s, auto& f) { VRUsersCredentialService::getIndex(s, f, false, true); },
         "GET users_credentials\n  only_include_not_linked_credentials=0\n  only_include_friends_credentials=1\n"
         "  user_id=me\n",
         2, foreground("Downloaded")},
        {"importing friends", [](auto& s, auto& f) { VRUsersCredentialService::importFriendsFromCredentialType("fbconnect", s, f); },
         "GET users_credentials/import_friends\n  credential_name=fbconnect\n  user_id=me\n", 0, std::nullopt},
        {"picture sources", [](auto& s, auto& f) { VRUsersCredentialService::getProfilePictureCredentialsForLocalUser(s, f); },
         "GET profile_picture\n", 0, std::nullopt},
        {"a picture refresh", [](auto& s, auto& f) { VRUsersCredentialService::requestProfilePictureUpdateForLocalUser(s, f); },
         "POST profile_picture/refresh\n", 0, std::nullopt},
        {"a picture source",
         [](auto& s, auto& f) { VRUsersCredentialService::selectProfilePictureSourceForLocalUser(std::string("twitter"), s, f); },
         "POST profile_picture/select/twitter\n", 0, std::nullopt},
        {"an empty picture source",
         [](auto& s, auto& f) { VRUsersCredentialService::selectProfilePictureSourceForLocalUser(std::string(), s, f); },
         "POST profile_picture/select/http_basic\n", 0, std::nullopt},
        {"no picture source",
         [](auto& s, auto& f) { VRUsersCredentialService::selectProfilePictureSourceForLocalUser(std::nullopt, s, f); },
         "POST profile_picture/select/http_basic\n", 0, std::nullopt},
        {"a picture", [](auto& s, auto& f) { VRUsersCredentialService::uploadProfilePictureLocalUser(picture().get(), s, f); },
         "POST profile_picture/select/http_basic\n  uploaded_profile_picture=<file, {jpeg} bytes>\n", 0, std::nullopt},
        {"no picture", [](auto& s, auto& f) { VRUsersCredentialService::uploadProfilePictureLocalUser(nullptr, s, f); },
         "POST profile_picture/select/http_basic\n  uploaded_profile_picture=\n", 0, std::nullopt},
        {"the settings", [](auto& s, auto& f) { VRUserSettingService::getIndex(s, f); },
         "GET users/@me/settings.xml\n  udid={udid}\n", 2, foreground("Downloaded Settings")},
        {"a setting", [](auto& s, auto& f) { VRUserSettingService::getUserSettingWithKey("chat", s, f); },
         "GET users/@me/settings/chat.xml\n", 2, foreground("Downloaded Settings")},
        {"a setting on by id", [](auto& s, auto& f) { VRUserSettingService::setUserSettingWithId("2", true, s, f); },
         "POST users/@me/settings.xml\n  user_setting[id]=2\n  user_setting[value]=1\n", 2, foreground("Updated Setting")},
        {"a setting off by key", [](auto& s, auto& f) { VRUserSettingService::setUserSettingWithKey("chat", false, s, f); },
         "POST users/@me/settings.xml\n  user_setting[key]=chat\n  user_setting[value]=0\n", 2, foreground("Updated Setting")},
        {"this game's newsletter",
         [](auto& s, auto& f) { VRUserSettingService::getSubscribingToDeveloperNewsLetter(std::nullopt, s, f); },
         "GET client_applications/77/news_letter_subscription.xml\n", 2, foreground("Retrieving Data")},
        {"another game's newsletter",
         [](auto& s, auto& f) { VRUserSettingService::getSubscribingToDeveloperNewsLetter(std::string("88"), s, f); },
         "GET client_applications/88/news_letter_subscription.xml\n", 2, foreground("Retrieving Data")},
        {"subscribing", [](auto& s, auto& f) { VRUserSettingService::setSubscribeToDeveloperNewsLetter(true, std::nullopt, s, f); },
         "POST client_applications/77/news_letter_subscription.xml\n", 2, foreground("Subscribing")},
        {"unsubscribing",
         [](auto& s, auto& f) { VRUserSettingService::setSubscribeToDeveloperNewsLetter(false, std::string("88"), s, f); },
         "DELETE client_applications/88/news_letter_subscription.xml\n", 2, foreground("Unsubscribing")},
    };
}

// Replaces every occurrence of the marker in its own copy of the text. The marker must not be
// empty: an empty one is found at every position, and the loop would not end.
std::string replaced(std::string text, const std::string& marker, const std::string& value)
{
    // The search goes on behind the inserted value, so a value that contains the marker is not
    // expanded again. With "a{x}b", the marker "{x}" and the value "12", the match is at 1, the
    // text becomes "a12b" and the next search starts at 3.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
    // A text without the marker comes back unchanged, so the test can run each row through here
    // whether it has a marker or not.
    return text;
}

class CommunityRequestTest : public CommunityTest {
protected:
    // A call and the path the server receives for it, not decoded.
    struct PathCase {
        // Must make exactly one request and call one of its delegates, as the loop below waits for
        // both.
        Call m_call;
        // Written with its leading slash and without parameters, unlike the text in RequestCase.
        const char* m_sPath;
    };
    // Each call reaches the server on its path, signed over it as sent.
    void expectPaths(const std::vector<PathCase>& cases)
    {
        // Starts from the answers already counted, successes and failures together, so the helper
        // also works after earlier calls in the same test.
        int answered = m_pAnswer->m_nSuccesses + m_pAnswer->m_nFailures;
        for (const PathCase& c : cases) {
            // Taken before the call, because a request could reach the server at any moment after
            // it.
            const size_t before = m_server.requests().size();
            c.m_call(m_pAnswer->success(), m_pAnswer->failure());
            // The count rises before the wait: from 0 answers, the first case waits for 1 and the
            // second for 2. A failure counts as an answer as well, so a refused request does not
            // hang the wait.
            runUntilAnswered(++answered);
            // Read after the answer, when the request behind it must already have been recorded.
            const std::vector<ServiceFixture::Request> seen = m_server.requests();
            // Fatal, because back() on an empty list is undefined and an extra request would make
            // it the wrong one. It leaves this helper only; the calling test carries on with its
            // next statement.
            ASSERT_EQ(seen.size(), before + 1);
            EXPECT_EQ(seen.back().m_sPath, c.m_sPath);
            // The server judges the signature against the path as it arrived. Signing the
            // unescaped id and sending the escaped one would produce the right path and still fail
            // here.
            EXPECT_EQ(seen.back().m_sVerdict, "ok") << "signed over the escaped path";
        }
    }
};

// Runs the rows of all six tables one after another and waits for each to finish before the next,
// so that whatever the server or the action record gained in between belongs to that row.
TEST_F(CommunityRequestTest, EveryOperationSendsItsVerbPathParametersTypeAndNotice)
{
    startCommunity();
    // Declared before the cases, since one of them keeps a reference to it. Time stands still for
    // the chat service until that row moves it.
    platform::FakeClock clock;
    VRChatRoomInstanceService::setClock(&clock);
    // The upload row's size cannot be written as a constant, as it depends on the JPEG encoder. It
    // is measured here with the same pixels and the same quality constant the service offers.
    const size_t jpegBytes = picture()->jpegData(VRUsersCredentialService::kUploadJpegQuality).size();
    // A failed encoding would give 0, and the upload row would then be compared with a meaningless
    // size, so the test stops here.
    ASSERT_GT(jpegBytes, 0u);

    std::vector<RequestCase> cases;
    // The tables are joined in this order and keep their own order inside, which the chat rows
    // need. A new table has to be added to this list to be run.
    for (std::vector<RequestCase> group : {challengeCases(), announcementAndForumCases(), chatCases(clock), gameAndFeedCases(),
                                           friendAndInviteCases(), credentialAndSettingCases()})
        cases.insert(cases.end(), group.begin(), group.end());

    // Requests made while the community was starting are left out of the final comparison by
    // remembering where the rows begin.
    const size_t first = m_server.requests().size();
    // Collects the text of each row for the final comparison and for the file.
    std::string all;
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.m_sNote);
        // Both an index and a count: received() starts reading from this request, and a row
        // without delegates waits for one more than this.
        const size_t before = m_server.requests().size();
        // Successes and failures are added up, so the wait below ends on either outcome and a
        // failure is reported by the check after it.
        const int answered = m_pAnswer->m_nSuccesses + m_pAnswer->m_nFailures;
        // Drops the actions of earlier rows, so the single entry expected below is this call's
        // own.
        m_sent.clear();
        c.m_call(m_pAnswer->success(), m_pAnswer->failure());
        if (c.m_bAnswers) {
            runUntilAnswered(answered + 1);
            // The failure count is never reset here, so after one failed operation the later rows
            // report this as well; the first row named is the one to look at.
            EXPECT_EQ(m_pAnswer->m_nFailures, 0) << "the stand-in answers every operation";
        } else {
            // No delegate will be called for these operations, so the request's arrival at the
            // server is the only sign that they are done.
            runUntilServerSaw(before + 1);
        }
        // Both sides read the device's id from the same source, so the row holds on any machine.
        std::string expected = replaced(c.m_sReceived, "{udid}", platform::DeviceIdentifier::current());
        // The newline added here is the blank line that closes a request in the server's text, not
        // part of the size.
        expected = replaced(expected, "{jpeg}", std::to_string(jpegBytes)) + "\n";
        // Covers everything since the row began, not just the last request, so a second request
        // from the same call also makes the comparison fail.
        const std::string received = m_server.received(before);
        EXPECT_EQ(received, expected);
        // Adds what was received, not what was expected, so the file shows the real traffic even
        // when a row fails.
        all += received;
        // Fatal, as the next two checks read the first entry, which must exist.
        ASSERT_EQ(m_sent.size(), 1u) << "one action a call";
        EXPECT_EQ(m_sent[0].m_nRequestType, c.m_nType);
        // Compares the optionals themselves: text and both numbers when there is a notice, and the
        // absence of one otherwise.
        EXPECT_EQ(m_sent[0].m_notice, c.m_notice);
    }
    // Catches a request that arrived after its own row had been compared but before the next row
    // took its count. It would be missing from the collected text and present in the server's.
    EXPECT_EQ(m_server.received(first), all) << "nothing else was sent";

    // Binary mode keeps the line ends as they were received on every platform. The temporary
    // stream is flushed and closed at the end of this statement. A fatal check above leaves the
    // test before this point, so no new file is written then.
    std::ofstream(std::string(RAVELMOOR_BINARY_DIR) + "/social-requests.txt", std::ios::binary) << all;
}

// Checks the escaping by itself, without a server, so a wrong rule shows here before it shows as a
// wrong path in the tests below.
TEST(PathSegment, AnIdIsOneSegmentWhateverItHolds)
{
    // Letters, digits and - _ . ~ stay; other bytes become % and two uppercase hex digits. Dots
    // are escaped only when they are the whole id, "." or "..", because those are the segments a
    // URL resolver removes. "../x" keeps its dots, as its slash becomes %2F and the segment is no
    // longer "..". The accented letter is two UTF-8 bytes and gives two escapes. An empty id stays
    // empty.
    const std::pair<const char*, const char*> cases[] = {
        {"42", "42"},           {"a-b_c.d~e", "a-b_c.d~e"}, {"a/b", "a%2Fb"},         {"..", "%2E%2E"},
        {".", "%2E"},           {"a..b", "a..b"},           {"../x", "..%2Fx"},       {"x?y#z", "x%3Fy%23z"},
        {"100%", "100%25"},     {"a b", "a%20b"},           {"\xc3\xa9", "%C3%A9"}, {"", ""},
    };
    // Not fatal, and labelled with the id, so one run lists every pair that fails.
    for (const auto& [id, segment] : cases)
        EXPECT_EQ(VRPathSegment::escaped(id), segment) << id;
}

// Sends ids that hold path and query characters through whole operations, to show that the
// services escape them when they build the path.
TEST_F(CommunityRequestTest, IdsHoldingSlashesAndDotsStayInTheirSegment)
{
    startCommunity();
    // In the first case each slash of "../../users/me" becomes %2F, so the id remains one segment
    // and .xml still follows it. The bare ".." becomes %2E%2E, or the path could collapse to
    // /update.xml. In "5?page=9#x" the question mark, equals sign and hash are escaped too, so the
    // id cannot begin a query or a fragment.
    expectPaths({
        {[](auto& s, auto& f) { VRChallengeService::getChallengeToUserWithId("../../users/me", s, f); },
         "/challenges_users/..%2F..%2Fusers%2Fme.xml"},
        {[](auto& s, auto& f) { VRChallengeService::rejectChallenge("..", s, f); }, "/challenges_users/%2E%2E/update.xml"},
        {[](auto& s, auto& f) { VRForumService::getPostsForThread("5?page=9#x", 1, s, f); }, "/discussions/5%3Fpage%3D9%23x/posts.xml"},
        {[](auto& s, auto& f) { VRFriendsService::makeLocalUserFollow("77/following.xml?", s, f); },
         "/users/77%2Ffollowing.xml%3F/following.xml"},
        {[](auto& s, auto& f) { VRUserSettingService::getUserSettingWithKey(".", s, f); }, "/users/@me/settings/%2E.xml"},
    });
    // An id that added or removed a segment would no longer match its operation's route, so the
    // absence of failures supports the path comparison from the server's side.
    EXPECT_EQ(m_pAnswer->m_nFailures, 0) << "each reached the route of its shape";
}

// The same for the user, game, leaderboard and high-score requests.
TEST_F(CommunityRequestTest, IdsInTheUserAndGameRequestsStayInTheirSegment)
{
    // The signed-in community has to be running before the first call, as in the other server
    // tests. Failures are not checked at the end here: the helper accepts either outcome and
    // compares the path and the signature.
    startCommunity();
    // The review request puts two ids into one path, and each is escaped by itself: ".." gives
    // %2E%2E and "9/" gives 9%2F, while the slashes between the fixed parts stay. In "a/../b" the
    // middle dots stay as they are, because the escaped slashes make them part of a longer
    // segment.
    expectPaths({
        {[](auto& s, auto& f) { VRUserService::getUser("../77", s, f); }, "/users/..%2F77/"},
        {[](auto& s, auto& f) { VRUserService::getEmailForUser(std::string("a/b"), s, f); }, "/http_basic_credentials/a%2Fb.xml"},
        {[](auto& s, auto& f) { VRClientApplicationService::getPlayedGamesForUser(std::string("9?x"), 1, 10, s, f); },
         "/profiles/9%3Fx/list_games"},
        {[](auto& s, auto& f) { VRClientApplicationService::getPlayerReviewForGame(std::string(".."), std::string("9/"), s, f); },
         "/client_applications/%2E%2E/users/9%2F.xml"},
        {[](auto& s, auto& f) { VRLeaderboardService::getLeaderboardsForApplication(std::string("a/../b"), std::nullopt, s, f); },
         "/client_applications/a%2F..%2Fb/leaderboards.xml"},
    });
}

} // namespace
} // namespace vrtest
