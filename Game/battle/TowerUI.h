// The guild menu: one per battle, shared by the player's guild slots. When a slot takes the
// focus the menu lays out up to five buttons at the bottom right of the screen for what can be
// done there (build, upgrade, advance, sell, a healing potion, a spell); a first touch selects a
// button and shows its tooltip, a touch on the slot's confirmation area queues the command at the
// current turn. On the map it draws the shown type's radius rings and the pulsing confirmation.
#pragma once

#include "BXObject.h"
#include "BXRect.h"
#include "BXString.h"

class BXFont;
class BXImage;
class DataGame;
class DataHero;
class DataTower;
class DataTowerType;
class FormGame;

class TowerUI : public BXObject {
public:
    static constexpr int MAX_BUTTONS = 5;
    static constexpr int DRAW_LAYER = 4;
    // Button kinds kept in DataButton::m_nType besides unit types.
    enum { BUTTON_SELL = -1, BUTTON_POTION = -10, BUTTON_SPELL = -11 };
    enum { SOUND_SELECT = 43, SOUND_REFUSE = 35 };
    // Touch answers: on a button, and in the confirmation area.
    enum { ANSWER_BUTTON = 4, ANSWER_CONFIRM = 3 };
    static constexpr int GAUGE_HEIGHT = 54; // rows of a spell button's mana gauge
    static constexpr int RIGHT_EDGE = 474;  // screen x of the last button's right edge
    static constexpr int BUTTON_GAP = 11;   // screen pixels between buttons
    static constexpr int BUTTON_BOTTOM = 314;

    struct DataButton {
        BXString m_strText;     // tooltip shown while selected
        BXRect m_Rect;          // screen pixels
        int m_nGold = 0;        // cost; negative: the sale's refund
        int m_nMana = 0;        // spells only
        int m_nType = 0;        // unit type reached, or BUTTON_*
        int m_nLevel = 0;       // level reached; 0 for builds and advances
        int m_nSprite = 0;
        int m_nConfirmSprite = 0;
        int m_nItemSlot = -1;   // the active hero's equipment slot (3 or 4) of a potion or spell
        int m_nParam = 0;       // potion or spell effect
        int m_nParam2 = 0;      // the spell item's power
        BXString m_strCost;
    };

    // The form, the battle state and the interface picture are borrowed.
    TowerUI(FormGame* pForm, DataGame* pDataGame, BXImage* pImage);

    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    bool onUpdate(int nElapsed) override;
    int onMouseDown(int x, int y, bool bPress) override;
    void getPos(int& x, int& y) override;

    // Opens the menu for the slot (the slot's actor gained the focus).
    void initButtons(DataTower* pSlot);
    // Closes the menu when it belongs to the slot, and returns the info panel to the score.
    void releaseButtons(DataTower* pSlot);
    bool wasSelected() const { return m_nSelected >= 0 && m_nButtonCount > 0; }
    // The second line and the info panel, refreshed while the slot has the focus.
    void updateInfoText();
    // Queues the button's command at the current turn.
    void performButton(int nIndex);
    // The radius rings and the confirmation sprite, in map pixels.
    void onDrawMapUI(BXGraphics* pGraphics);
    // Whether the button can be paid for now (gold, and mana for spells).
    bool isAffordable(const DataButton& button) const;
    // The mana gauge's filled rows, 0..GAUGE_HEIGHT; a spell that costs nothing shows it full.
    int calcManaGauge(const DataButton& button) const;

    void calcSelected();
    void setDefaultInfoText2();
    void addButtonBuild(int nType);
    void addButtonUpgrade();
    void addButtonAdvance(int nType);
    void addButtonSell();
    void addButtonPotions();
    void addButtonSpells();
    void drawRadiusHighlight(BXGraphics* pGraphics, int x, int y, int nRadius, BXImage* pImage, int sx, int sy);

    int getButtonCount() const { return m_nButtonCount; }
    const DataButton& getButton(int i) const { return m_Buttons[i]; }
    int getSelected() const { return m_nSelected; }
    DataTower* getSlot() const { return m_pData; }

    BXImage* m_pImage;          // borrowed: the interface picture
    BXFont* m_pFont = nullptr;  // borrowed from the renderer; null without one
    DataGame* m_pDataGame;      // borrowed
    BXString m_strInfoText;     // the title line
    BXString m_strInfoText2;    // the second line
    DataButton m_Buttons[MAX_BUTTONS];
    int m_nButtonCount = 0;
    int m_nSelected = -1;
    DataTower* m_pData = nullptr;            // borrowed: the slot the menu is open for, or null
    const DataTowerType* m_pShownType = nullptr; // borrowed: the record whose rings are drawn
    int m_nShownType = -1;
    int m_nShownLevel = 0;
    int m_nBlink = 0;           // 0..60, the confirmation's pulse

private:
    FormGame* form() const;
    // A free button at the end, or null when the menu is full.
    DataButton* addButton();
    // A build, upgrade or advance button, when the menu has room.
    void addGuildButton(int nType, int nLevel, int nGold, int nSprite, int nConfirmSprite, const char* pText);
    int tutorialStep() const;
    // The hero whose potions and spells the menu offers: none in Classic mode or during tutorial
    // steps other than 15 and 16.
    const DataHero* itemButtonsHero() const;
    int slotIndex() const;
    void toScreen(int& x, int& y) const;
};
