// The single web page screen.
#include "Web/VRWebViewController.h"

#include "Web/VRPageBridge.h"
#include "Web/VRWebPageTexts.h"

#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Kernel/Settings/VRSettings.h"
#include "Provider/VRProvider.h"
#include "Session/VRByName.h"
#include "VudaRovod.h"
#include "Common/VRLog.h"
#include "Common/VRStringUtility.h"

#include "launcher/Launcher.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"

#include <cmath>
#include <cstdio>

using namespace platform;
using namespace platform::ui;

namespace {

// The common end of the three registered actions. Anything that is not an Array arrives at the
// method as null, which onlyParameter turns down.
Ref<Object> actionWithParameters(Object& self, Object* parameters, void (VRWebViewController::*method)(Array*))
{
    (static_cast<VRWebViewController&>(self).*method)(dynamic_cast<Array*>(parameters));
    return nullptr;
}

// Accepts exactly one String; none, two or another type give null, and the action then does
// nothing. The pointer refers to the text inside the array, so it is valid only while the array
// holds that String.
const std::string* onlyParameter(const Array* parameters)
{
    if (parameters == nullptr || parameters->size() != 1)
        return nullptr;
    const auto* text = dynamic_cast<const String*>(parameters->at(0));
    return text != nullptr ? &text->value() : nullptr;
}

// Read anew at each call, so a server address that changes in the settings applies to the next
// link.
std::string serviceBaseUrl()
{
    const VRSettings* settings = VRSettings::Instance();
    return settings != nullptr && settings->serverUrl ? *settings->serverUrl : std::string();
}

} // namespace

const ClassInfo& VRWebViewController::staticClass()
{
    // The names registered here must match the values in getDispatchDictionary, because
    // webViewShouldStartLoad performs an action only if the screen answers to its selector.
    return defineClassOnce<VRWebViewController, VRViewController>("VRWebViewController", [](ClassInfo& cls) {
        cls.addAction(Selector::named("_webActionPopController:"), [](Object& self, Object* parameters, Object*) {
            return actionWithParameters(self, parameters, &VRWebViewController::_webActionPopController);
        });
        cls.addAction(Selector::named("_webActionPushController:"), [](Object& self, Object* parameters, Object*) {
            return actionWithParameters(self, parameters, &VRWebViewController::_webActionPushController);
        });
        cls.addAction(Selector::named("_webActionPushIPurchase:"), [](Object& self, Object* parameters, Object*) {
            return actionWithParameters(self, parameters, &VRWebViewController::_webActionPushIPurchase);
        });
    });
}

namespace {
// Registered before main: page screens derive from it by name.
const bool s_bVRWebViewControllerRegistered = (VRWebViewController::staticClass(), true);
} // namespace

VRWebViewController::~VRWebViewController()
{
    // There is no web view if loadView never ran. Where there is one, the delegate is cleared
    // before the load stops, so that no callback reaches this object as it goes.
    if (mWebView) {
        mWebView->setDelegate(nullptr);
        mWebView->stopLoading();
    }
}

// A page screen is expected to give its own path here. The log names the actual class, which shows
// the subclass that lacks the override.
std::string VRWebViewController::getAction()
{
    VRLog("Controller '%s' forgot to override '%s'", classInfo().name().c_str(), "getAction");
    return "";
}

std::string VRWebViewController::getTitle()
{
    VRLog("Controller '%s' forgot to override '%s'", classInfo().name().c_str(), "getTitle");
    return "";
}

// Links the action names a page may use to selectors. An override replaces the whole table, so it
// has to include these three entries if its pages still use them.
std::map<std::string, std::string> VRWebViewController::getDispatchDictionary()
{
    return {{"pop", "_webActionPopController:"}, {"push", "_webActionPushController:"}, {"ipurchase", "_webActionPushIPurchase:"}};
}

const std::map<std::string, std::string>& VRWebViewController::dispatch()
{
    // Built on first use, when the call reaches a subclass's override, which it would not do from
    // this class's constructor. The table is then kept, so a later change in what the override
    // returns is not seen.
    if (!mDispatch)
        mDispatch = getDispatchDictionary();
    return *mDispatch;
}

// Asking for the view first makes loadView run if it has not yet, and only then does the web view
// exist.
WebView* VRWebViewController::webView()
{
    (void)view();
    return mWebView.get();
}

void VRWebViewController::loadView()
{
    (void)s_bVRWebViewControllerRegistered;
    Ref<View> root = View::make<View>({{0, 0}, Screen::main().bounds().size});
    root->setBackgroundColour(Colour::clear());
    root->setOpaque(false);
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    root->setAutoresizesSubviews(true);

    // The web view and the indicator are made here but not added to the view; viewWillAppear does
    // that, once it knows which view the page really lies in.
    mWebView = WebView::make(root->bounds());
    mWebView->setDelegate(this);
    mWebView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    mWebView->setBackgroundColour(Colour::clear());
    mWebView->setScalesPageToFit(true);
    mWebView->setDataDetectorTypes(0);

    Size screen = Screen::main().bounds().size;
    // The screen's size is taken as portrait, so in landscape 320 by 480 is swapped to 480 by 320,
    // and the indicator's centre lies at 240, 160. This is only a starting place, as
    // viewWillAppear centres it again.
    if (VudaRovod::isInLandscapeMode())
        std::swap(screen.width, screen.height);
    mLoadingView = ActivityIndicator::withStyle(ActivityIndicatorStyle::WhiteLarge);
    mLoadingView->setFrame({screen.width / 2 - kIndicatorSide / 2, screen.height / 2 - kIndicatorSide / 2, kIndicatorSide, kIndicatorSide});
    mLoadingView->setHidesWhenStopped(true);
    mLoadingView->stopAnimating();
    setView(root.get());
}

void VRWebViewController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    setTitle(getTitle());
    // The screen's own view: in the dashboard's frame the page's view is a wrapper whose whole
    // area the frame draws its border over, and which places this view inside the border.
    View* root = VRViewHelper::framedPageView(view());
    // The size is set at each appearance, since the bounds may have changed while another screen
    // was on top.
    mWebView->setFrame(root->bounds());
    mWebView->setAlpha(1.0);
    root->addSubview(mWebView.get());
    mWebView->setNeedsLayout();
    root->addSubview(mLoadingView.get());
    const Rect bounds = root->bounds();
    // Rounded to whole points so that the indicator is not drawn blurred: a middle of 205.5
    // becomes 206.
    mLoadingView->setCenter({std::round(bounds.midX()), std::round(bounds.midY())});
    // Tells a page loaded earlier which way the screen is now held, for when this screen comes
    // back after a turn. The first load, started further down, sends the orientation as a
    // parameter instead.
    if (!VudaRovod::isLargeScreen())
        mWebView->stringByEvaluatingJavaScript(std::string("setOrientation('") +
                                               (VudaRovod::isInLandscapeMode() ? "landscape" : "portrait") + "')");
    // The indicator has to lie over the web view, which fills the whole area.
    root->bringSubviewToFront(mLoadingView.get());
    // loadWebContent sets the flag, so a screen that reappears after a pop keeps its page and does
    // not load it again.
    if (!mDidFirstLoad)
        loadWebContent();
}

// Shared with VRWebNavController. An empty result means that nothing could be signed, and the
// callers then load nothing or, for a step through the history, let the original request go on.
std::optional<UrlRequest> VRWebViewController::signedPageRequest(const std::string& path,
                                                                const std::vector<ZRURLRequestParameter>& parameters)
{
    VRProvider* provider = VudaRovod::provider();
    if (provider == nullptr) {
        VRLog("VRWebViewController: no provider to sign '%s'", path.c_str());
        return std::nullopt;
    }
    // Signed here and loaded by the web view itself: the request pipeline never sends it.
    const std::string relative = !path.empty() && path.front() == '/' ? path.substr(1) : path;
    // The provider gets the path without its leading slash: "/a/b" becomes "a/b", and "a/b" stays.
    // The loader serves only to build and sign the request, so both delegates are empty.
    Ref<ZROAuthAPIRequestLoader> loader = provider->getRequestForAction(relative, parameters, "GET", VRDelegate(), VRDelegate());
    if (!loader)
        return std::nullopt;
    return loader->getConfiguredRequest();
}

namespace {

// The signed query's pieces were escaped by the signing layer: undone the same way.
std::string unescaped(std::string_view text)
{
    // Text that cannot be converted is used as it stands, so one odd piece does not lose the whole
    // request.
    return VRStringUtility::convertFromValidParameter(text).value_or(std::string(text));
}

} // namespace

// Rebuilds a signed address with a new signature. From
// "landscape=1&oauth_nonce=x&oauth_signature=y" only landscape=1 is kept, and signing then adds
// its own fields afresh. An address without a signature gives an empty result, so the caller loads
// it unchanged.
std::optional<UrlRequest> VRWebViewController::resignedRequest(const UrlRequest& request)
{
    const VRPageBridge::UrlParts parts = VRPageBridge::splitUrl(request.m_sUrl);
    if (!parts.query || parts.query->find("oauth_signature=") == std::string::npos)
        return std::nullopt;
    std::vector<ZRURLRequestParameter> parameters;
    std::string_view query = *parts.query;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        // After the last piece there is no "&" left, so the rest becomes empty and the loop ends.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Empty pieces come from a doubled or trailing "&". The old signing fields must go, or
        // they would be signed again as ordinary parameters.
        if (piece.empty() || piece.starts_with("oauth_"))
            continue;
        const size_t equals = piece.find('=');
        // Split at the first "=", so "k=a=b" gives the key "k" and the value "a=b", and a bare "k"
        // gets an empty value. Unescaping comes after the split, so an escaped "&" or "=" inside a
        // value does not cut it.
        parameters.emplace_back(unescaped(piece.substr(0, equals)),
                                equals == std::string_view::npos ? std::string() : unescaped(piece.substr(equals + 1)));
    }
    return signedPageRequest(parts.path, parameters);
}

// The setting is chosen by a member pointer, so one test serves all the host settings. The host
// must match exactly, and a missing setting or an empty host matches nothing.
bool VRWebViewController::isSettingHost(const std::string& host, const VRSettings::Value VRSettings::*setting)
{
    const VRSettings* settings = VRSettings::Instance();
    return settings != nullptr && (settings->*setting) && !host.empty() && host == *(settings->*setting);
}

bool VRWebViewController::isForeignPage(const std::string& url)
{
    const VRPageBridge::UrlParts parts = VRPageBridge::splitUrl(url);
    // Only web addresses can be foreign. Other schemes, such as "about", answer false and stay
    // with the web view.
    if (parts.scheme != "http" && parts.scheme != "https")
        return false;
    return !VRPageBridge::isServiceDocument(url, serviceBaseUrl());
}

bool VRWebViewController::isAskedByService(const std::string& sourceUrl)
{
    return VRPageBridge::isServiceDocument(sourceUrl, serviceBaseUrl());
}

void VRWebViewController::loadWebContent()
{
    // Set before the attempt, so a request that could not be signed is not tried again at the next
    // appearance.
    mDidFirstLoad = true;
    const bool bLandscape = VudaRovod::isInLandscapeMode();
    std::vector<ZRURLRequestParameter> parameters;
    parameters.emplace_back("landscape", std::to_string(bLandscape ? 1u : 0u));
    parameters.emplace_back("orientation", VRWebPageTexts::orientationParameter(VudaRovod::isLargeScreen(), bLandscape));
    // The screen's own parameters follow the two common ones and are added to them; they do not
    // replace them.
    for (ZRURLRequestParameter& extra : getParameters())
        parameters.push_back(std::move(extra));
    // Goes through webView() and not the member, so that a call made before the first appearance
    // still finds a web view.
    if (std::optional<UrlRequest> request = signedPageRequest(getAction(), parameters))
        webView()->loadRequest(*request);
}

bool VRWebViewController::webViewShouldStartLoad(WebView& view, const UrlRequest& request, WebNavigationType type,
                                                 const std::string& sourceUrl)
{
    const std::string& url = request.m_sUrl;
    const VRPageBridge::UrlParts parts = VRPageBridge::splitUrl(url);
    if (parts.scheme == VRPageBridge::kScheme) {
        // Only the service's own pages may ask the dashboard for anything.
        if (!isAskedByService(sourceUrl)) {
            VRLog("VRWebViewController: %s fired %s", sourceUrl.empty() ? "no page" : sourceUrl.c_str(), url.c_str());
            return false;
        }
        if (std::optional<VRPageBridge::PageAction> action = VRPageBridge::parsePageAction(url)) {
            // The page's action name is looked up first, and then the selector is checked, so a
            // table entry that no class registered is not performed.
            const auto found = dispatch().find(action->name);
            if (found != dispatch().end() && respondsTo(Selector::named(found->second))) {
                // Stays null when the link has no parameters at all, which is distinct from an
                // empty list. The three actions here that take a list or ignore it cope with both.
                Ref<Array> list;
                if (action->parameters) {
                    list = Array::make();
                    for (const std::string& parameter : *action->parameters)
                        list->add(String::make(parameter));
                }
                // The "pop" action can release this screen while it is still in use here, so a
                // reference is held until the return.
                const Ref<Object> keep(this);
                perform(found->second, list.get());
                return false;
            }
        }
        return true;
    }
    if (isSettingHost(parts.host, &VRSettings::storeLinkHost)) {
        if (Launcher* launcher = Launcher::installed())
            launcher->openUrl(url);
        return false;
    }
    if (isSettingHost(parts.host, &VRSettings::oauthRedirectHost)) {
        // Signed on the player's behalf: only for the service's own pages.
        if (!isAskedByService(sourceUrl)) {
            VRLog("VRWebViewController: %s asked for a signed %s", sourceUrl.empty() ? "no page" : sourceUrl.c_str(), url.c_str());
            return false;
        }
        // Only the path of the redirect link is signed; its query is not carried over. The signed
        // request replaces this load, which is therefore refused.
        std::vector<ZRURLRequestParameter> none;
        if (std::optional<UrlRequest> resigned = signedPageRequest(parts.path, none))
            view.loadRequest(*resigned);
        return false;
    }
    // Has to stay below the redirect test. A web address on the redirect host that is not a
    // service document would otherwise go to the launcher and never be signed.
    if (isForeignPage(url)) {
        if (Launcher* launcher = Launcher::installed())
            launcher->openUrl(url);
        return false;
    }
    // The old signature is not sent twice: a step through the history to a signed page loads a
    // newly signed request in its place.
    if (type == WebNavigationType::BackForward)
        if (std::optional<UrlRequest> resigned = resignedRequest(request)) {
            view.loadRequest(*resigned);
            return false;
        }
    return true;
}

void VRWebViewController::webViewDidStartLoad(WebView&)
{
    mLoadingView->startAnimating();
}

void VRWebViewController::webViewDidFinishLoad(WebView&)
{
    // Stopping also hides the indicator, as loadView set it to hide when stopped.
    mLoadingView->stopAnimating();
}

void VRWebViewController::webViewDidFailLoad(WebView& view, const UrlError& error)
{
    // These two codes come when a load is stopped or gives way to another, as happens when
    // webViewShouldStartLoad refuses one and loads a signed request. The indicator is left running
    // for the load that follows.
    if (error.m_nCode == static_cast<int>(UrlErrorCode::Cancelled) || error.m_nCode == WebError::kFrameLoadInterrupted)
        return;
    mLoadingView->stopAnimating();
    // The error page takes the place of the failed one in the same web view, so the screen stays
    // on the stack and the user leaves it with the Back button.
    view.loadHTMLString(VRWebPageTexts::localErrorPage(error), "");
}

void VRWebViewController::_webActionPopController(Array*)
{
    // The parameters are ignored, and a screen outside a navigation stack has nothing to pop.
    if (NavigationController* stack = navigationController())
        stack->popViewControllerAnimated(true);
}

void VRWebViewController::_webActionPushController(Array* parameters)
{
    // The page must send exactly one text, the screen's name. A name for which the loader gives no
    // screen leaves the stack as it is.
    const std::string* name = onlyParameter(parameters);
    NavigationController* stack = navigationController();
    if (name == nullptr || stack == nullptr)
        return;
    if (Ref<ViewController> screen = VRControllerLoader::load(*name, nullptr))
        stack->pushViewController(screen.get(), true);
}

void VRWebViewController::_webActionPushIPurchase(Array* parameters)
{
    const std::string* applicationId = onlyParameter(parameters);
    NavigationController* stack = navigationController();
    if (applicationId == nullptr || stack == nullptr)
        return;
    // The class is reached by name, so this file needs no header of it. The call may give null or
    // an object that is no screen; the cast below filters out both, and the reference held here
    // keeps the screen alive until it is pushed.
    Ref<Object> made = VRByName::classAction("VRApplicationDescriptionController", "applicationDescriptionForId:appBannerPlacement:",
                                             String::make(*applicationId).get(), String::make(kDedicatedClientPlacement).get());
    if (auto* screen = dynamic_cast<ViewController*>(made.get()))
        stack->pushViewController(screen, true);
}
