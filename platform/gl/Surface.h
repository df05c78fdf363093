// The drawing surface the game's OpenGL ES 1.1 context draws into: a headless pbuffer for
// tests and runs without a display, or a window for play. Both hold a portrait framebuffer
// (320 x 480 for the game); the screen shows it turned to landscape, as the game draws it, or
// upright while a portrait interface is over the game.
#pragma once

#include "gl/Letterbox.h"
#include "gl/Picture.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::gl {

class Surface {
public:
    virtual ~Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Makes this surface's context current on the calling thread. False when the platform
    // refuses (logged once).
    virtual bool makeCurrent() = 0;
    // Shows the finished frame: a window presents it, a headless surface finishes drawing.
    virtual bool present() = 0;
    // Framebuffer size in pixels as the game draws it (portrait).
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Binds the framebuffer the game draws into (the window's off-screen one), for callers
    // that bound another.
    virtual void bindFramebuffer() = 0;

    // Reads the game's framebuffer back, portrait, rows top to bottom. The context must be
    // current.
    Picture readFramebuffer();
    // The same as the screen shows it to a person: turned to landscape, or as it is while the
    // screen is portrait.
    Picture readScreen();
    // Writes readScreen() as an opaque PNG file, as the display shows it.
    bool writeScreenshot(const std::string& path, std::string* pError = nullptr);

    // How the screen shows the framebuffer from the next present() on: turned a quarter to the
    // landscape screen the game draws for (the default), or upright as a portrait screen. A
    // window turns to the portrait size (at its scale, or a smaller one that fits the display)
    // and back to the place and size it had; headless pictures follow.
    void setPortraitScreen(bool bPortrait) { m_bPortraitScreen = bPortrait; }
    bool isPortraitScreen() const { return m_bPortraitScreen; }
    // The screen's size in screen pixels: the framebuffer's, turned unless the screen is portrait.
    int screenWidth() const { return m_bPortraitScreen ? width() : height(); }
    int screenHeight() const { return m_bPortraitScreen ? height() : width(); }
    // Where the screen's picture lies in the window as it is now (a window the desktop resized
    // included): present() draws there and the window's pointer and touch positions are read
    // through it. A headless surface is its screen at one pixel per pixel.
    virtual Letterbox letterbox() const { return Letterbox::fit(screenWidth(), screenHeight(), screenWidth(), screenHeight()); }

    // The display the window is on went away (its server ended): nothing drawn is seen any more,
    // present() shows nothing, and the owner ends the run. Never for a headless surface.
    virtual bool isDisplayLost() const { return false; }
    // What ends the run when the display went away while present() was showing a frame and stays
    // held there (the drawing library sending on into the closed connection): called on a thread
    // of its own, present() never coming back; it saves what it must and ends the process.
    virtual void setHeldByLostDisplay(std::function<void()> onHeld) { (void)onHeld; }

    // With bKeep, every present() keeps a copy of what it showed, at the display's size
    // (a window reads its own pixels back before swapping, which costs a read per frame).
    virtual void keepPresented(bool bKeep) { m_bKeepPresented = bKeep; }
    // The last frame present() showed as kept above; a headless surface shows its screen.
    virtual Picture presented() { return readScreen(); }

protected:
    Surface() = default;

    bool m_bKeepPresented = false;
    bool m_bPortraitScreen = false;  // the screen shows the framebuffer upright, not turned
};

// Colour depth of a surface's framebuffer.
enum class ColourFormat {
    Rgba8888, // exact colours; what tests read back
    Rgb565,   // the handheld's own framebuffer format
};

// A surface with no display: an EGL pbuffer on the surfaceless platform (llvmpipe here).
// Null, with the reason in pError, when EGL offers no such surface.
std::unique_ptr<Surface> createHeadlessSurface(int nWidth, int nHeight,
                                               ColourFormat format = ColourFormat::Rgba8888,
                                               std::string* pError = nullptr);

// A window of nWidth x nHeight landscape screen pixels, each shown as nScale x nScale
// window pixels; the game draws into a portrait framebuffer of nHeight x nWidth, which each
// present() turns and scales into the window (or, while the screen is portrait, shows upright in
// the window turned to nHeight x nWidth). A window the desktop resized shows the picture through
// its letterbox(). Null, with the reason, without a display.
std::unique_ptr<Surface> createWindowSurface(int nWidth, int nHeight, int nScale, const char* pTitle,
                                             std::string* pError = nullptr);
// For tests of a display that goes at a given moment: called as createWindowSurface() makes a
// window, before each of its steps ("video", "window", "context", "framebuffer"); none by default.
void setWindowMakingHook(std::function<void(const char* pStep)> hook);

} // namespace platform::gl
