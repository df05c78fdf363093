// One page of the web navigation: it shows the navigation's one web view while it is on top, and
// a snapshot of it while another page uses the web view.
#pragma once

#include "ControllerHelpers/VRViewController.h"

#include "ui/ImageView.h"
#include "ui/web/WebView.h"

class VRWebNavContentController : public VRViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kInset = 6.0;  // points on every side inside the content frame

    VRWebNavContentController() = default;
    static platform::Ref<VRWebNavContentController> controllerWithWebView(platform::ui::WebView* webView,
                                                                          platform::ui::ImageView* imageView, bool bInset);

    // The snapshot stands in for the web view, which may serve another page meanwhile.
    void freeze();
    // The web view comes back, at its inset, the size unchanged.
    void thaw();

    platform::ui::WebView* webView() const { return mWebView.get(); }
    platform::ui::ImageView* imageView() const { return mImageView.get(); }
    // The picture of the page taken when it froze (null before).
    platform::ui::ImageView* snapshotView() const { return mSnapshotView.get(); }
    bool isInset() const { return mIsInset; }
    // The page's own view, which holds the web view or the snapshot (the navigation may wrap it).
    platform::ui::View* pageView() const { return mPageView.get(); }

    void loadView() override;
    void viewDidLoad() override;

private:
    platform::Ref<platform::ui::WebView> mWebView;
    platform::Ref<platform::ui::ImageView> mImageView;     // the navigation's, shared
    platform::Ref<platform::ui::ImageView> mSnapshotView;  // this page's own
    platform::Ref<platform::ui::View> mPageView;
    bool mIsInset = false;
};
