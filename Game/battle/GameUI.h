// One element of the battle HUD, drawn in screen pixels over the map on draw layer 4: the gold,
// the pause button with the status line, fast-forward, lives, the info panel, the wave counter
// and the options button. The battle screen makes all seven for every battle and sets their
// visibility; each element reads the battle state it shows and formats a number only when it
// changes.
#pragma once

#include "BXObject.h"
#include "BXRect.h"
#include "BXString.h"

class BXFont;
class BXImage;
class DataGame;
class FormGame;

class GameUI : public BXObject {
public:
    enum { TYPE_GOLD, TYPE_PAUSE, TYPE_FAST_FORWARD, TYPE_LIVES, TYPE_INFO, TYPE_WAVE, TYPE_OPTIONS, TYPE_COUNT };
    static constexpr int DRAW_LAYER = 4;
    static constexpr unsigned COLOUR_TEXT = 0xFFFFFF;
    static constexpr int SOUND_TOGGLE = 35;
    static constexpr int SOUND_OPTIONS = 36;
    // The touch priority of a HUD element.
    static constexpr int ANSWER = 4;

    // The form, the battle state and the interface picture are borrowed; nType is 0..6.
    GameUI(FormGame* pForm, DataGame* pDataGame, int nType, BXImage* pImage);

    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    bool onUpdate(int) override { return true; }
    // Map points, turned back into screen points; 4 on the element, else -1.
    int onMouseDown(int x, int y, bool bPress) override;
    void getPos(int& x, int& y) override;

    // The info panel's two lines; a null or empty first line returns the panel to the score.
    void setInfoText(const char* pText1, const char* pText2);
    // The sprite and the rectangle for the element's type and the screen's switches.
    void calcDrawAndTextureRect();
    // Brings the numbers and the status line up to date with the battle, as a draw does.
    void refresh();
    // The pause element's status line after refresh ("" when none).
    const char* getStatusText() const { return m_strStatus.getText(); }

    BXImage* m_pImage;       // borrowed: the interface picture
    BXFont* m_pFont;         // borrowed from the renderer; null without one
    BXRect m_Rect;           // screen pixels
    BXRect m_Src;            // in the picture; x = -1: no sprite
    BXString m_strText;
    BXString m_strText2;
    DataGame* m_pDataGame;   // borrowed
    int m_nType;
    int m_nValue;            // the last value formatted; -1 while the info panel shows texts
    int m_nCountdown = 0;    // the countdown on the status line, 0 = none
    bool m_bVisible = false;

private:
    FormGame* form() const;
    // Turns a map point into screen pixels with the form's view.
    void toScreen(int& x, int& y) const;
    void refreshStatus();

    BXString m_strStatus;    // the pause element's status line
};
