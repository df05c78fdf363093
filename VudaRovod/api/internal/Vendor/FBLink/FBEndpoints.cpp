// The social network's hosts from the settings.
#include "FBLink/FBEndpoints.h"

#include "Kernel/Settings/VRSettings.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

std::string withSlash(std::string url)
{
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

// An empty optional means that nothing is installed. The static inside the function is built on
// first use, so it does not depend on the start-up order of other globals.
std::optional<FBEndpoints>& installed()
{
    static std::optional<FBEndpoints> s_installed;
    return s_installed;
}

} // namespace

void FBEndpoints::install(const FBEndpoints* endpoints)
{
    if (endpoints != nullptr)
        installed() = *endpoints;
    else
        installed().reset();
}

// The settings are read again on each call, so the result is a snapshot that later changes do not
// touch.
FBEndpoints FBEndpoints::current()
{
    // Installed hosts replace all four bases at once and skip withSlash, so whoever installs them
    // supplies the trailing slashes.
    if (installed())
        return *installed();
    FBEndpoints endpoints{"http://api.fblink.example/", "https://api.fblink.example/",
                          "http://api-video.fblink.example/", "http://www.fblink.example/"};
    if (const VRSettings* settings = VRSettings::Instance()) {
        // Each setting overrides its own base alone; one that is not set leaves the built-in host
        // standing.
        if (settings->facebookApiUrl)
            endpoints.m_sApiBase = withSlash(*settings->facebookApiUrl);
        if (settings->facebookApiSecureUrl)
            endpoints.m_sApiSecureBase = withSlash(*settings->facebookApiSecureUrl);
        if (settings->facebookVideoUrl)
            endpoints.m_sVideoBase = withSlash(*settings->facebookVideoUrl);
        if (settings->facebookWebUrl)
            endpoints.m_sWebBase = withSlash(*settings->facebookWebUrl);
    }
    return endpoints;
}

std::string FBEndpoints::hostOf(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return "";
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    std::string authority = url.substr(start, end - start);
    // The last "@" counts, so a user part that holds one itself is removed whole.
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    // An IPv6 literal has colons of its own, so brackets are handled before the port is looked
    // for: "[::1]:80" gives "::1".
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        authority = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else if (const size_t colon = authority.find(':'); colon != std::string::npos) {
        authority.erase(colon);
    }
    std::transform(authority.begin(), authority.end(), authority.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return authority;
}
