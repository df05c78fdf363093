// The difficulty picker once every map has the hero's double golden star: every difficulty is
// open, and a sixth button names the player's ultimate rank on the map. Answers 0, 1, 3, 4, 5
// or 6; the back button sends nothing.
#pragma once

#include "screens/DialogDifficultyBox.h"

class DialogSelectDifficultyUltimate : public DialogDifficultyBox {
public:
    static constexpr int LABEL_SIZE = 32;     // bytes, terminator included
    static constexpr int PROGRESS_SIZE = 128;

    explicit DialogSelectDifficultyUltimate(const BXRect& rect);
    // nLevel the map's ultimate level, nLowestLevel the lowest over the nine maps; the progress
    // line goes into the rank button's tooltip when bShowProgress. Needs loaded resources.
    void setMapType(int nMap, int nLevel, int nLowestLevel, bool bShowProgress);
    // The rank's label and progress text (empty when there is none) for level L of a map while
    // the lowest level is M.
    static void formatRank(int nLevel, int nLowestLevel, char* pLabel, char* pProgress);

    void onInit() override;

    int getLevel() const { return m_nLevel; }

private:
    int m_nLevel = 0; // the map's ultimate level
};
