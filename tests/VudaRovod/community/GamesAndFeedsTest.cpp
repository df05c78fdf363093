// Games and feeds: who owns a played game (by the replying service's names), banner links, the
// discovery orientation, posting to the social networks with the player's permission, the push
// token, and the ticker that never shows an error.
#include "CommunityTestSupport.h"

#include "Achievement/VRAchievement.h"
#include "Feeds/VRFeedServices.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "GameDiscovery/VRGameDiscoveryService.h"
#include "Profile/VRPlayedGame.h"
#include "Profile/VRProfileService.h"


#include "ui/Screen.h"

#include <gmock/gmock.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const char* const kPlayedGame = "<played_game><id>77</id><name>Ravelmoor</name><user_game_stats>"
                                "<user_game_stat><user_has_game>1</user_has_game><user_id>%s</user_id></user_game_stat>"
                                "</user_game_stats></played_game>";

// Fills the template by replacing the two characters of its first "%s", so the template must keep
// that marker: without it find returns npos and replace throws. The game's own id stays 77
// whichever user is put in.
std::string playedGameOwnedBy(const std::string& userId)
{
    std::string text = kPlayedGame;
    text.replace(text.find("%s"), 2, userId);
    return text;
}

// Adds to the community fixture a way to script the credentials reply and to send a post through
// to its outcome. The request lists it counts grow over a whole test, so expected numbers are
// running totals, not counts per step.
class GamesAndFeedsTest : public CommunityTest {
protected:
    // The credentials the service lists for the player.
    void credentials(const std::string& resources)
    {
        m_server.route({"GET", "/users_credentials", 200, "<resources>" + resources + "</resources>"});
    }
    // Posts the text and waits until the credentials were asked for and the reply was acted on.
    void post(const std::string& text)
    {
        // Taken before sending, because earlier posts in the same test have already left requests
        // on this path. Comparing with zero would end the wait at once on the second call.
        const size_t asked = requestsTo("/users_credentials").size();
        VRSocialNotificationService::sendWithText(text);
        // Waiting for the new credentials request comes first; otherwise the next wait could find
        // nothing pending yet and return before the post had been decided.
        runUntilOnly([&] { return requestsTo("/users_credentials").size() > asked; });
        runUntilNoRequestPending();
    }
    size_t published() { return requestsTo("/notifications.xml").size(); }
};

TEST_F(GamesAndFeedsTest, APlayedGameIsOwnedOnlyByTheStatisticsOfTheLocalUser)
{
    // The local user is 42, the id that the ownership rows below are measured against.
    startOffline("42");
    const struct {
        const char* note;
        std::string reply;
        // The same reply text is read differently depending on the service, since each has its own
        // set of element names. This flag picks which set parses the row.
        bool profile;  // read with the profile service's names, else the discovery service's
        bool owned;
    } cases[] = {
        {"the local user's statistics", playedGameOwnedBy("42"), true, true},
        {"another user's statistics", playedGameOwnedBy("77"), true, false},
        {"no statistics", "<played_game><id>77</id></played_game>", true, false},
        {"in discovery the statistics are not read", playedGameOwnedBy("42"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        const platform::Ref<VRPaginatedSeries> series =
            c.profile ? parseReply<VRProfileService>(c.reply) : parseReply<VRGameDiscoveryService>(c.reply);
        ASSERT_EQ(series->count(), 1u);
        const auto* game = dynamic_cast<const VRPlayedGame*>(series->objectAtIndex(0));
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->isOwnedByLocalUser(), c.owned);
        // Separates "not owned" from "not read". The row for user 77 keeps its statistics although
        // it is not owned, the row without statistics has an empty list, and the discovery row has
        // an empty list although its reply carries user 42's statistics.
        EXPECT_EQ(game->m_userGameStats.empty(), !c.profile || c.reply.find("user_game_stat") == std::string::npos);
    }
}

TEST_F(GamesAndFeedsTest, BannersLinkOnlyWithATarget)
{
    // An element that is present but empty must count the same as one that is missing, so the
    // first two rows expect the same result. The last two rows set one target each and check that
    // it does not turn on the other kind of link.
    const struct {
        const char* elements;
        bool purchase, category;
    } cases[] = {
        {"<target_application_ipurchase_id></target_application_ipurchase_id><target_discovery_action_name>"
         "</target_discovery_action_name>",
         false, false},
        {"", false, false},
        {"<target_application_ipurchase_id>3</target_application_ipurchase_id>", true, false},
        {"<target_discovery_action_name>new</target_discovery_action_name>", false, true},
    };
    for (const auto& c : cases) {
        const platform::Ref<VRPaginatedSeries> series = parseReply<VRGameDiscoveryService>(
            std::string("<game_discovery_image_hyperlink><seconds_to_display>4.5</seconds_to_display>") + c.elements +
            "</game_discovery_image_hyperlink>");
        const auto* banner = dynamic_cast<const VRGameDiscoveryImageHyperlink*>(series->objectAtIndex(0));
        // Stops the test here when the reply did not become a banner, as the lines below
        // dereference the pointer.
        ASSERT_NE(banner, nullptr) << c.elements;
        EXPECT_EQ(banner->isIPurchaseLink(), c.purchase) << c.elements;
        EXPECT_EQ(banner->isCategoryLink(), c.category) << c.elements;
        // 4.5 has an exact binary representation, so comparing for equality is sound here.
        EXPECT_EQ(banner->m_fSecondsToDisplay, 4.5);
    }
}

TEST_F(GamesAndFeedsTest, TheOrientationParameterFollowsTheScreen)
{
    startOffline();
    // On the 320 by 480 screen, orientations 1 and 2 give "portrait" and 3 and 4 give "landscape".
    // At 768 by 1024 or 1024 by 768 the answer is "ipad" for both orientations tried, so the size
    // takes precedence over the orientation.
    const struct {
        double width, height;
        int orientation;
        const char* expected;
    } cases[] = {{320, 480, 1, "portrait"}, {320, 480, 2, "portrait"},  {320, 480, 3, "landscape"},
                 {320, 480, 4, "landscape"}, {768, 1024, 1, "ipad"},    {1024, 768, 3, "ipad"}};
    for (const auto& c : cases) {
        platform::ui::Screen::main().setSize({c.width, c.height});
        VudaRovod::setDashboardOrientation(c.orientation);
        EXPECT_EQ(VRGameDiscoveryService::orientationParameter(), c.expected) << c.width << " " << c.orientation;
    }
    // The screen and the dashboard orientation are shared state that outlives this test, so both
    // are put back for whatever runs next. The loop uses EXPECT rather than ASSERT, so a failing
    // row still reaches these lines.
    platform::ui::Screen::main().setSize({320, 480});
    VudaRovod::setDashboardOrientation(1);
}

TEST_F(GamesAndFeedsTest, APostNeedsANetworkCredentialWithPermissionAndTheRememberedChoice)
{
    startCommunity();
    // Has the permission flag but is the e-mail login, so it gives no network to post to.
    const std::string basic = "<users_credential><id>1</id><credential_type>http_basic</credential_type>"
                              "<has_global_permissions>true</has_global_permissions><is_linked>1</is_linked></users_credential>";
    const std::string facebook = "<users_credential><id>2</id><credential_type>fbconnect</credential_type>"
                                 "<has_global_permissions>true</has_global_permissions><is_linked>1</is_linked></users_credential>";
    // Differs from the Facebook entry in its flag: has_global_permissions is "1" instead of
    // "true", and the test expects that not to count as permission. Changing it to "true" would
    // defeat the loop below.
    const std::string twitterWithoutPermission =
        "<users_credential><id>3</id><credential_type>twitter</credential_type>"
        "<has_global_permissions>1</has_global_permissions><is_linked>1</is_linked></users_credential>";

    // E-mail alone, or a network without the permission: nothing is posted and nobody is asked.
    for (const std::string& only : {basic, twitterWithoutPermission}) {
        // Called again for each stage, so the reply that the next post receives is replaced while
        // the test runs.
        credentials(only);
        post("Gold!");
        EXPECT_EQ(published(), 0u);
        EXPECT_THAT(m_screens.m_calls, IsEmpty());
    }
    const ServiceFixture::Request asked = requestsTo("/users_credentials").at(0);
    // The service is asked to leave out unlinked credentials, so the list that comes back is
    // already narrowed to linked ones.
    EXPECT_EQ(parameterOf(asked, "only_include_linked_credentials"), "1");

    // No choice remembered: the permission page with the linked credentials, nothing posted.
    credentials(basic + facebook);
    post("Gold!");
    EXPECT_EQ(published(), 0u);
    // One permitted network is enough to open the page, and the page is then given the whole list,
    // including the http_basic entry that could not open it alone.
    EXPECT_THAT(m_screens.m_calls, ElementsAre("permission Gold!: http_basic, fbconnect"));

    // A remembered refusal: nothing posted, nobody asked.
    m_screens.m_calls.clear();
    // Two separate settings: whether a choice is remembered, and what it was. The stage above had
    // no remembered choice and so asked; with this one set, the second setting decides alone. The
    // credentials reply is still the e-mail and Facebook pair.
    VudaRovod::setUserHasRememberedChoiceForNotifications(true);
    VudaRovod::setUserAllowsNotifications(false);
    post("Gold!");
    EXPECT_EQ(published(), 0u);
    EXPECT_THAT(m_screens.m_calls, IsEmpty());

    // A remembered consent publishes at once.
    VudaRovod::setUserAllowsNotifications(true);
    post("Gold!");
    // Publishing is a further request that follows the credentials reply, so it gets its own wait.
    // The total was 0 through all earlier stages, hence 1 here.
    runUntilOnly([&] { return published() == 1; });
    EXPECT_EQ(published(), 1u);
    EXPECT_EQ(parameterOf(requestsTo("/notifications.xml").at(0), "msg"), "Gold!");
    EXPECT_THAT(m_screens.m_calls, IsEmpty());
}

TEST_F(GamesAndFeedsTest, UnlocksArePostedWithTheirTitleAndImage)
{
    startCommunity();
    // Both settings are needed so that the unlocks publish directly instead of stopping at the
    // permission page.
    VudaRovod::setUserHasRememberedChoiceForNotifications(true);
    VudaRovod::setUserAllowsNotifications(true);
    m_server.route({"GET", "/users_credentials", 200,
                    "<resources><users_credential><id>2</id><credential_type>fbconnect</credential_type>"
                    "<has_global_permissions>true</has_global_permissions></users_credential></resources>"});
    platform::Ref<VRAchievement> achievement = platform::makeRef<VRAchievement>();
    achievement->setResourceId("12");
    achievement->m_sTitle = "First Blood";
    platform::Ref<VRUnlockedAchievement> unlocked = platform::makeRef<VRUnlockedAchievement>();
    unlocked->m_pAchievement = achievement;
    // The achievement service hands an unlock over by name; a list goes as its count.
    VRSocialNotificationService::staticClass().performClassAction(platform::Selector::named("sendWithAchievement:"), unlocked.get());
    // The same unlock is added three times; the list's text uses just the number of entries, which
    // gives "3 achievements".
    platform::Ref<platform::Array> three = platform::Array::make();
    for (int i = 0; i < 3; ++i)
        three->add(unlocked);
    VRSocialNotificationService::staticClass().performClassAction(platform::Selector::named("sendWithAchievements:"), three.get());
    runUntilOnly([&] { return published() == 2; });
    ASSERT_EQ(published(), 2u);
    // Each post is kept as an ordered list of name and value pairs, so the comparison also fixes
    // the order of the parameters: msg, image_type, image_id.
    std::vector<std::vector<std::pair<std::string, std::string>>> posts;
    for (const ServiceFixture::Request& request : requestsTo("/notifications.xml")) {
        std::vector<std::pair<std::string, std::string>> fields;
        for (const std::string& name : parameterNames(request))
            fields.emplace_back(name, *parameterOf(request, name));
        posts.push_back(fields);
    }
    // Read from the running configuration so that the expected texts follow whatever name the
    // fixture set, with an empty name as the fallback.
    const std::string game = VudaRovod::applicationShortDisplayName().value_or("");
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // The two posts may reach the server in either order, so only their contents are matched. A
    // single unlock sends its achievement id, 12, as the image; a list sends "game_icon" in that
    // place.
    EXPECT_THAT(posts, ::testing::UnorderedElementsAre(
                           Fields{{"msg", "I unlocked \"First Blood\" in \"" + game + "\"!"},
                                  {"image_type", "achievement_definitions"},
                                  {"image_id", "12"}},
                           Fields{{"msg", "I unlocked 3 achievements in \"" + game + "\"!"},
                                  {"image_type", "achievement_definitions"},
                                  {"image_id", "game_icon"}}));
}

TEST_F(GamesAndFeedsTest, TheDeviceTokenAsTheServiceTakesItAndNoTokenFailsAtOnce)
{
    // Bytes become lowercase hex in groups of four, with an escaped space between groups: 00 01 02
    // 03 gives "00010203", then "%20", then "04". The four-byte token on the next line shows that
    // no separator trails a full last group.
    EXPECT_EQ(VRPushNotificationService::deviceTokenParameter({0, 1, 2, 3, 4}), "00010203%2004");
    EXPECT_EQ(VRPushNotificationService::deviceTokenParameter({0xde, 0xad, 0xbe, 0xef}), "deadbeef");
    startCommunity();
    const size_t seen = m_server.requests().size();
    // A missing token and an empty one are treated alike. No loop runs before the failures are
    // counted, so both callbacks must come from inside the calls.
    VRPushNotificationService::setDeviceToken(std::nullopt, m_pAnswer->success(), m_pAnswer->failure());
    VRPushNotificationService::setDeviceToken(VRData(), m_pAnswer->success(), m_pAnswer->failure());
    EXPECT_EQ(m_pAnswer->m_nFailures, 2) << "at once";
    EXPECT_EQ(m_pAnswer->m_pResult, nullptr);
    // Gives a wrongly queued request the time to go out before the request count is compared.
    runBriefly();
    EXPECT_EQ(m_server.requests().size(), seen);

    // The facade hands over the platform's token by name.
    VudaRovod::applicationDidRegisterForRemoteNotificationsWithDeviceToken(std::string("\x01\x02", 2));
    runUntilOnly([&] { return requestsTo("/push_notification_device_tokens.xml").size() == 1; });
    EXPECT_EQ(parameterOf(requestsTo("/push_notification_device_tokens.xml").at(0), "device_token"), "0102");
}

TEST_F(GamesAndFeedsTest, TheTickerNeverShowsAnError)
{
    startCommunity();
    // Both paths fail in the same way, so the different outcomes below come from the service that
    // asked and not from the reply.
    m_server.route({"GET", "/tickers.xml", 500, "down"});
    m_server.route({"GET", "/profiles/me/gamerscore", 500, "down"});
    VRTickerService::getPage(1, m_pAnswer->success(), m_pAnswer->failure());
    runUntilAnswered(1);
    // The failure callback has already arrived; this extra run leaves time for an error screen
    // that might follow it.
    runBriefly();
    EXPECT_EQ(m_pAnswer->m_nFailures, 1);
    EXPECT_THAT(m_screens.m_calls, IsEmpty());
    // Beside a request that does show one.
    VRProfileService::getGamerscoreForUser(std::nullopt, m_pAnswer->success(), m_pAnswer->failure());
    // Answers are counted over the whole test, so the second request is waited for as 2. Its error
    // call also proves that the empty list above was not due to the recorder missing such calls.
    runUntilAnswered(2);
    EXPECT_THAT(m_screens.m_calls, ElementsAre("error: Please try your request again in a few moments."));
}

TEST_F(GamesAndFeedsTest, AnEmptyIconAddressIsNone)
{
    const platform::Ref<VRPaginatedSeries> series = parseReply<VRApplicationDescriptionService>(
        "<application_description><id>1</id><name>Ravelmoor</name><icon_url></icon_url><price>0.99</price>"
        "<description_brief>Towers</description_brief><client_application_id>77</client_application_id>"
        "</application_description>");
    const auto* description = dynamic_cast<const VRApplicationDescription*>(series->objectAtIndex(0));
    ASSERT_NE(description, nullptr);
    // The icon address is optional, and an empty element leaves it unset rather than holding an
    // empty string.
    EXPECT_FALSE(description->m_sIconUrl);
    EXPECT_EQ(description->m_sPrice, "0.99");
    EXPECT_EQ(description->m_sBriefDescription, "Towers");
    // Comes from client_application_id; the description's own id is 1, so mixing up the two would
    // show here.
    EXPECT_EQ(description->m_sApplicationId, "77");
}

} // namespace
} // namespace vrtest
