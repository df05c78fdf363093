// The page bridge: how a server page asks the dashboard for something. A single page fires
// "vudarovod:ACTION?p1&p2" links; the web-navigation app fires "vudarovod://action/NAME?k=v"
// and "vudarovod://controller/Name?k=v". Links are read here and checked before anything runs:
// only a page that comes from the service's own API host may fire them, a link with two "?" is
// refused, and a screen named by a page must be a registered screen class.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VRPageBridge {

inline constexpr const char* kScheme = "vudarovod";
inline constexpr const char* kActionHost = "action";
inline constexpr const char* kControllerHost = "controller";

// The pieces of an absolute URL "scheme://authority/path?query#fragment"; the scheme and the
// host lower-cased, the port as written ("" when none). A URL without "//" has only a scheme and
// the rest as its path.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port;
    std::string path;
    std::optional<std::string> query;  // after the first "?", without the fragment
};
UrlParts splitUrl(std::string_view url);

// True for a link of the bridge's scheme.
bool isBridgeLink(std::string_view url);

// "vudarovod:ACTION?p1&p2": the action name and its parameters (none without a "?").
struct PageAction {
    std::string name;
    std::optional<std::vector<std::string>> parameters;
    friend bool operator==(const PageAction&, const PageAction&) = default;
};
// Null for another scheme or a link with more than one "?".
std::optional<PageAction> parsePageAction(std::string_view url);

// A link's options: the query with every "%20" read as a space, split at "&", each piece split
// at its first "=" into key and value; a piece without "=" is a key with an empty value, an empty
// piece is skipped.
using Options = std::map<std::string, std::string>;
Options optionsForQuery(std::string_view query);

// "vudarovod://action/NAME?k=v" or "vudarovod://controller/Name?k=v".
struct NavLink {
    enum class Kind { Action, Controller };
    Kind kind = Kind::Action;
    std::string name;  // the action's name ("alert"), or the screen's short name ("Profile")
    Options options;
    friend bool operator==(const NavLink&, const NavLink&) = default;
};
// Null for another scheme or host, more than one "?", an empty name, or a controller name that
// is not a registered screen.
std::optional<NavLink> parseNavLink(std::string_view url);

// True when the name is a plain word naming a screen class the loader can make.
bool isRegisteredScreen(std::string_view name);

// True when the document at documentUrl comes from the service: the same scheme, host and port
// (the scheme's default when none is written) as the service's base URL. A page loaded from a
// string (no address, "about:blank") is not.
bool isServiceDocument(std::string_view documentUrl, std::string_view serviceBaseUrl);

} // namespace VRPageBridge
