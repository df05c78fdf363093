// The framed web-view dialog.
#include "FBLink/Dialogs/FBDialog.h"

#include "FBLink/FBRequest.h"

#include "launcher/Launcher.h"
#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/Keyboard.h"
#include "ui/Screen.h"
#include "ui/StatusBar.h"
#include "ui/UiHost.h"
#include "ui/Window.h"
#include "ui/web/WebUrl.h"
#include "url/CookieStore.h"

#include <cmath>
#include <numbers>

using platform::ui::AffineTransform;
using platform::ui::Animator;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

// Decides the large-screen behaviour throughout the dialog: a bigger title font, a box at 60% of
// the screen and no reaction to the keyboard.
bool FBIsDeviceIPad()
{
    return platform::ui::Screen::main().isLarge();
}

const platform::ClassInfo& FBDialog::staticClass()
{
    return platform::defineClassOnce<FBDialog, platform::ui::View>("FBDialog");
}

// Builds the subviews without positions; showInWindow lays them out once the dialog's size is
// known. A null session means the shared one from FBSession::session().
FBDialog::FBDialog(FBSession* session)
    : m_session(session != nullptr ? session : FBSession::session())
{
    setBackgroundColour(platform::ui::Colour::clear());
    setAutoresizesSubviews(true);
    setAutoresizingMask(platform::ui::FlexibleWidth | platform::ui::FlexibleHeight);
    // The border and header are drawn from the current size, so a resize has to draw them again
    // rather than stretch the old picture.
    setContentMode(platform::ui::ContentMode::Redraw);

    m_iconView = platform::ui::ImageView::withImage(platform::ui::Image::named(kIconImage));
    addSubview(m_iconView.get());

    m_closeButton = platform::ui::Button::withType(platform::ui::ButtonType::Custom);
    m_closeButton->setImage(platform::ui::Image::named(kCloseImage), platform::ui::StateNormal);
    m_closeButton->setTitleColour(platform::ui::Colour::rgb255(167, 184, 216), platform::ui::StateNormal);
    m_closeButton->setTitleColour(platform::ui::Colour::white(), platform::ui::StateHighlighted);
    m_closeButton->setFont(platform::ui::Font::boldSystemFont(12));
    m_closeButton->addHandler([this](platform::ui::Control&, platform::ui::ControlEvent) { cancel(); },
                              platform::ui::TouchUpInside);
    m_closeButton->setAutoresizingMask(platform::ui::FlexibleLeftMargin | platform::ui::FlexibleBottomMargin);
    addSubview(m_closeButton.get());

    m_titleLabel = platform::ui::View::make<platform::ui::Label>(Rect{});
    m_titleLabel->setText(kDefaultTitle);
    m_titleLabel->setBackgroundColour(platform::ui::Colour::clear());
    m_titleLabel->setTextColour(platform::ui::Colour::white());
    m_titleLabel->setFont(platform::ui::Font::boldSystemFont(FBIsDeviceIPad() ? 18 : 14));
    m_titleLabel->setAutoresizingMask(platform::ui::FlexibleRightMargin | platform::ui::FlexibleBottomMargin);
    addSubview(m_titleLabel.get());

    m_webView = platform::ui::WebView::make(Rect{});
    // This pointer must not outlive the dialog, so finishDismissal and the destructor both clear
    // it.
    m_webView->setDelegate(this);
    m_webView->setAutoresizingMask(platform::ui::FlexibleWidth | platform::ui::FlexibleHeight);
    addSubview(m_webView.get());

    m_spinner = platform::ui::ActivityIndicator::withStyle(platform::ui::ActivityIndicatorStyle::WhiteLarge);
    m_spinner->setAutoresizingMask(platform::ui::FlexibleLeftMargin | platform::ui::FlexibleTopMargin |
                                   platform::ui::FlexibleRightMargin | platform::ui::FlexibleBottomMargin);
    addSubview(m_spinner.get());
}

// The observers' handlers capture a bare this, and the web view may be held elsewhere, so both are
// cut off before the members go.
FBDialog::~FBDialog()
{
    removeObservers();
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

// May answer null when the host has no window either, so callers have to test the result.
platform::ui::Window* FBDialog::hostWindow() const
{
    // The window the dialog is in; while it is being shown, the one it goes to; else the host's.
    // A window that goes away first takes the dialog out of it (an animation may outlive both).
    if (platform::ui::Window* shown = window())
        return shown;
    if (m_pWindow != nullptr)
        return m_pWindow;
    return platform::ui::UiHost::shared().window();
}

// Without a window the answer is 1, for which transformForOrientation applies no rotation.
int FBDialog::statusBarOrientation() const
{
    platform::ui::Window* window = hostWindow();
    return window != nullptr ? window->statusBar().statusBarOrientation() : 1;
}

AffineTransform FBDialog::transformForOrientation() const
{
    switch (statusBarOrientation()) {
    case 4: return AffineTransform::rotation(std::numbers::pi * 1.5);
    case 3: return AffineTransform::rotation(std::numbers::pi / 2);
    case 2: return AffineTransform::rotation(-std::numbers::pi);
    default: return AffineTransform::identity();
    }
}

// Sizes and centres the box within the screen area left by the status bar. With transform set, the
// rotation is taken off before the frame is set and put back last, so the frame is always given in
// unrotated terms. Pass false when the caller applies the transform itself, as showInWindow does.
void FBDialog::sizeToFitOrientation(bool transform)
{
    if (transform)
        setTransform(AffineTransform::identity());
    platform::ui::Window* window = hostWindow();
    const bool bStatusBar = window != nullptr && !window->statusBar().isStatusBarHidden();
    const Rect frame = platform::ui::Screen::main().applicationFrame(bStatusBar);
    const double scale = FBIsDeviceIPad() ? 0.6 : 1.0;
    // A 320 x 460 area gives 300 x 440 at full scale; on a large screen 768 x 1004 gives
    // floor(460.8) - 20 = 440 by floor(602.4) - 20 = 582.
    const double width = std::floor(scale * frame.size.width) - 20;
    const double height = std::floor(scale * frame.size.height) - 20;
    // Remembered so that deviceOrientationDidChange can tell a real change from a repeated
    // notification.
    m_nOrientation = statusBarOrientation();
    // Width and height are swapped for landscape, because the quarter turn applied by the
    // transform swaps them back on screen.
    if (platform::ui::isLandscapeNumber(m_nOrientation))
        setFrame({10, 10, height, width});
    else
        setFrame({10, 10, width, height});
    // The centre replaces the 10, 10 origin given above, so only the size from those frames lasts.
    setCenter({std::ceil(frame.origin.x + frame.size.width / 2), std::ceil(frame.origin.y + frame.size.height / 2)});
    if (transform)
        setTransform(transformForOrientation());
}

// Paints the rounded gray border, the blue header and the outline round the page. The heights come
// from the title label and the web view, so those must be laid out before the first drawing.
void FBDialog::drawRect(platform::ui::GraphicsContext& context, const Rect& rect)
{
    const Rect gray{rect.origin.x - 0.5, rect.origin.y - 0.5, rect.size.width, rect.size.height};
    context.setFillColour(borderGray());
    context.beginPath();
    context.addRoundedRect(gray, 10);
    context.fillPath();

    const Rect header{std::ceil(rect.origin.x + 10), std::ceil(rect.origin.y + 10), rect.size.width - 20,
                      m_titleLabel->frame().size.height};
    context.setFillColour(facebookBlue());
    context.fillRect(header);
    context.setLineWidth(1);
    context.setStrokeColour(borderBlue());
    context.beginPath();
    context.addRect(header);
    context.strokePath();

    // The outline starts at the header's lower edge and is one point taller than the web view. The
    // web view sits at x 11 and the outline at 10, so the line stays visible round the page.
    const Rect content{header.origin.x, header.origin.y + header.size.height, header.size.width,
                       m_webView->frame().size.height + 1};
    context.setStrokeColour(borderBlack());
    context.beginPath();
    context.addRect(content);
    context.strokePath();
}

// Does nothing when the host has no window yet.
void FBDialog::show()
{
    if (platform::ui::Window* window = platform::ui::UiHost::shared().window())
        showInWindow(*window);
}

// Starts the page load, lays everything out, adds the dialog to the window and then plays the
// opening bounce.
void FBDialog::showInWindow(platform::ui::Window& window)
{
    platform::Ref<FBDialog> keep(this);
    // Set before load and the sizing, because hostWindow must already find the target's status bar
    // while the dialog is not in any window.
    m_pWindow = &window;
    m_bDismissed = false;
    load();
    sizeToFitOrientation(false);

    const double width = bounds().size.width;
    const double height = bounds().size.height;
    m_iconView->sizeToFit();
    m_titleLabel->sizeToFit();
    m_closeButton->sizeToFit();
    const Size icon = m_iconView->frame().size;
    const double titleHeight = m_titleLabel->frame().size.height;
    // The remaining layout follows from the title's height. With a width of 300, an icon 16 wide
    // and a text 17 high, the label starts at 42, is 300 - 22 - (17 + 16 + 16) = 229 wide and 25
    // high.
    m_titleLabel->setFrame({icon.width + 26, 10, width - 22 - (titleHeight + icon.width + 16), titleHeight + 8});
    const double t = m_titleLabel->frame().size.height;
    m_iconView->setFrame({18, 10 + std::floor(t / 2 - icon.height / 2), icon.width, icon.height});
    m_closeButton->setFrame({width - (t + 10), 10, t, t});
    // With t = 25 in a box 440 high, the page starts at 35 and is 440 - 46 = 394 high, so it ends
    // 11 points above the lower edge.
    m_webView->setFrame({11, 10 + t, width - 22, height - (t + 1 + 20)});
    m_spinner->sizeToFit();
    m_spinner->startAnimating();
    const Rect web = m_webView->frame();
    m_spinner->setCenter({web.origin.x + web.size.width / 2, web.origin.y + web.size.height / 2});

    window.addSubview(this);
    m_pWindow = nullptr;  // from now on the dialog's own window
    dialogWillAppear();

    // The box grows from almost nothing to 1.1 in 0.2 seconds; bounce2 then shrinks it to 0.9 and
    // bounce3 settles it at full size, 0.15 seconds each. The completion handlers hold a
    // reference, so the dialog lives until the chain has run.
    setTransform(transformForOrientation().concat(AffineTransform::scale(0.001, 0.001)));
    Animator::animate(0.2, [this] { setTransform(transformForOrientation().concat(AffineTransform::scale(1.1, 1.1))); },
                      [keep](bool) { keep->bounce2(); }, 0.0, platform::ui::AnimationCurve::EaseInOut);
    addObservers();
}

// The orientation is asked for again at each stage, so a turn of the device during the bounce is
// picked up by the next one.
void FBDialog::bounce2()
{
    platform::Ref<FBDialog> keep(this);
    Animator::animate(0.15, [this] { setTransform(transformForOrientation().concat(AffineTransform::scale(0.9, 0.9))); },
                      [keep](bool) { keep->bounce3(); });
}

void FBDialog::bounce3()
{
    Animator::animate(0.15, [this] { setTransform(transformForOrientation()); });
}

// The flag keeps a second call from registering the handlers twice. All three are registered under
// this, so the single removeObserver call drops them together.
void FBDialog::addObservers()
{
    if (m_bObserving)
        return;
    m_bObserving = true;
    platform::NotificationCenter& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver(this, kDeviceOrientationNotification, nullptr,
                       [this](const platform::Notification&) { deviceOrientationDidChange(); });
    centre.addObserver(this, platform::ui::KEYBOARD_WILL_SHOW_NOTIFICATION, nullptr,
                       [this](const platform::Notification& n) { keyboardWillShow(n); });
    centre.addObserver(this, platform::ui::KEYBOARD_WILL_HIDE_NOTIFICATION, nullptr,
                       [this](const platform::Notification& n) { keyboardWillHide(n); });
}

// Runs both after dismissal and from the destructor; the flag turns the second call into a no-op.
void FBDialog::removeObservers()
{
    if (!m_bObserving)
        return;
    m_bObserving = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The delegate hears the outcome before the dialog starts to go. It may drop its reference or call
// dismiss itself: the local reference covers the first, and the dismissed flag makes the last call
// here do nothing in the second case.
void FBDialog::dismissWithSuccess(bool success, bool animated)
{
    platform::Ref<FBDialog> keep(this);
    if (m_bDismissed)
        return;
    if (m_pDelegate != nullptr) {
        if (success)
            m_pDelegate->dialogDidSucceed(*this);
        else
            m_pDelegate->dialogDidCancel(*this);
    }
    dismiss(animated);
}

void FBDialog::dismissWithError(const FBError& error, bool animated)
{
    platform::Ref<FBDialog> keep(this);
    if (m_bDismissed)
        return;
    if (m_pDelegate != nullptr)
        m_pDelegate->dialogDidFailWithError(*this, error);
    dismiss(animated);
}

void FBDialog::cancel()
{
    dismissWithSuccess(false, true);
}

// Closes the dialog without telling the delegate the outcome; the dismissWith methods do that
// first.
void FBDialog::dismiss(bool animated)
{
    platform::Ref<FBDialog> keep(this);
    if (m_bDismissed)
        return;
    // Set before dialogWillDisappear, so that a dismissal started from there returns at once.
    m_bDismissed = true;
    dialogWillDisappear();
    // With the address gone, isAskedByDialogPage answers false, so an "fbconnect:" page arriving
    // during the fade has no effect.
    m_loadingURL.reset();
    if (animated) {
        // The completion handler holds the dialog until the fade is over and the view has been
        // taken out.
        Animator::animate(kFadeSeconds, [this] { setAlpha(0); }, [keep](bool) { keep->finishDismissal(); });
    } else {
        finishDismissal();
    }
}

// Leaving the superview may release the last outside reference, so one is held until the method
// returns.
void FBDialog::finishDismissal()
{
    platform::Ref<FBDialog> keep(this);
    removeObservers();
    m_webView->setDelegate(nullptr);
    removeFromSuperview();
}

void FBDialog::dialogDidSucceed(const std::string&)
{
    dismissWithSuccess(true, true);
}

std::string FBDialog::escapeForURL(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // Read as unsigned, so that bytes from 0x80 up index the hex table correctly: a space becomes
    // "%20", and the UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : text) {
        const bool bKeep = c > 0x20 && c < 0x7f && c != '"' && c != '%' && c != '<' && c != '>' && c != '\\' &&
                           c != '^' && c != '`' && c != '{' && c != '|' && c != '}';
        if (bKeep) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

// Joins the pairs in the container's order and escapes the values: a = "x y" and b = "1" give
// "?a=x%20y&b=1" after the address.
std::string FBDialog::generateURL(const std::string& url, const Params& params)
{
    if (params.empty())
        return url;
    std::string query;
    for (const auto& [name, value] : params)
        query += (query.empty() ? "" : "&") + name + "=" + escapeForURL(value);
    return url + "?" + query;
}

// The post parameters are sent only when the method is POST, in whatever letter case; otherwise
// they are ignored. An empty method leaves the request's default in place.
void FBDialog::loadURL(const std::string& url, const std::string& method, const Params& get, const Params& post)
{
    const std::string host = m_session ? m_session->endpoints().webHost() : FBEndpoints::current().webHost();
    platform::CookieStore::shared().setCookies({{"test_cookie", "1", host, "/", false, false, std::nullopt}});
    // Recorded before the load starts, because webViewShouldStartLoad lets exactly this address
    // through and judges later "fbconnect:" pages by its origin.
    m_loadingURL = generateURL(url, get);
    platform::UrlRequest request;
    request.m_sUrl = *m_loadingURL;
    if (!method.empty())
        request.m_sMethod = method;
    if (platform::equalsIgnoringCase(method, "POST")) {
        // The boundary announced here has to be the one between the parts of the body, hence both
        // come from FBRequest.
        request.setHeader("Content-Type", std::string("multipart/form-data; boundary=") + FBRequest::kStringBoundary);
        platform::Ref<platform::Dictionary> body = platform::Dictionary::make();
        for (const auto& [name, value] : post)
            body->setString(name, value);
        request.m_sBody = FBRequest::multipartBody(*body, nullptr);
    }
    m_webView->loadRequest(request);
}

// "fbconnect:cancel" gives "cancel", with the scheme matched in any letter case. Another scheme or
// a missing colon gives nothing, which differs from the empty text that "fbconnect:" alone gives.
std::optional<std::string> FBDialog::fbconnectSpecifier(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || !platform::equalsIgnoringCase(std::string_view(url).substr(0, colon), "fbconnect"))
        return std::nullopt;
    return url.substr(colon + 1);
}

// Only a page of the same origin as the dialog's own address may end the dialog; before a load and
// after dismissal there is no such address.
bool FBDialog::isAskedByDialogPage(const std::string& sourceUrl) const
{
    return m_loadingURL && platform::ui::sameOrigin(sourceUrl, *m_loadingURL);
}

// Decides each navigation in turn: "fbconnect:" addresses end the dialog, its own address and
// anything that is not a clicked link load inside it, and clicked web links go to the system's
// browser. False means the web view itself does not load the page.
bool FBDialog::webViewShouldStartLoad(platform::ui::WebView&, const platform::UrlRequest& request,
                                      platform::ui::WebNavigationType type, const std::string& sourceUrl)
{
    platform::Ref<FBDialog> keep(this);
    const std::string& url = request.m_sUrl;
    if (const std::optional<std::string> specifier = fbconnectSpecifier(url)) {
        if (!isAskedByDialogPage(sourceUrl))
            return false;
        // Every specifier other than exactly "cancel" counts as success.
        if (*specifier == "cancel")
            dismissWithSuccess(false, true);
        else
            dialogDidSucceed(url);
        return false;
    }
    // Tested before the navigation type, so the dialog's own page loads inside it even when
    // reached by a clicked link.
    if (m_loadingURL && *m_loadingURL == url)
        return true;
    if (type != platform::ui::WebNavigationType::LinkClicked)
        return true;
    // Only a web page leaves for the system's browser: a page's link to a local file or to
    // another program's scheme (which a script can "click" unasked) opens nothing.
    if (const std::string scheme = platform::ui::urlScheme(url); scheme != "http" && scheme != "https")
        return false;
    // The delegate can veto the browser; without a delegate the link is opened.
    if (m_pDelegate != nullptr && !m_pDelegate->dialogShouldOpenURLInExternalBrowser(*this, url))
        return false;
    if (platform::Launcher* launcher = platform::Launcher::installed())
        launcher->openUrl(url);
    return false;
}

// The page's own title replaces the default one. The orientation is set again after each load,
// since a new page does not carry the attribute given to the previous one.
void FBDialog::webViewDidFinishLoad(platform::ui::WebView&)
{
    platform::Ref<FBDialog> keep(this);
    m_spinner->stopAnimating();
    m_spinner->setHidden(true);
    const std::string pageTitle = m_webView->stringByEvaluatingJavaScript("document.title");
    m_titleLabel->setText(pageTitle);
    updateWebOrientation();
}

// Any failure other than the two below closes the dialog and reaches the delegate as an error.
// Domain and code are compared together, because a code has a meaning only within its domain.
void FBDialog::webViewDidFailLoad(platform::ui::WebView&, const platform::UrlError& error)
{
    if (error.m_sDomain == platform::ui::WebError::kDomain && error.m_nCode == platform::ui::WebError::kFrameLoadInterrupted)
        return;  // a navigation the dialog itself refused (its "fbconnect:" page)
    if (error.m_sDomain == platform::UrlError::kDomain && error.code() == platform::UrlErrorCode::Cancelled)
        return;  // a load replaced by the dialog's next page, or stopped: nothing went wrong

    dismissWithError(FBError::fromUrlError(error), true);
}

// Passes the orientation to the page as an attribute on its body; every landscape orientation
// gives 90, and otherwise the attribute is removed.
void FBDialog::updateWebOrientation()
{
    if (platform::ui::isLandscapeNumber(statusBarOrientation()))
        m_webView->stringByEvaluatingJavaScript("document.body.setAttribute('orientation', 90);");
    else
        m_webView->stringByEvaluatingJavaScript("document.body.removeAttribute('orientation');");
}

// Skips notifications that leave the status bar as it was at the last sizing, and values outside 1
// to 4. While the keyboard is up the box is not resized either, since keyboardWillHide has to undo
// the frame that keyboardWillShow set.
void FBDialog::deviceOrientationDidChange()
{
    const int orientation = statusBarOrientation();
    if (m_bShowingKeyboard || orientation == m_nOrientation || orientation < 1 || orientation > 4)
        return;
    updateWebOrientation();
    Animator::animate(kRotationSeconds, [this] { sizeToFitOrientation(true); });
}

// In landscape on a small screen the page grows over the header and the borders to make up for the
// space the keyboard takes. With a title 25 high, grow is 45, and a page at 11, 35 of 418 x 254
// becomes -9, -10 of 458 x 344.
void FBDialog::keyboardWillShow(const platform::Notification&)
{
    if (FBIsDeviceIPad())
        return;
    m_bShowingKeyboard = true;
    if (platform::ui::isLandscapeNumber(statusBarOrientation())) {
        const double grow = 20 + m_titleLabel->frame().size.height;
        const Rect web = m_webView->frame();
        m_webView->setFrame({web.origin.x - 20, web.origin.y - grow, web.size.width + 40, web.size.height + 2 * grow});
    }
}

// The exact reverse of keyboardWillShow, taking -9, -10 of 458 x 344 back to 11, 35 of 418 x 254.
// Both work from the title's height, so change the two together and keep that height fixed while
// the keyboard is up.
void FBDialog::keyboardWillHide(const platform::Notification&)
{
    if (FBIsDeviceIPad())
        return;
    m_bShowingKeyboard = false;
    if (platform::ui::isLandscapeNumber(statusBarOrientation())) {
        const double grow = 20 + m_titleLabel->frame().size.height;
        const Rect web = m_webView->frame();
        m_webView->setFrame({web.origin.x + 20, web.origin.y + grow, web.size.width - 40, web.size.height - 2 * grow});
    }
}
