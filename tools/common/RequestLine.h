// The method and path of a request given on a tool's command line: the method is sent in upper
// case (the signature covers it as sent), and a path that the request could not carry as given is
// refused: a "?" or "#" (the query and fragment are not part of what is signed) or a "." or ".."
// segment (normalised away before the server checks the signature).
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

// Why the path cannot be sent, or none.
inline std::optional<std::string> refusedPath(const std::string& path)
{
    if (path.find_first_of("?#") != std::string::npos)
        return "the path holds \"?\" or \"#\": give parameters as NAME=VALUE";
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment == "." || segment == "..")
            return "the path holds a \".\" or \"..\" segment";
        if (end == std::string::npos)
            return std::nullopt;
        start = end + 1;
    }
}

// The path of an absolute URL (from the first "/" after "://"), or "" when it has none.
inline std::string pathOfUrl(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? std::string() : url.substr(slash);
}

} // namespace tools
