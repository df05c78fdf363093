// BXUITiledImage: the nine-slice drawing.
#include "BXUITiledImage.h"

#include "BXAssert.h"
#include "BXGraphics.h"

// Draws a resizable panel from nine rectangles of one image. setTile must come first, since
// onRedraw draws nothing until the rectangles are set; each redraw then has BXUINineSlice::layout
// work out the positions and draws one image per piece.
BXUITiledImage::BXUITiledImage(BXForm* pForm, int x, int y, int nWidth, int nHeight, BXImage* pImage)
    : BXUI(pForm, nullptr), m_pImage(pImage)
{
    m_Rect.set(m_Rect.m_nX + x, m_Rect.m_nY + y, nWidth, nHeight);
}

bool BXUITiledImage::onUpdate(int /*nElapsed*/)
{
    return true;
}

void BXUITiledImage::setTile(const BXRect* pTopLeft, const BXRect* pTop, const BXRect* pTopRight,
                             const BXRect* pLeft, const BXRect* pCentre, const BXRect* pRight,
                             const BXRect* pBottomLeft, const BXRect* pBottom, const BXRect* pBottomRight)
{
    // The order must match BXUINineSlice::Piece, whose values index this array.
    const BXRect* rects[BXUINineSlice::COUNT] = {pTopLeft, pTop,        pTopRight, pLeft,       pCentre,
                                                 pRight,   pBottomLeft, pBottom,   pBottomRight};
    for (int i = 0; i < BXUINineSlice::COUNT; i++) {
        BX_ASSERT(rects[i] != nullptr);
        m_pTiles[i] = rects[i];
    }
    // The corner size is copied here, while the rectangles themselves are read again on each draw.
    m_nCornerWidth = pTopLeft->m_nWidth;
    m_nCornerHeight = pTopLeft->m_nHeight;
    invalidate(2);
}

void BXUITiledImage::onRedraw(BXGraphics* pGraphics, int x, int y)
{
    // setTile fills all nine entries together, so checking the first is enough.
    if (pGraphics == nullptr || m_pImage == nullptr || m_pTiles[0] == nullptr)
        return;
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    if (w < 2 * m_nCornerWidth || h < 2 * m_nCornerHeight)
        return;
    const int nLeft = m_Rect.m_nX + x;
    const int nTop = m_Rect.m_nY + y;
    // Counts round up: a panel 100 wide with sides of 16 and a centre of 32 gets three centre
    // columns for 68 inner pixels.
    BXUINineSlice::layout(w, h, m_pTiles, [&](int px, int py, int nPiece) {
        const BXRect& t = *m_pTiles[nPiece];
        pGraphics->drawImage(m_pImage, nLeft + px, nTop + py, t.m_nX, t.m_nY, t.m_nWidth, t.m_nHeight);
    });
}
