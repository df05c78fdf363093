// Reading Set-Cookie headers, matching cookies to URLs and the shared store.
#include "url/CookieStore.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace platform {

namespace {

// Turns Set-Cookie headers into cookies and picks the ones a request URL should carry. A reply
// passes through cookiesFromHeaders() and parseSetCookie() into setCookies(), which replaces or
// removes kept entries; a request takes the result of cookiesForUrl(), which requestHeaderFields()
// joins into one header. Both directions split URLs with the same helper and apply the same domain
// rule, on lower-case hosts without a port. Parsing works on its arguments alone, while the code
// that reads or changes m_cookies holds m_mutex.
struct UrlParts {
    bool m_bSecure = false;
    std::string m_sHost;  // lower case, no port
    std::string m_sPath;  // "/" when the URL has none; no query
};

// Answers nothing for a scheme other than http and https or for an empty host, so such a URL
// neither sets nor receives cookies.
std::optional<UrlParts> splitUrl(std::string_view url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return std::nullopt;
    UrlParts parts;
    const std::string_view name = url.substr(0, scheme);
    if (equalsIgnoringCase(name, "https"))
        parts.m_bSecure = true;
    else if (!equalsIgnoringCase(name, "http"))
        return std::nullopt;
    std::string_view rest = url.substr(scheme + 3);
    const size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // An IPv6 address has colons of its own, so it is cut after its bracket: "[::1]:8080" gives
    // "[::1]".
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        authority = authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1);
    } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        authority = authority.substr(0, colon);
    }
    if (authority.empty())
        return std::nullopt;
    for (char c : authority)
        parts.m_sHost += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view path = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    path = path.substr(0, path.find_first_of("?#"));
    parts.m_sPath = path.empty() ? "/" : std::string(path);
    return parts;
}

std::string lowered(std::string_view text)
{
    std::string out;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A numeric host ("127.0.0.1", "[::1]"): it has no parent domains.
bool isIpAddress(const std::string& host)
{
    return (!host.empty() && host.front() == '[') ||
           (!host.empty() && host.find_first_not_of("0123456789.") == std::string::npos);
}

// True when the host is the domain or a name under it; an address is under nothing.
bool domainMatches(const std::string& host, const std::string& domain)
{
    if (host == domain)
        return true;
    return !isIpAddress(host) && host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// A cookie path of "/shop" covers "/shop" and "/shop/cart" but not "/shopping". The cookie path
// must not be empty, because its last character is read; parseSetCookie() gives one that starts
// with "/".
bool pathMatches(const std::string& requestPath, const std::string& cookiePath)
{
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The directory of the request path: what a cookie without a Path attribute belongs to.
std::string defaultPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "/a/b" gives "/a" and "/a/" gives "/a", while "/a" has its only slash in front and gives
    // "/".
    if (path.empty() || path.front() != '/' || slash == 0 || slash == std::string::npos)
        return "/";
    return path.substr(0, slash);
}

// The callers' limit of four digits keeps the sum far from overflow. On failure the value may hold
// a partial number, so it counts only when the answer is true.
bool parseDigits(std::string_view token, size_t minDigits, size_t maxDigits, int& value)
{
    if (token.size() < minDigits || token.size() > maxDigits)
        return false;
    value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    year -= month <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
    // negative years too.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves day zero from 0000-03-01 to 1970-01-01. For 1970-01-01 the year is 1969,
    // era 4, yoe 369, doy 306 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

} // namespace

CookieStore& CookieStore::shared()
{
    static CookieStore s_store;
    return s_store;
}

std::optional<int64_t> CookieStore::parseHttpDate(std::string_view text)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    // A field below zero is still unset, and each token fills the first unset field it fits. In
    // "Sun, 06 Nov 1994 08:49:37 GMT", "Sun" names no month and leaves it unset, and "GMT" comes
    // when the month is already known.
    int hour = -1, minute = 0, second = 0, day = -1, month = -1, year = -1;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && !std::isalnum(static_cast<unsigned char>(text[pos])) && text[pos] != ':')
            ++pos;
        size_t end = pos;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == ':'))
            ++end;
        const std::string_view token = text.substr(pos, end - pos);
        pos = end;
        if (token.empty())
            continue;
        int value = 0;
        if (hour < 0 && token.find(':') != std::string_view::npos) {
            const size_t first = token.find(':');
            const size_t second_ = token.find(':', first + 1);
            if (second_ == std::string_view::npos || !parseDigits(token.substr(0, first), 1, 2, hour) ||
                !parseDigits(token.substr(first + 1, second_ - first - 1), 1, 2, minute) ||
                !parseDigits(token.substr(second_ + 1), 1, 2, second))
                return std::nullopt;
        } else if (day < 0 && parseDigits(token, 1, 2, value) && value >= 1) {
            // Days are tried before years, so in "06-Nov-94" the 06 becomes the day and the 94,
            // with the day taken, the year.
            day = value;
        } else if (month < 0 && token.size() >= 3 && std::isalpha(static_cast<unsigned char>(token[0]))) {
            const std::string name = lowered(token.substr(0, 3));
            for (int m = 0; m < 12; ++m) {
                if (name == kMonths[m])
                    month = m + 1;
            }
        } else if (year < 0 && parseDigits(token, 2, 4, value)) {
            year = value;
        }
    }
    if (hour < 0 || day < 0 || month < 0 || year < 0)
        return std::nullopt;
    // Two-digit years from 00 to 69 fall in the 2000s and 70 to 99 in the 1900s: 37 becomes 2037,
    // 94 becomes 1994.
    if (year < 70)
        year += 2000;
    else if (year < 100)
        year += 1900;
    if (year < 1601 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<Cookie> CookieStore::parseSetCookie(std::string_view header, const std::string& url, int64_t now)
{
    const std::optional<UrlParts> parts = splitUrl(url);
    if (!parts)
        return std::nullopt;
    const size_t semicolon = header.find(';');
    const std::string_view pair = header.substr(0, semicolon);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    Cookie cookie;
    cookie.m_sName = std::string(trimSpaceAndTab(pair.substr(0, equals)));
    cookie.m_sValue = std::string(trimSpaceAndTab(pair.substr(equals + 1)));
    if (cookie.m_sName.empty())
        return std::nullopt;
    // The defaults come from the URL; the Domain and Path attributes below may replace them.
    cookie.m_sDomain = parts->m_sHost;
    cookie.m_sPath = defaultPath(parts->m_sPath);
    // Kept apart from m_expires so that a readable Max-Age wins over Expires whichever of the two
    // comes first.
    std::optional<int64_t> maxAge;
    std::string_view attributes = semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
    while (!attributes.empty()) {
        const size_t next = attributes.find(';');
        const std::string_view attribute = attributes.substr(0, next);
        attributes = next == std::string_view::npos ? std::string_view() : attributes.substr(next + 1);
        const size_t eq = attribute.find('=');
        const std::string name = lowered(trimSpaceAndTab(attribute.substr(0, eq)));
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : trimSpaceAndTab(attribute.substr(eq + 1));
        if (name == "domain") {
            // Leading dots carry no meaning here: ".shop.example" is read as "shop.example", and a
            // Domain with nothing left is ignored.
            std::string_view domain = value;
            while (!domain.empty() && domain.front() == '.')
                domain.remove_prefix(1);
            if (domain.empty())
                continue;
            const std::string wanted = lowered(domain);
            // A reply from "a.shop.example" may name "shop.example" but not "b.shop.example"; a
            // mismatch drops the whole cookie, not just the attribute.
            if (!domainMatches(parts->m_sHost, wanted))
                return std::nullopt;  // a cookie for somebody else's domain
            // A top-level domain ("com", "localhost") holds every site under it: a cookie for it
            // would reach them all. Named by its own host it stays that host's alone.
            const bool bTopLevel = wanted.find('.') == std::string::npos;
            if (bTopLevel && wanted != parts->m_sHost)
                return std::nullopt;
            cookie.m_sDomain = wanted;
            cookie.m_bHostOnly = bTopLevel;
        } else if (name == "path") {
            // A Path that is empty or does not start with "/" leaves the earlier path in place.
            if (!value.empty() && value.front() == '/')
                cookie.m_sPath = std::string(value);
        } else if (name == "secure") {
            cookie.m_bSecure = true;
        } else if (name == "max-age") {
            bool negative = !value.empty() && value.front() == '-';
            const std::string_view digits = negative ? value.substr(1) : value;
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
                continue;
            int64_t seconds = 0;
            for (char c : digits) {
                // Checked before the multiplication, so the next digit cannot overflow; a longer
                // number stops at a quarter of the int64 range.
                if (seconds > (std::numeric_limits<int64_t>::max() - 9) / 10 / 2) {
                    seconds = std::numeric_limits<int64_t>::max() / 4;  // far enough in the future
                    break;
                }
                seconds = seconds * 10 + (c - '0');
            }
            // Zero or a negative age becomes the earliest time there is, which setCookies() treats
            // as a removal. Otherwise 60 seconds at time 1000 gives 1060, and the limit is
            // compared by subtraction so that the sum cannot overflow.
            maxAge = negative || seconds == 0 ? std::numeric_limits<int64_t>::min()
                                              : (seconds > std::numeric_limits<int64_t>::max() / 2 - now
                                                     ? std::numeric_limits<int64_t>::max() / 2
                                                     : now + seconds);
        } else if (name == "expires") {
            if (!maxAge) {
                if (const std::optional<int64_t> date = parseHttpDate(value))
                    cookie.m_expires = *date;
            }
        }
    }
    if (maxAge)
        cookie.m_expires = *maxAge;
    return cookie;
}

std::vector<Cookie> CookieStore::cookiesFromHeaders(const HeaderList& headers, const std::string& url, int64_t now)
{
    std::vector<Cookie> cookies;
    for (const auto& [name, value] : headers) {
        if (!equalsIgnoringCase(name, "Set-Cookie"))
            continue;
        // A rejected header is skipped without affecting the others. Header order is kept, so of
        // two cookies with the same identity setCookies() lets the later one win.
        if (std::optional<Cookie> cookie = parseSetCookie(value, url, now))
            cookies.push_back(std::move(*cookie));
    }
    return cookies;
}

HeaderList CookieStore::requestHeaderFields(const std::vector<Cookie>& cookies)
{
    if (cookies.empty())
        return {};
    std::string line;
    for (const Cookie& cookie : cookies)
        line += (line.empty() ? "" : "; ") + cookie.m_sName + "=" + cookie.m_sValue;
    return {{"Cookie", line}};
}

void CookieStore::setCookies(const std::vector<Cookie>& cookies)
{
    // Read once, so the whole batch is judged against the same moment.
    const int64_t now = nowSeconds();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Cookie& cookie : cookies) {
        // Name, domain and path together identify a cookie. The old one is erased before the new
        // one is appended, so a renewed cookie moves to the back and counts as the newest.
        std::erase_if(m_cookies, [&](const Cookie& kept) {
            return kept.m_sName == cookie.m_sName && kept.m_sDomain == cookie.m_sDomain && kept.m_sPath == cookie.m_sPath;
        });
        if (cookie.m_expires && *cookie.m_expires <= now)
            continue;  // an expired cookie only removes the one it names
        m_cookies.push_back(cookie);
    }
    // The front holds the cookies set longest ago, so they go first: three over the limit drops
    // the first three.
    if (m_cookies.size() > kMaxCookies)
        m_cookies.erase(m_cookies.begin(), m_cookies.begin() + static_cast<std::ptrdiff_t>(m_cookies.size() - kMaxCookies));
}

size_t CookieStore::storeFromResponse(const HeaderList& headers, const std::string& url)
{
    const std::vector<Cookie> cookies = cookiesFromHeaders(headers, url, nowSeconds());
    setCookies(cookies);
    // Counts the cookies accepted from the headers, including expired ones that only removed an
    // entry.
    return cookies.size();
}

std::vector<Cookie> CookieStore::cookiesForUrl(const std::string& url) const
{
    const std::optional<UrlParts> parts = splitUrl(url);
    if (!parts)
        return {};
    const int64_t now = nowSeconds();
    std::vector<Cookie> matching;
    {
        // The lock covers only the copying; sorting then works on this call's own copies.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Cookie& cookie : m_cookies) {
            // Expired cookies are passed over but stay in the list, since this method is const.
            if (cookie.m_expires && *cookie.m_expires <= now)
                continue;
            if (cookie.m_bSecure && !parts->m_bSecure)
                continue;
            // A host-only cookie needs exactly its own host; others also reach the names under
            // their domain.
            const bool hostMatches = cookie.m_bHostOnly ? parts->m_sHost == cookie.m_sDomain
                                                        : domainMatches(parts->m_sHost, cookie.m_sDomain);
            if (hostMatches && pathMatches(parts->m_sPath, cookie.m_sPath))
                matching.push_back(cookie);
        }
    }
    // Longer paths go first, so a cookie for "/shop/cart" precedes one for "/". The stable sort
    // keeps stored order among paths of equal length.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Cookie& a, const Cookie& b) { return a.m_sPath.size() > b.m_sPath.size(); });
    return matching;
}

void CookieStore::removeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cookies.clear();
}

size_t CookieStore::removeCookiesForHost(const std::string& host)
{
    std::string domain = host;
    std::transform(domain.begin(), domain.end(), domain.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t before = m_cookies.size();
    std::erase_if(m_cookies, [&](const Cookie& cookie) {
        // Removes what the host itself would be sent, whatever the path: "a.shop.example" also
        // loses a cookie shared across "shop.example", while clearing "shop.example" leaves
        // cookies set for "a.shop.example". The host is expected without a port.
        return cookie.m_bHostOnly ? cookie.m_sDomain == domain : domainMatches(domain, cookie.m_sDomain);
    });
    return before - m_cookies.size();
}

} // namespace platform
