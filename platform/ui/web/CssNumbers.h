// A page's CSS as the layout engine is given it: numbers written out without an exponent (the
// engine reads "1e9px" as 1px, so a box of 1e9px drew as a sliver and an offset of 1e15px at the
// view's edge) and lengths clamped, as browsers clamp them, to what the engine's whole-pixel
// arithmetic holds, so that a huge length stays huge (a box fills the view, an offset lies far
// outside it) and a sum of a few never wraps. A rule whose selector is longer or made of more
// parts than kMaxSelectorBytes or kMaxSelectorParts is left out, block and all, as a rule with a
// selector a browser cannot read is: the engine's time and memory to read a selector grow with
// the square of its parts (a selector of 30,000 took it gigabytes). The page's own text, as its
// scripts read it, is not changed.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

// Pixels one length may stand for: 2^24, near browsers' own limits (of 17.9 and 33.5 million).
constexpr double kMaxCssLengthPixels = 16'777'216;
// Pixels a font size may stand for, as browsers cap them.
constexpr double kMaxCssFontPixels = 10'000;

// The most one selector of a rule may hold: bytes, and simple selectors joined by combinators.
constexpr size_t kMaxSelectorBytes = 1'024;
constexpr int kMaxSelectorParts = 32;

// The CSS text (a style sheet or a style attribute's declarations) with its numbers so written.
// Strings, comments, url() and #hash words are kept as they are; numbers that need no change keep
// their spelling.
std::string layoutCss(std::string_view css);

} // namespace platform::ui
