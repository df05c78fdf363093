// One decal on the battle map: a corpse, a stuck arrow, a crater, a fading trail.
#pragma once

#include "BXPoint.h"
#include "BXRect.h"

class BXImage;

struct DataStaticImage {
    BXPoint m_Pos;               // map pixels
    BXRect m_Src;                // source rectangle in the image
    BXImage* m_pImage = nullptr; // borrowed
    int m_nAngle = 0;            // degrees 0..359, or a drawing mode of 360 and above
    int m_nDuration = 0;         // plain: updates left; fading: alpha change per update
    int m_nAlpha = 0;            // 0 = plain; above 0 = current alpha of a fading decal
};
