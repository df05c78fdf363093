// Escaping and URL helpers.
#include "ZRURLEscaping.h"

#include "Common/VRStringUtility.h"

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
