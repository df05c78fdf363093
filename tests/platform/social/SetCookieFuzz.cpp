// Arbitrary Set-Cookie headers (and dates) read, stored and matched against a few URLs.
#include "url/CookieStore.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Runs one input as a Set-Cookie value through parsing, storing and matching for four URLs, then
// through the date parser. It aborts if a parsed cookie has an empty name or a path not starting
// with a slash, or if the store hands out an expired cookie. One store serves every URL, so
// cookies stored for one are still there when the others are matched.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string header(reinterpret_cast<const char*>(data), size);
    static const char* const kUrls[] = {"http://example.com/a/b", "https://sub.example.com/", "http://127.0.0.1:8080/x?y",
                                        "http://[::1]:9/p"};
    platform::FakeClock clock;
    platform::CookieStore store(clock);
    for (const char* url : kUrls) {
        const std::optional<platform::Cookie> cookie = platform::CookieStore::parseSetCookie(header, url, 1'700'000'000);
        if (cookie && (cookie->m_sName.empty() || cookie->m_sPath.empty() || cookie->m_sPath.front() != '/'))
            std::abort();
        store.storeFromResponse({{"Set-Cookie", header}, {"set-cookie", header + "; Path=/"}}, url);
    }
    for (const char* url : kUrls) {
        for (const platform::Cookie& cookie : store.cookiesForUrl(url)) {
            // A cookie without an expiry passes; one expiring exactly at this second already
            // counts as expired.
            if (cookie.m_expires && *cookie.m_expires <= 1'700'000'000)
                std::abort();  // expired cookies are never sent
        }
        (void)platform::CookieStore::requestHeaderFields(store.cookiesForUrl(url));
    }
    (void)platform::CookieStore::parseHttpDate(header);
    return 0;
}
