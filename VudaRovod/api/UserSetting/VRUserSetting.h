// The player's account settings as the server lists them: named settings (most of them on/off
// switches), entries that open a further screen, and a newsletter subscription.
#pragma once

#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <optional>
#include <string>

class VRUserSetting final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRUserSetting() = default;

    std::string getResourceName() const override { return "user_setting"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_user_setting_discovered"; }

    std::optional<std::string> m_sName;       // "name", shown for the setting
    std::optional<std::string> m_sValue;      // "value", as text
    std::optional<std::string> m_sValueType;  // "value_type"
    std::optional<std::string> m_sKey;        // "key", by which the setting is changed
};

// An entry of the settings list that opens a screen. The names come from the server: only a
// screen the controller loader makes is opened and only an action the screen's class registered
// for this is called; any other name opens or calls nothing and is logged.
class VRUserSettingPushController final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRUserSettingPushController() = default;

    std::string getResourceName() const override { return "user_setting_push_controller"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // The screen named controllerName, made by the controller loader (null when it makes none),
    // with selectorToCall performed on it when that is set and one of the screen's registered
    // actions without arguments.
    platform::Ref<platform::Object> getController() const;

    std::optional<std::string> m_sControllerName;  // "controller_name", the screen's short name
    std::optional<std::string> m_sSettingTitle;    // "setting_title"
    std::optional<std::string> m_sSelectorToCall;  // "selector_to_call"; an empty text is none
};

class VRNewsletterSubscription final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRNewsletterSubscription() = default;

    std::string getResourceName() const override { return "news_letter_subscription"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "news_letter_subscription_discovered"; }

    platform::Ref<VRUser> m_pUser;       // "user"
    platform::Ref<VRUser> m_pDeveloper;  // "developer"
};
