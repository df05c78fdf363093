// The bootstrap reply's table: each element's text converted into its field.
#include "Services/Bootstrap/VRBootstrap.h"

#include "Services/Bootstrap/VRBootstrapService.h"
#include "Services/Bases/VRResourceFields.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "USer/VRUser.h"

#include "objects/ClassDefinition.h"

#include <climits>
#include <cstdlib>

namespace {

namespace F = VRResourceFields;

// The counts and flags keep their value when the element has no text.
template <uint32_t VRBootstrap::*Field>
void addUnsigned(platform::ClassInfo& cls, const char* setter)
{
    // Text that is present overwrites the field even when it holds no number: "abc" stores 0 over
    // an earlier 7, while a null from textOf leaves the 7 in place.
    F::addSetter<Field>(cls, setter, [](uint32_t& field, platform::Object* value) {
        if (const std::string* text = F::textOf(value))
            field = VRBootstrap::unsignedFromText(*text);
    });
}

// The field is a template argument, so the setter lambda captures nothing and each field gets an
// instantiation of its own. The selector text is the link to getDataMap, which names the setter to
// run for an element.
template <bool VRBootstrap::*Field>
void addBool(platform::ClassInfo& cls, const char* setter)
{
    // A reply can turn a flag off as well as on: the text "0" writes false over an earlier true.
    F::addSetter<Field>(cls, setter, [](bool& field, platform::Object* value) {
        if (const std::string* text = F::textOf(value))
            field = VRBootstrap::boolFromText(*text);
    });
}

} // namespace

// Registers one setter for each element listed in getDataMap. The two tables meet through the
// selector text alone, so a name changed here must be changed there too; the compiler does not
// compare the strings. The kind of helper chosen decides the conversion: unsignedFromText,
// boolFromText, plain text or a nested resource.
const platform::ClassInfo& VRBootstrap::staticClass()
{
    return platform::defineClassOnce<VRBootstrap, VRResource>("VRBootstrap", [](platform::ClassInfo& cls) {
        addUnsigned<&VRBootstrap::minimumVudaRovodVersionSupported>(cls, "setMinimumVudaRovodVersionSupported:");
        addUnsigned<&VRBootstrap::pollingFrequencyInChat>(cls, "setPollingFrequencyInChat:");
        addUnsigned<&VRBootstrap::pollingFrequencyDefault>(cls, "setPollingFrequencyDefault:");
        // This field and user are held as plain VRResource references, so the field's type does
        // not tell which class to expect; the data map names the class for each.
        F::nested<&VRBootstrap::gameProfilePageInfo>(cls, "setGameProfilePageInfo:");
        F::nested<&VRBootstrap::user>(cls, "setUser:");
        addBool<&VRBootstrap::loggedInUserHasSetName>(cls, "setLoggedInUserHasSetName:");
        addBool<&VRBootstrap::loggedInUserHadFriendsOnBootup>(cls, "setLoggedInUserHadFriendsOnBootup:");
        addBool<&VRBootstrap::loggedInUserIsNewUser>(cls, "setLoggedInUserIsNewUser:");
        addBool<&VRBootstrap::loggedInUserHasChatEnabled>(cls, "setLoggedInUserHasChatEnabled:");
        // The text fields are optionals, which keeps an element that was not there apart from one
        // that came empty. logsUserIn tests for both cases, and applyReply turns an absent token
        // into "" where a plain string is needed.
        F::text<&VRBootstrap::accessToken>(cls, "setAccessToken:");
        F::text<&VRBootstrap::accessTokenSecret>(cls, "setAccessTokenSecret:");
        addBool<&VRBootstrap::loggedInUserHasHttpBasicCredential>(cls, "setLoggedInUserHasHttpBasicCredential:");
        addBool<&VRBootstrap::loggedInUserHasFbconnectCredential>(cls, "setLoggedInUserHasFbconnectCredential:");
        addBool<&VRBootstrap::loggedInUserHasTwitterCredential>(cls, "setLoggedInUserHasTwitterCredential:");
        F::text<&VRBootstrap::clientApplicationId>(cls, "setClientApplicationId:");
        F::text<&VRBootstrap::clientApplicationIconUrl>(cls, "setClientApplicationIconUrl:");
        addUnsigned<&VRBootstrap::unviewedChallengesCount>(cls, "setUnviewedChallengesCount:");
        addUnsigned<&VRBootstrap::pendingFriendsCount>(cls, "setPendingFriendsCount:");
        addUnsigned<&VRBootstrap::imsUnreadCount>(cls, "setImsUnreadCount:");
        addUnsigned<&VRBootstrap::subscribedThreadsUnreadCount>(cls, "setSubscribedThreadsUnreadCount:");
        addUnsigned<&VRBootstrap::invitesUnreadCount>(cls, "setInvitesUnreadCount:");
        addUnsigned<&VRBootstrap::unfulfilledInvitesCount>(cls, "setUnfulfilledInvitesCount:");
        F::text<&VRBootstrap::suggestionsForumId>(cls, "setSuggestionsForumId:");
        F::text<&VRBootstrap::initialDashboardScreen>(cls, "setInitialDashboardScreen:");
        F::text<&VRBootstrap::initialDashboardModalContentURL>(cls, "setInitialDashboardModalContentURL:");
        addBool<&VRBootstrap::initializePresenceService>(cls, "setInitializePresenceService:");
        addBool<&VRBootstrap::pipeHttpOverPresenceService>(cls, "setPipeHttpOverPresenceService:");
        F::text<&VRBootstrap::presenceQueue>(cls, "setPresenceQueue:");
        addBool<&VRBootstrap::loggedInUserHasShareLocationEnabled>(cls, "setLoggedInUserHasShareLocationEnabled:");
    });
}

// Pairs each element name of the reply with the setter selector registered in staticClass. The
// third argument is empty throughout because these fields register no getter there. A new field
// needs an entry in both tables.
const VRResourceDataMap& VRBootstrap::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("minimum_vudarovod_version_supported", "setMinimumVudaRovodVersionSupported:", "");
        map.addField("polling_frequency_in_chat", "setPollingFrequencyInChat:", "");
        map.addField("polling_frequency_default", "setPollingFrequencyDefault:", "");
        // A nested entry also carries the class of the inner resource, which the setter's selector
        // cannot supply.
        map.addNestedResourceField("game_profile_page_info", "setGameProfilePageInfo:", "",
                                    VRGameProfilePageInfo::staticClass());
        map.addNestedResourceField("user", "setUser:", "", VRUser::staticClass());
        map.addField("logged_in_user_has_set_name", "setLoggedInUserHasSetName:", "");
        // The element name and the field differ here: "logged_in_user_has_friends" fills
        // loggedInUserHadFriendsOnBootup. In the same way "topic_app_suggestions_id" further down
        // fills suggestionsForumId, so searching for one name does not find the other.
        map.addField("logged_in_user_has_friends", "setLoggedInUserHadFriendsOnBootup:", "");
        map.addField("logged_in_user_is_new_user", "setLoggedInUserIsNewUser:", "");
        map.addField("logged_in_user_has_chat_enabled", "setLoggedInUserHasChatEnabled:", "");
        map.addField("access_token", "setAccessToken:", "");
        map.addField("access_token_secret", "setAccessTokenSecret:", "");
        map.addField("logged_in_user_has_http_basic_credential", "setLoggedInUserHasHttpBasicCredential:", "");
        map.addField("logged_in_user_has_fbconnect_credential", "setLoggedInUserHasFbconnectCredential:", "");
        map.addField("logged_in_user_has_twitter_credential", "setLoggedInUserHasTwitterCredential:", "");
        map.addField("client_application_id", "setClientApplicationId:", "");
        map.addField("client_application_icon_url", "setClientApplicationIconUrl:", "");
        map.addField("unviewed_challenges_count", "setUnviewedChallengesCount:", "");
        map.addField("pending_friends_count", "setPendingFriendsCount:", "");
        map.addField("ims_unread_count", "setImsUnreadCount:", "");
        map.addField("subscribed_threads_unread_count", "setSubscribedThreadsUnreadCount:", "");
        map.addField("invites_unread_count", "setInvitesUnreadCount:", "");
        map.addField("unfulfilled_invites_count", "setUnfulfilledInvitesCount:", "");
        map.addField("topic_app_suggestions_id", "setSuggestionsForumId:", "");
        map.addField("initial_dashboard_screen", "setInitialDashboardScreen:", "");
        map.addField("initial_dashboard_modal_content_url", "setInitialDashboardModalContentURL:", "");
        map.addField("initialize_presence_service", "setInitializePresenceService:", "");
        map.addField("pipe_http_over_presence_service", "setPipeHttpOverPresenceService:", "");
        map.addField("presence_queue", "setPresenceQueue:", "");
        map.addField("logged_in_user_has_share_location_enabled", "setLoggedInUserHasShareLocationEnabled:", "");
    });
}

// Answers with the service's class and not its instance, so asking does not create the singleton.
const platform::ClassInfo* VRBootstrap::getService() const
{
    return &VRBootstrapService::staticClass();
}

bool VRBootstrap::logsUserIn() const
{
    // The order matters: the token and the user are each tested for presence before they are read.
    // The secret plays no part, so a token "abc" with user "42" is a login even without one, while
    // the same token with user "0" is not.
    return accessToken && !accessToken->empty() && user && !user->resourceId().empty() && user->resourceId() != "0";
}

uint32_t VRBootstrap::unsignedFromText(const std::string& text)
{
    // strtoll skips leading white space and stops at the first character that is no digit, so "
    // 12abc" gives 12 and "abc" gives 0. A number too large for long long comes back as its
    // largest or smallest value, which the clamps below then handle.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Negative values are cut off before the cast, which would otherwise wrap them: "-1" would
    // become 4294967295 instead of 0.
    if (value < 0)
        return 0;
    // The comparison is made in long long, so "5000000000" is still whole here and becomes
    // 4294967295 rather than its low 32 bits.
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

bool VRBootstrap::boolFromText(const std::string& text)
{
    // The text is judged by its first telling character, after white space, one sign and any
    // zeros. " -007" passes the blank, the minus and both zeros, stops at "7" and is true; "000"
    // runs to its end and is false.
    size_t i = text.find_first_not_of(" \t\r\n");
    // Empty or blank text must leave here, since i would otherwise index far outside the string.
    if (i == std::string::npos)
        return false;
    // One sign at most is passed over, so "--1" stops at the second minus and is false.
    if (text[i] == '+' || text[i] == '-')
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    // A sign or zeros may have used up the whole text; the zero character then stands for "nothing
    // left" and matches none of the accepted ones.
    const char c = i < text.size() ? text[i] : '\0';
    // What follows the deciding character is not looked at: "true" and "Table" are both true, "no"
    // and "false" are both false.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}
