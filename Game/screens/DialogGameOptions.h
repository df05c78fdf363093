// The options during a battle: three on/off switches that act at once (music, voice, sound) and
// the buttons "iPod Music (OS 3.0)" (result 0), "Return to Main Menu" (1) and "Abandon Quest" (2),
// which the battle screen acts on. The profile is saved once, when the box closes after a change;
// the back button answers nothing. All its pictures come from the battle's interface image.
#pragma once

#include "screens/DialogSwitchBox.h"

class DialogGameOptions : public DialogSwitchBox {
public:
    enum { ROW_COUNT = 3 };
    enum { RESULT_MUSIC_PICKER = 0, RESULT_MAIN_MENU = 1, RESULT_ABANDON = 2 };

    explicit DialogGameOptions(const BXRect& rect);
    void onInit() override;
    // Shows each check mark whose option is on and hides the others.
    void adjustUIs() override;

    // The profile option each row switches: music, voice, sound.
    static constexpr int ROW_OPTIONS[ROW_COUNT] = {0, 1, 2};

protected:
    void onOpened() override;
    bool toggle(int nRow) override;
};
