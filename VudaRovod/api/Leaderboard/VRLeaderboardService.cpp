// The leaderboard service's list request.
#include "Leaderboard/VRLeaderboardService.h"

#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

namespace {
using LeaderboardServiceSingleton = VRServiceSingleton<VRLeaderboardService>;
} // namespace

// Serves the list of leaderboards from one of two sources, chosen at the moment of the call: the
// local store when offline, the server when online. Either way the same two delegates receive the
// outcome, so callers need not know which source answered. The online path builds its request on
// the stack and sends it through the shared service object, together with a download notice.
const platform::ClassInfo& VRLeaderboardService::staticClass()
{
    return platform::defineClassOnce<VRLeaderboardService, VRService>(
        "VRLeaderboardService", [](platform::ClassInfo& cls) {
            LeaderboardServiceSingleton::addClassActions(cls);
        });
}

void VRLeaderboardService::initializeService()
{
    LeaderboardServiceSingleton::shared();
}

void VRLeaderboardService::shutdownService()
{
    LeaderboardServiceSingleton::release();
}

VRLeaderboardService& VRLeaderboardService::sharedInstance()
{
    return LeaderboardServiceSingleton::shared();
}

void VRLeaderboardService::populateKnownResources(VRResourceNameMap& map)
{
    // VRLeaderboard_Sync reports the same resource name, but in this service's map "leaderboard"
    // stands for VRLeaderboard.
    map.addResource("leaderboard", VRLeaderboard::staticClass());
}

platform::Ref<VRNotificationData> VRLeaderboardService::getDownloadNotification()
{
    return VRNotificationData::dataWithText("Downloaded Leaderboards", 5, 2);
}

void VRLeaderboardService::getLeaderboardsForApplication(const std::optional<std::string>& applicationId,
                                                         const std::optional<std::string>& comparedToUserId,
                                                         const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The offline list takes neither id, so a requested application or compared user has no effect
    // on this path.
    if (!VudaRovod::isOnline()) {
        getLeaderboardsLocal(onSuccess, onFailure);
        return;
    }
    VRHttpNestedQueryStringWriter parameters;
    if (comparedToUserId && !comparedToUserId->empty())
        parameters.io("compared_user_id", *comparedToUserId);
    // An absent id and an empty one both become "@me", which keeps the path from containing an
    // empty segment. Only a caller's id is escaped; "@me" goes in literally.
    const std::string application = applicationId && !applicationId->empty() ? VRPathSegment::escaped(*applicationId) : "@me";
    // The local reference keeps the notice alive while its raw pointer is passed to getAction()
    // below.
    platform::Ref<VRNotificationData> notice = getDownloadNotification();
    sharedInstance().getAction("client_applications/" + application + "/leaderboards.xml", &parameters, onSuccess,
                               onFailure, 2, notice.get());
}
