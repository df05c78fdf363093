// FormText: the two page layouts and the ability lines with their tooltips.
#include "screens/FormText.h"

#include "BXGraphics.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "Game.h"
#include "model/Data.h"
#include "model/DataType.h"

#include <cstdio>

namespace {

// Lays out a bestiary page for one empire unit or one enemy as text and image widgets at fixed
// coordinates. The two page methods write header, portrait, stat labels and a value column per
// level, then hand a table of abilities to addAbilities. There the data type picks the addSpecial
// overloads, which test one mask per level for units and a single mask for enemies. A line that is
// shown pushes a running y down by LINE_STEP, so abilities the type lacks leave no gap. The page
// methods only add widgets and clear nothing from an earlier page.
constexpr int LINE_STEP = 17;      // pixels between two text lines of a page
constexpr int TEXT_X = 140;        // header and text lines
constexpr int LABEL_RIGHT_X = 248; // row labels end here
constexpr int COLUMN_X = 273;      // first level column's centre
// The five columns are centred at 273, 315, 357, 399 and 441; with badges 40 wide this leaves 2
// pixels between neighbours.
constexpr int COLUMN_STEP = 42;
constexpr int COLUMNS = 5;         // levels 1-5
constexpr int ABILITY_X = 30;
// The portrait is placed by its bottom centre: 80 - 64 = 16 and 148 - 128 = 20, where 64 is half
// of PORTRAIT_SIZE. A new size has to be carried into both sums by hand.
constexpr int PORTRAIT_X = 80 - 64;
constexpr int PORTRAIT_Y = 148 - 128;
constexpr int PORTRAIT_SIZE = 128;
constexpr int BADGE_W = 40;
constexpr int BADGE_H = 31;

// Which mask an ability line tests.
enum Mask { SPECIAL, SPECIAL2 };

// One possible line of an ability list. The name is the text shown and also the key by which
// unitExplanation finds an entry, so renaming a unit ability also means changing the enemy lines
// that borrow its text.
struct Ability {
    const char* pName;
    // Mask and bit only make sense together: 0x40 is Arrow Resistance under SPECIAL but Double
    // Trouble under SPECIAL2.
    Mask nMask;
    uint32_t nBit;
    const char* pExplanation;
};

// Ability lines of unit pages, in the order shown ("Embassy Unit" comes before them).
constexpr Ability UNIT_ABILITIES[] = {
    {"Arrow Resistance", SPECIAL, 0x40, "Unit is highly resistance to arrow attacks."},
    {"Melee", SPECIAL2, 0x1,
     "Unit inflicts physical damage.|Unit with melee can block target infantry unit with movement speed equals to or "
     "less than its own movement speed + 2."},
    {"Blocking", SPECIAL2, 0x20000, "<blocking>"},
    {"Archery", SPECIAL2, 0x2, "Unit inflicts arrow damage."},
    {"Rain of Arrows", SPECIAL2, 0x4,
     "Unit can attack up to three enemies at once.|When attacking only one enemy, this unit gets concentration bonus "
     "(+50% attack rating)."},
    {"Lightning", SPECIAL2, 0x8, "Units inflicts electrical damage."},
    {"Chain Lightning", SPECIAL2, 0x10,
     "Unit fires a bolt of lightning at a foe, then to the next 2 nearest foes inflicting half damage, then inflicting "
     "one-quarter damage to the next 4 foes for a total of up to 7 units struck. The initial bolt causes electrical "
     "damage equal to 80% of attack rating."},
    {"Flying", SPECIAL2, 0x200, "Unit can fly."},
    {"Intelligence", SPECIAL2, 0x20, "Units seek highest armored enemies."},
    {"Industrious", SPECIAL, 0x1000000,
     "After gaining enough experience, industrious unit will upgrade its own guild for free."},
    {"Cowardice", SPECIAL, 0x80, "Unit attacks only weak enemies (R1)."},
    {"Greed", SPECIAL, 0x2, "Unit produces +1 gold per kill."},
    {"Rage", SPECIAL, 0x1,
     "Unit accumulates 2 rage points per hit.|Each rage point increases unit's attack rating by 1%.|Rage decays at 0.3 "
     "points per second."},
    {"True Rage", SPECIAL, 0x200000,
     "Unit accumulates 4 rage points per hit.|Each rage point increases unit's attack rating by 1%.|Rage decays at 0.3 "
     "points per second."},
    {"Alpha Rage", SPECIAL, 0x10000000,
     "Unit accumulates 8 rage points per hit.|Each rage point increases unit's attack rating by 1%.|Rage decays at 0.3 "
     "points per second."},
    {"Eternal Rage", SPECIAL, 0x400000, "Unit maintains minimum rage of 40 points."},
    {"Rage Mastery", SPECIAL, 0x800000, "Unit comes out from the guild with starting rage of 80 points."},
    {"Vampiric", SPECIAL2, 0x10000, "Unit receives health points equal to 20% of damage dealt."},
    {"Poison", SPECIAL, 0x4,
     "Unit inflicts poisonous damage to target unit. Poisoned target unit doesn't heal and suffers continous damage."},
    {"Poison Immunity", SPECIAL, 0x8, "Unit is immune to poison."},
    {"Build Trap", SPECIAL, 0x10, "Unit builds trap that inflict poisonous damage to any enemy unit walking over it."},
    {"Provide Poison", SPECIAL, 0x20, "Unit provides poison to nearby friendly units."},
    {"Knockback", SPECIAL, 0x100, "Unit inflicts splash damage that knockback all target units."},
    {"Invisibility", SPECIAL, 0x200, "Unit is invinsible."},
    {"Golem Slayer", SPECIAL, 0x400, "Unit inflicts triple damage against golems."},
    {"Slow", SPECIAL, 0x800,
     "Unit inflicts slow damage to target unit. The movement speed of target unit is reduced by half."},
    {"Spectral", SPECIAL, 0x2000, "Unit receives only half damage."},
    {"Slow Immunity", SPECIAL, 0x1000, "Unit is immune to slow."},
    {"Physical Immunity", SPECIAL, 0x4000, "Unit is immune to physical and arrow attack."},
    {"Mage Enemy", SPECIAL, 0x8000, "Unit can attack mages."},
    {"Ice Attack", SPECIAL, 0x8000, "Unit inflicts ice damage."},
    {"Golem", SPECIAL, 0x40000, "Unit receives triple damage from attacker with golem slayer ability."},
    {"Undead", SPECIAL, 0x80000, "Undead unit is immune to poison."},
    {"Non-Living", SPECIAL, 0x100000, "Non-living unit is immune to poison."},
};

// The explanation of the unit list's line of that name.
constexpr const char* unitExplanation(const char* pName)
{
    // This has to work in a constant expression, so the names are compared by hand instead of with
    // strcmp. The first entry of that name wins.
    for (const Ability& a : UNIT_ABILITIES) {
        const char* p = a.pName;
        const char* q = pName;
        // Stops at the first difference or at the end of the table's name. The end of pName counts
        // as a difference, so neither string is read past its terminator.
        while (*p != '\0' && *p == *q) {
            ++p;
            ++q;
        }
        // Both strings must have ended, or a prefix would match: looking for "Poison Immunity",
        // the entry "Poison" ends while pName still stands at the blank, and the search goes on.
        if (*p == '\0' && *q == '\0')
            return a.pExplanation;
    }
    return nullptr;
}

// Ability lines of enemy pages, in the order shown.
constexpr Ability ENEMY_ABILITIES[] = {
    {"Arrow Resistance", SPECIAL, 0x40, unitExplanation("Arrow Resistance")},
    {"Lightning Resistance", SPECIAL, 0x8000000,
     "Equipped with lightning rods, unit is highly resistance to lightning attacks."},
    {"Charge", SPECIAL2, 0x1000, "Charging units can't be blocked."},
    {"Melee", SPECIAL2, 0x1,
     "Unit inflicts physical damage.|Unit with melee can block target infantry unit with movement speed equals to or "
     "less than this unit movement speed + 2."},
    {"Archery", SPECIAL2, 0x2, unitExplanation("Archery")},
    {"Rain of Arrows", SPECIAL2, 0x4, unitExplanation("Rain of Arrows")},
    {"Lightning", SPECIAL2, 0x8, unitExplanation("Lightning")},
    {"Chain Lightning", SPECIAL2, 0x10, unitExplanation("Chain Lightning")},
    {"Ice Attack", SPECIAL, 0x8000, unitExplanation("Ice Attack")},
    {"Flying", SPECIAL2, 0x200, unitExplanation("Flying")},
    {"Intelligence", SPECIAL2, 0x20, unitExplanation("Intelligence")},
    {"Cowardice", SPECIAL, 0x80, unitExplanation("Cowardice")},
    {"Greed", SPECIAL, 0x2, unitExplanation("Greed")},
    {"Rage", SPECIAL, 0x1,
     "Unit accumulates 1 rage point every time it gets hit.|Each rage point increases unit's attack rating by "
     "2%.|Rage decays at 0.6 points per second."},
    {"Poison", SPECIAL, 0x4, unitExplanation("Poison")},
    {"Poison Immunity", SPECIAL, 0x8, unitExplanation("Poison Immunity")},
    {"Build Trap", SPECIAL, 0x10, unitExplanation("Build Trap")},
    {"Provide Poison", SPECIAL, 0x20, unitExplanation("Provide Poison")},
    {"Knockback", SPECIAL, 0x100, unitExplanation("Knockback")},
    {"Invisibility", SPECIAL, 0x200, unitExplanation("Invisibility")},
    {"Golem Slayer", SPECIAL, 0x400, unitExplanation("Golem Slayer")},
    {"Slow", SPECIAL, 0x800, unitExplanation("Slow")},
    {"Spectral", SPECIAL, 0x2000, unitExplanation("Spectral")},
    {"Slow Immunity", SPECIAL, 0x1000, unitExplanation("Slow Immunity")},
    {"Physical Immunity", SPECIAL, 0x4000, unitExplanation("Physical Immunity")},
    {"Mage Enemy", SPECIAL, 0x8000, unitExplanation("Mage Enemy")},
    {"Golem", SPECIAL, 0x40000, unitExplanation("Golem")},
    {"Undead", SPECIAL, 0x80000, unitExplanation("Undead")},
    {"Non-Living", SPECIAL, 0x100000, unitExplanation("Non-Living")},
    {"Double Trouble", SPECIAL2, 0x40, "Unit carries other unit(s)."},
    {"Multiply", SPECIAL2, 0x80, "Unit can multiply into several lesser units."},
    {"Bouncing", SPECIAL2, 0x100, "Unit can fall from a great height without losing any health points."},
    {"Fire Magic", SPECIAL2, 0x400,
     "Unit casts offensive fire spells on target units.|Meteor Shower is cast at Legendary level ( 0.8 * S.Power "
     ")|Armageddon is cast at Legendary level ( 3.2 * S.Power )"},
    {"Bomber", SPECIAL2, 0x800, "Can destroy guild buildings."},
};

// Runs at compile time over the finished enemy table. A misspelt name in a unitExplanation call
// stops the build here instead of reaching a tooltip as a null pointer.
constexpr bool everyExplanationFound()
{
    for (const Ability& a : ENEMY_ABILITIES)
        if (a.pExplanation == nullptr)
            return false;
    return true;
}
static_assert(everyExplanationFound(), "an enemy ability borrows the explanation of a unit ability that is not listed");

// A value stored in tenths as shown: rounded to the nearest whole.
int tenths(int32_t v)
{
    // Adding 5 before the truncating division rounds halves up: 124 gives 129 / 10 = 12 and 125
    // gives 130 / 10 = 13. This holds for values that are not negative, since division truncates
    // towards zero.
    return (v + 5) / 10;
}

} // namespace

// Writes the two speed rows, the second one LINE_STEP below y. It is a template because units and
// enemies are unrelated arguments here that merely share the fields m_nAttackSpeed and
// m_nMoveSpeed.
template <class Type>
void FormText::addSpeeds(int x, int y, const Type& type, const char* pAttackTip, const char* pMoveTip)
{
    const DataType& types = *game().m_pDataType;
    char text[256];
    // The number is followed by its name from DataType, and the finished line also serves as the
    // heading of its own tooltip.
    std::snprintf(text, sizeof text, "Speed: %d (%s)", type.m_nAttackSpeed, types.getAttackSpeedName(type.m_nAttackSpeed));
    addToolTips(addText(x, y, text, BXGraphics::ALIGN_LEFT), text, pAttackTip);
    std::snprintf(text, sizeof text, "Move: %d (%s)", type.m_nMoveSpeed, types.getMoveSpeedName(type.m_nMoveSpeed));
    addToolTips(addText(x, y + LINE_STEP, text, BXGraphics::ALIGN_LEFT), text, pMoveTip);
}

// Walks a table in order and lets overload resolution on Type choose between the unit and the
// enemy test. y is a copy that addSpecial and addSpecial2 advance by reference, so the caller's y
// stays as it was.
template <class Type, class Table>
void FormText::addAbilities(int y, const Type& type, const Table& table)
{
    for (const Ability& a : table) {
        if (a.nMask == SPECIAL)
            addSpecial(ABILITY_X, y, a.pName, type, a.nBit, a.pExplanation);
        else
            addSpecial2(ABILITY_X, y, a.pName, type, a.nBit, a.pExplanation);
    }
    // By now y is the first free row below the list. The hint appears only if that row is not past
    // TOUCH_TO_VIEW_LAST_Y, so a long list goes without it.
    if (y <= TOUCH_TO_VIEW_LAST_Y)
        addText(ABILITY_X, y, "(Touch to view)", BXGraphics::ALIGN_LEFT);
}

// Creates a text in the title font and records it in m_pageItems as part of the page. The widget
// is returned so that the caller can hang tooltips on it. nAlign is cast without a check and must
// be one of the BXGraphics alignment values.
BXUIText* FormText::addText(int x, int y, const char* pText, int nAlign)
{
    auto* pWidget = new BXUIText(this, x, y, pText, 0, m_pFontTitle, static_cast<BXGraphics::Alignment>(nAlign));
    m_pageItems.push_back(pWidget);
    return pWidget;
}

// A tooltip has two parts, added in this order: the name in the title font, then the explanation
// in the text font.
void FormText::addToolTips(BXUI* pWidget, const char* pName, const char* pExplanation)
{
    pWidget->addToolTip(pName, TOOLTIP_NAME_COLOUR, m_pFontTitle, 0);
    pWidget->addToolTip(pExplanation, TOOLTIP_TEXT_COLOUR, m_pFontText, 0);
}

// Fills the page of an empire unit. nType indexes m_TowerTypes and must be in range; nSrcX and
// nSrcY give the corner of its portrait within the bestiary image. bRanged adds the Radius row to
// both labels and values.
void FormText::setToEmpireUnitInfo(int nType, const char* pClass, int nRank, int nSrcX, int nSrcY, bool bRanged,
                                   const char* pLine1, const char* pLine2, const char* pLine3, const char* pLine4)
{
    // The unit types are read from the game's data, so m_pData must be set before this page is
    // asked for.
    const DataTowerType& type = game().m_pData->m_Game.m_TowerTypes[nType];
    char text[256];

    std::snprintf(text, sizeof text, "%s - %s R%d", type.m_strName.getText(), pClass, nRank);
    addText(TEXT_X, 43, text, BXGraphics::ALIGN_LEFT);
    const char* pLines[] = {pLine1, pLine2, pLine3, pLine4};
    // The lines land at y 60, 77, 94 and 111. A null line becomes an empty text, so callers may
    // pass fewer than four.
    for (int i = 0; i < 4; ++i)
        addText(TEXT_X, 60 + LINE_STEP * i, pLines[i] != nullptr ? pLines[i] : "", BXGraphics::ALIGN_LEFT);

    addUIImage(PORTRAIT_X, PORTRAIT_Y, Game::IMAGE_BESTIARY_EMPIRE, nSrcX, nSrcY, PORTRAIT_SIZE, PORTRAIT_SIZE, 0, 0);

    // Mages defend with their resistance, every other unit with its armour.
    const bool bResist = nType == DataTowerType::MAGE || nType == DataTowerType::ARCHMAGE;
    // Label rows sit at 166, 183, 200, 217 and 234. The column loop below repeats these numbers
    // for its values, so a row must be moved in both places.
    addToolTips(addText(LABEL_RIGHT_X, 166, "Unit", BXGraphics::ALIGN_RIGHT), "Unit", "Number of units hosted per guild");
    addToolTips(addText(LABEL_RIGHT_X, 183, "Atk", BXGraphics::ALIGN_RIGHT), "Atk", "Attack rating");
    if (bResist)
        addToolTips(addText(LABEL_RIGHT_X, 200, "Resist", BXGraphics::ALIGN_RIGHT), "Resist", "Resist rating");
    else
        addToolTips(addText(LABEL_RIGHT_X, 200, "Armor", BXGraphics::ALIGN_RIGHT), "Armor", "Armor rating");
    addToolTips(addText(LABEL_RIGHT_X, 217, "Health", BXGraphics::ALIGN_RIGHT), "Health", "Health points");
    // Radius is the last row, so leaving it out for units without range opens no gap between the
    // others.
    if (bRanged)
        addToolTips(addText(LABEL_RIGHT_X, 234, "Radius", BXGraphics::ALIGN_RIGHT), "Radius", "Attack radius");

    // The Archmage is trained at one level only: one column under the sixth badge.
    const bool bSingle = nType == DataTowerType::ARCHMAGE;
    for (int k = 0; k < (bSingle ? 1 : COLUMNS); ++k) {
        const int x = COLUMN_X + COLUMN_STEP * k;
        // Badges lie 41 pixels apart in the image, starting at 1: columns 0 to 4 read from 1, 42,
        // 83, 124 and 165, and the next one, 206, is the single badge. Subtracting 20, half of
        // BADGE_W, centres it on the column.
        addUIImage(x - 20, 134, Game::IMAGE_BESTIARY_EMPIRE, bSingle ? 206 : 1 + 41 * k, 475, BADGE_W, BADGE_H, 0, 0);
        std::snprintf(text, sizeof text, "%d", type.m_nUnitCount[k]);
        addText(x, 166, text, BXGraphics::ALIGN_CENTER);
        // Attack, armour, resistance and health are stored in tenths and go through tenths(); unit
        // count and radius are printed as stored.
        std::snprintf(text, sizeof text, "%d", tenths(type.m_nAttack[k]));
        addText(x, 183, text, BXGraphics::ALIGN_CENTER);
        // Must follow the same bResist as the label, or the number would stand beside the wrong
        // word.
        std::snprintf(text, sizeof text, "%d", tenths(bResist ? type.m_nResist[k] : type.m_nArmor[k]));
        addText(x, 200, text, BXGraphics::ALIGN_CENTER);
        std::snprintf(text, sizeof text, "%d", tenths(type.m_nHP[k]));
        addText(x, 217, text, BXGraphics::ALIGN_CENTER);
        if (bRanged) {
            std::snprintf(text, sizeof text, "%d", type.m_nRadius[k]);
            addText(x, 234, text, BXGraphics::ALIGN_CENTER);
        }
    }

    addSpeeds(ABILITY_X, 150, type, "Attack Speed", "Movement Speed");

    // 167 is the row of the second speed line, 150 + LINE_STEP; 22 more leaves a slightly wider
    // gap than a normal line and starts the list at 189.
    int y = 167 + 22;
    // Without the heading, the Halfling's list starts at 189 instead of 206.
    if (nType != DataTowerType::HALFLING) {
        addText(ABILITY_X, y, "- Abilities -", BXGraphics::ALIGN_LEFT);
        y += LINE_STEP;
    }
    // Bit 0 means no test, so this line is shown whatever the masks hold. It moves y on, and the
    // table's lines follow below it.
    if (type.m_nGroup == DataTowerType::GROUP_EMBASSY)
        addSpecial(ABILITY_X, y, "Embassy Unit", type, 0, "Embassy unit is limited to one type only per map.");
    addAbilities(y, type, UNIT_ABILITIES);
}

// Fills the page of an enemy, whose data comes from DataType rather than from the game's data.
// Only two description lines are used, because score and speeds take the rows from 94 to 128.
// pLine1 and pLine2 are passed on as they are, without the replacement of null made on the unit
// page.
void FormText::setToOrcUnitInfo(int nType, const char* pClass, int nRank, int nSrcX, int nSrcY, bool bRanged,
                                const char* pLine1, const char* pLine2, const char* /*pLine3*/, const char* /*pLine4*/)
{
    const DataType& types = *game().m_pDataType;
    const DataWalkerType& type = types.m_WalkerTypes[nType];
    char text[256];

    std::snprintf(text, sizeof text, "%s - %s R%d", type.m_strName.getText(), pClass, nRank);
    addText(TEXT_X, 43, text, BXGraphics::ALIGN_LEFT);
    addText(TEXT_X, 60, pLine1, BXGraphics::ALIGN_LEFT);
    addText(TEXT_X, 77, pLine2, BXGraphics::ALIGN_LEFT);
    std::snprintf(text, sizeof text, "Score Points: %d", type.m_nScore);
    addToolTips(addText(TEXT_X, 94, text, BXGraphics::ALIGN_LEFT), text,
                "Score points earned for defeating this unit at level 1");
    // The speeds stand in the header here, at y 111 and 128, not above the abilities as on the
    // unit page.
    addSpeeds(TEXT_X, 111, type, "Attack speed", "Movement speed");

    addUIImage(PORTRAIT_X, PORTRAIT_Y, Game::IMAGE_BESTIARY_ORC, nSrcX, nSrcY, PORTRAIT_SIZE, PORTRAIT_SIZE, 0, 0);

    // Only the Ogre Magi casts spells: its spell power row pushes the rows below it down.
    constexpr int OGRE_MAGI = 27;
    const bool bSpellPower = nType == OGRE_MAGI;
    int y = 183;
    // Writes a label at the current y and then moves y down, so the order of the calls is the
    // order of the rows.
    const auto label = [&](const char* pLabel, const char* pExplanation) {
        addToolTips(addText(LABEL_RIGHT_X, y, pLabel, BXGraphics::ALIGN_RIGHT), pLabel, pExplanation);
        y += LINE_STEP;
    };
    // These calls and the value() calls below must keep the same order and conditions. For a
    // ranged enemy without spell power the rows are Atk 183, Armor 200, Health 217 and Radius 234.
    label("Atk", "Attack rating");
    if (bSpellPower)
        label("S.Power", "Spell Power");
    label("Armor", "Armor rating");
    label("Health", "Health points");
    if (bRanged)
        label("Radius", "Attack radius");

    // A spectral enemy takes half of every blow: its health is shown as half.
    const int nHealthDivisor = (type.m_nSpecial & Special::SPECTRAL) != 0 ? 20 : 10;
    for (int k = 0; k < COLUMNS; ++k) {
        const int x = COLUMN_X + COLUMN_STEP * k;
        // The level badges lie three to a row in this image: k = 0 to 2 read x 385, 426 and 467 at
        // y 433, while k = 3 and 4 wrap round to 385 and 426 at y 476.
        addUIImage(x - 20, 151, Game::IMAGE_BESTIARY_ORC, 385 + 41 * (k % 3), k <= 2 ? 433 : 476, BADGE_W, BADGE_H, 0, 0);
        // Starts again at the Atk row for each column, level with the first label.
        int yValue = 183;
        const auto value = [&](int nValue) {
            std::snprintf(text, sizeof text, "%d", nValue);
            addText(x, yValue, text, BXGraphics::ALIGN_CENTER);
            yValue += LINE_STEP;
        };
        value(tenths(type.m_nAttack[k]));
        if (bSpellPower)
            value(tenths(types.m_WalkerTypes[OGRE_MAGI].m_nSpellPower[k]));
        value(tenths(type.m_nArmor[k]));
        // With 1000 stored, an ordinary enemy shows 1005 / 10 = 100 and a spectral one 1005 / 20 =
        // 50.
        value((type.m_nHP[k] + 5) / nHealthDivisor);
        if (bRanged)
            value(type.m_nRadius[k]);
    }

    addText(ABILITY_X, 150, "- Abilities -", BXGraphics::ALIGN_LEFT);
    addAbilities(167, type, ENEMY_ABILITIES);
}

// Shows a unit's ability line if some level has the bit, and tells from which level on. Returns
// false and leaves y alone if no level has it. pMasks must hold COLUMNS entries, one per level.
bool FormText::addUnitSpecial(int x, int& y, const char* pName, const uint32_t* pMasks, uint32_t nBit,
                              const char* pExplanation)
{
    int nLevel = 0;
    if (nBit != 0) {
        // Finds the lowest level with the bit; later levels are not looked at. The bound is tested
        // first, so pMasks is not read past its last entry.
        while (nLevel < COLUMNS && (pMasks[nLevel] & nBit) == 0)
            ++nLevel;
        if (nLevel == COLUMNS)
            return false;
    }
    // Level index 0 covers abilities present from the start and lines with nBit 0; both are shown
    // without a level note.
    if (nLevel == 0) {
        addToolTips(addText(x, y, pName, BXGraphics::ALIGN_LEFT), pName, pExplanation);
    } else {
        char text[128];
        // Indexes count from 0 and levels from 1: a bit first found in pMasks[2] gives "L3".
        std::snprintf(text, sizeof text, "%s L%d", pName, nLevel + 1);
        char explanation[512];
        // The note comes last, so if an explanation were too long for the buffer, snprintf would
        // cut the note first.
        std::snprintf(explanation, sizeof explanation, "%s|This ability is learned at level %d.", pExplanation,
                      nLevel + 1);
        addToolTips(addText(x, y, text, BXGraphics::ALIGN_LEFT), text, explanation);
    }
    y += LINE_STEP;
    return true;
}

// The enemy counterpart of addUnitSpecial: one mask holds for all levels, so there is no level to
// search for or to mention.
bool FormText::addEnemySpecial(int x, int& y, const char* pName, uint32_t nMask, uint32_t nBit,
                               const char* pExplanation)
{
    if (nBit != 0 && (nMask & nBit) == 0)
        return false;
    addToolTips(addText(x, y, pName, BXGraphics::ALIGN_LEFT), pName, pExplanation);
    y += LINE_STEP;
    return true;
}

// The four overloads below differ in the data type and the mask they read. Because their
// parameters otherwise match, addAbilities can be written once for both pages. For a unit,
// m_nSpecial is an array with one mask per level.
bool FormText::addSpecial(int x, int& y, const char* pName, const DataTowerType& type, uint32_t nBit,
                          const char* pExplanation)
{
    return addUnitSpecial(x, y, pName, type.m_nSpecial, nBit, pExplanation);
}

bool FormText::addSpecial2(int x, int& y, const char* pName, const DataTowerType& type, uint32_t nBit,
                           const char* pExplanation)
{
    return addUnitSpecial(x, y, pName, type.m_nSpecial2, nBit, pExplanation);
}

// For an enemy, m_nSpecial is a single mask, hence the other helper.
bool FormText::addSpecial(int x, int& y, const char* pName, const DataWalkerType& type, uint32_t nBit,
                          const char* pExplanation)
{
    return addEnemySpecial(x, y, pName, type.m_nSpecial, nBit, pExplanation);
}

bool FormText::addSpecial2(int x, int& y, const char* pName, const DataWalkerType& type, uint32_t nBit,
                           const char* pExplanation)
{
    return addEnemySpecial(x, y, pName, type.m_nSpecial2, nBit, pExplanation);
}
