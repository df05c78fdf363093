// Escaping and URL helpers.
#include "ZRURLEscaping.h"

#include "Common/VRStringUtility.h"

#include <algorithm>

// Holds the text rules that signing depends on: percent-escaping, decoding, an IPv4 test and two
// ways of normalising a URL. The functions keep no state, and the URL ones work on views of the
// caller's text, copying only what they return. "%" is escaped too, so escaping a text twice gives
// a different result from escaping it once.
std::string ZRAddURIPercentEscapes(std::string_view text)
{
    return VRStringUtility::percentEscaped(text, "-._~");
}

std::optional<std::string> ZRReplacePercentEscapes(std::string_view text)
{
    return VRStringUtility::convertFromValidParameter(text);
}

bool ZRIsIPAddress(std::string_view text)
{
    int parts = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty part refuses "1..2.3" and a trailing dot; the three-digit limit also keeps the
        // sum below from overflowing.
        if (part.empty() || part.size() > 3)
            return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        if (value > 254)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // Parts are counted to the end, so "1.2.3.4.5" reaches five and is refused.
    return parts == 4;
}

std::string ZRAbsoluteNormalizedString(std::string_view url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return std::string(url);
    const size_t authorityEnd = url.find_first_of("/?#", scheme + 3);
    if (authorityEnd != std::string_view::npos && url[authorityEnd] != '#')
        return std::string(url);
    // Neither path nor query: the root path is implied (before any fragment).
    const std::string_view authority = url.substr(0, authorityEnd);
    const std::string_view rest = authorityEnd == std::string_view::npos ? std::string_view() : url.substr(authorityEnd);
    std::string text;
    text.reserve(url.size() + 1);
    text.append(authority);
    text.push_back('/');
    text.append(rest);
    return text;
}

namespace {

std::string lowerCased(std::string_view text)
{
    std::string out(text);
    // Changes ASCII letters only, so the result does not depend on the locale.
    for (char& c : out)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

} // namespace

std::string ZRSignatureBaseStringURI(std::string_view url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::string(url);
    const std::string scheme = lowerCased(url.substr(0, schemeEnd));
    const size_t authorityStart = schemeEnd + 3;
    // With no delimiter the search gives npos, and the minimum turns it into the end of the text.
    // Cutting here first keeps an "@" or ":" in the path or query out of the tests below.
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);  // user information never reaches the server's view of the URL
    // The port follows the last ":" outside an IPv6 literal's brackets.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    std::string_view host = authority;
    std::string_view port;
    // "[::1]:8080" splits into "[::1]" and "8080"; in "[::1]" the last colon lies before the
    // bracket, so there is no port.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    std::string text = scheme + "://" + lowerCased(host);
    // An empty port, as in "example.com:", loses its colon as well.
    if (!port.empty()) {
        std::string written(port);
        if (port.find_first_not_of("0123456789") == std::string_view::npos) {
            // The minimum keeps one digit when all are zeros, so "000" becomes "0".
            written.erase(0, std::min(written.find_first_not_of('0'), written.size() - 1));  // "0080" is port 80
            if ((scheme == "http" && written == "80") || (scheme == "https" && written == "443"))
                written.clear();
        }
        if (!written.empty())
            text += ":" + written;
    }
    std::string_view path = url.substr(authorityEnd);
    // When the authority is followed directly by "?" or "#", this leaves an empty path, which
    // becomes "/" below.
    path = path.substr(0, path.find_first_of("?#"));
    text += path.empty() ? std::string_view("/") : path;
    return text;
}
