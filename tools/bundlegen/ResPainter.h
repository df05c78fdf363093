// The sprite table's pictures: each entry of a sheet drawn where the table puts it, as the sprite
// catalogue says it is (buttons, markers, frames, tiles, scenes; plain panels for the rest).
#pragma once

#include <map>
#include <string>

#include "Canvas.h"
#include "TextPainter.h"
#include "model/Res.h"

// Which variant of a sheet is drawn: the snow look of the battle interface, the mage hero's menu.
enum SheetLook { LOOK_PLAIN, LOOK_SNOW, LOOK_MAGE };

namespace ResPainter {

// The smallest power-of-two sides that hold every entry of the sheet (whole strips).
void sheetSize(const Res& res, Res::Sheet sheet, int& nWidth, int& nHeight);
// Draws every entry of the sheet. bLabels writes each entry's number over its picture (for
// debugging; never in the bundle). pTexts, where given, receives the texts drawn on each entry,
// '|' between them; pWords the words among them with where each lies on the sheet, "WORD X Y W H"
// (the extent of the word's line), '|' between them; pMarks the painted parts the screens must
// leave in sight (button faces, signs, the token), "NAME X Y W H", '|' between them.
void paintSheet(Canvas& canvas, const Res& res, Res::Sheet sheet, SheetLook look, const TextPainter& text,
                bool bLabels = false, std::map<int, std::string>* pTexts = nullptr,
                std::map<int, std::string>* pWords = nullptr, std::map<int, std::string>* pMarks = nullptr);

// An empty building site in the box (its frame nFrame of the strip): a flag on its pole in a patch
// of dug earth, the pole over the box's middle.
void buildingSite(Canvas& canvas, const Box& box, int nFrame);

} // namespace ResPainter
