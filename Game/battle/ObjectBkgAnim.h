// A looping decoration of the map (water, flags, fires), cut as a strip of frames from a sheet.
#pragma once

#include "BXRect.h"
#include "battle/Object.h"

class BXForm;
class BXGraphics;
class BXImage;
class DataGame;

class ObjectBkgAnim : public Object {
public:
    // Frames lie nFrameStep pixels right of each other, or -nFrameStep pixels below each other
    // when the step is negative. The first frame shown is drawn from the platform's generator
    // through the battle state's host, so that equal decorations do not move in step.
    ObjectBkgAnim(BXForm* pForm, BXImage* pImage, DataGame* pDataGame, int nSrcX, int nSrcY, int nWidth, int nHeight,
                  int nFrameStep, int nFrameCount, int x, int y, int nPeriod);

    bool onUpdate(int nElapsed) override;
    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    // The sheet rectangle of the current frame.
    BXRect frameRect() const;

    BXRect m_Src;          // frame 0 in the sheet
    int m_nFrameStep;      // pixels, see above
    int m_nFrameCount;
    int m_nFrame;          // 0..m_nFrameCount - 1
    int m_nPeriod;         // updates per frame
    int m_nCountdown;      // updates left on the current frame
    DataGame* m_pDataGame; // borrowed, unused
};
