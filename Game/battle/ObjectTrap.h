// The ground trap of a trap-building guild: arms itself, snaps on ground enemies that step on it,
// strikes twice, closes, reopens and re-arms, for as long as the guild stands.
#pragma once

#include "battle/Object.h"

class BXForm;
class BXGraphics;
class BXImage;
class DataGame;
class DataTower;

class ObjectTrap : public Object {
public:
    enum { STATE_REARMING = 0, STATE_ARMED = 1, STATE_SNAPPING = 2, STATE_CLOSED = 3, STATE_OPENING = 4 };
    static constexpr int ATTACK = 1000;   // tenths, before armour
    static constexpr int REACH_X = 25;    // map pixels either side
    static constexpr int REACH_Y = 10;

    // The trap of the slot at (x, y), on draw layer 0; the sheet, state and slot are borrowed.
    ObjectTrap(BXForm* pForm, BXImage* pImage, DataGame* pDataGame, DataTower* pSlot, int x, int y);

    bool onUpdate(int nElapsed) override;
    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    void checkForEnemies();
    void dealDamage();

    int m_nState = STATE_REARMING;
    int m_nTimer = 0;         // ticks in the current state or picture
    int m_nFrame = 0;         // picture within snapping and opening
    DataGame* m_pDataGame;    // borrowed
    DataTower* m_pSlot;       // borrowed: its coins count the trap's kills
};
