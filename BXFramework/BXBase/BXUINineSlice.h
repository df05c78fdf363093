// The layout of a nine-slice panel: corners, repeated edges and repeated centre pieces covering
// a W x H area, the right column and the bottom row placed last so they cover any overshoot.
#pragma once

#include "BXRect.h"

namespace BXUINineSlice {

// Indices of the nine texture rectangles, in the order setTile and fillDrawRect take them.
enum Piece { TOP_LEFT, TOP, TOP_RIGHT, LEFT, CENTRE, RIGHT, BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT, COUNT };

// Calls place(x, y, piece) for every piece in drawing order, x and y relative to the area.
// Every pointer must be set.
template <typename Place>
void layout(int nWidth, int nHeight, const BXRect* const* pRects, Place place)
{
    const BXRect& tl = *pRects[TOP_LEFT];
    const BXRect& top = *pRects[TOP];
    const BXRect& left = *pRects[LEFT];
    const BXRect& centre = *pRects[CENTRE];
    const BXRect& right = *pRects[RIGHT];
    const BXRect& bl = *pRects[BOTTOM_LEFT];
    const BXRect& bottom = *pRects[BOTTOM];
    // Centre pieces needed to cover the inside; none when a centre piece has no size.
    const int nAcross = centre.m_nWidth > 0 ? (nWidth + centre.m_nWidth - left.m_nWidth - right.m_nWidth - 1) / centre.m_nWidth : 0;
    const int nDown = centre.m_nHeight > 0 ? (nHeight + centre.m_nHeight - top.m_nHeight - bottom.m_nHeight - 1) / centre.m_nHeight : 0;
    const int nRightX = nWidth - right.m_nWidth;

    place(0, 0, TOP_LEFT);
    for (int i = 0; i < nAcross; i++)
        place(tl.m_nWidth + i * top.m_nWidth, 0, TOP);
    place(nRightX, 0, TOP_RIGHT);
    for (int j = 0; j < nDown; j++) {
        const int y = top.m_nHeight + j * centre.m_nHeight;
        place(0, y, LEFT);
        for (int i = 0; i < nAcross; i++)
            place(left.m_nWidth + i * centre.m_nWidth, y, CENTRE);
        place(nRightX, y, RIGHT);
    }
    const int nBottomY = nHeight - bottom.m_nHeight;
    place(0, nBottomY, BOTTOM_LEFT);
    for (int i = 0; i < nAcross; i++)
        place(bl.m_nWidth + i * bottom.m_nWidth, nBottomY, BOTTOM);
    place(nRightX, nBottomY, BOTTOM_RIGHT);
}

} // namespace BXUINineSlice
