// The page bridge's links, as tables: the single page's "vudarovod:ACTION?p1&p2", the web
// navigation's "vudarovod://action/NAME?k=v" and "vudarovod://controller/Name?k=v", with the
// links that are refused, and the check that only the service's own pages may fire them.
#include "Web/VRPageBridge.h"

#include <gtest/gtest.h>

namespace {

using namespace VRPageBridge;
using Params = std::vector<std::string>;

TEST(PageBridgeTest, SinglePageLinksGiveTheActionAndItsParameters)
{
    struct Case {
        const char* url;
        std::optional<PageAction> expected;
    };
    const Case cases[] = {
        {"vudarovod:pop", PageAction{"pop", std::nullopt}},
        {"vudarovod:push?Profile", PageAction{"push", Params{"Profile"}}},
        {"vudarovod:ipurchase?123456", PageAction{"ipurchase", Params{"123456"}}},
        {"vudarovod:approve", PageAction{"approve", std::nullopt}},
        {"vudarovod:push?a&b&c", PageAction{"push", Params{"a", "b", "c"}}},
        {"vudarovod:push?", PageAction{"push", Params{""}}},
        {"VUDAROVOD:decline", PageAction{"decline", std::nullopt}},
        // Refused: two question marks, another scheme.
        {"vudarovod:push?Profile?x", std::nullopt},
        {"vudarovod:push??", std::nullopt},
        {"http://127.0.0.1/pop", std::nullopt},
        {"pop", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePageAction(c.url), c.expected) << c.url;
}

TEST(PageBridgeTest, WebNavigationLinksGiveTheActionOrScreenAndTheirOptions)
{
    using K = NavLink::Kind;
    struct Case {
        const char* url;
        std::optional<NavLink> expected;
    };
    const Case cases[] = {
        {"vudarovod://action/alert?title=Hi%20there&message=Ok", NavLink{K::Action, "alert", {{"title", "Hi there"}, {"message", "Ok"}}}},
        {"vudarovod://action/startLoading?title=Page%202", NavLink{K::Action, "startLoading", {{"title", "Page 2"}}}},
        {"vudarovod://action/domLoaded?title=&barButton=Edit", NavLink{K::Action, "domLoaded", {{"title", ""}, {"barButton", "Edit"}}}},
        {"vudarovod://action/navPop", NavLink{K::Action, "navPop", {}}},
        {"vudarovod://action/addBarButton?barButtonImage=http://127.0.0.1/b.png", NavLink{K::Action, "addBarButton", {{"barButtonImage", "http://127.0.0.1/b.png"}}}},
        {"vudarovod://action/dismissNavController#top", NavLink{K::Action, "dismissNavController", {}}},
        // A piece without "=" is a key with an empty value; an empty piece is nothing; the value
        // keeps every "=" after the first.
        {"vudarovod://action/alert?flag&title=A", NavLink{K::Action, "alert", {{"flag", ""}, {"title", "A"}}}},
        {"vudarovod://action/alert?&&title=A&", NavLink{K::Action, "alert", {{"title", "A"}}}},
        {"vudarovod://action/alert?token=YWJj==", NavLink{K::Action, "alert", {{"token", "YWJj=="}}}},
        // Only "%20" is read; other escapes stay as the page wrote them.
        {"vudarovod://action/alert?title=a%26b", NavLink{K::Action, "alert", {{"title", "a%26b"}}}},
        {"vudarovod://controller/DeadEndError?message=Gone", NavLink{K::Controller, "DeadEndError", {{"message", "Gone"}}}},
        {"vudarovod://controller/Dead/End/Error", NavLink{K::Controller, "DeadEndError", {}}},
        {"VudaRovod://Controller/DeadEndError", NavLink{K::Controller, "DeadEndError", {}}},
        // Refused: two "?", another host, no name, a name that is no registered screen, another scheme.
        {"vudarovod://action/alert?title=a?b", std::nullopt},
        {"vudarovod://controller/DeadEndError?a=1?b=2", std::nullopt},
        {"vudarovod://other/alert", std::nullopt},
        {"vudarovod://action/", std::nullopt},
        {"vudarovod://action/a/b", std::nullopt},
        {"vudarovod://controller/NoSuchScreen", std::nullopt},
        {"vudarovod://controller/", std::nullopt},
        {"vudarovod://controller/Dead.EndError", std::nullopt},
        {"vudarovod://controller/VRDeadEndErrorController", std::nullopt},
        {"https://action/alert", std::nullopt},
        {"vudarovod:alert?title=x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseNavLink(c.url), c.expected) << c.url;
}

TEST(PageBridgeTest, OnlyPagesFromTheServiceHostMayFireActions)
{
    const char* service = "https://127.0.0.1:8443/";
    struct Case {
        const char* document;
        bool allowed;
    };
    const Case cases[] = {
        {"https://127.0.0.1:8443/pages/intro?landscape=0", true},
        {"HTTPS://127.0.0.1:8443/x", true},
        {"https://127.0.0.1:8443", true},
        {"https://127.0.0.1:9443/pages/intro", false},   // another port
        {"http://127.0.0.1:8443/pages/intro", false},    // another scheme
        {"https://127.0.0.2:8443/pages/intro", false},   // another host
        {"https://127.0.0.1.evil:8443/", false},
        {"https://127.0.0.1:8443@evil.example/", false},  // user info, the host is after "@"
        {"about:blank", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isServiceDocument(c.document, service), c.allowed) << c.document;
    EXPECT_TRUE(isServiceDocument("https://api.example/x", "https://api.example:443/"));
    EXPECT_TRUE(isServiceDocument("http://api.example:80/x", "http://api.example/"));
    EXPECT_FALSE(isServiceDocument("https://api.example/x", ""));
}

TEST(PageBridgeTest, SplitsUrlsIntoTheirPieces)
{
    UrlParts parts = splitUrl("HTTP://User@Host.Example:8080/a/b?x=1?y#frag");
    EXPECT_EQ(parts.scheme, "http");
    EXPECT_EQ(parts.host, "host.example");
    EXPECT_EQ(parts.port, "8080");
    EXPECT_EQ(parts.path, "/a/b");
    EXPECT_EQ(parts.query, "x=1?y");
    UrlParts bare = splitUrl("vudarovod:push?Profile");
    EXPECT_EQ(bare.scheme, "vudarovod");
    EXPECT_EQ(bare.host, "");
    EXPECT_EQ(bare.path, "push");
    EXPECT_EQ(bare.query, "Profile");
    EXPECT_EQ(splitUrl("/relative?x").scheme, "");
}

} // namespace
