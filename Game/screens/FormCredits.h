// The credits: a roll of 100 lines rising over the world-map picture, dragged by the finger, that
// returns to the main menu by itself when it has passed (or at once with the back button).
#pragma once

#include "BXForm.h"

class BXFont;
class BXUIButton;
class BXUIImage;

class FormCredits : public BXForm {
public:
    static constexpr int LINE_COUNT = 100;

    explicit FormCredits(const BXRect& rect);

    void onInit() override;
    void onShow() override;
    void onUpdate(int nElapsed) override;
    void onLoadResources() override;
    void onUnloadResources() override;
    // The form with the back button hidden, the roll, then the back button again over it.
    void onDraw(BXGraphics* pGraphics, int x, int y) override;
    void onMouseDrag(const int* pTouches, int nCount) override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    bool onFocusChanged(BXObject*) override { return true; }

    // The title and the lines at the roll's place.
    void drawOnTop(BXGraphics* pGraphics, int x, int y);
    static const char* line(int i);

    int getScrollY() const { return m_nScrollY; }
    int getScrollEnd() const { return m_nScrollEnd; }
    int getScrollStop() const { return m_nScrollStop; }
    BXUIButton* getBack() const { return m_pBtnBack; }

private:
    void leave();

    BXUIButton* m_pBtnBack = nullptr;    // the widgets belong to the form
    BXUIImage* m_pUITitleBkg = nullptr;
    int m_nScrollY = 0;                  // twice the distance the text has moved, 0..m_nScrollEnd
    int m_nScrollEnd = 0;
    int m_nScrollStop = 0;
    bool m_bLeft = false;                // the roll has ended and the menu is on its way
    BXFont* m_pFont = nullptr;           // "ErinGoBragh19", borrowed from the renderer
};
