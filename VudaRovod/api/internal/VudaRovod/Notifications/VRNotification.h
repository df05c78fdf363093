// The in-game notice dispatcher: decides whether a notice may show (asking the game's
// notification delegate), tells the delegate, and hands the notice to its view. The views are
// reached by class name and need the top application window; without either nothing is drawn,
// but every decision, delegate call and request start happens all the same.
#pragma once

#include "Notifications/VRInputResponse.h"
#include "Notifications/VRNotificationData.h"

#include "objects/Ref.h"
#include "objects/Values.h"

#include <optional>
#include <string>

class VRServerNotification;
class ZROAuthAPIRequestLoader;

class VRNotification {
public:
    static VRNotification& sharedInstance();

    // Nothing at all while the dashboard hub is open. Otherwise an allowed notice is announced
    // (notificationWillShow:) and shown in the top window; a refused one goes to
    // handleDisallowedNotification:.
    void showBackgroundNotice(VRNotificationData* data, VRNotificationStatus status,
                              VRNotificationInputResponse* inputResponse);
    // A notice that follows a request; the request is started in every case: by the notice's
    // view when there is one to show it, else here at once.
    void showBackgroundNoticeForLoader(ZROAuthAPIRequestLoader& loader, VRNotificationData* notice);
    // The achievement and challenge records are resources (may be null).
    void showAchievementNotice(platform::Object* achievement, VRNotificationInputResponse* inputResponse);
    void showChallengeNotice(platform::Object* challengeToUser, VRNotificationInputResponse* inputResponse);
    // With the pending default notice's category and type (else 8 and 0); an allowed server
    // notice replaces the pending default notice.
    void showServerNotification(VRServerNotification* notification);

    // A notice to show after the next successful reply.
    void setDefaultBackgroundNotice(VRNotificationData* data, VRNotificationStatus status,
                                    VRNotificationInputResponse* inputResponse);
    // Shows the pending default notice, if any, and clears it.
    void showDefaultNotice();
    void clearDefaultNotice();
    VRNotificationData* defaultBackgroundNotice() const { return m_pDefaultBackgroundNotice.get(); }

    // NO while the client is disabled; else the notification delegate's answer to
    // isVudaRovodNotificationAllowed: when it has one; else YES.
    bool allowNotice(VRNotificationData* data) const;
    void onNotificationWillShow(VRNotificationData* data) const;
    void handleDisallowedNotification(VRNotificationData* data) const;

    // Class names and class actions of the views. Each action takes a dictionary of the notice's
    // parts ("text", "status", "inputResponse", "request", "notice", "achievement", "challenge",
    // "serverNotification", "data") and the window.
    static constexpr const char* kNotificationViewClass = "VRNotificationView";
    static constexpr const char* kAchievementViewClass = "VRAchievementNotificationView";
    static constexpr const char* kChallengeViewClass = "VRChallengeNotificationView";
    static constexpr const char* kServerViewClass = "VRServerNotificationView";

private:
    VRNotification() = default;
    // True when the view class exists and took the notice.
    static bool showInView(const char* className, const char* selector, platform::Dictionary& parts);

    platform::Ref<VRNotificationData> m_pDefaultBackgroundNotice;
    std::optional<std::string> m_defaultStatus;  // none: the success status
    platform::Ref<VRNotificationInputResponse> m_pDefaultInputResponse;
};
