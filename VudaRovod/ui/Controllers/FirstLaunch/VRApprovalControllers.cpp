// The approval screens.
#include "FirstLaunch/VRApprovalControllers.h"

#include "FirstLaunch/VRFirstLaunchFlow.h"
#include "FirstLaunch/VRIntroNavigationController.h"
#include "Web/VRPageBridge.h"
#include "Web/VRWebPageTexts.h"

#include "Common/VRDelegateChained.h"
#include "Common/VRLog.h"
#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Kernel/Settings/VRSettings.h"
#include "Provider/VRProvider.h"
#include "VudaRovod.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/Animation.h"
#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

namespace {


template <class Screen>
void registerDecisionActions(ClassInfo& cls)
{
    cls.addAction(Selector::named("setApprovedDelegate:andDeniedDelegate:"), [](Object& self, Object* approved, Object* denied) {
        static_cast<Screen&>(self).setApprovedDelegate(delegateFromArgument(approved), delegateFromArgument(denied));
        return Ref<Object>();
    });
}

// Escaped as an address piece: letters, digits and "-_.~" stay, every other byte is "%XX".
std::string escapedPathPiece(const std::string& text)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

} // namespace

void VRApprovalDecision::setApprovedDelegate(const VRDelegate& approved, const VRDelegate& denied)
{
    mApprovedDelegate = approved;
    mDeniedDelegate = denied;
}

void VRApprovalDecision::approve()
{
    VudaRovod::userDidApproveVarod(true, mApprovedDelegate);
}

void VRApprovalDecision::decline()
{
    const VRDelegate denied = mDeniedDelegate;
    VudaRovod::userDidApproveVarod(false);
    VRFirstLaunchFlow::closeDashboard();
    denied.invoke(nullptr);
}

// ---- The native screen ----

const ClassInfo& VRUserVarodApprovalController::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRUserVarodApprovalController>("VRUserVarodApprovalController",
                                                                          VRViewController::staticClass());
        cls->action<&VRUserVarodApprovalController::setAppNameLabel>("setAppNameLabel:");
        cls->action<&VRUserVarodApprovalController::clickedUseVarod>("clickedUseVarod");
        cls->action<&VRUserVarodApprovalController::clickedDontUseVarod>("clickedDontUseVarod");
        registerDecisionActions<VRUserVarodApprovalController>(*cls);
        return cls;
    }();
    return s_class;
}

void VRUserVarodApprovalController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    VRFirstLaunchFlow::stretchPanelBackground(view());
    if (mAppNameLabel)
        mAppNameLabel->setText(VRFirstLaunchFlow::withDisplayName(kAppNameFormat));
}

void VRUserVarodApprovalController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    VudaRovod::allowErrorScreens(false);
    VRFirstLaunchFlow::setIntroFrameFullscreen(false);
}

void VRUserVarodApprovalController::clickedUseVarod()
{
    const Ref<VRUserVarodApprovalController> keep(this);
    approve();
}

void VRUserVarodApprovalController::clickedDontUseVarod()
{
    const Ref<VRUserVarodApprovalController> keep(this);
    decline();
}

// ---- The web page ----

const ClassInfo& VRWebApprovalController::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRWebApprovalController>("VRWebApprovalController", VRViewController::staticClass());
        cls->action<&VRWebApprovalController::loadWebContent>("loadWebContent");
        cls->action<&VRWebApprovalController::show>("show");
        cls->action<&VRWebApprovalController::switchToNativeIfNotYetLoaded>("switchToNativeIfNotYetLoaded");
        cls->action<&VRWebApprovalController::_webActionApprove>("_webActionApprove");
        cls->action<&VRWebApprovalController::_webActionDecline>("_webActionDecline");
        registerDecisionActions<VRWebApprovalController>(*cls);
        return cls;
    }();
    return s_class;
}

VRWebApprovalController::~VRWebApprovalController()
{
    RunLoop::main().cancelCalls(this);
    if (mWebView) {
        mWebView->setDelegate(nullptr);
        mWebView->stopLoading();
        mWebView->removeFromSuperview();
    }
}

std::string VRWebApprovalController::pagePath()
{
    std::string path = kPathFormat;
    path.replace(path.find("%@"), 2, escapedPathPiece(VudaRovod::applicationDisplayName().value_or("")));
    return path;
}

void VRWebApprovalController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    view()->setBackgroundColour(Colour::grey(0.5));
}

void VRWebApprovalController::loadWebContent()
{
    setTitle(kTitle);
    view();
    const VRDashboardScreen::Facts facts = VRDashboardScreen::facts();
    if (!mWebView) {
        mWebView = WebView::make({0, 0, facts.bounds.size.width, facts.bounds.size.height});
        mWebView->setDelegate(this);
    }
    mWebView->setBackgroundColour(Colour::grey(0.5));
    mWebView->setAlpha(0.0);
    // Loaded unseen, behind everything in the window, until the screen shows.
    if (auto* window = dynamic_cast<Window*>(VudaRovod::findTopApplicationWindow())) {
        window->addSubview(mWebView.get());
        window->sendSubviewToBack(mWebView.get());
    }
    RunLoop::main().callAfter(kShowTimeoutMicros, [this] { show(); }, this);
    // Without a session no page can be asked for: the timers bring the native screen.
    VRProvider* provider = VudaRovod::provider();
    if (provider == nullptr)
        return;
    const std::vector<ZRURLRequestParameter> parameters{
        ZRURLRequestParameter("landscape", facts.bLandscape ? "1" : "0"),
        ZRURLRequestParameter("orientation", VRWebPageTexts::orientationParameter(facts.bLargeScreen, facts.bLandscape)),
    };
    Ref<ZROAuthAPIRequestLoader> loader = provider->getRequestForAction(pagePath(), parameters, "GET", VRDelegate(), VRDelegate());
    if (loader)
        mWebView->loadRequest(loader->getConfiguredRequest());
}

void VRWebApprovalController::show()
{
    if (isShownFlag)
        return;
    const Ref<VRWebApprovalController> keep(this);
    isShownFlag = true;
    if (VRIntroNavigationController* frame = VRIntroNavigationController::activeIntroNavigationController())
        VudaRovod::presentRootControllerWithModal(frame);
    if (!isLoadedFlag)
        loadingTimeoutTimer =
            RunLoop::main().callAfter(kNativeTimeoutMicros, [this] { switchToNativeIfNotYetLoaded(); }, this);
}

void VRWebApprovalController::switchToNativeIfNotYetLoaded()
{
    if (isLoadedFlag)
        return;
    if (mWebView && mWebView->isLoading())
        mWebView->stopLoading();  // fails the load: the native screen follows
    switchToNative("The page did not load in time.");
}

bool VRWebApprovalController::webViewShouldStartLoad(WebView& webView, const UrlRequest& request, WebNavigationType)
{
    if (!VRPageBridge::isBridgeLink(request.m_sUrl))
        return true;
    // Only the service's own page may answer for the player.
    const std::optional<UrlRequest> document = webView.request();
    const VRSettings* settings = VRSettings::Instance();
    if (!document || settings == nullptr || !VRPageBridge::isServiceDocument(document->m_sUrl, settings->serverUrl.value_or("")))
        return false;
    const std::optional<VRPageBridge::PageAction> action = VRPageBridge::parsePageAction(request.m_sUrl);
    if (!action)
        return false;
    if (action->name == "approve")
        RunLoop::main().callAfter(0, [this] { _webActionApprove(); }, this);
    else if (action->name == "decline")
        RunLoop::main().callAfter(0, [this] { _webActionDecline(); }, this);
    return false;
}

void VRWebApprovalController::webViewDidFinishLoad(WebView&)
{
    if (mSwitchedToNative)
        return;
    RunLoop::main().callAfter(kShowAfterLoadMicros, [this] { pageFinished(); }, this);
}

void VRWebApprovalController::pageFinished()
{
    if (mSwitchedToNative)
        return;
    const Ref<VRWebApprovalController> keep(this);
    isLoadedFlag = true;
    if (mWebView)
        Animator::animate(0.2, [this] { mWebView->setAlpha(1.0); });
    show();
}

void VRWebApprovalController::webViewDidFailLoad(WebView&, const UrlError& error)
{
    switchToNative(error.m_sDescription.empty() ? std::to_string(error.m_nCode) : error.m_sDescription);
}

void VRWebApprovalController::switchToNative(const std::string& reason)
{
    if (mSwitchedToNative)
        return;
    mSwitchedToNative = true;
    const Ref<VRWebApprovalController> keep(this);
    VRLog("Error Loading Webview: %s", reason.c_str());
    if (loadingTimeoutTimer != 0)
        RunLoop::main().cancelTimer(loadingTimeoutTimer);
    Ref<ViewController> native = VRControllerLoader::load("UserVarodApproval", nullptr);
    if (auto* screen = dynamic_cast<VRUserVarodApprovalController*>(native.get()))
        screen->setApprovedDelegate(mApprovedDelegate, mDeniedDelegate);
    VRFirstLaunchFlow::setIntroFrameFullscreen(false, false);
    // The web screen gives its place to the native one (it is the stack's root: replaced, not popped).
    if (NavigationController* navigation = navigationController(); navigation != nullptr && native) {
        std::vector<Ref<ViewController>> stack = navigation->viewControllers();
        if (!stack.empty() && stack.back().get() == this)
            stack.pop_back();
        stack.push_back(native);
        navigation->setViewControllers(stack, false);
    }
    if (mWebView) {
        mWebView->setDelegate(nullptr);
        mWebView->removeFromSuperview();
    }
    isLoadedFlag = true;
    show();
}

void VRWebApprovalController::placeWebViewInScreen()
{
    if (!mWebView || mSwitchedToNative)
        return;
    View* root = view();
    if (mWebView->superview() != root) {
        mWebView->removeFromSuperview();
        root->addSubview(mWebView.get());
    }
    mWebView->setFrame(root->bounds());
    mWebView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

void VRWebApprovalController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    placeWebViewInScreen();
    if (mWebView)
        mWebView->setAlpha(isLoadedFlag ? 1.0 : 0.0);
}

void VRWebApprovalController::viewDidAppear(bool bAnimated)
{
    VRViewController::viewDidAppear(bAnimated);
    if (mWebView)
        mWebView->setAlpha(isLoadedFlag ? 1.0 : 0.0);
}

void VRWebApprovalController::stopWaiting()
{
    // Answered: the page's timers have nothing left to show or replace.
    RunLoop::main().cancelCalls(this);
    loadingTimeoutTimer = 0;
    isShownFlag = true;
    mSwitchedToNative = true;
    if (mWebView && mWebView->isLoading()) {
        mWebView->setDelegate(nullptr);
        mWebView->stopLoading();
    }
}

void VRWebApprovalController::_webActionApprove()
{
    const Ref<VRWebApprovalController> keep(this);
    stopWaiting();
    approve();
    VRFirstLaunchFlow::setIntroFrameFullscreen(false);
}

void VRWebApprovalController::_webActionDecline()
{
    const Ref<VRWebApprovalController> keep(this);
    stopWaiting();
    decline();
}

namespace {
const bool s_bRegistered = (VRUserVarodApprovalController::staticClass(), VRWebApprovalController::staticClass(), true);
} // namespace
