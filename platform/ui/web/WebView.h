// A view that shows web pages: it loads a prepared request or a literal HTML string, asks its
// delegate before every main-frame navigation, tells it when a load starts, finishes or fails,
// runs scripts in the page and answers their result as a string, keeps a history to go back in,
// and draws what it shows into a picture. WebView::make() gives the real one (HtmlWebView) or
// the twin a test installed (FakeWebView).
#pragma once

#include "ui/Image.h"
#include "ui/View.h"
#include "url/UrlTypes.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::ui {

class WebView;

// Why a navigation happens; the numbers are the ones page controllers compare with.
enum class WebNavigationType : int {
    LinkClicked = 0,     // a tapped link
    FormSubmitted = 1,   // a form sent
    BackForward = 2,     // history back
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,           // a load asked for in code, a redirect, a location set by a script
};

// Errors of the web view itself (URL errors keep their own domain and codes).
struct WebError {
    static constexpr const char* kDomain = "WebKitErrorDomain";
    // A navigation under way that the delegate refused (a redirect, a location set by a script).
    static constexpr int kFrameLoadInterrupted = 102;
    // A page its layout could not show: it took more memory or time than a page may.
    static constexpr int kCannotShowPage = 101;
    static UrlError frameLoadInterrupted();
};

// Told about one web view's main frame, on the main thread. Every method may be left out.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before each main-frame navigation: the first load of a request or an HTML string,
    // each redirect, a followed link, a form sent, a location set by a script, history back.
    // Refused, nothing is loaded (a navigation already under way fails with code 102).
    // sourceUrl says who asks: the address of the document whose link, form or script asked for
    // the navigation (its own address, after the redirects that brought it), or of the reply that
    // redirected to it; empty for a load asked for in code (loadRequest, loadHTMLString, reload,
    // goBack). It is never the request being loaded meanwhile: a page may start a load and then
    // ask for something else before that load has brought a document.
    virtual bool webViewShouldStartLoad(WebView&, const UrlRequest&, WebNavigationType, const std::string& /*sourceUrl*/)
    {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    // URL errors come through as the loader reported them (-999 cancelled, -1002 unsupported,
    // -1009 not connected...).
    virtual void webViewDidFailLoad(WebView&, const UrlError&) {}
};

class WebView : public View {
    PLATFORM_OBJECT_CLASS()
public:
    // The installed twin's view, else a real one; with that frame.
    static Ref<WebView> make(const Rect& frame);
    using Factory = std::function<Ref<WebView>()>;
    // Installs what make() builds (an empty function restores the real view); answers the
    // previous one.
    static Factory install(Factory factory);

    void setDelegate(WebViewDelegate* delegate) { m_pDelegate = delegate; }  // borrowed
    WebViewDelegate* delegate() const { return m_pDelegate; }

    // Loads the request as it is: method, headers (a signature included) and body.
    virtual void loadRequest(const UrlRequest& request) = 0;
    // Shows the HTML; links and pictures are read against baseUrl ("" for none: about:blank).
    virtual void loadHTMLString(const std::string& html, const std::string& baseUrl) = 0;
    // A load in progress fails with -999 (cancelled); nothing happens when none runs.
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual bool isLoading() const = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    // The request of the page being loaded, else of the page shown; null before the first load.
    // Not who shows a page: a load under way is not yet the document on screen.
    virtual std::optional<UrlRequest> request() const = 0;
    // Runs the script in the page; its value as a string, "" for undefined, null or an error.
    virtual std::string stringByEvaluatingJavaScript(const std::string& script) = 0;
    // What the view shows now, at its bounds' size.
    virtual Ref<Image> snapshot() = 0;

    // Options the page controllers set; kept, with no effect on drawing.
    bool scalesPageToFit() const { return m_bScalesPageToFit; }
    void setScalesPageToFit(bool b) { m_bScalesPageToFit = b; }
    unsigned dataDetectorTypes() const { return m_nDataDetectorTypes; }
    void setDataDetectorTypes(unsigned types) { m_nDataDetectorTypes = types; }

protected:
    WebView() = default;

private:
    WebViewDelegate* m_pDelegate = nullptr;  // borrowed
    bool m_bScalesPageToFit = false;
    unsigned m_nDataDetectorTypes = 0;
};

} // namespace platform::ui
