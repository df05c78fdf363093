// The look and animation the six message and choice boxes share: a dimmer, a nine-slice panel that
// grows from the bottom edge along a quarter sine, a title banner, text lines, answer buttons and
// either a back button (choice boxes) or a "Close" button (information boxes). After its closing
// animation a box closes itself and hands its answer to the current form as a dialog result.
#pragma once

#include "screens/BoxRise.h"
#include "BXString.h"

class BXFont;
class BXUIButton;
class BXUIImage;
class BXUIText;
class BXUI;

class DialogMenuBox : public BoxRiseDialog {
public:
    enum Step { STEP_STARTING, STEP_OPENING, STEP_WAITING, STEP_PAUSING, STEP_CLOSING, STEP_CLOSED };
    static constexpr int PANEL_W = 353;
    static constexpr int PANEL_H = 203;
    static constexpr int ANIMATION_UPDATES = BoxRise::STEPS;  // opening and closing
    static constexpr int PAUSE_UPDATES = 2;       // after an answer, before closing
    static constexpr int DIMMER_ALPHA = BoxRise::DIMMER_ALPHA;
    static constexpr int BACK_SIZE = 48;
    static constexpr int BACK_MARGIN = 6;
    static constexpr int MAX_LINES = 4;
    static constexpr int MAX_BUTTONS = 6;

    // What a member of the family has: lines at nLineTop + k x line height, buttons at the given
    // offsets below the panel's top, a back button (a choice box) or a "Close" button.
    struct Layout {
        int nLines;
        int nLineTop;                 // below y0
        int nButtons;
        int nButtonTop[MAX_BUTTONS];  // below y0
        bool bChoice;                 // back button and answers; else "Close" and the tag
        bool bFirstTitleLineOnly;     // a title of banner width - 40 or more shows its first line
        int nPanelHeight = PANEL_H;
        bool bReportBack = true;      // the back button's -1 reaches the form
        int nPanelWidth = PANEL_W;
        int nBannerRes = 117;         // sprite entries of the menu image
        int nButtonRes = 130;
        int nButtonPressedRes = 131;
        int nButtonX = 54;            // right of x0
        bool bInGameImage = false;    // the pictures come from the battle's interface image
        int nPanelRes = -1;           // one picture stretched over the panel; -1: the nine tiles
        int nBackRes = 148;
        bool bBanner = true;          // the title banner (with no banner the box draws no title)
    };

    DialogMenuBox(const BXRect& rect, const Layout& layout);

    void onInit() override;
    void onShow() override;
    void onUpdate(int nElapsed) override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    void onDrawOnTop(BXGraphics* pGraphics, int x, int y) override;

    int getResult() const { return m_nResult; }
    const char* getTitle() const { return m_Title.getText(); }
    BXUI* getPanel() const { return m_pPanel; }
    BXUIImage* getBanner() const { return m_pBanner; }
    BXUIButton* getBack() const { return m_pBack; }
    BXUIText* getLine(int i) const { return m_pLines[i]; }
    BXUIButton* getButton(int i) const { return m_pButtons[i]; }
    int getPanelX() const { return m_nX0; }
    int getPanelY() const { return m_nY0; }

    int m_nTag = 0; // the caller's tag

protected:
    void setTitle(const char* pTitle) { m_Title.set(pTitle); }
    void setLine(int i, const char* pText);
    void setButton(int i, const char* pLabel);
    // Called when the box reaches Waiting; a member may hide more.
    virtual void onOpened() {}
    // Whether button i shows when the box has opened.
    virtual bool isButtonShown(int i) const;
    // The panel's and back button's places for animation step c (0..10).
    void placeBox(int c) override;
    // A click while waiting that the member takes itself (a switch); true when taken.
    virtual bool onWaitingClick(BXObject* /*pSender*/) { return false; }
    // The answer button i gives (the difficulty pickers skip values).
    virtual int resultOf(int i) const { return i; }
    // The box has closed, before its answer goes out.
    virtual void onClosed() {}
    // Answers with nResult after the pause and the closing animation.
    void answer(int nResult);

    Layout m_Layout;
    int m_nX0 = 0;                  // the panel's place when open
    int m_nY0 = 0;
    BXUI* m_pPanel = nullptr;              // nine tiles, or one stretched picture; the widgets belong to the dialog
    BXUIImage* m_pBanner = nullptr;        // null without a banner
    BXUIButton* m_pBack = nullptr;         // choice boxes only
    BXUIText* m_pLines[MAX_LINES] = {};
    BXUIButton* m_pButtons[MAX_BUTTONS] = {}; // information boxes: [0] is "Close"
    int m_nResult = 0;
    BXString m_Title;
    BXFont* m_pFont = nullptr;      // "ErinGoBragh19", borrowed from the renderer
};
