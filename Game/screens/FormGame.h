// The battle screen.
// Registered at its form index from the start; its set-up operations have their final
// signatures and do nothing more until the screen is built.
#pragma once

#include "BXForm.h"

class FormGame : public BXForm {
public:
    explicit FormGame(const BXRect& rect);
    // A new battle state for the map, with every battle object removed.
    void restart(int nMode, bool bEndless, int nMap, int nDifficulty);
    // Builds the map and the battle interface in the data model's view rectangle.
    void loadData();
    // Loads one enemy sheet the map needs; answers how many are still unloaded.
    int loadMonsterImage();
    void enableTutorial();
    void setPause(bool bPause);
    // The next update runs that many extra ticks.
    void setFastForward(int nTicks);
    // One update of the battle, advancing its turn counter.
    void update(int nElapsed) override;
    // The battle music's volume, 0.5..1.0.
    float calcMusicVolume();

    bool m_bReplay = false; // a saved battle is being replayed
    BXRect m_ViewRect;       // the battle view, map pixels
};
