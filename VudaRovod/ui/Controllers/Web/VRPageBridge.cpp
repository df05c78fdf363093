// The page bridge's link reading.
#include "Web/VRPageBridge.h"

#include "ControllerLoader/VRControllerLoader.h"

#include "ui/web/WebUrl.h"

#include <algorithm>
#include <cctype>

namespace VRPageBridge {

namespace {

// Turns links fired by web pages into plain values and refuses malformed ones; no action is
// carried out here. splitUrl does the general cutting, and parseNavLink builds on it for the "//"
// form, while parsePageAction uses it only to check the scheme and then cuts the short form
// itself. A refusal is an empty optional, so callers must test the result first. The functions
// share no state.
std::string lower(std::string_view text)
{
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::vector<std::string> split(std::string_view text, char separator)
{
    // Empty pieces are kept: "a&&b" gives "a", "" and "b", and an empty text gives one empty
    // piece.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        pieces.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return pieces;
        start = at + 1;
    }
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with)
{
    // The search resumes after the inserted text, so a replacement is not scanned again. The text
    // sought must not be empty, or the loop would never end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

} // namespace

UrlParts splitUrl(std::string_view url)
{
    UrlParts parts;
    size_t colon = url.find(':');
    // A colon counts as the scheme's end only before any of these characters: "page?a=b:c" has no
    // scheme and returns empty parts.
    size_t firstSpecial = url.find_first_of("/?#");
    if (colon == std::string_view::npos || (firstSpecial != std::string_view::npos && firstSpecial < colon))
        return parts;
    parts.scheme = lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    // The fragment goes first, so a "?" inside it is not taken for the start of a query.
    if (size_t hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    if (size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        // User information ends at the last "@", so "//name@host/" has the host "host".
        if (size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        // A colon with a "]" after it belongs to an IPv6 address: "[::1]" has no port,
        // "[::1]:8080" has port 8080.
        if (size_t portColon = authority.rfind(':'); portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
            parts.port = std::string(authority.substr(portColon + 1));
            authority = authority.substr(0, portColon);
        }
        parts.host = lower(authority);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    parts.path = std::string(rest);
    return parts;
}

bool isBridgeLink(std::string_view url)
{
    return splitUrl(url).scheme == kScheme;
}

std::optional<PageAction> parsePageAction(std::string_view url)
{
    if (!isBridgeLink(url))
        return std::nullopt;
    // The scheme check above guarantees a colon here. "vudarovod:open?a&b" leaves "open?a&b",
    // giving the name "open" and the parameters "a" and "b".
    std::string_view specifier = url.substr(url.find(':') + 1);
    std::vector<std::string> halves = split(specifier, '?');
    if (halves.size() > 2)
        return std::nullopt;
    PageAction action{halves[0], std::nullopt};
    // A "?" with nothing after it gives one empty parameter, unlike a link without "?", whose
    // parameters stay null.
    if (halves.size() == 2)
        action.parameters = split(halves[1], '&');
    return action;
}

Options optionsForQuery(std::string_view query)
{
    Options options;
    // Only "%20" is decoded; other escapes stay as written. "a=x%20y&b" gives a = "x y" and b =
    // "".
    for (const std::string& piece : split(replaceAll(std::string(query), "%20", " "), '&')) {
        if (piece.empty())
            continue;
        // Later equals signs stay in the value: "k=a=b" gives k = "a=b". A repeated key keeps its
        // last value.
        size_t equals = piece.find('=');
        if (equals == std::string::npos)
            options[piece] = "";
        else
            options[piece.substr(0, equals)] = piece.substr(equals + 1);
    }
    return options;
}

std::optional<NavLink> parseNavLink(std::string_view url)
{
    // Counted on the raw link, because splitUrl would quietly keep a second "?" as part of the
    // query.
    std::string_view withoutFragment = url.substr(0, url.find('#'));
    if (std::count(withoutFragment.begin(), withoutFragment.end(), '?') > 1)
        return std::nullopt;
    UrlParts parts = splitUrl(url);
    if (parts.scheme != kScheme)
        return std::nullopt;
    NavLink link;
    if (parts.host == kActionHost) {
        link.kind = NavLink::Kind::Action;
        // One leading slash is dropped and the rest must be a single segment: "/alert" gives
        // "alert", while "/a/b" is refused.
        link.name = parts.path.starts_with('/') ? parts.path.substr(1) : parts.path;
        if (link.name.empty() || link.name.find('/') != std::string::npos)
            return std::nullopt;
    } else if (parts.host == kControllerHost) {
        link.kind = NavLink::Kind::Controller;
        // Slashes are removed wherever they stand, so "/Profile/" is looked up as "Profile".
        link.name = replaceAll(parts.path, "/", "");
        if (!isRegisteredScreen(link.name))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (parts.query)
        link.options = optionsForQuery(*parts.query);
    return link;
}

bool isRegisteredScreen(std::string_view name)
{
    // The plain-name test runs first, so other text never reaches the class lookup.
    return VRControllerLoader::isPlainName(name) && VRControllerLoader::getControllerClass(std::string(name)) != nullptr;
}

bool isServiceDocument(std::string_view documentUrl, std::string_view serviceBaseUrl)
{
    // Comparing splitUrl's pieces would not do: it keeps the port as written, so an omitted
    // default port would differ from an explicit one.
    return platform::ui::sameOrigin(documentUrl, serviceBaseUrl);
}

} // namespace VRPageBridge
