// The client application service's requests.
#include "ClientApplication/VRClientApplicationService.h"

#include "ClientApplication/VRGameProfilePageComparisonInfo.h"
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "USer/VRUser.h"
#include "VRPaginatedSeries.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

namespace {

using ClientApplicationServiceSingleton = VRServiceSingleton<VRClientApplicationService>;

// Only a missing id is replaced: a present one is returned as it stands, even if empty. With
// neither an id nor a configured game id the result is an empty string, so callers get a string in
// every case.
std::string thisGameOr(const std::optional<std::string>& applicationId)
{
    return applicationId ? *applicationId : VudaRovod::clientApplicationId().value_or("");
}

// The same as one path segment.
std::string thisGameSegment(const std::optional<std::string>& applicationId)
{
    // The fallback is applied before the escaping, so the running game's own id is escaped just
    // like one passed in and cannot add a separator to the path.
    return VRPathSegment::escaped(thisGameOr(applicationId));
}

} // namespace

const platform::ClassInfo& VRClientApplicationService::staticClass()
{
    return platform::defineClassOnce<VRClientApplicationService, VRService>(
        "VRClientApplicationService", [](platform::ClassInfo& cls) {
            ClientApplicationServiceSingleton::addClassActions(cls);
        });
}

// Goes through the same shared() as sharedInstance() and drops the reference; the call is made for
// its effect on the singleton alone. shutdownService() is the counterpart.
void VRClientApplicationService::initializeService()
{
    ClientApplicationServiceSingleton::shared();
}

void VRClientApplicationService::shutdownService()
{
    ClientApplicationServiceSingleton::release();
}

VRClientApplicationService& VRClientApplicationService::sharedInstance()
{
    return ClientApplicationServiceSingleton::shared();
}

// Fills the table that links an element name in a reply to the class built for it. Classes named
// directly are linked in, while those given to byName are looked up in the registry at the time of
// this call, so one registered later is not added by it.
void VRClientApplicationService::populateKnownResources(VRResourceNameMap& map)
{
    const platform::ClassRegistry& registry = platform::ClassRegistry::instance();
    // Each under the resource name its class answers ("client_application_user" for a review).
    auto byName = [&](const char* className) {
        // find() gives null for a class that is not registered; the test must come before the
        // dereference in the next statement.
        if (const platform::ClassInfo* cls = registry.find(className))
            map.addResource(VRResource::resourceNameOfClass(*cls), *cls);
    };
    byName("VRPlayedGame");
    byName("VRUserGameStat");
    map.addResource("user", VRUser::staticClass());
    map.addResource("game_profile_page_info", VRGameProfilePageInfo::staticClass());
    map.addResource("game_profile_page_comparison_info", VRGameProfilePageComparisonInfo::staticClass());
    byName("VRPlayerReview");
}

// Answers from the stored profile where it can and asks the server otherwise. With a stored id of
// "42" and no compared user, a nil, empty or "42" application id is answered locally, while "43"
// goes to "apps/43.xml". A compared user always forces the request, since the stored profile holds
// no scores.
void VRClientApplicationService::getGameProfilePageComparisonInfo(const std::optional<std::string>& applicationId,
                                                                  const std::optional<std::string>& comparedToUserId,
                                                                  const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // An empty user id counts as no comparison, the same as nil.
    const bool compared = comparedToUserId && !comparedToUserId->empty();
    if (!compared) {
        platform::Ref<VRGameProfilePageInfo> local = VudaRovod::localGameProfileInfo();
        // The null test on local guards only the id comparison; a nil or empty application id
        // takes this branch without looking at local.
        if (!applicationId || applicationId->empty() || (local && *applicationId == local->resourceId())) {
            // The delegate runs before this method returns, so a caller must have its own state
            // ready before calling. The profile is wrapped in a series, and onFailure is not used
            // on this path.
            onSuccess.invoke(VRPaginatedSeries::paginatedSeriesWithObject(local).get());
            return;
        }
    }
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("game_profile_page_info", "1");
    if (compared)
        parameters.io("compared_user_id", *comparedToUserId);
    platform::Ref<VRNotificationData> notice = VRNotificationData::foreGroundDataWithText("Downloading Game Information");
    // The writer and the notice are locals handed over as raw pointers; they stay alive until the
    // call returns.
    sharedInstance().getAction("apps/" + thisGameSegment(applicationId) + ".xml", &parameters, onSuccess, onFailure, 2, notice.get());
}

void VRClientApplicationService::getPlayedGamesInScope(const std::string& scope, int page, const VRDelegate& onSuccess,
                                                       const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", page);
    parameters.io("scope", scope);
    platform::Ref<VRNotificationData> notice = VRNotificationData::foreGroundDataWithText("Downloaded Game Information");
    sharedInstance().getAction("apps.xml", &parameters, onSuccess, onFailure, 2, notice.get());
}

// Also serves the shorter overload and getFavoriteGamesForUser(), which differ only in the
// favourites flag. If the last logged-in user is "7", an id of "9" asks for
// "profiles/9/list_games" with the comparison parameter, while "7" or nil asks for
// "profiles/me/list_games" without it.
void VRClientApplicationService::getPlayedGamesForUser(const std::optional<std::string>& userId, bool favoriteGamesOnly,
                                                       int page, int countPerPage, const VRDelegate& onSuccess,
                                                       const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", page);
    parameters.io("per_page", countPerPage);
    std::string user = "me";
    // The test on userId comes first because the comparison and the assignment both dereference
    // it.
    if (userId && *userId != VudaRovod::lastLoggedInUserId()) {
        user = *userId;
        parameters.io("compared_to_user_id", "me");
    }
    // The parameter is left out for the full list rather than sent as "0".
    if (favoriteGamesOnly)
        parameters.io("only_favorites", "1");
    platform::Ref<VRNotificationData> notice = VRNotificationData::foreGroundDataWithText("Downloaded Game Information");
    sharedInstance().getAction("profiles/" + VRPathSegment::escaped(user) + "/list_games", &parameters, onSuccess, onFailure, 2, notice.get());
}

void VRClientApplicationService::getPlayerReviewForGame(const std::optional<std::string>& applicationId,
                                                        const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                                        const VRDelegate& onFailure)
{
    // Unlike getPlayedGamesForUser(), a nil user becomes the actual id and not "me": game "42" and
    // user "7" give "client_applications/42/users/7.xml".
    const std::string user = userId ? *userId : VudaRovod::lastLoggedInUserId();
    platform::Ref<VRNotificationData> notice = VRNotificationData::foreGroundDataWithText("Downloading");
    sharedInstance().getAction("client_applications/" + thisGameSegment(applicationId) + "/users/" + VRPathSegment::escaped(user) + ".xml", nullptr,
                               onSuccess, onFailure, 2, notice.get());
}

void VRClientApplicationService::setGameIsFavorite(const std::optional<std::string>& applicationId, bool favorite,
                                                   const std::optional<std::string>& review, const VRDelegate& onSuccess,
                                                   const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    {
        // The inner braces end the scope before the post, so both values are written under
        // "client_application_user" and the group is closed when the writer is handed over.
        VRISerializer::Scope scope(&parameters, "client_application_user");
        // A nil review sends no review element at all, whereas an empty one is sent as empty text.
        // unfavoriteGame() passes nil, so its request carries just the flag.
        if (review)
            parameters.io("review", *review);
        parameters.io("favorite", favorite ? "1" : "0");
    }
    sharedInstance().postAction("client_applications/" + thisGameSegment(applicationId) + "/users/review.xml", &parameters,
                                onSuccess, onFailure, 2, nullptr);
}

void VRClientApplicationService::viewedFanClub(const std::optional<std::string>& applicationId)
{
    VRHttpNestedQueryStringWriter parameters;
    // The id travels as a parameter here, not as part of the path, so it is taken from
    // thisGameOr() without the path escaping.
    parameters.io("client_application_id", thisGameOr(applicationId));
    // Both delegates are default-made, so the caller hears nothing of the outcome.
    sharedInstance().getAction("client_application_users/fan_club", &parameters, VRDelegate(), VRDelegate(), 3, nullptr);
}
