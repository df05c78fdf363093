// The stronghold: one page of the profile's item storage (six slots), the active hero's five
// equipment slots and the six-slot inventory; items move by dragging and every move is saved at
// once. 8 storage pages, 16 with the stronghold upgrade. A button leads to the hero switch.
#pragma once

#include "BXForm.h"
#include "BXPoint.h"
#include "screens/ItemSlots.h"

#include <vector>

class BXFont;
class BXUIButton;
class BXUIDragDrop;
class BXUIMultiImage;
class BXUIText;
class DataArtifact;
class DataHero;

class FormStronghold : public BXForm {
public:
    static constexpr int SLOT_COUNT = 17;   // 0-5 storage, 6-10 equipment, 11-16 inventory
    static constexpr int STORAGE_SLOTS = 6;

    explicit FormStronghold(const BXRect& rect);

    void onInit() override;
    void onLoadResources() override;
    void onShow() override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    // Points slots 0-5 at storage records 6 x page .. 6 x page + 5.
    void setStoragePage(int nPage);
    void initDropPos(bool bMoveWidgets);
    void adjustUIs();
    void doTransfer();

    int getPage() const { return m_nPage; }
    int getPageCount() const { return m_nPageCount; }
    BXUIDragDrop* getSlotWidget(int nSlot) const { return m_pUIItems[nSlot]; }
    const BXPoint& getSlotPoint(int nSlot) const { return m_ptSlots[nSlot]; }
    DataArtifact* getSlotItem(int nSlot) const { return m_Slots.m_pItems[nSlot]; }
    // The slots the item in nSlot may be dropped on now, as its widget was given them.
    std::vector<int> getDropTargets(int nSlot) const;
    const ItemSlots& getSlots() const { return m_Slots; }
    BXUIButton* getSwitchHero() const { return m_pBtnSwitchHero; }
    BXUIButton* getBack() const { return m_pBtnBack; }
    BXUIButton* getPrev() const { return m_pBtnPrev; }
    BXUIButton* getNext() const { return m_pBtnNext; }
    BXUIText* getPageText() const { return m_pUIPage; }

    int m_nTransferFromIdx = 0;
    int m_nTransferToIdx = 0;

private:
    ItemSlots m_Slots{ItemSlots::Block::STORAGE, STORAGE_SLOTS};
    BXUIDragDrop* m_pUIItems[SLOT_COUNT] = {}; // the widgets belong to the form
    BXUIMultiImage* m_pUIBkg = nullptr;
    BXUIButton* m_pBtnSwitchHero = nullptr;
    BXUIButton* m_pBtnBack = nullptr;
    BXUIText* m_pUIPage = nullptr;
    BXUIButton* m_pBtnPrev = nullptr;
    BXUIButton* m_pBtnNext = nullptr;
    BXFont* m_pFontTitle = nullptr; // borrowed from the renderer
    BXFont* m_pFontText = nullptr;
    DataHero* m_pHero = nullptr;    // the profile's active hero
    BXPoint m_ptSlots[SLOT_COUNT];
    int m_nPage = 0;
    int m_nPageCount = 4;
};
