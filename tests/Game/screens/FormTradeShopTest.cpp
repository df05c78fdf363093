// The shops: stock by reputation, page counts by secret and hero, prices with and without the
// discount, buying, selling and discarding through the boxes by touch (with cancel and too few
// tokens), the two elixirs, store products posted and granted or refused, the net-worth refusal,
// and stock generation ending on an item maker that never offers an acceptable good.
#include "ItemScreenSupport.h"

#include "BXUIText.h"
#include "screens/DialogMenuInfo.h"
#include "screens/DialogMenuSelect.h"
#include "screens/DialogMenuWaitIAP.h"
#include "screens/FormStronghold.h"
#include "screens/FormTradeShop.h"

#include <algorithm>
#include <string>

namespace {

using itemtest::ItemScreenTest;

// The tests drive the shops as a player would, by drags, taps and box answers, then check the
// profile, the stock and the boxes. Slots 0 to 3 hold the goods of the page shown, slot 5 is the
// hero's m_Items[1], and slots from 9 on are the inventory, so dropping a good on 9 puts it in
// m_Inventory[0].
class FormTradeShopTest : public ItemScreenTest {
protected:
    // One class serves all three shops. The cast is unchecked, so pass only FORM_TRADE_SHOP,
    // FORM_ELF_HUT or FORM_IAP_SHOP.
    FormTradeShop* shop(int nForm = Game::FORM_TRADE_SHOP) { return static_cast<FormTradeShop*>(game().getForm(nForm)); }
    // Writes the values the reputation is worked out from, not the reputation itself, so callers
    // assert the result: 7 stars per map give 7 with an ultimate of 0 and 10 with 540.
    void setReputation(int nStarsPerMap, int nUltimate)
    {
        for (int m = 0; m < DataHero::PLAYED_MAPS; ++m)
            hero().m_nStars[m] = nStarsPerMap;
        hero().m_nUltimate[0] = nUltimate;
    }
    // A level of 1 is what makes her count as joined; the page count cases use 0 for a mage who
    // has not.
    void joinMage() { profile().m_Heroes[DataHero::DIDORA].m_nLevel = 1; }
    // A good in the first slot of the page shown, refreshed.
    void offer(FormTradeShop* pShop, const DataArtifact& item)
    {
        // A page shows four records, so the first slot of page 3 is record 12. The stock is
        // written directly here, which is why adjustUIs() must follow before the widgets can be
        // read or dragged.
        pShop->getStock(4 * pShop->getPage()).copy(item);
        pShop->adjustUIs();
        m_pHarness->frame();
    }
    DialogMenuBox* select() { return waitForBox(Game::DIALOG_MENU_SELECT); }
    DialogMenuBox* info() { return waitForBox(Game::DIALOG_MENU_INFO); }
    // Both halves must hold: a purchase command somewhere in the harness's log, and a current
    // command parameter equal to the full product name.
    bool posted(const std::string& product)
    {
        const auto& cmds = m_pHarness->commands();
        return std::find(cmds.begin(), cmds.end(), static_cast<int>(GLSystem::CMD_PURCHASE)) != cmds.end() &&
               product == m_pHarness->system().getCmdParamString();
    }
};

TEST_F(FormTradeShopTest, StockFollowsTheHerosReputation)
{
    // With no tokens, half the tokens would be 0, so the 40 expected below can only come from half
    // the maximum price.
    profile().m_nTokens = 0;
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    shop()->generateShopItems();
    // Reputation 0: the four rows ask 0, 0, 0 and half the maximum of 80 (100 would not fit).
    const int low[4] = {0, 0, 0, 40};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(shop()->getMinimumAsked(4 + k), low[k]) << "row good " << k;
    // Twenty records are five pages of four, the most the Trade Shop shows.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(shop()->getStock(i).isEmpty()) << "record " << i;

    // Reputation 10 takes the last row: minimums 250, 500, 1000 and half the tokens, high qualities.
    setReputation(7, 540);
    // Every number below depends on this reputation, so the test stops here if the stars no longer
    // add up to it.
    ASSERT_EQ(hero().getReputation(), 10);
    profile().m_nTokens = 5000;
    // The stock has to be drawn again after the change: 5000 tokens now give the fourth good a
    // minimum of 2500.
    shop()->generateShopItems();
    const int high[4] = {250, 500, 1000, 2500};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(shop()->getMinimumAsked(8 + k), high[k]) << "row good " << k;
    EXPECT_EQ(FormTradeShop::maximumPrice(10), 1000000);
    EXPECT_EQ(FormTradeShop::qualityWeights(10)[6], 16);
    // Records 0 to 3 are left out of the quality check. Empty records are skipped because a draw
    // may end without an acceptable good.
    for (int i = 4; i < 20; ++i) {
        if (!shop()->getStock(i).isEmpty()) {
            EXPECT_GE(shop()->getStock(i).m_nQuality, 4) << "record " << i;
        }
    }
}

// The weights for reputation 7 must add up to 128 over all qualities. Five generations of twenty
// records then exercise the draw itself; they pass simply by finishing.
TEST_F(FormTradeShopTest, ReputationSevenDrawsEveryQualityWithoutFallingOffTheTable)
{
    setReputation(7, 0);
    ASSERT_EQ(hero().getReputation(), 7);
    int nSum = 0;
    for (int i = 0; i < DataArtifact::QUALITY_COUNT; ++i)
        nSum += FormTradeShop::qualityWeights(7)[i];
    EXPECT_EQ(nSum, 128);
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    for (int n = 0; n < 5; ++n)
        shop()->generateShopItems();
}

// The Trade Shop grows from 1 page to 5 with Imperial Access. The Elf Hut gains one page with the
// mage, and Imperial Access adds four more only once she has joined: 1, 1, 2, 6. The merchant has
// 4.
TEST_F(FormTradeShopTest, PageCountsBySecretAndHero)
{
    struct Case {
        int nForm;
        bool bImperialAccess;
        bool bMage;
        int nPages;
    } cases[] = {{Game::FORM_TRADE_SHOP, false, false, 1}, {Game::FORM_TRADE_SHOP, true, false, 5},
                 {Game::FORM_ELF_HUT, false, false, 1},    {Game::FORM_ELF_HUT, true, false, 1},
                 {Game::FORM_ELF_HUT, false, true, 2},     {Game::FORM_ELF_HUT, true, true, 6},
                 {Game::FORM_IAP_SHOP, false, false, 4}};
    m_pHarness->showForm(Game::FORM_ELF_HUT);
    EXPECT_EQ(shop(Game::FORM_ELF_HUT)->getPage(), 0);
    for (const Case& c : cases) {
        // A goodie at 2 is bought and switched on; 0 means not bought.
        profile().m_nGoodies[FormTradeShop::GOODIE_IMPERIAL_ACCESS] = c.bImperialAccess ? 2 : 0;
        profile().m_Heroes[DataHero::DIDORA].m_nLevel = c.bMage ? 1 : 0;
        // The page count is worked out from the profile in this call, so both profile changes have
        // to come before it.
        shop(c.nForm)->recalcInventoryPageAndSetToDefault();
        EXPECT_EQ(shop(c.nForm)->getPageCount(), c.nPages) << "form " << c.nForm << " access " << c.bImperialAccess << " mage " << c.bMage;
    }
    // With Imperial Access the Trade Shop switches to the several-page positions.
    profile().m_nGoodies[FormTradeShop::GOODIE_IMPERIAL_ACCESS] = 2;
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    EXPECT_EQ(shop()->getSlotPoint(2).m_nY, 183);
    EXPECT_TRUE(shop()->getNext()->isVisible());
    // The label counts from 1 while getPage() counts from 0.
    EXPECT_STREQ(shop()->getPageText()->getText(), "1/5");
    tapOn(shop()->getNext());
    EXPECT_EQ(shop()->getPage(), 1);
    // The addresses are compared, not the contents: a slot refers to the stock record itself, so
    // slot 0 of page 1 is record 4 and not a copy of it.
    EXPECT_EQ(shop()->getSlotItem(0), &shop()->getStock(4));
}

// She joins before the first show, so the hut picks her page, 1, as its default. After the player
// turns back to page 0, a recalculation must not jump forward again.
TEST_F(FormTradeShopTest, TheElfHutOpensOnTheMagesPageOnceSheHasJoined)
{
    joinMage();
    auto* pHut = static_cast<FormTradeShop*>(game().getForm(Game::FORM_ELF_HUT));
    m_pHarness->showForm(Game::FORM_ELF_HUT);
    EXPECT_EQ(pHut->getPageCount(), 2);
    EXPECT_EQ(pHut->getPage(), 1);
    tapOn(pHut->getPrev());
    EXPECT_EQ(pHut->getPage(), 0);
    pHut->recalcInventoryPageAndSetToDefault();
    EXPECT_EQ(pHut->getPage(), 0); // keeps the page last shown
}

// The discount takes a tenth off, so 100 becomes 90, but only in the Trade Shop; the Elf Hut still
// asks 100. No price falls below 1, whether the value is 1, 0 or the -1 of a quest item. The
// 2000000000 case catches a multiplication done in 32 bits before the division, which would
// overflow although the result fits.
TEST_F(FormTradeShopTest, PricesWithAndWithoutTheDiscount)
{
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    struct Case {
        int nForm;
        bool bDiscount;
        int nValue;
        int nPrice;
    } cases[] = {{Game::FORM_TRADE_SHOP, false, 100, 100}, {Game::FORM_TRADE_SHOP, true, 100, 90},
                 {Game::FORM_TRADE_SHOP, true, 1, 1},      {Game::FORM_TRADE_SHOP, true, 0, 1},
                 {Game::FORM_TRADE_SHOP, false, -1, 1},    {Game::FORM_ELF_HUT, true, 100, 100},
                 {Game::FORM_TRADE_SHOP, true, 2000000000, 1800000000}};
    for (const Case& c : cases) {
        profile().m_nGoodies[FormTradeShop::GOODIE_DISCOUNT] = c.bDiscount ? 2 : 0;
        EXPECT_EQ(shop(c.nForm)->calcPrice(c.nValue), c.nPrice) << c.nValue;
    }
    profile().m_nGoodies[FormTradeShop::GOODIE_DISCOUNT] = 2;
    // The price label must go through the same discount as calcPrice().
    offer(shop(), makeItem(0, "Cap", 100));
    EXPECT_STREQ(shop()->getPrice(0)->getText(), "90");
}

TEST_F(FormTradeShopTest, BuyingAsksCancelKeepsEverythingAndPurchasePaysAndSaves)
{
    profile().m_nTokens = 100;
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    offer(shop(), makeItem(0, "Iron Cap", 50));
    // Saves are counted from here: cancelling must add none and the purchase exactly one.
    const int nWrites = writes();
    drag(shop()->getSlotWidget(0), shop()->getSlotPoint(9));
    DialogMenuBox* pBox = select();
    ASSERT_NE(pBox, nullptr);
    EXPECT_STREQ(pBox->getTitle(), "Iron Cap");
    EXPECT_STREQ(pBox->getLine(0)->getText(), "Purchase item for");
    EXPECT_STREQ(pBox->getLine(1)->getText(), "50 token(s)?");
    // Button 1 cancels and button 0 confirms. After a cancel the same good is still on offer,
    // which the second drag relies on.
    answer(pBox, 1);
    EXPECT_EQ(profile().m_nTokens, 100);
    EXPECT_TRUE(profile().m_Inventory[0].isEmpty());
    EXPECT_EQ(writes(), nWrites);
    EXPECT_EQ(shop()->getSlotWidget(0)->getRect().m_nX, shop()->getSlotPoint(0).m_nX); // back in its slot

    drag(shop()->getSlotWidget(0), shop()->getSlotPoint(9));
    pBox = select();
    ASSERT_NE(pBox, nullptr);
    answer(pBox, 0);
    EXPECT_EQ(profile().m_nTokens, 50);
    EXPECT_STREQ(profile().m_Inventory[0].m_strName.getText(), "Iron Cap");
    EXPECT_TRUE(shop()->getStock(0).isEmpty());
    EXPECT_EQ(writes(), nWrites + 1);
}

// The price of 11 is one more than the 10 tokens held. The drop goes straight onto the hero's slot
// 5, so the refusal must leave m_Items[1] empty, the good in stock and nothing saved.
TEST_F(FormTradeShopTest, TooFewTokensRefusesThePurchase)
{
    profile().m_nTokens = 10;
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    offer(shop(), makeItem(1, "Long Sword", 11));
    const int nWrites = writes();
    drag(shop()->getSlotWidget(0), shop()->getSlotPoint(5));
    DialogMenuBox* pBox = info();
    ASSERT_NE(pBox, nullptr);
    EXPECT_STREQ(pBox->getLine(0)->getText(), "Not enough tokens");
    EXPECT_STREQ(pBox->getLine(1)->getText(), "to purchase this item.");
    answer(pBox, 0);
    EXPECT_EQ(profile().m_nTokens, 10);
    EXPECT_TRUE(hero().m_Items[1].isEmpty());
    EXPECT_FALSE(shop()->getStock(0).isEmpty());
    EXPECT_EQ(writes(), nWrites);
    // One token buys a good priced 1.
    profile().m_nTokens = 1;
    // Having exactly the price is enough. This offer overwrites the sword left in record 0, and
    // the purchase ends with 0 tokens.
    offer(shop(), makeItem(1, "Stick", 1));
    drag(shop()->getSlotWidget(0), shop()->getSlotPoint(5));
    pBox = select();
    ASSERT_NE(pBox, nullptr);
    answer(pBox, 0);
    EXPECT_EQ(profile().m_nTokens, 0);
    EXPECT_STREQ(hero().m_Items[1].m_strName.getText(), "Stick");
}

// The three cases run on one profile and build on each other. Selling pays three quarters of the
// value, 75 for 100, which takes the tokens from 5 to 80; the two discards pay nothing, so 80
// stays.
TEST_F(FormTradeShopTest, SellingAndDiscardingReplaceTheGoodShown)
{
    profile().m_nTokens = 5;
    // The value decides the question asked: a positive one is sold, -1 marks a quest item and -2 a
    // store item.
    profile().m_Inventory[0].copy(makeItem(2, "Old Mail", 100));
    profile().m_Inventory[1].copy(makeItem(3, "Quest Relic", -1));
    profile().m_Inventory[2].copy(makeItem(3, "Bought Seal", -2));
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    struct Case {
        int nSlot;
        int nShopSlot;
        const char* pLine0;
        const char* pLine1;
        int nTokens;
        const char* pPrice;
    } cases[] = {{9, 0, "Sell item for", "75 token(s)?", 80, "100"},
                 {10, 1, "Discard quest item?", "(replay quest to get it back)", 80, "1"},
                 {11, 2, "Discard IAP item?", "(repurchasing is free)", 80, "IAP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pLine0);
        // The name is copied before the drag, because the slot is empty by the time it is compared
        // with the stock.
        const std::string name = shop()->getSlotItem(c.nSlot)->m_strName.getText();
        drag(shop()->getSlotWidget(c.nSlot), shop()->getSlotPoint(c.nShopSlot));
        DialogMenuBox* pBox = select();
        ASSERT_NE(pBox, nullptr);
        EXPECT_STREQ(pBox->getLine(0)->getText(), c.pLine0);
        EXPECT_STREQ(pBox->getLine(1)->getText(), c.pLine1);
        answer(pBox, 0);
        EXPECT_EQ(profile().m_nTokens, c.nTokens);
        EXPECT_TRUE(shop()->getSlotItem(c.nSlot)->isEmpty());
        EXPECT_EQ(name, shop()->getStock(c.nShopSlot).m_strName.getText());
        // Once in the shop, the quest item's -1 is shown as the lowest price, 1, and the store
        // item's -2 as "IAP".
        EXPECT_STREQ(shop()->getPrice(c.nShopSlot)->getText(), c.pPrice);
    }
}

// Both goods are made alike apart from name and price, so the name is what makes them elixirs.
// Each is paid for and takes effect at once: 200 - 50 = 150, then 150 - 60 = 90.
TEST_F(FormTradeShopTest, TheElixirsResetSkillsOrLevelAfterTheirQuestion)
{
    profile().m_nTokens = 200;
    hero().m_nLevel = 6;
    // All points are spent and none are free, so any free point afterwards must have come back
    // from the skills.
    hero().m_nSkills[0] = 8;
    hero().m_nSkillPoints = 0;
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    offer(shop(), makeItem(3, "Elixir of Forgetfulness", 50));
    drag(shop()->getSlotWidget(0), shop()->getSlotPoint(9));
    DialogMenuBox* pBox = select();
    ASSERT_NE(pBox, nullptr);
    EXPECT_STREQ(pBox->getLine(0)->getText(), "Return all skill points to hero?");
    EXPECT_STREQ(pBox->getButton(0)->getLabel(), "Reset Hero's Skills");
    answer(pBox, 0);
    EXPECT_EQ(profile().m_nTokens, 150);
    EXPECT_TRUE(shop()->getStock(0).isEmpty());
    EXPECT_TRUE(profile().m_Inventory[0].isEmpty()); // drunk, not kept
    EXPECT_GT(hero().m_nSkillPoints, 0);

    // The name is in lower case here and must still be recognised.
    offer(shop(), makeItem(3, "elixir of humility", 60));
    drag(shop()->getSlotWidget(0), shop()->getSlotPoint(9));
    pBox = select();
    ASSERT_NE(pBox, nullptr);
    EXPECT_STREQ(pBox->getLine(0)->getText(), "Reset hero's level to zero?");
    answer(pBox, 0);
    EXPECT_EQ(profile().m_nTokens, 90);
    EXPECT_EQ(hero().m_nLevel, 0);
}

TEST_F(FormTradeShopTest, StoreProductsArePostedAndGrantedByTheStoresAnswer)
{
    auto* pMerchant = shop(Game::FORM_IAP_SHOP);
    m_pHarness->showForm(Game::FORM_IAP_SHOP);
    ASSERT_STREQ(pMerchant->getStock(0).m_strName.getText(), "General Red Pack");
    EXPECT_STREQ(pMerchant->getPrice(0)->getText(), "IAP");
    // No token at all: the product's price counts as 1 and is refused.
    drag(pMerchant->getSlotWidget(0), pMerchant->getSlotPoint(9));
    DialogMenuBox* pBox = info();
    ASSERT_NE(pBox, nullptr);
    answer(pBox, 0);
    EXPECT_FALSE(posted("org.ravelmoor.Ravelmoor.general1"));

    // Decline and cancel reach the game as the same null answer and differ only in the trace. The
    // approval must come last, since it fills m_Storage[0], which the refused cases expect to be
    // empty.
    struct Case {
        const char* pPolicy;
        bool bApprove;
    } cases[] = {{"decline", false}, {"cancel", false}, {"approve", true}};
    // One token is just enough to pass the price check of 1; it is still there once the purchase
    // has been posted.
    profile().m_nTokens = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pPolicy);
        drag(pMerchant->getSlotWidget(0), pMerchant->getSlotPoint(9));
        ASSERT_NE(waitForBox(Game::DIALOG_MENU_WAIT_IAP), nullptr);
        EXPECT_TRUE(posted("org.ravelmoor.Ravelmoor.general1"));
        EXPECT_EQ(profile().m_nTokens, 1);
        // The store's answer, as the shell hands it over: the product, or nothing when refused.
        game().onIAPTransaction(c.bApprove ? "org.ravelmoor.Ravelmoor.general1" : nullptr);
        m_pHarness->frames(3);
        if (c.bApprove) {
            DialogMenuBox* pThanks = info();
            ASSERT_NE(pThanks, nullptr);
            EXPECT_STREQ(pThanks->getLine(0)->getText(), "Item(s) added to Stronghold.");
            answer(pThanks, 0);
        }
        EXPECT_FALSE(pMerchant->getStock(0).isEmpty()); // stays in the shop
        EXPECT_EQ(pMerchant->getSlotWidget(0)->getRect().m_nX, pMerchant->getSlotPoint(0).m_nX);
        // The storage is filled exactly when the store approved.
        EXPECT_EQ(profile().m_Storage[0].isEmpty(), !c.bApprove);
    }
    // The granted set is in the stronghold.
    m_pHarness->showForm(Game::FORM_STRONGHOLD);
    EXPECT_TRUE(static_cast<FormStronghold*>(game().getForm(Game::FORM_STRONGHOLD))->getSlotWidget(0)->isVisible());
}

TEST_F(FormTradeShopTest, TokenPacksAreRefusedAboveTheNetWorth)
{
    auto* pMerchant = shop(Game::FORM_IAP_SHOP);
    m_pHarness->showForm(Game::FORM_IAP_SHOP);
    // Three taps lead from page 0 to page 3, whose first record is 4 * 3 = 12.
    tapOn(pMerchant->getNext());
    tapOn(pMerchant->getNext());
    tapOn(pMerchant->getNext());
    ASSERT_EQ(pMerchant->getPage(), 3);
    ASSERT_STREQ(pMerchant->getStock(12).m_strName.getText(), "Token Pack Silver");
    profile().m_nTokens = 100000;
    ASSERT_GT(profile().calcNetWorth(), FormTradeShop::MAX_NET_WORTH);
    // Only commands added after this point are searched, so the check covers this drag alone.
    const size_t nCommands = m_pHarness->commands().size();
    drag(pMerchant->getSlotWidget(0), pMerchant->getSlotPoint(9));
    DialogMenuBox* pBox = info();
    ASSERT_NE(pBox, nullptr);
    EXPECT_STREQ(pBox->getLine(0)->getText(), "Can't purchase this item.");
    EXPECT_STREQ(pBox->getLine(1)->getText(), "Your networth is over 100K.");
    answer(pBox, 0);
    const auto& cmds = m_pHarness->commands();
    EXPECT_EQ(std::count(cmds.begin() + static_cast<long>(nCommands), cmds.end(), static_cast<int>(GLSystem::CMD_PURCHASE)), 0);
    // Wrapping one side in std::string compares the text rather than two pointers.
    EXPECT_EQ(FormTradeShop::productSuffix(pMerchant->getStock(12)), std::string("token1"));
    DataArtifact bad;
    bad.set(3, "Odd Pack", 1, -2, 15);
    bad.addEffect(4022, DataArtifact::TARGET_NONE, 9);
    EXPECT_EQ(FormTradeShop::productSuffix(bad), nullptr); // outside the table: nothing to post
}

// Each maker always offers a good that must be turned down, so generation can only end through its
// own limits. In the first case the value of 50 is below the maximum of 80 at reputation 0, which
// leaves the users as the reason; in the second the limited good's 5000 is far above it.
TEST_F(FormTradeShopTest, GenerationEndsOnAnItemMakerThatNeverOffersAnAcceptableGood)
{
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    struct Case {
        const char* pName;
        int nUsers;
        bool bLimited;
        int nValue;
    } cases[] = {{"goods only the mage may use", 4, false, 50},
                 {"limited goods always above the maximum", 15, true, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        int nCalls = 0;
        // The maker captures nCalls and c by reference, so it must not be called after its round
        // of the loop; the next round sets its own before generating.
        shop()->setItemMaker([&](DataArtifact& item, int, int, int, const int*, const int*, bool& bLimited, int nSlot) {
            ++nCalls;
            // A negative slot means the maker may choose, so it takes 0.
            item.set(nSlot < 0 ? 0 : nSlot, "Unwanted", 1, c.nValue, c.nUsers);
            bLimited = c.bLimited;
            return true;
        });
        shop()->generateShopItems();
        // Without this, a maker that was never called would also pass the upper bound and leave
        // the stock empty.
        EXPECT_GT(nCalls, 0);
        // Each of the 20 records may use up its redraws plus its attempts, once for the first run
        // and once per restart. The added 1 lets the count reach that limit exactly.
        EXPECT_LT(nCalls, 20 * (FormTradeShop::MAX_REDRAWS + FormTradeShop::MAX_ATTEMPTS * (FormTradeShop::MAX_RESTARTS + 1)) + 1);
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(shop()->getStock(i).isEmpty()) << "record " << i;
    }
}

TEST_F(FormTradeShopTest, BackPutsADraggedItemBackFirst)
{
    profile().m_Inventory[0].copy(makeItem(1, "Sword"));
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    BXUIDragDrop* pWidget = shop()->getSlotWidget(9);
    const BXRect r = pWidget->getRect();
    // Touches arrive in the turned screen's coordinates: first 319 - y, then x. The 20 pixels put
    // the finger inside the widget.
    InterfaceCPP::mouseDown(319 - (r.m_nY + 20), r.m_nX + 20);
    // The current point comes first, here (100, 250), then the previous one, which is where the
    // finger went down.
    const int touches[4] = {319 - 250, 100, 319 - (r.m_nY + 20), r.m_nX + 20};
    InterfaceCPP::mouseDrag(touches, 1);
    ASSERT_TRUE(pWidget->isDragging());
    // Back is sent while the finger is still down and the item in mid-drag; the item must return
    // to slot 9 and stay in the inventory.
    shop()->onEvent(0, shop()->getBack(), 0);
    EXPECT_EQ(pWidget->getRect().m_nX, shop()->getSlotPoint(9).m_nX);
    EXPECT_EQ(pWidget->getRect().m_nY, shop()->getSlotPoint(9).m_nY);
    EXPECT_STREQ(profile().m_Inventory[0].m_strName.getText(), "Sword");
}

} // namespace

namespace {

TEST_F(FormTradeShopTest, AVisitIsCountedAndAutoRestockDrawsANewStockOnEachShow)
{
    // The tracker counts the Trade Shop under 0 and the other two shops together under 1, hence +
    // 1 and + 2 after one visit to each.
    const int nShop = profile().m_Tracker.getTotal(0);
    const int nOther = profile().m_Tracker.getTotal(1);
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    m_pHarness->showForm(Game::FORM_ELF_HUT);
    m_pHarness->showForm(Game::FORM_IAP_SHOP);
    EXPECT_EQ(profile().m_Tracker.getTotal(0), nShop + 1);
    EXPECT_EQ(profile().m_Tracker.getTotal(1), nOther + 2);

    // Joins all twenty names into one string for comparison. The separator keeps an empty record
    // visible and stops neighbouring names from running together.
    const auto names = [&] {
        std::string all;
        for (int i = 0; i < 20; ++i)
            all += std::string(shop()->getStock(i).m_strName.getText()) + "|";
        return all;
    };
    const std::string first = names();
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    EXPECT_EQ(names(), first); // no restock without the secret
    profile().m_nGoodies[FormTradeShop::GOODIE_AUTO_RESTOCK] = 2;
    // Another form is shown in between, so that the Trade Shop is really entered again, which is
    // when the restock happens.
    m_pHarness->showForm(Game::FORM_ELF_HUT);
    m_pHarness->showForm(Game::FORM_TRADE_SHOP);
    EXPECT_NE(names(), first);
}

} // namespace
