// The dashboard's navigation controller: a black bar tinted grey with the bar picture behind its
// items, the loading overlay inserted just below the bar, the dashboard's one orientation, the
// page title label and close buttons, and the tab-bar state of the page shown.
#pragma once

#include "CustomViews/VRLoadingController.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"

#include <string>

class VRNavigationController : public platform::ui::NavigationController,
                               public platform::ui::NavigationControllerDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int64_t kOrderViewDepthsDelayMicros = 50'000;  // after a page starts to show

    VRNavigationController();
    ~VRNavigationController() override;

    bool isInHiddenTab() const { return mInHiddenTab; }
    void setIsInHiddenTab(bool b) { mInHiddenTab = b; }
    bool isTabBarHidden() const { return mIsTabBarHidden; }

    // The view the loading overlay goes into (this controller's own view unless set).
    platform::ui::View* loadingViewParent() const { return mLoadingViewParent.get(); }
    void setLoadingViewParent(platform::ui::View* parent) { mLoadingViewParent.reset(parent); }
    // Shows the overlay over the pages, below the bar; a second call while it shows in this
    // controller's view makes nothing new.
    void showLoadingIndicator();
    void hideLoadingIndicator();
    VRLoadingController* loadingController() const { return mLoadingController.get(); }

    // The bar picture behind the bar's items.
    void addBackgroundAndOverlayImage(const platform::Ref<platform::ui::Image>& image);
    platform::ui::ImageView* navBarBackgroundView() const { return mNavBarBackgroundView.get(); }
    void hideBackground();

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) const override;
    void willShowViewController(platform::ui::NavigationController&, platform::ui::ViewController&, bool bAnimated) override;
    void didShowViewController(platform::ui::NavigationController&, platform::ui::ViewController& page, bool bAnimated) override;

    // A system bar button with the target and action as the page's left or right item.
    static void addCloseButtonToViewController(platform::ui::ViewController& page, platform::Object* target,
                                               platform::Selector action, bool leftSide,
                                               platform::ui::BarButtonSystemItem systemItem);
    // The same on the right with the Cancel item.
    static void addCloseButtonToViewController(platform::ui::ViewController& page, platform::Object* target,
                                               platform::Selector action);
    // The page's title as a bold green label with a bright shadow in the bar's middle.
    static void addTitleLabelToViewController(platform::ui::ViewController& page);

    // Sends the bar picture to the back of the bar and brings the page's title view to the front.
    void _orderViewDepths();
    int orderViewDepthsCount() const { return m_nOrderViewDepths; }

private:
    bool mInHiddenTab = false;
    bool mIsTabBarHidden = false;
    bool mWasTabBarHidden = false;
    platform::Ref<platform::ui::ImageView> mNavBarBackgroundView;
    platform::Ref<platform::ui::View> mLoadingViewParent;
    platform::Ref<VRLoadingController> mLoadingController;
    int m_nOrderViewDepths = 0;
};
