// The twin the page controllers' tests use: it is what WebView::make() builds while installed,
// asks its delegate what the real view asks, and lets a test end loads and answer scripts.
#include "ui/web/FakeWebView.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Writes each delegate call down as a line of text in the order it arrives, so a test compares a
// whole sequence with one list. Who asked goes to a list of its own, which keeps the event lines
// the same whatever the source.
class Journal final : public WebViewDelegate {
public:
    // Read afresh at every ask, so a test flips it between two calls to allow a load and then
    // refuse what follows it.
    bool m_bAllow = true;
    std::vector<std::string> m_events;
    std::vector<std::string> m_sources;  // who asked, one per "ask"
    bool webViewShouldStartLoad(WebView&, const UrlRequest& request, WebNavigationType type,
                                const std::string& sourceUrl) override
    {
        // The type is written as its number: LinkClicked gives 0 and Other gives 5, so the
        // expected strings depend on the enum's values. The line is added before the answer is
        // returned, so a refused request is listed too.
        m_events.push_back("ask " + request.m_sUrl + " " + std::to_string(static_cast<int>(type)));
        m_sources.push_back(sourceUrl);
        return m_bAllow;
    }
    void webViewDidStartLoad(WebView&) override { m_events.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { m_events.push_back("finish"); }
    void webViewDidFailLoad(WebView&, const UrlError& error) override
    {
        m_events.push_back("fail " + std::to_string(error.m_nCode));
    }
};

class FakeWebViewTest : public ::testing::Test {
protected:
    void SetUp() override { FakeWebView::installFactory(); }
    // Also runs after the test that has already uninstalled the factory itself, so uninstalling
    // twice has to be harmless.
    void TearDown() override { FakeWebView::uninstallFactory(); }
};

TEST_F(FakeWebViewTest, MakeBuildsTheTwinWhileInstalled)
{
    const Ref<WebView> view = WebView::make({{0, 0}, {320, 200}});
    // An assertion that ends the test, because front() on an empty list is undefined. The other
    // tests take front() for the view they have just made, which holds only if no twin of an
    // earlier test is still listed.
    ASSERT_EQ(FakeWebView::made().size(), 1u);
    EXPECT_EQ(view.get(), FakeWebView::made().front().get());
    EXPECT_EQ(view->frame().size.height, 200);
    FakeWebView::uninstallFactory();
    const Ref<WebView> real = WebView::make({{0, 0}, {10, 10}});
    EXPECT_EQ(real->classInfo().name(), "HtmlWebView");
}

TEST_F(FakeWebViewTest, LoadsAskStartAndEndWhenTheTestSays)
{
    const Ref<WebView> view = WebView::make({{0, 0}, {320, 480}});
    FakeWebView& fake = *FakeWebView::made().front();
    Journal journal;
    view->setDelegate(&journal);
    UrlRequest request;
    request.m_sUrl = "http://127.0.0.1/pages/intro";
    view->loadRequest(request);
    EXPECT_TRUE(view->isLoading());
    fake.finishLoad();
    EXPECT_EQ(journal.m_events, (std::vector<std::string>{"ask http://127.0.0.1/pages/intro 5", "start", "finish"}));
    ASSERT_EQ(fake.loadedRequests().size(), 1u);
    EXPECT_EQ(view->request()->m_sUrl, request.m_sUrl);

    // A link the delegate refuses is not followed; a redirect refused while loading fails with 102.
    journal.m_events.clear();
    journal.m_bAllow = false;
    // Nothing is loading here, so the refusal leaves just the "ask" line with type 0 and no
    // failure.
    EXPECT_FALSE(fake.navigate(request, WebNavigationType::LinkClicked));
    journal.m_bAllow = true;
    // Left unfinished on purpose: the navigation refused next then counts as a redirect of this
    // load and ends it with 102.
    view->loadHTMLString("<p>x</p>", "");
    journal.m_bAllow = false;
    fake.navigate(request, WebNavigationType::Other);
    // The load has already failed, so this adds no event, yet stopCount() still goes up to 1.
    view->stopLoading();
    EXPECT_EQ(journal.m_events, (std::vector<std::string>{"ask http://127.0.0.1/pages/intro 0", "ask about:blank 5",
                                                          "start", "ask http://127.0.0.1/pages/intro 5", "fail 102"}));
    EXPECT_EQ(fake.loadedHtml(), (std::vector<std::string>{"<p>x</p>"}));
    EXPECT_EQ(fake.stopCount(), 1);

    journal.m_bAllow = true;
    view->loadRequest(request);
    // Drops the "ask" and "start" of the load just begun, leaving only what stopping it reports:
    // -999, not the 102 of a refusal.
    journal.m_events.clear();
    view->stopLoading();
    EXPECT_EQ(journal.m_events, (std::vector<std::string>{"fail -999"}));
    // The journal is declared after the view and so destroyed before it; detaching it keeps the
    // view from holding a dangling delegate.
    view->setDelegate(nullptr);
}

TEST_F(FakeWebViewTest, NavigationsAreAskedForByTheDocumentShownOrTheRedirectingLoad)
{
    const Ref<WebView> view = WebView::make({{0, 0}, {320, 480}});
    FakeWebView& fake = *FakeWebView::made().front();
    Journal journal;
    view->setDelegate(&journal);
    auto request = [](const std::string& url) {
        UrlRequest r;
        r.m_sUrl = url;
        return r;
    };
    view->loadRequest(request("http://a.example/one"));                       // code: nobody
    EXPECT_TRUE(fake.redirect(request("http://b.example/two")));              // the reply of one
    fake.finishLoad();
    EXPECT_EQ(fake.documentUrl(), "http://b.example/two");
    // Allowed but never finished, so the document shown stays two's and the next navigation still
    // names it as its source.
    fake.navigate(request("http://c.example/three"), WebNavigationType::LinkClicked);
    fake.navigate(request("x:y"), WebNavigationType::Other);                  // still two's, while three loads
    // A source passed explicitly takes the place of the shown document's address.
    fake.navigate(request("x:z"), WebNavigationType::Other, "http://d.example/");
    EXPECT_EQ(journal.m_sources, (std::vector<std::string>{"", "http://a.example/one", "http://b.example/two",
                                                           "http://b.example/two", "http://d.example/"}));
    // A refused redirect fails the load with 102; without a load there is nothing to redirect.
    journal.m_bAllow = false;
    journal.m_events.clear();
    view->loadHTMLString("<p>x</p>", "");
    journal.m_bAllow = true;
    view->loadRequest(request("http://a.example/one"));
    journal.m_bAllow = false;
    // Cleared once the load is under way, so the list below holds only what the refused redirect
    // causes.
    journal.m_events.clear();
    EXPECT_FALSE(fake.redirect(request("http://b.example/two")));
    EXPECT_EQ(journal.m_events, (std::vector<std::string>{"ask http://b.example/two 5", "fail 102"}));
    EXPECT_FALSE(fake.redirect(request("http://b.example/two")));
    view->setDelegate(nullptr);
}

TEST_F(FakeWebViewTest, ScriptsAreRecordedAndAnsweredAndSnapshotsHaveTheViewsSize)
{
    const Ref<WebView> view = WebView::make({{0, 0}, {30, 20}});
    FakeWebView& fake = *FakeWebView::made().front();
    // The answer is keyed by the script's text; a script without one, such as VR.goBack() below,
    // evaluates to an empty string but is recorded all the same.
    fake.setAnswer("VR.flags.globalBarButton", "Edit");
    EXPECT_EQ(view->stringByEvaluatingJavaScript("VR.flags.globalBarButton"), "Edit");
    EXPECT_EQ(view->stringByEvaluatingJavaScript("VR.goBack()"), "");
    EXPECT_EQ(fake.evaluatedScripts(), (std::vector<std::string>{"VR.flags.globalBarButton", "VR.goBack()"}));
    fake.setSnapshotColour(Colour::black());
    const Ref<Image> image = view->snapshot();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 30);
    EXPECT_EQ(image->height(), 20);
    // Four bytes a pixel: black shows as 0 in the first, and the last is alpha, 255 for opaque.
    uint8_t p[4];
    image->pixel(5, 5, p);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 255);
}

} // namespace
} // namespace platform::ui
