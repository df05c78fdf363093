// The headless game screen of the tools.
#include "HeadlessGameScreen.h"

#include "ui/UiClock.h"
#include "ui/UiHost.h"

#include <GLES/gl.h>

namespace tools {

// The loop is created only once the surface is current, so without it open() installed nothing and
// there is nothing to undo.
HeadlessGameScreen::~HeadlessGameScreen()
{
    if (!m_pLoop)
        return;
    platform::ui::UiHost::shared().setWindow(nullptr);
    m_pWindow = nullptr;
    // The toolkit was given the address of a member, so it has to let go of it before the members
    // are destroyed.
    platform::ui::setUiClock(nullptr);
    platform::RunLoop::installMain(m_pPreviousLoop);
}

bool HeadlessGameScreen::open(std::string& error)
{
    m_pSurface = platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &error);
    if (!m_pSurface || !m_pSurface->makeCurrent()) {
        if (error.empty())
            error = "the drawing context cannot be made current";
        return false;
    }
    m_pLoop = std::make_unique<platform::RunLoop>(m_Clock);
    m_pPreviousLoop = platform::RunLoop::installMain(m_pLoop.get());
    platform::ui::setUiClock(&m_Clock);
    m_pWindow = platform::makeRef<platform::ui::Window>();
    m_pWindow->setOrientation(platform::ui::InterfaceOrientation::Landscape);
    platform::ui::UiHost::shared().setWindow(m_pWindow.get());
    return true;
}

void HeadlessGameScreen::pumpAndDraw()
{
    // The loop runs first, so what its callbacks change already shows in the frame drawn below.
    m_pLoop->pump();
    m_pSurface->bindFramebuffer();
    // glClear respects the scissor box; a test left enabled would leave old pixels outside it.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    platform::ui::UiHost::shared().draw();
    platform::ui::presentUpright(m_pWindow.get(), *m_pSurface);
}

bool HeadlessGameScreen::writeScreenshot(const std::string& path, std::string& error)
{
    return m_pSurface->writeScreenshot(path, &error);
}

} // namespace tools
