// A panel of many unscaled pieces of one image, each at its own offset; it can lay itself out
// as a nine-slice panel once.
#pragma once

#include "BXUI.h"

#include <cstdint>
#include <vector>

class BXImage;

class BXUIMultiImage : public BXUI {
public:
    BXUIMultiImage(BXForm* pForm, int x, int y, int nWidth, int nHeight, BXImage* pImage);

    // Never asks to be deleted.
    bool onUpdate(int nElapsed) override;
    void onRedraw(BXGraphics* pGraphics, int x, int y) override;

    // The index of a stored rectangle with the same values (searched from the last), or of
    // this one, stored now. The rectangle must outlive the widget.
    int addTexRect(const BXRect* pRect);
    // A piece at (x, y) from the widget's origin.
    void add(int x, int y, const BXRect* pRect);
    // Adds the pieces of a nine-slice panel of the widget's size.
    void fillDrawRect(const BXRect* pTopLeft, const BXRect* pTop, const BXRect* pTopRight, const BXRect* pLeft,
                      const BXRect* pCentre, const BXRect* pRight, const BXRect* pBottomLeft, const BXRect* pBottom,
                      const BXRect* pBottomRight);

    int getPieceCount() const { return static_cast<int>(m_Pieces.size()); }
    int getTexRectCount() const { return static_cast<int>(m_TexRects.size()); }

private:
    struct Piece {
        int16_t m_nX;     // offset from the widget's origin
        int16_t m_nY;
        int16_t m_nIndex; // into m_TexRects
    };

    BXImage* m_pImage;                      // borrowed
    std::vector<const BXRect*> m_TexRects;  // borrowed; they must outlive the widget
    std::vector<Piece> m_Pieces;
};
