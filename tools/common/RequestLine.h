// The method and path of a request given on a tool's command line: the method is sent in upper
// case (the signature covers it as sent), and a path that the request could not carry as given is
// refused: a "?" or "#" (the query and fragment are not part of what is signed) or a "." or ".."
// segment, also escaped (normalised away before the server checks the signature).
#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace tools {

inline std::string upperCaseMethod(std::string method)
{
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return method;
}

// The path with its %XX escapes (either case) decoded; an escape that is not one stays as it is.
inline std::string decodedPath(const std::string& path)
{
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2]));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

// Why the path cannot be sent, or none. Dot segments are looked for in the decoded path too: a
// server may decode "%2e%2e" or "..%2f" before it resolves the path.
inline std::optional<std::string> refusedPath(const std::string& path)
{
    if (path.find_first_of("?#") != std::string::npos)
        return "the path holds \"?\" or \"#\": give parameters as NAME=VALUE";
    for (const std::string& form : {path, decodedPath(path)}) {
        size_t start = 0;
        for (;;) {
            const size_t end = form.find('/', start);
            const std::string segment = form.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (segment == "." || segment == "..")
                return "the path holds a \".\" or \"..\" segment (written out or escaped)";
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return std::nullopt;
}

// The path of an absolute URL (from the first "/" after "://"), or "" when it has none.
inline std::string pathOfUrl(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? std::string() : url.substr(slash);
}

} // namespace tools
