// The OpenGL ES 1.1 renderer: every picture is a textured four-vertex strip, coloured
// effects use the texture-combine environment, blending is premultiplied and switched only
// when the image kind changes.
#pragma once

#include "BXGraphics.h"
#include "BXPoint.h"
#include "GLDrawRecord.h"

#include <GLES/gl.h>

#include <functional>

class GLImage;

class GLGraphics : public BXGraphics {
public:
    // Sets the projection that maps a view rectangle onto the screen; the system object
    // installs its own, which knows the device's orientation.
    using ProjectionHandler = std::function<void(const BXRect&)>;

    GLGraphics(int nScreenWidth, int nScreenHeight);
    ~GLGraphics() override;

    void setup() override;
    void clearScreen(int nRed, int nGreen, int nBlue) override;
    void loadFonts() override;
    BXImage* createImage(const char* pFilename, int nWidth, int nHeight, BXImage::PixelFormat format) override;
    BXImage* createImage(int nWidth, int nHeight, bool bHasAlpha, BXImage::PixelFormat format,
                         const void* pPixels) override;
    using BXGraphics::drawImage;
    void drawImage(BXImage* pImage, int x, int y) override;
    void drawImage(BXImage* pImage, int x, int y, int tx, int ty, int tw, int th) override;
    void drawImageMirror(BXImage* pImage, int x, int y, int tx, int ty, int tw, int th) override;
    void drawImage(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th) override;
    void drawImageMirror(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th) override;
    void drawImageCenter(BXImage* pImage, int cx, int cy, int nAngle) override;
    void drawImageCenter(BXImage* pImage, int cx, int cy, int tx, int ty, int tw, int th, int nAngle) override;
    void drawImageCenterAlpha(BXImage* pImage, int cx, int cy, int tx, int ty, int tw, int th, int nAngle,
                              int nAlpha) override;
    void drawImageCenter(BXImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th,
                         int nAngle) override;
    void drawImageCenterBatch(BXImage* pImage, const float* pX, const float* pY, int nCount, int tx, int ty, int tw,
                              int th) override;
    void drawImageCenter(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th, int nPivotX,
                         int nPivotY, int nAngle) override;
    void drawSquare(int x, int y, int w, int h, unsigned nColour) override;
    void drawImageBlend(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th, unsigned nTint,
                        int nGlow) override;
    void drawImageMirrorBlend(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                              unsigned nTint, int nGlow) override;
    void drawSpecialCenter(BXImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th, int nAngle,
                           int nStrength) override;
    void drawSpecial(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                     int nStrength) override;
    void drawAlpha(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th, int nAlpha) override;
    void drawText(int x, int y, const char* pText, unsigned int nColour, BXFont* pFont, Alignment align) override;
    using BXGraphics::setViewRect;
    void setViewRect(int x, int y, int w, int h) override;
    void drawImageMirror(BXImage* pImage, int x, int y) override;
    void drawShadowCenter(BXImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th, int nAngle,
                          const int* pColour) override;
    void prepareDrawLine(float fWidth, float fRed, float fGreen, float fBlue) override;
    void drawLine(int x1, int y1, int x2, int y2) override;
    void endDrawLine() override;

    // Switches GL_BLEND when it differs from the wanted state (fonts call it before glyphs).
    void enableBlend(bool bOn);
    bool isBlendEnabled() const { return m_bBlend; }
    void setProjectionHandler(ProjectionHandler handler) { m_projection = std::move(handler); }
    // The projection of a screen wider than tall held in portrait (a quarter turn about -z,
    // y downwards), or of a portrait screen without the turn, onto the view rectangle.
    static void defaultProjection(const BXRect& view, bool bLandscape);

    // While a record is installed every draw call is added to it (borrowed; null: none).
    void setDrawRecord(GLDrawRecord* pRecord) { m_pRecord = pRecord; }
    GLDrawRecord* getDrawRecord() const { return m_pRecord; }
    void markLayer(const char* pName) override;

    // Draw calls since the counter was last reset, for measuring frames.
    int getDrawCallCount() const { return m_nDrawCalls; }
    void resetDrawCallCount() { m_nDrawCalls = 0; }
    // Counts one draw call (the fonts draw through their own arrays).
    void countDrawCall() { ++m_nDrawCalls; }

    // Texture-combine effects; endCombine goes back to plain replacement.
    enum class Combine {
        Tint,         // colour and alpha = constant x texel
        TextureAlpha, // colour = constant x texel, alpha = texel alpha
        Glow,         // colour = texel x texel, alpha = constant x texel alpha
        Fade,         // as Tint, with the same value in all four components
        Brighten,     // as Glow
        Silhouette,   // colour = constant, alpha = constant x texel alpha
    };
    // colour: four 16.16 components (R, G, B, A). Whoever else changes the combiner's
    // sources or operands must call setup() again.
    void beginCombine(Combine mode, const GLfixed colour[4]);
    void endCombine();

private:
    // The image to draw, with blending matched to it, or null when there is nothing to draw.
    GLImage* prepare(BXImage* pImage);
    // One strip from (left, top) to (right, bottom) with texture rectangle (u0, v0)-(u1, v1).
    void drawStrip(GLImage* pImage, float fLeft, float fTop, float fRight, float fBottom, float u0, float v0, float u1,
                   float v1);
    void drawRect(GLImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th, bool bMirror);
    void drawCentred(GLImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th, int nAngle);
    void textureRect(const GLImage* pImage, int tx, int ty, int tw, int th, float& u0, float& v0, float& u1,
                     float& v1) const;

    void drawTinted(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th, unsigned nTint,
                    int nGlow, bool bMirror);
    // One quad in a combine mode: at x, y, or centred on it and turned.
    void drawCombined(Combine mode, const GLfixed colour[4], BXImage* pImage, int x, int y, int w, int h, int tx,
                      int ty, int tw, int th, bool bCentred, int nAngle);

    // Adds a picture drawn from (left, top) to (right, bottom) in view coordinates to the record.
    // pTurn: the view point the picture turns about; null for the middle of its bounds.
    void recordSprite(const GLImage* pImage, int nLeft, int nTop, int nRight, int nBottom, int tx, int ty, int tw,
                      int th, int nAngle, bool bMirror, const BXPoint* pTurn = nullptr);
    // A record entry of that kind (a GLDrawRecord::Kind) for the view-coordinate rectangle from
    // (left, top) to (right, bottom), placed on the screen.
    GLDrawRecord::Call screenCall(int nKind, int nLeft, int nTop, int nRight, int nBottom) const;
    // A view-coordinate point on the screen.
    int screenX(int x) const;
    int screenY(int y) const;

    GLDrawRecord* m_pRecord = nullptr; // borrowed
    unsigned m_nRecordTint = 0;        // the tint of the picture being drawn, for the record
    int m_nRecordAlpha = 255;          // its strength, for the record
    unsigned m_nLineColour = 0xFFFFFF; // the current line colour as 0xBBGGRR, for the record
    bool m_bBlend = false;        // mirrors GL_BLEND
    ProjectionHandler m_projection;
    int m_nDrawCalls = 0;         // glDrawArrays calls since the last reset
    bool m_bNullLogged = false;   // "Image is Null" said once for null images
    bool m_bCombineKnown = false; // m_lastCombine is what the texture environment holds
    Combine m_lastCombine = Combine::Tint;
};
