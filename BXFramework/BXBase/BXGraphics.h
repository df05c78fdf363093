// The portable drawing interface: screen and view rectangles, the renderer's fonts and every
// drawing operation that forms, widgets and battle actors call. The OpenGL ES back end implements it.
#pragma once

#include "BXImage.h"
#include "BXRect.h"
#include "BXVector.h"

#include <cstdio>

class BXFont;

class BXGraphics {
public:
    // Text placement relative to the given x.
    enum Alignment {
        ALIGN_LEFT = 0,   // text starts at x
        ALIGN_CENTER = 1, // text centred on x
        ALIGN_RIGHT = 2,  // text ends at x
    };

    BXGraphics(int nScreenWidth, int nScreenHeight)
        : m_nScreenWidth(nScreenWidth), m_nScreenHeight(nScreenHeight),
          m_ScreenRect(0, 0, nScreenWidth, nScreenHeight), m_ViewRect(0, 0, nScreenWidth, nScreenHeight),
          m_nViewRight(nScreenWidth), m_nViewBottom(nScreenHeight), m_Fonts(5, 5)
    {
    }
    BXGraphics(const BXGraphics&) = delete;
    BXGraphics& operator=(const BXGraphics&) = delete;
    // The renderer owns its fonts: they are deleted here, the last added first.
    virtual ~BXGraphics();

    virtual void setup() {}
    // Each component is 0 (none) or 1 and more (full); the clear alpha is 0.
    virtual void clearScreen(int nRed, int nGreen, int nBlue)
    {
        (void)nRed;
        (void)nGreen;
        (void)nBlue;
    }
    virtual void loadFonts() {}

    // A new image initialised at once; null (and nothing kept) when that fails. The caller owns it.
    virtual BXImage* createImage(const char* pFilename, int nWidth, int nHeight, BXImage::PixelFormat format) = 0;
    virtual BXImage* createImage(int nWidth, int nHeight, bool bHasAlpha, BXImage::PixelFormat format, const void* pPixels) = 0;

    // Texture rectangles (tx, ty, tw, th) are in pixels of the picture; angles in whole degrees,
    // positive turning counter-clockwise on the screen; alpha and strength 0..255.
    virtual void drawImage(BXImage* pImage, int x, int y) = 0;
    virtual void drawImage(BXImage* pImage, int x, int y, int tx, int ty, int tw, int th) = 0;
    virtual void drawImageMirror(BXImage* pImage, int x, int y, int tx, int ty, int tw, int th) = 0;
    virtual void drawImage(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th) = 0;
    virtual void drawImageMirror(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th) = 0;
    virtual void drawImageCenter(BXImage* pImage, int cx, int cy, int nAngle) = 0;
    virtual void drawImageCenter(BXImage* pImage, int cx, int cy, int tx, int ty, int tw, int th, int nAngle) = 0;
    virtual void drawImageCenterAlpha(BXImage* pImage, int cx, int cy, int tx, int ty, int tw, int th, int nAngle, int nAlpha) = 0;
    virtual void drawImageCenter(BXImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th, int nAngle) = 0;
    virtual void drawImageCenterBatch(BXImage* pImage, const float* pX, const float* pY, int nCount, int tx, int ty, int tw, int th) = 0;
    // The pivot, in pixels of the texture rectangle, lands on (x, y) and the picture turns about it.
    virtual void drawImageCenter(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                                 int nPivotX, int nPivotY, int nAngle) = 0;
    // Fills with the current line colour; nColour is not used.
    virtual void drawSquare(int x, int y, int w, int h, unsigned int nColour) = 0;
    // nColour: red in the lowest byte, then green, then blue.
    virtual void drawImageBlend(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                                unsigned int nColour, int nGlow) = 0;
    virtual void drawImageMirrorBlend(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                                      unsigned int nColour, int nGlow) = 0;
    virtual void drawSpecialCenter(BXImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th,
                                   int nAngle, int nStrength) = 0;
    virtual void drawSpecial(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th, int nStrength) = 0;
    virtual void drawAlpha(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th, int nAlpha) = 0;
    // nColour as above with alpha in the highest byte, 0 counting as opaque.
    virtual void drawText(int x, int y, const char* pText, unsigned int nColour, BXFont* pFont, Alignment align)
    {
        (void)x;
        (void)y;
        (void)pText;
        (void)nColour;
        (void)pFont;
        (void)align;
    }
    // Prints the format with one int (the result stays under 256 bytes), then drawText.
    virtual void drawTextFormat(int x, int y, const char* pFormat, int nValue, unsigned int nColour, BXFont* pFont,
                                Alignment align)
    {
        char sText[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::snprintf(sText, sizeof(sText), pFormat, nValue);
#pragma GCC diagnostic pop
        drawText(x, y, sText, nColour, pFont, align);
    }
    // The start of a layer drawn over what came before (a box over its screen); renderers that
    // record their calls note it.
    virtual void markLayer(const char* pName) { (void)pName; }
    virtual void setViewRect(int x, int y, int w, int h)
    {
        m_ViewRect.set(x, y, w, h);
        m_nViewRight = x + w;
        m_nViewBottom = y + h;
    }
    virtual void setViewRect(const BXRect& rect) { setViewRect(rect.m_nX, rect.m_nY, rect.m_nWidth, rect.m_nHeight); }
    // Mirror width 0 draws unmirrored at x; otherwise mirrored at nMirrorWidth - x - tw.
    virtual void drawImageAutoMirror(BXImage* pImage, int x, int y, int tx, int ty, int tw, int th, int nMirrorWidth)
    {
        if (nMirrorWidth == 0)
            drawImage(pImage, x, y, tx, ty, tw, th);
        else
            drawImageMirror(pImage, nMirrorWidth - x - tw, y, tx, ty, tw, th);
    }
    virtual void drawImageMirror(BXImage* pImage, int x, int y) = 0;
    // pColour: four 16.16 components, or null for opaque black.
    virtual void drawShadowCenter(BXImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th,
                                  int nAngle, const int* pColour) = 0;
    // Components 0..1; texturing stays off until endDrawLine.
    virtual void prepareDrawLine(float fWidth, float fRed, float fGreen, float fBlue) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    virtual void endDrawLine() = 0;

    const BXRect& getScreenRect() const { return m_ScreenRect; }
    const BXRect& getViewRect() const { return m_ViewRect; }
    int getScreenWidth() const { return m_nScreenWidth; }
    int getScreenHeight() const { return m_nScreenHeight; }

    bool isVisible(int x, int y, int nMargin) const
    {
        return m_ViewRect.m_nX - nMargin <= x && x <= m_nViewRight + nMargin && m_ViewRect.m_nY - nMargin <= y &&
               y <= m_nViewBottom + nMargin;
    }
    bool isVisible(int x, int y, int w, int h) const
    {
        return x < m_nViewRight && m_ViewRect.m_nX < x + w && y < m_nViewBottom && m_ViewRect.m_nY < y + h;
    }
    // Scales a screen position into a rectangle of another size (integer division, truncating).
    void scaleViewToScr(int& x, int& y, const BXRect& rect) const
    {
        if (rect.m_nWidth == m_nScreenWidth && rect.m_nHeight == m_nScreenHeight)
            return;
        x = x * rect.m_nWidth / m_nScreenWidth;
        y = y * rect.m_nHeight / m_nScreenHeight;
    }
    // With the view rectangle this turns a touch on the screen into world coordinates.
    void adjustScrPosToView(int& x, int& y, const BXRect& rect) const
    {
        scaleViewToScr(x, y, rect);
        x += rect.m_nX;
        y += rect.m_nY;
    }
    // The font of that name, ignoring ASCII case, searched from the last added; null if none.
    BXFont* getFont(const char* pName) const;
    void drawImage(BXImage* pImage, int x, int y, const BXRect& texture)
    {
        drawImage(pImage, x, y, texture.m_nX, texture.m_nY, texture.m_nWidth, texture.m_nHeight);
    }

protected:
    // Takes ownership of the font; loadFonts adds the renderer's fonts through it.
    void addFont(BXFont* pFont) { m_Fonts.add(pFont); }

    int m_nScreenWidth;  // pixels; 480 in landscape
    int m_nScreenHeight; // pixels; 320 in landscape
    BXRect m_ScreenRect; // always 0, 0, screen width, screen height
    BXRect m_ViewRect;   // the part of the world the screen shows; starts as the screen
    int m_nViewRight;    // view x + view width
    int m_nViewBottom;   // view y + view height
    BXVector m_Fonts;    // BXFont*, owned by the renderer
};
