// URL text as pages use it: a link read against the page's address, and form fields encoded
// for a query or a form body.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

// The scheme of an absolute URL, lower case ("http", "vudarovod"); "" for a relative one.
std::string urlScheme(std::string_view url);
// The reference read against the base (a page's address): absolute references as they are,
// "//host", "/path", "?query", "#fragment" and relative paths (with "." and ".." segments) as
// a browser reads them. Surrounding spaces are dropped.
std::string resolveUrl(std::string_view base, std::string_view reference);
// The origin of an absolute "scheme://host[:port]/..." URL as one text: scheme and host in lower
// case, then the port, the scheme's own (80, 443) when none is written ("https://api.example:443").
// "" for a URL without a host (about:blank, "vudarovod:approve", a relative reference): such a URL
// has no origin and is the same origin as nothing.
std::string urlOrigin(std::string_view url);
// True when both URLs have an origin and it is the same.
bool sameOrigin(std::string_view a, std::string_view b);
// The URL without its fragment.
std::string_view withoutFragment(std::string_view url);
// name=value pairs joined by "&", each side encoded as forms encode it (letters, digits and
// "*-._" kept, a space as "+", every other byte as %XX).
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

} // namespace platform::ui
