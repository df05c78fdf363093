// The difficulty choice with Legend.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogSelectDifficultyLegend : public BXDialog {
public:
    explicit DialogSelectDifficultyLegend(const BXRect& rect);
    void setMapType(int nMap, int nStarState, bool bMasterUnlocked, bool bHeroicUnlocked, bool bLegendUnlocked);
};
