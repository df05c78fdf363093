// Where the social network answers: its REST API (plain and secure), the video upload host and
// its web pages (login, permission and feed pages, the locale table, the login cookies). Read
// from the client's settings when they are loaded, else the built-in hosts.
#pragma once

#include <string>

struct FBEndpoints {
    std::string m_sApiBase;        // "http://api.../", ends in "/"
    std::string m_sApiSecureBase;  // "https://api.../"
    std::string m_sVideoBase;      // "http://api-video.../"
    std::string m_sWebBase;        // "http://www.../"

    // The installed hosts, else the settings' (VRSettings), else the built-in ones.
    static FBEndpoints current();
    // Installs hosts for current() (a test's stand-in; copied); null restores the settings.
    static void install(const FBEndpoints* endpoints);

    std::string apiURL() const { return m_sApiBase + "restserver.php"; }
    std::string apiSecureURL() const { return m_sApiSecureBase + "restserver.php"; }
    std::string videoURL() const { return m_sVideoBase + "restserver.php"; }
    // A page of the web host: path without its leading "/" ("login.php").
    std::string webURL(const std::string& path) const { return m_sWebBase + path; }
    // The host names (no scheme, port or path): the API's is the error domain of API errors; the
    // web host's is the login cookies' domain.
    std::string apiHost() const { return hostOf(m_sApiBase); }
    std::string webHost() const { return hostOf(m_sWebBase); }

    // The host of an absolute URL, lower case, without user, port or path; "" when none.
    static std::string hostOf(const std::string& url);
};
