// A nine-slice panel drawn from one image at the widget's size on every draw: corners, repeated
// edges and repeated centre pieces. Narrower or lower than two corners, it draws nothing.
#pragma once

#include "BXUI.h"
#include "BXUINineSlice.h"

class BXImage;

class BXUITiledImage : public BXUI {
public:
    BXUITiledImage(BXForm* pForm, int x, int y, int nWidth, int nHeight, BXImage* pImage);

    // Never asks to be deleted.
    bool onUpdate(int nElapsed) override;
    void onRedraw(BXGraphics* pGraphics, int x, int y) override;

    // The nine texture rectangles (top-left first, bottom-right last); they must outlive the
    // widget. The corner size is the top-left rectangle's.
    void setTile(const BXRect* pTopLeft, const BXRect* pTop, const BXRect* pTopRight, const BXRect* pLeft,
                 const BXRect* pCentre, const BXRect* pRight, const BXRect* pBottomLeft, const BXRect* pBottom,
                 const BXRect* pBottomRight);

private:
    BXImage* m_pImage;                                          // borrowed
    const BXRect* m_pTiles[BXUINineSlice::COUNT] = {};          // borrowed; all null until setTile
    int m_nCornerWidth = 0;
    int m_nCornerHeight = 0;
};
