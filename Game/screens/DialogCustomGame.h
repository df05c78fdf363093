// The custom-game mode choice.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogCustomGame : public BXDialog {
public:
    explicit DialogCustomGame(const BXRect& rect);
    // Which modes may be chosen.
    void setUnlock(bool bFreestyle, bool bExtended, bool bClassic);
};
