// A draggable item: picked up by a press, it floats 60 pixels above the finger while dragged and,
// released, lands on the nearest drop position within reach or goes back to its base.
// Events: 5 drag began, 6 back at base (user value), 7 dropped (the drop position's id).
#pragma once

#include "BXUI.h"
#include "BXUIBlink.h"

#include <cstdint>
#include <vector>

class BXImage;
class BXPoint;

class BXUIDragDrop : public BXUI {
public:
    static constexpr int EVENT_DRAG_BEGIN = 5;
    static constexpr int EVENT_RETURNED = 6;
    static constexpr int EVENT_DROPPED = 7;
    static constexpr int LIFT = 60;            // pixels the item floats above the finger
    static constexpr int DROP_REACH_SQ = 800;  // squared pixels from a drop position's centre
    static constexpr int SCREEN_WIDTH = 480;
    static constexpr int SCREEN_HEIGHT = 320;

    // x and y relative to the form; the size is the texture rectangle's; the base is that origin.
    BXUIDragDrop(BXForm* pForm, int x, int y, BXImage* pImage, const BXRect& texRect, const BXRect& markerTexRect,
                 int nUserValue);

    // Advances the blinking; never asks to be deleted.
    bool onUpdate(int nElapsed) override;
    // Picked up: moves to draw layer 0 alone. Let go: drops or returns.
    void onFocus(bool bGained) override;
    void onRedraw(BXGraphics* pGraphics, int x, int y) override;
    using BXUI::onMouseDoubleTap;
    using BXUI::onMouseDown;
    using BXUI::onMouseDrag;
    using BXUI::onMouseUp;
    bool onMouseDown(int x, int y) override;
    bool onMouseUp(int x, int y) override;
    bool onMouseDrag(int x, int y, int nPrevX, int nPrevY, int nTouchCount) override;
    bool onMouseDoubleTap(int x, int y) override;

    // A drop position: its top-left in screen coordinates and its id (16 bits, signed).
    void addDropPos(int x, int y, int nId);
    void addDropPos(const BXPoint& point, int nId);
    void removeAllDropPos() { m_DropPositions.clear(); }
    // Back to the base position, with event 6.
    void returnToBase();
    // Moves the item and its base (relative to the form).
    void setXY(int x, int y);
    void setBlinking(int nPeriod);
    void setTexCoords(int x, int y);

    bool isDragging() const { return m_bDragging; }
    int getBlinkPeriod() const { return m_Blink.m_nPeriod; }   // updates per half blink, 0 = still
    int getUserValue() const { return m_nUserValue; }
    int getDropPosCount() const { return static_cast<int>(m_DropPositions.size()); }

    unsigned int m_nTintColour = 0; // 0 = not tinted; written directly by the item's users

private:
    struct DropPos {
        int16_t m_nX;  // screen coordinates
        int16_t m_nY;
        int16_t m_nId;
    };
    void drop();
    // 64..191: the held item never fades out completely.
    int getBlinkStrength() const { return 64 + m_Blink.strength(63, 127); }

    int m_nUserValue;
    BXImage* m_pImage;         // borrowed
    BXRect m_TexRect;          // the item
    BXRect m_MarkerTexRect;    // the drop marker
    int16_t m_nBaseX;          // screen coordinates
    int16_t m_nBaseY;
    bool m_bDragging = false;
    BXUIBlink m_Blink;
    std::vector<DropPos> m_DropPositions;
};
