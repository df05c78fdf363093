// Colours of the view toolkit: straight (not premultiplied) RGBA, each channel 0..1.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

namespace platform::ui {

struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;  // 0 is transparent; the default colour is clear

    static Colour clear() { return {}; }
    static Colour black() { return {0, 0, 0, 1}; }
    static Colour white() { return {1, 1, 1, 1}; }
    static Colour grey(double w, double alpha = 1.0) { return {w, w, w, alpha}; }
    // Channels 0..255, alpha 0..1.
    static Colour rgb255(int r, int g, int b, double alpha = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }

    Colour withAlpha(double alpha) const { return {r, g, b, alpha}; }
    // Each channel times k, kept within 0..1; alpha unchanged. Below 1 darker, above lighter.
    Colour scaled(double k) const
    {
        return {std::clamp(r * k, 0.0, 1.0), std::clamp(g * k, 0.0, 1.0), std::clamp(b * k, 0.0, 1.0), a};
    }
    // The way k (0..1) from this colour to the other one; alpha unchanged.
    Colour mixedWith(const Colour& other, double k) const
    {
        return {r + (other.r - r) * k, g + (other.g - g) * k, b + (other.b - b) * k, a};
    }
    bool isClear() const { return a <= 0.0; }
    friend bool operator==(const Colour&, const Colour&) = default;
};

// Interface-file forms: "#rrggbb", "#rrggbbaa", four numbers 0..1 ("1 0 0 1"), or a name:
// clear, black, white, red, green, blue, grey, lightGrey, darkGrey.
std::optional<Colour> parseColour(std::string_view text);

} // namespace platform::ui
