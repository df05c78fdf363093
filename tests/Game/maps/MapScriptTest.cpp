// The map script reader and the checks: records and their fields, conditions, numbers, and a
// table of malformed scripts each with the line and reason reported.
#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace maptest;

namespace {

// A small script that passes every check: two paths, waves with modifiers and showers, two
// slots with full branches. The malformed cases below edit it.
const char* const kValid = R"(// test map
background up.pvr low.pvr
height 800
heroic 1000
endturn 5000

marker 1 30 400

path 0
point -20 400 0
point 100 400 0
wait
point 900 400 0
path 4
point -20 300 0
point 1010 300 0

wave 600
spawn 0 5 100 0 0
hp 50
wave 1200
rise-shower 36 1 0 100 500 2 0 300 2 0 1 42

slot 300 400 empty
branch 0 0 200 400
branch 1 0 400 400
slot 600 400 empty
branch 0 0 500 400
branch 1 0 700 400
)";

// Changes the first occurrence of the text. If the text is not found the test fails at this point
// and the script comes back unedited, so an edit gone stale after a change to kValid is not
// mistaken for a fault of the reader.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t n = text.find(from);
    EXPECT_NE(n, std::string::npos) << from;
    if (n != std::string::npos)
        text.replace(n, from.size(), to);
    return text;
}

// Problems of the reader, or when it found none, of the checks in campaign mode.
std::vector<MapScriptError> problems(const std::string& text)
{
    // The checks run when the script has parsed without a problem, so a case sees messages from
    // one stage or the other, not from both. The default context stands for a campaign at
    // difficulty 1, which is why some reasons below name that difficulty.
    std::vector<MapScriptError> errors;
    MapScript script;
    if (script.parse(text, "test.map", errors))
        MapLoader::check(script, MapLoadContext(), errors);
    return errors;
}

} // namespace

TEST(MapScriptTest, ValidScriptReadsIntoRecordsWithLines)
{
    std::vector<MapScriptError> errors;
    const MapScript script = parsed(kValid, &errors);
    ASSERT_TRUE(errors.empty()) << errors[0].format();
    EXPECT_TRUE(problems(kValid).empty());
    const std::vector<MapRecord>& r = script.records();
    // kValid has 29 lines. One is a comment and four are blank, which leaves 24 records; none of
    // the five makes a record, yet they still count in nLine.
    ASSERT_EQ(r.size(), 24u);
    EXPECT_EQ(r[0].nKeyword, MapRecord::KW_BACKGROUND);
    EXPECT_EQ(r[0].nLine, 2);
    EXPECT_EQ(r[0].files, (std::vector<std::string>{"up.pvr", "low.pvr"}));
    EXPECT_EQ(r[4].nKeyword, MapRecord::KW_MARKER);
    EXPECT_EQ(r[4].nLine, 7);
    // The arguments are kept as plain integers in field order, without the keyword. File names go
    // into a list of their own.
    EXPECT_EQ(r[4].args, (std::vector<int>{1, 30, 400}));
    const auto slot = std::find_if(r.begin(), r.end(), [](const MapRecord& m) { return m.nKeyword == MapRecord::KW_SLOT; });
    ASSERT_NE(slot, r.end());
    // The word "empty" does not stay text: it becomes a preset number behind the slot's x and y.
    EXPECT_EQ(slot->args, (std::vector<int>{300, 400, MapRecord::PRESET_EMPTY}));
}

TEST(MapScriptTest, FieldsSeparatedBySpacesOrTabsAndCarriageReturnsIgnored)
{
    std::vector<MapScriptError> errors;
    const MapScript script = parsed("\t height\t 800  \r\n\n   // comment\n//x\nheroic 5\r\n", &errors);
    ASSERT_TRUE(errors.empty()) << errors[0].format();
    ASSERT_EQ(script.records().size(), 2u);
    EXPECT_EQ(script.records()[0].args[0], 800);
    EXPECT_EQ(script.records()[1].nLine, 5);
}

// A seed may use the full 32 bits, so 4294967295 is the largest one taken and 4294967296 is
// refused. A minus sign is refused as well, although -1 would have the same bits as the largest
// seed.
TEST(MapScriptTest, SeedsInDecimalOrHexAreUnsigned32Bit)
{
    struct Case {
        const char* pSeed;
        unsigned nValue;
        bool bOk;
    };
    const Case cases[] = {
        {"0x1234ABCD", 0x1234ABCDu, true}, {"0XffffFFFF", 0xFFFFFFFFu, true}, {"4294967295", 4294967295u, true},
        {"20091256", 20091256u, true},     {"0x0", 0u, true},                 {"4294967296", 0, false},
        {"0x100000000", 0, false},         {"-1", 0, false},                  {"0x", 0, false},
        {"0xG1", 0, false},                {"12a", 0, false},
    };
    for (const Case& c : cases) {
        std::vector<MapScriptError> errors;
        // The seed is the last field of the record, at index 7, and ends the text without a line
        // break. The script lacks a heroic record and more, which does not matter because only the
        // reader runs here.
        const MapScript script = parsed(std::string("wave 0\nfall-shower 21 0 450 60 3 725 1 ") + c.pSeed, &errors);
        EXPECT_EQ(errors.empty(), c.bOk) << c.pSeed;
        // Keeps the next line from indexing records that a failed read did not produce.
        if (c.bOk && errors.empty()) {
            // Arguments are stored as int, so 0xFFFFFFFF is held as a negative number and has to
            // be cast back before it is compared.
            EXPECT_EQ(static_cast<unsigned>(script.records()[1].args[7]), c.nValue) << c.pSeed;
        }
    }
    // Hex is for seeds only.
    std::vector<MapScriptError> errors;
    parsed("height 0x10", &errors);
    EXPECT_EQ(errors.size(), 1u);
}

TEST(MapScriptTest, ConditionsAreReadAndHoldInTheirContexts)
{
    std::vector<MapScriptError> errors;
    // The last two conditions complement one another, so exactly one of them holds at a given
    // difficulty. That is how a script gives two versions of one record; the reader takes both.
    const MapScript script = parsed("if:extra-anim snow 1\nif:not-freestyle nosort\nif:difficulty<=1 height 5\n"
                                    "if:difficulty>=2 height 6\n",
                                    &errors);
    ASSERT_TRUE(errors.empty()) << errors[0].format();
    const std::vector<MapRecord>& r = script.records();
    struct Case {
        int nMode, nDifficulty;
        bool bAnim;
        bool holds[4];
    };
    // The four flags follow the order of the records above. Mode 4 is freestyle, the one row where
    // nosort must not hold, and difficulties 1 and 2 lie on either side of the limit.
    const Case cases[] = {
        {0, 0, false, {false, true, true, false}}, {0, 1, true, {true, true, true, false}},
        {4, 2, false, {false, false, false, true}}, {3, 6, true, {true, true, false, true}},
    };
    for (const Case& c : cases) {
        MapLoadContext context;
        context.nMode = c.nMode;
        context.nDifficulty = c.nDifficulty;
        context.bExtraAnim = c.bAnim;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(context.holds(r[i]), c.holds[i]) << "record " << i << " mode " << c.nMode;
    }
}

TEST(MapScriptTest, MalformedScriptsReportLineAndReason)
{
    struct Case {
        const char* pName;
        // A std::string and not a char pointer, because the last case holds a 0 byte inside its
        // text. There the length of 11 is given explicitly, and the literal is split so that the
        // digits after the 0 are not read as part of the escape.
        std::string text;
        int nLine;
        const char* pReason; // a part of the reason
    };
    const std::string v = kValid;
    // The path and branch cases rest on two points to a pixel. From x 100 to 8000 path 0 alone
    // needs 15800 points, over its 14999. A main branch needs 201 points, which is 100 pixels plus
    // the start: from a slot at 300 the end 200 is just enough, and 250 gives 101.
    const Case cases[] = {
        {"unknown keyword", replaced(v, "heroic 1000", "heroics 1000"), 4, "unknown keyword 'heroics'"},
        {"missing field", replaced(v, "marker 1 30 400", "marker 1 30"), 7, "missing field"},
        {"extra field", replaced(v, "height 800", "height 800 1"), 3, "extra field"},
        {"out of range", replaced(v, "spawn 0 5 100 0 0", "spawn 40 5 100 0 0"), 19, "out of range: 40 not in 0..39"},
        {"level out of range", replaced(v, "spawn 0 5 100 0 0", "spawn 0 5 100 10 0"), 19, "not in 0..9"},
        {"beyond 32 bits", replaced(v, "hp 50", "hp 2147483648"), 20, "out of range"},
        {"not a number", replaced(v, "height 800", "height 8o0"), 3, "not a number: '8o0'"},
        {"bad condition", replaced(v, "height 800", "if:difficulty<7 height 800"), 3, "bad condition"},
        {"difficulty condition beyond 6", replaced(v, "height 800", "if:difficulty>=7 height 800"), 3,
         "bad condition"},
        {"two conditions", replaced(v, "height 800", "if:extra-anim if:not-freestyle height 800"), 3,
         "unknown keyword 'if:not-freestyle'"},
        {"sections out of order", replaced(v, "wave 600", "wave 600\nmarker 0 930 400"), 19,
         "after the waves section"},
        {"path block twice", replaced(v, "path 4", "path 0"), 14, "path 0 has a block already"},
        {"point outside a path", replaced(v, "marker 1 30 400", "marker 1 30 400\npoint 1 2 0"), 8,
         "outside a path block"},
        {"modifier before any group", replaced(v, "wave 600\nspawn 0 5 100 0 0\nhp 50", "wave 600\nhp 50"), 19,
         "hp before any group of its wave"},
        {"modifier of the wave before", replaced(v, "wave 1200", "wave 1200\npriority"), 22,
         "priority before any group"},
        {"fifth group", replaced(v, "hp 50", "hp 50\nspawn 0 1 1 0 0\nspawn 0 1 1 0 0\nspawn 0 1 1 0 0\nspawn 0 1 1 0 0"),
         24, "a fifth group"},
        {"balloon goblins on path 4", replaced(v, "spawn 0 5 100 0 0", "spawn 23 5 100 0 4"), 19, "balloon goblins"},
        {"special spawn before any wave", replaced(v, "wave 600\n", "fall 34 0 91 0 0 1 803\nwave 600\n"), 18,
         "fall before any wave"},
        {"shower beyond its path", replaced(v, "0 100 500 2", "0 100 1800 2"), 22, "not inside path 0"},
        {"shower on an empty path", replaced(v, "36 1 0 100 500", "36 1 2 100 500"), 22,
         "on path 2, which has no points"},
        {"group on an empty path", replaced(v, "spawn 0 5 100 0 0", "spawn 0 5 100 0 3"), 19,
         "on path 3, which has no points"},
        {"dest to an empty path", replaced(v, "point 1010 300 0", "point 1010 300 0\ndest 1 5"), 17,
         "dest to path 5, which has no points"},
        {"no heroic", replaced(v, "heroic 1000\n", ""), 0, "no heroic record"},
        {"heroic 0", replaced(v, "heroic 1000", "heroic 0"), 4, "out of range: 0 not in 1.."},
        {"a wave before its enemies can be created", replaced(v, "wave 1200", "wave 100"), 21,
         "wave 1 attacks at turn -67 at difficulty 1, before its enemies can be created"},
        {"a spawn delay past the wave's lead-in",
         replaced(v, "wave 1200\n", "wave 1200\nspawn 0 1 100 0 0\ndelay 5000 40\n"), 21, "group on line 23"},
        {"a group of two billion", replaced(v, "spawn 0 5 100 0 0", "spawn 0 2000000000 100 0 0"), 19,
         "field 2 out of range: 2000000000 not in 0..1000"},
        {"a shower of a million", replaced(v, "0 300 2 0 1 42", "0 300 1000000 0 1 42"), 22,
         "field 9 out of range: 1000000 not in 0..1000"},
        {"no background", replaced(v, "background up.pvr low.pvr\n", ""), 0, "no background record"},
        {"no endturn", replaced(v, "endturn 5000\n", ""), 0, "no endturn record"},
        {"height twice", replaced(v, "height 800", "height 800\nheight 900"), 4, "height given twice"},
        {"no wave", replaced(v, "wave 600\nspawn 0 5 100 0 0\nhp 50\nwave 1200\nrise-shower 36 1 0 100 500 2 0 300 2 0 1 42\n",
                             ""),
         0, "no wave"},
        {"path over its capacity", replaced(v, "point 900 400 0", "point 8000 400 0"), 13,
         "path 0 over its capacity of 14999 points"},
        {"slot branch short of 201 points", replaced(v, "branch 0 0 200 400", "branch 0 0 250 400"), 24,
         "main branch on the left stops short: 101 of 201"},
        {"side branch short", replaced(v, "branch 1 0 400 400", "branch 1 0 350 400\nbranch 1 3 360 420"), 24,
         "branch 3 on the right stops short"},
        {"slot without a right branch", replaced(v, "branch 1 0 400 400\n", ""), 24, "no main branch on the right"},
        {"main branch leading back", replaced(v, "branch 0 0 200 400", "branch 0 0 400 400"), 25,
         "main branch on the left must lead left"},
        {"branch 1 below its junction", replaced(v, "branch 1 0 400 400", "branch 1 0 350 400\nbranch 1 1 400 450"), 27,
         "branch 1 must end above"},
        {"side branch before its main", replaced(v, "branch 1 0 400 400", "branch 1 2 400 400"), 26,
         "side branch before the main branch"},
        {"file name with a folder", replaced(v, "up.pvr low.pvr", "../up.pvr"), 2, "file name must be plain"},
        {"file name with a slash", replaced(v, "up.pvr low.pvr", "maps/up.pvr"), 2, "file name must be plain"},
        {"three backgrounds", replaced(v, "up.pvr low.pvr", "a b c"), 2, "extra field"},
        {"lower sheet with one background", replaced(v, "up.pvr low.pvr", "up.pvr\nanimation lower 1 2 3 4 5 6 7 8 9"),
         3, "lower sheet of a map with one background"},
        {"bad sheet", replaced(v, "height 800", "height 800\nanimation upper 1 2 3 4 5 6 7 8 9"), 4,
         "sheet must be 'lower' or 'extra'"},
        {"bad slot preset", replaced(v, "slot 300 400 empty", "slot 300 400 guild 4"), 24, "unknown slot preset"},
        {"slot hero beyond 3", replaced(v, "slot 300 400 empty", "slot 300 400 hero 4"), 24, "not in 0..3"},
        {"slot type beyond 24", replaced(v, "slot 300 400 empty", "slot 300 400 type 25"), 24, "not in 0..24"},
        {"branch before any slot", replaced(v, "slot 300 400 empty\n", ""), 24, "branch before any slot"},
        {"slot after shift", replaced(v, "slot 600 400 empty", "shift 10\nslot 600 400 empty"), 28, "slot after shift"},
        {"appearing enemy not a banshee", replaced(v, "rise-shower 36 1 0 100 500 2 0 300 2 0 1 42",
                                                  "appear-shower 36 1 0 100 500 0 300 2 0 1 42"),
         22, "banshees"},
        {"condition alone", replaced(v, "height 800", "if:extra-anim\nheight 800"), 3, "condition without a record"},
        {"zero byte", replaced(v, "height 800", std::string("height 8\0" "00", 11)), 3, "0 byte"},
    };
    for (const Case& c : cases) {
        const std::vector<MapScriptError> errors = problems(c.text);
        // Stops the test when a case reports nothing, since the lines below read errors[0]. The
        // cases after it are then not run.
        ASSERT_FALSE(errors.empty()) << c.pName;
        // The first problem alone is compared, so an edit may cause further ones after it. What
        // counts is that the intended problem leads the list.
        EXPECT_EQ(errors[0].nLine, c.nLine) << c.pName << ": " << errors[0].format();
        // Matches a part of the reason, which lets the table leave out the details around it. The
        // full message is printed when the part is not found.
        EXPECT_NE(errors[0].strReason.find(c.pReason), std::string::npos) << c.pName << ": " << errors[0].format();
        EXPECT_EQ(errors[0].strFile, "test.map") << c.pName;
    }
}

TEST(MapScriptTest, ErrorsFormatWithFileAndLine)
{
    EXPECT_EQ((MapScriptError{"map_d1.map", 12, "unknown keyword 'x'"}.format()), "map_d1.map:12: unknown keyword 'x'");
    EXPECT_EQ((MapScriptError{"map_d1.map", 0, "no heroic record"}.format()), "map_d1.map: no heroic record");
}

// The reader goes on after a bad line, so an author sees the faults of a script in one run. The
// three lines fail in different ways: not a number, an unknown keyword and a value out of range.
TEST(MapScriptTest, EveryProblemOfAScriptIsReportedInLineOrder)
{
    std::vector<MapScriptError> errors;
    parsed("height x\nfoo\nheroic 0\n", &errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].nLine, 1);
    EXPECT_EQ(errors[1].nLine, 2);
    EXPECT_EQ(errors[2].nLine, 3);
}

TEST(MapScriptTest, TheNineScriptsReadAndPassEveryCheck)
{
    for (int nMap = 0; nMap < MapScript::MAP_COUNT; ++nMap) {
        // A fresh list and script for each map, so the problems of one do not show up again under
        // the next.
        std::vector<MapScriptError> errors;
        MapScript script;
        EXPECT_TRUE(script.parse(scriptText(nMap), MapScript::scriptFileName(nMap), errors)) << nMap;
        // Checks the script in the contexts it can be loaded in, not just the default one that
        // problems() uses, because conditions can make a script fail in one mode or difficulty and
        // pass in another.
        EXPECT_TRUE(MapLoader::checkAllContexts(script, errors)) << nMap;
        for (const MapScriptError& e : errors)
            ADD_FAILURE() << e.format();
    }
}

TEST(MapScriptTest, MapTableNamesTheNineScripts)
{
    EXPECT_STREQ(MapScript::scriptFileName(0), "map_d1.map");
    EXPECT_STREQ(MapScript::scriptFileName(5), "map_extra_desert.map");
    EXPECT_STREQ(MapScript::scriptFileName(8), "map_s2.map");
    EXPECT_STREQ(MapScript::mapName(7), "Helegom");
    // 9 is one past the last map and -1 lies before the first. Both give null instead of reading
    // outside the table, so a caller has to test the result before using it as a name.
    EXPECT_EQ(MapScript::scriptFileName(9), nullptr);
    EXPECT_EQ(MapScript::scriptFileName(-1), nullptr);
}
