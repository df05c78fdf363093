// The glyph-table font: ASCII glyphs from a character list with advances, picture
// rectangles and optional kerning pairs, drawn white-on-coverage and tinted by the colour.
#pragma once

#include "BXFont.h"

#include <GLES/gl.h>

#include <cstdint>
#include <memory>

class GLImage;

class GLFont : public BXFont {
public:
    // pRects: x, y, width, height per character; pOffsets: two per character, not used for
    // measuring or drawing; kerning pairs: two-character texts with their adjustments. The
    // picture is the bundle file "<name>.png". The line height is the first rectangle's height.
    GLFont(const char* pName, int nBaseline, int nUnused, int nCount, const char* pChars, const int* pAdvances,
           const int* pRects, const int* pOffsets, int nKerningPairs, const char* const* pKerningPairs,
           const int* pKerningValues);
    ~GLFont() override;

    using BXFont::stringWidth;
    // Characters outside 1..127 or without a glyph measure 0 and draw nothing.
    int stringWidth(const char* pText) override;
    int charFit(const char* pText, int nWidth) override;
    int charWidth(int nChar) override;
    void draw(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned nColour, int nAlignment) override;
    void drawLimit(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned nColour, int nLeftLimit,
                   int nRightLimit, int nAlignment) override;

    // Whether the glyph picture was loaded (text is measured either way).
    bool hasPicture() const;

private:
    struct Glyph {
        int8_t m_nWidth = 0;        // advance in pixels; 0 = no glyph
        uint8_t m_nQuadWidth = 0;   // width of the glyph's picture rectangle
        GLfixed m_TexCoords[8] = {}; // 16.16 (u, v): (left, bottom), (left, top), (right, bottom), (right, top)
        int8_t m_Kerning[128] = {}; // pen adjustment after this glyph when it follows character i
    };
    const Glyph* glyph(char c) const;
    // The pen's move after the glyph: its advance and its kerning after the previous character.
    static int advance(const Glyph& g, const char* pPrevious);
    void drawGlyphs(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned nColour, bool bLimit,
                    int nLeftLimit, int nRightLimit);

    Glyph m_Chars[128];
    std::unique_ptr<GLImage> m_pImage; // owned glyph picture
};
