// The session tests' stand-ins.
#include "SessionStandIns.h"

#include "SessionTestSupport.h"

#include "objects/ClassRegistry.h"

namespace vrtest {

void registerSessionStandIns()
{
    const std::vector<std::string> service = {"initializeService", "shutdownService"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), service.begin(), service.end());
        return more;
    };
    registerStandIn("VROfflineService", with({"syncOfflineData:bootStrap:", "sendPendingData:", "getBootstrapCallParams:userId:"}));
    registerStandIn("VRAnnouncementService", with({"downloadAnnouncements"}), {"clearLocalAnnouncements"});
    registerStandIn("VRPresenceService", service,
                    {"connectToPresenceQueue:withOAuthAccessToken:andHttpPipeEnabled:andBroadcastStatus:", "disconnectAndShutdown:"});
    registerStandIn("VRHighScoreService", service, {"registerPolledResources:"});
    registerStandIn("VRChatMessageService", service, {"registerPolledResources:"});
    registerStandIn("VRAchievementService", with({"setAutomaticallyPromptToPostUnlocks:"}));
    registerStandIn("VRChallengeService",
                    with({"getChallengeToUserAndShowDetailView:", "getChallengeToUserAndShowNotification:"}));
    registerStandIn("VRPushNotificationService", with({"setDeviceToken:"}));
    registerStandIn("VRImageCache", {"initializeCache", "shutdownCache"});
    // Two services left out: classes that answer no start or stop, so start-up skips them.
    registerStandIn("VRUserSettingService", {});
    registerStandIn("VRInviteService", {});
    // Screens the loader makes: one object that writes down what it is given.
    registerStandIn("VRLoadedScreen", {}, {"setApprovedDelegate:andDeniedDelegate:", "setCompleteDelegate:", "loadWebContent"});
    registerStandIn("VRControllerLoader",
                    {"setAssetFileSuffix:", "setClassNamePrefix:", "setOverrideAssetFileSuffix:", "setOverrideClassNamePrefix:",
                     "load:"},
                    {},
                    {{"load:", [](platform::Object*, platform::Object*) {
                          const platform::ClassInfo* screen = platform::ClassRegistry::instance().find("VRLoadedScreen");
                          return screen->performClassAction(platform::Selector::named("sharedInstance"));
                      }}});
}

} // namespace vrtest
