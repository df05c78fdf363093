// A picture widget: part of an image stretched over the widget's rectangle, optionally mirrored,
// rotated, shadowed, tinted grey, faded or blinking.
#pragma once

#include "BXUI.h"
#include "BXUIBlink.h"

#include <cstdint>

class BXImage;

class BXUIImage : public BXUI {
public:
    // x and y relative to the form. A null texture rectangle means the whole image.
    BXUIImage(BXForm* pForm, int x, int y, int nWidth, int nHeight, BXImage* pImage, const BXRect* pTexRect);
    // The size is the texture rectangle's (absolute width, height), or the image's.
    BXUIImage(BXForm* pForm, int x, int y, BXImage* pImage, const BXRect* pTexRect);
    // The texture rectangle is required here.
    BXUIImage(BXForm* pForm, const BXRect& rect, BXImage* pImage, const BXRect* pTexRect);

    // Advances the blinking; answers alive.
    bool onUpdate(int nElapsed) override;
    void onRedraw(BXGraphics* pGraphics, int x, int y) override;

    // Offset of the black silhouette drawn under the picture; 0, 0 = none.
    void setShadow(int dx, int dy);
    // Updates per half blink; 0 stops blinking.
    void setBlinking(int nPeriod);
    // Moves the texture rectangle's origin, keeping its size.
    void setTexCoords(int x, int y);
    void setAngle(int nDegrees) { m_nAngle = static_cast<int16_t>(nDegrees); }
    // 255 = normal; 1..254 tints the picture that grey.
    void setBrightness(int nBrightness) { m_nBrightness = nBrightness; }
    // 255 = opaque.
    void setAlpha(int nAlpha) { m_nAlpha = nAlpha; }
    void setImage(BXImage* pImage) { m_pImage = pImage; }

    BXImage* getImage() const { return m_pImage; }
    int getBrightness() const { return m_nBrightness; }
    int getAlpha() const { return m_nAlpha; }
    const BXRect& getTexRect() const { return m_TexRect; }
    int getBlinkCounter() const { return m_Blink.m_nCounter; }
    // The overlay strength of the blink for the current counter, 0..255.
    int getBlinkStrength() const { return m_Blink.strength(255, 510); }

protected:
    BXImage* m_pImage;       // borrowed; widgets never own their images
    BXRect m_TexRect;        // pixels of the picture; a negative width shows |width| mirrored
    int16_t m_nShadowX = 0;  // pixels
    int16_t m_nShadowY = 0;
    int16_t m_nAngle = 0;    // degrees, counter-clockwise
    BXUIBlink m_Blink;
    int m_nBrightness = 255;
    int m_nAlpha = 255;
};
