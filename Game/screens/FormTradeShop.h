// A shop: the Trade Shop (type 0), the Elf Hut (1) or the shop of in-app purchases (2).
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormTradeShop : public BXForm {
public:
    FormTradeShop(const BXRect& rect, int nType);
    // Draws a new stock of items (the purchase shop keeps its own).
    void generateShopItems();
    // Refreshes the widgets from the profile.
    void adjustUIs();
    // Recounts the stock pages and keeps the page shown valid.
    void recalcInventoryPageAndSetToDefault();
    int getType() const;

    int m_nType; // 0 Trade Shop, 1 Elf Hut, 2 purchases
};
