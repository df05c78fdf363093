// BXUIImage: the picture drawing with its shadow, rotation, tint, fade and blink.
#include "BXUIImage.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "BXImage.h"

#include <cstdlib>

namespace {

// Draws one part of an image over the widget's rectangle, choosing the drawing call from the
// angle, brightness, alpha and mirroring. The constructors settle the texture rectangle and the
// screen rectangle, the setters only store values, and onRedraw combines them each time it runs.
// onUpdate moves the blink counter, from which onRedraw takes the strength of the overlay.
BXRect texRectOf(BXImage* pImage, const BXRect* pTexRect)
{
    if (pTexRect != nullptr)
        return *pTexRect;
    if (pImage != nullptr)
        return BXRect(0, 0, pImage->getWidth(), pImage->getHeight());
    return BXRect();
}

} // namespace

BXUIImage::BXUIImage(BXForm* pForm, int x, int y, int nWidth, int nHeight, BXImage* pImage, const BXRect* pTexRect)
    : BXUI(pForm, nullptr), m_pImage(pImage), m_TexRect(texRectOf(pImage, pTexRect))
{
    m_Rect.set(m_Rect.m_nX + x, m_Rect.m_nY + y, nWidth, nHeight);
}

BXUIImage::BXUIImage(BXForm* pForm, int x, int y, BXImage* pImage, const BXRect* pTexRect)
    : BXUI(pForm, nullptr), m_pImage(pImage), m_TexRect(texRectOf(pImage, pTexRect))
{
    // A mirrored part has a negative texture width, so the widget takes the absolute value to keep
    // a positive size on screen.
    m_Rect.set(m_Rect.m_nX + x, m_Rect.m_nY + y, std::abs(m_TexRect.m_nWidth), m_TexRect.m_nHeight);
}

BXUIImage::BXUIImage(BXForm* pForm, const BXRect& rect, BXImage* pImage, const BXRect* pTexRect)
    : BXUI(pForm, &rect), m_pImage(pImage)
{
    // Unlike the other constructors, this one does not fall back to the whole image; the pointer
    // is read directly.
    const BXRect* pRect = pTexRect;
    BX_ASSERT(pRect);
    m_TexRect = *pRect;
}

bool BXUIImage::onUpdate(int /*nElapsed*/)
{
    m_Blink.advance();
    return m_bAlive;
}

void BXUIImage::setShadow(int dx, int dy)
{
    m_nShadowX = static_cast<int16_t>(dx);
    m_nShadowY = static_cast<int16_t>(dy);
}

void BXUIImage::setBlinking(int nPeriod)
{
    m_Blink.set(nPeriod);
}

void BXUIImage::setTexCoords(int x, int y)
{
    // No redraw is requested here, so the caller has to invalidate, as BXUIButton::onFocus does.
    m_TexRect.m_nX = x;
    m_TexRect.m_nY = y;
}

void BXUIImage::onRedraw(BXGraphics* pGraphics, int nOffsetX, int nOffsetY)
{
    if (pGraphics == nullptr || m_pImage == nullptr)
        return;
    const int x = m_Rect.m_nX + nOffsetX;
    const int y = m_Rect.m_nY + nOffsetY;
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    const int tx = m_TexRect.m_nX;
    const int ty = m_TexRect.m_nY;
    const int th = m_TexRect.m_nHeight;
    const bool bMirror = m_TexRect.m_nWidth < 0;
    const int tw = std::abs(m_TexRect.m_nWidth);
    // A mirrored part is drawn as a quad of negative width over the same place.
    const int qx = bMirror ? x + w : x;
    // With x = 100 and w = 40 the mirrored quad starts at 140 and is -40 wide, so it still covers
    // 100 to 140.
    const int qw = bMirror ? -w : w;

    if (m_nShadowX != 0 || m_nShadowY != 0)
        pGraphics->drawShadowCenter(m_pImage, x + w / 2 + m_nShadowX, y + h / 2 + m_nShadowY, qw, h, tx, ty, tw, th,
                                    m_nAngle, nullptr);
    // A rotated picture ends here: brightness, alpha and blink have no effect while the angle is
    // not 0.
    if (m_nAngle != 0) {
        pGraphics->drawImageCenter(m_pImage, x + w / 2, y + h / 2, qw, h, tx, ty, tw, th, m_nAngle);
        return;
    }
    // Tint and fade are alternatives. When no branch matches, as with an alpha of 0, the picture
    // itself is not drawn, though the shadow above and the blink below still are.
    if (m_nBrightness == 255 && m_nAlpha == 255) {
        if (bMirror)
            pGraphics->drawImageMirror(m_pImage, x, y, w, h, tx, ty, tw, th);
        else
            pGraphics->drawImage(m_pImage, x, y, w, h, tx, ty, tw, th);
    } else if (m_nAlpha == 255 && m_nBrightness >= 1 && m_nBrightness <= 254) {
        const auto b = static_cast<unsigned>(m_nBrightness);
        // The same level goes into red, green and blue: 128 gives 0x808080.
        const unsigned nGrey = b | (b << 8) | (b << 16);
        if (bMirror)
            pGraphics->drawImageMirrorBlend(m_pImage, x, y, w, h, tx, ty, tw, th, nGrey, 0);
        else
            pGraphics->drawImageBlend(m_pImage, x, y, w, h, tx, ty, tw, th, nGrey, 0);
    } else if (m_nBrightness == 255 && m_nAlpha >= 1 && m_nAlpha <= 254) {
        pGraphics->drawAlpha(m_pImage, qx, y, qw, h, tx, ty, tw, th, m_nAlpha);
    }
    // With a period of 10 the overlay rises to 255 at counter 10, then falls from 230 at 11 to 0
    // at 20.
    if (m_Blink.isOn())
        pGraphics->drawSpecial(m_pImage, qx, y, qw, h, tx, ty, tw, th, getBlinkStrength());
}
