// A single server page in a dashboard screen: the page named by getAction, fetched once on first
// appearance as a signed GET, with a spinner while it loads and a local page when it cannot be
// loaded. The page asks for things with "vudarovod:ACTION?p1&p2" links, which the screen's
// dispatch table maps to its own actions ("pop", "push", "ipurchase"; subclasses add theirs).
// Links to the platform's store open outside; links to the service's OAuth redirect host are
// requested again, signed. Main thread only.
#pragma once

#include "ControllerHelpers/VRViewController.h"
#include "Kernel/Settings/VRSettings.h"
#include "zroauthconnection/ZRURLRequestParameter.h"

#include "objects/Values.h"
#include "ui/ActivityIndicator.h"
#include "ui/web/WebView.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class VRWebViewController : public VRViewController, public platform::ui::WebViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kIndicatorSide = 40.0;
    static constexpr const char* kDedicatedClientPlacement = "dedicatedClient";

    VRWebViewController() = default;
    ~VRWebViewController() override;

    // Overridables.
    // The page's path, relative to the API host, and the screen's title: a screen must give both.
    virtual std::string getAction();
    virtual std::string getTitle();
    // Extra request parameters; none by default.
    virtual std::vector<ZRURLRequestParameter> getParameters() { return {}; }
    virtual std::string notificationString() { return "Downloading."; }
    // Page action name to the selector of this screen's action that takes the parameter list
    // (an Array of Strings, or null when the link has none).
    virtual std::map<std::string, std::string> getDispatchDictionary();
    // Fetches the page: signed, loaded straight into the web view.
    virtual void loadWebContent();

    // The web view, the view loaded first when needed.
    platform::ui::WebView* webView();
    platform::ui::ActivityIndicator* loadingView() const { return mLoadingView.get(); }
    bool didFirstLoad() const { return mDidFirstLoad; }

    void loadView() override;
    void viewWillAppear(bool bAnimated) override;

    // The default page actions.
    void _webActionPopController(platform::Array* parameters);
    void _webActionPushController(platform::Array* parameters);
    void _webActionPushIPurchase(platform::Array* parameters);

    // WebViewDelegate.
    bool webViewShouldStartLoad(platform::ui::WebView& view, const platform::UrlRequest& request,
                                platform::ui::WebNavigationType type, const std::string& sourceUrl) override;
    void webViewDidStartLoad(platform::ui::WebView& view) override;
    void webViewDidFinishLoad(platform::ui::WebView& view) override;
    void webViewDidFailLoad(platform::ui::WebView& view, const platform::UrlError& error) override;

    // The signed request of the path with those parameters (nothing without a provider).
    static std::optional<platform::UrlRequest> signedPageRequest(const std::string& path,
                                                                const std::vector<ZRURLRequestParameter>& parameters);
    // A signed request must not be sent twice (the service refuses a nonce it has seen): going
    // back to one needs a new signature. For a request that carries a signature, the same path and
    // parameters signed anew; null for any other request.
    static std::optional<platform::UrlRequest> resignedRequest(const platform::UrlRequest& request);
    // True for an http(s) address outside the service's scheme, host and port: such a page opens
    // outside the dashboard, through the system, so that it can never fire the dashboard's links.
    static bool isForeignPage(const std::string& url);
    // True when the host is the one of that setting (the store's, the affiliate's, the OAuth redirect's).
    static bool isSettingHost(const std::string& host, const VRSettings::Value VRSettings::*setting);
    // True when the navigation was asked for by the service: the document that fired it (or the
    // reply that redirected to it) comes from the service's scheme, host and port. A load under
    // way in the same view proves nothing: a page may start one and then fire a link.
    static bool isAskedByService(const std::string& sourceUrl);

protected:
    // The web view when the view was loaded, else null (never loads the view).
    platform::ui::WebView* loadedWebView() const { return mWebView.get(); }

private:
    const std::map<std::string, std::string>& dispatch();

    platform::Ref<platform::ui::WebView> mWebView;
    platform::Ref<platform::ui::ActivityIndicator> mLoadingView;
    std::optional<std::map<std::string, std::string>> mDispatch;  // built on first use
    bool mDidFirstLoad = false;
};
