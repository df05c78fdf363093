// Drawing a window headless and reading it back.
#include "HeadlessScreen.h"

#include <GLES/gl.h>

#include <cstdlib>

namespace vrtest {

// Draws a window on an offscreen surface and hands back the pixels, with helpers to compare and
// print a colour. The constructor makes the compositor only if the surface could be created, and
// draw() uses both unchecked, so a test must ask isReady() first.
HeadlessScreen::HeadlessScreen()
{
    m_pSurface = platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &m_sError);
    if (m_pSurface)
        m_pCompositor = std::make_unique<platform::ui::Compositor>(m_pSurface->width(), m_pSurface->height());
}

platform::gl::Picture HeadlessScreen::draw(platform::ui::Window& window, int r, int g, int b)
{
    m_pSurface->makeCurrent();
    m_pSurface->bindFramebuffer();
    // glClear() obeys the scissor box, so a test left enabled by earlier drawing would clear only
    // part of the surface.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_pCompositor->draw(window);
    m_pSurface->present();
    return m_pSurface->readFramebuffer();
}

std::string describePixel(const uint8_t* pixel)
{
    return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
}

// Alpha is not compared.
bool isNear(const uint8_t* pixel, int r, int g, int b, int tolerance)
{
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance && std::abs(pixel[2] - b) <= tolerance;
}

} // namespace vrtest
