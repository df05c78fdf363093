// The cookies the web view keeps from the replies of the pages it shows: a page of another host
// under the same top-level domain as the login pages (evil.localhost beside localhost, both the
// stand-in service on the loopback host) keeps its own cookies, but cannot set one for the whole
// top-level domain and so slip its session into the login pages' requests.
#include "WebViewTestSupport.h"

namespace {

using namespace webtest;

class WebViewCookieTest : public WebViewTest {
protected:
    // The stand-in's address under another name of the loopback host.
    std::string at(const std::string& host, const std::string& path) const
    {
        std::string address = url(path);
        address.replace(address.find("127.0.0.1"), 9, host);
        return address;
    }
    // An open page under /web/ whose reply sets the cookie.
    void cookiePage(const std::string& name, const std::string& setCookie)
    {
        vrtest::httpPost(url("/_fixture/page"),
                         "{\"path\": " + vrtest::jsonString("/web/" + name) + ", \"body\": \"<p>welcome</p>\", " +
                             "\"open\": true, \"headers\": {\"Set-Cookie\": " + vrtest::jsonString(setCookie) + "}}");
    }
    void loadFrom(const std::string& address)
    {
        UrlRequest request;
        request.m_sUrl = address;
        loadAndWait(request);
    }
    static std::string cookieNames(const std::string& address)
    {
        std::string names;
        for (const platform::Cookie& cookie : platform::CookieStore::shared().cookiesForUrl(address))
            names += cookie.m_sName + " ";
        return names;
    }
};

TEST_F(WebViewCookieTest, APageOfAnotherHostCannotSetACookieForTheTopLevelDomainItSharesWithTheLoginPages)
{
    cookiePage("own", "own=1; Domain=evil.localhost; Path=/");
    cookiePage("toss", "c_user=attacker; Domain=localhost; Path=/");
    loadFrom(at("evil.localhost", "/web/own"));
    loadFrom(at("evil.localhost", "/web/toss"));
    ASSERT_EQ(m_recorder.m_nFinished, 2) << events();
    // Its own cookie it keeps; the one for every host under "localhost" is refused.
    EXPECT_EQ(cookieNames(at("evil.localhost", "/web/x")), "own ");
    EXPECT_EQ(cookieNames(at("localhost", "/login.php")), "");
}

} // namespace
