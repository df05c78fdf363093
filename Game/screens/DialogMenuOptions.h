// The options from the main menu: seven on/off switches that act at once (music, voice, sound,
// extra animation, high-quality graphics, vibrate, auto flip) and the buttons "iPod Music (OS 3.0)"
// (result 0) and "Reset Profile" (1); turning high-quality graphics on answers 2 instead. The
// profile is saved once, when the box closes after a change; the back button answers nothing.
#pragma once

#include "screens/DialogSwitchBox.h"

class DialogMenuOptions : public DialogSwitchBox {
public:
    enum { ROW_COUNT = 7 };

    explicit DialogMenuOptions(const BXRect& rect);
    void onInit() override;
    void onShow() override;
    // Sets every check box from the profile.
    void adjustUIs() override;

    // The profile option each row switches, in the rows' order.
    static constexpr int ROW_OPTIONS[ROW_COUNT] = {0, 1, 2, 6, 4, 3, 5};

protected:
    void onOpened() override;
    bool toggle(int nRow) override;

private:
    BXUIText* m_pLabels[ROW_COUNT] = {};    // the widgets belong to the dialog
    BXUIText* m_pNote = nullptr;
};
