// An on/off switch drawn from one strip picture: a window slides over the strip as the knob
// moves; released between the ends, the knob springs to the nearer end. Sends event 4 with its
// user value when the switch changes.
#pragma once

#include "BXUIImage.h"

class BXUISlider : public BXUIImage {
public:
    static constexpr int EVENT_SWITCHED = 4;
    static constexpr int SPRING_STEP = 2; // pixels per update

    // The strip texture rectangle is S wide; the widget is k + (S - k) / 2 wide, switched on.
    BXUISlider(BXForm* pForm, int x, int y, int nKnobWidth, BXImage* pImage, const BXRect* pStripTexRect,
               int nUserValue);

    // The spring; never asks to be deleted.
    bool onUpdate(int nElapsed) override;
    void onRedraw(BXGraphics* pGraphics, int x, int y) override;
    using BXUI::onMouseDoubleTap;
    using BXUI::onMouseDown;
    using BXUI::onMouseDrag;
    using BXUI::onMouseUp;
    bool onMouseDown(int x, int y) override;
    bool onMouseUp(int x, int y) override;
    bool onMouseDrag(int x, int y, int nPrevX, int nPrevY, int nTouchCount) override;
    bool onMouseDoubleTap(int x, int y) override;

    // Changes the state (event 4 when it changes and bNotify) and puts the knob at that end.
    void setOn(bool bOn, bool bNotify);
    // Clamped to 0..max; reaching an end switches (with the event).
    void setKnobPos(int nPos);
    void setEnable(bool bEnabled);
    void setDisableTex(int x, int y);

    bool isOn() const { return m_bOn; }
    int getKnobPos() const { return m_nKnobPos; }
    int getKnobMax() const { return m_Rect.m_nWidth - m_nKnobWidth; }

private:
    int m_nUserValue;
    bool m_bEnabled = true;
    int16_t m_nStripX;          // texture origin of the strip
    int16_t m_nStripY;
    int16_t m_nDisabledX = -1;  // -1: no disabled look
    int16_t m_nDisabledY = 0;
    int16_t m_nKnobWidth;       // pixels
    int16_t m_nKnobPos;         // pixels from the off end, 0..getKnobMax()
    bool m_bOn = true;
};
