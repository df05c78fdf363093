// The shared cookie store: reading Set-Cookie, domain and path matching, expiry on an injected
// clock, replacement and the Cookie header.
#include "url/CookieStore.h"

#include <gtest/gtest.h>

namespace {

using platform::Cookie;
using platform::CookieStore;

// Checks the cookie store from single header to whole jar. The parsing tests call the static
// functions with a fixed time and compare complete cookies, while the others fill a store from
// response headers or ready-made cookies and read back what a given URL would be sent. Each store
// runs on its own fake clock started at the same moment, so expiry is exact and nothing is shared
// between tests.
constexpr int64_t kNow = 1'700'000'000;  // the fake clock's wall time, in seconds

TEST(CookieStoreTest, SetCookieIsReadWithItsDefaultsAndAttributes)
{
    // The expected cookies list name, value, domain, path, host-only, secure and expiry in
    // seconds. Without a Domain the cookie is host-only; without a usable Path it gets the URL's
    // directory, so /dir/page gives /dir and a relative path at /a/b falls back to /a. Max-Age
    // wins over Expires, zero or less becomes INT64_MIN, and the unreadable second Max-Age of
    // cookie i does not undo the first. An unreadable date leaves no expiry. The 2038 date lies
    // past the signed 32-bit range, so expiry needs 64 bits.
    const struct {
        const char* header;
        const char* url;
        Cookie expected;
    } cases[] = {
        {"a=1", "http://Example.com/dir/page", {"a", "1", "example.com", "/dir", true, false, std::nullopt}},
        {"a=1", "http://example.com/", {"a", "1", "example.com", "/", true, false, std::nullopt}},
        {"a=1", "http://example.com", {"a", "1", "example.com", "/", true, false, std::nullopt}},
        {" b = two words ; path=/x ; DOMAIN=.Example.COM; secure", "https://www.example.com/y",
         {"b", "two words", "example.com", "/x", false, true, std::nullopt}},
        {"c=\"q\"; Max-Age=60; Expires=Wed, 09 Jun 2038 10:18:14 GMT", "http://h:8080/",
         {"c", "\"q\"", "h", "/", true, false, kNow + 60}},
        {"d=; Expires=Wed, 09 Jun 2038 10:18:14 GMT", "http://h/", {"d", "", "h", "/", true, false, 2159691494}},
        {"e=1; expires=Sunday, 06-Nov-94 08:49:37 GMT", "http://h/", {"e", "1", "h", "/", true, false, 784111777}},
        {"f=1; Expires=Sun Nov  6 08:49:37 1994", "http://h/", {"f", "1", "h", "/", true, false, 784111777}},
        {"g=1; Expires=not a date; Path=relative", "http://h/a/b", {"g", "1", "h", "/a", true, false, std::nullopt}},
        {"h=1; Max-Age=0", "http://h/", {"h", "1", "h", "/", true, false, INT64_MIN}},
        {"i=1; Max-Age=-5; Max-Age=x", "http://h/", {"i", "1", "h", "/", true, false, INT64_MIN}},
        // A top-level domain named by its own host keeps the cookie to that host.
        {"j=1; Domain=.LocalHost", "http://localhost:8080/", {"j", "1", "localhost", "/", true, false, std::nullopt}},
        {"k=1; Domain=127.0.0.1", "http://127.0.0.1:8080/", {"k", "1", "127.0.0.1", "/", false, false, std::nullopt}},
    };
    for (const auto& c : cases) {
        const std::optional<Cookie> cookie = CookieStore::parseSetCookie(c.header, c.url, kNow);
        // Stops the test before an empty optional would be dereferenced on the next line.
        ASSERT_TRUE(cookie) << c.header;
        EXPECT_EQ(*cookie, c.expected) << c.header;
    }
}

TEST(CookieStoreTest, HeadersThatSetNothingAreRefused)
{
    const struct {
        const char* header;
        const char* url;
    } cases[] = {
        {"novalue", "http://h/"},
        {"=value", "http://h/"},
        {"", "http://h/"},
        {"a=1; Domain=other.com", "http://example.com/"},
        {"a=1; Domain=ample.com", "http://example.com/"},
        {"a=1; Domain=www.example.com", "http://example.com/"},
        // A top-level domain holds every site under it; an address has no parent domain.
        {"a=1; Domain=com", "http://evil.com/"},
        {"a=1; Domain=.localhost", "http://evil.localhost/"},
        {"a=1; Domain=0.0.1", "http://127.0.0.1/"},
        {"a=1; Domain=1", "http://10.0.0.1/"},
        {"a=1", "not a url"},
        {"a=1", "ftp://h/"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(CookieStore::parseSetCookie(c.header, c.url, kNow)) << c.header << " from " << c.url;
}

TEST(CookieStoreTest, RequestsGetTheCookiesOfTheirDomainAndPathLongestPathFirst)
{
    // The clock counts wall time in microseconds, whereas cookies expire in seconds, hence the
    // factor of a million.
    platform::FakeClock clock(0, kNow * 1'000'000);
    CookieStore store(clock);
    // Header names match in either case, and Content-Type is passed over. The four cookies differ
    // in one respect each: plain, deeper path, whole domain, secure.
    store.storeFromResponse({{"Set-Cookie", "root=1; Path=/"},
                             {"set-cookie", "deep=2; Path=/games/tower"},
                             {"Set-Cookie", "wide=3; Domain=example.com; Path=/"},
                             {"Set-Cookie", "safe=4; Secure; Path=/"},
                             {"Content-Type", "text/plain"}},
                            "https://www.example.com/games/index.html");
    // Joins the names in the order the store returns them, so each check below covers the order as
    // well as the selection; an empty string means no cookie matched.
    const auto names = [&](const std::string& url) {
        std::string out;
        for (const Cookie& cookie : store.cookiesForUrl(url))
            out += cookie.m_sName + " ";
        return out;
    };
    // The longest path comes first; root, wide and safe share the path / and keep the order they
    // were stored in. The plain http request below loses safe, which is secure.
    EXPECT_EQ(names("https://www.example.com/games/tower/1"), "deep root wide safe ");
    EXPECT_EQ(names("http://www.example.com/games/towers"), "root wide ");  // "/games/tower" is not a prefix by segment
    EXPECT_EQ(names("http://api.example.com/"), "wide ");                    // host-only cookies stay on their host
    EXPECT_EQ(names("http://example.com/"), "wide ");
    EXPECT_EQ(names("http://badexample.com/"), "");
    // A domain cookie of an address reaches that address only, never one that ends like it.
    store.setCookies({{"ip", "1", "0.0.1", "/", false, false, std::nullopt}});
    EXPECT_EQ(names("http://10.0.0.1/"), "");
    EXPECT_EQ(names("http://0.0.1/"), "ip ");
    EXPECT_EQ(store.countCookies("https://www.example.com/"), 3u);
    EXPECT_TRUE(store.hasCookies("http://example.com/x"));
    // The header carries names and values only, without attributes, in the order of the list
    // given.
    EXPECT_EQ(CookieStore::requestHeaderFields(store.cookiesForUrl("https://www.example.com/games/tower/")),
              (platform::HeaderList{{"Cookie", "deep=2; root=1; wide=3; safe=4"}}));
    // No cookies means no Cookie field at all, rather than one with an empty value.
    EXPECT_TRUE(CookieStore::requestHeaderFields({}).empty());
}

TEST(CookieStoreTest, ALaterCookieReplacesTheSameNameAndExpiryRemovesIt)
{
    platform::FakeClock clock(0, kNow * 1'000'000);
    CookieStore store(clock);
    const std::string url = "http://h/";
    store.storeFromResponse({{"Set-Cookie", "s=old"}, {"Set-Cookie", "t=1; Max-Age=10"}}, url);
    store.storeFromResponse({{"Set-Cookie", "s=new"}}, url);
    const std::vector<Cookie> kept = store.cookiesForUrl(url);
    ASSERT_EQ(kept.size(), 2u);
    // Both paths are equal, so the order shows the storing order: s was stored first, yet its
    // replacement stands behind t.
    EXPECT_EQ(kept[0].m_sName + "=" + kept[0].m_sValue + " " + kept[1].m_sName + "=" + kept[1].m_sValue, "t=1 s=new");

    clock.advanceMicros(10'000'000);  // t's ten seconds are up
    // The clock now stands exactly at t's expiry, kNow + 10, and that moment already counts as
    // expired.
    EXPECT_EQ(store.countCookies(url), 1u);
    // A date in the past is how a server deletes a cookie: the new s replaces the old one and is
    // not kept for requests.
    store.storeFromResponse({{"Set-Cookie", "s=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}}, url);
    EXPECT_FALSE(store.hasCookies(url));

    // Expiry has emptied the jar by now, so a fresh cookie gives removeAll() something to remove.
    store.storeFromResponse({{"Set-Cookie", "u=1"}}, url);
    store.removeAll();
    EXPECT_FALSE(store.hasCookies(url));
}

// A login service keeps its session on its parent domain: removing the login host's cookies
// takes every cookie a request to it would carry, and nothing the host is never sent.
TEST(CookieStoreTest, RemovingOneHostsCookiesTakesEveryCookieItWouldBeSentAndLeavesTheRest)
{
    platform::FakeClock clock(0, kNow * 1'000'000);
    CookieStore store(clock);
    store.storeFromResponse({{"Set-Cookie", "login=1"}, {"Set-Cookie", "deep=1; Path=/a"},
                             {"Set-Cookie", "own=1; Domain=www.example.com"}}, "http://www.example.com/a/b");
    store.storeFromResponse({{"Set-Cookie", "parent=1; Domain=example.com"}, {"Set-Cookie", "safe=1; Secure"}},
                            "https://www.example.com/");
    store.storeFromResponse({{"Set-Cookie", "other=1"}, {"Set-Cookie", "sibling=1; Domain=api.example.com"}},
                            "http://api.example.com/");
    store.storeFromResponse({{"Set-Cookie", "child=1; Domain=m.www.example.com"}}, "http://m.www.example.com/");
    store.storeFromResponse({{"Set-Cookie", "service=1"}}, "http://127.0.0.1:8080/");

    // The five are login, deep, own, parent and safe. Path and scheme play no part, so deep goes
    // despite its /a and safe despite being secure, and the host is compared without regard to
    // case.
    EXPECT_EQ(store.removeCookiesForHost("WWW.example.com"), 5u);
    EXPECT_FALSE(store.hasCookies("https://www.example.com/a/b"));
    const auto names = [&](const std::string& url) {
        std::string out;
        for (const Cookie& cookie : store.cookiesForUrl(url))
            out += cookie.m_sName + " ";
        return out;
    };
    EXPECT_EQ(names("http://api.example.com/"), "other sibling ");  // the parent domain's went with the login host's
    EXPECT_EQ(names("http://m.www.example.com/"), "child ");         // a domain below the host is not sent to it
    EXPECT_EQ(store.countCookies("http://127.0.0.1:9090/"), 1u);     // ports do not separate cookies
    // A cookie of example.com would have reached this host too, but parent is already gone, and
    // those left belong to other hosts.
    EXPECT_EQ(store.removeCookiesForHost("nobody.example.com"), 0u);
}

TEST(CookieStoreTest, TheStoreKeepsAtMostItsLimitDroppingTheOldest)
{
    platform::FakeClock clock(0, kNow * 1'000'000);
    CookieStore store(clock);
    std::vector<Cookie> cookies;
    // Five more than the limit, all with the same path, so c0 to c4 have to go and c5 becomes the
    // first one returned.
    for (size_t i = 0; i < CookieStore::kMaxCookies + 5; ++i)
        cookies.push_back({"c" + std::to_string(i), "v", "h", "/", true, false, std::nullopt});
    store.setCookies(cookies);
    const std::vector<Cookie> kept = store.cookiesForUrl("http://h/");
    ASSERT_EQ(kept.size(), CookieStore::kMaxCookies);
    EXPECT_EQ(kept.front().m_sName, "c5");
}

TEST(CookieStoreTest, HttpDatesOfTheThreeFormsAndNonsense)
{
    // The three spellings name the same second, so they share one value; the two-digit year 94 is
    // read as 1994.
    EXPECT_EQ(CookieStore::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    EXPECT_EQ(CookieStore::parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), 784111777);
    EXPECT_EQ(CookieStore::parseHttpDate("Sun Nov  6 08:49:37 1994"), 784111777);
    // The epoch is a valid date whose value is 0, not a failure.
    EXPECT_EQ(CookieStore::parseHttpDate("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
    // Covers a leap day together with a value beyond the signed 32-bit range.
    EXPECT_EQ(CookieStore::parseHttpDate("Mon, 29 Feb 2072 23:59:59 GMT"), 3224015999);
    // Among these are a date without a time of day, an hour of 25, a day of 32 and an unknown
    // month name: fields out of range are refused, not carried over into the next day or month.
    for (const char* bad : {"", "tomorrow", "Sun, 06 Nov 1994", "Sun, 06 Nov 1994 25:00:00 GMT", "06 Foo 1994 08:49:37",
                            "Sun, 32 Nov 1994 08:49:37 GMT", "1:2:3 1 jan 1500"})
        EXPECT_FALSE(CookieStore::parseHttpDate(bad)) << bad;
}

} // namespace
