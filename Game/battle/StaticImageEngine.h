// Draws and ages the decals of a battle state: stuck arrows, craters, corpses, fading trails.
#pragma once

#include "battle/BattleEngine.h"

class BXForm;
class BXGraphics;
class BXVector;
struct DataStaticImage;

class StaticImageEngine : public BattleEngine {
public:
    // The list (DataStaticImage*, owned by the battle state) is borrowed. A mirror offset other
    // than 0 draws every decal mirrored about it, as the duel opponent's actors are.
    StaticImageEngine(BXForm* pForm, BXVector* pDecals, int nDrawLayer, int nMirrorX);

    bool onUpdate(int nElapsed) override;
    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;

    // The drawing angle of a rotated picture seen in a vertical mirror.
    static int mirroredAngle(int nAngle) { return (540 - nAngle % 360) % 360; }

    BXVector* m_pDecals; // borrowed

private:
    void draw(BXGraphics* pGraphics, const DataStaticImage& decal) const;
};
