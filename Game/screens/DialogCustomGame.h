// The main menu's choice of a game outside the campaign: "Freestyle (Random)", "Extended",
// "Classic" and "Classic Extended", each lockable with a padlock and a tooltip that says what
// unlocks it. Answers 0 to 3; the back button sends nothing.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogCustomGame : public DialogMenuBox {
public:
    static constexpr int PADLOCK_OFF_X = 1000; // a free button's padlock, off the screen
    static constexpr int BUTTON_COUNT = 4;
    static constexpr unsigned TOOLTIP_COLOUR = 0x6496DC;

    explicit DialogCustomGame(const BXRect& rect);
    // Which modes may be chosen; the two Classic buttons lock together. Needs loaded resources.
    void setUnlock(bool bFreestyle, bool bExtended, bool bClassic);

    void onInit() override;
    void onShow() override;

    BXUIImage* getPadlock(int i) const { return m_pPadlocks[i]; }
    int getPadlockHomeX() const { return m_nPadlockHomeX; }

private:
    BXUIImage* m_pPadlocks[BUTTON_COUNT] = {}; // the widgets belong to the dialog
    int m_nPadlockHomeX = 0;
    BXFont* m_pBodyFont = nullptr; // "BookAntiqua19", borrowed from the renderer
};
