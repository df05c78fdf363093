// Draws a window's view tree with OpenGL ES 1.1 over the game's frame, into the same portrait
// framebuffer, leaving every piece of GL state the game's renderer keeps or caches as it was.
#pragma once

#include "ui/Geometry.h"

#include <cstdint>

namespace platform::gl {
class Surface;
}

namespace platform::ui {

class View;
class Window;

// Shows the frame drawn so far with the window over the game upright: a landscape window (the
// game's own way round) on the landscape screen the game draws for, a portrait window (a portrait
// interface over the game) on a screen turned to portrait. A handheld's player turns the handheld
// for a portrait interface; a desktop's cannot turn the monitor, so the desktop window turns to
// the portrait size and headless pictures become 320 x 480, pixel for pixel. Touches then come in
// that screen's pixels. Without a window the screen is landscape.
void presentUpright(const Window* window, gl::Surface& surface);

class Compositor {
public:
    // The framebuffer the game draws into, in pixels (portrait).
    Compositor(int nFramebufferWidth = 320, int nFramebufferHeight = 480);
    // Forgets the textures it made (their context may be gone already).
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Lays the tree out where asked and draws it; the context must be current with the game's
    // framebuffer bound.
    void draw(Window& window);

    // Self-drawing views redrawn (their textures made again) by the last draw().
    int redrawnViews() const { return m_nRedrawn; }
    // Views drawn by the last draw().
    int drawnViews() const { return m_nDrawn; }

private:
    struct ScissorBox {
        int x = 0, y = 0, w = 0, h = 0;  // GL window coordinates (origin bottom left)
    };
    void drawView(View& view, const AffineTransform& toInterface, double alpha, const ScissorBox& scissor);
    void drawQuad(const Rect& rect, const AffineTransform& toInterface, bool bTextured, double u1, double v1);
    ScissorBox glBox(const Rect& interfaceRect) const;
    Point toGl(Point interfacePoint) const;
    Point fromGl(Point glPoint) const;
    // The part of a view's bounds that the box lets through, in the bounds' coordinates.
    Rect visiblePart(View& view, const AffineTransform& toInterface, const ScissorBox& box) const;
    // Makes the view's texture again when it must: all of the view, or, for a view with a side
    // over View::MAX_CONTENT_SIDE, a part of it around what is visible.
    void upload(View& view, const Rect& visible);

    uint64_t m_nId;  // tells this compositor's textures (in its context) from others'
    int m_nWidth;
    int m_nHeight;
    bool m_bLandscape = false;
    double m_dInterfaceWidth = 0;  // points
    double m_dInterfaceHeight = 0;
    int m_nRedrawn = 0;
    int m_nDrawn = 0;
};

} // namespace platform::ui
