// The fixed type tables: the forty enemy types with their animations, the maps, the speed names.
#include "model/DataType.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

// One strip of an enemy's sheet, in cells of the type's frame size: column and row of the first
// cell, cells, steps per cell, and a shift of the drawing offset (bobbing and swaying frames
// reuse a cell with another offset, which makes it a cell of its own).
struct EnemyStrip {
    // Strips with the same number are appended in list order, so the order in a table is the
    // playing order. An animation without a strip, such as 3 in kBalloon, gets no frames from
    // here.
    int nAnim;
    // Counted in frames, not pixels: buildWalkerTypes multiplies it by the row's frame width, so
    // one layout can serve types with different frame sizes.
    int nColumn;
    int nRow;
    int nCount;
    // A strip lasts nCount * nRepeat steps. Where animation 3 exists, its strips add up to 80
    // divided by the row's attack speed, rounded: 80, 40, 27 or 20 steps for speeds 1 to 4.
    // Changing either one alone breaks that match.
    int nRepeat;
    int nShiftX;
    int nShiftY;
};

using Strips = std::span<const EnemyStrip>;

// clang-format off
constexpr EnemyStrip kGnoll[] = {
    {0, 3, 2, 2, 8, 0, 0},
    {1, 0, 0, 5, 8, 0, 0},
    {2, 3, 2, 1, 4, 0, 0}, {2, 5, 0, 1, 8, 0, 0}, {2, 0, 1, 1, 12, 0, 0}, {2, 5, 0, 1, 8, 0, 0},
    {3, 5, 1, 1, 30, 0, 0}, {3, 0, 2, 2, 2, 0, 0}, {3, 2, 2, 1, 6, 0, 0},
    {4, 1, 1, 4, 6, 0, 0},
};
// Animation 3 holds its first cell for 21 steps, then shows two cells for 3 each: 27 in all, the
// length for attack speed 3.
constexpr EnemyStrip kGoblin[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 4, 8, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 8, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 21, 0, 0}, {3, 1, 1, 2, 3, 0, 0},
    {4, 0, 3, 2, 12, 0, 0},
};
// Differs from the goblin layout only in animation 2, whose middle cell stays for 16 steps instead
// of 8.
constexpr EnemyStrip kThief[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 4, 8, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 16, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 21, 0, 0}, {3, 1, 1, 2, 3, 0, 0},
    {4, 0, 3, 2, 12, 0, 0},
};
// Animation 1 runs the same four cells at shift -2 and again at -4, which makes the bobbing. There
// is no animation 3, and both types that use this layout have attack 0.
constexpr EnemyStrip kRoyalGoblin[] = {
    {0, 0, 0, 4, 4, 0, 0},
    {1, 0, 0, 4, 4, 0, -2}, {1, 0, 0, 4, 4, 0, -4},
    {2, 0, 1, 4, 4, 0, 0}, {2, 0, 1, 4, 4, 0, -2},
    {4, 0, 2, 6, 2, 0, 0}, {4, 0, 3, 2, 3, 0, 0},
};
constexpr EnemyStrip kOrc[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 4, 8, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 16, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 30, 0, 0}, {3, 1, 1, 2, 5, 0, 0},
    {4, 0, 3, 4, 6, 0, 0},
};
// Row 2 is split at column 4 so that its last three cells run faster: 4 * 3 + 3 * 2 = 18 steps.
constexpr EnemyStrip kWyrmRider[] = {
    {0, 0, 0, 2, 8, 0, 0},
    {1, 0, 0, 4, 4, 0, 0}, {1, 0, 0, 4, 4, 0, -3},
    {2, 0, 1, 4, 8, 0, 0},
    {4, 0, 2, 4, 3, 0, 0}, {4, 4, 2, 3, 2, 0, 0},
};
constexpr EnemyStrip kWyrmMarauder[] = {
    {0, 0, 0, 2, 8, 0, 0},
    {1, 0, 0, 4, 8, 0, 0},
    {2, 0, 0, 4, 8, 0, 0},
    {4, 0, 1, 2, 9, 0, 0},
};
// Animation 1 is a hop in three parts of 12 steps: unshifted, moved by -4, unshifted again.
constexpr EnemyStrip kSlimeBig[] = {
    {0, 0, 0, 2, 8, 0, 0},
    {1, 0, 0, 3, 4, 0, 0}, {1, 0, 0, 3, 4, 0, -4}, {1, 0, 0, 3, 4, 0, 0},
    {2, 0, 0, 2, 15, 0, 0},
    {3, 0, 1, 1, 30, 0, 0}, {3, 1, 1, 1, 10, 0, 0},
    {4, 0, 2, 1, 1, 0, 0},
};
// Uses the same cells as the big slimeball, but animation 3 is cut from 40 to 21 + 6 = 27 steps
// because this size attacks at speed 3, not 2.
constexpr EnemyStrip kSlimeMedium[] = {
    {0, 0, 0, 2, 8, 0, 0},
    {1, 0, 0, 3, 4, 0, 0}, {1, 0, 0, 3, 4, 0, -4}, {1, 0, 0, 3, 4, 0, 0},
    {2, 0, 0, 2, 16, 0, 0},
    {3, 0, 1, 1, 21, 0, 0}, {3, 1, 1, 1, 6, 0, 0},
    {4, 0, 2, 1, 1, 0, 0},
};
// Has its own cells, unlike the two larger sizes; animation 3 takes 14 + 2 * 3 = 20 steps for
// attack speed 4.
constexpr EnemyStrip kSlimeSmall[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 4, 6, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 16, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 14, 0, 0}, {3, 1, 1, 2, 3, 0, 0},
    {4, 0, 3, 3, 8, 0, 0},
};
constexpr EnemyStrip kBalloon[] = {
    {0, 0, 0, 1, 16, 0, 0},
    {1, 0, 0, 1, 40, 0, 0},
    {2, 0, 0, 1, 32, 0, 0},
    {4, 1, 0, 1, 40, 0, 0},
};
// The fifth cell of animation 4 has a strip of its own because it stays 4 steps, not 5, which
// brings the total to 24.
constexpr EnemyStrip kOgre[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 5, 8, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 20, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 30, 0, 0}, {3, 1, 1, 2, 5, 0, 0},
    {4, 0, 3, 4, 5, 0, 0}, {4, 4, 3, 1, 4, 0, 0},
};
// Animation 3 shows cells 1 and 2 twice, the second time shifted by 4 in x, giving the sway: 40 +
// 20 + 20 = 80 steps for attack speed 1.
constexpr EnemyStrip kOgreMagi[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 5, 8, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 20, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 40, 0, 0}, {3, 1, 1, 2, 10, 0, 0}, {3, 1, 1, 2, 10, 4, 0},
    {4, 0, 3, 4, 6, 0, 0},
};
// Column 4 of row 0 appears only in animation 2; animation 1 stops after column 3.
constexpr EnemyStrip kWarMachine[] = {
    {0, 0, 0, 2, 8, 0, 0},
    {1, 0, 0, 4, 4, 0, 0},
    {2, 0, 0, 1, 16, 0, 0}, {2, 4, 0, 1, 16, 0, 0},
    {3, 0, 1, 1, 30, 0, 0}, {3, 1, 1, 1, 10, 0, 0},
    {4, 0, 2, 1, 24, 0, 0},
};
// The repeated strip in animation 1 is intended to play: it doubles the length to 80 steps with
// the same five cells.
constexpr EnemyStrip kGiantGolem[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 5, 8, 0, 0}, {1, 0, 0, 5, 8, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 40, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 60, 0, 0}, {3, 1, 1, 4, 5, 0, 0},
    {4, 0, 3, 3, 8, 0, 0},
};
// Also the layout of the super giant golem, whose frame counts are the same (moved below).
constexpr EnemyStrip kSkeleton[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 5, 8, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 16, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 30, 0, 0}, {3, 1, 1, 5, 2, 0, 0},
    {4, 0, 3, 5, 8, 0, 0},
};
// Matches the skeleton layout except for animation 4, which has two cells of 12 steps instead of
// five of 8.
constexpr EnemyStrip kCrystalGolem[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 5, 8, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 16, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 30, 0, 0}, {3, 1, 1, 5, 2, 0, 0},
    {4, 0, 3, 2, 12, 0, 0},
};
// Animation 3 jumps from row 1 to row 4, since rows 2 and 3 serve other animations: 20 + 36 + 24 =
// 80 steps.
constexpr EnemyStrip kBanshee[] = {
    {0, 0, 2, 2, 8, 0, 0},
    {1, 0, 0, 4, 4, 0, 0},
    {2, 0, 2, 1, 8, 0, 0}, {2, 2, 2, 1, 8, 0, 0}, {2, 0, 2, 1, 8, 0, 0},
    {3, 0, 1, 1, 20, 0, 0}, {3, 1, 1, 6, 6, 0, 0}, {3, 0, 4, 4, 6, 0, 0},
    {4, 0, 3, 4, 6, 0, 0},
};
// clang-format on

// The strips moved down by nRows cells: types that share a sheet with another family but use
// that family's layout keep their frames and rectangles, in rows of the sheet of their own.
template <size_t N>
constexpr std::array<EnemyStrip, N> rowsDown(const EnemyStrip (&strips)[N], int nRows)
{
    // The source layout is copied, so its own family is unaffected. The shift counts rows of the
    // frame height of the type that uses the result, not of the family above it in the sheet.
    std::array<EnemyStrip, N> moved{};
    for (size_t i = 0; i < N; ++i) {
        moved[i] = strips[i];
        moved[i].nRow += nRows;
    }
    return moved;
}

// The second orcs below the wyrm riders (3 rows of 158 pixels), the super giant golem below the
// giant golem (4 rows of 85) and the goblin aviators below the royal goblins (4 rows of 75).
constexpr auto kOrc2 = rowsDown(kOrc, 7);
// Ten rows of this type's 35 pixels start it at y = 350, just past the 4 * 85 = 340 pixels above.
constexpr auto kSuperGiantGolem = rowsDown(kSkeleton, 10);
// Four rows of 79 pixels give y = 316, past the 4 * 75 = 300 pixels above.
constexpr auto kAviator = rowsDown(kBalloon, 4);

// One row of the enemy table. Fighting values are the shown ratings v (stored as 10 v per level).
struct WalkerRow {
    // Not unique: "Queen Goblin" and "Giant Golem" each name two types, so a type has to be
    // identified by its row number.
    const char* pName;
    // Stronger variants double the fighting values at each step while gold, score and lives grow
    // linearly: the gnolls have attack 30, 60, 120 but gold 1, 2, 3.
    int nAttack;
    int nHP;
    int nArmor;
    int nSpell;
    // Counts from 1, whereas the attack speed below counts from 0; so "average" is 5 here but 2
    // there.
    int nMove;
    int nAttackSpeed;
    int nGold;
    int nScore;
    int nLives;
    int nRank;
    uint32_t nSpecial;
    uint32_t nSpecial2;
    // Separate from the FLYING ability bit: the banshees carry the bit but have false here. A new
    // airborne type needs both to match the other airborne rows.
    bool bFlying;
    bool bCorpse;
    int nColor;
    // Goes together with the frame size: the giant golem has 512 with frames of 81 x 85, and 0
    // with frames of 162 x 170.
    int nScale;
    // Variants of one family share a number; all six slimeballs use 12.
    int nTrack;
    int nHeadX;
    int nHeadY;
    // Also the grid pitch of the sheet, so a wrong size moves every cell after the first column or
    // row, not just its edges.
    int nWidth; // frame size in the sheet
    int nHeight;
    int nOffsetX; // drawing offset before the inset adjustment
    int nOffsetY;
    bool bInset;
    int nMultiply; // falling speed limit of the slimeballs
    // A view, not a copy: the layouts it points to must outlive the table, which the
    // namespace-scope arrays do.
    Strips strips;
};

// These masks belong to two different words. Those built from Special go in the nSpecial column
// and those from Special2 in nSpecial2; both are plain uint32_t, so the compiler won't notice a
// swap.
constexpr uint32_t MELEE = Special2::MELEE;
constexpr uint32_t POISON = Special::POISON;
constexpr uint32_t FLYING = Special2::FLYING;
constexpr uint32_t WYRM = Special2::DOUBLE_TROUBLE | Special2::FLYING;
constexpr uint32_t SLIME = MELEE | Special2::MULTIPLY | Special2::BOUNCING;
// The smallest slimeball lacks MULTIPLY, unlike the two larger sizes.
constexpr uint32_t SLIME_SMALL = MELEE | Special2::BOUNCING;
constexpr uint32_t BOMBER = Special2::FLYING | Special2::BOMBER;
constexpr uint32_t FIRE = MELEE | Special2::FIRE_MAGIC;
constexpr uint32_t MACHINE = Special::NON_LIVING | Special::LIGHTNING_RESISTANCE;
// The second half of the war machine's abilities, split off because DOUBLE_TROUBLE and CHARGE are
// Special2 bits.
constexpr uint32_t MACHINE2 = Special2::DOUBLE_TROUBLE | Special2::CHARGE;
constexpr uint32_t GOLEM = Special::GOLEM | Special::NON_LIVING;
// Builds on GOLEM, so a bit added there also reaches the giant golems.
constexpr uint32_t GIANT = GOLEM | Special::KNOCKBACK;
constexpr uint32_t SKELETON = Special::ARROW_RESISTANCE | Special::UNDEAD;
constexpr uint32_t BANSHEE = Special::SLOW_IMMUNITY | Special::SPECTRAL |
                             Special::PHYSICAL_IMMUNITY | Special::MAGE_ENEMY |
                             Special::RESIST_PIERCING | Special::UNDEAD;

// clang-format off
const WalkerRow kWalkerRows[DataWalkerType::TYPE_COUNT] = {
    // name, attack, hp, armour, spell, move, atk speed, gold, score, lives, rank, special, special2,
    // airborne, corpse, tint, scale, counter, head, frame size, frame offset, inset, multiply, strips
    {"Gnoll", 30, 240, 0, 0, 5, 2, 1, 50, 1, 1, 0, MELEE, false, false, 0, 0, 3, 0, 8, 81, 77, -50, -72, true, 0, kGnoll},
    {"Gnoll Captain", 60, 480, 0, 0, 5, 2, 2, 100, 2, 1, 0, MELEE, false, false, 0xFF8080, 0, 3, 0, 8, 81, 77, -50, -72, true, 0, kGnoll},
    {"Gnoll Lord", 120, 960, 0, 0, 5, 2, 3, 150, 3, 1, 0, MELEE, false, false, 0xFF00FF, 0, 3, 0, 8, 81, 77, -50, -72, true, 0, kGnoll},
    {"Goblin", 20, 200, 0, 0, 9, 3, 1, 75, 1, 1, 0, MELEE, false, false, 0, 0, 4, 0, -2, 78, 60, -47, -54, false, 0, kGoblin},
    {"Goblin Champion", 40, 400, 0, 0, 9, 3, 2, 150, 2, 1, 0, MELEE, false, false, 0x8080FF, 0, 4, 0, -2, 78, 60, -47, -54, false, 0, kGoblin},
    {"Thief", 25, 225, 0, 0, 7, 3, 1, 80, 1, 1, POISON, MELEE, false, false, 0, 0, 5, -5, 0, 48, 52, -32, -47, true, 0, kThief},
    {"Thief Leader", 50, 450, 0, 0, 7, 3, 2, 160, 2, 1, POISON, MELEE, false, false, 0x8080FF, 0, 5, -5, 0, 48, 52, -32, -47, true, 0, kThief},
    {"Thief Boss", 100, 900, 0, 0, 7, 3, 3, 240, 3, 1, POISON, MELEE, false, false, 0x80FF80, 0, 5, -5, 0, 48, 52, -32, -47, true, 0, kThief},
    {"Royal Goblin", 0, 300, 0, 0, 5, 3, 1, 100, 1, 1, 0, FLYING, true, false, 0, 0, 6, 0, 12, 61, 75, -24, -61, true, 0, kRoyalGoblin},
    {"Queen Goblin", 0, 600, 0, 0, 5, 3, 2, 200, 2, 1, 0, FLYING, true, false, 0xFF8080, 0, 6, 0, 12, 61, 75, -24, -61, true, 0, kRoyalGoblin},
    {"Orc", 75, 240, 25, 0, 5, 2, 2, 150, 2, 2, 0, MELEE, false, false, 0, 0, 8, 0, 3, 67, 73, -46, -70, true, 0, kOrc},
    {"Orc General", 150, 480, 50, 0, 5, 2, 4, 300, 4, 2, 0, MELEE, false, false, 0x8080FF, 0, 8, 0, 3, 67, 73, -46, -70, true, 0, kOrc},
    {"Orc2", 75, 240, 25, 0, 5, 2, 2, 150, 2, 2, 0, MELEE, false, false, 0, 0, 8, 0, 3, 67, 73, -46, -70, true, 0, kOrc2},
    {"Orc2 General", 150, 480, 50, 0, 5, 2, 4, 300, 4, 2, 0, MELEE, false, false, 0x8080FF, 0, 8, 0, 3, 67, 73, -46, -70, true, 0, kOrc2},
    {"Orc2 Lord", 300, 960, 100, 0, 5, 2, 6, 450, 6, 2, 0, MELEE, false, false, 0xFF00FF, 0, 8, 0, 3, 67, 73, -46, -70, true, 0, kOrc2},
    {"Wyrm Rider", 0, 360, 18, 0, 3, 2, 2, 200, 2, 2, 0, WYRM, true, false, 0, 0, 10, 0, 5, 119, 158, -59, -158, false, 0, kWyrmRider},
    {"Wyrm Marauder+", 0, 720, 36, 0, 3, 2, 4, 400, 4, 2, 0, WYRM, true, false, 0x8080FF, 0, 10, 0, 5, 119, 158, -59, -158, false, 0, kWyrmMarauder},
    {"Slimeball (big)", 110, 2300, 0, 0, 3, 2, 3, 475, 3, 3, 0, SLIME, false, false, 0, 0, 12, 0, -7, 84, 71, -42, -65, true, 8, kSlimeBig},
    {"Slimeball (big)", 220, 4600, 0, 0, 3, 2, 6, 950, 6, 3, 0, SLIME, false, false, 0x2020FF, 0, 12, 0, -7, 84, 71, -42, -65, true, 8, kSlimeBig},
    {"Slimeball (med)", 36, 500, 0, 0, 5, 3, 1, 165, 2, 2, 0, SLIME, false, false, 0, 128, 12, 0, -5, 84, 71, -42, -65, true, 5, kSlimeMedium},
    {"Slimeball (med)", 72, 1000, 0, 0, 5, 3, 2, 330, 4, 2, 0, SLIME, false, false, 0x2020FF, 128, 12, 0, -5, 84, 71, -42, -65, true, 5, kSlimeMedium},
    {"Slimeball (small)", 13, 230, 0, 0, 9, 4, 1, 55, 1, 1, 0, SLIME_SMALL, false, false, 0, 64, 12, 0, -3, 84, 71, -42, -65, true, 3, kSlimeSmall},
    {"Slimeball (small)", 26, 460, 0, 0, 9, 4, 2, 110, 2, 1, 0, SLIME_SMALL, false, false, 0x2020FF, 64, 12, 0, -3, 84, 71, -42, -65, true, 3, kSlimeSmall},
    {"Goblin Aviator", 120, 970, 0, 0, 5, 0, 3, 100, 3, 3, 0, BOMBER, true, true, 0, 0, 9, 0, -2, 65, 79, -32, -79, false, 0, kAviator},
    {"Queen Goblin", 0, 1940, 0, 0, 5, 0, 6, 200, 6, 3, 0, BOMBER, true, true, 0x8080FF, 0, 9, 0, -2, 65, 79, -32, -79, false, 0, kAviator},
    {"Ogre", 155, 1420, 63, 0, 3, 2, 3, 450, 3, 3, 0, MELEE, false, false, 0, 0, 13, 0, -2, 106, 113, -66, -108, true, 0, kOgre},
    {"Ogre General", 310, 2840, 126, 0, 3, 2, 6, 900, 6, 3, 0, MELEE, false, false, 0x2020FF, 0, 13, 0, -2, 106, 113, -66, -108, true, 0, kOgre},
    {"Ogre Magi", 525, 2620, 133, 200, 3, 1, 4, 1350, 4, 4, 0, FIRE, false, false, 0, 0, 54, 0, -2, 89, 113, -49, -108, true, 0, kOgreMagi},
    {"Ogre Magi Elite", 1050, 5240, 266, 400, 3, 1, 8, 2700, 8, 4, 0, FIRE, false, false, 0x2020FF, 0, 54, 0, -2, 89, 113, -49, -108, true, 0, kOgreMagi},
    {"Ogre Magi Lord", 2100, 10480, 532, 800, 3, 1, 12, 4050, 12, 4, 0, FIRE, false, false, 0xFF00FF, 0, 54, 0, -2, 89, 113, -49, -108, true, 0, kOgreMagi},
    {"War Machine", 0, 1840, 135, 0, 2, 2, 3, 550, 3, 3, MACHINE, MACHINE2, false, false, 0, 0, 14, 0, -2, 159, 163, -68, -157, true, 0, kWarMachine},
    {"Giant Golem", 469, 3550, 156, 0, 1, 1, 4, 1750, 4, 4, GIANT, MELEE, false, false, 0, 512, 15, 0, -2, 81, 85, -50, -82, true, 0, kGiantGolem},
    {"Giant Golem", 469, 3550, 156, 0, 1, 1, 4, 1750, 4, 4, GIANT, MELEE, false, false, 0, 0, 15, 0, -2, 162, 170, -100, -165, true, 0, kGiantGolem},
    {"Super Giant Golem", 366, 2100, 126, 0, 3, 2, 8, 3500, 8, 4, GIANT, MELEE, false, false, 0x8080FF, 512, 15, 0, -2, 36, 35, -26, -47, false, 0, kSuperGiantGolem},
    {"Crystal Golem", 276, 2160, 308, 0, 3, 2, 4, 1500, 4, 4, GOLEM, MELEE, false, false, 0, 512, 16, 0, -2, 80, 84, -50, -80, true, 0, kCrystalGolem},
    {"Crystal Golem", 276, 2160, 308, 0, 3, 2, 4, 1500, 4, 4, GOLEM, MELEE, false, false, 0, 0, 16, 0, -2, 162, 170, -100, -165, true, 0, kCrystalGolem},
    {"Skeleton", 35, 160, 0, 0, 4, 2, 1, 60, 1, 1, SKELETON, MELEE, false, true, 0, 0, 7, 0, 8, 73, 71, -52, -66, false, 0, kSkeleton},
    {"Skeleton Champion", 70, 320, 0, 0, 4, 2, 2, 120, 2, 1, SKELETON, MELEE, false, true, 0x8080FF, 0, 7, 0, 8, 73, 71, -52, -66, false, 0, kSkeleton},
    {"Banshee", 220, 180, 0, 0, 6, 1, 2, 180, 2, 2, BANSHEE, FLYING, false, false, 0, 0, 11, 0, 3, 99, 86, -68, -84, true, 0, kBanshee},
    {"Banshee Queen", 440, 360, 0, 0, 6, 1, 4, 360, 4, 2, BANSHEE, FLYING, false, false, 0xFF8080, 0, 11, 0, 3, 99, 86, -68, -84, true, 0, kBanshee},
};
// clang-format on

constexpr const char* kMoveSpeedNames[DataType::MOVE_SPEED_COUNT] = {
    "crawling", "ultra slow", "very slow", "slow", "average", "fast", "very fast", "ultra fast", "blazing"};
// Indexed directly by speed, as attack speeds start at 0; the move names above are indexed by
// speed - 1.
constexpr const char* kAttackSpeedNames[DataType::ATTACK_SPEED_COUNT] = {
    "very slow", "slow", "average", "fast", "very fast", "ultra fast", "dominating"};

struct MapRow {
    const char* pName;
    int nX; // world-map pixels
    int nY;
    // An index into kMapRows itself, so inserting or reordering maps means renumbering this column
    // too.
    int nReq; // required map, -1 = none
};

// Row order is the map number and must follow the MAP_ enum in the header. The requirements branch
// at Marshwood: both Silverkeep and Breewich need map 2.
constexpr MapRow kMapRows[DataType::MAP_COUNT] = {
    {"Dariviruvo", 456, 235, -1}, {"Cloudpass", 553, 279, 0}, {"Marshwood", 697, 268, 1},
    {"Silverkeep", 736, 136, 2},  {"Breewich", 566, 102, 2},  {"Gardbridge", 449, 145, -1},
    {"Tarnwood", 262, 100, 4},    {"Helegom", 145, 116, 6},   {"Siria", 64, 185, 7},
};

} // namespace

// The name lists and the two builders don't depend on each other, so their order is free; all must
// run here because no later call fills the tables.
DataType::DataType()
{
    for (int i = 0; i < MOVE_SPEED_COUNT; i++)
        m_strMoveSpeedNames[i].set(kMoveSpeedNames[i]);
    for (int i = 0; i < ATTACK_SPEED_COUNT; i++)
        m_strAttackSpeedNames[i].set(kAttackSpeedNames[i]);
    buildWalkerTypes();
    buildMapTypes();
}

const char* DataType::getMoveSpeedName(int nSpeed) const
{
    // Subtracting before clamping matters: speed 5 becomes index 4, "average", and speed 0 becomes
    // -1, which is raised to 0.
    return m_strMoveSpeedNames[std::clamp(nSpeed - 1, 0, MOVE_SPEED_COUNT - 1)].getText();
}

const char* DataType::getAttackSpeedName(int nSpeed) const
{
    return m_strAttackSpeedNames[std::clamp(nSpeed, 0, ATTACK_SPEED_COUNT - 1)].getText();
}

// Turns each table row into the enemy type with the same number, so moving a row renumbers that
// enemy for everything that refers to it by number.
void DataType::buildWalkerTypes()
{
    for (int t = 0; t < WALKER_TYPE_COUNT; t++) {
        const WalkerRow& row = kWalkerRows[t];
        DataWalkerType& type = m_WalkerTypes[t];
        type.init(row.nTrack);
        type.m_strName.set(row.pName);
        type.m_nRank = row.nRank;
        // Every enemy gets the same radius arguments, which is why the table has no column for
        // them.
        type.setRadius(120, 0);
        type.setSpeed(row.nMove, row.nAttackSpeed);
        type.setAttack(row.nAttack);
        type.setHP(row.nHP);
        type.setArmor(row.nArmor);
        type.setSpellPower(row.nSpell);
        type.m_nGold = row.nGold;
        type.m_nScore = row.nScore;
        type.m_nLives = row.nLives;
        type.m_HeadOffset.set(row.nHeadX, row.nHeadY);
        type.m_bLeaveCorpse = row.bCorpse;
        type.m_bFlying = row.bFlying;
        type.m_nColor = row.nColor;
        type.m_nScale = row.nScale;
        type.m_nMultiply = row.nMultiply;
        type.m_nSpecial = row.nSpecial;
        type.m_nSpecial2 = row.nSpecial2;
        // Converts grid cells to pixels. The ogre magi strip {3, 1, 1, 2, 10, 4, 0} with frames of
        // 89 x 113 starts at (89, 113) with offset (-49 + 4, -108) = (-45, -108). The strips must
        // be passed in order, because each call appends to its animation.
        for (const EnemyStrip& strip : row.strips)
            type.addAnimSet(strip.nAnim, strip.nColumn * row.nWidth, strip.nRow * row.nHeight, row.nWidth,
                            row.nHeight, row.nOffsetX + strip.nShiftX, row.nOffsetY + strip.nShiftY, strip.nCount,
                            strip.nRepeat, row.bInset);
    }
}

// Gives each map its position, name and at most one requirement, taken from the row of the same
// number.
void DataType::buildMapTypes()
{
    for (int m = 0; m < MAP_COUNT; m++) {
        const MapRow& row = kMapRows[m];
        DataMapType& map = m_MapTypes[m];
        map.init();
        // Map 0 is a valid requirement, so the test is >= 0; the -1 of maps 0 and 5 must not reach
        // addReq as a map number.
        if (row.nReq >= 0)
            map.addReq(row.nReq);
        map.m_WorldPos.set(row.nX, row.nY);
        map.m_strName.set(row.pName);
    }
}
