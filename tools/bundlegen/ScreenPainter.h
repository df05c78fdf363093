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
// How-to-play page 0-3: the battlefield showing what its line says, the line on a scroll.
Canvas howToPlay(int nPage, const TextPainter& text);
// Comic page 0-4 (960 x 640): four panels of the story with their captions.
Canvas comic(int nPage, const TextPainter& text);
// The scene or paper of a sprite-table entry drawn into its box: the menu's castle, the heroes'
// and the storyteller's portraits, the campaign's land and its dimmed view, the story's page, the
// papers, the library's book, the promotion's pictures. bMage: the mage hero's menu look.
void scene(Canvas& canvas, const Box& box, int nEntry, bool bMage, const TextPainter& text);

} // namespace ScreenPainter
