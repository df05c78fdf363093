// The player's settings on the server (the list, one by key, switching one by id or key) and a
// developer's newsletter (asking, subscribing and unsubscribing).
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <optional>
#include <string>

class VRUserSettingService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRUserSettingService() = default;

    static void initializeService();
    static void shutdownService();
    static VRUserSettingService& sharedInstance();
    // VRUserSetting (as "user_setting" and as "setting"), VRUserSettingPushController and
    // VRNewsletterSubscription.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "users/@me/settings.xml" with the device's identifier as "udid".
    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getUserSettingWithKey(const std::string& key, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // POST "users/@me/settings.xml" with user_setting[id] (or user_setting[key]) and
    // user_setting[value].
    static void setUserSettingWithId(const std::string& settingId, bool value, const VRDelegate& onSuccess,
                                     const VRDelegate& onFailure);
    static void setUserSettingWithKey(const std::string& key, bool value, const VRDelegate& onSuccess,
                                      const VRDelegate& onFailure);
    // "client_applications/ID/news_letter_subscription.xml", the running game's for none: GET asks,
    // POST subscribes, DELETE unsubscribes.
    static void getSubscribingToDeveloperNewsLetter(const std::optional<std::string>& clientApplicationId,
                                                    const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void setSubscribeToDeveloperNewsLetter(bool subscribe, const std::optional<std::string>& clientApplicationId,
                                                  const VRDelegate& onSuccess, const VRDelegate& onFailure);
};
