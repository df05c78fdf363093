// The blinking marker that shows where enemies will enter: it bobs in its direction and glows
// for 600 updates, then goes.
#pragma once

#include "battle/Object.h"

class BXForm;
class BXGraphics;
class BXImage;
class DataGame;
class Res;

class ObjectArrow : public Object {
public:
    static constexpr int LIFETIME = 600; // updates
    static constexpr int BLINK_CYCLE = 60;

    // Points right when nDirection is not 0. The sheet (the interface sheet) is borrowed; the
    // sprite table comes from the battle state's host, which must be set.
    ObjectArrow(BXForm* pForm, BXImage* pImage, DataGame* pDataGame, int nDirection, int x, int y);

    bool onUpdate(int nElapsed) override;
    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;

    // The glow (0..255) and the offset in its direction (0..15) at blink counter nBlink.
    static int glow(int nBlink);
    static int offset(int nBlink);

    int m_nBlink = 0;     // 0..60
    int m_nLife = 0;      // updates lived
    int m_nDirection;     // not 0: points right (sprite 58), 0: left (sprite 59)
    DataGame* m_pDataGame; // borrowed, unused

private:
    const Res& m_Res; // borrowed from the host
};
