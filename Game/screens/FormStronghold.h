// The stronghold: one page of the profile's item storage (six slots), the active hero's five
// equipment slots and the six-slot inventory; items move by dragging and every move is saved at
// once. 8 storage pages, 16 with the stronghold upgrade. A button leads to the hero switch.
#pragma once

#include "screens/ItemSlotsForm.h"

class FormStronghold : public ItemSlotsForm {
public:
    static constexpr int SLOT_COUNT = 17;   // 0-5 storage, 6-10 equipment, 11-16 inventory
    static constexpr int STORAGE_SLOTS = 6;

    explicit FormStronghold(const BXRect& rect);

    void onInit() override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;

    // Points slots 0-5 at storage records 6 x page .. 6 x page + 5.
    void setStoragePage(int nPage);
    void initDropPos(bool bMoveWidgets);
    void adjustUIs() override;
    void doTransfer();

    BXUIButton* getSwitchHero() const { return m_pBtnSwitchHero; }

private:
    void onDropped() override { doTransfer(); }

    BXUIMultiImage* m_pUIBkg = nullptr;
    BXUIButton* m_pBtnSwitchHero = nullptr;
};
