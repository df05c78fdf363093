// Letter case of the ASCII names in pages (tags, attributes, properties, schemes): other bytes stay.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace platform::ui {

inline std::string asciiLowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace platform::ui
