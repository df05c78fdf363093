// BXUISlider: the knob under the finger, the spring and the switch.
#include "BXUISlider.h"

#include "BXGraphics.h"

// Shows a switch as a fixed-size window sliding over a strip picture, and turns touches into knob
// positions. A press on the knob takes the focus, drags move the knob while the focus is held, and
// after the release onUpdate carries it to an end. Drags and spring both go through setKnobPos,
// which calls setOn at either end.
BXUISlider::BXUISlider(BXForm* pForm, int x, int y, int nKnobWidth, BXImage* pImage, const BXRect* pStripTexRect,
                       int nUserValue)
    : BXUIImage(pForm, x, y, pImage, pStripTexRect), m_nUserValue(nUserValue),
      m_nStripX(static_cast<int16_t>(m_TexRect.m_nX)), m_nStripY(static_cast<int16_t>(m_TexRect.m_nY)),
      m_nKnobWidth(static_cast<int16_t>(nKnobWidth))
{
    // A strip 150 wide with a knob of 50 gives a widget 100 wide and a knob travel of 0 to 50.
    m_Rect.m_nWidth = nKnobWidth + (m_TexRect.m_nWidth - nKnobWidth) / 2;
    m_nKnobPos = static_cast<int16_t>(getKnobMax());
}

bool BXUISlider::onUpdate(int /*nElapsed*/)
{
    const int nMax = getKnobMax();
    // With a travel of 50, a knob let go at 24 steps down to 0, while one at 25 steps up to 49 and
    // is then clamped to 50.
    if (!isInFocus() && m_nKnobPos > 0 && m_nKnobPos < nMax)
        setKnobPos(m_nKnobPos < nMax / 2 ? m_nKnobPos - SPRING_STEP : m_nKnobPos + SPRING_STEP);
    return true;
}

void BXUISlider::onRedraw(BXGraphics* pGraphics, int x, int y)
{
    if (pGraphics == nullptr || m_pImage == nullptr)
        return;
    // The window moves against the knob: at the on end it starts at the strip's left edge, at the
    // off end a full travel further right.
    int tx = m_nStripX + m_Rect.m_nWidth - m_nKnobWidth - m_nKnobPos;
    int ty = m_nStripY;
    if (!m_bEnabled && m_nDisabledX != -1) {
        tx = m_nDisabledX;
        ty = m_nDisabledY;
    }
    pGraphics->drawImage(m_pImage, m_Rect.m_nX + x, m_Rect.m_nY + y, tx, ty, m_Rect.m_nWidth, m_Rect.m_nHeight);
}

bool BXUISlider::onMouseDown(int x, int y)
{
    if (!m_bEnabled || !m_bVisible)
        return false;
    const int nKnobLeft = m_Rect.m_nX + m_nKnobPos;
    if (x < nKnobLeft || x >= nKnobLeft + m_nKnobWidth || y < m_Rect.m_nY || y >= m_Rect.getBottom())
        return false;
    setFocus();
    invalidate(2);
    return true;
}

bool BXUISlider::onMouseUp(int /*x*/, int /*y*/)
{
    if (!isInFocus())
        return false;
    removeFocus();
    return true;
}

bool BXUISlider::onMouseDrag(int x, int /*y*/, int nPrevX, int /*nPrevY*/, int /*nTouchCount*/)
{
    if (!isInFocus())
        return false;
    setKnobPos(m_nKnobPos + x - nPrevX);
    return true;
}

bool BXUISlider::onMouseDoubleTap(int x, int y)
{
    return onMouseDown(x, y);
}

void BXUISlider::setOn(bool bOn, bool bNotify)
{
    if (bOn != m_bOn) {
        // Stored before the event goes out, so a receiver that calls isOn() reads the new state.
        m_bOn = bOn;
        if (bNotify)
            sendEvent(EVENT_SWITCHED, this, m_nUserValue);
    }
    m_nKnobPos = static_cast<int16_t>(bOn ? getKnobMax() : 0);
    invalidate(2);
}

void BXUISlider::setKnobPos(int nPos)
{
    const int nMax = getKnobMax();
    if (nPos < 0)
        nPos = 0;
    if (nPos > nMax)
        nPos = nMax;
    if (nPos == m_nKnobPos)
        return;
    m_nKnobPos = static_cast<int16_t>(nPos);
    if (nPos == nMax)
        setOn(true, true);
    else if (nPos == 0)
        setOn(false, true);
    invalidate(2);
}

void BXUISlider::setEnable(bool bEnabled)
{
    m_bEnabled = bEnabled;
    invalidate(2);
}

void BXUISlider::setDisableTex(int x, int y)
{
    m_nDisabledX = static_cast<int16_t>(x);
    m_nDisabledY = static_cast<int16_t>(y);
}
