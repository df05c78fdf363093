// A shop of the world map: the Trade Shop (type 0), the Elf Hut (1) or the IAP Merchant (2, the
// sixteen store products). Up to four goods of a stock page, the active hero's five equipment
// slots and the six-slot inventory; dragging a good onto an owned slot buys it, an owned item
// onto a good sells or discards it (both after a question), and moves between equipment and
// inventory need none. Every change is saved at once. The currency is the Imperial Tokens.
#pragma once

#include "model/DataArtifact.h"
#include "screens/ItemSlotsForm.h"

#include <functional>

class BXUIImage;

class FormTradeShop : public ItemSlotsForm {
public:
    enum { TYPE_TRADE_SHOP = 0, TYPE_ELF_HUT = 1, TYPE_MERCHANT = 2 };
    static constexpr int SLOT_COUNT = 15;   // 0-3 goods, 4-8 equipment, 9-14 inventory
    static constexpr int SHOP_SLOTS = 4;
    static constexpr int STOCK_COUNT = 24;  // four goods a page
    static constexpr int MAX_ATTEMPTS = 100; // counted draws before the best candidate is taken
    static constexpr int MAX_REDRAWS = 1000; // uncounted redraws of goods the warrior cannot use
    static constexpr int MAX_RESTARTS = 100; // fresh starts after a limited good above the maximum
    static constexpr long long MAX_NET_WORTH = 99999; // token packs are refused above it
    // Secrets of the Great Library this screen reads (state 2: unlocked and switched on).
    static constexpr int GOODIE_DISCOUNT = 5;
    static constexpr int GOODIE_IMPERIAL_ACCESS = 9;
    static constexpr int GOODIE_AUTO_RESTOCK = 11;
    // Dialog tags.
    enum { TAG_RETURN = 1, TAG_TRANSFER = 2, TAG_RESET_SKILLS = 3, TAG_RESET_LEVEL = 4 };

    // Makes one candidate good into item with nEnhancements enhancements; bLimited comes back
    // false for unique goods whose price the maximum does not bind. False: nothing can be made.
    using ItemMaker = std::function<bool(DataArtifact& item, int nEnhancements, int nShop, int nTier,
                                         const int* pRankWeights, const int* pQualityWeights, bool& bLimited, int nSlot)>;

    FormTradeShop(const BXRect& rect, int nType);
    ~FormTradeShop() override;

    void onInit() override;
    void onShow() override;
    void onLoadResources() override;
    void onUnloadResources() override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;

    // Draws a new stock of items (the IAP Merchant's is its sixteen products).
    void generateShopItems();
    // Refreshes the widgets, prices, drop targets and counters from the profile and the stock.
    void adjustUIs() override;
    // Recounts the stock pages and keeps the page shown valid.
    void recalcInventoryPageAndSetToDefault();
    void setInventoryPage(int nPage);
    void removeAllShopItems();
    // The shop price of a value: 9/10 with the Trade Shop's discount secret, never below 1.
    int calcPrice(int nValue) const;
    // Fills stock record nIndex with a random good priced between the two bounds where it can.
    void createRandomItem(int nIndex, int nTier, int nMinimum, int nMaximum, const int* pRankWeights,
                          const int* pQualityWeights, int nSlot);
    void generateShopItemsForMerchant();
    void initDropPos(bool bSeveralPages, bool bMoveWidgets);
    // With bAsk the question or message for the move; without, the move itself.
    void doTransfer(bool bAsk);
    void resetHeroSkills();
    void resetHeroLevel();
    int getType() const { return m_nType; }

    // The weights (in 128ths) and maximum price of reputation level 0..10.
    static const int* rankWeights(int nReputation);
    static const int* qualityWeights(int nReputation);
    static int maximumPrice(int nReputation);
    // The store product name of a purchasable good, or null (no product, or none in the table).
    static const char* productSuffix(const DataArtifact& item);

    // Tests replace the item maker to see generation end on goods it can never accept.
    void setItemMaker(ItemMaker maker) { m_fnMakeItem = std::move(maker); }
    DataArtifact& getStock(int nIndex) { return m_shopItems[nIndex]; }
    BXUIImage* getPriceTag(int nSlot) const { return m_pUIPriceTags[nSlot]; }
    BXUIText* getPrice(int nSlot) const { return m_pUIPrices[nSlot]; }
    BXUIText* getTokens() const { return m_pUITokens; }
    BXUIText* getTokensArea(int n) const { return n == 0 ? m_pUITokensArea1 : m_pUITokensArea2; }
    // The minimum prices the last generation asked of each good (tests read them).
    int getMinimumAsked(int nIndex) const { return m_nMinimumAsked[nIndex]; }

private:
    bool goodie(int nIndex) const;
    bool mageJoined() const;
    void returnDragged();
    void askInfo(const char* pTitle, const char* pLine1, const char* pLine2);
    void askSelect(const char* pTitle, const char* pLine1, const char* pLine2, const char* pYes, int nTag);
    // Posts the good's store purchase; false when nothing was posted.
    void postPurchase(const DataArtifact& item);
    void onDropped() override { doTransfer(true); }
    // Takes the good of a shop source: its price and its record.
    void payForSource();

    BXUIMultiImage* m_pUIBkg = nullptr;
    BXUIImage* m_pUIPriceTags[SHOP_SLOTS] = {};
    BXUIText* m_pUIPrices[SHOP_SLOTS] = {};
    BXUIText* m_pUITokensArea1 = nullptr;
    BXUIText* m_pUITokensArea2 = nullptr;
    BXUIText* m_pUITokens = nullptr;
    DataArtifact m_shopItems[STOCK_COUNT]; // the stock, owned
    int m_nMinimumAsked[STOCK_COUNT] = {};
    ItemMaker m_fnMakeItem;
    int m_nType; // 0 Trade Shop, 1 Elf Hut, 2 IAP Merchant; fixed at construction
};
