// A small framed web view floating over the window: a blue title bar with the service's icon, a
// title and a close button above a web view. It grows in with a bounce, follows the status
// bar's orientation, makes room for the keyboard in landscape, ends when its page navigates to
// "fbconnect:" (success, or "fbconnect:cancel"), opens links to other web pages (http and https,
// nothing else) through the system, and fades out when dismissed. Subclasses load their page in
// load() and read the success URL.
#pragma once

#include "FBLink/FBError.h"
#include "FBLink/FBSession.h"

#include "notify/NotificationCenter.h"
#include "ui/ActivityIndicator.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/Window.h"
#include "ui/web/WebView.h"

#include <map>
#include <optional>
#include <string>

class FBDialog;

// Told how a dialog ended, on the main thread. Every method may be left out.
class FBDialogDelegate {
public:
    virtual ~FBDialogDelegate() = default;
    virtual void dialogDidSucceed(FBDialog&) {}
    virtual void dialogDidCancel(FBDialog&) {}
    virtual void dialogDidFailWithError(FBDialog&, const FBError&) {}
    // A link tapped in the dialog that leads to another web page: false drops it, true opens it
    // outside.
    virtual bool dialogShouldOpenURLInExternalBrowser(FBDialog&, const std::string& /*url*/) { return true; }
};

// True on the large screen (the pad idiom).
bool FBIsDeviceIPad();

class FBDialog : public platform::ui::View, protected platform::ui::WebViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    using Params = std::map<std::string, std::string>;  // sent in name order

    static constexpr const char* kDefaultTitle = "Connect to Facebook";
    static constexpr const char* kDeviceOrientationNotification = "UIDeviceOrientationDidChangeNotification";
    static constexpr const char* kIconImage = "FBLink.bundle/images/fbicon.png";
    static constexpr const char* kCloseImage = "FBLink.bundle/images/close.png";
    static platform::ui::Colour borderGray() { return {0.3, 0.3, 0.3, 0.8}; }
    static platform::ui::Colour facebookBlue() { return {0.42578125, 0.515625, 0.703125, 1.0}; }
    static platform::ui::Colour borderBlue() { return {0.23, 0.35, 0.6, 1.0}; }
    static platform::ui::Colour borderBlack() { return {0.3, 0.3, 0.3, 1.0}; }
    static constexpr double kFadeSeconds = 0.3;
    static constexpr double kRotationSeconds = 0.3;  // the status bar's rotation

    // On the session (retained; null: the shared session).
    explicit FBDialog(FBSession* session = nullptr);
    ~FBDialog() override;

    FBDialogDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(FBDialogDelegate* delegate) { m_pDelegate = delegate; }  // borrowed
    FBSession* session() const { return m_session.get(); }
    std::string title() const { return m_titleLabel->text(); }
    void setTitle(const std::string& title) { m_titleLabel->setText(title); }

    // Loads the page, lays the dialog out, adds it to the window (the host's, unless one is
    // given) and grows it in.
    void show();
    void showInWindow(platform::ui::Window& window);
    void dismissWithSuccess(bool success, bool animated);
    void dismissWithError(const FBError& error, bool animated);
    // Dismisses without success, animated (the close button).
    void cancel();

    // Loads the URL with the query parameters (escaped as the platform escapes URLs) and, for
    // "POST", the body parameters as a multipart body.
    void loadURL(const std::string& url, const std::string& method, const Params& get, const Params& post);
    // The URL with the parameters: "URL?name=value&..." (the bare URL without parameters).
    static std::string generateURL(const std::string& url, const Params& params);
    // Percent-escapes what a URL may not hold (spaces, quotes, non-ASCII...), leaving reserved
    // characters such as "&", "=", "+", "/" and ":" as they are.
    static std::string escapeForURL(const std::string& text);

    platform::ui::WebView& webView() const { return *m_webView; }
    platform::ui::Label& titleLabel() const { return *m_titleLabel; }
    platform::ui::Button& closeButton() const { return *m_closeButton; }
    platform::ui::ImageView& iconView() const { return *m_iconView; }
    platform::ui::ActivityIndicator& spinner() const { return *m_spinner; }
    const std::optional<std::string>& loadingURL() const { return m_loadingURL; }
    int orientation() const { return m_nOrientation; }
    bool isShowingKeyboard() const { return m_bShowingKeyboard; }
    bool isDismissed() const { return m_bDismissed; }

    bool drawsContent() const override { return true; }
    void drawRect(platform::ui::GraphicsContext& context, const platform::ui::Rect& rect) override;

    // The status bar's orientation (1 portrait, 2 upside down, 3 and 4 landscape).
    int statusBarOrientation() const;
    // The rotation for the status bar's orientation.
    platform::ui::AffineTransform transformForOrientation() const;
    // Frame and centre for the orientation; with transform, turned to it.
    void sizeToFitOrientation(bool transform);

protected:
    // Subclass hooks.
    virtual void load() {}
    virtual void dialogWillAppear() {}
    virtual void dialogWillDisappear() {}
    virtual void dialogDidSucceed(const std::string& url);
    virtual void keyboardWillShow(const platform::Notification& notification);
    virtual void keyboardWillHide(const platform::Notification& notification);

    // WebViewDelegate
    bool webViewShouldStartLoad(platform::ui::WebView& webView, const platform::UrlRequest& request,
                                platform::ui::WebNavigationType type, const std::string& sourceUrl) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webViewDidFailLoad(platform::ui::WebView& webView, const platform::UrlError& error) override;

    // The text after "fbconnect:" ("cancel", "//success?auth_token=..."), or none for another scheme.
    static std::optional<std::string> fbconnectSpecifier(const std::string& url);
    // True when the navigation was asked for by the login service: the page that fired it, or the
    // reply that redirected to it, has the origin of the page this dialog opened. Only such a
    // navigation may end the dialog with an "fbconnect:" link (a page of another host could hand
    // over a token of its own).
    bool isAskedByDialogPage(const std::string& sourceUrl) const;
    platform::ui::Window* hostWindow() const;

private:
    void dismiss(bool animated);
    void finishDismissal();
    void updateWebOrientation();
    void deviceOrientationDidChange();
    void addObservers();
    void removeObservers();
    void bounce2();
    void bounce3();

    FBDialogDelegate* m_pDelegate = nullptr;           // borrowed
    platform::Ref<FBSession> m_session;
    std::optional<std::string> m_loadingURL;
    platform::Ref<platform::ui::WebView> m_webView;
    platform::Ref<platform::ui::ActivityIndicator> m_spinner;
    platform::Ref<platform::ui::ImageView> m_iconView;
    platform::Ref<platform::ui::Label> m_titleLabel;
    platform::Ref<platform::ui::Button> m_closeButton;
    platform::ui::Window* m_pWindow = nullptr;         // borrowed: the window it goes to, while shown
    int m_nOrientation = 0;
    bool m_bShowingKeyboard = false;
    bool m_bDismissed = false;
    bool m_bObserving = false;
};
