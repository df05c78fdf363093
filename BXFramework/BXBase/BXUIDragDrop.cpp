// BXUIDragDrop: pick up, drag, drop or return, and the drawing of the held item and its markers.
#include "BXUIDragDrop.h"

#include "BXForm.h"
#include "BXGraphics.h"
#include "BXPoint.h"

#include <algorithm>

// Lets the player carry an item to one of several drop positions, with the focus as the driving
// state. A press inside the rectangle takes the focus, drags move m_Rect, and the release only
// gives the focus up; onFocus then drops the item or sends it home. m_nBaseX and m_nBaseY keep the
// home position in screen coordinates, apart from m_Rect, which follows the finger. The owner
// learns the outcome through events.
BXUIDragDrop::BXUIDragDrop(BXForm* pForm, int x, int y, BXImage* pImage, const BXRect& texRect,
                           const BXRect& markerTexRect, int nUserValue)
    : BXUI(pForm, nullptr), m_nUserValue(nUserValue), m_pImage(pImage), m_TexRect(texRect),
      m_MarkerTexRect(markerTexRect)
{
    m_Rect.set(m_Rect.m_nX + x, m_Rect.m_nY + y, texRect.m_nWidth, texRect.m_nHeight);
    m_nBaseX = static_cast<int16_t>(m_Rect.m_nX);
    m_nBaseY = static_cast<int16_t>(m_Rect.m_nY);
}

bool BXUIDragDrop::onUpdate(int /*nElapsed*/)
{
    m_Blink.advance();
    return true;
}

void BXUIDragDrop::onFocus(bool bGained)
{
    invalidate(2);
    if (bGained) {
        addToDrawLayer(0, true);
        m_bDragging = false;
        return;
    }
    // A press released without a drag also goes through returnToBase and sends event 6. The flag
    // is cleared last, so isDragging() still answers true while the receiver of a drop or return
    // event runs.
    if (m_bDragging)
        drop();
    else
        returnToBase();
    m_bDragging = false;
}

void BXUIDragDrop::drop()
{
    const int cx = m_Rect.m_nX + m_Rect.m_nWidth / 2;
    const int cy = m_Rect.m_nY + m_Rect.m_nHeight / 2;
    const int mw = m_MarkerTexRect.m_nWidth;
    const int mh = m_MarkerTexRect.m_nHeight;
    // The search starts at the position added last and stops at the first within reach, so where
    // two reaches overlap the later one wins, even if the other is closer.
    for (auto it = m_DropPositions.rbegin(); it != m_DropPositions.rend(); ++it) {
        const long long dx = cx - it->m_nX - mw / 2;
        const long long dy = cy - it->m_nY - mh / 2;
        // The limit is inclusive: offsets of 20 and 20 give 800 and drop, 21 and 20 give 841 and
        // do not.
        if (dx * dx + dy * dy <= DROP_REACH_SQ) {
            // The item is moved before the event, so the receiver sees it in place. The base stays
            // as it was: a later return goes there, not to this position, unless setXY is called.
            m_Rect.setXY(it->m_nX, it->m_nY);
            sendEvent(EVENT_DROPPED, this, it->m_nId);
            return;
        }
    }
    returnToBase();
}

void BXUIDragDrop::returnToBase()
{
    m_Rect.setXY(m_nBaseX, m_nBaseY);
    invalidate(2);
    sendEvent(EVENT_RETURNED, this, m_nUserValue);
}

bool BXUIDragDrop::onMouseDown(int x, int y)
{
    if (!m_Rect.isCollide(x, y))
        return false;
    setFocus();
    return true;
}

bool BXUIDragDrop::onMouseDoubleTap(int x, int y)
{
    return onMouseDown(x, y);
}

bool BXUIDragDrop::onMouseDrag(int x, int y, int /*nPrevX*/, int /*nPrevY*/, int /*nTouchCount*/)
{
    if (!isInFocus())
        return false;
    // Sent once per pick-up, on the first drag and before the item moves, so the receiver still
    // sees the old rectangle.
    if (!m_bDragging) {
        m_bDragging = true;
        sendEvent(EVENT_DRAG_BEGIN, this, m_nUserValue);
    }
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    // The item is centred on the finger and lifted, then kept on the screen. For a 48 by 48 item,
    // a finger at (100, 200) gives (76, 116); at y = 50 the top would be -34 and becomes 0. The
    // inner max keeps the upper limit from falling below 0, which std::clamp requires, so an
    // oversized item sits at 0.
    const int nLeft = std::clamp(x - w / 2, 0, std::max(0, SCREEN_WIDTH - w));
    const int nTop = std::clamp(y - h / 2 - LIFT, 0, std::max(0, SCREEN_HEIGHT - h));
    m_Rect.setXY(nLeft, nTop);
    invalidate(2);
    return true;
}

bool BXUIDragDrop::onMouseUp(int /*x*/, int /*y*/)
{
    if (!isInFocus())
        return false;
    removeFocus();
    return true;
}

void BXUIDragDrop::addDropPos(int x, int y, int nId)
{
    m_DropPositions.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(nId)});
}

void BXUIDragDrop::addDropPos(const BXPoint& point, int nId)
{
    addDropPos(point.m_nX, point.m_nY, nId);
}

void BXUIDragDrop::setXY(int x, int y)
{
    // Without an owner the coordinates are taken as screen coordinates.
    const BXForm* pForm = getOwner();
    const int nX = x + (pForm != nullptr ? pForm->getRect().m_nX : 0);
    const int nY = y + (pForm != nullptr ? pForm->getRect().m_nY : 0);
    m_Rect.setXY(nX, nY);
    m_nBaseX = static_cast<int16_t>(nX);
    m_nBaseY = static_cast<int16_t>(nY);
    invalidate(2);
}

void BXUIDragDrop::setBlinking(int nPeriod)
{
    m_Blink.set(nPeriod);
}

void BXUIDragDrop::setTexCoords(int x, int y)
{
    m_TexRect.setXY(x, y);
    invalidate(2);
}

void BXUIDragDrop::onRedraw(BXGraphics* pGraphics, int nOffsetX, int nOffsetY)
{
    if (pGraphics == nullptr || m_pImage == nullptr)
        return;
    const int x = m_Rect.m_nX + nOffsetX;
    const int y = m_Rect.m_nY + nOffsetY;
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    const BXRect& t = m_TexRect;
    if (isInFocus()) {
        pGraphics->drawShadowCenter(m_pImage, x + w / 2 + 2, y + h / 2 + 2, w, h, t.m_nX, t.m_nY, t.m_nWidth,
                                    t.m_nHeight, 0, nullptr);
        // Each marker is centred in an item-sized box at its position: a 32 pixel marker for a 48
        // pixel item is inset by 8. Shadow and markers come before the item, so it covers them.
        const BXRect& m = m_MarkerTexRect;
        // The markers stay where the form put them, whatever the drawing offset.
        for (auto it = m_DropPositions.rbegin(); it != m_DropPositions.rend(); ++it)
            pGraphics->drawImage(m_pImage, it->m_nX + (w - m.m_nWidth) / 2, it->m_nY + (h - m.m_nHeight) / 2, m.m_nX,
                                 m.m_nY, m.m_nWidth, m.m_nHeight);
    }
    if (m_nTintColour != 0)
        pGraphics->drawImageBlend(m_pImage, x, y, w, h, t.m_nX, t.m_nY, t.m_nWidth, t.m_nHeight, m_nTintColour, 0);
    else
        pGraphics->drawImage(m_pImage, x, y, t.m_nX, t.m_nY, t.m_nWidth, t.m_nHeight);
    // With a period of 10 the strength climbs from 64 at counter 0 to 127 at counter 10, then goes
    // from 122 at 11 down to 65 at 20.
    if (m_Blink.isOn())
        pGraphics->drawSpecial(m_pImage, x, y, w, h, t.m_nX, t.m_nY, t.m_nWidth, t.m_nHeight, getBlinkStrength());
}
