// The outside login service's stand-in pictures: blue like its title bar, with a white "f" mark.
// The buttons are 28 pixels high, as high as the text font's line and a border; the pressed
// forms are darker.
#include "LoginServicePainter.h"

namespace LoginServicePainter {

namespace {

constexpr Rgba kBlue = rgb(109, 132, 180);       // the title bar's blue
constexpr Rgba kDeepBlue = rgb(59, 89, 152);
constexpr Rgba kBorder = rgb(41, 68, 126);
constexpr Rgba kWhite = rgb(255, 255, 255);

// A white "f" in a box of side n at (x, y).
void mark(Canvas& canvas, int x, int y, int n, Rgba box)
{
    canvas.panel(x, y, n, n, box, kBorder, 1, n / 6);
    const float s = n / 16.0f;
    canvas.line(x + 9.5f * s, y + 4.0f * s, x + 9.5f * s, y + 14.5f * s, 2.2f * s, kWhite);
    canvas.line(x + 9.5f * s, y + 4.5f * s, x + 12.0f * s, y + 3.5f * s, 2.0f * s, kWhite);
    canvas.line(x + 6.5f * s, y + 7.5f * s, x + 12.0f * s, y + 7.5f * s, 1.8f * s, kWhite);
}

Canvas button(const TextPainter& text, const std::string& label, bool bPressed)
{
    constexpr int kHeight = 28;
    const int width = 8 + 20 + 8 + text.width(TextPainter::FONT_TEXT, label) + 10;
    Canvas canvas(width, kHeight);
    const Rgba top = bPressed ? kDeepBlue : kBlue;
    const Rgba bottom = bPressed ? shade(kDeepBlue, 0.8f) : kDeepBlue;
    canvas.panel(0, 0, width, kHeight, top, kBorder, 1, 4);
    canvas.gradientRect(1, 1, width - 2, kHeight - 2, top, bottom);
    mark(canvas, 6, 4, 20, kDeepBlue);
    text.draw(canvas, TextPainter::FONT_TEXT, 34, (kHeight - text.lineHeight(TextPainter::FONT_TEXT)) / 2, label, kWhite);
    return canvas;
}

} // namespace

std::vector<Picture> pictures(const TextPainter& text)
{
    const std::string folder = std::string(kFolder) + "/";
    std::vector<Picture> out;
    Canvas icon(16, 16);
    mark(icon, 0, 0, 16, kDeepBlue);
    out.push_back({folder + "fbicon.png", icon});

    Canvas close(16, 16);
    close.fillCircle(7.5f, 7.5f, 7.5f, rgb(167, 184, 216));
    close.line(4.5f, 4.5f, 10.5f, 10.5f, 2.0f, kDeepBlue);
    close.line(10.5f, 4.5f, 4.5f, 10.5f, 2.0f, kDeepBlue);
    out.push_back({folder + "close.png", close});

    const struct {
        const char* name;
        const char* label;
    } buttons[] = {{"login", "Connect"}, {"login2", "Connect with Facebook"}, {"logout", "Logout"}};
    for (const auto& b : buttons) {
        out.push_back({folder + b.name + ".png", button(text, b.label, false)});
        out.push_back({folder + b.name + "_down.png", button(text, b.label, true)});
    }
    return out;
}

} // namespace LoginServicePainter
