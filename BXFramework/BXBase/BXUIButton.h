// A push button drawn from part of an image: optional pressed and disabled looks (other origins
// in the same picture) and an optional centred label. Sends event 0 with its user value.
#pragma once

#include "BXString.h"
#include "BXUIImage.h"

class BXFont;

class BXUIButton : public BXUIImage {
public:
    static constexpr int EVENT_CLICK = 0;
    static constexpr int NONE = -1; // an origin x of -1: that look does not exist

    BXUIButton(BXForm* pForm, int x, int y, int nWidth, int nHeight, BXImage* pImage, const BXRect* pTexRect,
               int nUserValue);
    BXUIButton(BXForm* pForm, int x, int y, BXImage* pImage, const BXRect* pTexRect, int nUserValue);

    // Never asks to be deleted.
    bool onUpdate(int nElapsed) override;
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

    // Texture origin shown while the button is held.
    void setHighlight(int x, int y);
    void setDisableTex(int x, int y);
    void setEnable(bool bEnabled);
    // Sets the label and, when given, the font; a button without any font is an error.
    void setText(const char* pLabel, BXFont* pFont);
    // A new normal look; the pressed look is dropped.
    void setTexRect(const BXRect& rect);

    bool isEnabled() const { return m_bEnabled; }
    int getUserValue() const { return m_nUserValue; }
    const char* getLabel() const { return m_sLabel.getText(); }

private:
    // Shows the origin for the state: disabled, held or normal.
    void adjustTexture();

    int m_nUserValue;         // the click event's parameter
    bool m_bEnabled = true;
    bool m_bClickOnRelease = false; // pressed with a pressed look: the release clicks
    int16_t m_nPressedX = NONE;
    int16_t m_nPressedY = 0;
    int16_t m_nNormalX;
    int16_t m_nNormalY;
    int16_t m_nDisabledX = NONE;
    int16_t m_nDisabledY = 0;
    BXString m_sLabel;
    BXFont* m_pFont = nullptr; // borrowed from the renderer; null = no label
};
