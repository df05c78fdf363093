// The sprite table's pictures: each entry of a sheet drawn where the table puts it, as its group
// (HUD panels, buttons, buildings, icons, projectiles, the text-box frame, menu pictures).
#pragma once

#include "Canvas.h"
#include "TextPainter.h"
#include "model/Res.h"

// Which variant of a sheet is drawn: the snow look of the battle interface, the mage hero's menu.
enum SheetLook { LOOK_PLAIN, LOOK_SNOW, LOOK_MAGE };

namespace ResPainter {

// The smallest power-of-two sides that hold every entry of the sheet (whole strips).
void sheetSize(const Res& res, Res::Sheet sheet, int& nWidth, int& nHeight);
// Draws every entry of the sheet.
void paintSheet(Canvas& canvas, const Res& res, Res::Sheet sheet, SheetLook look, const TextPainter& text);

} // namespace ResPainter
