// The client's outward feeds: posting a game event to the social networks the player linked
// (after checking the player's permission) and the image a game registered for such posts; the
// device's push token; and the dashboard ticker's messages.
#pragma once

#include "Feeds/VRFeedResources.h"
#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"
#include "Kernel/IO/VRData.h"

#include <optional>
#include <string>
#include <vector>

class VRAchievement;

class VRSocialNotificationService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRSocialNotificationService() = default;

    static void initializeService();
    static void shutdownService();
    static VRSocialNotificationService& sharedInstance();
    // VRImageUrl.
    void populateKnownResources(VRResourceNameMap& map) override;

    static void sendWithText(const std::string& text);
    static void sendWithTextImageNamed(const std::string& text, const std::string& imageName);
    // I unlocked "TITLE" in "GAME"! with the achievement's icon.
    static void sendWithAchievement(const VRAchievement& achievement);
    // I unlocked N achievements in "GAME"! with the game's icon.
    static void sendWithAchievements(size_t count);
    // Posts only for a player with a linked credential, other than e-mail, that has the network's
    // broad permission: asking first while the player has made no lasting choice, else as that
    // choice says.
    static void sendWithSocialNotification(VRSocialNotification& notification);
    // POST "notifications.xml" ("msg", "image_type", then the identifier as "image_name" for a
    // named image or as "image_id"), behind the notice "Published Game Event: TEXT".
    static void sendWithoutRequestingPermissionWithSocialNotification(VRSocialNotification& notification);
    // GET "client_applications/GAME/notification_images/show.xml" with "image_name".
    static void getImageUrlForNotificationImageNamed(const std::string& imageName, const VRDelegate& onSuccess,
                                                     const VRDelegate& onFailure);

    // Delegate targets: the credentials arrived (the notification travels along), and the
    // publish's outcome, which nobody needs.
    void onCredentialsForSocialNotification(platform::Object* result, platform::Object* notification);
    void onCredentialsFailed(platform::Object*) {}
    void _notificationSent(platform::Object*) {}
    void _notificationFailed(platform::Object*) {}
};

class VRPushNotificationService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRPushNotificationService() = default;

    static void initializeService();
    static void shutdownService();
    static VRPushNotificationService& sharedInstance();
    // Nothing.
    void populateKnownResources(VRResourceNameMap& map) override;

    // POST "push_notification_device_tokens.xml" with "apns_environment" "sandbox", the device's
    // "udid" and the token; without a token (none or no bytes) the failure delegate runs at once.
    static void setDeviceToken(const std::optional<VRData>& token, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // The token as the service takes it: the bytes in groups of four as hexadecimal, the groups
    // parted by spaces, escaped ("00010203%2004050607").
    static std::string deviceTokenParameter(const VRData& token);
};

class VRTickerService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRTickerService() = default;

    static void initializeService();
    static void shutdownService();
    static VRTickerService& sharedInstance();
    // VRTicker.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "tickers.xml"; a failure shows no error message.
    static void getPage(int page, const VRDelegate& onSuccess, const VRDelegate& onFailure);
};
