// The controller every full-screen dashboard screen is shown in, over the game: the facade puts
// its view on the game's window and hands it the screen to show. It moves the screen in from
// one edge over 0.5 s while the game dims behind it, reveals the game again when asked to hide,
// keeps the screen's appear and disappear calls in step and tells the facade when each
// transition has ended. On a large screen it shows modal screens inside the dashboard and moves
// the dashboard out of the keyboard's way. Made by the loader from "Root"; the facade drives it
// by name.
#pragma once

#include "ui/Transition.h"
#include "ui/ViewController.h"

#include "notify/NotificationCenter.h"

#include <optional>
#include <string>

class VRRootController : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kTransitionSeconds = 0.5;
    static constexpr int64_t kInitialModalDelayMicros = 500'000;
    static constexpr double kPortraitKeyboardCentreY = 491.0;
    static constexpr double kLandscapeCentreY = 373.0;
    static constexpr double kLandscapeKeyboardLift = 30.0;  // below the container's middle
    static constexpr int kShadowCap = 30;

    VRRootController() = default;
    ~VRRootController() override;

    platform::ui::View* containerView() const { return mContainerView.get(); }
    void setContainerView(platform::ui::View* view) { mContainerView.reset(view); }
    platform::ui::View* bgOverlay() const { return mBgOverlay.get(); }
    void setBgOverlay(platform::ui::View* view) { mBgOverlay.reset(view); }
    platform::ui::View* bgDropShadow() const { return mBgDropShadow.get(); }
    platform::ui::ViewController* contentController() const { return mContentController.get(); }
    platform::ui::ViewController* nonFullscreenModalController() const { return mNonFullscreenModalController.get(); }
    // The platform's subtype names ("fromTop"...); unknown names count as from the right.
    const std::string& transitionIn() const { return mTransitionIn; }
    const std::string& transitionOut() const { return mTransitionOut; }
    void setTransitionIn(const std::string& subtype) { mTransitionIn = subtype; }
    void setTransitionOut(const std::string& subtype) { mTransitionOut = subtype; }
    bool keyboardShowing() const { return mKeyboardShowing; }

    // Shows the controller as the content: the earlier content goes at once (with its disappear
    // calls), the new one moves in.
    void showController(platform::ui::ViewController* controller);
    // Hides the content; nothing without content.
    void hideController();
    // The end of the transition under way (the show's or the hide's).
    void animationDidStop(bool bFinished);

    // On a large screen modal screens show inside the dashboard; elsewhere the platform's.
    void presentModal(platform::ui::ViewController* controller, bool bAnimated);
    void dismissModal(bool bAnimated);
    platform::ui::ViewController* currentModal() const;

    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) const override;
    // Takes every subview out of the view, one by one.
    void cleanupSubviews();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;

    // Moves the container for the keyboard in that orientation and tells the content.
    void _adjustForKeyboard(int orientation);
    static void _adjustController(platform::ui::ViewController* controller, bool bCompensate);

private:
    // A 0.5 s ease-in-ease-out transition of that kind.
    platform::ui::Transition transition(platform::ui::TransitionType type, const std::string& subtype);
    // The same for the content's show or hide, whose end is heard as animationDidStop.
    platform::ui::Transition contentTransition(platform::ui::TransitionType type, const std::string& subtype);
    void keyboardWillShow();
    void keyboardWillHide();
    void orientationChanged(const platform::Notification& notification);
    void stopObserving();

    platform::Ref<platform::ui::View> mContainerView;
    platform::Ref<platform::ui::View> mBgOverlay;
    platform::Ref<platform::ui::View> mBgDropShadow;
    platform::Ref<platform::ui::ViewController> mContentController;
    platform::Ref<platform::ui::ViewController> mNonFullscreenModalController;
    std::string mTransitionIn;
    std::string mTransitionOut;
    bool mKeyboardShowing = false;
    bool mHiding = false;        // the hide transition runs; the content goes at its end
    unsigned mTransitionSerial = 0;  // counts the shows and hides begun: which transition is the latest
    bool mObserving = false;
};

// A small tappable tab showing "VudaRovodResumeButtonBackground.png"; a touch that ends on it
// performs the action on the target (borrowed).
class VRResumeView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRResumeView() = default;
    static platform::Ref<VRResumeView> initWithAction(platform::Selector action, platform::Object* target);
    platform::ui::View* imageView() const { return mImageView.get(); }
    void touchesEnded(const platform::ui::TouchList& touches) override;

private:
    platform::Selector mAction;
    platform::Object* mTarget = nullptr;  // borrowed
    platform::Ref<platform::ui::View> mImageView;
};
