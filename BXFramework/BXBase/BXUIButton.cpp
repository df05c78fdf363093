// BXUIButton: press, release and click, the three looks and the label.
#include "BXUIButton.h"

#include "BXAssert.h"
#include "BXFont.h"
#include "BXGraphics.h"

// Turns touches on a picture widget into one click event and swaps the texture origin to match the
// button's state. The constructors copy the origin that BXUIImage settled on as the normal look,
// which adjustTexture later restores. Without a pressed look the press itself clicks; with one,
// the press takes the focus, onFocus swaps the origin and the release clicks. m_bClickOnRelease
// carries that choice from onMouseDown to onMouseUp.
BXUIButton::BXUIButton(BXForm* pForm, int x, int y, int nWidth, int nHeight, BXImage* pImage, const BXRect* pTexRect,
                       int nUserValue)
    : BXUIImage(pForm, x, y, nWidth, nHeight, pImage, pTexRect), m_nUserValue(nUserValue),
      m_nNormalX(static_cast<int16_t>(m_TexRect.m_nX)), m_nNormalY(static_cast<int16_t>(m_TexRect.m_nY))
{
}

BXUIButton::BXUIButton(BXForm* pForm, int x, int y, BXImage* pImage, const BXRect* pTexRect, int nUserValue)
    : BXUIImage(pForm, x, y, pImage, pTexRect), m_nUserValue(nUserValue),
      m_nNormalX(static_cast<int16_t>(m_TexRect.m_nX)), m_nNormalY(static_cast<int16_t>(m_TexRect.m_nY))
{
}

bool BXUIButton::onUpdate(int nElapsed)
{
    // The base call is needed to advance the blink; its answer is dropped, so setAlive(false) does
    // not remove a button.
    BXUIImage::onUpdate(nElapsed);
    return true;
}

void BXUIButton::adjustTexture()
{
    // Disabled wins over held, so a focused button that gets disabled loses its pressed look. Only
    // x is compared with NONE.
    if (!m_bEnabled) {
        if (m_nDisabledX != NONE)
            setTexCoords(m_nDisabledX, m_nDisabledY);
        else
            setTexCoords(m_nNormalX, m_nNormalY);
    } else if (isInFocus() && m_nPressedX != NONE) {
        setTexCoords(m_nPressedX, m_nPressedY);
    } else {
        setTexCoords(m_nNormalX, m_nNormalY);
    }
}

void BXUIButton::onFocus(bool /*bGained*/)
{
    adjustTexture();
    invalidate(2);
}

void BXUIButton::onRedraw(BXGraphics* pGraphics, int x, int y)
{
    BXUIImage::onRedraw(pGraphics, x, y);
    if (pGraphics == nullptr || m_pFont == nullptr || m_sLabel.getText() == nullptr)
        return;
    // Drawn after the picture, so the label lies on top. A height of 40 and a line height of 16
    // put the text 12 pixels below the top edge.
    pGraphics->drawText(m_Rect.m_nX + x + m_Rect.m_nWidth / 2,
                        m_Rect.m_nY + y + (m_Rect.m_nHeight - m_pFont->getLineHeight()) / 2, m_sLabel.getText(), 0,
                        m_pFont, BXGraphics::ALIGN_CENTER);
}

bool BXUIButton::onMouseDown(int /*x*/, int /*y*/)
{
    if (!m_bEnabled || !m_bVisible)
        return false;
    // One click per touch: without a pressed look on the press, else on the release. A button
    // with tooltip lines is focused by the press either way, so the release must not click again.
    if (m_nPressedX == NONE) {
        m_bClickOnRelease = false;
        sendEvent(EVENT_CLICK, this, m_nUserValue);
        return true;
    }
    m_bClickOnRelease = true;
    setFocus();
    invalidate(2);
    return true;
}

bool BXUIButton::onMouseUp(int x, int y)
{
    if (!isInFocus())
        return false;
    // The flag is copied and cleared before the event, so the receiver finds no click pending. A
    // release outside the rectangle sends nothing but still gives up the focus.
    const bool bClick = m_bClickOnRelease;
    m_bClickOnRelease = false;
    if (bClick && m_Rect.isCollide(x, y) && m_bEnabled)
        sendEvent(EVENT_CLICK, this, m_nUserValue);
    removeFocus();
    return false;
}

bool BXUIButton::onMouseDrag(int /*x*/, int /*y*/, int /*nPrevX*/, int /*nPrevY*/, int /*nTouchCount*/)
{
    return false;
}

bool BXUIButton::onMouseDoubleTap(int x, int y)
{
    return onMouseDown(x, y);
}

void BXUIButton::setHighlight(int x, int y)
{
    // An x other than NONE also moves the click from the press to the release.
    m_nPressedX = static_cast<int16_t>(x);
    m_nPressedY = static_cast<int16_t>(y);
}

void BXUIButton::setDisableTex(int x, int y)
{
    m_nDisabledX = static_cast<int16_t>(x);
    m_nDisabledY = static_cast<int16_t>(y);
    adjustTexture();
}

void BXUIButton::setEnable(bool bEnabled)
{
    m_bEnabled = bEnabled;
    adjustTexture();
    invalidate(2);
}

void BXUIButton::setText(const char* pLabel, BXFont* pFont)
{
    m_sLabel.set(pLabel != nullptr ? pLabel : "");
    if (pFont != nullptr)
        m_pFont = pFont;
    BX_ASSERT(m_pFont);
    invalidate(2);
}

void BXUIButton::setTexRect(const BXRect& rect)
{
    m_TexRect = rect;
    m_nNormalX = static_cast<int16_t>(rect.m_nX);
    m_nNormalY = static_cast<int16_t>(rect.m_nY);
    m_nPressedX = NONE;
    invalidate(2);
}
