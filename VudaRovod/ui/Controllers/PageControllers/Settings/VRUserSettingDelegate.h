// What a flipped setting changes on this device besides the server's value: sharing the location
// (the distance unit, the location manager), the presence connection, and for the posting and
// newsletter settings the screen that adds the credential they need. Reversible effects (location
// and presence) are undone when the server refuses the change, so the device keeps doing what the
// server holds.
#pragma once

#include "UserSetting/VRUserSetting.h"

#include "ui/AlertView.h"
#include "ui/ViewController.h"

#include <string>

class VRUserSettingDelegate final {
public:
    static constexpr const char* kLocation = "location";
    static constexpr const char* kPresence = "presence";
    static constexpr const char* kFacebookStream = "facebookstream";
    static constexpr const char* kTwitterStream = "twitterstream";
    static constexpr const char* kNewsletter = "newsletter_open_varod";
    static constexpr int kDistanceUnitShared = 0;
    static constexpr int kDistanceUnitHidden = 1;
    static constexpr const char* kEnableTitle = "Enable Account Retrieval";
    static constexpr const char* kEnableMessage =
        "In order to subscribe, you must first enable account retrieval with an email address and password.";

    VRUserSettingDelegate() = delete;

    // The effects of the setting taking the value. A screen that adds a credential is pushed on
    // the active navigation (else the page's); an alert goes over the page's window.
    static void settingValueToggled(const VRUserSetting& setting, bool value, platform::ui::ViewController* page);
    // The server refused the setting taking the value: the reversible effects go back to
    // the value it keeps.
    static void settingValueRefused(const VRUserSetting& setting, bool refusedValue);
    // True while turning the setting on needs a credential the player does not have yet
    // (turning it on then opens the screen that adds one and sends nothing).
    static bool needsCredentialFirst(const VRUserSetting& setting);
    // The last alert shown (for whoever inspects the flow).
    static platform::ui::AlertView* lastAlert();

private:
    static void applyReversible(const std::string& key, bool value);
    static void pushCredentialScreen(const char* name, platform::ui::ViewController* page);
};
