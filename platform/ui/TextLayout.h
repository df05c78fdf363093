// Text laid out in lines: wrapping by word or character, clipping and truncation with an
// ellipsis at the head, middle or tail, alignment and line counts. Measuring and drawing both go
// through here, so text is drawn exactly where it was measured.
#pragma once

#include "ui/Font.h"
#include "ui/Geometry.h"

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

enum class LineBreakMode {
    WordWrap = 0,       // lines break between words; a word wider than a line breaks by character
    CharacterWrap = 1,  // lines break between any two characters
    Clip = 2,           // the last line is cut at the edge
    HeadTruncation = 3, // the last line starts with an ellipsis
    TailTruncation = 4, // the last line ends with an ellipsis
    MiddleTruncation = 5,
};

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

struct TextLine {
    std::string text;  // UTF-8, as drawn
    double width = 0;  // points the drawn line takes, every inked pixel inside
    double offset = 0; // points from the line's left edge to the pen
};

struct TextLayout {
    std::vector<TextLine> lines;
    double lineHeight = 0; // points
    double ascent = 0;     // points from a line's top to its baseline
    // The lines' box: the widest line (at most the width asked for) by the lines' height,
    // rounded up to whole points.
    Size size;
};

constexpr double UNLIMITED_WIDTH = std::numeric_limits<double>::infinity();

// Lays the UTF-8 text out within maxWidth points in at most maxLines lines (0: any number).
// Line feeds always start a new line. With maxLines 1 nothing wraps; otherwise every mode but
// CharacterWrap wraps between words, and the mode decides what the last line shows when the text
// does not fit: the wrap modes drop the rest, Clip carries the rest of the paragraph on the last
// line and lets the drawing cut it, the truncation modes put an ellipsis where text is left out.
TextLayout layoutText(std::string_view text, const Font& font, double maxWidth, LineBreakMode mode, int maxLines = 0);

// The size the text needs within maxWidth (and maxHeight, which limits the lines to those that fit).
Size measureText(std::string_view text, const Font& font, Size constraint, LineBreakMode mode);

} // namespace platform::ui
