// Who asks for each navigation of the real web view: the document that fires it (a link, a form,
// a location set by its scripts), the reply that redirects, or nobody for a load asked for in
// code. A load under way never stands in for the document on screen.
#include "WebViewTestSupport.h"

namespace {

using namespace webtest;

TEST_F(WebViewTest, ANavigationIsAskedForByTheDocumentThatFiresItNotByTheLoadUnderWay)
{
    openSession();
    // The page starts loading a slow page, then fires a link of the dashboard's scheme while that
    // load is still under way.
    page("slow", "<p>slow</p>", 2);
    page("starts", "<body onload=\"location.href = '/web/slow'; location.href = 'vudarovod:approve';\"><p>x</p></body>");
    page("links", "<a href='/web/echo?went=1' style='display:block;height:100px'>go</a>");
    m_recorder.m_decide = [](const UrlRequest& request, WebNavigationType) {
        return request.m_sUrl.rfind("vudarovod:", 0) != 0;
    };
    loadAndWait("/web/starts");
    ASSERT_TRUE(waitFor([&] { return m_recorder.m_asked.size() == 3; })) << events();
    const std::string starts = url("/web/starts");
    EXPECT_EQ(m_recorder.m_asked, (std::vector<std::string>{starts + " from ", url("/web/slow") + " from " + starts,
                                                            "vudarovod:approve from " + starts}));
    ASSERT_TRUE(waitFor([&] { return !m_view->isLoading(); }));

    // A redirect is asked for by the reply that redirects.
    m_recorder.clear();
    const std::string redirect = url("/web/redirect?to=/web/links");
    loadAndWait("/web/redirect?to=/web/links");
    EXPECT_EQ(m_recorder.m_asked, (std::vector<std::string>{redirect + " from ", url("/web/links") + " from " + redirect}));

    // A tapped link by the page it is on (its own address, after the redirect).
    m_recorder.clear();
    m_view->tap({10, 50});
    ASSERT_TRUE(waitForEnd()) << events();
    EXPECT_EQ(m_recorder.m_asked, (std::vector<std::string>{url("/web/echo?went=1") + " from " + url("/web/links")}));
}

} // namespace
