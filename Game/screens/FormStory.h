// The story pages before and after a battle.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormStory : public BXForm {
public:
    explicit FormStory(const BXRect& rect);
    // The page that goes with a map: its briefing when bStartGame, else its report.
    void setMapId(int nMap, bool bStartGame, int nMode, int nDifficulty);
    // The page after a lost battle.
    void setAsDefeat();
};
