// Drawing helpers of the surface tests: the game's projection and plain coloured blocks.
#pragma once

#include <GLES/gl.h>

namespace platform::gl {

// The game's landscape projection: a quarter turn about -z, then x 0..480, y 320..0.
inline void landscapeProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glRotatef(90, 0, 0, -1);
    glOrthof(0, 480, 320, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

inline void fillBlock(float x, float y, float w, float h, float r, float g, float b)
{
    const GLfloat block[] = {x, y + h, x + w, y + h, x, y, x + w, y};
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, block);
    glColor4f(r, g, b, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace platform::gl
