// FormTradeShop: stock generation by reputation, pages and layouts, prices, the buy, sell and
// discard questions, the elixirs and the store purchases.
#include "screens/FormTradeShop.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIDragDrop.h"
#include "BXUIImage.h"
#include "BXUIMultiImage.h"
#include "BXUIText.h"
#include "GLSystem.h"
#include "Game.h"
#include "model/Data.h"
#include "model/DataArtifactSystemRandom.h"
#include "model/Res.h"
#include "screens/DialogMenuInfo.h"
#include "screens/DialogMenuSelect.h"
#include "screens/DialogMenuWaitIAP.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <strings.h>

namespace {

// Stocks a shop with goods, shows them four to a page and carries out buying, selling and
// discarding. generateShopItems fills m_shopItems, setInventoryPage points the four shop slots at
// one page of it, and adjustUIs brings the widgets into line with the profile. A trade takes two
// passes through doTransfer: the first asks a question, and the dialog's answer comes back through
// onEvent, which starts the second. Between the two, m_nTransferFromIdx and m_nTransferToIdx hold
// the move, so they must stay unchanged while a dialog is open.
enum { TRADE_SHOP_BUTTON_BACK = 100, TRADE_SHOP_BUTTON_PREV, TRADE_SHOP_BUTTON_NEXT };

constexpr int SHOP_POINTS_ONE_PAGE[4][2] = {{51, 116}, {119, 116}, {51, 203}, {119, 203}};
// Used when there are several pages and the page controls are visible: the upper row sits 5 pixels
// higher and the lower one 20.
constexpr int SHOP_POINTS_PAGES[4][2] = {{51, 111}, {119, 111}, {51, 183}, {119, 183}};

// One row per reputation from 0 to 10, one column per rank, as shares of 128. At reputation 0 rank
// 0 has 116 of 128 and rank 1 the other 12; at 10 only the two highest ranks are left.
constexpr int RANK_WEIGHTS[11][DataArtifact::RANK_COUNT] = {
    {116, 12, 0, 0, 0, 0}, {119, 9, 0, 0, 0, 0},  {113, 7, 8, 0, 0, 0},    {107, 5, 16, 0, 0, 0},
    {93, 3, 24, 8, 0, 0},  {78, 2, 32, 16, 0, 0}, {56, 0, 40, 24, 8, 0},   {32, 0, 48, 32, 16, 0},
    {0, 0, 56, 40, 24, 8}, {0, 0, 0, 80, 32, 16}, {0, 0, 0, 0, 104, 24}};
// Laid out like the rank table, with one column per quality. Weight moves to the right as
// reputation grows.
constexpr int QUALITY_WEIGHTS[11][DataArtifact::QUALITY_COUNT] = {
    {24, 104, 0, 0, 0, 0, 0}, {20, 100, 8, 0, 0, 0, 0},  {16, 96, 16, 0, 0, 0, 0},  {12, 84, 24, 8, 0, 0, 0},
    {8, 72, 32, 16, 0, 0, 0}, {4, 52, 40, 24, 8, 0, 0},  {0, 32, 48, 32, 16, 0, 0},
    // Reputation 7: Regular takes the 8 that make the row whole; without them one draw in 16 fell
    // past the last weight.
    {0, 8, 48, 40, 24, 8, 0},
    {0, 0, 32, 48, 32, 16, 0}, {0, 0, 0, 56, 40, 24, 8}, {0, 0, 0, 0, 80, 32, 16}};
// Indexed by reputation. createRandomItem applies it to limited goods and also keeps its minimum
// price at or below half of it.
constexpr int MAXIMUM_PRICES[11] = {80, 100, 150, 200, 400, 800, 1000000, 1000000, 1000000, 1000000, 1000000};

// Checks both tables at compile time. A weight left out of a row counts as 0 in C++ without any
// complaint, so this sum is what would reveal it.
constexpr bool sumsTo128()
{
    for (const auto& row : RANK_WEIGHTS) {
        int n = 0;
        for (int w : row)
            n += w;
        if (n != 128)
            return false;
    }
    for (const auto& row : QUALITY_WEIGHTS) {
        int n = 0;
        for (int w : row)
            n += w;
        if (n != 128)
            return false;
    }
    return true;
}
static_assert(sumsTo128(), "every weight row adds up to 128");

// The position is the effect value that productSuffix looks up, so the order must not change.
constexpr const char* SET_PRODUCTS[8] = {"general1", "general2", "general3", "general4",
                                         "didora1",  "didora2",  "didora3",  "didora4"};

// Takes a long long so that callers can add or subtract before the range is cut: 5 - 8 becomes 0,
// and INT_MAX + 10 stays at INT_MAX instead of overflowing.
int clampTokens(long long n)
{
    return static_cast<int>(std::clamp<long long>(n, 0, INT_MAX));
}

} // namespace

FormTradeShop::FormTradeShop(const BXRect& rect, int nType)
    : ItemSlotsForm(rect, ItemSlots::Block::SHOP, SHOP_SLOTS, -1, 1), m_nType(nType)
{
    // createRandomItem gets its goods through this callable, so another source can be put in its
    // place. The default calls createItem with a fresh random source and passes a null profile
    // while there is no game data.
    m_fnMakeItem = [](DataArtifact& item, int nEnhancements, int nShop, int nTier, const int* pRanks,
                      const int* pQualities, bool& bLimited, int nSlot) {
        DataArtifactSystemRandom random;
        const DataProfile* pProfile = game().m_pData != nullptr ? &game().m_pData->m_Profile : nullptr;
        return item.createItem(nEnhancements, nShop, nTier, pRanks, pQualities, bLimited, nSlot, pProfile, random);
    };
}

FormTradeShop::~FormTradeShop()
{
    removeAllShopItems();
}

// Reputation is clamped, so -3 reads row 0 and 14 reads row 10. The pointer leads into a constant
// table and stays valid.
const int* FormTradeShop::rankWeights(int nReputation)
{
    return RANK_WEIGHTS[std::clamp(nReputation, 0, 10)];
}

const int* FormTradeShop::qualityWeights(int nReputation)
{
    return QUALITY_WEIGHTS[std::clamp(nReputation, 0, 10)];
}

int FormTradeShop::maximumPrice(int nReputation)
{
    return MAXIMUM_PRICES[std::clamp(nReputation, 0, 10)];
}

// Only the value 2 counts as having the goodie; any other value, or no game data, gives false.
bool FormTradeShop::goodie(int nIndex) const
{
    return game().m_pData != nullptr && game().m_pData->m_Profile.m_nGoodies[nIndex] == 2;
}

// Decides how many pages the elf hut has and whether goods the warrior cannot use may be stocked.
bool FormTradeShop::mageJoined() const
{
    return game().m_pData != nullptr && game().m_pData->m_Profile.isMageHeroUnlocked();
}

// Builds the widgets, then the first stock. The slot points must be set before the price tags,
// which are placed from them, and hero and slots are bound before generateShopItems runs.
void FormTradeShop::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    loadFonts();
    m_pUIBkg = createFrame();
    // The shop type, held to 0 to 2, selects one of three neighbouring rectangles, 197 to 199.
    m_pUIBkg->add(27, 30, &res.getRect(197 + std::clamp(m_nType, 0, 2)));
    m_pUIBkg->add(27, 99, &res.getRect(201));
    addOwnedPanels(m_pUIBkg);
    m_pUIBkg->add(232, 252, &res.getRect(156));

    setOwnedPoints();
    for (int s = 0; s < SHOP_SLOTS; ++s)
        m_ptSlots[s].set(SHOP_POINTS_ONE_PAGE[s][0], SHOP_POINTS_ONE_PAGE[s][1]);
    const BXRect& cell = res.getRect(204);
    const BXRect& tag = res.getRect(203);
    for (int s = 0; s < SHOP_SLOTS; ++s) {
        const int x = m_ptSlots[s].m_nX;
        const int y = m_ptSlots[s].m_nY;
        // Centres the tag under its cell and lets it overlap the cell's last pixel row.
        // initDropPos repeats this formula when the layout changes.
        m_pUIPriceTags[s] = new BXUIImage(this, x + (cell.m_nWidth - tag.m_nWidth) / 2, y + cell.m_nHeight - 1, pMenu, &tag);
        m_pUIPrices[s] = new BXUIText(this, x + cell.m_nWidth / 2, y + cell.m_nHeight - 1, "", 0x000000, m_pFontTitle,
                                      BXGraphics::ALIGN_CENTER);
    }
    createSlotWidgets();

    m_pUITokens = new BXUIText(this, 339, 261, "0", 0xC3DBEC, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    // The two texts of blanks show nothing but give the area around the token number a surface for
    // the tooltip that adjustUIs copies to them.
    m_pUITokensArea1 = new BXUIText(this, 242, 254, "              ", 0xC3DBEC, m_pFontTitle, BXGraphics::ALIGN_LEFT);
    m_pUITokensArea2 = new BXUIText(this, 251, 269, "           ", 0xC3DBEC, m_pFontTitle, BXGraphics::ALIGN_LEFT);
    createBackButton(TRADE_SHOP_BUTTON_BACK);
    createPageButtons("1/1", TRADE_SHOP_BUTTON_PREV, TRADE_SHOP_BUTTON_NEXT);

    if (game().m_pData != nullptr) {
        m_pHero = &game().m_pData->m_Profile.getActiveHero();
        m_Slots.bind(game().m_pData->m_Profile);
    }
    generateShopItems();
}

void FormTradeShop::onShow()
{
    setFocus(nullptr);
    if (game().m_pData == nullptr)
        return;
    DataProfile& profile = game().m_pData->m_Profile;
    profile.m_Tracker.track(m_nType == TYPE_TRADE_SHOP ? 0 : 1);
    // With this goodie the stock is drawn anew at every showing; otherwise the goods made earlier
    // stay. The hero is fetched first because generateShopItems does so only when m_pHero is null,
    // and would otherwise go by the former hero's reputation.
    if (goodie(GOODIE_AUTO_RESTOCK)) {
        m_pHero = &profile.getActiveHero();
        generateShopItems();
    }
    adjustUIs();
}

void FormTradeShop::onLoadResources()
{
    ItemSlotsForm::onLoadResources();
    game().playNewMusic(2);
}

void FormTradeShop::onUnloadResources()
{
    if (game().getZvon() != nullptr)
        game().playNewMusic(4);
}

int FormTradeShop::calcPrice(int nValue) const
{
    // The discount applies in the trade shop only and rounds down: 25 gives 225 / 10 = 22. A value
    // of 1 would give 0, which the lower bound lifts back to 1. 9LL keeps the product from
    // overflowing an int.
    if (m_nType == TYPE_TRADE_SHOP && goodie(GOODIE_DISCOUNT))
        return std::max(1, static_cast<int>(9LL * nValue / 10));
    return std::max(1, nValue);
}

// The page counts match what generateShopItems makes: 4 + 16 goods fill 5 pages in the trade shop,
// 4 + 4 + 16 fill 6 in the elf hut. Goods beyond the count exist in the stock but cannot be paged
// to.
void FormTradeShop::recalcInventoryPageAndSetToDefault()
{
    switch (m_nType) {
    case TYPE_TRADE_SHOP: m_nPageCount = goodie(GOODIE_IMPERIAL_ACCESS) ? 5 : 1; break;
    case TYPE_ELF_HUT: m_nPageCount = !mageJoined() ? 1 : goodie(GOODIE_IMPERIAL_ACCESS) ? 6 : 2; break;
    default: m_nPageCount = 4; break;
    }
    // -1 means that no page has been chosen yet; the elf hut then opens on its second page if it
    // has one. Otherwise the current page is kept, or cut to the last: page 5 with two pages left
    // becomes 1.
    if (m_nPage == -1)
        setInventoryPage(m_nType == TYPE_ELF_HUT && m_nPageCount > 1 ? 1 : 0);
    else if (m_nPage >= m_nPageCount)
        setInventoryPage(m_nPageCount - 1);
    else
        setInventoryPage(m_nPage);
}

// The slots receive pointers into m_shopItems, not copies, so taking a good from a slot changes
// the stock itself. Page 2 shows goods 8 to 11. Widgets are untouched until adjustUIs runs.
void FormTradeShop::setInventoryPage(int nPage)
{
    BX_ASSERT(nPage >= 0 && SHOP_SLOTS * nPage + SHOP_SLOTS <= STOCK_COUNT);
    m_nPage = nPage;
    for (int s = 0; s < SHOP_SLOTS; ++s)
        m_Slots.m_pItems[s] = &m_shopItems[SHOP_SLOTS * nPage + s];
}

void FormTradeShop::removeAllShopItems()
{
    for (DataArtifact& item : m_shopItems)
        item.reset();
}

// Replaces the stock while keeping the page if it still exists. The merchant is served before the
// check for game data because its goods depend on neither profile nor hero.
void FormTradeShop::generateShopItems()
{
    recalcInventoryPageAndSetToDefault();
    if (m_nType == TYPE_MERCHANT) {
        generateShopItemsForMerchant();
        return;
    }
    if (game().m_pData == nullptr)
        return;
    const DataProfile& profile = game().m_pData->m_Profile;
    if (m_pHero == nullptr)
        m_pHero = &game().m_pData->m_Profile.getActiveHero();
    const int r = m_pHero->getReputation();
    const int* pRanks = rankWeights(r);
    const int* pQualities = qualityWeights(r);
    const int nMax = maximumPrice(r);
    // The first page has no minimum price and uses tier 0.
    for (int i = 0; i < 4; ++i)
        createRandomItem(i, 0, 0, nMax, pRanks, pQualities, -1);
    int nFirst = 4;
    if (m_nType == TYPE_ELF_HUT) {
        // The elf hut's second page is of tier 1; createRandomItem leaves it as it is until the
        // mage has joined.
        for (int i = 4; i < 8; ++i)
            createRandomItem(i, 1, 0, nMax, pRanks, pQualities, -1);
        nFirst = 8;
    }
    // Each of the last four pages passes one kind to the item source, in this order of pages.
    static constexpr int ROW_KINDS[4] = {1, 0, 2, 3};
    // Minimum price by position on the page. At reputation 4 with 1000 tokens these are 100, 200,
    // 400 and 500; the maximum is 400 there, so createRandomItem lowers the last two to 200.
    const int nMinimums[4] = {r * 25, r * 50, r * 100, std::max(100, profile.m_nTokens / 2)};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            createRandomItem(nFirst + 4 * row + k, 1, nMinimums[k], nMax, pRanks, pQualities, ROW_KINDS[row]);
}

void FormTradeShop::generateShopItemsForMerchant()
{
    // Good i goes to stock index i, so IAP_COUNT must not exceed the size of the stock.
    for (int i = 0; i < DataProfile::IAP_COUNT; ++i)
        m_shopItems[i].createIAPItem(i);
}

// Draws goods until a usable one reaches the minimum price, and after MAX_ATTEMPTS settles for the
// dearest cheaper one. The result is copied to m_shopItems[nIndex] only at the end.
void FormTradeShop::createRandomItem(int nIndex, int nTier, int nMinimum, int nMaximum, const int* pRankWeights,
                                     const int* pQualityWeights, int nSlot)
{
    BX_ASSERT(nIndex >= 0 && nIndex < STOCK_COUNT);
    // Keeps the minimum at or below half the maximum, so that some price range remains. 2LL avoids
    // overflow when doubling.
    if (2LL * nMinimum > nMaximum)
        nMinimum = nMaximum / 2;
    m_nMinimumAsked[nIndex] = nMinimum;
    const bool bMage = mageJoined();
    // Leaves the stock entry unchanged, though the minimum has already been noted.
    if (m_nType == TYPE_ELF_HUT && nTier == 1 && !bMage)
        return;
    // The redraws of goods the warrior cannot use and the fresh starts after a limited good
    // above the maximum are capped: a shop whose goods never fit its window or its hero would
    // otherwise draw for ever. Past a cap such a good only counts as an attempt.
    int nRedraws = 0;
    // Both counters stand outside the loop, so a fresh start does not renew them; the attempts and
    // the candidate do begin again.
    int nRestarts = 0;
    DataArtifact item;
    DataArtifact candidate;
    for (;;) {
        candidate.reset();
        int nAttempts = 0;
        const DataArtifact* pTaken = nullptr;
        bool bTakenLimited = false;
        while (pTaken == nullptr) {
            const int nRoll = BXSystem::m_pInstance->randBit(15);
            // Rolls 0 to 7 give no enhancement, 8 to 12 one, 13 and 14 two, and anything higher
            // three.
            const int nEnhancements = nRoll < 8 ? 0 : nRoll < 13 ? 1 : nRoll < 15 ? 2 : 3;
            bool bLimited = false;
            item.reset();
            const bool bMade = m_fnMakeItem(item, nEnhancements, m_nType, nTier, pRankWeights, pQualityWeights, bLimited, nSlot);
            // Bit 0 of m_nUsers marks goods the warrior can use. Once the mage has joined, that
            // bit no longer matters.
            const bool bUsable = bMade && !item.isEmpty() && (bMage || (item.m_nUsers & 1) != 0);
            // Goes back to the inner loop without counting an attempt, so goods for the absent
            // mage do not use up the search until MAX_REDRAWS is reached.
            if (bMade && !item.isEmpty() && !bUsable && nRedraws < MAX_REDRAWS) {
                nRedraws++;
                continue;
            }
            // The maximum binds limited goods only; an ordinary good that reaches the minimum is
            // taken whatever it costs.
            const bool bOverMaximum = bLimited && item.m_nValue > nMaximum;
            // While restarts remain, a limited good above the maximum is accepted here just to
            // trigger the fresh start below. Once they are spent it fails this test and counts as
            // an attempt, which is what ends the loop.
            if (bUsable && item.m_nValue >= nMinimum && (!bOverMaximum || nRestarts < MAX_RESTARTS)) {
                pTaken = &item;
                bTakenLimited = bLimited;
                break;
            }
            // Only goods below the minimum get this far, and the dearest of them is kept. With a
            // minimum of 100, draws of 40, 70 and 60 leave 70.
            if (bUsable && !bOverMaximum && (candidate.isEmpty() || candidate.m_nValue < item.m_nValue))
                candidate.copy(item);
            // If no draw was fit to be a candidate, it is still empty, and the stock entry becomes
            // empty too; adjustUIs then hides its price.
            if (++nAttempts >= MAX_ATTEMPTS) {
                // A candidate is cheaper than the minimum, so never above the maximum.
                pTaken = &candidate;
                bTakenLimited = false;
            }
        }
        // Drops the good together with the attempts and the candidate gathered so far and starts
        // over.
        if (bTakenLimited && pTaken->m_nValue > nMaximum) {
            nRestarts++;
            continue;
        }
        m_shopItems[nIndex].copy(*pTaken);
        return;
    }
}

// Sets the drop points for the one-page or the paged layout. With bMoveWidgets the item, tag and
// price widgets follow; without it only m_ptSlots changes, and the two would disagree until the
// widgets are moved.
void FormTradeShop::initDropPos(bool bSeveralPages, bool bMoveWidgets)
{
    const Res& res = *game().m_pRes;
    const BXRect& cell = res.getRect(204);
    const BXRect& tag = res.getRect(203);
    for (int s = 0; s < SHOP_SLOTS; ++s) {
        const auto& p = bSeveralPages ? SHOP_POINTS_PAGES[s] : SHOP_POINTS_ONE_PAGE[s];
        m_ptSlots[s].set(p[0], p[1]);
        if (!bMoveWidgets)
            continue;
        m_pUIItems[s]->setXY(p[0], p[1]);
        const BXRect& r = m_pUIPriceTags[s]->getRect();
        m_pUIPriceTags[s]->setRect(BXRect(p[0] + (cell.m_nWidth - tag.m_nWidth) / 2, p[1] + cell.m_nHeight - 1, r.m_nWidth,
                                          r.m_nHeight));
        m_pUIPrices[s]->setXY(p[0] + cell.m_nWidth / 2, p[1] + cell.m_nHeight - 1);
    }
}

// Refreshes the whole form from the profile and does nothing before onInit or without game data.
// Hero and slots are bound again each time, since the active hero may have changed.
void FormTradeShop::adjustUIs()
{
    if (!isInitialised() || game().m_pData == nullptr)
        return;
    DataProfile& profile = game().m_pData->m_Profile;
    m_pHero = &profile.getActiveHero();
    m_Slots.bind(profile);
    if (m_nPage < 0)
        recalcInventoryPageAndSetToDefault();
    // Runs even if the page is the same, so that the shop slots point at the stock once the slots
    // have been bound to the profile.
    setInventoryPage(m_nPage);
    initDropPos(m_nPageCount > 1, true);
    for (int s = 0; s < SHOP_SLOTS; ++s) {
        const DataArtifact& item = *m_Slots.m_pItems[s];
        m_pUIPriceTags[s]->setVisible(!item.isEmpty());
        m_pUIPrices[s]->setVisible(!item.isEmpty());
        // Values below -1 mark goods sold through the store, which have no token price to show.
        if (item.m_nValue < -1)
            m_pUIPrices[s]->setText("IAP");
        else
            m_pUIPrices[s]->setText(calcPrice(item.m_nValue));
    }
    showSlots(profile, true);
    const bool bPages = m_nPageCount > 1;
    m_pUIPage->setVisible(bPages);
    m_pBtnPrev->setVisible(bPages);
    m_pBtnNext->setVisible(bPages);
    if (bPages)
        showPages();
    m_pUITokens->setText(profile.m_nTokens);
    // The tooltip must be set on the number before the two blank areas copy it.
    ItemSlots::setTokenToolTip(m_pUITokens, profile.m_nTokens, m_pFontTitle, m_pFontText);
    m_pUITokensArea1->copyToolTip(*m_pUITokens);
    m_pUITokensArea2->copyToolTip(*m_pUITokens);
}

// Maps the type and value of a good's first effect to the last part of its store product name.
// Null means the good is no store product, and doTransfer then offers it for tokens unless its
// value is below -1.
const char* FormTradeShop::productSuffix(const DataArtifact& item)
{
    const int nCode = item.m_nEffectTypes[0];
    const int nValue = item.m_nEffectValues[0];
    switch (nCode) {
    case 4022: return nValue >= 0 && nValue < 8 ? SET_PRODUCTS[nValue] : nullptr;
    case 3523: return "imperialseal";
    case 3524: return "angelstatue";
    case 3525: return "goldengoose";
    case 3526: return "bookofwar";
    case 4023:
        switch (nValue) {
        case 12: return "token1";
        case 13: return "token2";
        case 14: return "token3";
        default: return "token4";
        }
    default: return nullptr;
    }
}

void FormTradeShop::returnDragged()
{
    // The index is checked because a dialog can be answered when no transfer is set.
    if (m_nTransferFromIdx >= 0 && m_nTransferFromIdx < SLOT_COUNT && m_pUIItems[m_nTransferFromIdx] != nullptr)
        m_pUIItems[m_nTransferFromIdx]->returnToBase();
}

// Shows a notice whose TAG_RETURN makes onEvent send the dragged good back to its slot. The texts
// are set before the dialog is shown.
void FormTradeShop::askInfo(const char* pTitle, const char* pLine1, const char* pLine2)
{
    auto* pInfo = static_cast<DialogMenuInfo*>(game().getForm(Game::DIALOG_MENU_INFO));
    pInfo->loadResources();
    pInfo->setInfo(pTitle, pLine1, pLine2, TAG_RETURN);
    game().showDialog(pInfo);
}

// Asks a yes or no question. Nothing is changed here: nTag tells onEvent which action to run if
// the answer is yes.
void FormTradeShop::askSelect(const char* pTitle, const char* pLine1, const char* pLine2, const char* pYes, int nTag)
{
    auto* pSelect = static_cast<DialogMenuSelect*>(game().getForm(Game::DIALOG_MENU_SELECT));
    pSelect->loadResources();
    pSelect->setSelection(pTitle, pLine1, pLine2, pYes, "Cancel", nTag);
    game().showDialog(pSelect);
}

// Hands a good over to the store. No tokens are taken and nothing is moved here; the wait dialog's
// TAG_RETURN puts the dragged good back.
void FormTradeShop::postPurchase(const DataArtifact& item)
{
    const char* pSuffix = productSuffix(item);
    // The net worth limit applies to effect 4023, the token packs, and not to other store goods.
    if (item.m_nEffectTypes[0] == 4023 && game().m_pData->m_Profile.calcNetWorth() > MAX_NET_WORTH) {
        askInfo(item.m_strName.getText(), "Can't purchase this item.", "Your networth is over 100K.");
        return;
    }
    // Reached by a good whose value is below -1 but whose effect has no product name: it just goes
    // back to its slot.
    if (pSuffix == nullptr) {
        returnDragged();
        return;
    }
    char product[128];
    std::snprintf(product, sizeof product, "%s.%s", Game::BUNDLE_IDENTIFIER, pSuffix);
    static_cast<GLSystem*>(BXSystem::m_pInstance)->purchaseIAP(product);
    auto* pWait = static_cast<DialogMenuWaitIAP*>(game().getForm(Game::DIALOG_MENU_WAIT_IAP));
    pWait->loadResources();
    pWait->setInfo(item.m_strName.getText(), TAG_RETURN);
    game().showDialog(pWait);
}

// Performs the move from one slot to another. With bAsk, buying and selling only put a question
// and return; called again without it, the same branch pays and moves. A move between the hero's
// own slots needs no question and is done at once.
void FormTradeShop::doTransfer(bool bAsk)
{
    BX_ASSERT(m_nTransferFromIdx != m_nTransferToIdx);
    const int a = m_nTransferFromIdx;
    const int b = m_nTransferToIdx;
    DataProfile& profile = game().m_pData->m_Profile;
    DataArtifact& from = *m_Slots.m_pItems[a];
    const char* pName = from.m_strName.getText();
    char line[64];
    if (m_Slots.isBlock(a)) {
        // Worked out afresh in both passes, so the price asked and the price paid agree as long as
        // good and goodies are unchanged.
        const int p = calcPrice(from.m_nValue);
        if (bAsk) {
            if (p > profile.m_nTokens)
                askInfo(pName, "Not enough tokens", "to purchase this item.");
            else if (strcasecmp(pName, "Elixir of Forgetfulness") == 0)
                askSelect(pName, "Return all skill points to hero?", "(Hero may lose few levels)", "Reset Hero's Skills",
                          TAG_RESET_SKILLS);
            else if (strcasecmp(pName, "Elixir of Humility") == 0)
                askSelect(pName, "Reset hero's level to zero?", "(warning: permanent loss)", "Reset Hero's Level",
                          TAG_RESET_LEVEL);
            else if (productSuffix(from) != nullptr || from.m_nValue < -1)
                postPurchase(from);
            else {
                std::snprintf(line, sizeof line, "%d token(s)?", p);
                askSelect(pName, "Purchase item for", line, "Purchase", TAG_TRANSFER);
            }
            return;
        }
        profile.m_nTokens = clampTokens(static_cast<long long>(profile.m_nTokens) - p);
        m_Slots.placeInto(from, b, profile);
    } else if (m_Slots.isBlock(b)) {
        // Taken before the good leaves its slot below, because afterwards from no longer describes
        // it.
        const int nSell = from.calcSellValue(&profile);
        if (bAsk) {
            // -2 marks a store good and other negative values quest goods. Both are discarded
            // rather than sold, so the question names no price.
            if (from.m_nValue == -2)
                askSelect(pName, "Discard IAP item?", "(repurchasing is free)", "Discard", TAG_TRANSFER);
            else if (from.m_nValue < 0)
                askSelect(pName, "Discard quest item?", "(replay quest to get it back)", "Discard", TAG_TRANSFER);
            else {
                std::snprintf(line, sizeof line, "%d token(s)?", nSell);
                askSelect(pName, "Sell item for", line, "Sell", TAG_TRANSFER);
            }
            return;
        }
        profile.m_nTokens = clampTokens(static_cast<long long>(profile.m_nTokens) + nSell);
        m_Slots.moveOver(a, b);
    } else {
        m_Slots.moveOwned(a, b, profile);
    }
    // Reached only when something has moved; the passes that ask return earlier.
    finishTransfer();
}

// Pays for an elixir used straight from the shop and empties its stock entry, so it is consumed
// instead of being placed in the target slot. A source outside the shop block is neither charged
// nor emptied.
void FormTradeShop::payForSource()
{
    if (!m_Slots.isBlock(m_nTransferFromIdx))
        return;
    DataProfile& profile = game().m_pData->m_Profile;
    DataArtifact& from = *m_Slots.m_pItems[m_nTransferFromIdx];
    profile.m_nTokens = clampTokens(static_cast<long long>(profile.m_nTokens) - calcPrice(from.m_nValue));
    from.reset();
}

void FormTradeShop::resetHeroSkills()
{
    BX_ASSERT(m_nTransferFromIdx != m_nTransferToIdx);
    payForSource();
    DataArtifactSystemRandom random;
    // The index handed over must belong to m_pHero; adjustUIs keeps both on the active hero.
    m_pHero->resetSkills(game().m_pData->m_Profile.m_nActiveHero, random);
    finishTransfer();
}

// Works like resetHeroSkills, with payment first and the level reset in place of the skills.
void FormTradeShop::resetHeroLevel()
{
    BX_ASSERT(m_nTransferFromIdx != m_nTransferToIdx);
    payForSource();
    DataArtifactSystemRandom random;
    m_pHero->resetLevel(game().m_pData->m_Profile.m_nActiveHero, random);
    finishTransfer();
}

void FormTradeShop::onEvent(int nCode, BXObject* pSender, int nParam)
{
    switch (nCode) {
    case BXUIButton::EVENT_CLICK:
        if (pSender == m_pBtnBack) {
            // A good still being dragged is put back before the form is left, so that it does not
            // hang in mid-air at the next visit.
            for (BXUIDragDrop* pItem : m_pUIItems)
                if (pItem != nullptr && getFocus() == pItem && pItem->isDragging())
                    pItem->returnToBase();
            game().stopMusic(true);
            game().show(Game::FORM_WORLD_MAP, 2);
            game().playSound(SOUND_BACK);
            // pageAsked gives a negative number for senders that are not page buttons, and those
            // clicks are ignored.
            game().playSound(SOUND_SCREEN);
        } else if (const int nPage = pageAsked(pSender); nPage >= 0) {
            game().playSound(SOUND_CLICK);
            setInventoryPage(nPage);
            adjustUIs();
        }
        break;
    case Game::EVENT_DIALOG_RESULT: {
        BXDialog* pFrom = game().getResultDialog();
        // For these two dialogs nParam carries the tag itself. For the selection dialog below it
        // carries the answer, and the tag is read from the dialog.
        if (pFrom == game().getForm(Game::DIALOG_MENU_INFO) || pFrom == game().getForm(Game::DIALOG_MENU_WAIT_IAP)) {
            if (nParam == TAG_RETURN)
                returnDragged();
        } else if (pFrom == game().getForm(Game::DIALOG_MENU_SELECT)) {
            const int nTag = static_cast<DialogMenuBox*>(pFrom)->m_nTag;
            // 0 is the yes button. Any other answer, like an unknown tag, cancels the move and
            // returns the good.
            if (nParam != 0)
                returnDragged();
            else if (nTag == TAG_TRANSFER)
                doTransfer(false);
            else if (nTag == TAG_RESET_SKILLS)
                resetHeroSkills();
            else if (nTag == TAG_RESET_LEVEL)
                resetHeroLevel();
            else
                returnDragged();
        }
        break;
    }
    default:
        // Other events, dragging among them, are left to the base form.
        ItemSlotsForm::onEvent(nCode, pSender, nParam);
        break;
    }
}
