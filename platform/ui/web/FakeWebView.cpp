// The scripted web view.
#include "ui/web/FakeWebView.h"

#include "objects/ClassDefinition.h"

#include <algorithm>

namespace platform::ui {

// Simulates a web view's loading as a small state machine driven by calls. Loads, navigations,
// reloads and back steps pass through start(), which asks the delegate and, if allowed, holds the
// request in m_loading with m_bLoading set. finishLoad() moves that request into m_history, where
// m_nCurrent marks the document shown; failLoad() drops it and leaves the history alone. Delegate
// calls may re-enter the view, so state is updated before the delegate hears of a start, finish or
// failure.
const ClassInfo& FakeWebView::staticClass()
{
    return platform::defineClassOnce<FakeWebView, WebView>("FakeWebView");
}

std::vector<Ref<FakeWebView>>& FakeWebView::made()
{
    static std::vector<Ref<FakeWebView>> s_made;
    return s_made;
}

void FakeWebView::installFactory()
{
    WebView::install([] {
        // The list shares ownership, so a test can still reach a view its controller has let go.
        Ref<FakeWebView> view = makeRef<FakeWebView>();
        made().push_back(view);
        return Ref<WebView>(view);
    });
}

void FakeWebView::uninstallFactory()
{
    WebView::install({});
    made().clear();
}

bool FakeWebView::start(const UrlRequest& request, WebNavigationType type, const std::string& sourceUrl)
{
    // Holds a reference so the view outlives a delegate call that releases its last owner.
    Ref<FakeWebView> keep(this);
    if (delegate() != nullptr && !delegate()->webViewShouldStartLoad(*this, request, type, sourceUrl)) {
        // A refused link, form or back step leaves the running load alone; a refusal of another
        // type, such as Other or Reload, ends it.
        if (m_bLoading && type != WebNavigationType::LinkClicked && type != WebNavigationType::FormSubmitted &&
            type != WebNavigationType::BackForward)
            failLoad(WebError::frameLoadInterrupted());
        return false;
    }
    // Must come before m_loading is set, since failLoad() clears it; the delegate hears of the
    // cancellation before the new start.
    if (m_bLoading)
        failLoad(UrlError::make(UrlErrorCode::Cancelled));
    m_loading = request;
    m_bLoading = true;
    if (delegate() != nullptr)
        delegate()->webViewDidStartLoad(*this);
    return true;
}

void FakeWebView::loadRequest(const UrlRequest& request)
{
    // Recorded before the delegate is asked, so refused requests are listed too.
    m_requests.push_back(request);
    start(request, WebNavigationType::Other, {});
}

void FakeWebView::loadHTMLString(const std::string& html, const std::string& baseUrl)
{
    m_html.push_back(html);
    UrlRequest request;
    request.m_sUrl = baseUrl.empty() ? "about:blank" : baseUrl;
    start(request, WebNavigationType::Other, {});
}

bool FakeWebView::navigate(const UrlRequest& request, WebNavigationType type, const std::optional<std::string>& sourceUrl)
{
    return start(request, type, sourceUrl ? *sourceUrl : documentUrl());
}

bool FakeWebView::redirect(const UrlRequest& request)
{
    if (!m_bLoading || !m_loading)
        return false;
    Ref<FakeWebView> keep(this);
    if (delegate() != nullptr && !delegate()->webViewShouldStartLoad(*this, request, WebNavigationType::Other, m_loading->m_sUrl)) {
        if (m_bLoading)
            failLoad(WebError::frameLoadInterrupted());
        return false;
    }
    // The delegate may have ended the load while answering, which leaves nothing to redirect.
    if (!m_bLoading)
        return false;
    // Only the target changes: no second start is reported.
    m_loading = request;
    return true;
}

std::string FakeWebView::documentUrl() const
{
    return m_nCurrent >= 0 ? m_history[static_cast<size_t>(m_nCurrent)].m_sUrl : std::string();
}

void FakeWebView::stopLoading()
{
    // Counts calls made while nothing loads as well.
    ++m_nStops;
    if (m_bLoading)
        failLoad(UrlError::make(UrlErrorCode::Cancelled));
}

void FakeWebView::reload()
{
    if (m_nCurrent >= 0)
        start(m_history[static_cast<size_t>(m_nCurrent)], WebNavigationType::Reload, {});
}

void FakeWebView::goBack()
{
    if (canGoBack() && start(m_history[static_cast<size_t>(m_nCurrent - 1)], WebNavigationType::BackForward, {}))
        m_history.resize(static_cast<size_t>(m_nCurrent--));
}

std::optional<UrlRequest> FakeWebView::request() const
{
    // During a load this is the address on its way, while documentUrl() still gives the document
    // shown.
    if (m_loading)
        return m_loading;
    if (m_nCurrent >= 0)
        return m_history[static_cast<size_t>(m_nCurrent)];
    return std::nullopt;
}

void FakeWebView::finishLoad()
{
    if (!m_bLoading)
        return;
    Ref<FakeWebView> keep(this);
    m_bLoading = false;
    if (m_loading) {
        // Before the first document m_nCurrent is -1, so the size becomes 0 and the request lands
        // at index 0.
        m_history.resize(static_cast<size_t>(m_nCurrent + 1));
        m_history.push_back(*m_loading);
        m_nCurrent = static_cast<int>(m_history.size()) - 1;
        m_loading.reset();
    }
    if (delegate() != nullptr)
        delegate()->webViewDidFinishLoad(*this);
}

void FakeWebView::failLoad(const UrlError& error)
{
    Ref<FakeWebView> keep(this);
    m_bLoading = false;
    m_loading.reset();
    if (delegate() != nullptr)
        delegate()->webViewDidFailLoad(*this, error);
}

std::string FakeWebView::stringByEvaluatingJavaScript(const std::string& script)
{
    m_scripts.push_back(script);
    // The script must match the setAnswer() text exactly.
    const auto it = m_answers.find(script);
    return it == m_answers.end() ? std::string() : it->second;
}

Ref<Image> FakeWebView::snapshot()
{
    // Fractions are cut off, and empty bounds still give a 1 by 1 picture.
    const int width = std::max(1, static_cast<int>(bounds().size.width));
    const int height = std::max(1, static_cast<int>(bounds().size.height));
    const Colour c = m_snapshotColour;
    // Clamps, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
    return Image::fromRgba(width, height, rgba.data());
}

} // namespace platform::ui
