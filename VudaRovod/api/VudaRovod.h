// The client facade's class methods that the transport, the services and the notices call. They
// answer as a client with no facade instance, no dashboard and no window does, until the session
// and the dashboard install what they own: the provider, the game's delegates and the screens.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

class VRActionRequest;
class VRDelegatesContainer;
class VRProvider;

// What the facade instance and its dashboard supply. The defaults are those of a client without
// a dashboard: nothing showing, error screens not allowed, no window, nothing done.
class VRFacadeScreens {
public:
    virtual ~VRFacadeScreens() = default;
    virtual bool isShowingFullScreen() const { return false; }
    virtual bool isDashboardHubOpen() const { return false; }
    virtual bool areErrorScreensAllowed() const { return false; }
    // The window notices are added to, or null.
    virtual platform::Object* getTopApplicationWindow() const { return nullptr; }
    virtual void displayErrorMessage(const std::string&) {}
    virtual void displayErrorMessageAndOfflineButton(const std::string&) {}
    virtual void displayUpgradeRequiredErrorMessage(const std::string&) {}
    virtual void displayServerMaintenanceNotice(const std::string&) {}
    // The request (retained by the callee as long as it needs it) is dispatched again once the
    // credential is linked.
    virtual void launchGetExtendedCredentialsFlowForRequest(VRActionRequest&, const std::string&, platform::Object*) {}
    virtual void launchDashboard(platform::Object*, const std::string&, const std::vector<platform::Ref<platform::Object>>*) {}
};

class VudaRovod {
public:
    VudaRovod() = delete;

    // The client's version, sent as "info_client_vudarovod_version" with every request.
    static constexpr int kVersionNumber = 6102010;
    static int versionNumber() { return kVersionNumber; }

    // The session's provider, or null while no session runs. Borrowed: the session that installs
    // it removes it (null) before destroying it.
    static VRProvider* provider();
    static void setProvider(VRProvider* provider);
    // The game's delegates (borrowed, may be null); the notification delegate is read from them.
    static VRDelegatesContainer* getDelegatesContainer();
    static void setDelegatesContainer(VRDelegatesContainer* container);
    static platform::Object* getNotificationDelegate();
    // The dashboard's side (borrowed); null restores the behaviour without a dashboard.
    static void installScreens(VRFacadeScreens* screens);

    // User options, read from the process's user defaults.
    static bool hasUserApprovedVarod();   // "VudaRovodUserOptionUserVarodApproval" holds "YES"
    static bool isDisabled();             // "VudaRovodUserOptionIsDisabled"
    static bool shouldAutomaticallyPromptLogin();  // "VudaRovodSettingShouldAutomaticallyPromptLogin", YES unless "NO"
    // Seconds, from "VudaRovodSettingPollingFrequencyDefault" (30 when not set).
    static int64_t getPollingFrequencyDefault();

    static bool isShowingFullScreen();
    static bool isDashboardHubOpen();
    static bool areErrorScreensAllowed();
    static platform::Object* getTopApplicationWindow();

    // Screens: shown only inside the dashboard; nothing otherwise.
    static void displayErrorMessage(const std::string& message);
    static void displayErrorMessageAndOfflineButton(const std::string& message);
    static void displayUpgradeRequiredErrorMessage(const std::string& replyBody);
    static void displayServerMaintenanceNotice(const std::string& replyBody);

    // The login-required flow: an error screen in the dashboard, else a failure notice (hub open,
    // automatic prompting on, or the request's last reply was a 401), else the aborted-login
    // notice; then the request is abandoned: it never runs and none of its delegates is called.
    static void launchLoginFlowForRequest(VRActionRequest& request);
    static void loginWasAborted();
    static void launchGetExtendedCredentialsFlowForRequest(VRActionRequest& request, const std::string& replyBody,
                                                           platform::Object* noticeUserData);
    // Opens the dashboard on a tab with a stack of controllers; nothing without a dashboard.
    static void launchDashboardWithDelegate(platform::Object* delegate, const std::string& tabControllerName,
                                            const std::vector<platform::Ref<platform::Object>>* controllers);

    // Add-on classes (borrowed static records) hear the class action "userLoggedOut".
    static void registerAddOn(const platform::ClassInfo& addOn);
    static void notifyAddOnsUserLoggedOut();

    static constexpr const char* kUserOptionApproval = "VudaRovodUserOptionUserVarodApproval";
    static constexpr const char* kUserOptionIsDisabled = "VudaRovodUserOptionIsDisabled";
    static constexpr const char* kSettingShouldAutomaticallyPromptLogin = "VudaRovodSettingShouldAutomaticallyPromptLogin";
    static constexpr const char* kSettingPollingFrequencyDefault = "VudaRovodSettingPollingFrequencyDefault";
};
