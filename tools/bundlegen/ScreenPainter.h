// Full pictures of the screens: the loading screen's two pictures, the how-to-play and comic
// pages and the two bestiary pictures with their portraits and level badges.
#pragma once

#include <string>

#include "Canvas.h"
#include "TextPainter.h"

namespace ScreenPainter {

// A 480 x 320 (or larger) page: a framed picture with a title and a line of text.
Canvas page(int nWidth, int nHeight, Rgba base, const std::string& title, const std::string& line, uint32_t nSeed,
            const TextPainter& text);
// "bestiary_empire.png" (bEnemies false) or "bestiary_orc.png": 128 x 128 portraits at the
// bestiary pages' origins and the 40 x 31 level badges.
Canvas bestiary(bool bEnemies, const TextPainter& text);

} // namespace ScreenPainter
