// The options during a battle.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogGameOptions : public BXDialog {
public:
    explicit DialogGameOptions(const BXRect& rect);
    // Sets the switches from the profile's options.
    void adjustUIs();
};
