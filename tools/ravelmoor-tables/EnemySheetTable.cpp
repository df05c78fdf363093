// The battle's enemy sheets, as printed by ravelmoor-tables: one row per sheet and enemy type.
#include "EnemySheets.h"
#include "TableSection.h"

namespace {

void printEnemySheets(CsvWriter& out)
{
    out.header({"sheet", "file", "type"});
    for (int s = 0; s < EnemySheets::COUNT; s++) {
        const EnemySheetRow& row = EnemySheets::ROWS[s];
        if (row.nTypeCount == 0) {
            out.number(s).text(row.szFile).number(-1).endRow(); // a sheet no type draws from
            continue;
        }
        for (int i = 0; i < row.nTypeCount; i++)
            out.number(s).text(row.szFile).number(row.nTypes[i]).endRow();
    }
}

} // namespace

RAVELMOOR_TABLE_SECTION(enemySheets, "enemy_sheets", printEnemySheets);
