// The hero equipment screen: the active hero's portrait, name, level, experience and a tooltip
// with every combat value, the Imperial Tokens owned, the hero's five equipment slots and the
// first six inventory slots. Items move by dragging; every move is saved at once. Its tooltip
// operation also serves the skills and hero switch screens.
#pragma once

#include "screens/ItemSlotsForm.h"

class BXUI;
class BXUIImage;

class FormHero : public ItemSlotsForm {
public:
    static constexpr int SLOT_COUNT = 11;   // 0-4 equipment, 5-10 inventory
    static constexpr int EXP_BAR_WIDTH = 136;
    static constexpr unsigned LABEL_COLOUR = 0xC3DBEC;

    explicit FormHero(const BXRect& rect);

    void onInit() override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;

    // Rebuilds the screen from the profile: unit values, tooltips, texts, slots, drop targets.
    void adjustUIs() override;
    // Carries out the move from m_nTransferFromIdx to m_nTransferToIdx, saves, refreshes.
    void doTransfer();
    // Fills a widget's tooltip with the active hero's values as the player's battle state holds
    // them after the profile was applied; gate defence and initial gold are what that gave.
    void setHeroToolTips(BXUI* pTarget, int nGateDefense, int nInitialGold, bool bActive);

    BXUIImage* getStats() const { return m_pUIStats; }
    BXUIImage* getPortrait() const { return m_pUIPortrait; }
    BXUIImage* getTokensBadge() const { return m_pUITokensBadge; }
    BXUIImage* getExpBar() const { return m_pUIExpBar; }
    BXUIButton* getViewSkills() const { return m_pBtnSkills; }
    BXUIText* getName() const { return m_pUIName; }
    BXUIText* getLevel() const { return m_pUILevel; }
    BXUIText* getTokens() const { return m_pUITokens; }

private:
    void onDropped() override { doTransfer(); }

    BXUIImage* m_pUIBkg = nullptr;
    BXUIButton* m_pBtnSkills = nullptr;
    BXUIImage* m_pUIPortrait = nullptr;
    BXUIImage* m_pUIStats = nullptr;
    BXUIImage* m_pUITokensBadge = nullptr;
    BXUIImage* m_pUIExpBar = nullptr;
    BXUIText* m_pUIName = nullptr;
    BXUIText* m_pUILevel = nullptr;
    BXUIText* m_pUITokens = nullptr;
};
