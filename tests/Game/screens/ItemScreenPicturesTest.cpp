// The item screens with items in their slots and one tooltip showing, drawn from the build's
// generated bundle and kept in the build folder for a person to look at.
#include "ItemScreenSupport.h"

#include "BXUIText.h"
#include "screens/FormHero.h"
#include "screens/FormHeroStatus.h"
#include "screens/FormStronghold.h"
#include "screens/FormSwitchHero.h"
#include "screens/FormTradeShop.h"

namespace {

// Photographs seven forms from one prepared profile, each while a finger rests on one widget. The
// base fixture clears the profile and then calls prepareProfile, so the items set here start from
// empty slots. The test then walks a table of forms in a single game, which is why every press is
// released before the next form is shown.
class ItemScreenPictures : public itemtest::ItemScreenTest {
protected:
    bool bRealBundle() const override { return true; }
    void prepareProfile() override
    {
        // An item's kind equals its equipment slot here, from 0 for the helmet to 3 for the ring;
        // slots 2 and 4 stay empty.
        hero().m_Items[0].copy(makeItem(0, "Iron Helmet", 40));
        hero().m_Items[1].copy(makeItem(1, "Long Sword", 60, 15, 3));
        hero().m_Items[3].copy(makeItem(3, "Silver Ring", 25, 15, 2));
        profile().m_Inventory[0].copy(makeItem(2, "Chain Mail", 80));
        profile().m_Inventory[3].copy(makeItem(3, "Amulet of Dawn", 120, 15, 4));
        profile().m_Storage[1].copy(makeItem(1, "Stored Axe", 30));
        profile().m_Storage[4].copy(makeItem(0, "Stored Cap", 10));
        profile().m_nTokens = 1250;
        hero().m_nSkillPoints = 6;
        hero().m_nSkills[0] = 4;
    }
};

TEST_F(ItemScreenPictures, EachItemScreenIsKeptForAPerson)
{
    struct Shot {
        int nForm;
        const char* pFile;
        // Picks the widget to hold. The cast is unchecked, so it must fit the row's nForm. Slot 1
        // is Long Sword on the hero screen but Stored Axe in the stronghold, whose storage slots
        // are numbered first.
        std::function<const BXUI*(BXForm*)> tip;
    } shots[] = {
        {Game::FORM_HERO, "06-FormHero.png", [](BXForm* f) { return static_cast<FormHero*>(f)->getSlotWidget(1); }},
        {Game::FORM_HERO_STATUS, "07-FormHeroStatus.png", [](BXForm* f) { return static_cast<FormHeroStatus*>(f)->getRank(1); }},
        {Game::FORM_SWITCH_HERO, "08-FormSwitchHero.png", [](BXForm* f) { return static_cast<FormSwitchHero*>(f)->getRank(0); }},
        {Game::FORM_TRADE_SHOP, "13-FormTradeShop.png", [](BXForm* f) { return static_cast<FormTradeShop*>(f)->getSlotWidget(0); }},
        {Game::FORM_ELF_HUT, "14-FormTradeShop.png", [](BXForm* f) { return static_cast<FormTradeShop*>(f)->getTokens(); }},
        {Game::FORM_IAP_SHOP, "15-FormTradeShop.png", [](BXForm* f) { return static_cast<FormTradeShop*>(f)->getSlotWidget(1); }},
        {Game::FORM_STRONGHOLD, "16-FormStronghold.png", [](BXForm* f) { return static_cast<FormStronghold*>(f)->getSlotWidget(1); }},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.pFile);
        m_pHarness->showForm(shot.nForm);
        m_pHarness->frames(3);
        BXForm* pForm = game().getForm(shot.nForm);
        const BXUI* pTip = shot.tip(pForm);
        ASSERT_GT(pTip->getToolTipCount(), 0);
        hold(pTip);
        EXPECT_EQ(pForm->getFocus(), pTip);
        screenshot(shot.pFile);
        const BXRect& r = pTip->getRect();
        // Lifts the finger where hold pressed it. Touches take 319 minus y first, then x: a centre
        // of (100, 50) goes in as (269, 100).
        InterfaceCPP::mouseUp(319 - (r.m_nY + r.m_nHeight / 2), r.m_nX + r.m_nWidth / 2);
        m_pHarness->frames(2);
    }
}

} // namespace
