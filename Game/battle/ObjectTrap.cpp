// ObjectTrap: the trap's five states, its trigger box and its two blows.
#include "battle/ObjectTrap.h"

#include "BXGraphics.h"
#include "battle/BattleActors.h"
#include "model/DataGame.h"
#include "model/DataWalker.h"
#include "model/Res.h"

#include <cstdlib>

namespace {
// Runs a ground trap as a state machine that onUpdate() advances by one tick per call. Once armed,
// it looks for enemies through checkForEnemies(), which strikes the first blow and starts the
// snap; the second blow falls in onUpdate() when the picture changes. The states share m_nTimer
// and m_nFrame, so a change of state must leave both as the next state expects them. onDraw()
// reads them only to choose a picture.
enum { RES_TRAP_ARMED = 40, RES_TRAP_SNAP = 41, RES_TRAP_CLOSED = 43, RES_TRAP_OPEN = 44 };
}

ObjectTrap::ObjectTrap(BXForm* pForm, BXImage* pImage, DataGame* pDataGame, DataTower* pSlot, int x, int y)
    : Object(pForm, pImage)
    , m_pDataGame(pDataGame)
    , m_pSlot(pSlot)
{
    m_Pos.set(x, y);
    addToDrawLayer(0, true);
}

bool ObjectTrap::onUpdate(int /*nElapsed*/)
{
    if (m_bFinished)
        return false;
    switch (m_nState) {
    case STATE_REARMING:
        if (++m_nTimer > 239) {
            m_nState = STATE_ARMED;
            m_nTimer = 0;
        }
        break;
    case STATE_ARMED:
        // Looks on one turn in four, when the counter modulo 4 is 1.
        if ((m_pDataGame->m_nTurnCounter & 3) == 1)
            checkForEnemies();
        break;
    case STATE_SNAPPING:
        if (++m_nTimer > 5) {
            m_nTimer = 0;
            ++m_nFrame;
            // The second blow comes six ticks after the first and strikes whatever is in the box
            // by then.
            if (m_nFrame == 1)
                dealDamage();
            else if (m_nFrame == 2)
                m_nState = STATE_CLOSED;
        }
        break;
    case STATE_CLOSED:
        if (++m_nTimer > 29) {
            m_nTimer = 0;
            m_nFrame = 0;
            m_nState = STATE_OPENING;
        }
        break;
    default:
        if (++m_nTimer > 5) {
            m_nTimer = 0;
            if (++m_nFrame > 2)
                m_nState = STATE_REARMING;
        }
        break;
    }
    return true;
}

namespace {
// Null is tested first because the later tests go through m_pObject. The limits are inclusive: a
// trap at x 100 catches x 75 to 125.
bool inBox(const ObjectTrap& trap, const DataWalker* w)
{
    if (w->m_pObject == nullptr || w->m_nTodo == DataWalker::TODO_NOT_SPAWNED || w->m_pObject->isFlying() ||
        w->m_pObject->isDying())
        return false;
    const BXPoint p = w->m_pObject->getPos();
    return std::abs(trap.m_Pos.m_nY - p.m_nY) <= ObjectTrap::REACH_Y &&
           std::abs(trap.m_Pos.m_nX - p.m_nX) <= ObjectTrap::REACH_X;
}
} // namespace

void ObjectTrap::checkForEnemies()
{
    for (int i = m_pDataGame->m_Walkers.size() - 1; i >= 0; --i) {
        if (!inBox(*this, m_pDataGame->getWalker(i)))
            continue;
        dealDamage();
        m_nState = STATE_SNAPPING;
        m_nTimer = 0;
        m_nFrame = 0;
        return;
    }
}

void ObjectTrap::dealDamage()
{
    // Counting down from the size at the start leaves out entries appended while the blow is
    // dealt.
    for (int i = m_pDataGame->m_Walkers.size() - 1; i >= 0; --i) {
        DataWalker* w = m_pDataGame->getWalker(i);
        if (inBox(*this, w))
            w->m_pObject->receiveTrapAttack(m_pSlot, ATTACK);
    }
}

void ObjectTrap::onDraw(BXGraphics* pGraphics, int /*x*/, int /*y*/, int /*nLayer*/)
{
    BattleHost* pHost = m_pDataGame->getHost();
    if (pHost == nullptr)
        return;
    int nEntry = -1;
    switch (m_nState) {
    case STATE_ARMED: nEntry = RES_TRAP_ARMED; break;
    case STATE_SNAPPING: nEntry = RES_TRAP_SNAP + m_nFrame; break;
    case STATE_CLOSED: nEntry = RES_TRAP_CLOSED; break;
    // Frames 0 and 1 use entries 44 and 45, frame 2 the armed picture.
    case STATE_OPENING: nEntry = m_nFrame <= 1 ? RES_TRAP_OPEN + m_nFrame : RES_TRAP_ARMED; break;
    default: return;
    }
    const BXRect& r = pHost->getRes().getRect(nEntry);
    pGraphics->drawImage(m_pImage, m_Pos.m_nX - r.m_nWidth / 2, m_Pos.m_nY + 3 - r.m_nHeight, r);
}
