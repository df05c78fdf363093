// Colours of the view toolkit.
#include "ui/Colour.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform::ui {

// Turns a colour written as text into channels by trying three forms in turn: an exact,
// case-sensitive name, a hex value after #, then four numbers. Text that fits none gives nullopt,
// and so does empty text, which reaches the last form with no numbers.
std::optional<Colour> parseColour(std::string_view text)
{
    struct Named {
        std::string_view name;
        Colour colour;
    };
    static const Named s_names[] = {
        {"clear", Colour::clear()},           {"black", Colour::black()},       {"white", Colour::white()},
        {"red", {1, 0, 0, 1}},                {"green", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
        {"grey", Colour::grey(0.5)},          {"lightGrey", Colour::grey(2.0 / 3.0)},
        {"darkGrey", Colour::grey(1.0 / 3.0)},
    };
    for (const Named& named : s_names)
        if (text == named.name)
            return named.colour;
    if (!text.empty() && text[0] == '#') {
        const std::string_view hex = text.substr(1);
        if (hex.size() != 6 && hex.size() != 8)
            return std::nullopt;
        uint32_t value = 0;
        auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        // from_chars stops at the first character it cannot use, so "#12345g" parses five digits
        // and is caught by the ptr check.
        if (ec != std::errc() || ptr != hex.data() + hex.size())
            return std::nullopt;
        // Six digits get an opaque alpha: ff8000 becomes ff8000ff, read below as red 1, green
        // 128/255, blue 0, alpha 1.
        if (hex.size() == 6)
            value = (value << 8) | 0xFF;
        return Colour{((value >> 24) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                      (value & 0xFF) / 255.0};
    }
    std::vector<double> values;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ',') {
            ++i;
            continue;
        }
        double value = 0.0;
        auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
        // from_chars accepts "nan", which would pass both range comparisons, hence the isfinite
        // test.
        if (ec != std::errc() || !std::isfinite(value) || value < 0.0 || value > 1.0)
            return std::nullopt;
        values.push_back(value);
        i = static_cast<size_t>(ptr - text.data());
    }
    if (values.size() != 4)
        return std::nullopt;
    return Colour{values[0], values[1], values[2], values[3]};
}

} // namespace platform::ui
