// Measuring and drawing the bitmap-glyph fonts.
#include "GLBMFont.h"

#include "GLGraphics.h"
#include "GLImage.h"

#include <cstdio>
#include <cstring>

GLBMFont::GLBMFont(const char* pName, int nLineHeight, int nBaseline, int nCount, const int* pGlyphs)
    : BXFont(pName, nBaseline, nLineHeight)
{
    char filename[96];
    std::snprintf(filename, sizeof filename, "%s.png", pName ? pName : "");
    m_pImage = std::make_unique<GLImage>(filename, 0, 0, BXImage::PF_AUTO);
    // A missing picture leaves the font measurable and invisible; the image logs why.
    m_pImage->load();
    const int sx = 16 - m_pImage->getTexWidthBits();
    const int sy = 16 - m_pImage->getTexHeightBits();
    for (int i = 0; i < nCount; ++i) {
        const int* r = &pGlyphs[i * 8];
        if (r[0] <= 0 || r[0] > 127)
            continue;
        Glyph& g = m_Chars[r[0]];
        g.m_nTexWidth = static_cast<int8_t>(r[3]);
        g.m_nTexHeight = static_cast<int8_t>(r[4]);
        g.m_nXOffset = static_cast<int8_t>(r[5]);
        g.m_nYOffset = static_cast<int8_t>(r[6]);
        g.m_nXAdvance = static_cast<int8_t>(r[7]);
        const GLfixed left = r[1] << sx;
        const GLfixed right = left + (r[3] << sx);
        const GLfixed top = r[2] << sy;
        const GLfixed bottom = top + (r[4] << sy);
        const GLfixed coords[8] = {left, bottom, left, top, right, bottom, right, top};
        std::memcpy(g.m_TexCoords, coords, sizeof coords);
    }
}

GLBMFont::~GLBMFont() = default;

bool GLBMFont::hasPicture() const { return m_pImage->isLoaded(); }

const GLBMFont::Glyph* GLBMFont::glyph(char c) const
{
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
    GLshort vertices[8];
    for (const char* p = pText; *p; ++p) {
        const Glyph* g = glyph(*p);
        if (!g)
            continue;
        const GLshort left = static_cast<GLshort>(nPen + g->m_nXOffset);
        const GLshort right = static_cast<GLshort>(left + g->m_nTexWidth);
        const GLshort top = static_cast<GLshort>(y + g->m_nYOffset);
        const GLshort bottom = static_cast<GLshort>(top + g->m_nTexHeight);
        const GLshort quad[8] = {left, bottom, left, top, right, bottom, right, top};
        std::memcpy(vertices, quad, sizeof quad);
        glVertexPointer(2, GL_SHORT, 0, vertices);
        glTexCoordPointer(2, GL_FIXED, 0, g->m_TexCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        pGL->countDrawCall();
        nPen += g->m_nXAdvance;
    }
}
