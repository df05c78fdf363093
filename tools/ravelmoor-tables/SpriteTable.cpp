// The sprite table, as printed by ravelmoor-tables.
#include "model/Res.h"
#include "TableSection.h"

namespace {

// Prints a CSV row for each sprite entry, its sheet number turned into a name by this array, whose
// order must therefore match the sheet numbering in Res.
const char* kSheetNames[Res::SHEET_COUNT] = {"interface", "soldiers", "extra", "menu", "map",
                                              "story", "event", "highscores", "library", "promo", "paper"};

void printSprites(CsvWriter& out)
{
    static const Res s_Res;
    out.header({"entry", "sheet", "x", "y", "width", "height", "frames", "step"});
    for (int i = 0; i < Res::COUNT; i++) {
        const BXRect& rect = s_Res.getRect(i);
        // If SHEET_COUNT grows without a new name, the added element is null, which text() can't
        // take.
        out.number(i).text(kSheetNames[s_Res.getSheet(i)]);
        out.number(rect.m_nX).number(rect.m_nY).number(rect.m_nWidth).number(rect.m_nHeight);
        out.number(s_Res.getFrameCount(i)).number(s_Res.getFrameStep(i));
        out.endRow();
    }
}

} // namespace

RAVELMOOR_TABLE_SECTION(sprites, "sprites", printSprites);
