// The form of the hero, shop and stronghold screens: one drag widget per item slot at the slot's
// point, the move sound of a drag, a drop handed to the screen's own move, the back button to the
// world map and, where the screen's own block has pages (the shop's stock, the storage), the page
// buttons and counter. The slot numbers and drop rules are the ItemSlots' of the screen.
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
class DataProfile;

class ItemSlotsForm : public BXForm {
public:
    // The world map has loaded the pictures; a screen shown directly loads what is missing.
    void onLoadResources() override;
    void onShow() override;
    // Drag events: the move sound; a drop records its two slots and calls onDropped.
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    // Rebuilds the screen from the profile.
    virtual void adjustUIs() = 0;

    BXUIDragDrop* getSlotWidget(int nSlot) const { return m_pUIItems[nSlot]; }
    const BXPoint& getSlotPoint(int nSlot) const { return m_ptSlots[nSlot]; }
    DataArtifact* getSlotItem(int nSlot) const { return m_Slots.m_pItems[nSlot]; }
    // The slots the item in nSlot may be dropped on now, as its widget was given them.
    std::vector<int> getDropTargets(int nSlot) const;
    const ItemSlots& getSlots() const { return m_Slots; }
    BXUIButton* getBack() const { return m_pBtnBack; }
    // The pages of the screen's own block; null and 0 on a screen without pages.
    int getPage() const { return m_nPage; }
    int getPageCount() const { return m_nPageCount; }
    BXUIText* getPageText() const { return m_pUIPage; }
    BXUIButton* getPrev() const { return m_pBtnPrev; }
    BXUIButton* getNext() const { return m_pBtnNext; }

    int m_nTransferFromIdx = 0;
    int m_nTransferToIdx = 0;

protected:
    static constexpr int SOUND_CLICK = 36;
    static constexpr int SOUND_SCREEN = 37;
    static constexpr int SOUND_BACK = 38;

    ItemSlotsForm(const BXRect& rect, ItemSlots::Block eBlock, int nBlockCount, int nPage, int nPageCount);

    // The item's move to m_nTransferToIdx after the drop of m_nTransferFromIdx.
    virtual void onDropped() = 0;

    // The title and text fonts of the tooltips, borrowed from the renderer.
    void loadFonts();
    // The leather frame over the whole screen, its nine tiles from the menu image.
    BXUIMultiImage* createFrame();
    // Where the shop and the stronghold show the equipment and the inventory: their two panels
    // on the frame and the slots' points.
    void addOwnedPanels(BXUIMultiImage* pFrame);
    void setOwnedPoints();
    // One drag widget per slot at its point; its user value is the slot number.
    void createSlotWidgets();
    void createBackButton(int nUserValue);
    // The page counter, showing pText, and the previous and next buttons below the block.
    void createPageButtons(const char* pText, int nPrevValue, int nNextValue);
    // Enables the page buttons for m_nPage of m_nPageCount and shows "page/count".
    void showPages();
    // The page a click on the previous or next button asks for; -1 for another sender or a
    // page out of range.
    int pageAsked(BXObject* pSender) const;
    // Each slot's item in its widget (the sell line in the tooltip of owned items with
    // bSellOwned) and the widgets' drop targets, for the active hero.
    void showSlots(const DataProfile& profile, bool bSellOwned);
    // Plays nSound, shows form nForm with transition nTransition, plays the screen sound.
    void showScreen(int nSound, int nForm, int nTransition);
    // After a move: saves the profile, plays the move sound, rebuilds the screen.
    void finishTransfer();

    ItemSlots m_Slots;
    BXUIDragDrop* m_pUIItems[ItemSlots::MAX_SLOTS] = {}; // the widgets belong to the form
    BXPoint m_ptSlots[ItemSlots::MAX_SLOTS];
    BXUIButton* m_pBtnBack = nullptr;
    BXUIText* m_pUIPage = nullptr;
    BXUIButton* m_pBtnPrev = nullptr;
    BXUIButton* m_pBtnNext = nullptr;
    BXFont* m_pFontTitle = nullptr; // "ErinGoBragh19", borrowed from the renderer
    BXFont* m_pFontText = nullptr;  // "BookAntiqua19"
    DataHero* m_pHero = nullptr;    // the profile's active hero
    int m_nPage;
    int m_nPageCount;
};
