// A window of the dashboard drawn headless (EGL surfaceless) with the toolkit's compositor and
// read back as the player would see it, for tests that judge what views draw.
#pragma once

#include "gl/Surface.h"
#include "ui/Compositor.h"
#include "ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vrtest {

class HeadlessScreen {
public:
    // A portrait 320 x 480 surface; isReady() is false (and error() says why) without EGL.
    HeadlessScreen();
    bool isReady() const { return static_cast<bool>(m_pSurface); }
    const std::string& error() const { return m_sError; }

    // Clears to the colour (0..255) and draws the window over it.
    platform::gl::Picture draw(platform::ui::Window& window, int r = 0, int g = 0, int b = 0);

private:
    std::string m_sError;
    std::unique_ptr<platform::gl::Surface> m_pSurface;
    std::unique_ptr<platform::ui::Compositor> m_pCompositor;
};

// A pixel's colour as "r g b" (for messages).
std::string describePixel(const uint8_t* pixel);
// Every channel within tolerance of the colour.
bool isNear(const uint8_t* pixel, int r, int g, int b, int tolerance = 2);

} // namespace vrtest
