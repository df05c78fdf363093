// Drawing checks for the battle actors: a headless screen with the landscape renderer, sprite
// sheets made by the test with every cell its own solid colour, and pixel probes.
#pragma once

#include "BXRect.h"
#include "GLGraphics.h"
#include "GLImage.h"
#include "gl/Surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace battletest {

struct Colour {
    int r, g, b;
};

// A sheet of nWidth x nHeight transparent texels; fill cells, then make the image.
class SpriteSheet {
public:
    SpriteSheet(int nWidth, int nHeight);
    // Fills the rectangle with one opaque colour.
    SpriteSheet& fill(const BXRect& rect, Colour colour);
    std::unique_ptr<GLImage> make() const;

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<uint8_t> m_Texels; // RGBA, premultiplied (opaque or empty texels only)
};

// A test that draws on the shared headless screen with a fresh 480 x 320 renderer.
class DrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Reads the screen back; probes then look at the copy.
    void capture();
    Colour at(int x, int y) const;
    // Whether the probed pixel is within 24 of the colour in each channel.
    ::testing::AssertionResult is(int x, int y, Colour colour) const;

    static std::unique_ptr<platform::gl::Surface> s_pSurface;
    std::unique_ptr<GLGraphics> m_pGraphics;
    platform::gl::Picture m_Screen;
};

constexpr Colour BLACK{0, 0, 0};
constexpr Colour RED{255, 0, 0};
constexpr Colour GREEN{0, 255, 0};
constexpr Colour BLUE{0, 0, 255};
constexpr Colour WHITE{255, 255, 255};
constexpr Colour YELLOW{255, 255, 0};
constexpr Colour CYAN{0, 255, 255};
constexpr Colour MAGENTA{255, 0, 255};
constexpr Colour GREY{128, 128, 128};
constexpr Colour ORANGE{255, 128, 0};

} // namespace battletest

#define EXPECT_PIXEL(x, y, colour) EXPECT_TRUE(is((x), (y), (colour)))
