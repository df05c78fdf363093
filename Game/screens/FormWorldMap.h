// The world map, the hub between battles.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormWorldMap : public BXForm {
public:
    explicit FormWorldMap(const BXRect& rect);
    // The mode and extended flag the map opens in; takes effect at the next show.
    void setGameMode(int nMode, bool bExtended);
    // Hands the chosen battle to the loader and shows it.
    void gotoGame();

    int m_nGameMode = 0;   // a Data game mode
    bool m_bExtended = false;
};
