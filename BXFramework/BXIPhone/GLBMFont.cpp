// Measuring and drawing the bitmap-glyph fonts.
#include "GLBMFont.h"

#include "GLGlyphQuad.h"
#include "GLGraphics.h"
#include "GLImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Turns glyph records into a 128-entry table indexed by character code, then measures and draws
// text from it. The constructor loads the picture and fills the table; later calls only read both.
// Measuring needs just the table, while draw() also needs the loaded picture and moves a pen by
// each glyph's advance.
GLBMFont::GLBMFont(const char* pName, int nLineHeight, int nBaseline, int nCount, const int* pGlyphs)
    : BXFont(pName, nBaseline, nLineHeight)
{
    char filename[96];
    std::snprintf(filename, sizeof filename, "%s.png", pName ? pName : "");
    m_pImage = std::make_unique<GLImage>(filename, 0, 0, BXImage::PF_AUTO);
    // A missing picture leaves the font measurable and invisible; the image logs why.
    m_pImage->load();
    // GLfixed is 16.16: with 8 width bits the shift is 8, and pixel 64 becomes 16384, a quarter of
    // the texture.
    const int sx = 16 - m_pImage->getTexWidthBits();
    const int sy = 16 - m_pImage->getTexHeightBits();
    for (int i = 0; i < nCount; ++i) {
        const int* r = &pGlyphs[i * 8];
        if (r[0] <= 0 || r[0] > 127)
            continue;
        Glyph& g = m_Chars[r[0]];
        // Record values must fit in int8_t, -128 to 127; a repeated id overwrites the earlier
        // glyph.
        g.m_nTexWidth = static_cast<int8_t>(r[3]);
        g.m_nTexHeight = static_cast<int8_t>(r[4]);
        g.m_nXOffset = static_cast<int8_t>(r[5]);
        g.m_nYOffset = static_cast<int8_t>(r[6]);
        g.m_nXAdvance = static_cast<int8_t>(r[7]);
        GLGlyphQuad::texCoords(r[1], r[2], r[3], r[4], sx, sy, g.m_TexCoords);
    }
}

// Defined here because unique_ptr needs the complete GLImage, which the header only
// forward-declares.
GLBMFont::~GLBMFont() = default;

bool GLBMFont::hasPicture() const { return m_pImage->isLoaded(); }

// The outputs stay untouched when it returns false. Glyphs at offsets 3 and 5 with heights 10 and
// 12 give rows 3 to 17.
bool GLBMFont::inkRows(const char* pText, int& nTop, int& nBottom) const
{
    bool bAny = false;
    for (const char* p = pText; p != nullptr && *p; ++p) {
        const Glyph* g = glyph(*p);
        if (g == nullptr || *p == ' ')
            continue;
        nTop = bAny ? std::min(nTop, static_cast<int>(g->m_nYOffset)) : g->m_nYOffset;
        nBottom = bAny ? std::max(nBottom, g->m_nYOffset + g->m_nTexHeight) : g->m_nYOffset + g->m_nTexHeight;
        bAny = true;
    }
    return bAny;
}

const GLBMFont::Glyph* GLBMFont::glyph(char c) const
{
    // Without the unsigned cast, bytes above 127 could become negative indexes.
    const int n = static_cast<unsigned char>(c);
    if (n <= 0 || n > 127 || m_Chars[n].m_nTexWidth == 0)
        return nullptr;
    return &m_Chars[n];
}

int GLBMFont::stringWidth(const char* pText)
{
    if (!pText)
        return 0;
    int nWidth = 0;
    for (const char* p = pText; *p && static_cast<unsigned char>(*p) >= 32; ++p)
        if (const Glyph* g = glyph(*p))
            nWidth += g->m_nXAdvance;
    return nWidth;
}

int GLBMFont::charFit(const char* pText, int nWidth)
{
    if (!pText)
        return 0;
    int nSum = 0;
    int nCount = 0;
    for (const char* p = pText; *p;) {
        if (const Glyph* g = glyph(*p))
            nSum += g->m_nXAdvance;
        ++p;
        ++nCount;
        // With advances of 5 and a width of 10, the sums 5, 10, 15 return 3; an exact fit does not
        // stop the loop.
        if (nSum > nWidth)
            break;
    }
    return nCount;
}

int GLBMFont::charWidth(int nChar)
{
    if (nChar <= 0 || nChar > 127)
        return 0;
    return m_Chars[nChar].m_nTexWidth != 0 ? m_Chars[nChar].m_nXAdvance : 0;
}

void GLBMFont::draw(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned, int nAlignment)
{
    if (!pGraphics || !pText || !m_pImage->isLoaded())
        return;
    auto* pGL = static_cast<GLGraphics*>(pGraphics);
    int nPen = alignX(pText, x, nAlignment);
    pGL->enableBlend(true);
    glBindTexture(GL_TEXTURE_2D, m_pImage->getTexture());
    for (const char* p = pText; *p; ++p) {
        const Glyph* g = glyph(*p);
        if (!g)
            continue;
        const int nLeft = nPen + g->m_nXOffset;
        const int nTop = y + g->m_nYOffset;
        GLGlyphQuad::draw(pGL, nLeft, nTop, nLeft + g->m_nTexWidth, nTop + g->m_nTexHeight, g->m_TexCoords);
        // The advance is independent of the quad's width, so neighbouring quads may overlap.
        nPen += g->m_nXAdvance;
    }
}
