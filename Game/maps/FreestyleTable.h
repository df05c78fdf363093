// FreestyleTable: the freestyle generator's per-map tables, read from the freestyle table file
// (`setup` and `row` records): the boss paths and the pattern rows in draw order.
#pragma once

#include "maps/MapScript.h"

#include <vector>

class FreestyleTable {
public:
    static constexpr const char* FILE_NAME = "freestyle.map";
    // A row index is drawn from 0..MAX_ROWS - 1; rows beyond would never be drawn.
    static constexpr int MAX_ROWS = 30;

    struct Setup {
        int nA[2] = {0, -1}; // the final boss's first choice; [1] is -1 for a single path
        int nB[2] = {0, -1}; // the mid boss, and the final boss's second choice
        int nW[2] = {4, -1}; // the mid boss when it is enemy type 15
    };
    struct Row {
        int nThreshold; // applies when the draw 1..1000 lies above it
        int nType;      // enemy type
        int nPath;
    };
    struct Map {
        Setup setup;
        std::vector<Row> rows;
    };

    // Takes the records of a read script and checks them whole: one set-up entry per map, 1 to
    // MAX_ROWS rows each, among them every one of the seven pattern types (3, 21, 0, 5, 36, 10
    // and 8), so that the enabled types always find a row. Appends each problem; true when
    // there was none (the table is then complete).
    bool build(const MapScript& script, std::vector<MapScriptError>& errors);
    // The bundle's table through the system object.
    bool read(std::vector<MapScriptError>& errors);
    // Whether the script is a freestyle table rather than a map script.
    static bool isTable(const MapScript& script);

    const Map& map(int nMap) const { return m_Maps[nMap]; }

private:
    Map m_Maps[MapScript::MAP_COUNT];
};
