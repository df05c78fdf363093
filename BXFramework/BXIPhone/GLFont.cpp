// Measuring and drawing the glyph-table font.
#include "GLFont.h"

#include "GLGlyphQuad.h"
#include "GLGraphics.h"
#include "GLImage.h"

#include <cstdio>
#include <cstring>

// Builds a table of 128 glyphs from parallel arrays, then measures and draws text with it. The
// constructor loads the picture first, because the texture coordinates depend on the texture's
// size, and then stores each character's advance, quad width, coordinates and kerning.
// stringWidth, charFit and drawGlyphs walk a text in the same way through glyph() and advance(),
// which keeps measured and drawn widths in step. draw and drawLimit find the starting x with
// alignX and leave the rest to drawGlyphs.
GLFont::GLFont(const char* pName, int nBaseline, int, int nCount, const char* pChars, const int* pAdvances,
               const int* pRects, const int*, int nKerningPairs, const char* const* pKerningPairs,
               const int* pKerningValues)
    : BXFont(pName, nBaseline, nCount > 0 ? pRects[3] : 0), m_pImage(std::make_unique<GLImage>())
{
    char filename[96];
    std::snprintf(filename, sizeof filename, "%s.png", pName ? pName : "");
    // A missing picture leaves the font measurable and invisible; the image logs why.
    m_pImage->initAsOneColor(filename);
    // Shifts from texels to 16.16: a texture 256 wide has 8 bits, so the shift is 8 and x 64
    // becomes 16384, a quarter of the width.
    const int sx = 16 - m_pImage->getTexWidthBits();
    const int sy = 16 - m_pImage->getTexHeightBits();

    for (int i = 0; i < nCount; ++i) {
        const int nChar = static_cast<unsigned char>(pChars[i]);
        if (nChar <= 0 || nChar > 127)
            continue;
        Glyph& g = m_Chars[nChar];
        // Stored in 8 signed bits, so an advance must not exceed 127 pixels.
        g.m_nWidth = static_cast<int8_t>(pAdvances[i]);
        const int* r = &pRects[i * 4];
        g.m_nQuadWidth = static_cast<uint8_t>(r[2]);
        GLGlyphQuad::texCoords(r[0], r[1], r[2], r[3], sx, sy, g.m_TexCoords);
    }
    for (int i = 0; i < nKerningPairs; ++i) {
        const char* pPair = pKerningPairs[i];
        // The first character is tested before the second is read, so an empty text is not read
        // past its end.
        if (!pPair || pPair[0] <= 0 || pPair[1] <= 0)
            continue;
        // Looked up as "this glyph after the previous one": the second's row, the first's column.
        m_Chars[static_cast<int>(pPair[1])].m_Kerning[static_cast<int>(pPair[0])] =
            static_cast<int8_t>(pKerningValues[i]);
    }
    // The space borrows the capital I's advance and draws one empty texel.
    Glyph& space = m_Chars[static_cast<int>(' ')];
    // Applies only when the character list gave the space no advance of its own.
    if (space.m_nWidth == 0 && m_Chars[static_cast<int>('I')].m_nWidth != 0) {
        space.m_nWidth = m_Chars[static_cast<int>('I')].m_nWidth;
        space.m_nQuadWidth = 1;
        GLGlyphQuad::texCoords(0, 0, 1, 1, sx, sy, space.m_TexCoords);
    }
}

GLFont::~GLFont() = default;

bool GLFont::hasPicture() const { return m_pImage->isLoaded(); }

const GLFont::Glyph* GLFont::glyph(char c) const
{
    // Through unsigned char, so bytes above 127 become 128..255 and fail the range test instead of
    // indexing below the table.
    const int n = static_cast<unsigned char>(c);
    if (n <= 0 || n > 127 || m_Chars[n].m_nWidth == 0)
        return nullptr;
    return &m_Chars[n];
}

int GLFont::advance(const Glyph& g, const char* pPrevious)
{
    // Callers pass only a previous character that had a glyph, which keeps the kerning index
    // within 1..127.
    return g.m_nWidth + (pPrevious ? g.m_Kerning[static_cast<int>(*pPrevious)] : 0);
}

int GLFont::stringWidth(const char* pText)
{
    if (!pText)
        return 0;
    int nWidth = 0;
    const char* pPrevious = nullptr;
    for (const char* p = pText; *p; ++p) {
        const Glyph* g = glyph(*p);
        if (!g)
            continue; // a character without a glyph is skipped
        nWidth += advance(*g, pPrevious);
        // Moves on only past characters with a glyph, so a skipped one between two letters does
        // not break their kerning.
        pPrevious = p;
    }
    return nWidth;
}

int GLFont::charFit(const char* pText, int nWidth)
{
    if (!pText)
        return 0;
    int nSum = 0;
    int nCount = 0;
    const char* pPrevious = nullptr;
    // Skipped characters are counted too, so the result is a length in the text itself.
    for (const char* p = pText; *p; ++p, ++nCount) {
        const Glyph* g = glyph(*p);
        if (!g)
            continue;
        nSum += advance(*g, pPrevious);
        pPrevious = p;
        // An exact fit still counts: advances 8, 8, 8 in a width of 20 sum to 24 at the third, and
        // 2 is returned.
        if (nSum > nWidth)
            return nCount;
    }
    return nCount;
}

int GLFont::charWidth(int nChar)
{
    if (nChar <= 0 || nChar > 127)
        return 0;
    return m_Chars[nChar].m_nWidth;
}

void GLFont::draw(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned nColour, int nAlignment)
{
    if (!pText)
        return;
    drawGlyphs(pGraphics, alignX(pText, x, nAlignment), y, pText, nColour, false, 0, 0);
}

void GLFont::drawLimit(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned nColour, int nLeftLimit,
                       int nRightLimit, int nAlignment)
{
    if (!pText)
        return;
    drawGlyphs(pGraphics, alignX(pText, x, nAlignment), y, pText, nColour, true, nLeftLimit, nRightLimit);
}

void GLFont::drawGlyphs(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned nColour, bool bLimit,
                        int nLeftLimit, int nRightLimit)
{
    if (!pGraphics || !m_pImage->isLoaded())
        return;
    auto* pGL = static_cast<GLGraphics*>(pGraphics);
    pGL->enableBlend(true);
    glBindTexture(GL_TEXTURE_2D, m_pImage->getTexture());

    // Colour = constant x coverage. The texture is premultiplied (white x coverage), so a
    // translucent colour is premultiplied by its alpha too, or it would not look translucent.
    const unsigned nAlpha = nColour >> 24;
    // Alpha 0 counts as opaque, so a plain 0xBBGGRR colour without a top byte draws solid.
    const bool bOpaque = nAlpha == 0 || nAlpha == 255;
    const unsigned nScale = bOpaque ? 255 : nAlpha;
    // Red 255 at alpha 128 gives 128, then 0x8000, which is one half in 16.16.
    const GLfixed constant[4] = {
        static_cast<GLfixed>(((nColour & 0xFF) * nScale / 255) << 8),
        static_cast<GLfixed>((((nColour >> 8) & 0xFF) * nScale / 255) << 8),
        static_cast<GLfixed>((((nColour >> 16) & 0xFF) * nScale / 255) << 8),
        static_cast<GLfixed>(nAlpha << 8),
    };
    // The opaque case takes alpha from the texture alone; multiplying by a constant alpha of 0
    // would make the text vanish.
    pGL->beginCombine(bOpaque ? GLGraphics::Combine::TextureAlpha : GLGraphics::Combine::Tint, constant);

    int nPen = x;
    const char* pPrevious = nullptr;
    for (const char* p = pText; *p; ++p) {
        const Glyph* g = glyph(*p);
        if (!g)
            continue;
        const int nRight = nPen + g->m_nQuadWidth;
        // A glyph is drawn whole or not at all; touching either limit is still inside.
        if (!bLimit || (nPen >= nLeftLimit && nRight <= nRightLimit))
            GLGlyphQuad::draw(pGL, nPen, y, nRight, y + m_nLineHeight, g->m_TexCoords);
        // The pen moves past glyphs that were left out as well, so the remaining ones keep their
        // places.
        nPen += advance(*g, pPrevious);
        pPrevious = p;
    }
    pGL->endCombine();
}
