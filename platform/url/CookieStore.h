// The process's shared cookie store: cookies set by responses, kept per domain and path, and the
// Cookie header of later requests to the same place. Plain HTTP requests use it only when made
// with cookie handling on.
#pragma once

#include "clock/Clock.h"
#include "url/UrlTypes.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Cookie {
    std::string m_sName;
    std::string m_sValue;        // as sent, quotes included
    std::string m_sDomain;       // lower case, no leading dot
    std::string m_sPath;         // starts with "/"
    bool m_bHostOnly = true;     // no Domain attribute: sent to that host alone
    bool m_bSecure = false;      // sent over https only
    std::optional<int64_t> m_expires;  // Unix seconds; none for a session cookie

    friend bool operator==(const Cookie&, const Cookie&) = default;
};

class CookieStore {
public:
    explicit CookieStore(Clock& clock = SystemClock::instance()) : m_pClock(&clock) {}

    // The store every request of the process shares.
    static CookieStore& shared();

    // One Set-Cookie header value read for the URL that answered: null when it sets nothing
    // (no "=", an empty name, or a Domain attribute that does not cover the URL's host or names
    // a top-level domain, which holds other sites; a top-level domain named by its own host keeps
    // the cookie to that host). A numeric host has no parent domains: only its own address covers it.
    // Attribute names ignore case; Max-Age wins over Expires; a date that cannot be read
    // leaves the cookie a session cookie. `now` is Unix seconds, for Max-Age.
    static std::optional<Cookie> parseSetCookie(std::string_view header, const std::string& url, int64_t now);
    // Every Set-Cookie header of a response read in turn; unreadable ones are left out.
    static std::vector<Cookie> cookiesFromHeaders(const HeaderList& headers, const std::string& url, int64_t now);
    // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT", also with dashes or a two-digit year) as
    // Unix seconds, or null.
    static std::optional<int64_t> parseHttpDate(std::string_view text);
    // The request header that sends these cookies: {"Cookie", "a=1; b=2"}; nothing for none.
    static HeaderList requestHeaderFields(const std::vector<Cookie>& cookies);

    // Stores the cookies (a later one replaces an earlier one of the same name, domain and path;
    // an expired one removes it).
    void setCookies(const std::vector<Cookie>& cookies);
    // Reads the response's Set-Cookie headers for the URL and stores what they set; answers how
    // many were read.
    size_t storeFromResponse(const HeaderList& headers, const std::string& url);
    // The unexpired cookies a request to the URL would send, longer paths first.
    std::vector<Cookie> cookiesForUrl(const std::string& url) const;
    size_t countCookies(const std::string& url) const { return cookiesForUrl(url).size(); }
    bool hasCookies(const std::string& url) const { return countCookies(url) > 0; }
    void removeAll();
    // Removes every cookie a request to the host would carry, whatever its path, scheme or port:
    // the host's own cookies and those set for a domain it lies in (a login service's session
    // cookies usually live on its parent domain), leaving the cookies other hosts keep to
    // themselves or to domains the host is not in; the host's name ignores case. Answers how
    // many went.
    size_t removeCookiesForHost(const std::string& host);

    // At most this many cookies are kept; the oldest go first.
    static constexpr size_t kMaxCookies = 3000;

private:
    int64_t nowSeconds() const { return m_pClock->wallMicros() / 1'000'000; }

    Clock* m_pClock;  // borrowed
    mutable std::mutex m_mutex;
    std::vector<Cookie> m_cookies;  // in the order they were first set
};

} // namespace platform
