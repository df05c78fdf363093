// The high scores.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormHighscores : public BXForm {
public:
    explicit FormHighscores(const BXRect& rect);
    // The table of a mode to open on; rank -1 marks no entry.
    void setScoreToShow(int nMode, bool bEndless, int nRank);
};
