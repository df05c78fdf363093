// Animation strips of the unit and enemy types: cells of a sprite sheet shared between frames.
#pragma once

#include <cstdint>

#include "BXPoint.h"
#include "BXRect.h"

// A row of nCount cells of w x h laid side by side from (x, y), each shown for nRepeat steps.
// Inset cells lose their top and left pixel row and their offset moves with them; the next
// cell still starts w pixels to the right.
struct AnimStrip {
    int nX;
    int nY;
    int nWidth;
    int nHeight;
    int nOffsetX;
    int nOffsetY;
    int nCount;
    int nRepeat;
    bool bInset;
};

// Where a strip lands: the type's cell store and one animation's frame list (all borrowed).
struct AnimSheet {
    BXRect* pRects;     // nMaxRects cells
    BXPoint* pOffsets;  // drawing offset of each cell
    int& nRectCount;
    int nMaxRects;
    uint8_t* pFrames;   // nMaxFrames entries: cell index per step
    uint8_t& nFrameCount;
    int nMaxFrames;
};

// Appends the strip: a cell equal to a stored one, offset included, reuses its index; running
// out of cells or frame entries is a programming error of the table.
void addStrip(const AnimSheet& sheet, const AnimStrip& strip);
