// The session tests' stand-ins.
#include "SessionStandIns.h"

#include "SessionTestSupport.h"

#include "objects/ClassRegistry.h"

namespace vrtest {

void placeSessionStandIns(StandInsInPlace& place)
{
    const std::vector<std::string> service = {"initializeService", "shutdownService"};
    // Takes the extra selectors by value and puts the two service actions in front:
    // with({"setDeviceToken:"}) gives initializeService, shutdownService, setDeviceToken:.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), service.begin(), service.end());
        return more;
    };
    place.add("VROfflineService", with({"syncOfflineData:bootStrap:", "sendPendingData:", "getBootstrapCallParams:userId:"}));
    place.add("VRAnnouncementService", with({"downloadAnnouncements"}), {"clearLocalAnnouncements"});
    place.add("VRPresenceService", service,
              {"connectToPresenceQueue:withOAuthAccessToken:andHttpPipeEnabled:andBroadcastStatus:", "disconnectAndShutdown:"});
    place.add("VRHighScoreService", service, {"registerPolledResources:"});
    place.add("VRChatMessageService", service, {"registerPolledResources:"});
    place.add("VRAchievementService", with({"setAutomaticallyPromptToPostUnlocks:"}));
    place.add("VRChallengeService",
              with({"getChallengeToUserAndShowDetailView:", "getChallengeToUserAndShowNotification:"}));
    place.add("VRPushNotificationService", with({"setDeviceToken:"}));
    place.add("VRImageCache", {"initializeCache", "shutdownCache"});
    // Two services left out: classes that answer no start or stop, so start-up skips them.
    place.add("VRUserSettingService", {});
    place.add("VRInviteService", {});
    // Screens the loader makes: one object that writes down what it is given.
    place.add("VRLoadedScreen", {}, {"setApprovedDelegate:andDeniedDelegate:", "setCompleteDelegate:", "loadWebContent"});
    place.add("VRControllerLoader",
              {"setAssetFileSuffix:", "setClassNamePrefix:", "setOverrideAssetFileSuffix:", "setOverrideClassNamePrefix:",
               "load:"},
              {},
              {{"load:", [](platform::Object*, platform::Object*) {
                    const platform::ClassInfo* screen = platform::ClassRegistry::instance().find("VRLoadedScreen");
                    return screen->performClassAction(platform::Selector::named("sharedInstance"));
                }}});
}

} // namespace vrtest
