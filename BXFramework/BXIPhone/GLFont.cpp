// Measuring and drawing the glyph-table font.
#include "GLFont.h"

#include "GLGraphics.h"
#include "GLImage.h"

#include <cstdio>
#include <cstring>

GLFont::GLFont(const char* pName, int nBaseline, int, int nCount, const char* pChars, const int* pAdvances,
               const int* pRects, const int*, int nKerningPairs, const char* const* pKerningPairs,
               const int* pKerningValues)
    : BXFont(pName, nBaseline, nCount > 0 ? pRects[3] : 0), m_pImage(std::make_unique<GLImage>())
{
    char filename[96];
    std::snprintf(filename, sizeof filename, "%s.png", pName ? pName : "");
    // A missing picture leaves the font measurable and invisible; the image logs why.
    m_pImage->initAsOneColor(filename);
    const int sx = 16 - m_pImage->getTexWidthBits();
    const int sy = 16 - m_pImage->getTexHeightBits();

    for (int i = 0; i < nCount; ++i) {
        const int nChar = static_cast<unsigned char>(pChars[i]);
        if (nChar <= 0 || nChar > 127)
            continue;
        Glyph& g = m_Chars[nChar];
        g.m_nWidth = static_cast<int8_t>(pAdvances[i]);
        const int* r = &pRects[i * 4];
        g.m_nQuadWidth = static_cast<uint8_t>(r[2]);
        const GLfixed left = r[0] << sx;
        const GLfixed right = left + (r[2] << sx);
        const GLfixed top = r[1] << sy;
        const GLfixed bottom = top + (r[3] << sy);
        const GLfixed coords[8] = {left, bottom, left, top, right, bottom, right, top};
        std::memcpy(g.m_TexCoords, coords, sizeof coords);
    }
    for (int i = 0; i < nKerningPairs; ++i) {
        const char* pPair = pKerningPairs[i];
        if (!pPair || pPair[0] <= 0 || pPair[1] <= 0)
            continue;
        // Looked up as "this glyph after the previous one": the second's row, the first's column.
        m_Chars[static_cast<int>(pPair[1])].m_Kerning[static_cast<int>(pPair[0])] =
            static_cast<int8_t>(pKerningValues[i]);
    }
    // The space borrows the capital I's advance and draws one empty texel.
    Glyph& space = m_Chars[static_cast<int>(' ')];
    if (space.m_nWidth == 0 && m_Chars[static_cast<int>('I')].m_nWidth != 0) {
        space.m_nWidth = m_Chars[static_cast<int>('I')].m_nWidth;
        space.m_nQuadWidth = 1;
        const GLfixed one = 1 << sx;
        const GLfixed oneDown = 1 << sy;
        const GLfixed coords[8] = {0, oneDown, 0, 0, one, oneDown, one, 0};
        std::memcpy(space.m_TexCoords, coords, sizeof coords);
    }
}

GLFont::~GLFont() = default;

bool GLFont::hasPicture() const { return m_pImage->isLoaded(); }

const GLFont::Glyph* GLFont::glyph(char c) const
{
    const int n = static_cast<unsigned char>(c);
    if (n <= 0 || n > 127 || m_Chars[n].m_nWidth == 0)
        return nullptr;
    return &m_Chars[n];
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
        nWidth += g->m_nWidth;
        if (pPrevious)
            nWidth += g->m_Kerning[static_cast<int>(*pPrevious)];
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
    for (const char* p = pText; *p; ++p, ++nCount) {
        const Glyph* g = glyph(*p);
        if (!g)
            continue;
        nSum += g->m_nWidth;
        if (pPrevious)
            nSum += g->m_Kerning[static_cast<int>(*pPrevious)];
        pPrevious = p;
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
    const bool bOpaque = nAlpha == 0 || nAlpha == 255;
    const unsigned nScale = bOpaque ? 255 : nAlpha;
    const GLfixed constant[4] = {
        static_cast<GLfixed>(((nColour & 0xFF) * nScale / 255) << 8),
        static_cast<GLfixed>((((nColour >> 8) & 0xFF) * nScale / 255) << 8),
        static_cast<GLfixed>((((nColour >> 16) & 0xFF) * nScale / 255) << 8),
        static_cast<GLfixed>(nAlpha << 8),
    };
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    if (bOpaque) {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    glTexEnvxv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);

    GLshort vertices[8];
    int nPen = x;
    const char* pPrevious = nullptr;
    for (const char* p = pText; *p; ++p) {
        const Glyph* g = glyph(*p);
        if (!g)
            continue;
        const int nLeft = nPen;
        const int nRight = nPen + g->m_nQuadWidth;
        if (!bLimit || (nLeft >= nLeftLimit && nRight <= nRightLimit)) {
            const GLshort left = static_cast<GLshort>(nLeft);
            const GLshort right = static_cast<GLshort>(nRight);
            const GLshort top = static_cast<GLshort>(y);
            const GLshort bottom = static_cast<GLshort>(y + m_nLineHeight);
            const GLshort quad[8] = {left, bottom, left, top, right, bottom, right, top};
            std::memcpy(vertices, quad, sizeof quad);
            glVertexPointer(2, GL_SHORT, 0, vertices);
            glTexCoordPointer(2, GL_FIXED, 0, g->m_TexCoords);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            pGL->countDrawCall();
        }
        nPen += g->m_nWidth;
        if (pPrevious)
            nPen += g->m_Kerning[static_cast<int>(*pPrevious)];
        pPrevious = p;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}
