// The difficulty picker once every map has the hero's golden star: adds "Legend". Answers 0, 1,
// 3, 4 or 5; the back button sends nothing.
#pragma once

#include "screens/DialogDifficultyBox.h"

class DialogSelectDifficultyLegend : public DialogDifficultyBox {
public:
    explicit DialogSelectDifficultyLegend(const BXRect& rect);
    // nMap 0..8; nStarState the city's state on the world map. Needs loaded resources.
    void setMapType(int nMap, int nStarState, bool bMasterUnlocked, bool bHeroicUnlocked, bool bLegendUnlocked);

    void onInit() override;
    void onShow() override;
};
