// The facade's dashboard: a root controller (made by the loader from "Root") whose view goes
// into the top window over the game, showing the tabbed dashboard, a first-launch or account
// screen, or an overlay. It opens at a tab with pages pushed on it, queues one screen that comes
// while it closes, shows error screens in its navigation controllers, tells the game's delegate
// around its life and turns with the dashboard orientation on a large screen. The state lives in
// the facade instance's fields; without an instance nothing is shown. The shell's screens (root
// controller, tabbed dashboard, first-launch, credential and page screens) are reached by their
// loader names and the actions they answer. Main thread only.
#pragma once

#include "VudaRovod.h"

#include "Common/VRCallbackable.h"

#include "objects/Object.h"
#include "ui/NavigationController.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <string>
#include <vector>

class VudaRovodDashboard final : public platform::Object, public VRCallbackable, public VRFacadeScreens {
    PLATFORM_OBJECT_CLASS()
public:
    // The overlay's black backdrop, inside the root controller's view.
    static constexpr int kOverlayBackdropTag = 489;
    static constexpr double kOverlayBackdropAlpha = 0.85;
    static constexpr double kOverlayFadeSeconds = 0.5;
    // The rotation of an open dashboard on a large screen.
    static constexpr const char* kRotateAnimation = "VRInterfaceOrientationRotate";
    static constexpr double kQuarterTurnSeconds = 0.4;
    static constexpr double kHalfTurnSeconds = 0.8;
    // An error screen is pushed this long after it was asked for.
    static constexpr int64_t kErrorPushDelayMicros = 100'000;
    static constexpr const char* kNoAccountTitle = "No VudaRovod Account";
    static constexpr const char* kNoAccountMessage = "You must go online once and connect to the VudaRovod server.";
    static constexpr const char* kWindowMessage = "Your application must have at least one window set before launching VudaRovod";

    // The one dashboard, installed as the facade's default screens before main.
    static VudaRovodDashboard& shared();

    bool canReceiveCallbacksNow() const override { return true; }

    // Queries.
    bool isShowingFullScreen() const override;
    bool isDashboardHubOpen() const override;
    platform::Object* getRootController() const override;
    platform::ui::View* getTopLevelView() const override;
    platform::Object* getActiveNavigationController() const override;
    platform::Object* getTopApplicationWindow(bool bRequired) const override;

    // Opening.
    void launchDashboard(platform::Object* delegate, const std::string& tab,
                         const std::vector<platform::Ref<platform::Object>>* controllers) override;
    void presentRootControllerWithTabbedDashboard(const std::string& tab,
                                                  const std::vector<platform::Ref<platform::Object>>* controllers) override;
    bool tryCreateDashboardWithModal(platform::Object* modal) override;
    void presentRootControllerWithModal(platform::Object* controller) override;
    void presentModalOverlay(platform::Object* controller, bool bOpaque) override;
    void pushOnActiveNavigationController(platform::Object* controller) override;

    // Closing.
    void dismissRootController() override;
    void dismissRootControllerOrItsModal() override;
    void destroyDashboard() override;
    void animationDidStop(bool bFinished) override;
    void reloadInactiveTabBars() override;
    void dashboardWillAppear() override;
    void dashboardDidAppear() override;
    void dashboardWillDisappear() override;
    void dashboardDidDisappear() override;
    void rotateDashboard(int fromOrientation, int toOrientation) override;

    // Error screens and flows.
    bool areErrorScreensAllowed() const override;
    void allowErrorScreens(bool allow) override;
    bool isShowingErrorScreenInNavController(platform::Object* navController) const override;
    void displayErrorMessageInNavController(platform::Object* screen, platform::Object* navController) override;
    void displayErrorMessage(const std::string& message) override;
    void displayErrorMessageAndOfflineButton(const std::string& message) override;
    void displayUpgradeRequiredErrorMessage(const std::string& replyBody) override;
    void displayServerMaintenanceNotice(const std::string& replyBody) override;
    void launchGetExtendedCredentialsFlowForRequest(VRActionRequest& request, const std::string& replyBody,
                                                    platform::Object* noticeUserData) override;
    void launchRequestUserPermissionForSocialNotification(platform::Object* socialNotification,
                                                          const std::vector<platform::Ref<platform::Object>>& credentialTypes) override;

    // The root controller's parts, by the actions it answers (null when it has none).
    static platform::ui::ViewController* rootController();
    static platform::ui::ViewController* contentController();
    static platform::ui::ViewController* rootModalController();
    // The selected tab's screen of a tab bar controller.
    static platform::ui::ViewController* selectedTabController(platform::Object* tabBarController);

private:
    VudaRovodDashboard() = default;

    // Nothing while the client is disabled; else the root controller made and ready (true), or
    // the controller queued, to show as asked once the closing dashboard has gone (false).
    bool beginShowing(platform::Object* controller, bool bOverlay);
    // A dead-end error page with the message, made by the class's own maker when it has one.
    static platform::Ref<platform::Object> deadEndError(const std::string& message, bool bOfflineButton);
    void showErrorScreen(platform::Object* screen);
};

// The screens of the dashboard by loader name, and how the dashboard asks them.
namespace VRDashboardScreens {
inline constexpr const char* kRoot = "Root";
inline constexpr const char* kTabbedDashboard = "TabbedDashboard";
inline constexpr const char* kTabbedDashboardClass = "VRTabbedDashboardController";
// The platform's transition subtypes the root controller's transitions take.
inline constexpr const char* kFromTop = "fromTop";
inline constexpr const char* kFromBottom = "fromBottom";

// A screen by its loader name, or null.
platform::Ref<platform::ui::ViewController> load(const std::string& name);
// The text answered by the action, or "" when it answers none.
std::string textAnswer(platform::Object* object, const char* selector);
} // namespace VRDashboardScreens
