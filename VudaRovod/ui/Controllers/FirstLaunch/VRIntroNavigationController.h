// The frame the first-launch screens run in: a navigation controller inset by 6 points under the
// content frame picture, either full screen or leaving a padding at the bottom, with the
// navigation's loading overlay shown inside it. One frame is the active one at a time: the
// latest made, until that one goes. Main thread only.
#pragma once

#include "Common/VRFrameViews.h"
#include "ControllerHelpers/VRViewController.h"

#include "ui/NavigationController.h"

class VRIntroNavigationController : public VRViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kInset = 6.0;
    static constexpr double kLargeScreenLoadingTrim = 10.0;

    VRIntroNavigationController() = default;
    ~VRIntroNavigationController() override;

    // A new frame around the navigation controller; it becomes the active one. By name, the
    // class action "navigationWithRootController:" does the same.
    static platform::Ref<VRIntroNavigationController> initWithNavigationController(platform::ui::NavigationController* navigation);
    // The active frame, or null.
    static VRIntroNavigationController* activeIntroNavigationController();

    platform::ui::NavigationController* navController() const { return mNavController.get(); }
    VRContentFrameView* contentFrameView() const { return mContentFrameView.get(); }
    platform::ui::View* loadingView() const { return mLoadingView.get(); }
    bool fullscreenFrame() const { return mFullscreenFrame; }

    // The room left below the content frame: none full screen, else 55 on a large screen, 40 in
    // landscape and 50 in portrait.
    double bottomPadding() const;
    void setFullscreenFrame(bool bFullscreen, bool bAnimated);
    void setFullscreenFrame(bool bFullscreen) { setFullscreenFrame(bFullscreen, true); }
    // The navigation's loading overlay, below the frame picture.
    void displayLoadingView(platform::ui::View* view);
    void removeLoadingView();

    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    std::vector<platform::ui::ViewController*> shownChildren() const override;

private:
    void applyFrame();

    platform::Ref<VRContentFrameView> mContentFrameView;
    platform::Ref<platform::ui::NavigationController> mNavController;
    bool mFullscreenFrame = false;
    platform::Ref<platform::ui::View> mLoadingView;
};
