// The stronghold by touch (taking from storage pushes the inventory occupant aside, storing into
// an empty record), its pages with and without the upgrade and after the upgrade is lost, and
// the hero switch: the mage locked until she has joined, the tooltips of both heroes, and a save
// only when the hero changed.
#include "ItemScreenSupport.h"

#include "BXUIImage.h"
#include "BXUIText.h"
#include "screens/FormStronghold.h"
#include "screens/FormSwitchHero.h"

#include <string>

namespace {

using itemtest::ItemScreenTest;

class FormStrongholdTest : public ItemScreenTest {
protected:
    FormStronghold* form() { return static_cast<FormStronghold*>(game().getForm(Game::FORM_STRONGHOLD)); }
    FormSwitchHero* switcher() { return static_cast<FormSwitchHero*>(game().getForm(Game::FORM_SWITCH_HERO)); }
};

TEST_F(FormStrongholdTest, TakingFromStoragePushesTheInventoryOccupantAside)
{
    profile().m_Storage[2].copy(makeItem(0, "Stored Helmet"));
    profile().m_Inventory[0].copy(makeItem(1, "Sword"));
    m_pHarness->showForm(Game::FORM_STRONGHOLD);
    const int nWrites = writes();
    drag(form()->getSlotWidget(2), form()->getSlotPoint(11));
    EXPECT_STREQ(profile().m_Inventory[0].m_strName.getText(), "Stored Helmet");
    EXPECT_STREQ(profile().m_Inventory[1].m_strName.getText(), "Sword");
    EXPECT_TRUE(profile().m_Storage[2].isEmpty());
    EXPECT_EQ(writes(), nWrites + 1);
    // Back into an empty storage record of the page.
    drag(form()->getSlotWidget(12), form()->getSlotPoint(5));
    EXPECT_STREQ(profile().m_Storage[5].m_strName.getText(), "Sword");
    EXPECT_TRUE(profile().m_Inventory[1].isEmpty());
}

TEST_F(FormStrongholdTest, PagesWithAndWithoutTheUpgradeAndAfterItIsLost)
{
    profile().m_Storage[60].copy(makeItem(3, "Deep Ring"));
    m_pHarness->showForm(Game::FORM_STRONGHOLD);
    EXPECT_EQ(form()->getPageCount(), 8);
    EXPECT_STREQ(form()->getPageText()->getText(), "1/8");
    EXPECT_FALSE(form()->getPrev()->isEnabled());
    for (int i = 0; i < 12; ++i)
        tapOn(form()->getNext());
    EXPECT_EQ(form()->getPage(), 7); // records 48-95 are out of reach
    EXPECT_FALSE(form()->getNext()->isEnabled());

    profile().m_nGoodies[DataProfile::GOODIE_STORAGE] = 2;
    form()->adjustUIs();
    EXPECT_EQ(form()->getPageCount(), 16);
    for (int i = 0; i < 3; ++i)
        tapOn(form()->getNext());
    EXPECT_EQ(form()->getPage(), 10);
    EXPECT_EQ(form()->getSlotItem(0), &profile().m_Storage[60]);
    EXPECT_TRUE(form()->getSlotWidget(0)->isVisible());
    EXPECT_STREQ(form()->getPageText()->getText(), "11/16");

    // A reset takes the upgrade away while page 11 is open: the next refresh shows page 1.
    profile().m_nGoodies[DataProfile::GOODIE_STORAGE] = 0;
    form()->adjustUIs();
    EXPECT_EQ(form()->getPage(), 0);
    EXPECT_STREQ(form()->getPageText()->getText(), "1/8");
}

TEST_F(FormStrongholdTest, TheMageIsLockedUntilSheHasJoined)
{
    m_pHarness->showForm(Game::FORM_STRONGHOLD);
    tapOn(form()->getSwitchHero());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == switcher() && game().getNextForm() == nullptr; }, 60));
    EXPECT_FALSE(switcher()->getSelect(3)->isVisible());
    EXPECT_TRUE(switcher()->getLockText()->isVisible());
    EXPECT_STREQ(switcher()->getLockText()->getText(), "*Solve Tarnwood to unlock");
    EXPECT_STREQ(switcher()->getLevel(0)->getText(), "Level 1");
    switcher()->onEvent(0, switcher()->getSelect(3), 0); // even if it were reached
    EXPECT_EQ(profile().m_nActiveHero, 0);
    const int nWrites = writes();
    tapOn(switcher()->getSelect(0)); // the active hero again: only a sound
    tapOn(switcher()->getBack());
    EXPECT_EQ(writes(), nWrites);
    EXPECT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == form(); }, 60));
}

TEST_F(FormStrongholdTest, SwitchingToTheMageSavesOnLeavingAndRefreshesTheStronghold)
{
    profile().m_Heroes[DataHero::DIDORA].m_nLevel = 2; // she has joined
    profile().m_Heroes[DataHero::DIDORA].m_Items[1].copy(makeItem(1, "Staff"));
    profile().m_Heroes[0].m_Items[1].copy(makeItem(1, "Sword"));
    m_pHarness->showForm(Game::FORM_STRONGHOLD);
    EXPECT_EQ(form()->getSlotItem(7), &profile().m_Heroes[0].m_Items[1]);
    m_pHarness->showForm(Game::FORM_SWITCH_HERO);
    EXPECT_TRUE(switcher()->getSelect(3)->isVisible());
    EXPECT_FALSE(switcher()->getLock()->isVisible());
    EXPECT_STREQ(switcher()->getLevel(3)->getText(), "Level 3");
    // Each portrait describes its own hero; only the active one says so.
    EXPECT_STREQ(switcher()->getPortrait(0)->getToolTipLine(0)->m_sText.getText(), "General (Active hero)");
    EXPECT_STREQ(switcher()->getPortrait(3)->getToolTipLine(0)->m_sText.getText(), "Didora");
    EXPECT_STREQ(switcher()->getRank(0)->getText(), "Reputation: 0 (Unknown)");
    EXPECT_EQ(profile().m_nActiveHero, 0); // restored after the tooltips
    const int nWrites = writes();
    tapOn(switcher()->getSelect(3));
    EXPECT_EQ(profile().m_nActiveHero, 3);
    EXPECT_EQ(writes(), nWrites); // not before leaving
    EXPECT_STREQ(switcher()->getPortrait(3)->getToolTipLine(0)->m_sText.getText(), "Didora (Active hero)");
    tapOn(switcher()->getBack());
    EXPECT_EQ(writes(), nWrites + 1);
    EXPECT_EQ(form()->getSlotItem(7), &profile().m_Heroes[3].m_Items[1]);
    EXPECT_TRUE(form()->getSlotWidget(7)->isVisible());
}

} // namespace
