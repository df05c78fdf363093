// MapScript: the reader of map scripts, line by line into records.
#include "maps/MapScript.h"

#include "BXSystem.h"
#include "model/DataTowerType.h"
#include "model/DataWalkerType.h"

#include <climits>
#include <cstdint>
#include <memory>

namespace {

// What one field holds, and so which values it accepts.
enum Field : char {
    // These letters are what the pFields strings in kSpecs are written with, so a changed value
    // here needs the same change in those strings.
    F_INT = 'i',        // any 32-bit integer
    F_NONNEG = 'n',     // 0 and above
    F_POSITIVE = 'p',   // 1 and above
    F_ENEMY = 'E',      // enemy type
    F_UNIT = 'U',       // unit type
    F_HERO = 'H',       // hero 0-3
    F_LEVEL = 'L',      // enemy level
    F_PATH = 'P',       // enemy path 0-5
    F_KIND = 'K',       // waypoint kind: walk, tunnel, fall
    F_DEST = 'D',       // path end: gate, re-enter, continue
    F_FLAG = 'b',       // 0 or 1
    F_COORD = 'x',      // map pixels; small enough that a shift keeps the 16-bit path points valid
    F_SEED = 'S',       // unsigned 32-bit, decimal or 0x hex
    F_DIFFICULTY = 'd', // 0-6
    F_SIDE = 's',       // 0 left, 1 right
    F_BRANCH = 'B',     // 0 main, 1 up, 2 straight on, 3 down
    F_ANIM = 'A',       // enemy animation shown while rising
    // Takes a word instead of a number: fields() sends it to sheet(), so rangeOf has no case for
    // it.
    F_SHEET = 'h',      // `lower` or `extra`
    F_MAP = 'M',        // map 0-8
    F_PATH_OR_NONE = 'Q', // enemy path 0-5, or -1 for none
    F_COUNT = 'c',      // enemies one record brings, 0 to MapScript::MAX_RECORD_ENEMIES
};

// Even a point at 8191 shifted by 8191 lands on 16382, and -8192 twice gives -16384, both within a
// signed 16-bit value.
constexpr int COORD_MIN = -8192;
constexpr int COORD_MAX = 8191;

// The grammar of one keyword, which RecordReader::fields follows. Optional fields are counted from
// the end: "sBxxb" with nOptional 1 accepts four or five values, and only the last flag can be
// missing.
struct KeywordSpec {
    const char* pName;
    MapRecord::Section nSection;
    const char* pFields; // one Field per field
    int nOptional;       // trailing fields that may be left out
    bool bRepeatLast;    // the last field may repeat (the classic set-up's unit types)
};

// The row number is the Keyword value: parse casts the index of the matching row to the enum, and
// keywordName and sectionOf index the table with it. Rows must therefore stand in the enum's
// order, and a missing last row would leave a null pName for parse to compare with.
const KeywordSpec kSpecs[MapRecord::KW_COUNT] = {
    {"background", MapRecord::SECTION_HEADER, "", 0, false}, // file names, read apart
    {"height", MapRecord::SECTION_HEADER, "p", 0, false},
    {"heroic", MapRecord::SECTION_HEADER, "p", 0, false},
    {"intro", MapRecord::SECTION_HEADER, "Pb", 0, false},
    {"classic", MapRecord::SECTION_HEADER, "niiU", 0, true},
    {"classic-tahlasel", MapRecord::SECTION_HEADER, "", 0, false},
    {"unlock", MapRecord::SECTION_HEADER, "U", 0, false},
    {"available", MapRecord::SECTION_HEADER, "U", 0, false},
    {"animation", MapRecord::SECTION_HEADER, "hnnppnpxxp", 0, false},
    {"snow", MapRecord::SECTION_HEADER, "b", 0, false},
    {"nosort", MapRecord::SECTION_HEADER, "", 0, false},
    {"endturn", MapRecord::SECTION_HEADER, "p", 0, false},
    {"marker", MapRecord::SECTION_MARKERS, "bxx", 0, false},
    {"path", MapRecord::SECTION_PATHS, "P", 0, false},
    {"point", MapRecord::SECTION_PATHS, "xxK", 0, false},
    {"wait", MapRecord::SECTION_PATHS, "", 0, false},
    {"dest", MapRecord::SECTION_PATHS, "DP", 0, false},
    {"wave", MapRecord::SECTION_WAVES, "n", 0, false},
    {"spawn", MapRecord::SECTION_WAVES, "EcnLP", 0, false},
    {"hp", MapRecord::SECTION_WAVES, "i", 0, false},
    {"delay", MapRecord::SECTION_WAVES, "nn", 0, false},
    {"priority", MapRecord::SECTION_WAVES, "", 0, false},
    {"spawnhp", MapRecord::SECTION_WAVES, "i", 0, false},
    {"feature", MapRecord::SECTION_WAVES, "i", 0, false},
    {"spacing-if", MapRecord::SECTION_WAVES, "dn", 0, false},
    {"level-unless-heroic", MapRecord::SECTION_WAVES, "L", 0, false},
    {"fall", MapRecord::SECTION_WAVES, "ELxnibx", 0, false},
    {"fall-shower", MapRecord::SECTION_WAVES, "ELnncibS", 0, false},
    {"rise-shower", MapRecord::SECTION_WAVES, "ELPnnAnncibS", 0, false},
    {"rise-shower2", MapRecord::SECTION_WAVES, "ELPnnPnnAnncibS", 0, false},
    {"appear-shower", MapRecord::SECTION_WAVES, "ELPnnnncibS", 0, false},
    {"slot", MapRecord::SECTION_SLOTS, "xx", 0, false}, // the preset follows, read apart
    {"branch", MapRecord::SECTION_SLOTS, "sBxxb", 1, false},
    {"shift", MapRecord::SECTION_SLOTS, "x", 0, false},
    {"setup", MapRecord::SECTION_FREESTYLE, "MPQPQPQ", 0, false},
    {"row", MapRecord::SECTION_FREESTYLE, "MnEP", 0, false},
};

// Indexed by MapRecord::Section for the error texts, so the names must keep the order of that
// enum.
const char* const kSectionNames[] = {"header", "markers", "paths", "waves", "slots", "freestyle"};

struct MapEntry {
    const char* pScript;
    const char* pName;
};
// The position in this table is the map number that scriptFileName and mapName take, and that the
// F_MAP fields of a script hold.
const MapEntry kMaps[MapScript::MAP_COUNT] = {
    {"map_d1.map", "Dariviruvo"},  {"map_d2.map", "Cloudpass"},         {"map_f1.map", "Marshwood"},
    {"map_f2.map", "Silverkeep"},  {"map_d3.map", "Breewich"},          {"map_extra_desert.map", "Gardbridge"},
    {"map_f3.map", "Tarnwood"},    {"map_s1.map", "Helegom"},           {"map_s2.map", "Siria"},
};

// A decimal integer with an optional minus sign, within 32 bits.
bool parseDecimal(std::string_view s, int64_t& nValue)
{
    size_t i = 0;
    bool bNegative = false;
    if (i < s.size() && s[i] == '-') {
        bNegative = true;
        ++i;
    }
    // Refuses both an empty string and a lone minus sign.
    if (i == s.size())
        return false;
    int64_t n = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        // n is at most UINT32_MAX before this step, so n * 10 + 9 stays far inside 64 bits and the
        // check below comes in time, however many digits follow. The limit is the unsigned one
        // because seeds go up to 4294967295; narrower fields are cut down by rangeOf afterwards.
        n = n * 10 + (s[i] - '0');
        if (n > UINT32_MAX)
            return false;
    }
    nValue = bNegative ? -n : n;
    return true;
}

// 0x followed by one to eight hex digits.
bool parseHex(std::string_view s, int64_t& nValue)
{
    if (s.size() < 3 || s.size() > 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        return false;
    int64_t n = 0;
    for (size_t i = 2; i < s.size(); ++i) {
        const char c = s[i];
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Needs no overflow check, since the length test above allows eight digits at most. For
        // 0x1F, n is 1 after the first digit and 1 * 16 + 15 = 31 after the second.
        n = n * 16 + d;
    }
    nValue = n;
    return true;
}

// Both ends are included. 64 bits let one type hold negative limits as well as the UINT32_MAX of a
// seed.
struct Range {
    int64_t nMin;
    int64_t nMax;
};

// Maps a field letter to the values number() accepts for it. Limits on types, levels, animations
// and maps come from the model's and MapScript's own counts, so they follow when those counts
// change.
Range rangeOf(char cField)
{
    switch (cField) {
    case F_NONNEG: return {0, INT32_MAX};
    case F_POSITIVE: return {1, INT32_MAX};
    case F_ENEMY: return {0, DataWalkerType::TYPE_COUNT - 1};
    case F_UNIT: return {0, DataTowerType::TYPE_COUNT - 1};
    case F_HERO: return {0, 3};
    case F_LEVEL: return {0, DataWalkerType::MAX_LEVEL - 1};
    case F_PATH: return {0, 5};
    case F_KIND: return {0, 2};
    case F_DEST: return {0, 2};
    case F_FLAG: return {0, 1};
    case F_COORD: return {COORD_MIN, COORD_MAX};
    // Runs past INT32_MAX, while a record stores plain ints: number() keeps the 32 bits, so
    // 4294967295 is stored as -1 and whoever uses the seed has to cast it back to uint32_t.
    case F_SEED: return {0, UINT32_MAX};
    case F_DIFFICULTY: return {0, 6};
    case F_SIDE: return {0, 1};
    case F_BRANCH: return {0, 3};
    case F_ANIM: return {0, DataWalkerType::ANIM_COUNT - 1};
    case F_MAP: return {0, MapScript::MAP_COUNT - 1};
    case F_PATH_OR_NONE: return {-1, 5};
    case F_COUNT: return {0, MapScript::MAX_RECORD_ENEMIES};
    // F_INT ends up here: the 32-bit limits still matter, because parseDecimal lets values such as
    // 4000000000 through.
    default: return {INT32_MIN, INT32_MAX};
    }
}

// A file name of the bundle: plain, without folders, and not a name that means a folder.
bool plainFileName(std::string_view s)
{
    if (s.empty() || s == "." || s == ".." || s.size() > 255)
        return false;
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without the cast, which would refuse UTF-8 names.
    for (char c : s)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    // Refuses two dots in a row anywhere in the name, so "a..b" fails too.
    return s.find("..") == std::string_view::npos;
}

// Splits a line at blanks, tabs and carriage returns; counting '\r' as a blank makes files with
// CRLF line ends read the same. The pieces are views into the line, so the script text must
// outlive them. There is no quoting, so a file name in a script cannot contain a blank.
std::vector<std::string_view> tokens(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t nStart = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        // Trailing blanks bring the scan to the end of the line with nothing collected, and this
        // test keeps an empty token out.
        if (i > nStart)
            out.push_back(line.substr(nStart, i - nStart));
    }
    return out;
}

// Reads one record's tokens (keyword already taken); false with the reason on a bad field.
class RecordReader {
public:
    // nFirst is the index of the first token after the keyword. The record and the tokens are
    // borrowed, so both must outlive the reader.
    RecordReader(MapRecord& record, const std::vector<std::string_view>& toks, size_t nFirst)
        : m_Record(record), m_Toks(toks), m_nNext(nFirst)
    {
    }

    size_t left() const { return m_Toks.size() - m_nNext; }

    // Reads the next token as a number, checks it against its letter's range and appends it to the
    // record. It does not test whether a token is left, so callers count them first. On failure
    // neither the cursor nor the record changes.
    bool number(char cField, std::string& strReason)
    {
        const std::string_view tok = m_Toks[m_nNext];
        // Counts from 1 by the values stored so far. In a slot record the preset is stored as a
        // value too, so the hero after "x y hero" is correctly reported as field 4.
        const int nField = static_cast<int>(m_Record.args.size()) + 1;
        int64_t n = 0;
        bool bOk = parseDecimal(tok, n);
        // Hex is tried for seeds alone; in other fields "0x10" fails as not a number.
        if (!bOk && cField == F_SEED)
            bOk = parseHex(tok, n);
        if (!bOk) {
            strReason = "field " + std::to_string(nField) + " is not a number: '" + std::string(tok) + "'";
            return false;
        }
        const Range range = rangeOf(cField);
        if (n < range.nMin || n > range.nMax) {
            strReason = "field " + std::to_string(nField) + " out of range: " + std::string(tok) + " not in " +
                        std::to_string(range.nMin) + ".." + std::to_string(range.nMax);
            return false;
        }
        // Seeds keep their 32 bits; every other field is within int already.
        m_Record.args.push_back(static_cast<int>(static_cast<uint32_t>(n)));
        ++m_nNext;
        return true;
    }

    // Stores the word as its SHEET_ value, so that args holds numbers throughout. The word counts
    // as consumed even when it is refused, which has no effect because the record is then dropped.
    bool sheet(std::string& strReason)
    {
        const std::string_view tok = m_Toks[m_nNext++];
        if (tok == "lower")
            m_Record.args.push_back(MapRecord::SHEET_LOWER);
        else if (tok == "extra")
            m_Record.args.push_back(MapRecord::SHEET_EXTRA);
        else {
            strReason = "sheet must be 'lower' or 'extra': '" + std::string(tok) + "'";
            return false;
        }
        return true;
    }

    // Compares the number of tokens with the keyword's field string before reading any, which is
    // what lets number() and sheet() take tokens unchecked. The count is judged first, so a line
    // with a missing field and a bad one reports the missing field.
    bool fields(const KeywordSpec& spec, std::string& strReason)
    {
        const std::string_view fieldsOf(spec.pFields);
        const size_t nAll = fieldsOf.size();
        const size_t nRequired = nAll - spec.nOptional;
        size_t nHave = left();
        if (nHave < nRequired) {
            strReason = "missing field: " + std::string(spec.pName) + " takes " + std::to_string(nRequired) +
                        (spec.bRepeatLast ? " or more" : "") + ", found " + std::to_string(nHave);
            return false;
        }
        if (nHave > nAll && !spec.bRepeatLast) {
            strReason = "extra field: " + std::string(spec.pName) + " takes " +
                        (spec.nOptional ? std::to_string(nRequired) + " or " : std::string()) + std::to_string(nAll) +
                        ", found " + std::to_string(nHave);
            return false;
        }
        for (size_t i = 0; left() > 0; ++i) {
            // Past the end of the string the last letter is used again: "niiU" with six values
            // reads n, i, i, U, U, U. Keywords with an empty string do not get here, since any
            // token after them was refused as extra above.
            const char cField = i < nAll ? fieldsOf[i] : fieldsOf[nAll - 1];
            if (cField == F_SHEET ? !sheet(strReason) : !number(cField, strReason))
                return false;
        }
        return true;
    }

    bool background(std::string& strReason)
    {
        if (left() < 1 || left() > 2) {
            strReason = left() < 1 ? "missing field: background takes 1 or 2 file names"
                                   : "extra field: background takes 1 or 2 file names";
            return false;
        }
        while (left() > 0) {
            const std::string_view tok = m_Toks[m_nNext++];
            if (!plainFileName(tok)) {
                strReason = "file name must be plain (no '/' and no '..'): '" + std::string(tok) + "'";
                return false;
            }
            // Copies the name into a string of the record, because the token only points into the
            // script text.
            m_Record.files.emplace_back(tok);
        }
        return true;
    }

    // Stores x, y, the PRESET_ value and then what the preset needs: "slot 100 200 hero 2 0"
    // becomes 100, 200, PRESET_HERO_ELSE_TYPE, 2, 0. The number of args therefore depends on the
    // third one.
    bool slot(std::string& strReason)
    {
        // Three tokens are the least that let the two coordinates and the preset word be read
        // without further checks.
        if (left() < 3) {
            strReason = "missing field: slot takes x y and a preset (empty, type T, hero H [T])";
            return false;
        }
        if (!number(F_COORD, strReason) || !number(F_COORD, strReason))
            return false;
        const std::string_view preset = m_Toks[m_nNext++];
        int nPreset = -1;
        size_t nFields = 0;
        if (preset == "empty") {
            nPreset = MapRecord::PRESET_EMPTY;
        } else if (preset == "type") {
            nPreset = MapRecord::PRESET_TYPE;
            nFields = 1;
        } else if (preset == "hero") {
            // The word hero is already consumed, so two tokens left mean a hero and a type. Every
            // other count is taken as the form with a hero alone, and the checks below then report
            // none as missing and three or more as extra.
            nPreset = left() == 2 ? MapRecord::PRESET_HERO_ELSE_TYPE : MapRecord::PRESET_HERO;
            nFields = left() == 2 ? 2 : 1;
        } else {
            strReason = "unknown slot preset '" + std::string(preset) + "' (empty, type T, hero H [T])";
            return false;
        }
        m_Record.args.push_back(nPreset);
        if (left() < nFields) {
            strReason = "missing field: slot preset '" + std::string(preset) + "' needs " + std::to_string(nFields);
            return false;
        }
        if (left() > nFields) {
            strReason = "extra field after slot preset '" + std::string(preset) + "'";
            return false;
        }
        if (nPreset == MapRecord::PRESET_EMPTY)
            return true;
        if (nPreset == MapRecord::PRESET_TYPE)
            return number(F_UNIT, strReason);
        if (!number(F_HERO, strReason))
            return false;
        // With a hero alone the record is complete and the right-hand side is not evaluated;
        // otherwise the unit type is read last.
        return nPreset == MapRecord::PRESET_HERO || number(F_UNIT, strReason);
    }

private:
    MapRecord& m_Record;
    const std::vector<std::string_view>& m_Toks;
    size_t m_nNext;
};

// Turns an "if:" token into the record's condition and writes to the record only when the whole
// token is good. The two difficulty forms share one loop, as they differ in prefix and condition
// value alone.
bool parseCondition(std::string_view tok, MapRecord& record, std::string& strReason)
{
    if (tok == "if:extra-anim") {
        record.nCondition = MapRecord::COND_EXTRA_ANIM;
        return true;
    }
    if (tok == "if:not-freestyle") {
        record.nCondition = MapRecord::COND_NOT_FREESTYLE;
        return true;
    }
    for (auto [pPrefix, nCondition] : {std::pair{"if:difficulty<=", MapRecord::COND_DIFFICULTY_AT_MOST},
                                       std::pair{"if:difficulty>=", MapRecord::COND_DIFFICULTY_AT_LEAST}}) {
        const std::string_view prefix(pPrefix);
        if (tok.substr(0, prefix.size()) != prefix)
            continue;
        int64_t n = 0;
        // The break leads to the common error text below, so "if:difficulty<=7" and a prefix with
        // no number after it are both reported as a bad condition.
        if (!parseDecimal(tok.substr(prefix.size()), n) || n < 0 || n > 6)
            break;
        record.nCondition = nCondition;
        record.nConditionValue = static_cast<int>(n);
        return true;
    }
    strReason = "bad condition '" + std::string(tok) +
                "' (if:extra-anim, if:not-freestyle, if:difficulty<=N, if:difficulty>=N with N 0-6)";
    return false;
}

} // namespace

std::string MapScriptError::format() const
{
    if (nLine > 0)
        return strFile + ":" + std::to_string(nLine) + ": " + strReason;
    return strFile + ": " + strReason;
}

const char* MapRecord::keywordName(Keyword nKeyword)
{
    return nKeyword >= 0 && nKeyword < KW_COUNT ? kSpecs[nKeyword].pName : "?";
}

MapRecord::Section MapRecord::sectionOf(Keyword nKeyword)
{
    // Unlike keywordName, this does not check its argument: the keyword must be one below
    // KW_COUNT.
    return kSpecs[nKeyword].nSection;
}

const char* MapScript::scriptFileName(int nMap)
{
    // The null for a number outside the table can be passed straight to read, which refuses it
    // with an error.
    return nMap >= 0 && nMap < MAP_COUNT ? kMaps[nMap].pScript : nullptr;
}

const char* MapScript::mapName(int nMap)
{
    return nMap >= 0 && nMap < MAP_COUNT ? kMaps[nMap].pName : nullptr;
}

// Replaces the records with those of the text and appends to errors. A faulty line adds one error
// and is skipped, so one pass reports the faults of the whole script. Lines that passed stay in
// m_Records even when the answer is false, so the result has to be checked before the records are
// used.
bool MapScript::parse(std::string_view text, const std::string& strFile, std::vector<MapScriptError>& errors)
{
    // read passes m_strFile itself as strFile; assigning a string to itself leaves it unchanged.
    m_strFile = strFile;
    m_Records.clear();
    // The list may already hold errors of other scripts; finish judges this one by what is added
    // after this point.
    const size_t nErrorsBefore = errors.size();
    auto fail = [&](int nLine, std::string strReason) { errors.push_back({strFile, nLine, std::move(strReason)}); };
    if (text.size() > MAX_SIZE) {
        fail(0, "script larger than " + std::to_string(MAX_SIZE) + " bytes");
        return finish(errors, nErrorsBefore);
    }

    // What the lines so far allow for the next one: the section reached, the path blocks begun,
    // and whether a slot or the shift has come. Only lines that pass their field checks change it.
    int nSection = MapRecord::SECTION_HEADER;
    bool bPathSeen[6] = {};
    bool bInPath = false;
    bool bInSlot = false;
    bool bShifted = false;
    int nLine = 0;
    size_t nPos = 0;
    while (nPos <= text.size()) {
        size_t nEnd = text.find('\n', nPos);
        if (nEnd == std::string_view::npos)
            nEnd = text.size();
        const std::string_view line = text.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        ++nLine;
        if (line.find('\0') != std::string_view::npos) {
            fail(nLine, "line holds a 0 byte");
            continue;
        }
        const std::vector<std::string_view> toks = tokens(line);
        // A comment must begin its line. In "snow 1 // x" the slashes count as fields, and the
        // line fails for having too many.
        if (toks.empty() || toks[0].substr(0, 2) == "//")
            continue;

        MapRecord record;
        record.nLine = nLine;
        size_t nFirst = 0;
        std::string strReason;
        if (toks[0].substr(0, 3) == "if:") {
            if (!parseCondition(toks[0], record, strReason)) {
                fail(nLine, strReason);
                continue;
            }
            // With a condition in front, the keyword is the second token.
            nFirst = 1;
            if (toks.size() < 2) {
                fail(nLine, "condition without a record");
                continue;
            }
        }
        const std::string_view keyword = toks[nFirst];
        int nKeyword = 0;
        // The match is exact and case-sensitive; running through to KW_COUNT means that no row
        // fits.
        while (nKeyword < MapRecord::KW_COUNT && keyword != kSpecs[nKeyword].pName)
            ++nKeyword;
        if (nKeyword == MapRecord::KW_COUNT) {
            fail(nLine, "unknown keyword '" + std::string(keyword) + "'");
            continue;
        }
        record.nKeyword = static_cast<MapRecord::Keyword>(nKeyword);
        const KeywordSpec& spec = kSpecs[nKeyword];

        RecordReader reader(record, toks, nFirst + 1);
        bool bOk = true;
        if (record.nKeyword == MapRecord::KW_BACKGROUND)
            bOk = reader.background(strReason);
        else if (record.nKeyword == MapRecord::KW_SLOT)
            bOk = reader.slot(strReason);
        else
            bOk = reader.fields(spec, strReason);
        if (!bOk) {
            fail(nLine, strReason);
            continue;
        }

        // Sections only move forward.
        if (spec.nSection < nSection) {
            // nSection stays where it was, so one misplaced line does not make the following lines
            // of the current section fail. The test compares enum values, so MapRecord::Section
            // must list the sections in script order.
            fail(nLine, std::string(spec.pName) + " (" + kSectionNames[spec.nSection] + ") after the " +
                            kSectionNames[nSection] + " section: sections go header, markers, paths, waves, slots");
            continue;
        }
        nSection = spec.nSection;
        switch (record.nKeyword) {
        case MapRecord::KW_PATH:
            // The range check of F_PATH keeps args[0] within 0-5 and so inside the array.
            // Conditions play no part: two blocks for the same path clash even if their "if:"
            // tokens differ.
            if (bPathSeen[record.args[0]]) {
                fail(nLine, "path " + std::to_string(record.args[0]) + " has a block already");
                bInPath = true;
                continue;
            }
            bPathSeen[record.args[0]] = true;
            bInPath = true;
            break;
        case MapRecord::KW_POINT:
        case MapRecord::KW_WAIT:
        case MapRecord::KW_DEST:
            // bInPath stays set from the first path line on. It needs no clearing, because the
            // section check above already refuses these keywords once a later section has begun.
            if (!bInPath) {
                fail(nLine, std::string(spec.pName) + " outside a path block");
                continue;
            }
            break;
        case MapRecord::KW_SLOT:
            if (bShifted) {
                fail(nLine, "slot after shift: shift comes after the last slot");
                continue;
            }
            bInSlot = true;
            break;
        case MapRecord::KW_BRANCH:
            // Only an accepted slot sets bInSlot, so when the first slot line is faulty, the
            // branches after it are reported as well.
            if (!bInSlot || bShifted) {
                fail(nLine, bShifted ? "branch after shift" : "branch before any slot");
                continue;
            }
            break;
        case MapRecord::KW_SHIFT:
            // As with paths, conditions do not count: a second shift is refused even if the two
            // could never apply together.
            if (bShifted) {
                fail(nLine, "shift given twice");
                continue;
            }
            bShifted = true;
            break;
        default:
            break;
        }
        // Reached only by lines that passed the field, section and order checks, so the records
        // keep the order of the script.
        m_Records.push_back(std::move(record));
    }
    return finish(errors, nErrorsBefore);
}

// Every way out of parse and read goes through here, which keeps m_bValid and m_FirstError in step
// with the latest call. The first error is a copy, so it outlasts the caller's list; after a good
// script it is a default-made one.
bool MapScript::finish(std::vector<MapScriptError>& errors, size_t nErrorsBefore)
{
    m_bValid = errors.size() == nErrorsBefore;
    m_FirstError = m_bValid ? MapScriptError() : errors[nErrorsBefore];
    return m_bValid;
}

bool MapScript::read(const char* pFileName, std::vector<MapScriptError>& errors)
{
    m_strFile = pFileName != nullptr ? pFileName : "";
    // Cleared before anything can fail, so a failed read does not leave the previous script's
    // records behind.
    m_Records.clear();
    const size_t nErrorsBefore = errors.size();
    if (pFileName == nullptr || !plainFileName(pFileName)) {
        errors.push_back({m_strFile, 0, "not a plain file name"});
        return finish(errors, nErrorsBefore);
    }
    if (BXSystem::m_pInstance == nullptr) {
        errors.push_back({m_strFile, 0, "no system object to read the bundle through"});
        return finish(errors, nErrorsBefore);
    }
    int nSize = 0;
    // The buffer is freed when read returns. The records can outlive it because parse copies what
    // it keeps into ints and strings.
    const std::unique_ptr<uint8_t[]> pBytes = BXSystem::m_pInstance->readFile(pFileName, nSize);
    if (pBytes == nullptr || nSize < 0) {
        errors.push_back({m_strFile, 0, "missing or unreadable"});
        return finish(errors, nErrorsBefore);
    }
    // The view carries its own length, so the bytes need no terminating 0. A file of 0 bytes
    // counts as an empty script and is valid.
    return parse(std::string_view(reinterpret_cast<const char*>(pBytes.get()), static_cast<size_t>(nSize)), m_strFile,
                 errors);
}
