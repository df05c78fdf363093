// The battle loader, which also replays a saved battle.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class DataUserInputVector;

class FormGameLoader : public BXForm {
public:
    explicit FormGameLoader(const BXRect& rect);
    // The battle to start; a saved turn above 0 replays the queues (borrowed) up to it.
    void setData(int nMode, bool bEndless, int nMap, int nDifficulty, int nSavedTurn, const BXRect* pSavedView,
                 DataUserInputVector* pInputs, DataUserInputVector* pOpponentInputs);

    bool m_bTutorial = false; // start the battle with its tutorial
};
