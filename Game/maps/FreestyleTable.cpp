// FreestyleTable: the generator's tables from their records, checked whole.
#include "maps/FreestyleTable.h"

#include <string>

namespace {
constexpr int kPatternTypes[] = {3, 21, 0, 5, 36, 10, 8};
}

bool FreestyleTable::isTable(const MapScript& script)
{
    // One freestyle record is enough, whatever its condition, so a script that mixes both kinds
    // counts as a table.
    for (const MapRecord& r : script.records())
        if (MapRecord::sectionOf(r.nKeyword) == MapRecord::SECTION_FREESTYLE)
            return true;
    return false;
}

bool FreestyleTable::build(const MapScript& script, std::vector<MapScriptError>& errors)
{
    // The list may arrive with entries in it, so success is judged by its growth and not by its
    // being empty.
    const size_t nBefore = errors.size();
    auto add = [&](int nLine, std::string strReason) { errors.push_back({script.fileName(), nLine, std::move(strReason)}); };
    // Gathered in locals and moved to m_Maps only when no problem was found, so a failed build
    // leaves the previous tables as they were.
    Map maps[MapScript::MAP_COUNT];
    int nSetupLine[MapScript::MAP_COUNT] = {};
    for (const MapRecord& r : script.records()) {
        const std::vector<int>& a = r.args;
        if (r.nCondition != MapRecord::COND_NONE) {
            add(r.nLine, "the freestyle table takes no conditions");
            continue;
        }
        if (r.nKeyword == MapRecord::KW_SETUP) {
            if (nSetupLine[a[0]] != 0) {
                add(r.nLine, "map " + std::to_string(a[0]) + " has a set-up entry already (line " +
                                 std::to_string(nSetupLine[a[0]]) + ")");
                continue;
            }
            nSetupLine[a[0]] = r.nLine;
            // The numbers 2, 0, 1, 3, -1, 4, -1 give map 2 the pairs nA {0, 1}, nB {3, -1} and nW
            // {4, -1}.
            maps[a[0]].setup = {{a[1], a[2]}, {a[3], a[4]}, {a[5], a[6]}};
        } else if (r.nKeyword == MapRecord::KW_ROW) {
            // Counted before the push: with 29 rows stored the 30th is taken, and the 31st is
            // reported.
            if (static_cast<int>(maps[a[0]].rows.size()) == MAX_ROWS) {
                add(r.nLine, "map " + std::to_string(a[0]) + " has more than " + std::to_string(MAX_ROWS) + " rows");
                continue;
            }
            maps[a[0]].rows.push_back({a[1], a[2], a[3]});
        } else {
            add(r.nLine, std::string(MapRecord::keywordName(r.nKeyword)) + " belongs in a map script, not in the freestyle table");
        }
    }
    for (int m = 0; m < MapScript::MAP_COUNT; ++m) {
        if (nSetupLine[m] == 0)
            add(0, "no set-up entry for map " + std::to_string(m));
        for (int t : kPatternTypes) {
            bool bFound = false;
            for (const Row& row : maps[m].rows)
                bFound = bFound || row.nType == t;
            if (!bFound)
                add(0, "map " + std::to_string(m) + " has no row of enemy type " + std::to_string(t));
        }
    }
    if (errors.size() != nBefore)
        return false;
    for (int m = 0; m < MapScript::MAP_COUNT; ++m)
        m_Maps[m] = std::move(maps[m]);
    return true;
}

bool FreestyleTable::read(std::vector<MapScriptError>& errors)
{
    MapScript script;
    // The short circuit keeps build away from a script that failed to read, which would only add
    // follow-up problems.
    return script.read(FILE_NAME, errors) && build(script, errors);
}
