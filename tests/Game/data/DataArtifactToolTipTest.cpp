// Item tooltips: the lines of a few items as the player reads them, and the text-area form.
#include "BXForm.h"
#include "DataArtifactTestSupport.h"
#include "BXUI.h"
#include "BXUIDragDrop.h"
#include "model/DataArtifact.h"
#include "model/DataArtifactCatalogue.h"
#include "model/DataProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Compares the text an item shows to the player, line by line, for different kinds of effects,
// users and values. The fixture resets a profile before each test and hands the context a pointer
// to it, so a change to m_Profile, such as another active hero, affects the next tooltip built.
// Most tests go through texts(), which keeps only the wording; those that check colours or marks
// call getToolTip themselves. The last tests cover the other outputs: a bounded character area, a
// widget's tooltip lines, the tint and blinking of an item cell, and the equipment list of a
// challenge.
class DataArtifactToolTip : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Profile.reset();
        m_Context.pProfile = &m_Profile;
        // Supplies the unit names for effects whose target is a unit type. Only the types used by
        // these tests are named; any other gives nullptr.
        m_Context.fnPossessive = [](int nType) -> const char* {
            switch (nType) {
            case 4: return "Warrior's";
            case 5: return "Berserker's";
            case 21: return "Halfling's";
            default: return nullptr;
            }
        };
    }

    // Colours and marks are dropped here, so a comparison of texts() says nothing about them.
    std::vector<std::string> texts(const DataArtifact& a, bool bShowPrice = true) const
    {
        std::vector<std::string> out;
        for (const DataArtifact::ToolTipLine& line : a.getToolTip(m_Context, bShowPrice))
            out.push_back(line.sText);
        return out;
    }

    // Declared before the context that points to it, so it is destroyed after it.
    DataProfile m_Profile;
    DataArtifact::ToolTipContext m_Context;
};

using Lines = std::vector<std::string>;

TEST_F(DataArtifactToolTip, PlainHelmet)
{
    DataArtifact cap = plainItem(0, "Cap", 2, 15);
    cap.addEffect(2016, H, 1);
    // Mask 15 has four bits set but names two users. The price is three quarters of 2, which is
    // 1.5, cut to 1.
    EXPECT_EQ(texts(cap), (Lines{"Cap", "Use by: General, Didora.", "+1 to Hero's armor rating", "Sell for 1 token(s)"}));
    auto lines = cap.getToolTip(m_Context, true);
    EXPECT_TRUE(lines[0].bName);
    EXPECT_EQ(lines[0].nColour, 0x6496DCu);
    EXPECT_EQ(lines[1].nColour, 0xE5EFF9u);
    EXPECT_FALSE(lines[1].bMarked);
}

TEST_F(DataArtifactToolTip, EnhancedWeaponWithUnitEffectsAndAbilities)
{
    DataArtifact axe = plainItem(1, "Superior Brutal War Axe of the Champion", 95, 1);
    // Quality 2 requires reputation 1, which adds the "Respected" line between the users and the
    // first effect.
    axe.m_nQuality = 2;
    axe.addEffect(1004, H, 2);
    axe.addEffect(2013, H, 140);
    // The same code with another target gets a line of its own, and target 4 is named through
    // fnPossessive.
    axe.addEffect(2013, 4, 10);
    axe.addEffect(2019, H, -1);
    axe.addSpecial(3021, H);
    axe.addSpecial(3023, 21);
    EXPECT_EQ(texts(axe), (Lines{"Superior Brutal War Axe of the Champion", "Use by: General.",
                                 "Requires Reputation of Respected", "+2 to Hero's morale skill",
                                 "+140 to Hero's attack rating", "+10 to Warrior's attack rating",
                                 "-1 to Hero's movement speed", "+rage to Hero's abilities",
                                 "+poison attack to Halfling's abilities", "Sell for 71 token(s)"}));
    auto lines = axe.getToolTip(m_Context, true);
    EXPECT_TRUE(lines[2].bMarked);   // reputation 0 is below Respected
}

TEST_F(DataArtifactToolTip, MageItemIsMarkedForTheGeneral)
{
    DataArtifact orb = plainItem(3, "Orb of Healing", 10, 4);
    orb.addEffect(3032, N, 100);
    orb.addEffect(2022, H, 10);
    EXPECT_EQ(texts(orb, false),
              (Lines{"Orb of Healing", "Use by: Didora.",
                     "Cost: 40 mana points. Duration: Instant.|Heal all units in the target guild for (spell power x 1) "
                     "health points.",
                     "+10 to Hero's mana points"}));
    EXPECT_TRUE(orb.getToolTip(m_Context, false)[1].bMarked);
    // Mask 4 admits hero 3, so a user bit is not simply 1 shifted by the hero's index.
    m_Profile.m_nActiveHero = 3;
    EXPECT_FALSE(orb.getToolTip(m_Context, false)[1].bMarked);
}

TEST_F(DataArtifactToolTip, SpellValuesAreWrittenInHundredths)
{
    DataArtifact coronet = plainItem(0, "Coronet", 16, 4);
    // Spell values are hundredths written without trailing zeros: 125 reads 1.25, 20 reads 0.2,
    // and the 100 of the orb above reads 1. The last two effects are not spells to cast and print
    // their values unchanged, as -2 and -20.
    coronet.addEffect(3033, N, 125);
    coronet.addEffect(3037, N, 20);
    coronet.addEffect(1, N, -2);
    coronet.addEffect(3329, N, -20);
    EXPECT_EQ(texts(coronet, false),
              (Lines{"Coronet", "Use by: Didora.",
                     "Cost: 80 mana points. Duration: (spell power x 1.25) ms.|Grant an Archmage double attack rating "
                     "and +80 attack radius.",
                     "Cost: 100 mana points. Duration: Instant.|Damage all enemies in the battlefield for (spell power "
                     "x 0.2) attack rating.",
                     "-2 to gate defense", "-20 to casting Healing spell"}));
}

TEST_F(DataArtifactToolTip, DescribedEffectsShowTheirFixedTexts)
{
    DataArtifact potion = plainItem(3, "Healing Potion", 5, 15);
    potion.addEffect(3029, N, 0);
    // Index 2 is the first effect line, after the name and the users, because no reputation line
    // comes between. An effect with value 0 still gets its line.
    EXPECT_EQ(texts(potion)[2], "Instant heal for 500 health points.|Usage: deliver to a guild during quest.|Dosage: 5x");

    DataArtifact real = plainItem(2, "Cloak of Invisibility", 5, 15);
    // Both cloaks have the same name and effect code; only the target tells them apart, no one for
    // the real cloak and the hero for the fake.
    real.addEffect(3025, N, 0);
    EXPECT_EQ(texts(real)[2], "Is this the real one?");
    DataArtifact fake = plainItem(2, "Cloak of Invisibility", 1, 15);
    fake.addEffect(3025, H, 0);
    EXPECT_EQ(texts(fake)[2], "Is this the fake one?");

    // The value -2 puts "( IAP Item )" where the price would stand.
    DataArtifact mask = plainItem(0, "Myrtharnith's Mask", -2, 4);
    // Here the value picks one of several fixed texts and is not printed itself: 4 selects the
    // lightning line.
    mask.addEffect(3041, 16, 4);
    mask.addEffect(4013, N, 4);
    EXPECT_EQ(texts(mask), (Lines{"Myrtharnith's Mask", "Use by: Didora.",
                                  "Archmage fires bolts of lightning at up to 15 targets",
                                  "+dual elements (lightning major) to hero's abilities (set)", "( IAP Item )"}));
}

TEST_F(DataArtifactToolTip, PackDescriptionsPrintOnePercentSign)
{
    DataArtifact pack;
    pack.createIAPItem(2);
    std::vector<std::string> lines = texts(pack);
    ASSERT_EQ(lines.size(), 4u);
    // In a printf format a percent sign is written as two. Text that skipped the formatting step
    // would show both, so the wanted wording and the absence of a pair are both checked.
    EXPECT_NE(lines[2].find("Set: -50% cost to build & upgrade warrior guilds| |About In App Purchase (IAP):|"),
              std::string::npos);
    EXPECT_EQ(lines[2].find("%%"), std::string::npos);
    EXPECT_EQ(lines[3], "( IAP Item )");

    DataArtifact set;
    set.set(0, "Leandro's Spike Helm", 70, -2, 1);
    // Value 2 selects the same bonus as pack 2 above, but on a worn item the text ends in "(set)"
    // instead of starting with "Set:".
    set.addEffect(4013, N, 2);
    EXPECT_EQ(texts(set)[2], "-50% cost to build & upgrade warrior guilds (set)");
}

TEST_F(DataArtifactToolTip, TokenPackNamesItsTokens)
{
    DataArtifact pack;
    pack.createIAPItem(12);
    std::vector<std::string> lines = texts(pack);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], std::string(" |Add 2,000 imperial tokens to your profile.|") + DataArtifactCatalogue::TOKEN_NOTE);
    EXPECT_EQ(lines[3], "( Quest Item )");
    DataArtifact diamond;
    diamond.createIAPItem(15);
    // 46 characters reach just past the second bar, which leaves the note that follows out of the
    // comparison.
    EXPECT_EQ(texts(diamond)[2].substr(0, 46), " |Add 30,000 imperial tokens to your profile.|");
}

TEST_F(DataArtifactToolTip, UnknownAndOutOfTableValuesAddNoLine)
{
    DataArtifact odd = plainItem(3, "Odd Ring", 4, 15);
    odd.addEffect(2012, H, 3);     // never carried by the catalogue
    odd.addEffect(3041, 16, 9);    // outside its text table
    odd.addEffect(4013, N, 8);
    // Together with the 8 above, this tries values past both ends, so a lookup must check the
    // lower bound as well as the upper one.
    odd.addEffect(4022, N, -1);
    odd.addEffect(77, N, 1);
    EXPECT_EQ(texts(odd, false), (Lines{"Odd Ring", "Use by: General, Didora."}));
}

TEST_F(DataArtifactToolTip, TextAreaFormIndentsEveryLineAfterTheName)
{
    DataArtifact cap = plainItem(0, "Cap", 2, 15);
    cap.addEffect(2016, H, 1);
    char area[256];
    char* pEnd = cap.printToolTip(area, sizeof(area), m_Context, true);
    EXPECT_STREQ(area, "Cap\n  Use by: General, Didora.\n  +1 to Hero's armor rating\n  Sell for 1 token(s)\n\n");
    // The returned pointer stands on the closing NUL, so a caller can go on writing the next text
    // from there.
    EXPECT_EQ(pEnd, area + std::strlen(area));

    // A small area is filled and terminated, never overrun.
    char small[12];
    // The fill makes an overrun visible. The call is told of 10 bytes, so it may write 9
    // characters and the NUL at index 9, and index 10 must still hold 'x'.
    std::memset(small, 'x', sizeof(small));
    cap.printToolTip(small, 10, m_Context, true);
    EXPECT_EQ(std::strlen(small), 9u);
    EXPECT_EQ(small[10], 'x');
}

TEST_F(DataArtifactToolTip, WidgetTooltipReplacesItsLinesAndMarksTheUnusable)
{
    BXForm form(BXRect(0, 0, 480, 320), 1);
    BXUI cell(&form, nullptr);
    // A line from earlier use; the count of 4 below shows that it was removed and not added to.
    cell.addToolTip("left over", 0, nullptr, 0);
    DataArtifact orb = plainItem(3, "Orb of Healing", 10, 4);
    orb.addEffect(2022, H, 10);
    orb.setUIToolTip(&cell, nullptr, nullptr, m_Context, true);
    ASSERT_EQ(cell.getToolTipCount(), 4);
    EXPECT_STREQ(cell.getToolTipLine(0)->m_sText.getText(), "Orb of Healing");
    EXPECT_EQ(cell.getToolTipLine(0)->m_nColour, 0x6496DCu);
    EXPECT_STREQ(cell.getToolTipLine(1)->m_sText.getText(), "Use by: Didora.");
    // Only the users line is marked, because the active hero is not Didora; the effect line after
    // it stays unmarked.
    EXPECT_EQ(cell.getToolTipLine(1)->m_nMark, 1);
    EXPECT_EQ(cell.getToolTipLine(2)->m_nMark, 0);
    EXPECT_STREQ(cell.getToolTipLine(3)->m_sText.getText(), "Sell for 7 token(s)");
    EXPECT_EQ(cell.getToolTipLine(3)->m_nColour, 0xE5EFF9u);
}

TEST_F(DataArtifactToolTip, ItemCellIsTintedAndBlinksByTheItemsMark)
{
    struct Case {
        int nRank, nQuality, nWords;
        unsigned int nTint;
        int nBlink;
    };
    // The tints are the colours getMarkColour returns for the same rank, quality and words. A tint
    // of 0 goes with a blink period of 0, so an unmarked item also stops a cell that was blinking.
    const Case cases[] = {
        {5, 5, 2, 0xFFA0FF, 30}, {5, 1, 0, 0xA0FFFF, 30}, {0, 6, 0, 0xFFFFA0, 30},
        {3, 3, 2, 0xFFC0C0, 30}, {0, 4, 1, 0xC0FFC0, 30}, {0, 1, 2, 0xA0A0FF, 30}, {2, 2, 1, 0, 0},
    };
    BXForm form(BXRect(0, 0, 480, 320), 1);
    BXUIDragDrop cell(&form, 0, 0, nullptr, BXRect(0, 0, 47, 47), BXRect(0, 0, 47, 47), 0);
    for (const Case& c : cases) {
        // The cell starts from the opposite state, so both directions are seen.
        cell.m_nTintColour = c.nTint != 0 ? 0u : 0x123456u;
        cell.setBlinking(c.nBlink != 0 ? 0 : 30);
        DataArtifact cap = plainItem(0, "Cap", 10, 15);
        cap.m_nRank = c.nRank;
        cap.m_nQuality = c.nQuality;
        cap.m_nPrefixCount = c.nWords > 1 ? 1 : 0;
        cap.m_nSuffixCount = c.nWords > 0 ? 1 : 0;
        cap.setItemBkgColor(&cell);
        EXPECT_EQ(cell.m_nTintColour, c.nTint) << c.nRank << " " << c.nQuality << " " << c.nWords;
        EXPECT_EQ(cell.getBlinkPeriod(), c.nBlink) << c.nRank << " " << c.nQuality << " " << c.nWords;
    }
    plainItem(0, "Cap", 10, 15).setItemBkgColor(nullptr);   // no cell: nothing happens
}

TEST_F(DataArtifactToolTip, ChallengeTextListsTheActiveHerosEquipment)
{
    // After a reset the active hero is the one at index 0.
    DataHero& general = m_Profile.m_Heroes[0];
    general.m_Items[1].set(1, "Dagger", 4, 1, 15);
    general.m_Items[1].addEffect(2013, H, 3);
    char area[512];
    m_Profile.printItemDescForChallenge(area, sizeof(area), m_Context);
    // Empty places print "n/a" so that all five are listed. Unlike printToolTip with prices on,
    // the weapon's text has no price line and no blank line after it.
    EXPECT_STREQ(area, "Helmet: n/a\nWeapon: Dagger\n  Use by: General, Didora.\n  +3 to Hero's attack rating\n"
                       "Armor: n/a\nExtra: n/a\nExtra: n/a\n");
}

} // namespace
