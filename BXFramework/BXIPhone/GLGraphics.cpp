// Textured quads, combine-mode effects, lines and the view rectangle with OpenGL ES 1.1.
#include "GLGraphics.h"

#include "BXAssert.h"
#include "GLBMFont.h"
#include "GLDrawRecord.h"
#include "GLFont.h"
#include "GLFontTables.h"
#include "GLImage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace {

// Texture coordinates for lines and squares: the arrays stay enabled while texturing is off,
// so they must point at live memory.
const GLfloat kNoTexCoords[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// Draws pictures, texts, lines and squares with fixed-function OpenGL ES, and notes them in a
// GLDrawRecord while one is installed. Picture calls pass prepare(), which turns away null or
// unloaded pictures and sets blending, and mostly end in drawStrip. Effects wrap such a draw in
// beginCombine and endCombine, the latter returning the texture environment to plain replace.
// Draws expect an identity modelview matrix, so those that move or turn it must reload it
// afterwards. setup() has to run before drawing: it enables the vertex arrays and brings the
// cached blend and combine state in line with GL.
GLfixed fixedFromByte(unsigned n) { return static_cast<GLfixed>((n & 0xFF) << 8); }

// The same 0..255 value in all four components, as 16.16.
std::array<GLfixed, 4> uniform(int nValue)
{
    // 255 becomes 0xFF00, slightly under 1.0 (0x10000). Only the low byte is kept, so 256 would
    // wrap to 0.
    const GLfixed v = fixedFromByte(static_cast<unsigned>(nValue));
    return {v, v, v, v};
}

} // namespace

GLGraphics::GLGraphics(int nScreenWidth, int nScreenHeight) : BXGraphics(nScreenWidth, nScreenHeight)
{
    const bool bLandscape = nScreenWidth > nScreenHeight;
    m_projection = [bLandscape](const BXRect& view) { defaultProjection(view, bLandscape); };
}

GLGraphics::~GLGraphics() = default;

void GLGraphics::defaultProjection(const BXRect& view, bool bLandscape)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Issued before glOrthof, so the turn applies after the projection: drawing code keeps using
    // unturned view coordinates on a landscape screen.
    if (bLandscape)
        glRotatef(90.0f, 0.0f, 0.0f, -1.0f);
    // Bottom is given as y + height and top as y, which makes y grow downwards.
    glOrthof(static_cast<GLfloat>(view.m_nX), static_cast<GLfloat>(view.m_nX + view.m_nWidth),
             static_cast<GLfloat>(view.m_nY + view.m_nHeight), static_cast<GLfloat>(view.m_nY), -1.0f, 1.0f);
    // Modelview must be the current matrix on leaving, because the draw methods translate, rotate
    // and reset whichever matrix is current.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLGraphics::setup()
{
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Texture parameters belong to the bound texture object, so these calls affect just the one
    // bound at this moment.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // A source factor of one suits colours already multiplied by their alpha; the background is
    // reduced by one minus that alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_BLEND);
    // Must match the glDisable above, or enableBlend would take a needed change for a repeat and
    // skip it.
    m_bBlend = false;
    // Forgets which combiner setup GL holds, so the next beginCombine sends all of it.
    m_bCombineKnown = false;
    // Rows of uploaded pixels must start at multiples of 4 bytes: 3 pixels of 2 bytes take 8
    // bytes, not 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void GLGraphics::clearScreen(int nRed, int nGreen, int nBlue)
{
    glClearColor(static_cast<GLfloat>(nRed), static_cast<GLfloat>(nGreen), static_cast<GLfloat>(nBlue), 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GLGraphics::loadFonts()
{
    const GLFontTables::GlyphTableFont& comic = GLFontTables::kComicSans;
    // The kerning count is 0, so the constructor never reads the two null tables.
    addFont(new GLFont(comic.pName, comic.nBaseline, 0, comic.nCount, comic.pChars, comic.pAdvances, comic.pRects,
                       comic.pOffsets, 0, nullptr, nullptr));
    for (const GLFontTables::BitmapFont* pFont : {&GLFontTables::kErinGoBragh, &GLFontTables::kBookAntiqua}) {
        auto* pBitmap = new GLBMFont(pFont->pName, pFont->nLineHeight, pFont->nBaseline, pFont->nCount, pFont->pGlyphs);
        pBitmap->setInk(pFont->nInk);
        addFont(pBitmap);
    }
}

BXImage* GLGraphics::createImage(const char* pFilename, int nWidth, int nHeight, BXImage::PixelFormat format)
{
    auto* pImage = new GLImage();
    // A picture that fails to load is deleted here and the caller gets null, which prepare() later
    // accepts by drawing nothing.
    if (!pImage->init(pFilename, nWidth, nHeight, format)) {
        delete pImage;
        return nullptr;
    }
    return pImage;
}

BXImage* GLGraphics::createImage(int nWidth, int nHeight, bool bHasAlpha, BXImage::PixelFormat format,
                                 const void* pPixels)
{
    auto* pImage = new GLImage();
    if (!pImage->init(nWidth, nHeight, bHasAlpha, format, pPixels)) {
        delete pImage;
        return nullptr;
    }
    return pImage;
}

void GLGraphics::enableBlend(bool bOn)
{
    // GL is called only on a change. Code that switches GL_BLEND directly would leave m_bBlend
    // stale and make this test wrong.
    if (bOn == m_bBlend)
        return;
    m_bBlend = bOn;
    if (bOn)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

GLImage* GLGraphics::prepare(BXImage* pImage)
{
    // A missing picture draws nothing: the screen shows the rest rather than stopping.
    if (!pImage) {
        // Logged once per graphics object, since a null picture is likely to be drawn again every
        // frame.
        if (!m_bNullLogged) {
            std::fprintf(stderr, "Image is Null\n");
            m_bNullLogged = true;
        }
        return nullptr;
    }
    if (!pImage->isLoaded())
        return nullptr;
    // Set for each picture, so one without alpha is drawn with blending off even straight after a
    // translucent one.
    enableBlend(pImage->hasAlpha());
    // The cast is unchecked: pictures drawn here must be GLImage objects, as createImage makes
    // them.
    return static_cast<GLImage*>(pImage);
}

void GLGraphics::textureRect(const GLImage* pImage, int tx, int ty, int tw, int th, float& u0, float& v0, float& u1,
                             float& v1) const
{
    // Divided by the texture's size, not the picture's: in a texture 256 wide, tx 64 and tw 32
    // give u from 0.25 to 0.375.
    const float fTexWidth = static_cast<float>(pImage->getTexWidth());
    const float fTexHeight = static_cast<float>(pImage->getTexHeight());
    u0 = static_cast<float>(tx) / fTexWidth;
    v0 = static_cast<float>(ty) / fTexHeight;
    u1 = static_cast<float>(tx + tw) / fTexWidth;
    v1 = static_cast<float>(ty + th) / fTexHeight;
}

void GLGraphics::drawStrip(GLImage* pImage, float fLeft, float fTop, float fRight, float fBottom, float u0, float v0,
                           float u1, float v1)
{
    // Bottom-left, bottom-right, top-left, top-right.
    const GLfloat vertices[12] = {fLeft, fBottom, 0, fRight, fBottom, 0, fLeft, fTop, 0, fRight, fTop, 0};
    const GLfloat texCoords[8] = {u0, v1, u1, v1, u0, v0, u1, v0};
    glBindTexture(GL_TEXTURE_2D, pImage->getTexture());
    // GL reads these local arrays during glDrawArrays, so they need to live only until then, but
    // later draws must set pointers of their own.
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++m_nDrawCalls;
}

void GLGraphics::drawRect(GLImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th, bool bMirror)
{
    if (m_pRecord)
        recordSprite(pImage, x, y, x + w, y + h, tx, ty, tw, th, 0, bMirror);
    float u0, v0, u1, v1;
    textureRect(pImage, tx, ty, tw, th, u0, v0, u1, v1);
    // Exchanging the left and right u flips the picture while the rectangle on screen stays the
    // same.
    if (bMirror)
        std::swap(u0, u1);
    drawStrip(pImage, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
              static_cast<float>(y + h), u0, v0, u1, v1);
}

void GLGraphics::drawCentred(GLImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th,
                             int nAngle)
{
    // Uses the same halved sizes as the drawing below, so a picture 15 wide is recorded as 14,
    // just as it is drawn.
    if (m_pRecord)
        recordSprite(pImage, cx - (w >> 1), cy - (h >> 1), cx + (w >> 1), cy + (h >> 1), tx, ty, tw, th, nAngle, false);
    float u0, v0, u1, v1;
    textureRect(pImage, tx, ty, tw, th, u0, v0, u1, v1);
    // Halved as integers: an odd size is drawn one pixel smaller.
    const float fHalfW = static_cast<float>(w >> 1);
    const float fHalfH = static_cast<float>(h >> 1);
    // Move first, then turn: GL applies the last call to the vertices first, so the quad turns
    // about its own centre and is then carried to (cx, cy).
    glTranslatef(static_cast<float>(cx), static_cast<float>(cy), 0.0f);
    // With y growing downwards, a turn about -z is counter-clockwise on screen: at 90 degrees the
    // point (1, 0) goes to (0, -1), which is up.
    glRotatef(static_cast<float>(nAngle), 0.0f, 0.0f, -1.0f);
    drawStrip(pImage, -fHalfW, -fHalfH, fHalfW, fHalfH, u0, v0, u1, v1);
    // Without this reset the next draw would be moved and turned as well.
    glLoadIdentity();
}

void GLGraphics::drawImage(BXImage* pImage, int x, int y)
{
    GLImage* pGL = prepare(pImage);
    if (!pGL)
        return;
    if (m_pRecord)
        recordSprite(pGL, x, y, x + pGL->getWidth(), y + pGL->getHeight(), 0, 0, pGL->getWidth(), pGL->getHeight(), 0,
                     false);
    drawStrip(pGL, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + pGL->getWidth()),
              static_cast<float>(y + pGL->getHeight()), 0.0f, 0.0f, pGL->getMaxU(), pGL->getMaxV());
}

void GLGraphics::drawImageMirror(BXImage* pImage, int x, int y)
{
    GLImage* pGL = prepare(pImage);
    if (!pGL)
        return;
    if (m_pRecord)
        recordSprite(pGL, x, y, x + pGL->getWidth(), y + pGL->getHeight(), 0, 0, pGL->getWidth(), pGL->getHeight(), 0,
                     true);
    // Mirrored by passing the largest u for the left edge and 0 for the right one.
    drawStrip(pGL, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + pGL->getWidth()),
              static_cast<float>(y + pGL->getHeight()), pGL->getMaxU(), 0.0f, 0.0f, pGL->getMaxV());
}

void GLGraphics::drawImage(BXImage* pImage, int x, int y, int tx, int ty, int tw, int th)
{
    // No separate size is given, so the part is drawn at tw by th, one texel to one view unit.
    if (GLImage* pGL = prepare(pImage))
        drawRect(pGL, x, y, tw, th, tx, ty, tw, th, false);
}

void GLGraphics::drawImageMirror(BXImage* pImage, int x, int y, int tx, int ty, int tw, int th)
{
    if (GLImage* pGL = prepare(pImage))
        drawRect(pGL, x, y, tw, th, tx, ty, tw, th, true);
}

void GLGraphics::drawImage(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th)
{
    if (GLImage* pGL = prepare(pImage))
        drawRect(pGL, x, y, w, h, tx, ty, tw, th, false);
}

void GLGraphics::drawImageMirror(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th)
{
    if (GLImage* pGL = prepare(pImage))
        drawRect(pGL, x, y, w, h, tx, ty, tw, th, true);
}

void GLGraphics::drawImageCenter(BXImage* pImage, int cx, int cy, int nAngle)
{
    GLImage* pGL = prepare(pImage);
    if (!pGL)
        return;
    drawCentred(pGL, cx, cy, pGL->getWidth(), pGL->getHeight(), 0, 0, pGL->getWidth(), pGL->getHeight(), nAngle);
}

void GLGraphics::drawImageCenter(BXImage* pImage, int cx, int cy, int tx, int ty, int tw, int th, int nAngle)
{
    if (GLImage* pGL = prepare(pImage))
        drawCentred(pGL, cx, cy, tw, th, tx, ty, tw, th, nAngle);
}

void GLGraphics::drawImageCenter(BXImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th,
                                 int nAngle)
{
    if (GLImage* pGL = prepare(pImage))
        drawCentred(pGL, cx, cy, w, h, tx, ty, tw, th, nAngle);
}

void GLGraphics::drawImageCenter(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                                 int nPivotX, int nPivotY, int nAngle)
{
    GLImage* pGL = prepare(pImage);
    // tw and th divide below, so an empty texture rectangle has to stop here.
    if (!pGL || tw == 0 || th == 0)
        return;
    float u0, v0, u1, v1;
    textureRect(pGL, tx, ty, tw, th, u0, v0, u1, v1);
    // The pivot is given in texels of the part and scaled to the drawn size: w 64, tw 32 and pivot
    // 8 give -16, so the quad starts 16 left of x.
    const int nLeft = w * -nPivotX / tw;
    const int nTop = h * -nPivotY / th;
    if (m_pRecord) {
        // Still in view units; recordSprite converts it to screen pixels. The bounds passed with
        // it are those before the turn.
        const BXPoint turn(x, y);
        recordSprite(pGL, x + nLeft, y + nTop, x + nLeft + w, y + nTop + h, tx, ty, tw, th, nAngle, false, &turn);
    }
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
    glRotatef(static_cast<float>(nAngle), 0.0f, 0.0f, -1.0f);
    drawStrip(pGL, static_cast<float>(nLeft), static_cast<float>(nTop), static_cast<float>(nLeft + w),
              static_cast<float>(nTop + h), u0, v0, u1, v1);
    glLoadIdentity();
}

void GLGraphics::drawImageCenterBatch(BXImage* pImage, const float* pX, const float* pY, int nCount, int tx, int ty,
                                      int tw, int th)
{
    GLImage* pGL = prepare(pImage);
    if (!pGL || nCount <= 0)
        return;
    float u0, v0, u1, v1;
    textureRect(pGL, tx, ty, tw, th, u0, v0, u1, v1);
    const GLfloat fHalfW = static_cast<float>(tw >> 1);
    const GLfloat fHalfH = static_cast<float>(th >> 1);
    // The quad is centred on the origin and shared by all copies: texture and pointers are set
    // once, and each copy changes only the translation.
    const GLfloat vertices[12] = {-fHalfW, fHalfH, 0, fHalfW, fHalfH, 0, -fHalfW, -fHalfH, 0, fHalfW, -fHalfH, 0};
    const GLfloat texCoords[8] = {u0, v1, u1, v1, u0, v0, u1, v0};
    glBindTexture(GL_TEXTURE_2D, pGL->getTexture());
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    const float fLeft = static_cast<float>(m_ViewRect.m_nX);
    const float fTop = static_cast<float>(m_ViewRect.m_nY);
    const float fRight = static_cast<float>(m_nViewRight);
    const float fBottom = static_cast<float>(m_nViewBottom);
    // Runs backwards, so the first point is drawn last and lies on top.
    for (int i = nCount - 1; i >= 0; --i) {
        // Tests the centre only: a copy centred exactly on the view's edge is drawn, while one
        // centred just outside is dropped even if part of it would reach in.
        if (pX[i] < fLeft || pX[i] > fRight || pY[i] < fTop || pY[i] > fBottom)
            continue;
        if (m_pRecord) {
            // The record holds whole pixels, so a copy drawn at 10.7 is noted at 10.
            const int cx = static_cast<int>(pX[i]);
            const int cy = static_cast<int>(pY[i]);
            recordSprite(pGL, cx - (tw >> 1), cy - (th >> 1), cx + (tw >> 1), cy + (th >> 1), tx, ty, tw, th, 0, false);
        }
        glTranslatef(pX[i], pY[i], 0.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++m_nDrawCalls;
        // Each translation must start from the origin; otherwise the offsets of the copies would
        // add up.
        glLoadIdentity();
    }
}

void GLGraphics::beginCombine(Combine mode, const GLfixed colour[4])
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // The constant is sent on each call, before the early return, because the cached mode says
    // nothing about the colour.
    glTexEnvxv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    // The combiner's sources and operands stay in the texture environment while the mode is
    // back at replace, so they are set only when another effect needs other ones.
    if (m_bCombineKnown && m_lastCombine == mode)
        return;
    m_bCombineKnown = true;
    m_lastCombine = mode;
    // These two modes multiply the texel by itself, so bright parts stay bright and dark ones fall
    // away; the constant then affects only alpha.
    const bool bTexelSquared = mode == Combine::Glow || mode == Combine::Brighten;
    if (mode == Combine::Silhouette) {
        // The colour is the constant alone, so the picture contributes just its shape, through the
        // alpha set further down.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_CONSTANT);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, bTexelSquared ? GL_TEXTURE : GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    // Coverage comes straight from the texture here and the constant's alpha is ignored; GLFont
    // relies on this for colours whose alpha byte is 0.
    if (mode == Combine::TextureAlpha) {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    } else {
        // In the other modes alpha is constant times texture, so a constant of one half halves the
        // picture's coverage.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

// Leaves the combiner's sources as they are, which is what lets beginCombine skip them next time.
// Each effect must end here, as drawStrip does not set the mode and a following plain picture
// would inherit the effect.
void GLGraphics::endCombine() { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); }

void GLGraphics::drawTinted(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                            unsigned nTint, int nGlow, bool bMirror)
{
    GLImage* pGL = prepare(pImage);
    if (!pGL)
        return;
    // Red is the low byte: 0x0080FF gives red 0xFF00, green 0x8000 and blue 0. The alpha is fixed
    // near 1.0, so the picture keeps its own coverage.
    const GLfixed tint[4] = {fixedFromByte(nTint), fixedFromByte(nTint >> 8), fixedFromByte(nTint >> 16), 0xFF00};
    beginCombine(Combine::Tint, tint);
    // recordSprite reads this field, so it is set only around the draw; the reset to 0 keeps the
    // tint off later sprites.
    m_nRecordTint = nTint & 0xFFFFFF;
    drawRect(pGL, x, y, w, h, tx, ty, tw, th, bMirror);
    m_nRecordTint = 0;
    if (nGlow != 0) {
        // The same quad again: the picture squared, covering by the glow's share (not recorded
        // again: it adds light to the picture drawn).
        GLDrawRecord* pRecord = std::exchange(m_pRecord, nullptr);
        // The array from uniform() is a temporary that lives to the end of this statement, long
        // enough because GL copies the colour during the call.
        beginCombine(Combine::Glow, uniform(nGlow).data());
        drawRect(pGL, x, y, w, h, tx, ty, tw, th, bMirror);
        // The record must be back in place before leaving, or the rest of the frame would go
        // unrecorded.
        m_pRecord = pRecord;
    }
    endCombine();
}

void GLGraphics::drawImageBlend(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                                unsigned nTint, int nGlow)
{
    drawTinted(pImage, x, y, w, h, tx, ty, tw, th, nTint, nGlow, false);
}

void GLGraphics::drawImageMirrorBlend(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                                      unsigned nTint, int nGlow)
{
    drawTinted(pImage, x, y, w, h, tx, ty, tw, th, nTint, nGlow, true);
}

// Shared body of the single-pass effects. With bCentred, x and y are the middle of the picture and
// nAngle applies; without it they are the top left corner and the angle is ignored.
void GLGraphics::drawCombined(Combine mode, const GLfixed colour[4], BXImage* pImage, int x, int y, int w, int h,
                              int tx, int ty, int tw, int th, bool bCentred, int nAngle)
{
    GLImage* pGL = prepare(pImage);
    if (!pGL)
        return;
    // Comes after prepare(), so a picture that is turned away leaves the texture environment
    // untouched.
    beginCombine(mode, colour);
    // A fade's or a silhouette's strength is how much of the picture shows.
    if (mode == Combine::Fade || mode == Combine::Silhouette)
        m_nRecordAlpha = std::clamp(static_cast<int>(colour[3] >> 8), 0, 255);
    if (bCentred)
        drawCentred(pGL, x, y, w, h, tx, ty, tw, th, nAngle);
    else
        drawRect(pGL, x, y, w, h, tx, ty, tw, th, false);
    // Back to full for later sprites. During the draw, a strength of 0x8000 was noted as 128, and
    // 0x10000, which shifts to 256, was held to 255.
    m_nRecordAlpha = 255;
    endCombine();
}

void GLGraphics::drawSpecialCenter(BXImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th,
                                   int nAngle, int nStrength)
{
    drawCombined(Combine::Brighten, uniform(nStrength).data(), pImage, cx, cy, w, h, tx, ty, tw, th, true, nAngle);
}

void GLGraphics::drawSpecial(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                             int nStrength)
{
    drawCombined(Combine::Brighten, uniform(nStrength).data(), pImage, x, y, w, h, tx, ty, tw, th, false, 0);
}

void GLGraphics::drawAlpha(BXImage* pImage, int x, int y, int w, int h, int tx, int ty, int tw, int th, int nAlpha)
{
    // Strength 0 would show nothing, so the draw and its record entry are both saved.
    if (nAlpha != 0)
        drawCombined(Combine::Fade, uniform(nAlpha).data(), pImage, x, y, w, h, tx, ty, tw, th, false, 0);
}

void GLGraphics::drawImageCenterAlpha(BXImage* pImage, int cx, int cy, int tx, int ty, int tw, int th, int nAngle,
                                      int nAlpha)
{
    if (nAlpha != 0)
        drawCombined(Combine::Fade, uniform(nAlpha).data(), pImage, cx, cy, tw, th, tx, ty, tw, th, true, nAngle);
}

void GLGraphics::drawShadowCenter(BXImage* pImage, int cx, int cy, int w, int h, int tx, int ty, int tw, int th,
                                  int nAngle, const int* pColour)
{
    static const GLfixed kBlack[4] = {0, 0, 0, 0xFF00};
    GLfixed colour[4];
    // The caller's four values are already 16.16 red, green, blue and alpha, not bytes; null gives
    // a black shape at nearly full strength.
    for (int i = 0; i < 4; ++i)
        colour[i] = pColour ? pColour[i] : kBlack[i];
    drawCombined(Combine::Silhouette, colour, pImage, cx, cy, w, h, tx, ty, tw, th, true, nAngle);
}

// The last argument is ignored: the square takes the colour that prepareDrawLine set. Call it
// between prepareDrawLine and endDrawLine, while texturing is off.
void GLGraphics::drawSquare(int x, int y, int w, int h, unsigned)
{
    if (m_pRecord) {
        GLDrawRecord::Call call = screenCall(GLDrawRecord::KIND_FILL, x, y, x + w, y + h);
        call.nColour = m_nLineColour;
        m_pRecord->addShape(std::move(call));
    }
    const GLfloat vertices[8] = {static_cast<float>(x), static_cast<float>(y + h), static_cast<float>(x + w),
                                 static_cast<float>(y + h), static_cast<float>(x), static_cast<float>(y),
                                 static_cast<float>(x + w), static_cast<float>(y)};
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, kNoTexCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++m_nDrawCalls;
    // Leaves the modelview matrix at identity, as the turned picture draws do.
    glLoadIdentity();
}

void GLGraphics::drawText(int x, int y, const char* pText, unsigned int nColour, BXFont* pFont, Alignment align)
{
    if (!pFont || !pText)
        return;
    // An empty text gets no entry but is still handed to the font below.
    if (m_pRecord && *pText) {
        const int nWidth = pFont->stringWidth(pText);
        // Repeats the alignment for the record alone and has to agree with the font's own: centred
        // at 100 with width 41, the text starts at 100 - 20 = 80.
        const int nLeft = align == ALIGN_CENTER ? x - nWidth / 2 : align == ALIGN_RIGHT ? x - nWidth : x;
        // A bitmap font's box is the rows its glyphs cover; another font's its line.
        const auto* pBitmap = dynamic_cast<const GLBMFont*>(pFont);
        int nTop = 0, nBottom = pFont->getLineHeight();
        // When the bitmap font reports no covered rows, the box gets height 0, so no later picture
        // can count as covering it.
        if (pBitmap != nullptr && !pBitmap->inkRows(pText, nTop, nBottom))
            nTop = nBottom = 0;
        GLDrawRecord::Call call = screenCall(GLDrawRecord::KIND_TEXT, nLeft, y + nTop, nLeft + nWidth, y + nBottom);
        call.sheet = pFont->getName().getText();
        // A bitmap font shows its picture's own ink whatever the colour asked for.
        call.nColour = pBitmap ? pBitmap->getInk() : nColour & 0xFFFFFF;
        const int nAlpha = static_cast<int>(nColour >> 24);
        // Follows GLFont's rule that alpha 0 means opaque; a bitmap font is recorded at 255
        // whatever alpha was asked for.
        call.nAlpha = pBitmap || nAlpha == 0 ? 255 : nAlpha;
        call.text = pText;
        m_pRecord->addText(std::move(call));
    }
    pFont->draw(this, x, y, pText, nColour, align);
}

void GLGraphics::markLayer(const char* pName)
{
    if (m_pRecord)
        m_pRecord->startLayer(pName);
}

GLDrawRecord::Call GLGraphics::screenCall(int nKind, int nLeft, int nTop, int nRight, int nBottom) const
{
    GLDrawRecord::Call call;
    call.kind = static_cast<GLDrawRecord::Kind>(nKind);
    call.x = screenX(nLeft);
    call.y = screenY(nTop);
    // Both edges are converted and then subtracted, so neighbours still meet after rounding: from
    // a view 320 wide to a screen of 480, 0..1 becomes 0..1 and 1..2 becomes 1..3. A line running
    // leftwards gets a negative width.
    call.w = screenX(nRight) - call.x;
    call.h = screenY(nBottom) - call.y;
    return call;
}

int GLGraphics::screenX(int x) const
{
    // Multiplies before dividing to keep precision: with the view starting at 100, 200 wide on a
    // screen of 400, x 150 gives 50 * 400 / 200 = 100. A view without width leaves x as it is and
    // avoids dividing by zero.
    return m_ViewRect.m_nWidth <= 0 ? x : (x - m_ViewRect.m_nX) * m_nScreenWidth / m_ViewRect.m_nWidth;
}

int GLGraphics::screenY(int y) const
{
    return m_ViewRect.m_nHeight <= 0 ? y : (y - m_ViewRect.m_nY) * m_nScreenHeight / m_ViewRect.m_nHeight;
}

// Callers test m_pRecord first, as it is used here unchecked. Edges come in view units and are
// stored as screen pixels, while the texture rectangle is stored as given.
void GLGraphics::recordSprite(const GLImage* pImage, int nLeft, int nTop, int nRight, int nBottom, int tx, int ty,
                              int tw, int th, int nAngle, bool bMirror, const BXPoint* pTurn)
{
    GLDrawRecord::Call call = screenCall(GLDrawRecord::KIND_SPRITE, nLeft, nTop, nRight, nBottom);
    // Without a turning point the middle of the converted bounds is used, which is where
    // drawCentred turns a picture.
    call.nTurnX = pTurn != nullptr ? screenX(pTurn->m_nX) : call.x + call.w / 2;
    call.nTurnY = pTurn != nullptr ? screenY(pTurn->m_nY) : call.y + call.h / 2;
    call.sheet = pImage->getFilename().getText();
    call.tx = tx;
    call.ty = ty;
    call.tw = tw;
    call.th = th;
    call.nAngle = nAngle;
    call.bMirror = bMirror;
    call.nColour = m_nRecordTint;
    call.nAlpha = m_nRecordAlpha;
    m_pRecord->addSprite(pImage, call);
}

void GLGraphics::setViewRect(int x, int y, int w, int h)
{
    // The base class goes first, because the projection below is built from m_ViewRect.
    BXGraphics::setViewRect(x, y, w, h);
    if (m_projection)
        m_projection(m_ViewRect);
}

// Opens a run of lines and squares that endDrawLine must close; pictures drawn in between would
// come out as flat colour, since texturing is off.
void GLGraphics::prepareDrawLine(float fWidth, float fRed, float fGreen, float fBlue)
{
    // Clamped, then rounded to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    auto byte = [](float f) { return static_cast<unsigned>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    // Red goes in the low byte, the order GLDrawRecord::write expects. Kept because drawLine and
    // drawSquare record the colour later.
    m_nLineColour = byte(fRed) | byte(fGreen) << 8 | byte(fBlue) << 16;
    glDisable(GL_TEXTURE_2D);
    glLineWidth(fWidth);
    glColor4f(fRed, fGreen, fBlue, 1.0f);
}

void GLGraphics::drawLine(int x1, int y1, int x2, int y2)
{
    const GLfloat vertices[4] = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                 static_cast<float>(y2)};
    if (m_pRecord) {
        // The end point is stored as an offset from the first, so w and h carry the line's
        // direction.
        GLDrawRecord::Call call = screenCall(GLDrawRecord::KIND_LINE, x1, y1, x2, y2);
        call.nColour = m_nLineColour;
        m_pRecord->addShape(std::move(call));
    }
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    // The texture coordinate array is still enabled, and its pointer may refer to a local array of
    // an earlier draw that is gone by now.
    glTexCoordPointer(2, GL_FLOAT, 0, kNoTexCoords);
    glDrawArrays(GL_LINES, 0, 2);
    ++m_nDrawCalls;
}

void GLGraphics::endDrawLine()
{
    glEnable(GL_TEXTURE_2D);
    // Alpha-only textures take their colour from the current colour: back to white.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
