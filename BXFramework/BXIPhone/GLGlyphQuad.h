// What both fonts do per glyph: texture coordinates made once from the picture rectangle,
// and one strip of 16-bit integer vertices drawn per character.
#pragma once

#include "GLGraphics.h"

#include <GLES/gl.h>

#include <cstring>

struct GLGlyphQuad {
    // The rectangle (x, y, w, h) of a picture whose texture is 2^(16 - nShiftX) texels wide
    // and 2^(16 - nShiftY) high, as 16.16 (u, v) pairs in the order (left, bottom),
    // (left, top), (right, bottom), (right, top).
    static void texCoords(int x, int y, int w, int h, int nShiftX, int nShiftY, GLfixed coords[8])
    {
        const GLfixed left = x << nShiftX;
        const GLfixed right = left + (w << nShiftX);
        const GLfixed top = y << nShiftY;
        const GLfixed bottom = top + (h << nShiftY);
        const GLfixed quad[8] = {left, bottom, left, top, right, bottom, right, top};
        std::memcpy(coords, quad, sizeof quad);
    }

    // Draws the glyph's strip from (left, top) to (right, bottom) with its bound texture.
    static void draw(GLGraphics* pGraphics, int nLeft, int nTop, int nRight, int nBottom, const GLfixed coords[8])
    {
        const GLshort vertices[8] = {static_cast<GLshort>(nLeft),  static_cast<GLshort>(nBottom),
                                     static_cast<GLshort>(nLeft),  static_cast<GLshort>(nTop),
                                     static_cast<GLshort>(nRight), static_cast<GLshort>(nBottom),
                                     static_cast<GLshort>(nRight), static_cast<GLshort>(nTop)};
        glVertexPointer(2, GL_SHORT, 0, vertices);
        glTexCoordPointer(2, GL_FIXED, 0, coords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        pGraphics->countDrawCall();
    }
};
