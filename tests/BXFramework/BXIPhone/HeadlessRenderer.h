// The headless screen the drawing tests share, held upright as the device holds it (320 x 480),
// and a fresh landscape renderer on it for each test.
#pragma once

#include "GLGraphics.h"
#include "gl/Surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace headless {

// Makes the screen unless it is made already; the test fails with the reason when it cannot be.
inline void openScreen(std::unique_ptr<platform::gl::Surface>& pSurface)
{
    if (pSurface)
        return;
    std::string error;
    pSurface = platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &error);
    ASSERT_TRUE(pSurface) << error;
}

// Makes the screen current and puts a new 480 x 320 renderer on it, viewing the whole screen,
// cleared to black.
inline void startLandscapeRenderer(platform::gl::Surface* pSurface, std::unique_ptr<GLGraphics>& pGraphics)
{
    ASSERT_TRUE(pSurface);
    ASSERT_TRUE(pSurface->makeCurrent());
    glViewport(0, 0, 320, 480);
    pGraphics = std::make_unique<GLGraphics>(480, 320);
    pGraphics->setup();
    pGraphics->setViewRect(0, 0, 480, 320);
    pGraphics->clearScreen(0, 0, 0);
}

} // namespace headless
