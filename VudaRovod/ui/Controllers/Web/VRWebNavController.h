// The web navigation: a stack of server pages in one web view. The page drives it through
// "vudarovod://action/NAME?k=v" links (startLoading pushes a new content page, domLoaded shows the
// page, navPop, alert, addBarButton, dismissNavController) and opens native screens with
// "vudarovod://controller/Name?k=v"; the native side tells the page "VR.goBack()" when a page is
// popped and "VR.tappedBarButton()" when the bar button is tapped. The first page is a signed
// GET; the pages after it are the page's own navigation. Main thread only.
#pragma once

#include "Common/VRFramedNavigationController.h"
#include "Common/VRFrameViews.h"
#include "Web/VRPageBridge.h"
#include "Web/VRWebNavContentController.h"

#include "ui/AlertView.h"
#include "ui/ImageView.h"
#include "ui/web/WebView.h"

#include <map>
#include <string>

class VRWebNavController : public VRFramedNavigationController, public platform::ui::WebViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kFixNavBarSeconds = 0.05;
    static constexpr double kBarButtonDelaySeconds = 0.1;
    static constexpr double kInset = VRWebNavContentController::kInset;
    static constexpr const char* kFailedTitle = "Failed to load";
    static constexpr const char* kFailedMessage = "Sorry, but we had a problem displaying this screen.  Please try again soon.";

    VRWebNavController() = default;
    ~VRWebNavController() override;
    // The title, the start address (absolute, on the API host) and whether the pages sit inside
    // a content frame; dismissing at the root starts off.
    static platform::Ref<VRWebNavController> controllerWithTitle(const std::string& title, const std::string& url,
                                                                 bool bUseContentFrame);

    // A page action: its link path ("/alert") to a selector of this controller, which takes the
    // link's options (a Dictionary of Strings) when its name ends in ":".
    void mapAction(const std::string& path, const std::string& selector);
    // Asks the page to go to the address (made absolute against the page shown).
    void pushURLString(const std::string& url);
    void setDismissOnPopToRoot(bool b) { mDismissOnPopToRoot = b; }
    bool dismissOnPopToRoot() const { return mDismissOnPopToRoot; }

    const std::string& url() const { return mUrl; }
    bool useContentFrame() const { return mUseContentFrame; }
    platform::ui::WebView* webView() const { return mWebView.get(); }
    platform::ui::ImageView* transitionImage() const { return mTransitionImage.get(); }
    VRContentFrameView* webContentFrame() const { return mWebContentFrame.get(); }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    // The link's actions.
    void performAction(const std::string& url);
    void pushControllerURL(const std::string& url);
    void pushControllerName(const std::string& name, const VRPageBridge::Options& options);
    void actionStartLoading(platform::Dictionary* options);
    void actionDomLoaded(platform::Dictionary* options);
    void actionNavPop();
    void actionAlert(platform::Dictionary* options);
    void actionAddBarButton(platform::Dictionary* options);
    void actionDismissNavController();
    void didTapBarButton();

    // The stack.
    void pushViewController(platform::ui::ViewController* controller, bool bAnimated) override;
    platform::Ref<platform::ui::ViewController> popViewControllerAnimated(bool bAnimated) override;
    std::vector<platform::Ref<platform::ui::ViewController>> popToRootViewControllerAnimated(bool bAnimated) override;
    // The navigation bar always shows.
    VisibilityFlags _visibilityFlagsForController(platform::ui::ViewController& page) override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) const override;

    // WebViewDelegate.
    bool webViewShouldStartLoad(platform::ui::WebView& view, const platform::UrlRequest& request,
                                platform::ui::WebNavigationType type, const std::string& sourceUrl) override;
    void webViewDidFinishLoad(platform::ui::WebView& view) override;
    void webViewDidFailLoad(platform::ui::WebView& view, const platform::UrlError& error) override;

private:
    void _fixNavBar();
    void showAlert(const std::string& title, const std::string& message);
    VRWebNavContentController* topContentPage() const;
    platform::Ref<platform::ui::BarButtonItem> barButtonFrom(const VRPageBridge::Options& options);
    std::string absoluteAgainstPage(const std::string& url) const;

    std::string mUrl;
    std::map<std::string, std::string> mActionMap;  // "/name" to a selector
    bool mDismissOnPopToRoot = false;
    bool mUseContentFrame = false;
    platform::Ref<platform::ui::WebView> mWebView;
    platform::Ref<platform::ui::ImageView> mTransitionImage;
    platform::Ref<VRContentFrameView> mWebContentFrame;
    platform::Ref<platform::ui::AlertView> mLastAlert;
};
