// The bitmap-glyph font: glyph records with picture rectangles, offsets and advances; the
// glyphs show the picture's own colours.
#pragma once

#include "BXFont.h"

#include <GLES/gl.h>

#include <cstdint>
#include <memory>

class GLImage;

class GLBMFont : public BXFont {
public:
    // pGlyphs: eight ints per record: id (character code), x, y, width, height, xoffset,
    // yoffset, xadvance. The picture is the bundle file "<name>.png".
    GLBMFont(const char* pName, int nLineHeight, int nBaseline, int nCount, const int* pGlyphs);
    ~GLBMFont() override;

    using BXFont::stringWidth;
    // Sums advances up to the first control character; characters without a glyph count 0.
    int stringWidth(const char* pText) override;
    // Counts the character that overflows too: one more than fit (never 0 for a non-empty text).
    int charFit(const char* pText, int nWidth) override;
    int charWidth(int nChar) override;
    // The colour is not used.
    void draw(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned nColour, int nAlignment) override;

    bool hasPicture() const;
    // The rows the text's glyphs cover, outlines included, from the line's top: [nTop, nBottom).
    // False for a text without glyphs.
    bool inkRows(const char* pText, int& nTop, int& nBottom) const;
    // The glyphs' fill as 0xBBGGRR (the picture's own colour), what a reader sees of the text.
    void setInk(unsigned nInk) { m_nInk = nInk; }
    unsigned getInk() const { return m_nInk; }

private:
    struct Glyph {
        GLfixed m_TexCoords[8] = {}; // as GLFont's: (left, bottom), (left, top), (right, bottom), (right, top)
        int8_t m_nTexWidth = 0;      // pixels; 0 = no glyph
        int8_t m_nTexHeight = 0;     // pixels
        int8_t m_nXAdvance = 0;      // pen advance, pixels
        int8_t m_nXOffset = 0;       // quad left from the pen, pixels
        int8_t m_nYOffset = 0;       // quad top from the line's top, pixels
    };
    const Glyph* glyph(char c) const;

    Glyph m_Chars[128];
    unsigned m_nInk = 0xFFFFFF;
    std::unique_ptr<GLImage> m_pImage; // owned glyph picture
};
