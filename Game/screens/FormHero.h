// The hero equipment screen: the active hero's portrait, name, level, experience and a tooltip
// with every combat value, the Imperial Tokens owned, the hero's five equipment slots and the
// first six inventory slots. Items move by dragging; every move is saved at once. Its tooltip
// operation also serves the skills and hero switch screens.
#pragma once

#include "BXForm.h"
#include "BXPoint.h"
#include "screens/ItemSlots.h"

#include <vector>

class BXFont;
class BXUI;
class BXUIButton;
class BXUIDragDrop;
class BXUIImage;
class BXUIText;
class DataArtifact;
class DataHero;

class FormHero : public BXForm {
public:
    static constexpr int SLOT_COUNT = 11;   // 0-4 equipment, 5-10 inventory
    static constexpr int EXP_BAR_WIDTH = 136;
    static constexpr unsigned LABEL_COLOUR = 0xC3DBEC;

    explicit FormHero(const BXRect& rect);

    void onInit() override;
    // The world map has loaded the pictures; a screen shown directly loads what is missing.
    void onLoadResources() override;
    void onShow() override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    // Rebuilds the screen from the profile: unit values, tooltips, texts, slots, drop targets.
    void adjustUIs();
    // Carries out the move from m_nTransferFromIdx to m_nTransferToIdx, saves, refreshes.
    void doTransfer();
    // Fills a widget's tooltip with the active hero's values as the player's battle state holds
    // them after the profile was applied; gate defence and initial gold are what that gave.
    void setHeroToolTips(BXUI* pTarget, int nGateDefense, int nInitialGold, bool bActive);

    BXUIDragDrop* getSlotWidget(int nSlot) const { return m_pUIItems[nSlot]; }
    const BXPoint& getSlotPoint(int nSlot) const { return m_ptSlots[nSlot]; }
    DataArtifact* getSlotItem(int nSlot) const { return m_Slots.m_pItems[nSlot]; }
    // The slots the item in nSlot may be dropped on now, as its widget was given them.
    std::vector<int> getDropTargets(int nSlot) const;
    const ItemSlots& getSlots() const { return m_Slots; }
    BXUIImage* getStats() const { return m_pUIStats; }
    BXUIImage* getPortrait() const { return m_pUIPortrait; }
    BXUIImage* getTokensBadge() const { return m_pUITokensBadge; }
    BXUIImage* getExpBar() const { return m_pUIExpBar; }
    BXUIButton* getViewSkills() const { return m_pBtnSkills; }
    BXUIButton* getBack() const { return m_pBtnBack; }
    BXUIText* getName() const { return m_pUIName; }
    BXUIText* getLevel() const { return m_pUILevel; }
    BXUIText* getTokens() const { return m_pUITokens; }

    int m_nTransferFromIdx = 0;
    int m_nTransferToIdx = 0;

private:
    ItemSlots m_Slots{ItemSlots::Block::NONE, 0};
    BXUIDragDrop* m_pUIItems[SLOT_COUNT] = {}; // the widgets belong to the form
    BXPoint m_ptSlots[SLOT_COUNT];
    BXUIImage* m_pUIBkg = nullptr;
    BXUIButton* m_pBtnSkills = nullptr;
    BXUIImage* m_pUIPortrait = nullptr;
    BXUIImage* m_pUIStats = nullptr;
    BXUIImage* m_pUITokensBadge = nullptr;
    BXUIImage* m_pUIExpBar = nullptr;
    BXUIText* m_pUIName = nullptr;
    BXUIText* m_pUILevel = nullptr;
    BXUIText* m_pUITokens = nullptr;
    BXUIButton* m_pBtnBack = nullptr;
    DataHero* m_pHero = nullptr;       // the profile's active hero
    BXFont* m_pFontTitle = nullptr;    // "ErinGoBragh19", borrowed from the renderer
    BXFont* m_pFontText = nullptr;     // "BookAntiqua19"
};
