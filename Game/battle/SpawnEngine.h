// Plays the entrances of enemies that do not walk in from a path's start (falling, splashing,
// rising, appearing through a portal, released by other enemies) and creates the walking enemy
// when the animation ends.
#pragma once

#include "battle/BattleEngine.h"

class BXForm;
class BXGraphics;
class BXImage;
class BXVector;
class DataGame;
class DataWalkerType;
class BXRect;
struct DataSpawn;

class SpawnEngine : public BattleEngine {
public:
    enum { STATE_FALLING = 1, STATE_SPLASH = 2, STATE_RISING = 3, STATE_APPEARING = 5 };
    static constexpr int SPLASH_UPDATES = 24;
    static constexpr int PORTAL_STAGES = 6;
    static constexpr int PORTAL_LONG_STAGE = 2; // the stage that lasts 150 updates; the others 6

    // The battle state and its list (DataSpawn*, owned by the state) are borrowed. A mirror
    // offset other than 0 draws everything mirrored about it, as the duel opponent's actors are;
    // it is also handed to the enemies created.
    SpawnEngine(BXForm* pForm, DataGame* pDataGame, BXVector* pSpawns, int nDrawLayer, int nMirrorX);

    bool onUpdate(int nElapsed) override;
    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    // The last row of the map: drawn after every actor of its layer.
    void getPos(int& x, int& y) override;

    DataGame* m_pDataGame; // borrowed
    BXVector* m_pSpawns;   // borrowed

private:
    // Advances one record; true when its enemy was created and the record must go.
    bool advance(DataSpawn& spawn);
    void spawn(DataSpawn& spawn, int nFallHeight);
    void draw(BXGraphics* pGraphics, const DataSpawn& spawn) const;
    // A sheet rectangle drawn w x h with its left edge at x (facing: mirrored, left edge at
    // x - w - offset already applied by the caller), mirrored about the axis when set.
    void drawFrame(BXGraphics* pGraphics, BXImage* pImage, int x, int y, int w, int h, const BXRect& src, bool bFacing,
                   unsigned nTint) const;
};
