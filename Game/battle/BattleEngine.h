// What the battle screen's engines (projectiles, decals, entrances, snow) have in common: each is
// one object of the battle form on a draw layer of its own (layer 0, where every object starts,
// when none is given), which on the duel opponent's side draws mirrored about the given offset.
#pragma once

#include "BXObject.h"

class BattleEngine : public BXObject {
public:
    BattleEngine(BXForm* pForm, int nDrawLayer, int nMirrorX) : BXObject(pForm), m_nMirrorX(nMirrorX)
    {
        if (nDrawLayer != 0)
            addToDrawLayer(nDrawLayer, true);
    }

    int m_nMirrorX; // map pixels; 0 = not mirrored
};
