// The sprite table: the strips, the named rectangles, and a layout without overlaps.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "model/DataTowerType.h"
#include "model/Res.h"

namespace {

// Checks the sprite table's numbers: rectangles, picture counts, steps and sheets are compared
// with fixed expectations, then the rectangles are tested against each other for shared pixels.
// The fixture gives each test its own m_Res, which the tests only query, so their order doesn't
// matter. For a strip getRect returns just the first picture, so the two layout tests widen it to
// the whole strip before comparing. The last test adds the unit cells of DataTowerType, because
// they share the soldiers image with some table entries.
class SpriteTable : public ::testing::Test {
protected:
    Res m_Res;
};

// The sheets' sizes in pixels; the soldiers image holds 25 rows of unit cells, the menu sheets
// a second band below their first 1024 rows (the item panels).
BXRect sheetBounds(Res::Sheet nSheet)
{
    // Both rectangles start at 0, 0, so callers can use m_nWidth and m_nHeight directly as the
    // right and bottom limits.
    const bool bTall = nSheet == Res::SHEET_SOLDIERS || nSheet == Res::SHEET_MENU;
    return bTall ? BXRect(0, 0, 1024, 2048) : BXRect(0, 0, 1024, 1024);
}

} // namespace

TEST_F(SpriteTable, TellingRows)
{
    struct Case {
        int nEntry;
        BXRect rect;
        int nFrames;
        int nStep;
    };
    const Case cases[] = {
        {0, {1, 1, 63, 30}, 1, 0},        {6, {1, 440, 47, 71}, 6, 48},      {47, {289, 480, 40, 31}, 4, 41},
        {56, {731, 504, 34, 7}, 1, 0},    {57, {766, 504, 34, 7}, 1, 0},     {115, {568, 404, 38, 42}, 6, 39},
        {204, {241, 928, 47, 47}, 1, 0},  {300, {0, 1, 1024, 320}, 1, 0},    {307, {5, 4, 480, 320}, 1, 0},
        {385, {204, 12, 2, 2}, 1, 0},
        // pictures the screens place by their coordinates
        {116, {727, 491, 296, 157}, 1, 0}, {136, {720, 75, 219, 36}, 1, 0}, {138, {720, 1, 255, 36}, 1, 0},
        {142, {414, 330, 193, 30}, 1, 0},  {144, {901, 242, 122, 30}, 1, 0}, {146, {901, 180, 122, 30}, 1, 0},
        {150, {543, 649, 480, 53}, 1, 0},  {151, {809, 454, 214, 36}, 1, 0}, {152, {543, 703, 480, 320}, 1, 0},
        {382, {4, 355, 248, 30}, 1, 0},    {383, {4, 324, 248, 30}, 1, 0},   {387, {313, 387, 188, 33}, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_Res.getRect(c.nEntry), c.rect) << c.nEntry;
        EXPECT_EQ(m_Res.getFrameCount(c.nEntry), c.nFrames) << c.nEntry;
        EXPECT_EQ(m_Res.getFrameStep(c.nEntry), c.nStep) << c.nEntry;
    }
}

TEST_F(SpriteTable, PicturesOfAStripMoveRightByTheStep)
{
    // The x of a picture is the strip's x plus picture number times step: 289 + 3 * 41 = 412 here,
    // 1 + 5 * 48 = 241 and 568 + 5 * 39 = 763 below. Width, height and y stay those of the first
    // picture.
    EXPECT_EQ(m_Res.getFrameRect(47, 3), BXRect(412, 480, 40, 31));
    EXPECT_EQ(m_Res.getFrameRect(6, 5), BXRect(241, 440, 47, 71));
    EXPECT_EQ(m_Res.getFrameRect(115, 5), BXRect(763, 404, 38, 42));
    EXPECT_EQ(m_Res.getFrameRect(115, 0), m_Res.getRect(115));
}

TEST_F(SpriteTable, SinglePicturesIgnoreThePictureNumber)
{
    for (int i = 0; i < Res::COUNT; i++) {
        // Entries 6, 47 and 115 are the table's strips; a new strip has to be added here, or the
        // count of 1 below fails for it.
        if (i == 6 || i == 47 || i == 115)
            continue;
        EXPECT_EQ(m_Res.getFrameCount(i), 1) << i;
        EXPECT_EQ(m_Res.getFrameStep(i), 0) << i;
        // Picture 4 doesn't exist for these entries, yet must give the plain rectangle: with a
        // step of 0 the shift is 4 * 0 = 0.
        EXPECT_EQ(m_Res.getFrameRect(i, 4), m_Res.getRect(i)) << i;
    }
}

TEST_F(SpriteTable, ItemAndEventIcons)
{
    // The loop below can't tell icons of equal size apart, so this one fixed pair pins the
    // numbering itself.
    EXPECT_EQ(Res::itemIconEntry(23), 227);
    for (int i = 0; i < Res::ITEM_ICON_COUNT; i++) {
        const BXRect& icon = m_Res.getRect(Res::itemIconEntry(i));
        EXPECT_EQ(icon.m_nWidth, 47) << i;
        EXPECT_EQ(icon.m_nHeight, 47) << i;
        EXPECT_EQ(m_Res.getSheet(Res::itemIconEntry(i)), Res::SHEET_MENU) << i;
    }
    for (int t = 0; t < 20; t++) {
        EXPECT_EQ(m_Res.getRect(Res::RES_EVENT_ICON + t).m_nWidth, 61) << t;
        EXPECT_EQ(m_Res.getRect(Res::RES_EVENT_ICON + t).m_nHeight, 48) << t;
    }
}

TEST_F(SpriteTable, GroupSizes)
{
    // A group is the closed range nFirst to nLast; a single entry has the same number in both.
    struct Case {
        int nFirst;
        int nLast;
        int nWidth;
        int nHeight;
        Res::Sheet nSheet;
    };
    const Case cases[] = {
        {23, 27, 61, 69, Res::SHEET_INTERFACE},  {28, 28, 103, 103, Res::SHEET_INTERFACE},
        {36, 38, 100, 17, Res::SHEET_INTERFACE}, {40, 45, 53, 54, Res::SHEET_INTERFACE},
        {48, 49, 40, 31, Res::SHEET_INTERFACE},  {50, 50, 23, 32, Res::SHEET_INTERFACE},
        {58, 59, 39, 25, Res::SHEET_INTERFACE},  {67, 69, 19, 24, Res::SHEET_INTERFACE},
        {71, 71, 46, 44, Res::SHEET_INTERFACE},  {72, 78, 20, 26, Res::SHEET_INTERFACE},
        {79, 84, 18, 26, Res::SHEET_INTERFACE},  {85, 85, 11, 29, Res::SHEET_INTERFACE},
        {86, 86, 14, 17, Res::SHEET_INTERFACE},  {92, 93, 11, 11, Res::SHEET_INTERFACE},
        {94, 102, 15, 15, Res::SHEET_INTERFACE}, {107, 107, 71, 49, Res::SHEET_INTERFACE},
        {108, 109, 34, 7, Res::SHEET_SOLDIERS},  {110, 110, 44, 47, Res::SHEET_EXTRA},
        {111, 111, 38, 47, Res::SHEET_EXTRA},    {112, 112, 88, 31, Res::SHEET_EXTRA},
        {121, 129, 50, 50, Res::SHEET_MENU},     {117, 117, 304, 47, Res::SHEET_MENU},
        {148, 148, 48, 48, Res::SHEET_MENU},     {301, 301, 480, 320, Res::SHEET_MAP},
        {303, 303, 480, 216, Res::SHEET_STORY},  {328, 328, 480, 320, Res::SHEET_HIGHSCORES},
        {329, 347, 60, 40, Res::SHEET_HIGHSCORES}, {348, 348, 480, 320, Res::SHEET_LIBRARY},
        {359, 370, 47, 47, Res::SHEET_LIBRARY},  {371, 371, 480, 320, Res::SHEET_PROMO},
        {385, 386, 2, 2, Res::SHEET_EXTRA},      {307, 307, 480, 320, Res::SHEET_PAPER},
    };
    for (const Case& c : cases)
        for (int i = c.nFirst; i <= c.nLast; i++) {
            EXPECT_EQ(m_Res.getRect(i).m_nWidth, c.nWidth) << i;
            EXPECT_EQ(m_Res.getRect(i).m_nHeight, c.nHeight) << i;
            EXPECT_EQ(m_Res.getSheet(i), c.nSheet) << i;
        }
}

// The sizes the screens place their pictures by: a screen's layout arithmetic (centring a
// picture on another, stepping a row of cells) only works out with these.
TEST_F(SpriteTable, SizesTheScreensLayOutBy)
{
    // Unlike the groups above, these carry no sheet. Some ranges, such as 121 to 129 and 359 to
    // 370, stand in both lists, so a changed size has to be changed in both.
    struct Case {
        int nFirst;
        int nLast;
        int nWidth;
        int nHeight;
    };
    const Case cases[] = {
        // battle options dialog
        {60, 60, 353, 216}, {61, 61, 248, 30}, {64, 64, 48, 48}, {65, 65, 18, 21}, {66, 66, 48, 51},
        // end-of-battle dialog
        {87, 87, 289, 74}, {88, 88, 289, 60}, {89, 89, 20, 20}, {90, 91, 46, 36},
        // menu screens
        {117, 117, 304, 47}, {121, 129, 50, 50}, {130, 130, 248, 30}, {133, 133, 187, 47},
        {140, 140, 148, 33}, {148, 148, 48, 48}, {149, 149, 69, 63}, {185, 185, 84, 30},
        {301, 301, 480, 320}, {388, 388, 21, 32},
        // library of secrets
        {348, 348, 480, 320}, {349, 349, 163, 30}, {350, 350, 103, 30}, {351, 356, 43, 29},
        {357, 357, 48, 48}, {358, 358, 57, 20}, {359, 370, 47, 47},
    };
    for (const Case& c : cases)
        for (int i = c.nFirst; i <= c.nLast; i++) {
            EXPECT_EQ(m_Res.getRect(i).m_nWidth, c.nWidth) << i;
            EXPECT_EQ(m_Res.getRect(i).m_nHeight, c.nHeight) << i;
        }
    // The library's rows, as its layout works them out: a tab row centred on an icon row
    // ((h359 - h350) / 2 = 8) and a label centred under an icon ((w359 - w358) / 2 = -5).
    EXPECT_EQ((m_Res.getRect(359).m_nHeight - m_Res.getRect(350).m_nHeight) / 2, 8);
    // Both results rely on integer division: (47 - 30) / 2 is 17 / 2 = 8 with the half dropped,
    // and (47 - 57) / 2 is exactly -5, which puts the wider label 5 pixels left of its icon.
    EXPECT_EQ((m_Res.getRect(359).m_nWidth - m_Res.getRect(358).m_nWidth) / 2, -5);
}

TEST_F(SpriteTable, EveryPictureLiesInsideItsSheetAndOverlapsNoOther)
{
    std::vector<BXRect> full(Res::COUNT);
    for (int i = 0; i < Res::COUNT; i++) {
        BXRect rect = m_Res.getRect(i);
        // Entry 47 grows from 40 to 40 + 3 * 41 = 163 pixels; a single picture adds 0 * 0 and
        // keeps its width.
        rect.m_nWidth += (m_Res.getFrameCount(i) - 1) * m_Res.getFrameStep(i); // the whole strip
        full[i] = rect;
        const BXRect bounds = sheetBounds(m_Res.getSheet(i));
        // An empty rectangle could pass the limits below without showing anything, so both sizes
        // must be positive.
        EXPECT_GT(rect.m_nWidth, 0) << i;
        EXPECT_GT(rect.m_nHeight, 0) << i;
        EXPECT_GE(rect.m_nX, 0) << i;
        EXPECT_GE(rect.m_nY, 0) << i;
        // The right edge is exclusive, so equality is allowed: entry 300 starts at 0, is 1024 wide
        // and ends exactly at the limit.
        EXPECT_LE(rect.m_nX + rect.m_nWidth, bounds.m_nWidth) << i;
        EXPECT_LE(rect.m_nY + rect.m_nHeight, bounds.m_nHeight) << i;
    }
    // Starting b at a + 1 tests each pair once and no entry against itself. Pairs on different
    // sheets are skipped because their coordinates belong to different images.
    for (int a = 0; a < Res::COUNT; a++)
        for (int b = a + 1; b < Res::COUNT; b++)
            if (m_Res.getSheet(a) == m_Res.getSheet(b)) {
                EXPECT_FALSE(full[a].isCollide(full[b])) << a << " and " << b;
            }
}

TEST_F(SpriteTable, UnitCellsAndProjectilesShareTheSoldiersSheetWithoutOverlap)
{
    std::array<DataTowerType, DataTowerType::TYPE_COUNT> types;
    DataTowerType::loadTable(types);
    // The owner decides which overlaps count. Adding 100 to a sprite entry, so that 108 becomes
    // 208, keeps it apart from the unit types as long as those stay below 100.
    struct Owned {
        BXRect rect;
        int nOwner; // unit type, or 100 + sprite entry
    };
    std::vector<Owned> cells;
    for (int t = 0; t < DataTowerType::TYPE_COUNT; t++)
        for (int i = 0; i < types[t].m_nRectCount; i++)
            cells.push_back({types[t].m_Rect[i], t});
    for (int i = 0; i < Res::COUNT; i++)
        if (m_Res.getSheet(i) == Res::SHEET_SOLDIERS) {
            BXRect rect = m_Res.getRect(i);
            rect.m_nWidth += (m_Res.getFrameCount(i) - 1) * m_Res.getFrameStep(i);
            cells.push_back({rect, 100 + i});
        }
    const BXRect bounds = sheetBounds(Res::SHEET_SOLDIERS);
    for (size_t a = 0; a < cells.size(); a++) {
        EXPECT_LE(cells[a].rect.m_nX + cells[a].rect.m_nWidth, bounds.m_nWidth) << cells[a].nOwner;
        EXPECT_LE(cells[a].rect.m_nY + cells[a].rect.m_nHeight, bounds.m_nHeight) << cells[a].nOwner;
        // Rectangles of one unit type may overlap or repeat; only those of different owners must
        // be disjoint. Two sprite entries have different owners, so they are compared here as
        // well.
        for (size_t b = a + 1; b < cells.size(); b++)
            if (cells[a].nOwner != cells[b].nOwner) {
                EXPECT_FALSE(cells[a].rect.isCollide(cells[b].rect)) << cells[a].nOwner << " and " << cells[b].nOwner;
            }
    }
}
