// The profile service's requests.
#include "Profile/VRProfileService.h"

#include "Credential/VRUsersCredential.h"
#include "Profile/VRPlayedGame.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "USer/VRUser.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

namespace {

using ProfileServiceSingleton = VRServiceSingleton<VRProfileService>;

} // namespace

const platform::ClassInfo& VRProfileService::staticClass()
{
    // The lambda fills in the class description inside the one definition, so the singleton's
    // class actions belong to the class from the moment it can be used.
    return platform::defineClassOnce<VRProfileService, VRService>("VRProfileService", [](platform::ClassInfo& cls) {
        ProfileServiceSingleton::addClassActions(cls);
    });
}

void VRProfileService::initializeService()
{
    ProfileServiceSingleton::shared();
}

void VRProfileService::shutdownService()
{
    ProfileServiceSingleton::release();
}

VRProfileService& VRProfileService::sharedInstance()
{
    return ProfileServiceSingleton::shared();
}

void VRProfileService::populateKnownResources(VRResourceNameMap& map)
{
    // Each key pairs an element name in a reply with the class made for it; "user" has to stay
    // equal to what VRUser::getResourceName returns.
    map.addResource("played_game", VRPlayedGame::staticClass());
    map.addResource("gamerscore", VRGamerscore::staticClass());
    map.addResource("user_game_stat", VRUserGameStat::staticClass());
    map.addResource("user", VRUser::staticClass());
    map.addResource("users_credential", VRUsersCredential::staticClass());
}

void VRProfileService::getProfileForUser(const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                         const VRDelegate& onFailure)
{
    // The empty optional is tested first, because *userId may only be read when an id is present.
    // With "42" as the last logged-in user, none and "42" both ask for "profiles/me/", while "77"
    // asks for "profiles/77/" and a comparison with "me".
    if (!userId || *userId == VudaRovod::lastLoggedInUserId()) {
        sharedInstance().getAction("profiles/me/", nullptr, onSuccess, onFailure, 0, nullptr);
        return;
    }
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("compared_to_user_id", "me");
    // The id is escaped before it is joined to the path, so that it stays one segment and the
    // closing slash still ends the profile's path.
    sharedInstance().getAction("profiles/" + VRPathSegment::escaped(*userId) + "/", &parameters, onSuccess, onFailure, 0,
                               nullptr);
}

void VRProfileService::getGamerscoreForUser(const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                            const VRDelegate& onFailure)
{
    // Only an absent id becomes "me" here. The local user's own id is not replaced as in
    // getProfileForUser: "42" asks for "profiles/42/gamerscore" even when 42 is logged in.
    sharedInstance().getAction("profiles/" + (userId ? VRPathSegment::escaped(*userId) : std::string("me")) + "/gamerscore",
                               nullptr, onSuccess, onFailure, 0, nullptr);
}

void VRProfileService::viewedOwnProfilePage()
{
    sharedInstance().getAction("profiles/viewed_own", nullptr, VRDelegate(), VRDelegate(), 3, nullptr);
}
