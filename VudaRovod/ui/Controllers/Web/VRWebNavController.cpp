// The web navigation.
#include "Web/VRWebNavController.h"

#include "Web/VRWebPageTexts.h"
#include "Web/VRWebViewController.h"

#include "Common/VRLog.h"
#include "Common/VRRootController.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageView.h"
#include "Kernel/Settings/VRSettings.h"
#include "VudaRovod.h"

#include "launcher/Launcher.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"
#include "ui/NavigationBar.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Each option becomes a String under its own key, the form the selectors of this class take.
// performAction passes it to perform(), and the action turns it back with optionsOf.
Ref<Dictionary> dictionaryOf(const VRPageBridge::Options& options)
{
    Ref<Dictionary> made = Dictionary::make();
    for (const auto& [key, value] : options)
        made->setString(key, value);
    return made;
}

// The way back from dictionaryOf. A null dictionary gives an empty map, and a value that is not a
// String is left out, so a Number under "title" reads as no title at all.
VRPageBridge::Options optionsOf(const Dictionary* dictionary)
{
    VRPageBridge::Options options;
    if (dictionary != nullptr)
        for (const auto& [key, value] : *dictionary)
            if (const auto* text = dynamic_cast<const String*>(value.get()))
                options[key] = text->value();
    return options;
}

// The pointer goes into the map passed in, so the map must outlive it; the actions keep theirs in
// a local for that reason. Null means the key is absent, while a key with an empty text gives a
// pointer to an empty string.
const std::string* option(const VRPageBridge::Options& options, const char* key)
{
    const auto found = options.find(key);
    return found != options.end() ? &found->second : nullptr;
}

// On any other object, or null, the output keeps what it held. The class action below relies on
// this: a missing title stays empty, while a missing address stops it.
bool textOf(const Object* object, std::string& out)
{
    const auto* text = dynamic_cast<const String*>(object);
    if (text == nullptr)
        return false;
    out = text->value();
    return true;
}

} // namespace

const ClassInfo& VRWebNavController::staticClass()
{
    // A page action needs two entries under the same selector text: a registration here and a
    // mapAction call in controllerWithTitle. performAction asks respondsTo first and only logs a
    // selector that is not answered.
    return defineClassOnce<VRWebNavController, VRFramedNavigationController>("VRWebNavController", [](ClassInfo& cls) {
        // The parts come as one dictionary: "title", "url" (Strings) and "useContentFrame" (a Number).
        cls.addClassAction(Selector::named("controllerWithTitle:url:useContentFrame:"), [](const ClassInfo&, Object* parts, Object*) {
            const auto* dictionary = dynamic_cast<const Dictionary*>(parts);
            if (dictionary == nullptr)
                return Ref<Object>();
            std::string title, url;
            textOf(dictionary->get("title"), title);
            // The address is the one part that must be there; without it the caller gets a null
            // reference. A missing "useContentFrame", or one that is not a Number, counts as
            // false.
            if (!textOf(dictionary->get("url"), url))
                return Ref<Object>();
            const auto* frame = dynamic_cast<const Number*>(dictionary->get("useContentFrame"));
            return Ref<Object>(controllerWithTitle(title, url, frame != nullptr && frame->boolValue()));
        });
        cls.addAction(Selector::named("setDismissOnPopToRoot:"), [](Object& self, Object* value, Object*) {
            const auto* flag = dynamic_cast<const Number*>(value);
            // An argument that is not a Number switches the flag off; it does not leave it
            // unchanged.
            static_cast<VRWebNavController&>(self).setDismissOnPopToRoot(flag != nullptr && flag->boolValue());
            return Ref<Object>();
        });
        cls.addAction(Selector::named("pushURLString:"), [](Object& self, Object* url, Object*) {
            std::string text;
            if (textOf(url, text))
                static_cast<VRWebNavController&>(self).pushURLString(text);
            return Ref<Object>();
        });
        // The handlers stay registered after this function returns, so they capture the method
        // pointer by value. The class is captured by reference because it is used only while the
        // definitions run.
        const auto withOptions = [&cls](const char* selector, void (VRWebNavController::*method)(Dictionary*)) {
            // An argument that is not a Dictionary reaches the method as null, which optionsOf
            // reads as no options.
            cls.addAction(Selector::named(selector), [method](Object& self, Object* options, Object*) {
                (static_cast<VRWebNavController&>(self).*method)(dynamic_cast<Dictionary*>(options));
                return Ref<Object>();
            });
        };
        withOptions("actionStartLoading:", &VRWebNavController::actionStartLoading);
        withOptions("actionDomLoaded:", &VRWebNavController::actionDomLoaded);
        withOptions("actionAlert:", &VRWebNavController::actionAlert);
        withOptions("actionAddBarButton:", &VRWebNavController::actionAddBarButton);
        cls.action<&VRWebNavController::actionNavPop>("actionNavPop");
        cls.action<&VRWebNavController::actionDismissNavController>("actionDismissNavController");
        cls.action<&VRWebNavController::didTapBarButton>("didTapBarButton");
        cls.addAction(Selector::named("url"), [](Object& self, Object*, Object*) {
            return Ref<Object>(String::make(static_cast<VRWebNavController&>(self).url()));
        });
        cls.addAction(Selector::named("useContentFrame"), [](Object& self, Object*, Object*) {
            return Ref<Object>(Number::fromBool(static_cast<VRWebNavController&>(self).useContentFrame()));
        });
        cls.addAction(Selector::named("dismissOnPopToRoot"), [](Object& self, Object*, Object*) {
            return Ref<Object>(Number::fromBool(static_cast<VRWebNavController&>(self).dismissOnPopToRoot()));
        });
    });
}

namespace {
// Registered before main: the dashboard makes it by name for its first modal page.
const bool s_bVRWebNavControllerRegistered = (VRWebNavController::staticClass(), true);
} // namespace

// Nothing is loaded here. The address and the frame flag are only stored, and viewDidLoad reads
// them once to lay out the views and to sign the first request, so changing them later would not
// alter a loaded view.
Ref<VRWebNavController> VRWebNavController::controllerWithTitle(const std::string& title, const std::string& url, bool bUseContentFrame)
{
    (void)s_bVRWebNavControllerRegistered;
    Ref<VRWebNavController> made = makeRef<VRWebNavController>();
    made->setTitle(title);
    made->mUrl = url;
    made->mUseContentFrame = bUseContentFrame;
    // The keys carry a leading slash because performAction looks up "/" plus the link's name. The
    // colon at the end of a selector decides whether the options go along: "/alert" gets them,
    // "/navPop" does not.
    made->mapAction("/startLoading", "actionStartLoading:");
    made->mapAction("/domLoaded", "actionDomLoaded:");
    made->mapAction("/navPop", "actionNavPop");
    made->mapAction("/alert", "actionAlert:");
    made->mapAction("/addBarButton", "actionAddBarButton:");
    made->mapAction("/dismissNavController", "actionDismissNavController");
    return made;
}

VRWebNavController::~VRWebNavController()
{
    // The delayed calls from viewDidLoad and actionAddBarButton hold a bare pointer to this
    // controller and were queued under it. One still waiting would otherwise run on a destroyed
    // object.
    RunLoop::main().cancelCalls(this);
    if (mWebView) {
        // The delegate goes first, so that stopping the load cannot call back into an object that
        // is being destroyed.
        mWebView->setDelegate(nullptr);
        mWebView->stopLoading();
    }
}

void VRWebNavController::mapAction(const std::string& path, const std::string& selector)
{
    // Mapping a path a second time replaces the earlier selector, so an action can be redirected
    // after controllerWithTitle has filled the map.
    mActionMap[path] = selector;
}

// ----- the view

void VRWebNavController::viewDidLoad()
{
    VRFramedNavigationController::viewDidLoad();
    View* root = view();
    root->setClipsToBounds(true);
    root->setBackgroundColour(Colour::grey(0.8));
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The bar is put in place a moment later, not now: 0.05 seconds times 1e6 is a delay of 50000
    // microseconds. The call is queued under this controller so that the destructor can cancel it.
    RunLoop::main().callAfter(static_cast<int64_t>(kFixNavBarSeconds * 1e6), [this] { _fixNavBar(); }, this);
    if (VudaRovod::isInLandscapeMode()) {
        // In landscape the view may still have its portrait frame: 320 by 480 becomes 480 by 320,
        // and a frame that is already wide is left alone. This has to come before the bounds are
        // read below, or the web view would be laid out for the wrong shape.
        Rect frame = root->frame();
        if (frame.size.height > frame.size.width) {
            std::swap(frame.size.width, frame.size.height);
            root->setFrame(frame);
        }
    }
    const double barBottom = navigationBar().frame().maxY();
    const Rect bounds = root->bounds();
    // The pages get what is left under the bar. With a bar ending at 44 in bounds of 320 by 480,
    // the area starts at 44 and is 436 high.
    Rect area{0, barBottom, bounds.size.width, bounds.size.height - barBottom};
    if (mUseContentFrame) {
        mWebContentFrame = View::make<VRContentFrameView>(area);
        mWebContentFrame->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        root->addSubview(mWebContentFrame.get());
        // The content frame has already taken the whole area, so only the image and the web view
        // shrink, by kInset on each side, and the frame's edge stays visible around them.
        area = area.insetBy(kInset, kInset);
    }
    // The image gets exactly the web view's rectangle and the same resizing, so the two stay
    // aligned when the view changes size. TopLeft keeps a picture unscaled and fixed to the
    // corner.
    mTransitionImage = View::make<ImageView>(area);
    mTransitionImage->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    mTransitionImage->setContentMode(ContentMode::TopLeft);
    mWebView = WebView::make(area);
    mWebView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    mWebView->setDelegate(this);
    // The web view stays invisible until the page reports domLoaded and actionDomLoaded fades it
    // in.
    mWebView->setAlpha(0.0);
    mWebView->setDataDetectorTypes(0);

    // Only the path of the start address goes into the signed request, together with the two
    // parameters below.
    const VRPageBridge::UrlParts start = VRPageBridge::splitUrl(mUrl);
    std::vector<ZRURLRequestParameter> parameters;
    parameters.emplace_back("landscape", std::to_string(VudaRovod::isInLandscapeMode() ? 1u : 0u));
    // The orientation is sent here as the number of the enumerator, whereas VRWebViewController
    // sends a word under the same parameter name.
    parameters.emplace_back("orientation", std::to_string(static_cast<unsigned>(VudaRovod::getDashboardOrientation())));
    if (std::optional<UrlRequest> request = VRWebViewController::signedPageRequest(start.path, parameters))
        mWebView->loadRequest(*request);
    showLoadingIndicator();
    // All content pages this controller makes share the one web view and the one transition image;
    // actionStartLoading hands the same pair to each later page.
    Ref<VRWebNavContentController> first = VRWebNavContentController::controllerWithWebView(mWebView.get(), mTransitionImage.get(),
                                                                                           mUseContentFrame);
    first->setTitle(title());
    // The stack is still empty here, which is why pushViewController honours the request for no
    // animation.
    pushViewController(first.get(), false);
    // Done last, after the content frame and the first page have been added, so that neither of
    // them covers the bar.
    root->bringSubviewToFront(&navigationBar());
}

// Moves the bar to the top left corner and keeps its size.
void VRWebNavController::_fixNavBar()
{
    Rect frame = navigationBar().frame();
    frame.origin = {0, 0};
    navigationBar().setFrame(frame);
}

VRFramedNavigationController::VisibilityFlags VRWebNavController::_visibilityFlagsForController(ViewController& page)
{
    // The other flags stay as the base class decides for the page; just the bar is forced on, so a
    // pushed screen cannot hide it.
    VisibilityFlags flags = VRFramedNavigationController::_visibilityFlagsForController(page);
    flags.showNavBar = true;
    return flags;
}

bool VRWebNavController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return VRViewController::isDashboardOrientation(orientation);
}

// ----- links

std::string VRWebNavController::absoluteAgainstPage(const std::string& url) const
{
    // An address that already has a scheme is returned as it is, and so is a relative one when
    // there is no page to resolve it against. Callers may therefore get a relative address back.
    if (url.find("://") != std::string::npos || !mWebView)
        return url;
    const std::optional<UrlRequest> page = mWebView->request();
    if (!page)
        return url;
    const VRPageBridge::UrlParts base = VRPageBridge::splitUrl(page->m_sUrl);
    std::string origin = base.scheme + "://" + base.host + (base.port.empty() ? "" : ":" + base.port);
    if (!url.empty() && url.front() == '/')
        return origin + url;
    // The address replaces whatever follows the last slash of the page's path. On a page at
    // "/a/b.html", "c.png" becomes the origin plus "/a/c.png", while "/c.png" above becomes the
    // origin plus "/c.png". Parts such as ".." are joined in, not resolved.
    const size_t slash = base.path.rfind('/');
    return origin + (slash == std::string::npos ? std::string("/") : base.path.substr(0, slash + 1)) + url;
}

void VRWebNavController::pushURLString(const std::string& url)
{
    if (!mWebView)
        return;
    // The page does the navigating, so its own script sees the change and can send startLoading.
    // The address sits inside a single-quoted script string: without the escaping, a quote in it
    // would end the string early.
    mWebView->stringByEvaluatingJavaScript("VR.navigateToUrl('" + VRWebPageTexts::javaScriptEscaped(absoluteAgainstPage(url)) +
                                           "', {})");
}

// Returning true lets the web view load the address; false means it was dealt with here or
// refused. Bridge links are tested first, then addresses that leave the dashboard, then steps
// through the history, and what remains loads as a normal page.
bool VRWebNavController::webViewShouldStartLoad(WebView& view, const UrlRequest& request, WebNavigationType type,
                                                const std::string& sourceUrl)
{
    const std::string& url = request.m_sUrl;
    const VRPageBridge::UrlParts parts = VRPageBridge::splitUrl(url);
    if (parts.scheme == VRPageBridge::kScheme) {
        // Only the service's own pages may ask the dashboard for anything.
        if (!VRWebViewController::isAskedByService(sourceUrl)) {
            VRLog("VRWebNavController: %s fired %s", sourceUrl.empty() ? "no page" : sourceUrl.c_str(), url.c_str());
            return false;
        }
        // An action can pop or dismiss this controller and so drop the last reference to it while
        // this method is still running. The extra reference keeps it alive until the return.
        const Ref<Object> keep(this);
        if (parts.host == VRPageBridge::kActionHost)
            performAction(url);
        else if (parts.host == VRPageBridge::kControllerHost)
            pushControllerURL(url);
        // A bridge link is not a page, so the web view is told not to load it even when its host
        // or action is unknown.
        return false;
    }
    if (VRWebViewController::isSettingHost(parts.host, &VRSettings::storeLinkHost) ||
        VRWebViewController::isSettingHost(parts.host, &VRSettings::affiliateLinkHost) ||
        VRWebViewController::isForeignPage(url)) {
        // With no launcher installed the link is simply dropped; it does not open inside the
        // dashboard instead.
        if (Launcher* launcher = Launcher::installed())
            launcher->openUrl(url);
        return false;
    }
    // Going back would send the old signed address again. Where the address carries a signature, a
    // freshly signed request is loaded in its place and this load is refused; an unsigned one goes
    // on as it is.
    if (type == WebNavigationType::BackForward)
        if (std::optional<UrlRequest> resigned = VRWebViewController::resignedRequest(request)) {
            view.loadRequest(*resigned);
            return false;
        }
    return true;
}

// For a link named "alert" the key is "/alert", the map gives "actionAlert:", and the colon makes
// the link's options go along as a Dictionary.
void VRWebNavController::performAction(const std::string& url)
{
    VRLog("Performing action: %s", url.c_str());
    const std::optional<VRPageBridge::NavLink> link = VRPageBridge::parseNavLink(url);
    // A link that cannot be parsed is treated like an unknown name, so both end in the one check
    // below, which must test for the end of the map before it reads the selector.
    const auto found = link ? mActionMap.find("/" + link->name) : mActionMap.end();
    if (found == mActionMap.end() || !respondsTo(Selector::named(found->second))) {
        VRLog("Unhandled action! %s", url.c_str());
        return;
    }
    // The dictionary made here is a temporary that is released once perform() returns. An action
    // that works later must take what it needs first, as actionAddBarButton does by building its
    // item at once.
    if (found->second.back() == ':')
        perform(found->second, dictionaryOf(link->options).get());
    else
        perform(found->second);
}

void VRWebNavController::pushControllerURL(const std::string& url)
{
    const std::optional<VRPageBridge::NavLink> link = VRPageBridge::parseNavLink(url);
    if (!link || link->kind != VRPageBridge::NavLink::Kind::Controller) {
        VRLog("Unhandled action! %s", url.c_str());
        return;
    }
    pushControllerName(link->name, link->options);
}

// Opens a native screen on the same stack as the content pages. If the loader gives no screen for
// the name, nothing is pushed and the current page stays.
void VRWebNavController::pushControllerName(const std::string& name, const VRPageBridge::Options& options)
{
    Ref<ViewController> screen = VRControllerLoader::loadWithParamsDictionary(name, *dictionaryOf(options), nullptr);
    if (!screen)
        return;
    // The page can ask for its bar button to stay when a native screen opens. The answer comes
    // back as text, and any text that is not empty counts as yes.
    const std::string global = mWebView ? mWebView->stringByEvaluatingJavaScript("VR.flags.globalBarButton") : std::string();
    // The current top is read before the push, since afterwards it would be the new screen. A
    // button of the screen's own wins. Otherwise both screens share one item, not a copy, so a
    // change from "Edit" to "Done" made on one applies to the other.
    ViewController* top = topViewController();
    if (screen->navigationItem().rightBarButtonItem() == nullptr && !global.empty() && top != nullptr)
        screen->navigationItem().setRightBarButtonItem(Ref<BarButtonItem>(top->navigationItem().rightBarButtonItem()));
    pushViewController(screen.get(), true);
}

// Null when the stack is empty and also when a native screen is on top, which is how
// actionStartLoading knows that no content page is showing.
VRWebNavContentController* VRWebNavController::topContentPage() const
{
    return dynamic_cast<VRWebNavContentController*>(topViewController());
}

// ----- the page's actions

void VRWebNavController::actionStartLoading(Dictionary* options)
{
    // The page starts a navigation of its own here. If a native screen lies over it, the link is
    // ignored, because the new content page must follow directly on the old one.
    VRWebNavContentController* top = topContentPage();
    if (top == nullptr)
        return;
    showLoadingIndicator();
    // The old page is frozen before the web view is hidden and passed to the new one;
    // popViewControllerAnimated thaws it when it comes back into view.
    top->freeze();
    mWebView->setAlpha(0.0);
    Ref<VRWebNavContentController> page =
        VRWebNavContentController::controllerWithWebView(mWebView.get(), mTransitionImage.get(), mUseContentFrame);
    const VRPageBridge::Options read = optionsOf(options);
    // Without a title the page starts untitled, and actionDomLoaded fills it in later. A title
    // given here is kept, since that method sets only an empty one.
    if (const std::string* title = option(read, "title"))
        page->setTitle(*title);
    pushViewController(page.get(), true);
}

void VRWebNavController::actionDomLoaded(Dictionary* options)
{
    hideLoadingIndicator();
    // Set to zero outside the animation and to one inside it, so that the fade starts from
    // invisible even if the web view was already showing.
    mWebView->setAlpha(0.0);
    Animator& animator = Animator::shared();
    animator.beginAnimations("fadeIn");
    mWebView->setAlpha(1.0);
    animator.commitAnimations();

    const VRPageBridge::Options read = optionsOf(options);
    ViewController* top = topViewController();
    if (top == nullptr)
        return;
    // The options only fill what the top page lacks: a button, title or title view that is already
    // there stays. The button itself arrives a little later, as actionAddBarButton delays it.
    if (top->navigationItem().rightBarButtonItem() == nullptr && (option(read, "barButton") || option(read, "barButtonImage")))
        actionAddBarButton(options);
    if (const std::string* title = option(read, "title"); top->title().empty() && title != nullptr && !title->empty())
        top->setTitle(*title);
    // A script that joins a null value to a string produces the text "null", so that text counts
    // as no image.
    if (const std::string* image = option(read, "titleImage");
        top->navigationItem().titleView() == nullptr && image != nullptr && *image != "null") {
        const Size bar = navigationBar().bounds().size;
        // Half the bar in each direction: a bar of 320 by 44 gives a title picture of 160 by 22.
        Ref<VRImageView> titleView = View::make<VRImageView>({0, 0, bar.width / 2, bar.height / 2});
        titleView->setOpaque(false);
        titleView->setUseSharpCorners(true);
        titleView->setUnframed(true);
        titleView->setImageUrl(absoluteAgainstPage(*image), true);
        top->navigationItem().setTitleView(titleView);
    }
}

// An image wins when both keys are given, and with neither key the result is null, which
// actionAddBarButton takes as nothing to do.
Ref<BarButtonItem> VRWebNavController::barButtonFrom(const VRPageBridge::Options& options)
{
    // The handler holds a plain pointer, so the item does not keep this controller alive.
    const auto tapped = [this](BarButtonItem&) { didTapBarButton(); };
    if (const std::string* image = option(options, "barButtonImage")) {
        Ref<VRImageView> picture = View::make<VRImageView>({0, 0, 30, 30});
        picture->setUnframed(true);
        picture->setUseSharpCorners(true);
        picture->setImageUrl(absoluteAgainstPage(*image));
        // The picture is a control with touches of its own, so it reports them through the
        // selector registered in staticClass.
        picture->addTarget(this, Selector::named("didTapBarButton"), TouchUpInside);
        Ref<BarButtonItem> item = BarButtonItem::withCustomView(picture);
        item->setStyle(BarButtonItemStyle::Plain);
        item->setHandler(tapped);
        return item;
    }
    if (const std::string* title = option(options, "barButton"))
        return BarButtonItem::withTitle(*title, BarButtonItemStyle::Bordered, tapped);
    return nullptr;
}

void VRWebNavController::actionAddBarButton(Dictionary* options)
{
    // Built at once, while the options are still there; only the placing of the item waits.
    Ref<BarButtonItem> item = barButtonFrom(optionsOf(options));
    if (!item)
        return;
    // The delay is 0.1 seconds, or 100000 microseconds. The top page is looked up when the call
    // runs, so the button goes to whichever page is on top by then. The capture keeps the item
    // alive, and queuing under this controller lets the destructor cancel the call.
    RunLoop::main().callAfter(static_cast<int64_t>(kBarButtonDelaySeconds * 1e6), [this, item] {
        if (ViewController* top = topViewController()) {
            top->navigationItem().setRightBarButtonItem(item);
            navigationBar().refresh();
            _orderViewDepths();
        }
    }, this);
}

// The page is told of the tap first, and then the native button changes. The page is told even
// when the top screen has no button.
void VRWebNavController::didTapBarButton()
{
    if (mWebView)
        mWebView->stringByEvaluatingJavaScript("VR.tappedBarButton()");
    ViewController* top = topViewController();
    BarButtonItem* item = top != nullptr ? top->navigationItem().rightBarButtonItem() : nullptr;
    if (item == nullptr)
        return;
    // The two titles form a switch: "Edit" turns into "Done" and the next tap turns it back, with
    // the bordered style that barButtonFrom gave it. The match is exact, so any other title stays
    // as it is.
    if (item->title() == "Edit") {
        item->setTitle("Done");
        item->setStyle(BarButtonItemStyle::Done);
    } else if (item->title() == "Done") {
        item->setTitle("Edit");
        item->setStyle(BarButtonItemStyle::Bordered);
    }
    navigationBar().refresh();
}

void VRWebNavController::showAlert(const std::string& title, const std::string& message)
{
    // The alert is stored before it is known whether it can be shown. With the view outside a
    // window it is made and kept but does not appear, and each new alert replaces the one stored
    // before.
    mLastAlert = AlertView::make(title, message, nullptr, "OK", {});
    if (Window* window = view()->window())
        mLastAlert->show(*window);
}

// A missing title or message becomes an empty text, so the alert comes up even if the link had no
// options.
void VRWebNavController::actionAlert(Dictionary* options)
{
    const VRPageBridge::Options read = optionsOf(options);
    const std::string* title = option(read, "title");
    const std::string* message = option(read, "message");
    showAlert(title != nullptr ? *title : "", message != nullptr ? *message : "");
}

// Goes through the override below, so the page is also told to go back.
void VRWebNavController::actionNavPop()
{
    popViewControllerAnimated(true);
}

// The root controller owns the modal screen, so closing goes through it; with a root of another
// type nothing happens.
void VRWebNavController::actionDismissNavController()
{
    if (auto* root = dynamic_cast<VRRootController*>(VudaRovod::getRootController()))
        root->dismissModal(true);
}

// ----- the stack

Ref<ViewController> VRWebNavController::popViewControllerAnimated(bool bAnimated)
{
    // Both pages are picked out here because the base class call at the end changes the stack.
    const std::vector<Ref<ViewController>>& stack = viewControllers();
    auto* top = dynamic_cast<VRWebNavContentController*>(stack.empty() ? nullptr : stack.back().get());
    // Null when there is no second page or when it is a native screen; in both cases the web page
    // is not asked to go back.
    auto* below = stack.size() < 2 ? nullptr : dynamic_cast<VRWebNavContentController*>(stack[stack.size() - 2].get());
    if (top != nullptr)
        top->freeze();
    if (below != nullptr) {
        below->thaw();
        // Only a content page over another content page matches a step in the web page's history.
        // Popping a native screen thaws the page below but must not call goBack, since opening
        // that screen did not move the web page.
        if (top != nullptr && mWebView) {
            // Hidden again until the page reached by going back reports domLoaded.
            mWebView->setAlpha(0.0);
            showLoadingIndicator();
            mWebView->stringByEvaluatingJavaScript("VR.goBack()");
        }
    }
    return VRFramedNavigationController::popViewControllerAnimated(bAnimated);
}

std::vector<Ref<ViewController>> VRWebNavController::popToRootViewControllerAnimated(bool)
{
    // With the flag set, going to the root closes the whole modal screen. Nothing is popped in
    // that case, so the list is empty. Otherwise the pop is animated whatever the caller asked
    // for.
    if (mDismissOnPopToRoot) {
        actionDismissNavController();
        return {};
    }
    return VRFramedNavigationController::popToRootViewControllerAnimated(true);
}

void VRWebNavController::pushViewController(ViewController* controller, bool bAnimated)
{
    if (controller == nullptr)
        return;
    // Content pages are already inset through the web view's own rectangle. A native screen gets
    // the same margin by insetting the first scroll view found in it; asking for its view here may
    // load it before the push.
    if (mUseContentFrame && dynamic_cast<VRWebNavContentController*>(controller) == nullptr)
        if (ScrollView* scroll = VRViewHelper::findFirstScrollView(controller->view()))
            scroll->setContentInset({kInset, kInset, kInset, kInset});
    // The first page goes in as the view loads; every page after it slides in.
    VRFramedNavigationController::pushViewController(controller, viewControllers().empty() ? bAnimated : true);
}

// ----- loading

void VRWebNavController::webViewDidFinishLoad(WebView&)
{
}

void VRWebNavController::webViewDidFailLoad(WebView&, const UrlError& error)
{
    // A load stopped or replaced by another one did not fail.
    if (error.m_nCode == static_cast<int>(UrlErrorCode::Cancelled) || error.m_nCode == WebError::kFrameLoadInterrupted)
        return;
    // The user sees a fixed text, while the actual description goes to the log.
    showAlert(kFailedTitle, kFailedMessage);
    VRLog("VRWebNavController load error: %s", error.m_sDescription.c_str());
    hideLoadingIndicator();
    // With fewer than two pages there is no earlier page to return to, so a navigation that closes
    // at its root closes now. With more pages the user can still go back.
    if (viewControllers().size() < 2 && mDismissOnPopToRoot)
        actionDismissNavController();
}
