// The base of every widget: a rectangle in screen coordinates, visibility, a redraw count, the
// tooltip lines and the routing of the form's touches to the widget-level handlers.
#pragma once

#include "BXObject.h"
#include "BXRect.h"
#include "BXString.h"
#include "BXVector.h"

#include <cstdint>

class BXFont;

// One line of a widget's tooltip.
struct BXUIToolTipLine {
    BXString m_sText;
    unsigned int m_nColour = 0;  // red in the lowest byte, alpha in the highest (0 = opaque)
    BXFont* m_pFont = nullptr;   // borrowed from the renderer
    uint8_t m_nMark = 0;         // 1 = the application draws a highlighted band behind it
};

class BXUI : public BXObject {
public:
    static constexpr int TOOLTIP_WIDTH = 400; // pixels; wider texts are wrapped

    // pRect is relative to the form (null: an empty rectangle at the form's origin).
    BXUI(BXForm* pForm, const BXRect* pRect);
    ~BXUI() override;

    // While the redraw count is above 0: repaints the form's background under the widget and,
    // when visible, the widget itself (onRedraw); then the count drops by one.
    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    bool onUpdate(int nElapsed) override;
    // Form-level handlers: 0 when the widget took the touch, -1 when not.
    int onMouseDown(int x, int y, bool bFlag) override;
    int onMouseUp(int x, int y, bool bFlag) override;
    int onMouseDrag(int x, int y, int nPrevX, int nPrevY, int nTouchCount, bool bFlag) override;
    int onMouseDoubleTap(int x, int y, bool bFlag) override;
    void invalidate(int nCount) override { m_nInvalidate = nCount; }
    BXVector* getToolTip() override { return &m_ToolTips; }

    // Where the tooltip points: the middle of the top edge.
    virtual void getToolTipPos(int& x, int& y);
    virtual void onRedraw(BXGraphics* pGraphics, int x, int y);
    // Widget-level handlers, true when handled. A widget that overrides one of these names
    // brings the form-level overloads back into scope with `using BXUI::onMouseDown;` and so on.
    virtual bool onMouseDown(int x, int y);
    virtual bool onMouseUp(int x, int y);
    virtual bool onMouseDrag(int x, int y, int nPrevX, int nPrevY, int nTouchCount);
    virtual bool onMouseDoubleTap(int x, int y);

    void setVisible(bool bVisible);
    bool isVisible() const { return m_bVisible; }
    // Adds the text as one line, or as several when it holds '|' or is wider than 400 pixels.
    void addToolTip(const char* pText, unsigned int nColour, BXFont* pFont, int nMark);
    void clearToolTip();
    // Replaces the lines with the other widget's, unmarked.
    void copyToolTip(const BXUI& other);
    int getToolTipCount() const { return m_ToolTips.size(); }
    const BXUIToolTipLine* getToolTipLine(int nIndex) const { return m_ToolTips.at<BXUIToolTipLine>(nIndex); }

    const BXRect& getRect() const { return m_Rect; }
    // Moves and sizes the widget (screen coordinates); it is drawn anew.
    void setRect(const BXRect& rect)
    {
        m_Rect = rect;
        invalidate(2);
    }
    int getInvalidate() const { return m_nInvalidate; }
    void setAlive(bool bAlive) { m_bAlive = bAlive; }

protected:
    void addToolTipLine(const char* pText, unsigned int nColour, BXFont* pFont, int nMark);

    int m_nInvalidate = 2;   // draws still due; 2 after construction
    bool m_bVisible = true;
    BXRect m_Rect;           // screen coordinates
    BXVector m_ToolTips;     // BXUIToolTipLine*, owned
    bool m_bAlive = true;    // false asks the form to delete the widget
};
