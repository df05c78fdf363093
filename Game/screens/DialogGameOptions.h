// The options during a battle: three on/off switches that act at once (music, voice, sound) and
// the buttons "iPod Music (OS 3.0)" (result 0), "Return to Main Menu" (1) and "Abandon Quest" (2),
// which the battle screen acts on. The profile is saved once, when the box closes after a change;
// the back button answers nothing. All its pictures come from the battle's interface image.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogGameOptions : public DialogMenuBox {
public:
    enum { ROW_COUNT = 3 };
    enum { RESULT_MUSIC_PICKER = 0, RESULT_MAIN_MENU = 1, RESULT_ABANDON = 2 };

    explicit DialogGameOptions(const BXRect& rect);
    void onInit() override;
    void onShow() override;
    // Shows each check mark whose option is on and hides the others.
    void adjustUIs();

    // The profile option each row switches: music, voice, sound.
    static constexpr int ROW_OPTIONS[ROW_COUNT] = {0, 1, 2};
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
    BXUIButton* m_pTouches[ROW_COUNT] = {};
    bool m_bChanged = false;                // a switch changed since the box opened
};
