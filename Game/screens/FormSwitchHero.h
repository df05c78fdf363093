// The hero switch: the warrior (hero 0) or, once she has joined, the mage (hero 3) becomes the
// profile's active hero. Each portrait carries its hero's full tooltip; the choice takes effect
// at once and is saved when the player leaves with a changed choice.
#pragma once

#include "BXForm.h"

class BXFont;
class BXUIButton;
class BXUIImage;
class BXUIText;

class FormSwitchHero : public BXForm {
public:
    static constexpr unsigned LABEL_COLOUR = 0xC3DBEC;

    explicit FormSwitchHero(const BXRect& rect);

    void onInit() override;
    void onLoadResources() override;
    void onShow() override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    // Refreshes both heroes: each made active in turn for its tooltip, then the choice restored.
    void adjustUI();
    // The active hero's reputation into a text and its tooltip.
    void setUIToRank(BXUIText* pText);

    BXUIImage* getPortrait(int nHero) const { return nHero == 0 ? m_pUIPortrait1 : m_pUIPortrait2; }
    BXUIButton* getSelect(int nHero) const { return nHero == 0 ? m_pBtnHero1 : m_pBtnHero2; }
    BXUIImage* getFrame(int nHero) const { return nHero == 0 ? m_pUIFrame1 : m_pUIFrame2; }
    BXUIText* getLevel(int nHero) const { return nHero == 0 ? m_pUILevel1 : m_pUILevel2; }
    BXUIText* getRank(int nHero) const { return nHero == 0 ? m_pUIRank1 : m_pUIRank2; }
    BXUIText* getName(int nHero) const { return nHero == 0 ? m_pUIName1 : m_pUIName2; }
    BXUIImage* getLock() const { return m_pUILock; }
    BXUIText* getLockText() const { return m_pUILockText; }
    BXUIButton* getBack() const { return m_pBtnBack; }
    int getHeroOnShow() const { return m_nHeroOnShow; }

private:
    BXUIImage* m_pUIPortrait1 = nullptr; // the widgets belong to the form
    BXUIButton* m_pBtnHero1 = nullptr;
    BXUIImage* m_pUIFrame1 = nullptr;
    BXUIText* m_pUIName1 = nullptr;
    BXUIText* m_pUILevel1 = nullptr;
    BXUIText* m_pUIRank1 = nullptr;
    BXUIImage* m_pUIPortrait2 = nullptr;
    BXUIButton* m_pBtnHero2 = nullptr;
    BXUIImage* m_pUIFrame2 = nullptr;
    BXUIImage* m_pUILock = nullptr;
    BXUIText* m_pUILockText = nullptr;
    BXUIText* m_pUIName2 = nullptr;
    BXUIText* m_pUILevel2 = nullptr;
    BXUIText* m_pUIRank2 = nullptr;
    BXUIButton* m_pBtnBack = nullptr;
    BXFont* m_pFontTitle = nullptr; // borrowed from the renderer
    BXFont* m_pFontText = nullptr;
    int m_nHeroOnShow = 0;          // the active hero when the screen was shown
};
