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
// The URL without its fragment.
std::string_view withoutFragment(std::string_view url);
// name=value pairs joined by "&", each side encoded as forms encode it (letters, digits and
// "*-._" kept, a space as "+", every other byte as %XX).
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

} // namespace platform::ui
