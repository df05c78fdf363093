// The plain tables the application and the bundle generator share: the sound registrations, the
// shared pictures and the battle's enemy sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "EnemySheets.h"
#include "model/DataType.h"
#include "SharedImages.h"
#include "SoundTable.h"

namespace {

// Returns a lower-case copy, which the table tests use to compare file names without regard to
// case. The argument must not be null, since a std::string is built straight from it.
std::string lowered(const char* sz)
{
    std::string s(sz);
    // std::tolower is only defined for values that fit an unsigned char (or EOF), so the lambda
    // takes each character as one. With a plain signed char, a byte above 127 would reach it as a
    // negative number.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    // The length test has to come first: for a name shorter than the suffix the unsigned
    // subtraction would wrap round and compare would throw. For "a.mp3" and ".mp3" it compares the
    // 4 characters from position 5 - 4 = 1.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// Spot checks on both sides of the places where the table changes character: row 8 still loops and
// 9 does not, 32 is the last of type 1 and 33 has type 5, 114 closes the unit voices, 115 to 122
// belong to the heroes and 123 begins the deaths.
TEST(SoundTable, TellingRows)
{
    // The type is kept as a plain number rather than a SoundTable constant, so renumbering the
    // types fails here.
    struct Case {
        int nIndex;
        const char* szFile;
        int nType;
        bool bLoop;
        bool bStream;
        int nMinDistance;
    };
    const Case cases[] = {
        {0, "medieval.mp3", 1, true, true, 0},
        {8, "ShopLibrary.mp3", 1, true, true, 0},
        {9, "map1intro.mp3", 1, false, true, 0},
        {26, "map9ending.mp3", 1, false, true, 0},
        {27, "NaratorIntro.mp3", 1, false, true, 0},
        {31, "gamevictory.mp3", 1, false, true, 0},
        {32, "gamedefeat.mp3", 1, false, true, 0},
        {33, "NewFeatureUnlock.mp3", 5, false, true, 0},
        {34, "StartofInvasion.mp3", 5, false, true, 0},
        {35, "ButtonPressedSoundAPositiveLight12k16S.wav", 5, false, false, 0},
        {36, "ButtonPressedSoundBPositiveHeavy12k16S.wav", 5, false, false, 0},
        {40, "HutBuiltSound11k16S.wav", 5, false, false, 0},
        {44, "ArrowHitImmuneTarget22k16M.wav", 15, false, false, 3},
        {46, "ArrowReleased22k16M.wav", 15, false, false, 1},
        {47, "SwordHitTarget1-22k16M.wav", 15, false, false, 3},
        {49, "SwordHitTarget3-22k16M.wav", 15, false, false, 3},
        {52, "HeavyFootstepSound22k16M.wav", 15, false, false, 20},
        {53, "DrinkPotion22k16m.wav", 15, false, false, 20},
        {56, "MagicHealing.wav", 15, false, false, 20},
        {57, "MagicArmageddon.wav", 5, false, false, 0},
        {58, "MagicMeteorShower16kMono.wav", 5, false, false, 0},
        {59, "Archer_newrecruit.wav", 10, false, false, 10},
        {61, "Archer_upgrade.wav", 10, false, false, 10},
        {98, "MiniOgre2_5thLevel.wav", 10, false, false, 10},
        {114, "warrior_idlelong.wav", 10, false, false, 10},
        {115, "HeroGeneral_idleshort.wav", 10, false, false, 10},
        {120, "HeroElfPrincess_enemyinsight.wav", 10, false, false, 10},
        {122, "HeroElfPrincess_idlelong.wav", 10, false, false, 10},
        {123, "death_fly_goblin22k16m.wav", 10, false, false, 10},
        {130, "death_banshee.wav", 10, false, false, 10},
        {132, "death_fly_orc22k16m.wav", 10, false, false, 10},
    };
    for (const Case& c : cases) {
        // The row is fetched by position and then asked for its own index, so a row inserted or
        // dropped in the middle shows up as a shift in the rows sampled after it.
        const SoundTableRow& row = SoundTable::ROWS[c.nIndex];
        EXPECT_EQ(row.nIndex, c.nIndex);
        // Compares the characters, case included, so odd spellings such as "NaratorIntro.mp3" are
        // part of what is fixed.
        EXPECT_STREQ(row.szFile, c.szFile) << c.nIndex;
        EXPECT_EQ(row.nType, c.nType) << c.nIndex;
        EXPECT_EQ(row.bLoop, c.bLoop) << c.nIndex;
        EXPECT_EQ(row.bStream, c.bStream) << c.nIndex;
        EXPECT_EQ(row.nMinDistance, c.nMinDistance) << c.nIndex;
    }
}

// Whole-table rules: position is index, names are unique even on a case-blind file system,
// MP3s and only they are streamed, only the nine tracks loop, only positional sounds have a
// distance.
TEST(SoundTable, RowsKeepTheRegistrationRules)
{
    std::set<std::string> names;
    for (int i = 0; i < SoundTable::COUNT; ++i) {
        const SoundTableRow& row = SoundTable::ROWS[i];
        SCOPED_TRACE(row.szFile);
        EXPECT_EQ(row.nIndex, i);
        const std::string name = lowered(row.szFile);
        // insert reports false in second when the lower-cased name is already in the set, so two
        // names that differ only in case count as a duplicate.
        EXPECT_TRUE(names.insert(name).second) << "duplicate";
        const bool bMp3 = endsWith(name, ".mp3");
        EXPECT_TRUE(bMp3 || endsWith(name, ".wav"));
        EXPECT_EQ(row.bStream, bMp3);
        EXPECT_EQ(row.bLoop, i <= 8);
        EXPECT_TRUE(row.nType == 1 || row.nType == 5 || row.nType == 10 || row.nType == 15);
        // Comparing two conditions for equality tests both directions: a music row after 32 fails,
        // and so does a row of another type at 32 or before. The loop, distance and voice checks
        // work the same way.
        EXPECT_EQ(row.nType == SoundTable::TYPE_MUSIC, i <= 32);
        const bool bPositional = row.nType == SoundTable::TYPE_VOICE || row.nType == SoundTable::TYPE_EFFECT_3D;
        EXPECT_EQ(row.nMinDistance > 0, bPositional);
        // Voices run from FIRST_VOICE to the end of the table without a break, so the hero and
        // death rows must carry TYPE_VOICE too.
        EXPECT_EQ(row.nType == SoundTable::TYPE_VOICE, i >= SoundTable::FIRST_VOICE);
    }
}

// Unit voice rows are family * 7 + line from 59, hero rows four lines per hero from 115.
TEST(SoundTable, VoiceRowsFollowFamilyAndLine)
{
    // The order of both lists is part of the check, because a row number is worked out from the
    // positions in them.
    const char* families[] = {"Archer", "Archmage", "Berserker", "Halfling", "Mage", "MiniOgre2", "Ranger", "warrior"};
    const char* lines[] = {"newrecruit", "idleshort", "upgrade", "enemyinsight", "5thLevel", "emptyHP", "idlelong"};
    for (int f = 0; f < 8; ++f) {
        for (int l = 0; l < SoundTable::VOICE_LINES; ++l) {
            // For "MiniOgre2" (f = 5) and "5thLevel" (l = 4) this gives 59 + 7 x 5 + 4 = 98, which
            // is the row TellingRows expects for MiniOgre2_5thLevel.wav.
            const int nRow = SoundTable::FIRST_VOICE + SoundTable::VOICE_LINES * f + l;
            EXPECT_EQ(std::string(SoundTable::ROWS[nRow].szFile), std::string(families[f]) + "_" + lines[l] + ".wav");
        }
    }
    const char* heroes[] = {"HeroGeneral", "HeroElfPrincess"};
    // Heroes have a shorter list in its own order, so a line's position here differs from its
    // position among the unit lines: "enemyinsight" is 1 here and 3 there.
    const char* heroLines[] = {"idleshort", "enemyinsight", "emptyHP", "idlelong"};
    for (int h = 0; h < 2; ++h) {
        for (int l = 0; l < SoundTable::HERO_VOICE_LINES; ++l) {
            // The second hero's "enemyinsight" is 115 + 4 x 1 + 1 = 120.
            const int nRow = SoundTable::FIRST_HERO_VOICE + SoundTable::HERO_VOICE_LINES * h + l;
            EXPECT_EQ(std::string(SoundTable::ROWS[nRow].szFile), std::string(heroes[h]) + "_" + heroLines[l] + ".wav");
        }
    }
    // Two heroes of four lines end at 115 + 8 = 123, where the death sounds must begin. A third
    // hero would have to move FIRST_DEATH along.
    EXPECT_EQ(SoundTable::FIRST_HERO_VOICE + 2 * SoundTable::HERO_VOICE_LINES, SoundTable::FIRST_DEATH);
    for (int i = SoundTable::FIRST_DEATH; i < SoundTable::COUNT; ++i) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. Without the second argument a later "death_" would be found as well.
        EXPECT_EQ(std::string(SoundTable::ROWS[i].szFile).rfind("death_", 0), 0u) << i;
    }
}

TEST(SharedImages, FilesByIndexAndTheirSwitches)
{
    EXPECT_STREQ(SharedImages::FILES[SharedImages::IMAGE_EXTRA], "extra.png");
    EXPECT_STREQ(SharedImages::FILES[SharedImages::IMAGE_INGAME_GUI], "ingame_gui.png");
    EXPECT_STREQ(SharedImages::FILES[SharedImages::IMAGE_SOLDIERS_WARRIOR], "soldiers_warrior.png");
    EXPECT_STREQ(SharedImages::FILES[SharedImages::IMAGE_SOLDIERS_MAGE], "soldiers_mage.png");
    EXPECT_STREQ(SharedImages::FILES[SharedImages::IMAGE_GUI_MENU], "gui_menu_warrior.png");
    EXPECT_STREQ(SharedImages::FILES[SharedImages::IMAGE_GUI_MAP], "gui_map.pvr");
    EXPECT_STREQ(SharedImages::FILES[SharedImages::IMAGE_BESTIARY_EMPIRE], "bestiary_empire.png");
    EXPECT_STREQ(SharedImages::FILES[SharedImages::IMAGE_BESTIARY_ORC], "bestiary_orc.png");
    // Equals the number of entries checked above, so a new shared picture fails here until it gets
    // a line of its own.
    EXPECT_EQ(SharedImages::COUNT, 8);
    // The snow and mage variants are separate constants outside FILES and do not count towards
    // COUNT.
    EXPECT_STREQ(SharedImages::FILE_INGAME_GUI_SNOW, "ingame_gui_snow.png");
    EXPECT_STREQ(SharedImages::FILE_GUI_MENU_MAGE, "gui_menu_mage.png");
}

// Every enemy type 0-39 draws from exactly one sheet; the balloon sheet from none.
TEST(EnemySheets, EveryTypeHasOneSheet)
{
    // Counts how many sheet rows list each type. The empty braces start every counter at zero.
    int nUses[EnemySheets::ENEMY_TYPES] = {};
    std::set<std::string> names;
    for (const EnemySheetRow& row : EnemySheets::ROWS) {
        EXPECT_TRUE(names.insert(lowered(row.szFile)).second) << row.szFile;
        EXPECT_TRUE(endsWith(row.szFile, ".png")) << row.szFile;
        for (int i = 0; i < row.nTypeCount; ++i) {
            // These two checks stop the test instead of going on, because the number is used as an
            // index into nUses right after them.
            ASSERT_GE(row.nTypes[i], 0);
            ASSERT_LT(row.nTypes[i], EnemySheets::ENEMY_TYPES);
            ++nUses[row.nTypes[i]];
        }
    }
    for (int nType = 0; nType < EnemySheets::ENEMY_TYPES; ++nType) {
        // A 0 means that no sheet lists the type, a 2 or more that it is listed repeatedly.
        EXPECT_EQ(nUses[nType], 1) << nType;
    }
    EXPECT_STREQ(EnemySheets::ROWS[EnemySheets::SHEET_BALLOON_GOBLIN].szFile, "monster_baloon_goblin.png");
    EXPECT_EQ(EnemySheets::ROWS[EnemySheets::SHEET_BALLOON_GOBLIN].nTypeCount, 0);
}

// Checks the lookup from type to sheet, including types that share one (8, 23 and 24) and the
// numbers just outside the range, -1 and 40, which must give -1.
TEST(EnemySheets, SheetOfType)
{
    struct Case {
        int nType;
        const char* szFile; // nullptr: no sheet
    };
    const Case cases[] = {
        {0, "monster_gnoll.png"},        {4, "monster_goblin.png"},          {7, "monster_thief.png"},
        {8, "monster_fly_goblin.png"},   {23, "monster_fly_goblin.png"},     {24, "monster_fly_goblin.png"},
        {11, "monster_orc.png"},         {12, "monster_wyrm_rider.png"},     {16, "monster_wyrm_rider.png"},
        {22, "monster_slime.png"},       {26, "monster_ogre.png"},           {29, "monster_ogre_mage.png"},
        {30, "monster_war_machine.png"}, {31, "monster_golemhalf.png"},      {33, "monster_golemhalf.png"},
        {32, "monster_golem.png"},       {34, "monster_golem_crystal.png"},  {35, "monster_golem_crystal_actual.png"},
        {36, "monster_skeleton.png"},    {39, "monster_banshee.png"},        {-1, nullptr},
        {40, nullptr},
    };
    for (const Case& c : cases) {
        const int nSheet = EnemySheets::sheetOfType(c.nType);
        if (c.szFile == nullptr) {
            EXPECT_EQ(nSheet, -1) << c.nType;
        } else {
            // Stops the test on a missing sheet, since a negative number must not index ROWS.
            ASSERT_GE(nSheet, 0) << c.nType;
            EXPECT_STREQ(EnemySheets::ROWS[nSheet].szFile, c.szFile) << c.nType;
        }
    }
}

// Types drawn from one sheet either share a cell exactly (a family's tinted variants, the
// slimeballs' common frames) or keep clear of each other's cells: a cell that cut into another
// family's cell would show pieces of two pictures.
TEST(EnemySheets, CellsOfOneSheetCoincideOrKeepApart)
{
    // Nothing is loaded into it, so the cells compared are those its default constructor sets up.
    // Being static, it is built once and stays off the stack.
    static const DataType s_types;
    // The comparisons are strict, so cells that merely touch do not overlap: one at x 0 with width
    // 32 and one at x 32 fail the test 32 < 32.
    const auto overlap = [](const BXRect& a, const BXRect& b) {
        return a.m_nX < b.m_nX + b.m_nWidth && b.m_nX < a.m_nX + a.m_nWidth && a.m_nY < b.m_nY + b.m_nHeight
            && b.m_nY < a.m_nY + a.m_nHeight;
    };
    for (const EnemySheetRow& row : EnemySheets::ROWS) {
        // Starting j after i visits each pair of types once and never pairs a list position with
        // itself. A sheet with fewer than two types gives no pairs.
        for (int i = 0; i < row.nTypeCount; ++i)
            for (int j = i + 1; j < row.nTypeCount; ++j) {
                const DataWalkerType& a = s_types.m_WalkerTypes[row.nTypes[i]];
                const DataWalkerType& b = s_types.m_WalkerTypes[row.nTypes[j]];
                for (int ra = 0; ra < a.m_nRectCount; ++ra)
                    for (int rb = 0; rb < b.m_nRectCount; ++rb) {
                        // Cells that keep apart need no further check. Once two overlap, even by
                        // one pixel, position and size must be identical.
                        if (overlap(a.m_Rect[ra], b.m_Rect[rb])) {
                            EXPECT_EQ(a.m_Rect[ra], b.m_Rect[rb])
                                << row.szFile << ": types " << row.nTypes[i] << " and " << row.nTypes[j];
                        }
                    }
            }
    }
}
