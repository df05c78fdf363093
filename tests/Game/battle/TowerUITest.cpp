// The guild menu on the first map: the buttons each slot state offers (family, type, level, cost,
// sprite, tooltip, rectangle) and the second line, the selection and confirmation by touch, the
// commands each family queues, and the menus that would need more than five buttons.
#include "HudTestSupport.h"

#include "model/DataArtifact.h"
#include "model/DataHero.h"
#include "model/DataProfile.h"
#include "model/DataTowerType.h"
#include "model/DataUserInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace battletest;

namespace {

using T = DataTowerType;

// One expected button: the type (or TowerUI::BUTTON_*), the level reached, the sprite and the
// tooltip; the cost is checked against the battle's unit types separately.
struct Want {
    // The battle's guild types are 0 or higher, while the TowerUI::BUTTON_* values fall below 0;
    // expectCostsAndLayout relies on this split.
    int nType;
    // Counted from 0, unlike the screen texts: level 1 here belongs to a button that reads "Level
    // 2".
    int nLevel;
    int nSprite;
    std::string text;
};

// Copies the menu's present buttons in index order, which is also their order from left to right.
// The copies stay valid after the menu is rebuilt.
std::vector<Want> buttonsOf(const TowerUI& menu)
{
    std::vector<Want> got;
    for (int i = 0; i < menu.getButtonCount(); ++i) {
        const TowerUI::DataButton& b = menu.getButton(i);
        got.push_back({b.m_nType, b.m_nLevel, b.m_nSprite, b.m_strText.getText()});
    }
    return got;
}

// Turns a button list into one string, so a single EXPECT_EQ compares the count, the order and
// every field, and a failure prints both lists in full. An archers' build button gives its type
// number, then "L0 s8" and the quoted tooltip.
std::string describe(const std::vector<Want>& buttons)
{
    std::string s;
    for (const Want& w : buttons)
        s += "[" + std::to_string(w.nType) + " L" + std::to_string(w.nLevel) + " s" + std::to_string(w.nSprite) +
             " \"" + w.text + "\"] ";
    return s;
}

// Every button's cost and the layout: right to left from x = 474 with 11-pixel gaps, bottoms at 314.
void expectCostsAndLayout(FirstMap& b)
{
    const TowerUI& menu = b.menu();
    int x = 474;
    // The row is anchored at its right end, so the check walks from the last button to the first.
    // If the last sprite were 60 wide, its button would start at 474 - 60 = 414 and the one before
    // it would have to end at 414 - 11 = 403.
    for (int i = menu.getButtonCount() - 1; i >= 0; --i) {
        const TowerUI::DataButton& button = menu.getButton(i);
        const BXRect& sprite = b.app.m_Res.getRect(button.m_nSprite);
        EXPECT_EQ(button.m_Rect.m_nX, x - sprite.m_nWidth) << i;
        EXPECT_EQ(button.m_Rect.m_nY, 314 - sprite.m_nHeight) << i;
        EXPECT_EQ(button.m_Rect.m_nWidth, sprite.m_nWidth) << i;
        EXPECT_EQ(button.m_Rect.m_nHeight, sprite.m_nHeight) << i;
        x -= sprite.m_nWidth + 11;
        // The slot is read through the menu's own pointer, so the menu must be attached to a slot,
        // by open() or initButtons(), before this helper runs.
        const DataTower& slot = *menu.getSlot();
        if (button.m_nType >= 0) {
            const DataTowerType& type = b.game().m_TowerTypes[button.m_nType];
            // The price belongs to the level the button leads to: an upgrade from level 0 to level
            // 1 is compared with m_nCost[1], and a new build with m_nCost[0].
            EXPECT_EQ(button.m_nGold, type.m_nCost[button.m_nLevel]) << i;
            EXPECT_EQ(button.m_strCost.getText(), std::to_string(button.m_nGold)) << i;
        } else if (button.m_nType == TowerUI::BUTTON_SELL) {
            // A sale brings gold in, so its amount is stored negative and its label is in
            // parentheses: a price of 35 gives -35 and "(35)".
            const int nPrice = static_cast<ObjectTower*>(slot.m_pObject)->getSellValue();
            EXPECT_EQ(button.m_nGold, -nPrice);
            EXPECT_EQ(button.m_strCost.getText(), "(" + std::to_string(nPrice) + ")");
        } else {
            // Spells and potions take no gold. A spell's price is kept apart, in m_nMana.
            EXPECT_EQ(button.m_nGold, 0);
        }
    }
}

// Builds an item with exactly one effect. For a spell, nPower is the number that later travels
// unscaled in the button's and the input's m_nParam2.
DataArtifact item(int nSlot, int nEffect, int nPower)
{
    DataArtifact a;
    a.set(nSlot, "Test item", 0, 10, 5);
    a.addEffect(nEffect, DataArtifact::TARGET_NONE, nPower);
    return a;
}

// Places a guild on slot n as a paid build and upgrades it to the level.
void place(FirstMap& b, int n, int nType, int nLevel)
{
    // Enough gold for the paid build and for each paid upgrade, so the setup does not depend on
    // the prices of the type.
    b.game().m_nGold = 100000;
    b.actor(n).buildTower(nType, false);
    for (int i = 0; i < nLevel; ++i)
        b.actor(n).upgradeTower(false);
    // Leaves the same balance whatever the guild cost. It overwrites earlier gold, so a test that
    // needs another amount must set it after calling place.
    b.game().m_nGold = 1000;
}

// Only switches types on; those already available stay so. The flags belong to this battle's own
// type table, and callers set them after start() and before opening the menu whose buttons depend
// on them.
void makeAvailable(FirstMap& b, std::initializer_list<int> types)
{
    for (int t : types)
        b.game().m_TowerTypes[t].m_bAvailable = true;
}

} // namespace

TEST(GuildMenu, AnEmptySlotWithAFreshProfile)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    b.open(1);
    ASSERT_EQ(b.menu().getSlot(), &b.slot(1));
    // Index 0 is the leftmost button, so the warriors stand left of the archers.
    const std::vector<Want> want{{T::WARRIOR, 0, 7, "Build Warriors Guild"}, {T::ARCHER, 0, 8, "Build Archers Guild"}};
    EXPECT_EQ(describe(buttonsOf(b.menu())), describe(want));
    expectCostsAndLayout(b);
    EXPECT_STREQ(b.menu().m_strInfoText.getText(), "");
    EXPECT_STREQ(b.menu().m_strInfoText2.getText(), "");
    EXPECT_EQ(b.app.m_Sounds.back(), 43);
    // The archers' button is the rightmost, ending at x = 474.
    const BXRect& r = b.menu().getButton(1).m_Rect;
    EXPECT_EQ(r.m_nX + r.m_nWidth, 474);
}

TEST(GuildMenu, EveryTypeUnlockedWithAnEmbassyStanding)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    makeAvailable(b, {T::WARRIOR, T::CAVALRY, T::ARCHER, T::MAGE, T::ELF, T::DWARF, T::HALFLING, T::GNOME,
                      T::LIZARDMAN, T::BABY_OGRE});
    // No embassy yet: ten types would be offered; the menu keeps the first five in the build order.
    b.open(1);
    const std::vector<Want> first5{{T::WARRIOR, 0, 7, "Build Warriors Guild"},
                                   {T::CAVALRY, 0, 7, "Build Cavalries Guild"},
                                   {T::ARCHER, 0, 8, "Build Archers Guild"},
                                   {T::MAGE, 0, 9, "Build Mages Guild"},
                                   {T::ELF, 0, 14, "Build Elves Embassy"}};
    // The other five available types are dropped without an error, which is why the test compares
    // the whole list and not just its beginning.
    EXPECT_EQ(describe(buttonsOf(b.menu())), describe(first5));
    // Dropping the focus closes the menu, so the next open() builds its buttons anew with the
    // embassy in place.
    b.form.setFocus(nullptr);
    // A dwarven embassy standing: the other peoples' embassies go, more dwarves stay.
    place(b, 0, T::DWARF, 0);
    b.open(1);
    // The dwarves move into the fifth place, which the elves held before. The embassy stands on
    // slot 0, so slot 1 is still empty and still offers builds.
    const std::vector<Want> want{{T::WARRIOR, 0, 7, "Build Warriors Guild"},
                                 {T::CAVALRY, 0, 7, "Build Cavalries Guild"},
                                 {T::ARCHER, 0, 8, "Build Archers Guild"},
                                 {T::MAGE, 0, 9, "Build Mages Guild"},
                                 {T::DWARF, 0, 15, "Build Dwarven Embassy"}};
    EXPECT_EQ(describe(buttonsOf(b.menu())), describe(want));
    expectCostsAndLayout(b);
}

TEST(GuildMenu, HeroSlots)
{
    // Hero 0's guild with nothing equipped: the title and no button.
    {
        FirstMap b;
        ASSERT_TRUE(b.loaded);
        b.start();
        // Stays -1 if no slot has type 0; the assertion after the loop then stops the test before
        // slot(-1) could be read.
        int nHero = -1;
        for (int i = 0; i < b.game().m_Towers.size(); ++i)
            if (b.slot(i).m_nType == 0)
                nHero = i;
        ASSERT_GE(nHero, 0) << "the first map holds the general's guild";
        // initButtons fills the menu for a slot directly, without a touch or a change of focus.
        b.menu().initButtons(&b.slot(nHero));
        EXPECT_STREQ(b.menu().m_strInfoText.getText(), "Heroes Guild");
        EXPECT_EQ(b.menu().getButtonCount(), 0);
        EXPECT_FALSE(b.menu().wasSelected());
    }
    // Hero 3 active, with a healing potion and an Armageddon: the spell first, then the potion.
    FirstMap b;
    b.data.m_Profile.m_nActiveHero = DataHero::DIDORA;
    DataHero& hero = b.data.m_Profile.getActiveHero();
    // The potion sits in equipment place 3 and the spell in place 4, yet the spell's button is
    // expected first: the row is ordered by kind of item, not by equipment place.
    hero.m_Items[3] = item(3, DataGame::POTION_HEALING, 100);
    hero.m_Items[4] = item(3, DataGame::SPELL_ARMAGEDDON, 50);
    // The hero and the items go into the profile first; then the battle is restarted, its tower
    // data and map are loaded, and start() comes last. The other tests with equipment keep this
    // order.
    b.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
    b.game().loadTowerData();
    ASSERT_TRUE(b.form.loadData());
    b.start();
    // Slot 10 becomes the hero's by writing its type directly; nothing is built or paid for.
    b.slot(10).m_nType = DataHero::DIDORA;
    // Spell power acts as a percentage in the tooltip: item power 50 at 150 gives 50 * 150 / 100 =
    // 75, the "75 atk" expected below. The queued value stays at 50.
    b.game().m_nSpellPower = 150;
    b.game().m_nMana = 12;
    b.game().m_nMaxMana = 200;
    b.menu().initButtons(&b.slot(10));
    const std::vector<Want> want{
        {TowerUI::BUTTON_SPELL, 0, 19, "Cast Armageddon 75 atk (" + std::to_string(b.game().m_nArmageddonCost) + " mana)"},
        {TowerUI::BUTTON_POTION, 0, 18, "Deliver a Healing Potion to this hero"}};
    EXPECT_EQ(describe(buttonsOf(b.menu())), describe(want));
    EXPECT_EQ(b.menu().getButton(0).m_nParam2, 50) << "the item's own power is queued";
    EXPECT_EQ(b.menu().getButton(0).m_nMana, b.game().m_nArmageddonCost);
    // The button remembers the equipment place its potion comes from, here m_Items[3].
    EXPECT_EQ(b.menu().getButton(1).m_nItemSlot, 3);
    EXPECT_STREQ(b.menu().m_strInfoText2.getText(), "mana: 12/200");
    expectCostsAndLayout(b);
}

TEST(GuildMenu, WarriorsAtLevelsZeroToFour)
{
    // Each level gets a battle of its own, so gold, slots and earlier upgrades do not carry over.
    for (int nLevel = 0; nLevel <= 4; ++nLevel) {
        SCOPED_TRACE(nLevel);
        FirstMap b;
        ASSERT_TRUE(b.loaded);
        b.start();
        // Both advances are available from the first round on, so levels 0 to 3 also prove that
        // the menu holds them back until level 4.
        makeAvailable(b, {T::BERSERKER, T::KNIGHT});
        place(b, 2, T::WARRIOR, nLevel);
        b.open(2);
        // Read from the standing guild after its upgrades, so the expected text follows the real
        // price at each level.
        const int nPrice = b.actor(2).getSellValue();
        const std::string sell = "Sell this Warriors Guild for " + std::to_string(nPrice) + " gold";
        std::vector<Want> want;
        // The button holds a level counted from 0 and its text one counted from 1. At nLevel 2 it
        // carries level 3 and reads "Level 4", while the title says "Level 3".
        if (nLevel < 4)
            want.push_back({T::WARRIOR, nLevel + 1, 7, "Upgrade to Warriors Guild Level " + std::to_string(nLevel + 2)});
        else
            want = {{T::BERSERKER, 0, 10, "Upgrade to Berserkers Guild"}, {T::KNIGHT, 0, 7, "Upgrade to Knights Chapter"}};
        // The sale comes last and so takes the right end of the row, whatever precedes it.
        want.push_back({TowerUI::BUTTON_SELL, 0, 20, sell});
        EXPECT_EQ(describe(buttonsOf(b.menu())), describe(want));
        EXPECT_EQ(b.menu().m_strInfoText.getText(), "Warriors Guild Level " + std::to_string(nLevel + 1));
        EXPECT_STREQ(b.menu().m_strInfoText2.getText(), "");
        expectCostsAndLayout(b);
    }
}

TEST(GuildMenu, LevelFourMagesOfferTheArchmageOnlyWhileNoneStands)
{
    // The two rounds differ only in the archmage on slot 0. Without him the menu has four buttons;
    // with him it has three, and the Moon Tower moves up to index 0.
    for (bool bArchmage : {false, true}) {
        SCOPED_TRACE(bArchmage);
        FirstMap b;
        ASSERT_TRUE(b.loaded);
        b.start();
        makeAvailable(b, {T::ARCHMAGE, T::MAGE_MOON, T::MAGE_SUN});
        if (bArchmage)
            place(b, 0, T::ARCHMAGE, 0);
        place(b, 3, T::MAGE, 4);
        b.open(3);
        std::vector<Want> want;
        if (!bArchmage)
            want.push_back({T::ARCHMAGE, 0, 9, "Promote to Archmages Guild"});
        want.push_back({T::MAGE_MOON, 0, 13, "Upgrade to Moon Tower"});
        want.push_back({T::MAGE_SUN, 0, 12, "Upgrade to Sun Tower"});
        want.push_back({TowerUI::BUTTON_SELL, 0, 20,
                        "Sell this Mages Guild for " + std::to_string(b.actor(3).getSellValue()) + " gold"});
        EXPECT_EQ(describe(buttonsOf(b.menu())), describe(want));
        expectCostsAndLayout(b);
    }
}

TEST(GuildMenu, ChampionsAndTheArchmageGuild)
{
    struct Case {
        int nType;
        const char* pTitle;
    };
    for (const Case& c : {Case{6, "Barog"}, Case{13, "Orrin"}}) {
        SCOPED_TRACE(c.nType);
        FirstMap b;
        // The potion is in the active hero's equipment but can be delivered to another guild; the
        // tooltip then ends in "to this guild" instead of "to this hero".
        b.data.m_Profile.getActiveHero().m_Items[4] = item(4, DataGame::POTION_HEALING, 100);
        b.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
        b.game().loadTowerData();
        ASSERT_TRUE(b.form.loadData());
        b.start();
        // The missing upgrade and sale buttons are expected of a locked type, so the lock is
        // confirmed before the menu is examined.
        ASSERT_TRUE(b.game().m_TowerTypes[c.nType].m_bLocked);
        place(b, 3, c.nType, 0);
        b.open(3);
        EXPECT_STREQ(b.menu().m_strInfoText.getText(), c.pTitle);
        const std::vector<Want> want{{TowerUI::BUTTON_POTION, 0, 18, "Deliver a Healing Potion to this guild"}};
        EXPECT_EQ(describe(buttonsOf(b.menu())), describe(want)) << "no upgrade, advance or sale";
    }
    // A fresh battle whose hero was given no potion, so the sale is the only button left. The
    // title also carries no level, unlike the warriors' one.
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    place(b, 3, T::ARCHMAGE, 0);
    b.open(3);
    EXPECT_STREQ(b.menu().m_strInfoText.getText(), "Archmages Guild");
    const std::vector<Want> want{
        {TowerUI::BUTTON_SELL, 0, 20, "Sell this Archmages Guild for " + std::to_string(b.actor(3).getSellValue()) + " gold"}};
    EXPECT_EQ(describe(buttonsOf(b.menu())), describe(want));
}

TEST(GuildMenu, AFullMenuKeepsItsSale)
{
    // A level-4 mages guild with two spell items under the mage hero: the spells, three advances
    // and the sale ask for six places; the sale takes the last advance's.
    FirstMap b;
    b.data.m_Profile.m_nActiveHero = DataHero::DIDORA;
    b.data.m_Profile.getActiveHero().m_Items[3] = item(3, DataGame::SPELL_HEALING, 30);
    b.data.m_Profile.getActiveHero().m_Items[4] = item(4, DataGame::SPELL_HEALING, 40);
    b.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
    b.game().loadTowerData();
    ASSERT_TRUE(b.form.loadData());
    b.start();
    // The mages guild is expected to offer the spells because a mage hero is present, so this
    // condition is checked before the buttons are counted.
    ASSERT_TRUE(b.game().isMageHeroExists());
    makeAvailable(b, {T::ARCHMAGE, T::MAGE_MOON, T::MAGE_SUN});
    place(b, 3, T::MAGE, 4);
    b.open(3);
    ASSERT_EQ(b.menu().getButtonCount(), TowerUI::MAX_BUTTONS);
    // Two spells, three advances and a sale make 2 + 3 + 1 = 6 for five places; the Sun Tower,
    // last of the advances, is the one missing.
    const std::vector<int> types{TowerUI::BUTTON_SPELL, TowerUI::BUTTON_SPELL, T::ARCHMAGE, T::MAGE_MOON,
                                 TowerUI::BUTTON_SELL};
    for (int i = 0; i < TowerUI::MAX_BUTTONS; ++i)
        EXPECT_EQ(b.menu().getButton(i).m_nType, types[i]) << i;
    expectCostsAndLayout(b);
}

TEST(GuildMenu, SecondLineParts)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    place(b, 3, T::ARCHER, 1);
    DataTower& s = b.slot(3);
    // The slot's fields are written before the menu opens, because opening it composes the second
    // line from them.
    s.m_nPotionKind = DataGame::POTION_HEALING;
    s.m_nPotionQty = 2;
    // Set with OR, so the bits the built guild already has are kept.
    s.m_nSpecial |= 0x2;
    s.m_nCoins = 17;
    b.open(3);
    EXPECT_STREQ(b.menu().m_strInfoText2.getText(), "healing potion x2   gold: 17");
    EXPECT_STREQ(b.hud(GameUI::TYPE_INFO).m_strText.getText(), "Archers Guild Level 2");
    EXPECT_STREQ(b.hud(GameUI::TYPE_INFO).m_strText2.getText(), "healing potion x2   gold: 17");
    s.m_nCoins = 0;
    // Recomposes the line for the open menu and passes it on to the info panel. With no coins the
    // gold part disappears together with the spaces before it, instead of showing "gold: 0".
    b.menu().updateInfoText();
    EXPECT_STREQ(b.hud(GameUI::TYPE_INFO).m_strText2.getText(), "healing potion x2");
    // Closing the menu returns the panel to the score.
    b.form.setFocus(nullptr);
    EXPECT_STREQ(b.hud(GameUI::TYPE_INFO).m_strText.getText(), "0");
    // The menu lets go of its slot on closing, so a null slot tells that no menu is open.
    EXPECT_EQ(b.menu().getSlot(), nullptr);
}

TEST(GuildMenuTouch, SelectionByAffordabilityAndTheConfirmationArea)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    b.open(1);
    ASSERT_EQ(b.menu().getButtonCount(), 2);
    // A copy, not a reference, so the same spot can be tapped again whatever the menu does with
    // its buttons in between.
    const BXRect archers = b.menu().getButton(1).m_Rect;
    // Opening the menu already played sound 43; without clearing the list, the exact comparison
    // below would find it twice.
    b.app.m_Sounds.clear();
    b.tap(archers.m_nX + 5, archers.m_nY + 5);
    EXPECT_EQ(b.menu().getSelected(), 1);
    EXPECT_EQ(b.app.m_Sounds, std::vector<int>{43});
    EXPECT_STREQ(b.hud(GameUI::TYPE_INFO).m_strText.getText(), "Build Archers Guild");
    // The shown type follows the selection: the archers while their button is selected, T::EMPTY
    // once the selection is cleared.
    EXPECT_EQ(b.menu().m_nShownType, T::ARCHER);
    // Unaffordable: the selection is cleared with sound 35, and the veil marks the button.
    b.game().m_nGold = 0;
    b.app.m_Sounds.clear();
    b.tap(archers.m_nX + 5, archers.m_nY + 5);
    EXPECT_EQ(b.menu().getSelected(), -1);
    EXPECT_EQ(b.app.m_Sounds, std::vector<int>{35});
    EXPECT_FALSE(b.menu().isAffordable(b.menu().getButton(1)));
    EXPECT_EQ(b.menu().m_nShownType, T::EMPTY);
    b.game().m_nGold = 100;
    // With gold again, the same tap selects the button once more; the confirmation area below
    // answers only for an affordable selection.
    b.tap(archers.m_nX + 5, archers.m_nY + 5);
    ASSERT_EQ(b.menu().getSelected(), 1);
    // The confirmation area: x from slot x - 50 to + 49, y from slot y - 100 to y - 1.
    const BXPoint p = b.slot(1).m_Pos;
    struct Case {
        int dx, dy, nAnswer;
    };
    // Tests both sides of each edge: dx -50 and 49 are inside, -51 and 50 outside; dy -100 and -1
    // are inside, -101 and 0 outside. An answer of 3 means the touch was taken, -1 that it was
    // not. These calls confirm nothing: the queue holds just one input after the tap further down.
    for (const Case& c : {Case{0, -100, 3}, Case{0, -1, 3}, Case{-50, -50, 3}, Case{49, -50, 3}, Case{0, 0, -1},
                          Case{0, -101, -1}, Case{-51, -50, -1}, Case{50, -50, -1}})
        EXPECT_EQ(b.menu().onMouseDown(p.m_nX + c.dx, p.m_nY + c.dy, false), c.nAnswer) << c.dx << "," << c.dy;
    // Nothing affordable selected: the area does not answer.
    b.game().m_nGold = 0;
    // The button is still selected; only the gold is gone. Affordability is therefore checked
    // again at each touch, and the selection works once more when the gold returns.
    EXPECT_EQ(b.menu().onMouseDown(p.m_nX, p.m_nY - 100, false), -1);
    b.game().m_nGold = 100;
    // While the Armageddon holds the battle the menu takes no touch at all.
    b.form.m_bArmageddonHold = true;
    EXPECT_EQ(b.menu().onMouseDown(p.m_nX, p.m_nY - 100, false), -1);
    b.form.m_bArmageddonHold = false;
    // Confirming 100 pixels above the slot queues the build and closes the menu.
    b.tap(b.screenX(p.m_nX), b.screenY(p.m_nY - 100));
    EXPECT_EQ(b.form.getFocus(), nullptr);
    EXPECT_EQ(b.menu().getSlot(), nullptr);
    // The tap only queues an order, stamped with the current turn. The guild appears on the slot
    // when the next step carries the order out.
    ASSERT_EQ(b.game().m_UserInputs.size(), 1);
    const DataUserInput& in = *b.game().m_UserInputs.get(0);
    EXPECT_EQ(in.m_nKind, DataUserInput::KIND_BUILD);
    EXPECT_EQ(in.m_nTower, 1);
    EXPECT_EQ(in.m_nParam, T::ARCHER);
    EXPECT_EQ(in.m_nTime, b.game().m_nTurnCounter);
    b.steps(1);
    EXPECT_EQ(b.slot(1).m_nType, T::ARCHER);
}

TEST(GuildMenuTouch, EachFamilyQueuesItsInputAtTheCurrentTurn)
{
    FirstMap b;
    b.data.m_Profile.m_nActiveHero = DataHero::DIDORA;
    b.data.m_Profile.getActiveHero().m_Items[3] = item(3, DataGame::POTION_HEALING, 100);
    b.data.m_Profile.getActiveHero().m_Items[4] = item(4, DataGame::SPELL_ARMAGEDDON, 60);
    b.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
    b.game().loadTowerData();
    ASSERT_TRUE(b.form.loadData());
    b.start();
    // A recognisable turn number, so the time stored in each queued input can be checked against
    // it.
    b.game().m_nTurnCounter = 77;
    place(b, 3, T::WARRIOR, 1);
    b.slot(10).m_nType = DataHero::DIDORA;
    b.game().m_nMana = b.game().m_nMaxMana = 500;

    // Upgrade and sale on the warriors; the sale needs no gold.
    b.menu().initButtons(&b.slot(3));
    // A sale's gold amount is negative, so it remains affordable with an empty purse.
    b.game().m_nGold = 0;
    // The two buttons are looked up by type rather than by a fixed index; -1 marks one that was
    // not found.
    int nSell = -1;
    int nUpgrade = -1;
    for (int i = 0; i < b.menu().getButtonCount(); ++i) {
        if (b.menu().getButton(i).m_nType == TowerUI::BUTTON_SELL)
            nSell = i;
        if (b.menu().getButton(i).m_nType == T::WARRIOR)
            nUpgrade = i;
    }
    ASSERT_GE(nSell, 0);
    ASSERT_GE(nUpgrade, 0);
    EXPECT_TRUE(b.menu().isAffordable(b.menu().getButton(nSell)));
    // performButton acts at once, without selection or confirmation. The guild is not gone yet,
    // since the sale waits in the queue, so the upgrade after it is still accepted.
    b.menu().performButton(nSell);
    b.game().m_nGold = 1000;
    b.menu().performButton(nUpgrade);

    // The hero's spell and potion.
    const auto before = b.system.m_Store;
    // The menu now serves slot 10, so the next two inputs carry tower 10 instead of 3. Button 0 is
    // the spell and button 1 the potion.
    b.menu().initButtons(&b.slot(10));
    ASSERT_EQ(b.menu().getButtonCount(), 2);
    b.menu().performButton(0);
    b.menu().performButton(1);
    EXPECT_TRUE(b.data.m_Profile.getActiveHero().m_Items[3].isEmpty()) << "the potion left the equipment";
    EXPECT_FALSE(b.data.m_Profile.getActiveHero().m_Items[4].isEmpty()) << "a spell item stays";
    EXPECT_NE(b.system.m_Store, before) << "the profile was saved when the potion was ordered";

    struct Want {
        int nKind, nTower, nParam, nParam2;
    };
    // Listed in the order the buttons were performed. A sale has no type and sends -1; only the
    // spell uses the second parameter, with the item's power of 60.
    const Want want[] = {{DataUserInput::KIND_SELL, 3, -1, 0},
                         {DataUserInput::KIND_UPGRADE, 3, T::WARRIOR, 0},
                         {DataUserInput::KIND_SPELL, 10, DataGame::SPELL_ARMAGEDDON, 60},
                         {DataUserInput::KIND_POTION, 10, DataGame::POTION_HEALING, 0}};
    ASSERT_EQ(b.game().m_UserInputs.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const DataUserInput& in = *b.game().m_UserInputs.get(i);
        EXPECT_EQ(in.m_nKind, want[i].nKind) << i;
        EXPECT_EQ(in.m_nTower, want[i].nTower) << i;
        EXPECT_EQ(in.m_nParam, want[i].nParam) << i;
        EXPECT_EQ(in.m_nParam2, want[i].nParam2) << i;
        EXPECT_EQ(in.m_nTime, 77) << i;
    }

    // A second Armageddon is refused while the first one's effect shows.
    b.form.m_nEffect = FormGame::EFFECT_ARMAGEDDON;
    b.menu().initButtons(&b.slot(10));
    ASSERT_EQ(b.menu().getButton(0).m_nParam, DataGame::SPELL_ARMAGEDDON);
    // No step has run, so the first Armageddon is still queued. What refuses this one is the
    // effect being shown: the count stays at 4, and the same button adds a fifth input once the
    // effect is gone.
    b.menu().performButton(0);
    EXPECT_EQ(b.game().m_UserInputs.size(), 4);
    b.form.m_nEffect = FormGame::EFFECT_NONE;
    b.menu().performButton(0);
    EXPECT_EQ(b.game().m_UserInputs.size(), 5);
}

TEST(GuildMenuTouch, ManaDecidesASpellAndAFreeSpellShowsAFullGauge)
{
    FirstMap b;
    b.data.m_Profile.m_nActiveHero = DataHero::DIDORA;
    b.data.m_Profile.getActiveHero().m_Items[3] = item(3, DataGame::SPELL_METEOR_SHOWER, 20);
    b.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
    b.game().loadTowerData();
    ASSERT_TRUE(b.form.loadData());
    b.start();
    b.slot(10).m_nType = DataHero::DIDORA;
    b.game().m_nMaxMana = 200;
    b.game().m_nMana = 50;
    b.menu().initButtons(&b.slot(10));
    ASSERT_EQ(b.menu().getButtonCount(), 1);
    // This reference is used only until the menu is rebuilt; the loop at the end fetches the
    // button again after each initButtons.
    const TowerUI::DataButton& spell = b.menu().getButton(0);
    EXPECT_EQ(spell.m_nMana, 100);
    EXPECT_FALSE(b.menu().isAffordable(spell));
    // A full gauge is 54, scaled by mana over cost: 50 * 54 / 100 = 27, and 100 mana gives the
    // full 54.
    EXPECT_EQ(b.menu().calcManaGauge(spell), 27);
    b.app.m_Sounds.clear();
    b.tap(spell.m_Rect.m_nX + 5, spell.m_Rect.m_nY + 5);
    EXPECT_EQ(b.menu().getSelected(), -1);
    EXPECT_EQ(b.app.m_Sounds, std::vector<int>{35});
    b.game().m_nMana = 100;
    EXPECT_EQ(b.menu().calcManaGauge(spell), 54);
    // The mana is still 100 and would cover the cost; the ceiling of 99 alone empties the gauge.
    b.game().m_nMaxMana = 99;
    EXPECT_EQ(b.menu().calcManaGauge(spell), 0) << "a ceiling below the cost shows an empty gauge";
    // Items can bring the cost to 0 or below: no division, a full gauge, always affordable.
    for (int nCost : {0, -20}) {
        b.game().m_nMeteorShowerCost = nCost;
        b.game().m_nMana = 0;
        // The cost is changed first and the menu rebuilt afterwards, so that the new button
        // carries the new cost. With no mana at all, costs of 0 and -20 are still covered.
        b.menu().initButtons(&b.slot(10));
        EXPECT_EQ(b.menu().calcManaGauge(b.menu().getButton(0)), 54) << nCost;
        EXPECT_TRUE(b.menu().isAffordable(b.menu().getButton(0))) << nCost;
    }
}

TEST(GuildMenuTouch, LeavingWithoutASelectionSoundsAndDraggingClosesTheMenu)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.start();
    b.open(1);
    // The focus is expected to be the slot's own guild object. The cast gives both branches of the
    // condition one pointer type to compare with the focus.
    ASSERT_EQ(b.form.getFocus(), b.slot(1).m_pObject == nullptr ? nullptr : static_cast<ObjectTower*>(b.slot(1).m_pObject));
    EXPECT_EQ(b.form.getDrawLayer(3).size() > 0, true);
    // Removes the sound of opening the menu, so the list afterwards holds only what the drag
    // causes.
    b.app.m_Sounds.clear();
    const int drag[4] = {100, 100, 100, 111};
    // No button was selected, so the drag closes the menu with sound 35, the same sound a refused
    // button gives.
    b.form.onMouseDrag(drag, 1);
    EXPECT_EQ(b.form.getFocus(), nullptr);
    EXPECT_EQ(b.app.m_Sounds, std::vector<int>{35});
    EXPECT_EQ(b.menu().getSlot(), nullptr);
}
