// The options from the main menu: seven on/off switches that act at once (music, voice, sound,
// extra animation, high-quality graphics, vibrate, auto flip) and the buttons "iPod Music (OS 3.0)"
// (result 0) and "Reset Profile" (1); turning high-quality graphics on answers 2 instead. The
// profile is saved once, when the box closes after a change; the back button answers nothing.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogMenuOptions : public DialogMenuBox {
public:
    enum { ROW_COUNT = 7 };

    explicit DialogMenuOptions(const BXRect& rect);
    void onInit() override;
    void onShow() override;
    // Sets every check box from the profile.
    void adjustUIs();

    // The profile option each row switches, in the rows' order.
    static constexpr int ROW_OPTIONS[ROW_COUNT] = {0, 1, 2, 6, 4, 3, 5};
    BXUIImage* getCheck(int nRow) const { return m_pChecks[nRow]; }
    BXUIButton* getTouch(int nRow) const { return m_pTouches[nRow]; }
    bool isChanged() const { return m_bChanged; }

protected:
    bool onWaitingClick(BXObject* pSender) override;
    void onOpened() override;
    void onClosed() override;

private:
    void toggle(int nRow);

    BXUIImage* m_pChecks[ROW_COUNT] = {};   // the widgets belong to the dialog
    BXUIText* m_pLabels[ROW_COUNT] = {};
    BXUIButton* m_pTouches[ROW_COUNT] = {};
    BXUIText* m_pNote = nullptr;
    bool m_bChanged = false;                // a switch changed since the box opened
};
