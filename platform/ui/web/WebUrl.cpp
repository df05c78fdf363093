// URL resolution and form encoding for the web view.
#include "ui/web/WebUrl.h"

#include <cctype>

namespace platform::ui {

namespace {

// "/a/b/../c/./d" -> "/a/c/d"
std::string removeDotSegments(std::string_view path)
{
    // Serves as a stack: a name is pushed, ".." pops the last one, "." does nothing. For
    // "/a/b/../c/./d", b is pushed and popped again, leaving a, c, d.
    std::vector<std::string> segments;
    size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    bool bTrailing = false;
    // Reaching start == size matters: "/a/" then yields a last empty segment, which keeps its
    // closing slash. Empty segments in the middle stay too.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        bTrailing = false;
        if (segment == "..") {
            // A ".." above the root is dropped, so "/../a" gives "/a".
            if (!segments.empty())
                segments.pop_back();
            bTrailing = true;
        } else if (segment == ".") {
            bTrailing = true;
        } else {
            segments.emplace_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& segment : segments)
        out += "/" + segment;
    // A path ending in a dot segment names a directory: "/a/b/.." becomes "/a/". The result is
    // never empty.
    if (bTrailing || out.empty())
        out += "/";
    return out;
}

} // namespace

std::string urlScheme(std::string_view url)
{
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':') {
            std::string scheme(url.substr(0, i));
            for (char& s : scheme)
                s = static_cast<char>(std::tolower(static_cast<unsigned char>(s)));
            return scheme;
        }
        // A character that no scheme may hold ends the search, so the colon in "a/b:c" does not
        // make it absolute.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

std::string urlOrigin(std::string_view url)
{
    const std::string scheme = urlScheme(url);
    if (scheme.empty())
        return {};
    // Lowering the case keeps the length, so the scheme's size still measures the original text.
    std::string_view rest = url.substr(scheme.size() + 1);
    if (rest.substr(0, 2) != "//")
        return {};
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information is no part of an origin; the last '@' ends it.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string port;
    // A colon with ']' after it lies inside an IPv6 address: "[::1]" has no port, "[::1]:8080" has
    // 8080.
    if (const size_t colon = authority.rfind(':');
        colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        port = std::string(authority.substr(colon + 1));
        authority = authority.substr(0, colon);
    }
    if (authority.empty())
        return {};
    if (port.empty())
        port = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
    std::string origin = scheme + "://";
    for (const char c : authority)
        origin += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return port.empty() ? origin : origin + ":" + port;
}

bool sameOrigin(std::string_view a, std::string_view b)
{
    const std::string origin = urlOrigin(a);
    // A URL without an origin matches nothing, not even itself: "about:blank" against
    // "about:blank" is false.
    return !origin.empty() && origin == urlOrigin(b);
}

std::string_view withoutFragment(std::string_view url)
{
    // Without a '#', find gives npos and the whole text is kept. The result is a view into the
    // caller's text and must not outlive it.
    return url.substr(0, url.find('#'));
}

std::string resolveUrl(std::string_view base, std::string_view reference)
{
    while (!reference.empty() && std::isspace(static_cast<unsigned char>(reference.front())))
        reference.remove_prefix(1);
    while (!reference.empty() && std::isspace(static_cast<unsigned char>(reference.back())))
        reference.remove_suffix(1);
    // An absolute reference comes back trimmed but otherwise as written, its dot segments
    // included.
    if (!urlScheme(reference).empty())
        return std::string(reference);
    const std::string scheme = urlScheme(base);
    if (scheme.empty())
        return std::string(reference);
    if (reference.empty())
        return std::string(withoutFragment(base));
    // The base's parts: scheme ":" ["//" authority] path ["?" query] ["#" fragment].
    const std::string_view rest = base.substr(scheme.size() + 1);
    std::string_view authority;
    std::string_view pathAndMore = rest;
    if (rest.substr(0, 2) == "//") {
        const size_t end = rest.find_first_of("/?#", 2);
        authority = rest.substr(0, end);
        pathAndMore = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    const std::string_view noFragment = withoutFragment(pathAndMore);
    const std::string_view path = noFragment.substr(0, noFragment.find('?'));
    if (authority.empty() && (path.empty() || path[0] != '/'))
        return std::string(reference);  // an opaque base ("about:blank") resolves nothing
    const std::string origin = scheme + ":" + std::string(authority);
    if (reference.substr(0, 2) == "//")
        return scheme + ":" + std::string(reference);
    // A fragment alone keeps the base's path and query; a query alone, below, keeps only the path.
    if (reference[0] == '#')
        return origin + std::string(noFragment) + std::string(reference);
    if (reference[0] == '?')
        return origin + std::string(path) + std::string(reference);
    // Split the reference's own query and fragment off its path.
    const size_t tail = reference.find_first_of("?#");
    // Dots and slashes in the query or fragment must not be taken for path segments. The path is
    // not empty here, since references starting with '?' or '#' have already returned, so reading
    // its first character is sound.
    const std::string_view refPath = reference.substr(0, tail);
    const std::string_view refTail = tail == std::string_view::npos ? std::string_view() : reference.substr(tail);
    std::string merged;
    if (refPath[0] == '/') {
        merged = std::string(refPath);
    } else {
        // The reference replaces what follows the base path's last slash: "/a/b" with "../c"
        // merges to "/a/../c", which ends as "/c". A host without a path counts as "/".
        const size_t slash = path.rfind('/');
        merged = (slash == std::string_view::npos ? std::string(authority.empty() ? "" : "/")
                                                  : std::string(path.substr(0, slash + 1))) +
                 std::string(refPath);
    }
    return origin + removeDotSegments(merged) + std::string(refTail);
}

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields)
{
    static const char kHex[] = "0123456789ABCDEF";
    auto encode = [](std::string& out, const std::string& text) {
        // Going by unsigned bytes keeps c >> 4 within 0 to 15 as an index. A character of several
        // UTF-8 bytes becomes several escapes, é giving "%C3%A9".
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                // A real '+' goes through the escape below as "%2B", so it stays distinct from a
                // space.
                out += '+';
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    std::string out;
    for (const auto& [name, value] : fields) {
        // Each field adds at least its '=', so out is empty only before the first one, even when
        // names and values are empty.
        if (!out.empty())
            out += '&';
        encode(out, name);
        out += '=';
        encode(out, value);
    }
    return out;
}

} // namespace platform::ui
