// A headless OpenGL ES context shared by the render tests, a landscape renderer on it, and
// helpers to make pictures and read the screen back.
#pragma once

#include "GLGraphics.h"
#include "GLImage.h"
#include "gl/Surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct Rgba {
    int r, g, b, a;
};

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The landscape screen as the player sees it.
    platform::gl::Picture screen() { return s_pSurface->readScreen(); }
    Rgba pixel(const platform::gl::Picture& picture, int x, int y) const;
    Rgba pixel(int x, int y) { return pixel(screen(), x, y); }

    // An RGBA 8888 image from straight-alpha texels (nWidth x nHeight, top row first),
    // premultiplied and padded the way picture files are.
    std::unique_ptr<GLImage> image(int nWidth, int nHeight, const std::vector<Rgba>& texels, bool bHasAlpha);
    std::unique_ptr<GLImage> solid(int nWidth, int nHeight, Rgba colour, bool bHasAlpha);

    // The folder the tests write their picture files into; it is in the bundle search path.
    static const std::string& pictureDir();
    // Runs a shell command (ImageMagick); fails the test when it fails.
    static void run(const std::string& command);

    static std::unique_ptr<platform::gl::Surface> s_pSurface;
    std::unique_ptr<GLGraphics> m_pGraphics;
};

// Whether a pixel's red, green and blue lie within the tolerance of the expected values.
inline ::testing::AssertionResult rgbNear(const Rgba& actual, int r, int g, int b, int nTolerance)
{
    auto near = [nTolerance](int a, int e) { return a >= e - nTolerance && a <= e + nTolerance; };
    if (near(actual.r, r) && near(actual.g, g) && near(actual.b, b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") is not within " << nTolerance << " of (" << r << ", " << g << ", " << b
                                         << ")";
}

#define EXPECT_RGB_NEAR(actual, R, G, B, tolerance) EXPECT_TRUE(rgbNear((actual), (R), (G), (B), (tolerance)))

// Whether the picture shows a block from (nLeft, nTop) to (nRight, nBottom), inclusive, in one
// channel (&Rgba::r, say): 255 at those two corners, 0 just left of and above the first and just
// right of and below the second.
::testing::AssertionResult blockIn(const platform::gl::Picture& picture, int Rgba::*channel, int nLeft, int nTop,
                                   int nRight, int nBottom);
