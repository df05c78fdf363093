// The friends service's requests.
#include "Friends/VRFriendsService.h"

#include "Credential/VRUsersCredential.h"
#include "Friends/VRGamePlayer.h"
#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "USer/VRUser.h"
#include "VRPaginatedSeries.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

namespace {

using FriendsServiceSingleton = VRServiceSingleton<VRFriendsService>;

// Builds the requests about whom a player follows and who follows them, and sends them through the
// shared service instance. The list requests go mostly to "users.xml" and differ in their
// parameters, with "scope" choosing between followed players and followers. Following, unfollowing
// and removing a follower share one path and differ by verb and parameter. Results go straight to
// the caller's delegates, except in isLocalUserFollowingAnyone, where a method of the service
// first turns the page into a yes or no.
std::string gameOrRunning(const std::optional<std::string>& clientApplicationId)
{
    return clientApplicationId && !clientApplicationId->empty() ? *clientApplicationId
                                                                : VudaRovod::clientApplicationId().value_or("");
}

std::string followingPath(const std::string& userId)
{
    return "users/" + VRPathSegment::escaped(userId) + "/following.xml";
}

} // namespace

const platform::ClassInfo& VRFriendsService::staticClass()
{
    using Self = VRFriendsService;
    return platform::defineClassOnce<Self, VRService>("VRFriendsService", [](platform::ClassInfo& cls) {
        FriendsServiceSingleton::addClassActions(cls);
        // The selector has to match the one isLocalUserFollowingAnyone puts in its delegate,
        // colons included; its two arguments are the reply and the delegate to call next.
        cls.action<&Self::onIsLocalUserFollowingAnyoneSuccess>("onIsLocalUserFollowingAnyoneSuccess:nextCall:");
    });
}

void VRFriendsService::initializeService()
{
    FriendsServiceSingleton::shared();
}

void VRFriendsService::shutdownService()
{
    FriendsServiceSingleton::release();
}

VRFriendsService& VRFriendsService::sharedInstance()
{
    return FriendsServiceSingleton::shared();
}

// Users and game players are registered under separate names, so a reply element called
// "game_player" is read as VRGamePlayer and not as VRUser.
void VRFriendsService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("user", VRUser::staticClass());
    map.addResource("game_player", VRGamePlayer::staticClass());
    map.addResource("users_credential", VRUsersCredential::staticClass());
}

// The shared end of the followed-players requests. Callers first write what is special to them,
// such as a page or the full-list flag, and this overload adds the user and scope to the same
// writer before sending it. A caller must not write "user_id" or "scope" itself, or they would be
// written twice.
void VRFriendsService::getUsersFollowedByUser(const std::optional<std::string>& userId, VRHttpNestedQueryStringWriter& parameters,
                                              const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Only an absent id becomes "me", the local player; an empty string is sent as given.
    parameters.io("user_id", userId ? *userId : std::string("me"));
    parameters.io("scope", "people-of-interest");
    // The notice is held by a temporary that lives until the end of this statement, so the pointer
    // from get() is valid throughout the getAction call.
    sharedInstance().getAction("users.xml", &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Friends").get());
}

void VRFriendsService::getUsersFollowedByUser(const std::optional<std::string>& userId, int pageIndex,
                                              const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", pageIndex);
    getUsersFollowedByUser(userId, parameters, onSuccess, onFailure);
}

void VRFriendsService::getAllUsersFollowedByUserAlphabetical(const std::optional<std::string>& userId,
                                                             const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    // The full list takes the place of paging, so no "page" is written here.
    bool full = true;
    parameters.io("full_alphabetical_list", full);
    getUsersFollowedByUser(userId, parameters, onSuccess, onFailure);
}

void VRFriendsService::getAllUsersWithApp(const std::optional<std::string>& clientApplicationId,
                                          const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                          const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    bool full = true;
    parameters.io("full_alphabetical_list", full);
    // An absent or empty game id means the running game, so callers can pass none to ask about the
    // game the player is in.
    parameters.io("with_client_application", gameOrRunning(clientApplicationId));
    // This parameter is the word "yes", whereas the full-list flag above is written from a bool.
    parameters.io("not_sectioned", "yes");
    getUsersFollowedByUser(userId, parameters, onSuccess, onFailure);
}

void VRFriendsService::getUsersWithAppFollowedByUser(const std::optional<std::string>& clientApplicationId,
                                                     const std::optional<std::string>& userId, int pageIndex,
                                                     const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Writes the user and scope itself instead of calling the shared overload, though the path,
    // scope and notice are the same. A change to the shared overload doesn't reach this request.
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", pageIndex);
    parameters.io("user_id", userId ? *userId : std::string("me"));
    parameters.io("scope", "people-of-interest");
    parameters.io("with_client_application", gameOrRunning(clientApplicationId));
    sharedInstance().getAction("users.xml", &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Friends").get());
}

void VRFriendsService::getUsersFollowingUser(const std::optional<std::string>& userId, bool excludeUsersFollowedByTarget,
                                             int pageIndex, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", pageIndex);
    // With no id the parameter is left out altogether, whereas the followed-players requests send
    // "me" in that case.
    if (userId)
        parameters.io("user_id", *userId);
    parameters.io("scope", "followers");
    // The filter is written only when wanted; for false the parameter is absent rather than sent
    // as a false value.
    if (excludeUsersFollowedByTarget) {
        bool yes = true;
        parameters.io("im-not-following", yes);
    }
    sharedInstance().getAction("users.xml", &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Followers").get());
}

void VRFriendsService::isLocalUserFollowingAnyone(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRFriendsService& service = sharedInstance();
    VRHttpNestedQueryStringWriter parameters;
    // One entry on the first page is enough, because the handler only asks whether the count is
    // above zero. Someone following 40 players and someone following one both get a yes.
    int one = 1;
    parameters.io("page", one);
    parameters.io("per_page", one);
    parameters.io("user_id", "me");
    parameters.io("scope", "people-of-interest");
    // The caller's success delegate travels as the extra argument of the service's own delegate
    // and comes back as "next" in the handler. Failures skip the handler and go directly to the
    // caller.
    service.getAction("users.xml", &parameters,
                      VRDelegate(&service, platform::Selector::named("onIsLocalUserFollowingAnyoneSuccess:nextCall:"), onSuccess),
                      onFailure, 0, nullptr);
}

void VRFriendsService::onIsLocalUserFollowingAnyoneSuccess(platform::Object* result, platform::Object* next)
{
    // A null result or one of another class makes the cast give null, which is reported as a false
    // answer through the success delegate, not as a failure.
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    // The answer is wrapped in a Number, so the caller's delegate receives an object to unpack and
    // not the page of users. If "next" is no chained delegate, nothing is called.
    if (auto* chained = dynamic_cast<VRDelegateChained*>(next))
        chained->invokeWith(platform::Number::fromBool(series != nullptr && series->count() > 0).get());
}

// The request has no parameters: the path names the player to follow and the POST verb says what
// to do. For user "12" it is "users/12/following.xml".
void VRFriendsService::makeLocalUserFollow(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    sharedInstance().postAction(followingPath(userId), nullptr, onSuccess, onFailure, 2,
                                VRNotificationData::foreGroundDataWithText("Followed").get());
}

void VRFriendsService::makeLocalUserStopFollowing(const std::string& userId, const VRDelegate& onSuccess,
                                                  const VRDelegate& onFailure)
{
    // The same path as for following, with DELETE ending the relation.
    sharedInstance().deleteAction(followingPath(userId), nullptr, onSuccess, onFailure, 2,
                                  VRNotificationData::foreGroundDataWithText("Stopped Following").get());
}

void VRFriendsService::removeLocalUsersFollower(const std::string& userId, const VRDelegate& onSuccess,
                                                const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    // This parameter alone separates removing a follower from unfollowing. Without it the request
    // would be identical to the one in makeLocalUserStopFollowing, which ends the relation in the
    // other direction.
    parameters.io("follower", "yes");
    sharedInstance().deleteAction(followingPath(userId), &parameters, onSuccess, onFailure, 2,
                                  VRNotificationData::foreGroundDataWithText("Removed Follower").get());
}

void VRFriendsService::getInvitableFriends(int pageIndex, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", pageIndex);
    // The path has no ".xml" ending, unlike the other requests here, and no notice is passed.
    sharedInstance().getAction("invites/new/invitable_friends", &parameters, onSuccess, onFailure, 0, nullptr);
}
