// The options from the main menu.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogMenuOptions : public BXDialog {
public:
    explicit DialogMenuOptions(const BXRect& rect);
    // Sets the switches from the profile's options.
    void adjustUIs();
};
