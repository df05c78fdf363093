// A page of the web navigation.
#include "Web/VRWebNavContentController.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRWebNavContentController::staticClass()
{
    return defineClassOnce<VRWebNavContentController, VRViewController>("VRWebNavContentController");
}

namespace {
const bool s_bVRWebNavContentControllerRegistered = (VRWebNavContentController::staticClass(), true);
} // namespace

Ref<VRWebNavContentController> VRWebNavContentController::controllerWithWebView(WebView* webView, ImageView* imageView, bool bInset)
{
    (void)s_bVRWebNavContentControllerRegistered;
    Ref<VRWebNavContentController> page = makeRef<VRWebNavContentController>();
    page->mWebView.reset(webView);
    page->mImageView.reset(imageView);
    page->mIsInset = bInset;
    if (webView != nullptr)
        page->view()->addSubview(webView);
    return page;
}

void VRWebNavContentController::loadView()
{
    Ref<View> root = View::make<View>({0, 0, 320, 416});
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    root->setAutoresizesSubviews(true);
    root->setBackgroundColour(Colour::clear());
    root->setOpaque(false);
    mPageView = root;
    setView(root.get());
}

void VRWebNavContentController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    const double inset = mIsInset ? kInset : 0.0;
    const Rect area = mPageView->bounds().insetBy(inset, inset);
    if (mImageView)
        mImageView->setFrame(area);
    if (mWebView) {
        mWebView->setFrame(area);
        mWebView->setBackgroundColour(Colour::clear());
        mWebView->setOpaque(false);
        mPageView->addSubview(mWebView.get());
    }
}

void VRWebNavContentController::freeze()
{
    if (!mWebView)
        return;
    // Each page keeps its own picture: with one picture for all, going back would show the page
    // that was left instead of the one returned to until it reloads.
    if (!mSnapshotView) {
        mSnapshotView = makeRef<ImageView>();
        mSnapshotView->setContentMode(mImageView ? mImageView->contentMode() : ContentMode::TopLeft);
    }
    mSnapshotView->setFrame(mWebView->frame());
    mSnapshotView->setImage(mWebView->snapshot());
    (void)view();
    mPageView->addSubview(mSnapshotView.get());
}

void VRWebNavContentController::thaw()
{
    if (!mWebView)
        return;
    // At the page's own inset: a page without the content frame has the web view at its corner.
    const double inset = mIsInset ? kInset : 0.0;
    Rect frame = mWebView->frame();
    frame.origin = {inset, inset};
    mWebView->setFrame(frame);
    (void)view();
    mPageView->addSubview(mWebView.get());
}
