// The difficulty picker of a city: "Novice", "Casual", and "Master" and "Heroic" when the hero's
// stars on the map unlock them. Answers 0, 1, 3 or 4; the back button sends nothing.
#pragma once

#include "screens/DialogDifficultyBox.h"

class DialogSelectDifficulty : public DialogDifficultyBox {
public:
    explicit DialogSelectDifficulty(const BXRect& rect);
    // nMap 0..8; nStarState the city's state on the world map. Needs loaded resources.
    void setMapType(int nMap, int nStarState, bool bMasterUnlocked, bool bHeroicUnlocked);

    void onShow() override;
};
