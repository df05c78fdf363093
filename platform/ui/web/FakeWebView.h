// The web view's twin for controller tests: it loads nothing and runs no script. It records
// the requests, HTML strings and scripts it is given, asks its delegate the same questions the
// real view asks, and lets the test drive the rest: a page's own navigation (a tapped link, a
// redirect), the end or failure of a load, scripted answers to scripts.
#pragma once

#include "ui/web/WebView.h"

#include <map>
#include <string>
#include <vector>

namespace platform::ui {

class FakeWebView final : public WebView {
    PLATFORM_OBJECT_CLASS()
public:
    // While installed, WebView::make() builds fake views, kept in made() (newest last).
    static void installFactory();
    static void uninstallFactory();
    static std::vector<Ref<FakeWebView>>& made();

    // WebView. A load the delegate allows starts (webViewDidStartLoad) and stays under way
    // until finishLoad() or failLoad().
    void loadRequest(const UrlRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseUrl) override;
    void stopLoading() override;
    void reload() override;
    bool isLoading() const override { return m_bLoading; }
    bool canGoBack() const override { return m_nCurrent > 0; }
    void goBack() override;
    std::optional<UrlRequest> request() const override;
    // Records the script and answers what setAnswer() gave for it ("" otherwise).
    std::string stringByEvaluatingJavaScript(const std::string& script) override;
    // A picture of the bounds' size in the snapshot colour (white unless set).
    Ref<Image> snapshot() override;

    // The test's side.
    // A navigation of a page itself (a link, a form, a script): the delegate's answer, asked as
    // coming from sourceUrl, by default the document shown (documentUrl()). Allowed, it starts a
    // load as loadRequest does; refused while a load is under way, that load fails with code 102.
    bool navigate(const UrlRequest& request, WebNavigationType type,
                  const std::optional<std::string>& sourceUrl = std::nullopt);
    // The reply of the load under way redirects to the request: the delegate is asked with the
    // loading address as the source. Allowed, the same load goes on there; refused, it fails
    // with code 102. False when no load runs.
    bool redirect(const UrlRequest& request);
    // The address of the document shown ("" before the first finished load).
    std::string documentUrl() const;
    void finishLoad();
    void failLoad(const UrlError& error);
    void setAnswer(const std::string& script, const std::string& answer) { m_answers[script] = answer; }
    void setSnapshotColour(const Colour& colour) { m_snapshotColour = colour; }

    const std::vector<UrlRequest>& loadedRequests() const { return m_requests; }
    const std::vector<std::string>& loadedHtml() const { return m_html; }
    const std::vector<std::string>& evaluatedScripts() const { return m_scripts; }
    int stopCount() const { return m_nStops; }

private:
    bool start(const UrlRequest& request, WebNavigationType type, const std::string& sourceUrl);

    std::vector<UrlRequest> m_requests;
    std::vector<std::string> m_html;
    std::vector<std::string> m_scripts;
    std::map<std::string, std::string> m_answers;
    std::vector<UrlRequest> m_history;
    int m_nCurrent = -1;
    std::optional<UrlRequest> m_loading;
    bool m_bLoading = false;
    int m_nStops = 0;
    Colour m_snapshotColour = Colour::white();
};

} // namespace platform::ui
