// What the three difficulty pickers share on top of the boxes' look and animation: the narrow
// panel with the city frame, padlocks over the lockable buttons (at their home x while locked,
// off the screen at x 1000 while free), the difficulty value behind each button, the tooltip
// lines, and the chosen city drawn as the world map draws it with the map's name as the title.
// The back button sends nothing.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogDifficultyBox : public DialogMenuBox {
public:
    static constexpr int PANEL_W = 236;
    static constexpr int PADLOCK_OFF_X = 1000; // an unlocked button's padlock, off the screen
    static constexpr int MAX_PADLOCKS = 3;
    static constexpr unsigned TOOLTIP_COLOUR = 0x6496DC;
    // The data model's difficulty numbers; no picker offers 2.
    enum { NOVICE = 0, CASUAL = 1, MASTER = 3, HEROIC = 4, LEGEND = 5, ULTIMATE = 6 };

    // nButtons labels from "Novice" on (a sixth button is the rank, labelled later); padlocks
    // over buttons 2 to 1 + nPadlocks, 5 pixels above each.
    DialogDifficultyBox(const BXRect& rect, int nPanelHeight, int nButtons, int nFirstButtonTop, int nButtonStep,
                        int nPadlocks);

    void onInit() override;
    void onDrawOnTop(BXGraphics* pGraphics, int x, int y) override;

    int getMap() const { return m_nMap; }
    int getStarState() const { return m_nStarState; }
    BXUIImage* getCityFrame() const { return m_pCityFrame; }
    BXUIImage* getPadlock(int i) const { return m_pPadlocks[i]; }
    int getPadlockHomeX() const { return m_nPadlockHomeX; }
    // Where the city marker stands while waiting (the middle of its bottom edge is 16 lower).
    void getCityPos(int& x, int& y) const;

protected:
    int resultOf(int i) const override;
    // Keeps the map and the star state the city is drawn with; the title becomes the map's name.
    void setMap(int nMap, int nStarState);
    // Enables button nButton and moves padlock nPadlock home (locked) or away (free).
    void setLock(int nButton, int nPadlock, bool bUnlocked);
    // Rebuilds a button's tooltip: its label, then the given lines (null ends the list early).
    void setToolTip(int nButton, std::initializer_list<const char*> lines);
    // The tooltip of lockable button nButton ("Master", "Heroic" or "Legend") from its state.
    void setLockableToolTip(int nButton);

    BXUIImage* m_pCityFrame = nullptr;          // the widgets belong to the dialog
    BXUIImage* m_pPadlocks[MAX_PADLOCKS] = {};
    int m_nPadlockCount;
    int m_nPadlockHomeX = 0;
    int m_nMap = 0;         // 0..8
    int m_nStarState = 0;   // as the world map draws the city: -1 locked .. 7 double golden
    BXFont* m_pBodyFont = nullptr; // "BookAntiqua19", borrowed from the renderer
};
