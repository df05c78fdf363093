// The difficulty choice with the ultimate difficulty.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXDialog.h"

class DialogSelectDifficultyUltimate : public BXDialog {
public:
    explicit DialogSelectDifficultyUltimate(const BXRect& rect);
    void setMapType(int nMap, int nLevel, int nLowestLevel, bool bShowProgress);
};
