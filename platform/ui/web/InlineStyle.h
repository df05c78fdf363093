// An element's style attribute read and written one property at a time, as a page's scripts
// reach it through element.style: declarations "name: value" separated by semicolons.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

// The declarations in order, names lower case, values trimmed; a later one of a name wins.
std::vector<std::pair<std::string, std::string>> inlineStyleDeclarations(std::string_view style);
// The value of the property ("" when it is not set), without its "!important".
std::string inlineStyleProperty(std::string_view style, std::string_view name);
// The style with the property set to the value (its place kept when it was set), or removed for
// an empty value.
std::string withInlineStyleProperty(std::string_view style, std::string_view name, std::string_view value);
// The CSS name of a script's property name: backgroundColor and background-color give
// "background-color", cssFloat "float"; "" when it cannot name a property.
std::string cssPropertyName(std::string_view scriptName);

} // namespace platform::ui
