// BXUIMultiImage: the shared texture rectangles and the pieces drawn in the order added.
#include "BXUIMultiImage.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "BXUINineSlice.h"

// Builds a panel from pieces of one image that are drawn at their own size. add stores an offset
// and an index into m_TexRects, where pieces with equal rectangles share one entry, and
// fillDrawRect produces such pieces from a nine-slice layout. onRedraw adds the widget's origin to
// each offset, so the pieces follow when the widget moves.
BXUIMultiImage::BXUIMultiImage(BXForm* pForm, int x, int y, int nWidth, int nHeight, BXImage* pImage)
    : BXUI(pForm, nullptr), m_pImage(pImage)
{
    m_Rect.set(m_Rect.m_nX + x, m_Rect.m_nY + y, nWidth, nHeight);
}

bool BXUIMultiImage::onUpdate(int /*nElapsed*/)
{
    return true;
}

int BXUIMultiImage::addTexRect(const BXRect* pRect)
{
    BX_ASSERT(pRect != nullptr);
    // Rectangles are compared by value, so when an equal one is stored already, the caller's
    // pointer is not kept. Entries are only ever appended, which keeps the indices held by the
    // pieces valid.
    for (int i = static_cast<int>(m_TexRects.size()) - 1; i >= 0; i--)
        if (m_TexRects[static_cast<size_t>(i)]->isEqual(*pRect))
            return i;
    m_TexRects.push_back(pRect);
    return static_cast<int>(m_TexRects.size()) - 1;
}

void BXUIMultiImage::add(int x, int y, const BXRect* pRect)
{
    const int nIndex = addTexRect(pRect);
    m_Pieces.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(nIndex)});
    invalidate(2);
}

void BXUIMultiImage::fillDrawRect(const BXRect* pTopLeft, const BXRect* pTop, const BXRect* pTopRight,
                                  const BXRect* pLeft, const BXRect* pCentre, const BXRect* pRight,
                                  const BXRect* pBottomLeft, const BXRect* pBottom, const BXRect* pBottomRight)
{
    const BXRect* rects[BXUINineSlice::COUNT] = {pTopLeft, pTop,        pTopRight, pLeft,       pCentre,
                                                 pRight,   pBottomLeft, pBottom,   pBottomRight};
    for (const BXRect* pRect : rects)
        BX_ASSERT(pRect != nullptr);
    // The layout uses the size the widget has now; a later setRect does not lay the pieces out
    // again, and a second call adds its pieces on top of the first set.
    BXUINineSlice::layout(m_Rect.m_nWidth, m_Rect.m_nHeight, rects,
                          [this, &rects](int x, int y, int nPiece) { add(x, y, rects[nPiece]); });
}

void BXUIMultiImage::onRedraw(BXGraphics* pGraphics, int x, int y)
{
    if (pGraphics == nullptr || m_pImage == nullptr)
        return;
    for (const Piece& piece : m_Pieces) {
        const BXRect& t = *m_TexRects[static_cast<size_t>(piece.m_nIndex)];
        pGraphics->drawImage(m_pImage, m_Rect.m_nX + x + piece.m_nX, m_Rect.m_nY + y + piece.m_nY, t.m_nX, t.m_nY,
                             t.m_nWidth, t.m_nHeight);
    }
}
