// The difficulty choice.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogSelectDifficulty : public BXDialog {
public:
    explicit DialogSelectDifficulty(const BXRect& rect);
    void setMapType(int nMap, int nStarState, bool bMasterUnlocked, bool bHeroicUnlocked);
};
