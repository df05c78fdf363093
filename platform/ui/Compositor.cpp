// Drawing the view tree with OpenGL ES 1.1.
#include "ui/Compositor.h"

#include "gl/Surface.h"
#include "ui/Animation.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <GLES/gl.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform::ui {

namespace {

// Everything the game's renderer sets once and relies on afterwards.
struct SavedState {
    GLboolean bBlend, bTexture, bScissor, bAlphaTest, bDepthTest, bCull;
    GLboolean bVertexArray, bTexCoordArray, bColourArray;
    GLint nBlendSrc, nBlendDst, nTexture, nEnvMode, nMatrixMode, nArrayBuffer;
    GLint scissor[4], viewport[4];
    GLfloat colour[4], projection[16], modelview[16];
    struct Array {
        void* pPointer = nullptr;
        GLint nSize = 0, nType = 0, nStride = 0;
    } vertex, texCoord, colourArray;

    // Reads the state back from GL, so it needs the context current and must run before draw
    // changes anything.
    void save()
    {
        bBlend = glIsEnabled(GL_BLEND);
        bTexture = glIsEnabled(GL_TEXTURE_2D);
        bScissor = glIsEnabled(GL_SCISSOR_TEST);
        bAlphaTest = glIsEnabled(GL_ALPHA_TEST);
        bDepthTest = glIsEnabled(GL_DEPTH_TEST);
        bCull = glIsEnabled(GL_CULL_FACE);
        bVertexArray = glIsEnabled(GL_VERTEX_ARRAY);
        bTexCoordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
        bColourArray = glIsEnabled(GL_COLOR_ARRAY);
        glGetIntegerv(GL_BLEND_SRC, &nBlendSrc);
        glGetIntegerv(GL_BLEND_DST, &nBlendDst);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &nTexture);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &nEnvMode);
        glGetIntegerv(GL_MATRIX_MODE, &nMatrixMode);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &nArrayBuffer);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        saveArray(vertex, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE);
        saveArray(texCoord, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
                  GL_TEXTURE_COORD_ARRAY_STRIDE);
        saveArray(colourArray, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE);
    }

    static void saveArray(Array& a, GLenum pointer, GLenum size, GLenum type, GLenum stride)
    {
        glGetPointerv(pointer, &a.pPointer);
        glGetIntegerv(size, &a.nSize);
        glGetIntegerv(type, &a.nType);
        glGetIntegerv(stride, &a.nStride);
    }

    static void enable(GLenum cap, GLboolean b)
    {
        if (b)
            glEnable(cap);
        else
            glDisable(cap);
    }
    // Client arrays have their own switches, which glEnable and glDisable do not reach.
    static void enableClient(GLenum cap, GLboolean b)
    {
        if (b)
            glEnableClientState(cap);
        else
            glDisableClientState(cap);
    }

    void restore() const
    {
        enable(GL_BLEND, bBlend);
        enable(GL_TEXTURE_2D, bTexture);
        enable(GL_SCISSOR_TEST, bScissor);
        enable(GL_ALPHA_TEST, bAlphaTest);
        enable(GL_DEPTH_TEST, bDepthTest);
        enable(GL_CULL_FACE, bCull);
        glBlendFunc(static_cast<GLenum>(nBlendSrc), static_cast<GLenum>(nBlendDst));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(nTexture));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, nEnvMode);
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(nArrayBuffer));
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glColor4f(colour[0], colour[1], colour[2], colour[3]);
        // Loading a matrix replaces the top of the stack that the matrix mode selects, so both
        // modes are visited first and the saved mode is put back last.
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview);
        glMatrixMode(static_cast<GLenum>(nMatrixMode));
        // Pointers are restored only where one was set, since a pointer call cannot say "none".
        if (vertex.pPointer != nullptr)
            glVertexPointer(vertex.nSize, static_cast<GLenum>(vertex.nType), vertex.nStride, vertex.pPointer);
        if (texCoord.pPointer != nullptr)
            glTexCoordPointer(texCoord.nSize, static_cast<GLenum>(texCoord.nType), texCoord.nStride, texCoord.pPointer);
        if (colourArray.pPointer != nullptr)
            glColorPointer(colourArray.nSize, static_cast<GLenum>(colourArray.nType), colourArray.nStride,
                           colourArray.pPointer);
        enableClient(GL_VERTEX_ARRAY, bVertexArray);
        enableClient(GL_TEXTURE_COORD_ARRAY, bTexCoordArray);
        enableClient(GL_COLOR_ARRAY, bColourArray);
    }
};

// Smallest power of two not below n: 300 gives 512, 256 stays 256, and 0 gives 1. Core OpenGL ES
// 1.1 takes only such texture sides.
int powerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

void loadAffine(const AffineTransform& t)
{
    // GL reads matrices column by column, so each row written here is one column: x' = a*x + c*y +
    // tx and y' = b*x + d*y + ty.
    const GLfloat m[16] = {static_cast<GLfloat>(t.a),  static_cast<GLfloat>(t.b),  0, 0,
                           static_cast<GLfloat>(t.c),  static_cast<GLfloat>(t.d),  0, 0,
                           0,                          0,                          1, 0,
                           static_cast<GLfloat>(t.tx), static_cast<GLfloat>(t.ty), 0, 1};
    glLoadMatrixf(m);
}

} // namespace

void presentUpright(const Window* window, gl::Surface& surface)
{
    // Without a window the screen is treated as not portrait.
    surface.setPortraitScreen(window != nullptr && window->orientation() == InterfaceOrientation::Portrait);
    surface.present();
}

Compositor::Compositor(int nFramebufferWidth, int nFramebufferHeight)
    : m_nWidth(nFramebufferWidth), m_nHeight(nFramebufferHeight)
{
    // Ids count up and are not reused, so a texture's nOwner cannot match a later compositor the
    // way a recycled address could.
    static uint64_t s_nNextId = 1;
    m_nId = s_nNextId++;
}

Compositor::~Compositor()
{
    // Forgets the queued deletions meant for this compositor, since no later draw would carry its
    // id. No GL call is made, so the context need not be current here.
    auto& pending = pendingTextureDeletions();
    pending.erase(std::remove_if(pending.begin(), pending.end(), [this](const PendingTexture& p) { return p.nOwner == m_nId; }),
                  pending.end());
}

Point Compositor::toGl(Point p) const
{
    // Portrait: the interface is upright in the framebuffer. Landscape: the interface is the
    // screen, which shows framebuffer column x at screen row (width - x).
    if (!m_bLandscape)
        return {p.x, m_nHeight - p.y};
    // Example with a 320 by 480 framebuffer and a 480 by 320 interface: the point (100, 50) goes
    // to (270, 380), and fromGl takes it back to (100, 50). Both must agree with the rotation that
    // draw puts in the projection, or clipping would not match what is drawn.
    return {m_nWidth - p.y, m_nHeight - p.x};
}

Point Compositor::fromGl(Point p) const
{
    if (!m_bLandscape)
        return {p.x, m_nHeight - p.y};
    return {m_nHeight - p.y, m_nWidth - p.x};
}

// Finds which part of the view can show through the scissor box by taking the box's corners back
// into the view's own coordinates. Under a rotation the result is the bounding box of the turned
// corners, so it may be larger than what shows, but not smaller.
Rect Compositor::visiblePart(View& view, const AffineTransform& toInterface, const ScissorBox& box) const
{
    const AffineTransform back = toInterface.inverted();
    const Point corners[4] = {{static_cast<double>(box.x), static_cast<double>(box.y)},
                              {static_cast<double>(box.x + box.w), static_cast<double>(box.y)},
                              {static_cast<double>(box.x), static_cast<double>(box.y + box.h)},
                              {static_cast<double>(box.x + box.w), static_cast<double>(box.y + box.h)}};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        const Point p = back.apply(fromGl(corners[i]));
        // The first corner seeds the extremes; starting from zero would pull the origin into every
        // box.
        x0 = i == 0 ? p.x : std::min(x0, p.x);
        y0 = i == 0 ? p.y : std::min(y0, p.y);
        x1 = i == 0 ? p.x : std::max(x1, p.x);
        y1 = i == 0 ? p.y : std::max(y1, p.y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0}.intersection(view.bounds());
}

Compositor::ScissorBox Compositor::glBox(const Rect& r) const
{
    const Point a = toGl(r.origin);
    const Point b = toGl({r.maxX(), r.maxY()});
    // Edges are rounded rather than the size, so two rectangles that share an edge still share it
    // in pixels: 10.4 to 20.6 becomes 10 to 21, a width of 11. The min and max are needed because
    // toGl flips the axes.
    const double x0 = std::floor(std::min(a.x, b.x) + 0.5);
    const double x1 = std::floor(std::max(a.x, b.x) + 0.5);
    const double y0 = std::floor(std::min(a.y, b.y) + 0.5);
    const double y1 = std::floor(std::max(a.y, b.y) + 0.5);
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// Draws one frame over whatever the framebuffer holds. It saves the GL state, frees textures
// queued for this compositor, brings animation and layout up to date, sets up the projection and
// walks the tree through drawView, which calls upload for views with content. The state is
// restored at the end, so an early return added in between would leave the game's renderer with
// the wrong settings.
void Compositor::draw(Window& window)
{
    SavedState saved;
    saved.save();

    auto& pending = pendingTextureDeletions();
    // Texture names mean something only in the context that made them, so each compositor deletes
    // its own, here where its context is current.
    for (const PendingTexture& texture : pending)
        if (texture.nOwner == m_nId) {
            const GLuint name = texture.nTexture;
            glDeleteTextures(1, &name);
        }
    pending.erase(std::remove_if(pending.begin(), pending.end(), [this](const PendingTexture& p) { return p.nOwner == m_nId; }),
                  pending.end());

    m_nRedrawn = 0;
    m_nDrawn = 0;
    // Animation and layout run before the orientation and size are read, so that changes they make
    // count in this frame.
    Animator::shared().update();
    window.layoutIfNeeded();
    m_bLandscape = window.orientation() == InterfaceOrientation::Landscape;
    m_dInterfaceWidth = window.bounds().size.width;
    m_dInterfaceHeight = window.bounds().size.height;

    glViewport(0, 0, m_nWidth, m_nHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Multiplied in before the orthographic matrix, so vertices are projected first and turned
    // afterwards: the interface's top left corner lands at the framebuffer's top right in GL
    // coordinates.
    if (m_bLandscape)
        glRotatef(90.0f, 0.0f, 0.0f, -1.0f);
    // Bottom is the height and top is 0, which makes y grow downwards as in the views.
    glOrthof(0.0f, static_cast<GLfloat>(m_dInterfaceWidth), static_cast<GLfloat>(m_dInterfaceHeight), 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied colours
    // With a buffer bound, the pointers drawQuad passes would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    // An enabled colour array would override the glColor4f calls that carry background and alpha.
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_SCISSOR_TEST);
    // Modulate multiplies each texel by the current colour, which is how a view's alpha fades its
    // content.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    const ScissorBox full{0, 0, m_nWidth, m_nHeight};
    glScissor(full.x, full.y, full.w, full.h);
    // The window's own frame places it on the screen; its contents start at its bounds.
    drawView(window, AffineTransform::translation(-window.bounds().origin.x, -window.bounds().origin.y), 1.0, full);

    saved.restore();
}

// Draws a view and then its subviews, so children lie over their parent and later siblings over
// earlier ones. Alpha multiplies down the tree (0.5 inside 0.5 gives 0.25), and a hidden or fully
// transparent view leaves out its whole subtree.
void Compositor::drawView(View& view, const AffineTransform& toInterface, double parentAlpha, const ScissorBox& parentBox)
{
    if (view.isHidden())
        return;
    const double alpha = parentAlpha * view.presentationAlpha();
    if (alpha <= 0.0)
        return;
    ++m_nDrawn;
    view.willDraw();
    // A view that does not clip passes on its parent's box, so its subviews may show outside its
    // bounds.
    ScissorBox box = parentBox;
    if (view.clipsToBounds()) {
        const ScissorBox own = glBox(toInterface.applyToRect(view.presentationBounds()));
        const int x0 = std::max(own.x, parentBox.x);
        const int y0 = std::max(own.y, parentBox.y);
        const int x1 = std::min(own.x + own.w, parentBox.x + parentBox.w);
        const int y1 = std::min(own.y + own.h, parentBox.y + parentBox.h);
        // Boxes that do not meet give a negative difference, which glScissor rejects. An empty box
        // ends the walk here, since the subviews would be clipped by it too.
        box = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        if (box.w == 0 || box.h == 0)
            return;
    }
    // Set again for each view, because the subtree drawn before left its own box and matrix
    // behind.
    glScissor(box.x, box.y, box.w, box.h);
    loadAffine(toInterface);

    const Rect shown = view.presentationBounds();
    const Colour bg = view.presentationBackgroundColour();
    if (!bg.isClear()) {
        // Channels are premultiplied to suit the blend function: red with alpha 0.8 in a view at
        // 0.5 is sent as (0.4, 0, 0, 0.4).
        const double a = bg.a * alpha;
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glColor4f(static_cast<GLfloat>(bg.r * a), static_cast<GLfloat>(bg.g * a), static_cast<GLfloat>(bg.b * a),
                  static_cast<GLfloat>(a));
        drawQuad(shown, toInterface, false, 0, 0);
    }
    if (view.drawsContent()) {
        // Must come before the texture is used: it may create the texture, redraw it, or move the
        // stretch it holds.
        upload(view, visiblePart(view, toInterface, box));
        View::Content& content = view.content();
        if (content.nTexture != 0) {
            glEnable(GL_TEXTURE_2D);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glBindTexture(GL_TEXTURE_2D, content.nTexture);
            // Pixel for pixel unless the view is scaled or turned.
            const bool bPlain = toInterface.a == 1.0 && toInterface.d == 1.0 && toInterface.b == 0.0 && toInterface.c == 0.0;
            const GLint filter = bPlain ? GL_NEAREST : GL_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            const GLfloat a = static_cast<GLfloat>(alpha);
            // The texels are premultiplied, so all four channels are scaled by alpha, not just the
            // last.
            glColor4f(a, a, a, a);
            // Drawn at the model's size; a size still animating stretches it.
            const double kx = view.bounds().size.width > 0 ? shown.size.width / view.bounds().size.width : 1.0;
            const double ky = view.bounds().size.height > 0 ? shown.size.height / view.bounds().size.height : 1.0;
            // The texture may hold only a stretch of the view, starting nX, nY pixels in. With
            // bounds 100 wide shown at 150, kx is 1.5 and an nX of 20 is drawn 30 from the left.
            const Rect drawn{{shown.origin.x + content.nX * kx, shown.origin.y + content.nY * ky},
                             {content.nWidth * kx, content.nHeight * ky}};
            // The texture is padded to powers of two, so only its filled part is mapped: 300
            // pixels in a 512 texture end at about 0.586.
            drawQuad(drawn, toInterface, true, static_cast<double>(content.nWidth) / content.nTextureWidth,
                     static_cast<double>(content.nHeight) / content.nTextureHeight);
        }
    }
    // A copy that holds references, so the loop stays valid if the list changes while the subviews
    // are drawn.
    const std::vector<Ref<View>> subviews = view.subviews();
    for (const Ref<View>& sub : subviews)
        drawView(*sub, sub->presentationTransformToSuperview().concat(toInterface), alpha, box);
}

void Compositor::drawQuad(const Rect& r, const AffineTransform&, bool bTextured, double u1, double v1)
{
    const GLfloat x0 = static_cast<GLfloat>(r.minX()), y0 = static_cast<GLfloat>(r.minY());
    const GLfloat x1 = static_cast<GLfloat>(r.maxX()), y1 = static_cast<GLfloat>(r.maxY());
    // Strip order: top left, top right, bottom left, bottom right, in the view's coordinates,
    // which the loaded modelview matrix places. The texture coordinates follow the same order,
    // with v = 0 at the first uploaded row.
    const GLfloat vertices[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const GLfloat u = static_cast<GLfloat>(u1), v = static_cast<GLfloat>(v1);
    const GLfloat coords[8] = {0, 0, u, 0, 0, v, u, v};
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    if (bTextured)
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
    // The arrays are locals, which works because glDrawArrays reads client memory before it
    // returns.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

namespace {

// The pixels of one side of a view to draw: all of them when they fit a texture, else a stretch
// of MAX_CONTENT_SIDE around the visible stretch [visible0, visible1) (clamped to the view), so
// that a view moving under a clip is drawn again only now and then. first/count in pixels.
void sideToDraw(int whole, double visible0, double visible1, int& first, int& count)
{
    if (whole <= View::MAX_CONTENT_SIDE) {
        first = 0;
        count = whole;
        return;
    }
    // Rounded outwards to cover partly visible pixels. The lower limit v0 on the next line keeps
    // v1 - v0 from going negative.
    const int v0 = std::clamp(static_cast<int>(std::floor(visible0)), 0, whole);
    const int v1 = std::clamp(static_cast<int>(std::ceil(visible1)), v0, whole);
    // The room left over is split on both sides. If the limit were 1024, a visible stretch of 1000
    // to 1400 in a side of 3000 would leave 624 spare, so first is 688 and the texture covers 688
    // to 1712.
    const int spare = std::max(0, View::MAX_CONTENT_SIDE - (v1 - v0));
    // Near either end the stretch is shifted back inside the view instead of being shortened.
    first = std::clamp(v0 - spare / 2, 0, whole - View::MAX_CONTENT_SIDE);
    count = View::MAX_CONTENT_SIDE;
}

// The texture already holds [first, first + count) when the visible stretch lies inside.
bool sideHeld(int whole, int first, int count, double visible0, double visible1)
{
    // A short side is held whole or not at all, so a change of size makes this false and brings a
    // redraw.
    if (whole <= View::MAX_CONTENT_SIDE)
        return first == 0 && count == whole;
    // Uses the same outward rounding as sideToDraw, so a stretch just chosen there passes here
    // when the visible part fits the limit.
    return count == View::MAX_CONTENT_SIDE && std::floor(visible0) >= first && std::ceil(visible1) <= first + count;
}

} // namespace

// Makes sure the view's texture holds its visible part, redrawing when the view asks for it, has
// no texture yet, or has moved beyond the stretch held. Otherwise it returns early without
// touching the texture.
void Compositor::upload(View& view, const Rect& visible)
{
    View::Content& content = view.content();
    if (content.nTexture != 0 && content.nOwner != m_nId) {
        // Made by another compositor (another context): that one deletes it, this one starts anew.
        pendingTextureDeletions().push_back({content.nOwner, content.nTexture});
        // Forgetting the name here leaves the other context's texture alone and makes the code
        // below generate a new one.
        content = View::Content();
        view.setNeedsDisplay();
    }
    const Rect b = view.bounds();
    // Rounded up so that a fractional edge still gets a pixel: a width of 100.4 needs 101.
    const int wholeW = static_cast<int>(std::ceil(b.size.width));
    const int wholeH = static_cast<int>(std::ceil(b.size.height));
    // The visible part in pixels from the bounds' origin (empty: nothing of it shows now).
    const double vx0 = visible.origin.x - b.origin.x, vx1 = vx0 + visible.size.width;
    const double vy0 = visible.origin.y - b.origin.y, vy1 = vy0 + visible.size.height;
    if (content.nTexture != 0 && !view.needsDisplay() && sideHeld(wholeW, content.nX, content.nWidth, vx0, vx1) &&
        sideHeld(wholeH, content.nY, content.nHeight, vy0, vy1))
        return;
    int left = 0, w = 0, top = 0, h = 0;
    sideToDraw(wholeW, vx0, vx1, left, w);
    sideToDraw(wholeH, vy0, vy1, top, h);
    cairo_surface_t* surface =
        view.renderContent({b.origin.x + left, b.origin.y + top, static_cast<double>(w), static_cast<double>(h)});
    ++m_nRedrawn;
    content.nX = left;
    content.nY = top;
    if (surface == nullptr) {
        // A zero size makes the quad empty, so an older texture that is still kept does not show.
        content.nWidth = content.nHeight = 0;
        return;
    }
    const int texW = powerOfTwo(w);
    const int texH = powerOfTwo(h);
    // Filled with zeros, so the padding beyond w and h is transparent.
    std::vector<uint8_t> pixels(static_cast<size_t>(texW) * texH * 4, 0);
    const uint8_t* pData = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        // Rows are found through cairo's stride, which may be longer than the pixels of a row.
        const auto* row = reinterpret_cast<const uint32_t*>(pData + static_cast<size_t>(y) * stride);
        uint8_t* out = &pixels[static_cast<size_t>(y) * texW * 4];
        for (int x = 0; x < w; ++x) {
            const uint32_t v = row[x];  // premultiplied ARGB, kept premultiplied
            // Shifts on the whole word give R, G, B, A bytes whatever the machine's byte order:
            // 0x80400000 becomes 40 00 00 80.
            out[x * 4 + 0] = static_cast<uint8_t>(v >> 16);
            out[x * 4 + 1] = static_cast<uint8_t>(v >> 8);
            out[x * 4 + 2] = static_cast<uint8_t>(v);
            out[x * 4 + 3] = static_cast<uint8_t>(v >> 24);
        }
    }
    cairo_surface_destroy(surface);
    // An existing name is reused; glTexImage2D below replaces its storage, so the size may change
    // freely.
    if (content.nTexture == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        content.nTexture = name;
        content.nOwner = m_nId;
    }
    glBindTexture(GL_TEXTURE_2D, content.nTexture);
    // Without clamping, linear filtering at the edges would blend in texels from the opposite
    // side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texW, texH, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    content.nTextureWidth = texW;
    content.nTextureHeight = texH;
    content.nWidth = w;
    content.nHeight = h;
}

} // namespace platform::ui
