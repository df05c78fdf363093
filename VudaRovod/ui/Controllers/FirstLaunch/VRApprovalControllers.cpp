// The approval screens.
#include "FirstLaunch/VRApprovalControllers.h"

#include "FirstLaunch/VRFirstLaunchFlow.h"
#include "FirstLaunch/VRIntroNavigationController.h"

#include "Common/VRDelegateChained.h"
#include "Common/VRLog.h"
#include "Common/VRStringUtility.h"
#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "PageControllers/VRPageHelpers.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/Animation.h"
#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

namespace {


// Takes the player's yes or no from either of two screens to the facade, and settles the race
// between a loading web page and its timers. Both screens inherit the two delegates and the
// approve and decline steps from one base, so the delegates must be set before an answer comes.
// The web screen passes its delegates on when it gives its place to the native one. Its shown,
// loaded and switched flags decide which of the late timers and load callbacks still have an
// effect, so they must be set before the calls that test them.
template <class Screen>
void registerDecisionActions(ClassInfo& cls)
{
    cls.addAction(Selector::named("setApprovedDelegate:andDeniedDelegate:"), [](Object& self, Object* approved, Object* denied) {
        // The cast is unchecked: it relies on this action being registered on Screen's own class.
        // Both arguments arrive as plain objects and are turned into delegates here.
        static_cast<Screen&>(self).setApprovedDelegate(delegateFromArgument(approved), delegateFromArgument(denied));
        return Ref<Object>();
    });
}

// Escaped as an address piece: letters, digits and "-_.~" stay, every other byte is "%XX".
std::string escapedPathPiece(const std::string& text)
{
    // A "/" in the text becomes "%2F", so the text stays a single piece of the path.
    return VRStringUtility::percentEscaped(text, "-_.~");
}

} // namespace

void VRApprovalDecision::setApprovedDelegate(const VRDelegate& approved, const VRDelegate& denied)
{
    mApprovedDelegate = approved;
    mDeniedDelegate = denied;
}

void VRApprovalDecision::approve()
{
    // The approved delegate is not invoked here; it travels with the approval, for the facade to
    // use.
    VudaRovod::userDidApproveVarod(true, mApprovedDelegate);
}

void VRApprovalDecision::decline()
{
    // Copied before the dashboard closes, since closing may release the screen that owns the
    // member.
    const VRDelegate denied = mDeniedDelegate;
    VudaRovod::userDidApproveVarod(false);
    VRFirstLaunchFlow::closeDashboard();
    // Told last, so whatever the delegate opens comes after the dashboard was asked to close.
    denied.invoke(nullptr);
}

// ---- The native screen ----

const ClassInfo& VRUserVarodApprovalController::staticClass()
{
    return defineClassOnce<VRUserVarodApprovalController, VRViewController>(
        "VRUserVarodApprovalController", [](ClassInfo& cls) {
            cls.action<&VRUserVarodApprovalController::setAppNameLabel>("setAppNameLabel:");
            cls.action<&VRUserVarodApprovalController::clickedUseVarod>("clickedUseVarod");
            cls.action<&VRUserVarodApprovalController::clickedDontUseVarod>("clickedDontUseVarod");
            registerDecisionActions<VRUserVarodApprovalController>(cls);
        });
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
    // Approving may replace this screen while its own method is still running, so a reference is
    // held to the end.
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
    return defineClassOnce<VRWebApprovalController, VRWebViewController>("VRWebApprovalController", [](ClassInfo& cls) {
        cls.action<&VRWebApprovalController::loadWebContent>("loadWebContent");
        cls.action<&VRWebApprovalController::show>("show");
        cls.action<&VRWebApprovalController::switchToNativeIfNotYetLoaded>("switchToNativeIfNotYetLoaded");
        cls.action<&VRWebApprovalController::_webActionApprove>("_webActionApprove");
        cls.action<&VRWebApprovalController::_webActionDecline>("_webActionDecline");
        registerDecisionActions<VRWebApprovalController>(cls);
    });
}

VRWebApprovalController::~VRWebApprovalController()
{
    // The delayed calls capture a bare this and are filed under it as their owner; cancelling them
    // keeps them from running on a destroyed screen.
    RunLoop::main().cancelCalls(this);
    // Loaded unseen in the window: it leaves with the screen.
    if (WebView* web = loadedWebView())
        web->removeFromSuperview();
}

std::string VRWebApprovalController::pagePath()
{
    // A game named "Tic Tac" gives "web_views/simple_intro/Tic%20Tac"; without a display name the
    // path ends at the slash.
    return VRPageHelpers::filled(kPathFormat, {escapedPathPiece(VudaRovod::applicationDisplayName().value_or(""))});
}

std::map<std::string, std::string> VRWebApprovalController::getDispatchDictionary()
{
    // The inherited table comes first, so the two entries below win if a key is already there.
    std::map<std::string, std::string> table = VRWebViewController::getDispatchDictionary();
    table["approve"] = "_webActionApprove";
    table["decline"] = "_webActionDecline";
    return table;
}

void VRWebApprovalController::viewDidLoad()
{
    VRWebViewController::viewDidLoad();
    view()->setBackgroundColour(Colour::grey(0.5));
}

void VRWebApprovalController::loadWebContent()
{
    VRWebViewController::loadWebContent();
    setTitle(kTitle);
    const VRDashboardScreen::Facts facts = VRDashboardScreen::facts();
    WebView* web = webView();
    web->setBackgroundColour(Colour::grey(0.5));
    // Invisible as well as at the back, so a half-loaded page cannot show through; pageFinished()
    // fades it in.
    web->setAlpha(0.0);
    web->setFrame({0, 0, facts.bounds.size.width, facts.bounds.size.height});
    // Loaded unseen, behind everything in the window, until the screen shows.
    if (auto* window = dynamic_cast<Window*>(VudaRovod::findTopApplicationWindow())) {
        window->addSubview(web);
        window->sendSubviewToBack(web);
    }
    // Without a session no page was asked for: the timers bring the native screen.
    RunLoop::main().callAfter(kShowTimeoutMicros, [this] { show(); }, this);
}

void VRWebApprovalController::show()
{
    // The 5-second timer, a finished page and the switch to the native screen all lead here; only
    // the first one presents the frame.
    if (isShownFlag)
        return;
    const Ref<VRWebApprovalController> keep(this);
    // Set before presenting, so a call that arrives during the presentation returns at once.
    isShownFlag = true;
    if (VRIntroNavigationController* frame = VRIntroNavigationController::activeIntroNavigationController())
        VudaRovod::presentRootControllerWithModal(frame);
    // Still not loaded means the 5-second timer brought us here, so the native screen is due 5 + 4
    // = 9 seconds after loading began. The other two ways in set isLoadedFlag first and start no
    // timer.
    if (!isLoadedFlag)
        loadingTimeoutTimer =
            RunLoop::main().callAfter(kNativeTimeoutMicros, [this] { switchToNativeIfNotYetLoaded(); }, this);
}

void VRWebApprovalController::switchToNativeIfNotYetLoaded()
{
    // Also true once the native screen has taken over, not just after a real load.
    if (isLoadedFlag)
        return;
    if (WebView* web = loadedWebView(); web != nullptr && web->isLoading())
        web->stopLoading();  // fails the load: the native screen follows
    // If stopping the load reported its failure at once, the switch is already done and this call
    // returns on its flag; otherwise the switch happens here.
    switchToNative("The page did not load in time.");
}

void VRWebApprovalController::webViewDidFinishLoad(WebView& web)
{
    if (mSwitchedToNative)
        return;
    // The delayed call shares ownership of the page, which could otherwise be gone before the
    // second is over.
    const Ref<WebView> page(&web);
    RunLoop::main().callAfter(kShowAfterLoadMicros, [this, page] {
        // Asked again because the switch to the native screen may have happened during that
        // second, and it does not cancel this call.
        if (mSwitchedToNative)
            return;
        VRWebViewController::webViewDidFinishLoad(*page);
        pageFinished();
    }, this);
}

void VRWebApprovalController::pageFinished()
{
    const Ref<VRWebApprovalController> keep(this);
    // Set before show(), which would otherwise start the timer for the native screen.
    isLoadedFlag = true;
    if (WebView* web = loadedWebView())
        Animator::animate(0.2, [web] { web->setAlpha(1.0); });
    show();
}

void VRWebApprovalController::webViewDidFailLoad(WebView&, const UrlError& error)
{
    // Without a description the number stands in: code 404 is logged as "404".
    switchToNative(error.m_sDescription.empty() ? std::to_string(error.m_nCode) : error.m_sDescription);
}

void VRWebApprovalController::switchToNative(const std::string& reason)
{
    if (mSwitchedToNative)
        return;
    // Set first, so a failure or finished load reported during the steps below finds the switch
    // already made.
    mSwitchedToNative = true;
    // Replacing the navigation stack may drop the last reference to this screen.
    const Ref<VRWebApprovalController> keep(this);
    VRLog("Error Loading Webview: %s", reason.c_str());
    // Only the 4-second timer is cancelled; the 5-second one may still fire, but show() has then
    // run and it does nothing.
    if (loadingTimeoutTimer != 0)
        RunLoop::main().cancelTimer(loadingTimeoutTimer);
    Ref<ViewController> native = VRControllerLoader::load("UserVarodApproval", nullptr);
    // The native screen takes the answer from here on, so it needs both delegates.
    if (auto* screen = dynamic_cast<VRUserVarodApprovalController*>(native.get()))
        screen->setApprovedDelegate(mApprovedDelegate, mDeniedDelegate);
    VRFirstLaunchFlow::setIntroFrameFullscreen(false, false);
    // The web screen gives its place to the native one (it is the stack's root: replaced, not popped).
    if (NavigationController* navigation = navigationController(); navigation != nullptr && native) {
        std::vector<Ref<ViewController>> stack = navigation->viewControllers();
        // Only this screen is taken off, and only from the top: [A, this] becomes [A, native].
        // With another screen on top, the native one goes above it.
        if (!stack.empty() && stack.back().get() == this)
            stack.pop_back();
        stack.push_back(native);
        navigation->setViewControllers(stack, false);
    }
    if (WebView* web = loadedWebView()) {
        // Detached so that late load callbacks no longer reach this screen. The view was added to
        // the window directly, so it has to be taken out by hand.
        web->setDelegate(nullptr);
        web->removeFromSuperview();
    }
    // Here it means that the waiting is over, not that the page arrived: show() then starts no
    // further timer.
    isLoadedFlag = true;
    show();
}

void VRWebApprovalController::viewWillAppear(bool bAnimated)
{
    VRWebViewController::viewWillAppear(bAnimated);
    // Set again at each appearance, so a page still loading stays invisible and a loaded one is
    // opaque.
    if (WebView* web = loadedWebView())
        web->setAlpha(isLoadedFlag ? 1.0 : 0.0);
}

void VRWebApprovalController::viewDidAppear(bool bAnimated)
{
    VRWebViewController::viewDidAppear(bAnimated);
    if (WebView* web = loadedWebView())
        web->setAlpha(isLoadedFlag ? 1.0 : 0.0);
}

void VRWebApprovalController::stopWaiting()
{
    // Answered: the page's timers have nothing left to show or replace.
    RunLoop::main().cancelCalls(this);
    loadingTimeoutTimer = 0;
    // These flags are set whether or not anything was shown or switched: a late show(),
    // switchToNative() or finished load then returns at once.
    isShownFlag = true;
    mSwitchedToNative = true;
    if (WebView* web = loadedWebView(); web != nullptr && web->isLoading()) {
        // Detached before stopping, because a stopped load is reported as a failure and would
        // bring the native screen after the answer.
        web->setDelegate(nullptr);
        web->stopLoading();
    }
}

void VRWebApprovalController::_webActionApprove()
{
    const Ref<VRWebApprovalController> keep(this);
    // Comes before the answer is passed on, so no timer can present this flow again over what
    // follows.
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
// The comma expression registers both classes during static initialisation.
const bool s_bVRApprovalControllersRegistered = (VRUserVarodApprovalController::staticClass(), VRWebApprovalController::staticClass(), true);
} // namespace
