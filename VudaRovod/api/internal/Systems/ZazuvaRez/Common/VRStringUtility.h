// Percent-escaping of request parameter values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class VRStringUtility {
public:
    // Every byte except ASCII letters, digits and the marks kept becomes '%' and two uppercase
    // hexadecimal digits (so a non-ASCII character becomes one escape per UTF-8 byte).
    static std::string percentEscaped(std::string_view value, std::string_view keptMarks);
    // The same, keeping '-' and '_'.
    static std::string convertToValidParameter(std::string_view value);
    // Undoes every escape. Null when an escape is malformed or the result is not UTF-8.
    static std::optional<std::string> convertFromValidParameter(std::string_view value);
};
