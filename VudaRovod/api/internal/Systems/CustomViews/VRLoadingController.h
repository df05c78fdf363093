// The loading overlay: a strip that rises from the bottom of the screen over a dimmed layer while
// a request runs (0.25 s in) and sinks away when it ends (0.5 s out), made from the "Loading"
// interface file (installed as LoadingControllerVr.nib). A request to hide while the strip is
// still rising waits for it to arrive. Screens and navigation controllers put its view over
// their own.
#pragma once

#include "CustomViews/VRPatternedGradientView.h"

#include "Common/VRDelegate.h"

#include "ui/ActivityIndicator.h"
#include "ui/ImageView.h"
#include "ui/ViewController.h"

#include <string>

// The overlay's view: the dimming layer, and the strip (contentContainer) with its centre picture
// and the patterned edges tiled out to both sides of the screen.
class VRLoadingView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kAppearSeconds = 0.25;
    static constexpr double kDisappearSeconds = 0.5;
    static constexpr double kBackgroundAlpha = 0.75;
    static constexpr const char* kEdgePattern = "VRLoadingScreenEdge.png";

    VRLoadingView() = default;

    platform::ui::View* contentContainer() const { return mContentContainer.get(); }
    void setContentContainer(platform::ui::View* view) { mContentContainer.reset(view); }
    platform::ui::View* backgroundView() const { return mBackgroundView.get(); }
    void setBackgroundView(platform::ui::View* view) { mBackgroundView.reset(view); }
    platform::ui::ImageView* centerImage() const { return mCenterImage.get(); }
    void setCenterImage(platform::ui::ImageView* view) { mCenterImage.reset(view); }
    VRPatternedGradientView* leftView() const { return mLeftView.get(); }
    VRPatternedGradientView* rightView() const { return mRightView.get(); }
    bool appearingAnimationInProgress() const { return mAppearingAnimationInProgress; }
    bool disappearingAnimationInProgress() const { return mDisappearingAnimationInProgress; }
    bool disappearIsQueued() const { return mDisappearIsQueued; }

    // Puts the two patterned edges into the strip.
    void addEdges();
    // The edges are laid out again whenever the frame changes.
    void setFrame(const platform::ui::Rect& frame) override;
    void layoutEdges();
    // The strip's resting place: centred, its bottom on the view's bottom.
    platform::ui::Rect restingPanelFrame() const;

    // Ignored while the strip is rising.
    void playAppearingTransition(bool bAnimated);
    // Ignored while the strip is sinking or a sink waits; waits while the strip is rising. The
    // delegate is told (with no argument) once the view has gone.
    void playDisappearingTransition(const VRDelegate& delegate);

private:
    void appearingFinished();
    void disappearingFinished();

    platform::Ref<platform::ui::View> mContentContainer;
    platform::Ref<platform::ui::View> mBackgroundView;
    platform::Ref<platform::ui::ImageView> mCenterImage;
    platform::Ref<VRPatternedGradientView> mLeftView;
    platform::Ref<VRPatternedGradientView> mRightView;
    bool mAppearingAnimationInProgress = false;
    bool mDisappearingAnimationInProgress = false;
    bool mDisappearIsQueued = false;
    VRDelegate mDisappearDelegate;
};

class VRLoadingController : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kPanelTag = 1;    // the strip
    static constexpr int kSpinnerTag = 2;  // the spinner on it

    // Loads "Loading" through the controller loader and prepares it to show (viewWillAppear:
    // YES); null when the interface file and class are missing.
    static platform::Ref<VRLoadingController> loadingControllerWithText(const std::string& text);

    // The overlay shows no text of its own.
    void setLoadingText(const std::string&) {}
    // The strip rises (or is there at once) and the spinner turns.
    void showLoadingScreen() { showLoadingScreen(true); }
    void showLoadingScreen(bool bAnimated);
    // The strip sinks away; the view leaves its superview at the end.
    void hide();
    bool isShowing() const { return m_bShowing; }
    bool canReceiveCallbacksNow() const { return true; }
    VRLoadingView* loadingView() const;

    // The view takes the dashboard's bounds and gets its edges.
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation) const override { return true; }

private:
    platform::ui::ActivityIndicator* spinner();
    bool m_bShowing = false;
};
