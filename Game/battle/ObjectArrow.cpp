// ObjectArrow: the entry marker's life, bob and glow.
#include "battle/ObjectArrow.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "battle/BattleActors.h"
#include "model/DataGame.h"
#include "model/Res.h"

namespace {
// Runs in the constructor's initializer list, since m_Res is a reference and must be bound there.
// The host has to outlive the marker.
const Res& resOf(DataGame* pDataGame)
{
    BX_ASSERT(pDataGame != nullptr && pDataGame->getHost() != nullptr);
    return pDataGame->getHost()->getRes();
}

enum { RES_MARKER_RIGHT = 58, RES_MARKER_LEFT = 59 };
constexpr int LIFT = 20; // pixels between the marker's point and the sprite's bottom
} // namespace

ObjectArrow::ObjectArrow(BXForm* pForm, BXImage* pImage, DataGame* pDataGame, int nDirection, int x, int y)
    : Object(pForm, pImage)
    , m_nDirection(nDirection)
    , m_pDataGame(pDataGame)
    , m_Res(resOf(pDataGame))
{
    m_Pos.set(x, y);
    addToDrawLayer(0, true);
}

bool ObjectArrow::onUpdate(int /*nElapsed*/)
{
    // The count rises before the test, so 600 updates return true and the 601st ends the marker.
    if (++m_nLife > LIFETIME)
        return false;
    if (++m_nBlink > BLINK_CYCLE)
        m_nBlink = 0;
    return true;
}

// A triangle wave: 0 at blink 0, 127 at 15, 255 at 30, 128 at 45 and back to 0 at 60.
int ObjectArrow::glow(int nBlink)
{
    const int s = nBlink * 255 / 30;
    return nBlink > 30 ? 510 - s : s;
}

// The marker bobs twice per blink cycle: it slides from 0 to 15 by count 30, then jumps back to 0
// at 31.
int ObjectArrow::offset(int nBlink)
{
    return (nBlink > 30 ? nBlink - 30 : nBlink) / 2;
}

void ObjectArrow::onDraw(BXGraphics* pGraphics, int /*x*/, int /*y*/, int /*nLayer*/)
{
    const BXRect& r = m_Res.getRect(m_nDirection != 0 ? RES_MARKER_RIGHT : RES_MARKER_LEFT);
    const int o = m_nDirection != 0 ? offset(m_nBlink) : -offset(m_nBlink);
    const int x = m_Pos.m_nX - r.m_nWidth / 2 + o;
    const int y = m_Pos.m_nY - LIFT - r.m_nHeight;
    pGraphics->drawImage(m_pImage, x, y, r);
    // The same sprite is laid over itself in the same place, with the glow as its strength.
    pGraphics->drawSpecial(m_pImage, x, y, r.m_nWidth, r.m_nHeight, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight,
                           glow(m_nBlink));
}
