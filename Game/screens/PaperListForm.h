// The paper page the log book and the high scores share: a title banner, a list of 44-pixel rows
// scrolled by dragging between y 50 and 270 with the paper's top and bottom bands drawn again
// over it, a "Close" button, and fades over a full-screen overlay on opening and on leaving for
// the world map.
#pragma once

#include "screens/CurtainForm.h"

class BXFont;
class BXImage;
class BXUIButton;
class BXUIImage;
class BXUIText;

class PaperListForm : public CurtainForm {
public:
    enum { STEP_OPEN = 51, STEP_FADE_IN = 52, STEP_WAITING = 53, STEP_CLOSE = 54, STEP_FADE_OUT = 55, STEP_LEAVE = 56 };
    static constexpr int ROW_HEIGHT = 44;     // a 40-pixel row and 4 of space
    static constexpr int ROW_BODY = 40;
    static constexpr int LIST_TOP = 50;
    static constexpr int LIST_BOTTOM = 270;
    static constexpr int ICON_X = 25;
    static constexpr int TEXT_X = 97;

    PaperListForm(const BXRect& rect, const char* pTitle);

    void onInit() override;
    void onUpdate(int nElapsed) override;
    void onDrawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y) override;
    void onMouseDrag(const int* pTouches, int nCount) override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    int getScrollY() const { return m_nScrollY; }
    int getScrollMax() const { return m_nScrollMax; }
    int getListHeight() const { return m_nListHeight; }
    BXUIButton* getClose() const { return m_pBtnClose; }

protected:
    // Starts the opening: overlay opaque, the list's height and where it opens.
    void open(int nListHeight, int nScrollY);
    // The paper picture and its sprite entry, for the page and the two bands.
    virtual BXImage* paperImage() const = 0;
    virtual int paperSprite() const = 0;
    // Draws the rows; row i's top is rowTop(i).
    virtual void drawRows(BXGraphics* pGraphics) = 0;
    int rowTop(int i) const { return LIST_TOP - m_nScrollY + ROW_HEIGHT * i; }
    // A picture centred in row i at the icon column.
    void drawRowIcon(BXGraphics* pGraphics, BXImage* pImage, int nSprite, int nTop);

    int m_nScrollY = 0;
    int m_nListHeight = 0;
    int m_nScrollMax = 0;
    BXFont* m_pFont = nullptr;        // "ErinGoBragh19", borrowed from the renderer
    BXUIButton* m_pBtnClose = nullptr; // the widgets belong to the form
    BXUIImage* m_pUITitleBkg = nullptr;
    BXUIText* m_pUITitle = nullptr;

private:
    void onClosed() override;

    const char* m_pTitle;             // static text
};
