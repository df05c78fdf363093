// MapScript: one map script read into records with their line numbers. A script is text, one
// record per line, in five sections (header, markers, paths, waves, slots), or the freestyle
// table's records in a file of their own; the reader checks
// each record on its own (keyword, fields, number ranges, section order, path blocks) and the
// loader checks what depends on the records applied together.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A problem found in a script: the file, the line (0 when it concerns the whole file) and why.
struct MapScriptError {
    std::string strFile;
    int nLine = 0;
    std::string strReason;

    // "FILE:LINE: reason", or "FILE: reason" without a line.
    std::string format() const;
};

struct MapRecord {
    enum Keyword {
        // header
        KW_BACKGROUND, KW_HEIGHT, KW_HEROIC, KW_INTRO, KW_CLASSIC, KW_CLASSIC_TAHLASEL, KW_UNLOCK, KW_AVAILABLE,
        KW_ANIMATION, KW_SNOW, KW_NOSORT, KW_ENDTURN,
        // markers
        KW_MARKER,
        // paths
        KW_PATH, KW_POINT, KW_WAIT, KW_DEST,
        // waves
        KW_WAVE, KW_SPAWN, KW_HP, KW_DELAY, KW_PRIORITY, KW_SPAWNHP, KW_FEATURE, KW_SPACING_IF,
        KW_LEVEL_UNLESS_HEROIC, KW_FALL, KW_FALL_SHOWER, KW_RISE_SHOWER, KW_RISE_SHOWER2, KW_APPEAR_SHOWER,
        // slots
        KW_SLOT, KW_BRANCH, KW_SHIFT,
        // the freestyle table (its own file)
        KW_SETUP, KW_ROW,
        KW_COUNT
    };
    enum Section { SECTION_HEADER, SECTION_MARKERS, SECTION_PATHS, SECTION_WAVES, SECTION_SLOTS, SECTION_FREESTYLE };
    enum Condition { COND_NONE, COND_EXTRA_ANIM, COND_NOT_FREESTYLE, COND_DIFFICULTY_AT_MOST,
                     COND_DIFFICULTY_AT_LEAST };
    // Sheets of an `animation` record (its first argument).
    enum { SHEET_LOWER = 0, SHEET_EXTRA = 1 };
    // Slot presets: a `slot` record's third argument; the hero and the type follow it.
    enum { PRESET_EMPTY = 0, PRESET_TYPE = 1, PRESET_HERO = 2, PRESET_HERO_ELSE_TYPE = 3 };

    Keyword nKeyword = KW_COUNT;
    int nLine = 0;                  // 1-based line of the file
    Condition nCondition = COND_NONE;
    int nConditionValue = 0;        // the difficulty of the two difficulty conditions
    std::vector<int> args;          // the numeric fields in file order; seeds as their 32 bits
    std::vector<std::string> files; // `background` only: one or two file names

    static const char* keywordName(Keyword nKeyword);
    static Section sectionOf(Keyword nKeyword);
};

class MapScript {
public:
    // The maps 0-8 by index: the script's file name in the bundle and the map's name.
    enum { MAP_COUNT = 9 };
    static const char* scriptFileName(int nMap); // "map_d1.map", or null outside 0-8
    static const char* mapName(int nMap);        // "Dariviruvo", or null outside 0-8

    // Largest script the reader accepts, in bytes; the nine are far below it.
    static constexpr size_t MAX_SIZE = 1u << 20;
    // Most enemies one group or shower may bring (the nine bring at most 100; the easier
    // difficulties triple that): more would exhaust memory or stall the battle for minutes.
    static constexpr int MAX_RECORD_ENEMIES = 1000;

    // Reads the text. Every problem found is appended to errors (in line order); the result is
    // true only when there was none. The records read are kept either way.
    bool parse(std::string_view text, const std::string& strFile, std::vector<MapScriptError>& errors);
    // The named file of the bundle through the system object (a missing or unreadable file is
    // one error naming it), then parse.
    bool read(const char* pFileName, std::vector<MapScriptError>& errors);

    const std::string& fileName() const { return m_strFile; }
    // Whether the last parse or read found no problem; the first problem otherwise.
    bool isValid() const { return m_bValid; }
    const MapScriptError& firstError() const { return m_FirstError; }
    const std::vector<MapRecord>& records() const { return m_Records; }

private:
    bool finish(std::vector<MapScriptError>& errors, size_t nErrorsBefore);

    std::string m_strFile;
    std::vector<MapRecord> m_Records;
    bool m_bValid = false;
    MapScriptError m_FirstError;
};
