// Drifting snow over the snow maps: 1000 flakes in fixed arrays, blown by a wind that changes
// now and then, drawn in two batches (small flakes, then large ones). Snow is only seen: the
// updates are counted, and the flakes move through them when they are drawn, so that a battle
// played undrawn (a replay, a headless run) does not move them at all.
#pragma once

#include "BXRandom.h"
#include "battle/BattleEngine.h"

class BXForm;
class BXGraphics;
class BXImage;
class DataGame;

class SnowEngine : public BattleEngine {
public:
    static constexpr int FLAKES = 1000;
    static constexpr int SMALL_FLAKES = 500;     // flakes 0-499 are the slower, smaller ones
    static constexpr float AREA_WIDTH = 1160.0f; // map pixels
    static constexpr float AREA_HEIGHT = 2048.0f;
    static constexpr float APPROACH = 0.01f;     // change of drift and fall per update
    // Unseen for more updates than the slowest flake takes to fall through the area (2.5 pixels
    // an update), the snow is scattered anew when next drawn instead of moved.
    static constexpr int SCATTER_AFTER = 1024;

    // The battle state (whose host gives the seed and the sprite table) and the image are
    // borrowed. A mirror offset other than 0 draws the flakes mirrored about it.
    SnowEngine(BXForm* pForm, DataGame* pDataGame, BXImage* pImage, int nDrawLayer, int nMirrorX);

    // Counts one update of the flakes.
    bool onUpdate(int nElapsed) override;
    // Moves the flakes, then draws them.
    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    // Moves the flakes through the updates counted since they last moved.
    void moveFlakes();
    // Scatters the flakes and picks a new wind.
    void placeSnowRandomly();

    float m_fX[FLAKES];     // map pixels
    float m_fY[FLAKES];
    float m_fSpeed[FLAKES]; // factor 0.5..1
    float m_fDrift = 0.0f;  // pixels per update across, -4..4
    float m_fTargetDrift = 0.0f;
    float m_fFall = 0.0f;   // pixels per update down, 5..7
    float m_fTargetFall = 0.0f;
    BXRandom m_Random;      // the engine's own generator
    DataGame* m_pDataGame;  // borrowed
    BXImage* m_pImage;      // borrowed

private:
    // One update: the wind, then every flake, those leaving the area coming back in.
    void step();
    float drawSpeed(int i);
    void pickWind();
    float m_fMirroredX[FLAKES]; // scratch for the mirrored drawing
    int m_nUnmoved = 0;         // updates counted since the flakes last moved, at most SCATTER_AFTER + 1
};
