// The window surface: an SDL2 window with an OpenGL ES 1.1 context. The game draws into an
// off-screen portrait framebuffer; present() turns it into the landscape window, scaled by a
// whole factor where the window has room, and swaps. The window opens as large as the display
// holds (up to the scale asked for) and the player may resize it. While the screen is portrait
// the window takes the portrait size (as much of it as the display holds) and shows the
// framebuffer upright.
#include "gl/Surface.h"
#include "gl/X11Display.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::gl {

namespace {

// Called at each step of a window's making (tests).
std::function<void(const char* pStep)> g_MakingHook;

struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSOESPROC gen = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC del = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC attachTexture = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC status = nullptr;

    bool load()
    {
        gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(SDL_GL_GetProcAddress("glGenFramebuffersOES"));
        del = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffersOES"));
        bind = reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(SDL_GL_GetProcAddress("glBindFramebufferOES"));
        attachTexture = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DOESPROC>(
            SDL_GL_GetProcAddress("glFramebufferTexture2DOES"));
        status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(
            SDL_GL_GetProcAddress("glCheckFramebufferStatusOES"));
        return gen && del && bind && attachTexture && status;
    }
};

// Whether a window on SDL's video driver is seen: the drivers that show nothing (off-screen,
// dummy) count only when SDL_VIDEODRIVER asks for them by name, as tests do. SDL reads the
// variable as a list of names separated by commas, in any case ("OFFSCREEN", "x11,offscreen").
bool isShownDriver(const char* pDriver)
{
    const std::string driver = pDriver ? pDriver : "";
    if (driver != "offscreen" && driver != "dummy")
        return true;
    const char* pAsked = std::getenv("SDL_VIDEODRIVER");
    for (const char* pName = pAsked; pName != nullptr && *pName != '\0';) {
        const char* pEnd = std::strchr(pName, ',');
        const size_t nLength = pEnd ? static_cast<size_t>(pEnd - pName) : std::strlen(pName);
        if (nLength == driver.size() && SDL_strncasecmp(pName, driver.c_str(), nLength) == 0)
            return true;
        pName = pEnd ? pEnd + 1 : nullptr;
    }
    return false;
}

std::string noDisplayReason()
{
    const char* pX = std::getenv("DISPLAY");
    const char* pWayland = std::getenv("WAYLAND_DISPLAY");
    std::string reason = "there is no display to open the window on";
    if ((pX == nullptr || *pX == '\0') && (pWayland == nullptr || *pWayland == '\0'))
        reason += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    else
        reason += std::string(" (") + (pX && *pX ? "DISPLAY=" + std::string(pX) : std::string()) +
                  (pX && *pX && pWayland && *pWayland ? ", " : "") +
                  (pWayland && *pWayland ? "WAYLAND_DISPLAY=" + std::string(pWayland) : std::string()) +
                  " does not answer)";
    return reason + "; --headless runs without one";
}

// The display's usable area (without panels and docks) less the window's frame, where the
// desktop says; false when it says nothing. Before a window exists (pWindow null), the area of the
// first display, with no frame known yet.
bool usableArea(SDL_Window* pWindow, SDL_Rect& area)
{
    area = SDL_Rect {0, 0, 0, 0};
    const int nDisplay = pWindow ? SDL_GetWindowDisplayIndex(pWindow) : 0;
    if (nDisplay < 0 || SDL_GetDisplayUsableBounds(nDisplay, &area) != 0)
        return false;
    int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
    if (pWindow && SDL_GetWindowBordersSize(pWindow, &nTop, &nLeft, &nBottom, &nRight) == 0) {
        area.x += nLeft;
        area.y += nTop;
        area.w -= nLeft + nRight;
        area.h -= nTop + nBottom;
    }
    return area.w > 0 && area.h > 0;
}

// Where a window showing an nScreenWidth x nScreenHeight screen goes, centred on the rectangle
// about: at nScale window pixels per screen pixel where the area holds that, else at the largest
// whole scale the area holds, else the screen shrunk to the area; and moved inside the area where
// it fits there. Without an area, at nScale.
SDL_Rect placeInArea(const SDL_Rect* pArea, int nScreenWidth, int nScreenHeight, int nScale, const SDL_Rect& about)
{
    SDL_Rect place {0, 0, nScreenWidth * nScale, nScreenHeight * nScale};
    if (pArea && (place.w > pArea->w || place.h > pArea->h)) {
        const Letterbox inArea = Letterbox::fit(pArea->w, pArea->h, nScreenWidth, nScreenHeight);
        place.w = std::max(inArea.m_nWidth, 1);
        place.h = std::max(inArea.m_nHeight, 1);
    }
    place.x = about.x + (about.w - place.w) / 2;
    place.y = about.y + (about.h - place.h) / 2;
    if (pArea) {
        place.x = std::max(pArea->x, std::min(place.x, pArea->x + pArea->w - place.w));
        place.y = std::max(pArea->y, std::min(place.y, pArea->y + pArea->h - place.h));
    }
    return place;
}

class WindowSurface final : public Surface {
public:
    WindowSurface(SDL_Window* pWindow, SDL_GLContext context, const FramebufferCalls& calls, int nWidth,
                  int nHeight, int nScale, std::unique_ptr<X11DisplayWatch> pWatch)
        : m_pWindow(pWindow), m_context(context), m_calls(calls), m_nWidth(nWidth), m_nHeight(nHeight),
          m_nScale(nScale), m_pWatch(std::move(pWatch))
    {
    }

    ~WindowSurface() override
    {
        m_pWatch.reset();
        // On a display that went away, the window and its context are left to the process's end:
        // taking them down talks to a server that is not there, which may wait or crash.
        if (X11DisplayWatch::isLost())
            return;
        if (m_nFramebuffer) {
            SDL_GL_MakeCurrent(m_pWindow, m_context);
            m_calls.del(1, &m_nFramebuffer);
            glDeleteTextures(1, &m_nTexture);
        }
        SDL_GL_DeleteContext(m_context);
        SDL_DestroyWindow(m_pWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The portrait framebuffer the game draws into: a texture so present() can turn it.
    bool createFramebuffer(std::string* pError)
    {
        glGenTextures(1, &m_nTexture);
        glBindTexture(GL_TEXTURE_2D, m_nTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_nWidth, m_nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_calls.gen(1, &m_nFramebuffer);
        m_calls.bind(GL_FRAMEBUFFER_OES, m_nFramebuffer);
        m_calls.attachTexture(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_nTexture, 0);
        if (m_calls.status(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
            if (pError)
                *pError = "the off-screen framebuffer is incomplete";
            return false;
        }
        glViewport(0, 0, m_nWidth, m_nHeight);
        return true;
    }

    bool makeCurrent() override
    {
        // The context stays current without its display; the off-screen framebuffer still reads.
        if (X11DisplayWatch::isLost())
            return true;
        if (SDL_GL_MakeCurrent(m_pWindow, m_context) == 0)
            return true;
        std::fprintf(stderr, "Failed to set current context: %s\n", SDL_GetError());
        return false;
    }

    bool present() override;
    Letterbox letterbox() const override;
    bool isDisplayLost() const override { return X11DisplayWatch::isLost(); }
    void setHeldByLostDisplay(std::function<void()> onHeld) override { m_pWatch->setHeldHandler(std::move(onHeld)); }

    int width() const override { return m_nWidth; }
    int height() const override { return m_nHeight; }
    void bindFramebuffer() override { m_calls.bind(GL_FRAMEBUFFER_OES, m_nFramebuffer); }
    Picture presented() override { return m_presented; }

private:
    SDL_Window* m_pWindow;   // owned
    SDL_GLContext m_context; // owned
    FramebufferCalls m_calls;
    GLuint m_nFramebuffer = 0; // owned off-screen framebuffer
    GLuint m_nTexture = 0;     // owned colour texture of m_nFramebuffer
    int m_nWidth;              // portrait framebuffer width, pixels
    int m_nHeight;             // portrait framebuffer height, pixels
    int m_nScale;              // window pixels per screen pixel it was made with, 1 or more (a
                               // resized window shows the picture at whatever its letterbox says)
    Picture m_presented;       // the last frame shown, when kept
    bool m_bWindowPortrait = false; // the window was turned to the portrait screen
    SDL_Rect m_landscapePlace {};   // the landscape window's position and size before it turned
    std::unique_ptr<X11DisplayWatch> m_pWatch; // its display's end, watched while the window lives

    // Turns the window to the portrait screen, or back to where and how large it was before.
    void turnWindow();
    // The desktop may frame the window only after it opened (the frame's size is then unknown at
    // the open): once the frame is known, the landscape window is fitted into the usable area with
    // its frame, as at the open, and never again, so that the player's own sizes stand.
    void fitFrameOnce();
    bool m_bFrameFitted = false;
};

void WindowSurface::fitFrameOnce()
{
    if (m_bFrameFitted || m_bWindowPortrait)
        return;
    int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
    if (SDL_GetWindowBordersSize(m_pWindow, &nTop, &nLeft, &nBottom, &nRight) != 0 ||
        nTop + nLeft + nBottom + nRight == 0)
        return;
    m_bFrameFitted = true;
    SDL_Rect area {};
    if (!usableArea(m_pWindow, area))
        return;
    SDL_Rect opened {};
    SDL_GetWindowPosition(m_pWindow, &opened.x, &opened.y);
    SDL_GetWindowSize(m_pWindow, &opened.w, &opened.h);
    const SDL_Rect framed = placeInArea(&area, screenWidth(), screenHeight(), m_nScale, opened);
    if (framed.w != opened.w || framed.h != opened.h)
        SDL_SetWindowSize(m_pWindow, framed.w, framed.h);
    if (framed.x != opened.x || framed.y != opened.y)
        SDL_SetWindowPosition(m_pWindow, framed.x, framed.y);
}

Letterbox WindowSurface::letterbox() const
{
    // The window is made without high-DPI drawing, so its drawable's pixels are the coordinates
    // its mouse events use.
    int nWindowWidth = 0;
    int nWindowHeight = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &nWindowWidth, &nWindowHeight);
    return Letterbox::fit(nWindowWidth, nWindowHeight, screenWidth(), screenHeight());
}

void WindowSurface::turnWindow()
{
    if (!m_bPortraitScreen) {
        SDL_SetWindowSize(m_pWindow, m_landscapePlace.w, m_landscapePlace.h);
        SDL_SetWindowPosition(m_pWindow, m_landscapePlace.x, m_landscapePlace.y);
        return;
    }
    SDL_GetWindowPosition(m_pWindow, &m_landscapePlace.x, &m_landscapePlace.y);
    SDL_GetWindowSize(m_pWindow, &m_landscapePlace.w, &m_landscapePlace.h);
    // Turned about its centre, at the window's own scale or as much of it as the display holds.
    SDL_Rect area {};
    const bool bArea = usableArea(m_pWindow, area);
    const SDL_Rect place = placeInArea(bArea ? &area : nullptr, screenWidth(), screenHeight(), m_nScale, m_landscapePlace);
    SDL_SetWindowSize(m_pWindow, place.w, place.h);
    SDL_SetWindowPosition(m_pWindow, place.x, place.y);
}

bool WindowSurface::present()
{
    // Nothing is shown on a display that went away, and drawing to it could hold the frame.
    if (X11DisplayWatch::isLost())
        return false;
    // Everything this touches of the game's OpenGL state is saved and put back, so the
    // renderer's cached state (blending, texture environment, arrays) stays true.
    GLint nViewport[4];
    glGetIntegerv(GL_VIEWPORT, nViewport);
    GLint nTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nTexture);
    GLint nEnvMode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &nEnvMode);
    GLint nMatrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &nMatrixMode);
    const GLboolean bBlend = glIsEnabled(GL_BLEND);
    const GLboolean bTexture = glIsEnabled(GL_TEXTURE_2D);
    const GLboolean bScissor = glIsEnabled(GL_SCISSOR_TEST);
    const GLboolean bVertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    const GLboolean bTexCoordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    GLvoid* pVertices = nullptr;
    GLvoid* pTexCoords = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pVertices);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pTexCoords);
    GLint nVertexSize = 0, nVertexType = 0, nVertexStride = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &nVertexSize);
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &nVertexType);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &nVertexStride);
    GLint nTexSize = 0, nTexType = 0, nTexStride = 0;
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &nTexSize);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_TYPE, &nTexType);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_STRIDE, &nTexStride);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);

    m_calls.bind(GL_FRAMEBUFFER_OES, 0);
    fitFrameOnce();
    if (m_bPortraitScreen != m_bWindowPortrait) {
        turnWindow();
        m_bWindowPortrait = m_bPortraitScreen;
    }
    // Whatever size the window has (the desktop may have resized it, or not yet given it the
    // turned size), the picture goes where its letterbox says, which is where input is read.
    const Letterbox box = letterbox();
    glViewport(box.m_nX, box.m_nWindowHeight - box.m_nY - box.m_nHeight, box.m_nWidth, box.m_nHeight);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, m_nTexture);
    // Whole squares stay sharp; a picture shrunk to a small window is smoothed instead of
    // losing every other row.
    const GLint nFilter = box.isWholeScale() ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nFilter);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    // Window corners (bottom-left, bottom-right, top-left, top-right) and the portrait
    // framebuffer texels they show: on the landscape screen the screen's top-left is the
    // framebuffer's top-right; a portrait screen shows the framebuffer as it is.
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const GLfloat turned[] = {0, 1, 0, 0, 1, 1, 1, 0};
    static const GLfloat upright[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, m_bPortraitScreen ? upright : turned);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (m_bKeepPresented)
        m_presented = readBound(box.m_nWindowWidth, box.m_nWindowHeight);
    if (m_pWatch->beginShowing()) {
        SDL_GL_SwapWindow(m_pWindow);
        m_pWatch->endShowing();
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(nMatrixMode));
    glVertexPointer(nVertexSize, static_cast<GLenum>(nVertexType), nVertexStride, pVertices);
    glTexCoordPointer(nTexSize, static_cast<GLenum>(nTexType), nTexStride, pTexCoords);
    if (!bVertexArray)
        glDisableClientState(GL_VERTEX_ARRAY);
    if (!bTexCoordArray)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, nEnvMode);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(nTexture));
    if (bBlend)
        glEnable(GL_BLEND);
    if (!bTexture)
        glDisable(GL_TEXTURE_2D);
    if (bScissor)
        glEnable(GL_SCISSOR_TEST);
    m_calls.bind(GL_FRAMEBUFFER_OES, m_nFramebuffer);
    glViewport(nViewport[0], nViewport[1], nViewport[2], nViewport[3]);
    return true;
}

} // namespace

void setWindowMakingHook(std::function<void(const char* pStep)> hook)
{
    g_MakingHook = std::move(hook);
}

std::unique_ptr<Surface> createWindowSurface(int nWidth, int nHeight, int nScale, const char* pTitle,
                                             std::string* pError)
{
    auto fail = [pError](const std::string& reason) -> std::unique_ptr<Surface> {
        if (pError)
            *pError = reason;
        return nullptr;
    };
    if (nWidth <= 0 || nHeight <= 0 || nScale <= 0)
        return fail("window size and scale must be positive");
    // The X server may go at any moment of the making: watched from before SDL talks to it. A
    // step that fails on a display that went away ends the process at once, saying so (taking
    // down what was made would talk to a server that is not there).
    auto pWatch = std::make_unique<X11DisplayWatch>();
    auto step = [](const char* pStep) {
        if (g_MakingHook)
            g_MakingHook(pStep);
    };
    step("video");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        pWatch->endIfGoneWhileMaking();
        return fail(std::string("SDL video: ") + SDL_GetError() + "; " + noDisplayReason());
    }
    if (!isShownDriver(SDL_GetCurrentVideoDriver())) {
        // SDL falls back to a driver that shows nothing when no display answers: a window there
        // would run unseen until killed.
        pWatch.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(noDisplayReason());
    }
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        pWatch->watchServer();
    else
        pWatch.reset();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The landscape window opens in the middle of the display's usable area, as large as the area
    // holds up to the scale asked for; the player may resize it (the letterbox serves any size).
    step("window");
    SDL_Rect area {};
    const bool bArea = usableArea(nullptr, area);
    const SDL_Rect place = placeInArea(bArea ? &area : nullptr, nWidth, nHeight, nScale, area);
    SDL_Window* pWindow =
        SDL_CreateWindow(pTitle ? pTitle : "", bArea ? place.x : int(SDL_WINDOWPOS_CENTERED),
                         bArea ? place.y : int(SDL_WINDOWPOS_CENTERED), place.w, place.h,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (pWatch)
        pWatch->watchWindow(pWindow);
    // Once the window has its frame, the frame too must fit the area.
    if (pWindow && usableArea(pWindow, area)) {
        SDL_Rect opened {};
        SDL_GetWindowPosition(pWindow, &opened.x, &opened.y);
        SDL_GetWindowSize(pWindow, &opened.w, &opened.h);
        const SDL_Rect framed = placeInArea(&area, nWidth, nHeight, nScale, opened);
        if (framed.w != opened.w || framed.h != opened.h)
            SDL_SetWindowSize(pWindow, framed.w, framed.h);
        if (framed.x != opened.x || framed.y != opened.y)
            SDL_SetWindowPosition(pWindow, framed.x, framed.y);
    }
    if (!pWindow) {
        if (pWatch)
            pWatch->endIfGoneWhileMaking();
        const std::string reason = std::string("SDL window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(reason);
    }
    step("context");
    SDL_GLContext context = SDL_GL_CreateContext(pWindow);
    if (!context) {
        if (pWatch)
            pWatch->endIfGoneWhileMaking();
        const std::string reason = std::string("OpenGL ES 1 context: ") + SDL_GetError();
        SDL_DestroyWindow(pWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(reason);
    }
    SDL_GL_SetSwapInterval(1);
    step("framebuffer");
    FramebufferCalls calls;
    if (!calls.load()) {
        if (pWatch)
            pWatch->endIfGoneWhileMaking();
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(pWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("OpenGL ES has no framebuffer objects");
    }
    // The framebuffer is portrait: the window's height across, its width down.
    if (!pWatch)
        pWatch = std::make_unique<X11DisplayWatch>(pWindow);
    X11DisplayWatch* pMaking = pWatch.get();
    auto surface = std::make_unique<WindowSurface>(pWindow, context, calls, nHeight, nWidth, nScale, std::move(pWatch));
    if (!surface->createFramebuffer(pError)) {
        pMaking->endIfGoneWhileMaking();
        return nullptr;
    }
    pMaking->made();
    return surface;
}

} // namespace platform::gl
