// Labels on the stand-in pictures, drawn with the game's own font pictures (written by fontgen
// into the bundle folder) and their glyph tables.
#pragma once

#include <string>

#include "Canvas.h"

class TextPainter {
public:
    enum Font { FONT_TEXT, FONT_TITLE }; // BookAntiqua19 (dark ink, light outline), ErinGoBragh19 (gold)

    // Reads both font pictures from the folder; false when either is missing.
    bool load(const std::string& bundleDir);

    int width(Font font, const std::string& text) const;
    int lineHeight(Font font) const;
    // Draws the text with its top-left at (x, y); the tint multiplies the glyphs' colours.
    void draw(Canvas& canvas, Font font, int x, int y, const std::string& text, Rgba tint = Rgba{255, 255, 255, 255}) const;
    // Centred on (cx, cy); shrinks nothing: a text wider than the picture is clipped.
    void drawCentred(Canvas& canvas, Font font, int cx, int cy, const std::string& text, Rgba tint = Rgba{255, 255, 255, 255}) const;

private:
    Canvas m_Text{1, 1};
    Canvas m_Title{1, 1};
};
