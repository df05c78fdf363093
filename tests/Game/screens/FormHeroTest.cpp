// The hero equipment screen by touch (equipping, the push-aside rule, a save per move), its
// hero tooltips for the warrior and the mage against literal lines, the token badge, the
// experience bar, and the pictures kept for a person.
#include "ItemScreenSupport.h"

#include "BXUIImage.h"
#include "BXUIText.h"
#include "screens/FormHero.h"
#include "screens/FormHeroStatus.h"

#include <string>
#include <vector>

namespace {

using itemtest::ItemScreenTest;

using itemtest::lines;

// Slot numbers run through both item lists: 0 to 4 are the hero's m_Items, and from 5 on slot n is
// m_Inventory[n - 5], so slot 6 is inventory entry 1.
class FormHeroTest : public ItemScreenTest {
protected:
    FormHero* form() { return static_cast<FormHero*>(game().getForm(Game::FORM_HERO)); }
};

TEST_F(FormHeroTest, DraggingAnInventoryItemOntoItsSlotEquipsItAndSavesOnce)
{
    // The first argument of makeItem() is the item's kind. Kinds 0 to 2 belong in the equipment
    // slot of the same number, and kind 3 fits both slot 3 and slot 4.
    profile().m_Inventory[0].copy(makeItem(1, "Test Sword"));
    profile().m_Inventory[1].copy(makeItem(0, "Test Helmet"));
    m_pHarness->showForm(Game::FORM_HERO);
    const int nWrites = writes();
    drag(form()->getSlotWidget(5), form()->getSlotPoint(1));
    EXPECT_STREQ(hero().m_Items[1].m_strName.getText(), "Test Sword");
    EXPECT_TRUE(profile().m_Inventory[0].isEmpty());
    // The move changes two places, the hero's slot and the inventory entry, yet has to be stored
    // by one write.
    EXPECT_EQ(writes(), nWrites + 1);
    // The widget of slot 1 now shows the sword, the one of slot 5 is hidden.
    EXPECT_TRUE(form()->getSlotWidget(1)->isVisible());
    EXPECT_FALSE(form()->getSlotWidget(5)->isVisible());
    // A drop far from any target changes nothing and writes nothing.
    drag(form()->getSlotWidget(6), BXPoint(420, 250));
    EXPECT_STREQ(profile().m_Inventory[1].m_strName.getText(), "Test Helmet");
    EXPECT_EQ(writes(), nWrites + 1);
}

TEST_F(FormHeroTest, AnEquippedItemDroppedOnAnotherKindPushesThatItemToTheFirstEmptySlot)
{
    // Inventory entry 2 is left empty between filled ones, which makes it the first free place for
    // the item that gets pushed aside.
    hero().m_Items[0].copy(makeItem(0, "Worn Helmet"));
    profile().m_Inventory[0].copy(makeItem(2, "Chain Mail"));
    profile().m_Inventory[1].copy(makeItem(1, "Axe"));
    profile().m_Inventory[3].copy(makeItem(3, "Ring"));
    m_pHarness->showForm(Game::FORM_HERO);
    // The helmet takes the axe's place. The axe is of kind 1 and cannot go back to slot 0, where
    // the helmet came from, so it moves to inventory entry 2.
    drag(form()->getSlotWidget(0), form()->getSlotPoint(6)); // onto the axe
    EXPECT_TRUE(hero().m_Items[0].isEmpty());
    EXPECT_STREQ(profile().m_Inventory[1].m_strName.getText(), "Worn Helmet");
    EXPECT_STREQ(profile().m_Inventory[2].m_strName.getText(), "Axe");
    EXPECT_STREQ(profile().m_Inventory[0].m_strName.getText(), "Chain Mail");
}

TEST_F(FormHeroTest, KindThreeItemsSwapBetweenTheTwoExtraSlots)
{
    // Both slots accept kind 3, so the item pushed aside can go straight to the slot the other
    // came from, and no inventory place is needed.
    hero().m_Items[3].copy(makeItem(3, "Ring"));
    hero().m_Items[4].copy(makeItem(3, "Amulet"));
    m_pHarness->showForm(Game::FORM_HERO);
    drag(form()->getSlotWidget(3), form()->getSlotPoint(4));
    EXPECT_STREQ(hero().m_Items[3].m_strName.getText(), "Amulet");
    EXPECT_STREQ(hero().m_Items[4].m_strName.getText(), "Ring");
}

TEST_F(FormHeroTest, TheWarriorsTooltipHasEveryLineInOrder)
{
    // The stored level counts from zero, so 4 is shown as "Level 5" and "Lv.5", while
    // calcExpNeed() takes the stored number.
    hero().m_nLevel = 4;
    hero().m_nExp = 150;
    hero().m_nSkills[0] = 3;
    hero().m_nSkills[1] = 4;
    hero().m_nSkills[3] = 2;
    profile().m_nTokens = 1234;
    m_pHarness->showForm(Game::FORM_HERO);
    const std::vector<std::string> got = lines(form()->getStats());
    // Combat 3 and Morale 4 over the General's own values; Morale 4 gives gate defence 2.
    const std::vector<std::string> expected = {
        "General (Active hero)", "Level 5", "Exp: 150/584", "Reputation: 0 (Unknown)", "", "Health points: 484",
        "Movement speed: 5 (average)", "Attack speed: 2 (average)", "Attack rating: 121", "Armor rating: 48",
        "Combat: 3, Morale: 4", "Infantry: 2", "Gate defense: +2"};
    // Comparing whole vectors checks the order and the absence of extra lines as well as the
    // texts. The empty string is the blank line between the heading and the values.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(lines(form()->getPortrait()), got);
    EXPECT_EQ(lines(form()->getTokensBadge()),
              (std::vector<std::string>{"Imperial Tokens", "1234 token(s) available", "Spend Imperial Tokens to",
                                        "unlock Secrets", "at the Great Library"}));
    EXPECT_STREQ(form()->getLevel()->getText(), "Lv.5");
    EXPECT_STREQ(form()->getTokens()->getText(), "1234");
    // The full bar is 136 wide and the division is done in integers: with the 584 shown in the
    // tooltip, 150 x 136 / 584 = 34.9 becomes 34.
    EXPECT_EQ(form()->getExpBar()->getRect().m_nWidth, 150 * 136 / DataHero::calcExpNeed(4));
}

TEST_F(FormHeroTest, TheMagesTooltipShowsSpellPowerManaAndRadius)
{
    profile().m_nActiveHero = DataHero::DIDORA;
    // Skills 6, 8 and 5 are Sorcery, Power and Mage. Wisdom is not set here, so the expected 1 is
    // a rank the mage already has.
    hero().m_nSkills[6] = 2;
    hero().m_nSkills[8] = 1;
    hero().m_nSkills[5] = 3;
    m_pHarness->showForm(Game::FORM_HERO);
    // Spell power 100 + 7 x Power, mana 40 + 2.8 x Wisdom, resist 2 x Wisdom; no armour line (0).
    const std::vector<std::string> expected = {
        "Didora (Active hero)", "Level 1", "Exp: 250/500", "Reputation: 0 (Unknown)", "", "Health points: 204",
        "Spell Power: 107", "Mana points: 42 (+0.07 per second)", "Movement speed: 5 (average)",
        "Attack speed: 1 (slow)", "Attack rating: 182 (ice)", "Attack radius: 164", "Resist rating: 2",
        "Sorcery: 2, Wisdom: 1, Power: 1", "Mage: 3"};
    // With Power 1 the spell power is 100 + 7 = 107. With Wisdom 1 the mana is 40 + 2.8 = 42.8,
    // shown as 42, and the resist rating is 2.
    EXPECT_EQ(lines(form()->getStats()), expected);
}

TEST_F(FormHeroTest, BackAndViewSkillsLeadToTheirScreens)
{
    m_pHarness->showForm(Game::FORM_HERO);
    tapOn(form()->getViewSkills());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_HERO_STATUS); }, 60));
    // The first tap led away to the skills screen, so the equipment screen must be shown again
    // before its Back button can be tapped.
    m_pHarness->showForm(Game::FORM_HERO);
    tapOn(form()->getBack());
    EXPECT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_WORLD_MAP); }, 60));
}

TEST_F(FormHeroTest, TheSharedImagesAreLoadedWhileEachItemScreenShows)
{
    for (int nForm : {Game::FORM_HERO, Game::FORM_HERO_STATUS, Game::FORM_SWITCH_HERO, Game::FORM_TRADE_SHOP,
                      Game::FORM_ELF_HUT, Game::FORM_IAP_SHOP, Game::FORM_STRONGHOLD}) {
        m_pHarness->showForm(nForm);
        // The image checks mean something only if this form really is on screen, so a failed
        // change of form stops the test here.
        ASSERT_EQ(game().getCurrentForm(), game().getForm(nForm));
        for (int nImage : {Game::IMAGE_GUI_MENU, Game::IMAGE_GUI_MAP, Game::IMAGE_EXTRA})
            EXPECT_TRUE(game().m_pImages[nImage]->isLoaded()) << "form " << nForm << " image " << nImage;
    }
}

} // namespace
