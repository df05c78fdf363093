// The drawing surfaces: a headless context draws and reads back, the landscape turn puts
// every corner where a person sees it, screenshots are PNG files other tools can read.
#include "gl/Surface.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

// In an AddressSanitizer build: the window's GL driver is unloaded at exit still holding two
// small allocations of its own, which LeakSanitizer can no longer attribute to any module.
// Ignored by every other build.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace platform::gl {
namespace {

TEST(HeadlessSurface, ClearsAndReadsBackTheWholeFramebuffer)
{
    std::string error;
    auto surface = createHeadlessSurface(320, 480, ColourFormat::Rgba8888, &error);
    ASSERT_TRUE(surface) << error;
    EXPECT_EQ(surface->width(), 320);
    EXPECT_EQ(surface->height(), 480);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(surface->present());
    const Picture picture = surface->readFramebuffer();
    ASSERT_EQ(picture.nWidth, 320);
    ASSERT_EQ(picture.nHeight, 480);
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 479}, {319, 479}, {160, 240}}) {
        const uint8_t* p = picture.at(x, y);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 255);
        EXPECT_EQ(p[2], 0);
    }
}

TEST(HeadlessSurface, ReadsTheTopRowFirst)
{
    auto surface = createHeadlessSurface(8, 4);
    ASSERT_TRUE(surface);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Scissor the top row of the window (window y 3) and paint it white.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 3, 8, 1);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const Picture picture = surface->readFramebuffer();
    EXPECT_EQ(picture.at(0, 0)[0], 255);
    EXPECT_EQ(picture.at(0, 3)[0], 0);
}

TEST(HeadlessSurface, RgB565SurfaceQuantisesColours)
{
    auto surface = createHeadlessSurface(4, 4, ColourFormat::Rgb565);
    ASSERT_TRUE(surface);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const Picture picture = surface->readFramebuffer();
    // 5 bits of red cannot hold 127.5 exactly; 6 bits of green come closer.
    EXPECT_NEAR(picture.at(1, 1)[0], 128, 5);
    EXPECT_NEAR(picture.at(1, 1)[1], 128, 3);
}

TEST(HeadlessSurface, RefusesAnEmptySize)
{
    std::string error;
    EXPECT_FALSE(createHeadlessSurface(0, 480, ColourFormat::Rgba8888, &error));
    EXPECT_FALSE(error.empty());
}

Picture numbered(int nWidth, int nHeight)
{
    Picture picture;
    picture.nWidth = nWidth;
    picture.nHeight = nHeight;
    picture.pixels.resize(static_cast<size_t>(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            uint8_t* p = picture.at(x, y);
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    return picture;
}

TEST(Landscape, TurnPutsTheCornersWhereThePlayerSeesThem)
{
    // Portrait 3 x 5 (x, y in red, green); the landscape screen is 5 x 3.
    const Picture screen = rotateToLandscape(numbered(3, 5));
    ASSERT_EQ(screen.nWidth, 5);
    ASSERT_EQ(screen.nHeight, 3);
    struct Case {
        int nScreenX, nScreenY, nPortraitX, nPortraitY;
    };
    // The screen's top-left is the framebuffer's top-right; its bottom-right the bottom-left.
    for (const Case& c : {Case{0, 0, 2, 0}, Case{4, 0, 2, 4}, Case{0, 2, 0, 0}, Case{4, 2, 0, 4}, Case{1, 1, 1, 1}}) {
        EXPECT_EQ(screen.at(c.nScreenX, c.nScreenY)[0], c.nPortraitX) << c.nScreenX << "," << c.nScreenY;
        EXPECT_EQ(screen.at(c.nScreenX, c.nScreenY)[1], c.nPortraitY) << c.nScreenX << "," << c.nScreenY;
    }
}

// The game's landscape projection: a quarter turn about -z, then x 0..480, y 320..0.
void landscapeProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glRotatef(90, 0, 0, -1);
    glOrthof(0, 480, 320, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void fillBlock(float x, float y, float w, float h, float r, float g, float b)
{
    const GLfloat block[] = {x, y + h, x + w, y + h, x, y, x + w, y};
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, block);
    glColor4f(r, g, b, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

TEST(Landscape, TheGameProjectionLandsTheScreenOriginTopLeft)
{
    auto surface = createHeadlessSurface(320, 480);
    ASSERT_TRUE(surface);
    landscapeProjection();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fillBlock(0, 0, 10, 5, 1, 0, 0); // a red 10 x 5 block at the screen's top-left corner
    const Picture screen = surface->readScreen();
    ASSERT_EQ(screen.nWidth, 480);
    ASSERT_EQ(screen.nHeight, 320);
    EXPECT_EQ(screen.at(0, 0)[0], 255);
    EXPECT_EQ(screen.at(9, 4)[0], 255);
    EXPECT_EQ(screen.at(10, 4)[0], 0);
    EXPECT_EQ(screen.at(9, 5)[0], 0);
    EXPECT_EQ(screen.at(479, 319)[0], 0);
}

TEST(Screenshot, WritesAPngThatImageMagickReadsBackExactly)
{
    const std::string path = std::string(RAVELMOOR_BINARY_DIR) + "/tests/surface-screenshot.png";
    const Picture picture = numbered(6, 3);
    ASSERT_TRUE(writePng(picture, path));
    // ImageMagick is the oracle: it turns the file back into raw RGBA bytes.
    const std::string raw = path + ".rgba";
    const std::string command = "convert " + path + " -depth 8 rgba:" + raw;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(raw, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, picture.pixels);
}

// The game clears the screen with alpha 0; the display ignores alpha, so the screenshot must
// show the colour (ImageMagick reads it back as opaque dark blue, not as transparent).
TEST(Screenshot, IsOpaqueWhereTheGameClearedWithAlphaZero)
{
    std::string error;
    auto surface = createHeadlessSurface(320, 480, ColourFormat::Rgba8888, &error);
    ASSERT_TRUE(surface) << error;
    glClearColor(0.0f, 0.0f, 0.25f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::string path = std::string(RAVELMOOR_BINARY_DIR) + "/tests/surface-clear-alpha0.png";
    ASSERT_TRUE(surface->writeScreenshot(path, &error)) << error;
    const std::string raw = path + ".rgba";
    const std::string command = "convert " + path + " -depth 8 rgba:" + raw;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(raw, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), size_t(480 * 320 * 4));
    for (size_t i = 0; i < bytes.size(); i += 4) {
        ASSERT_EQ(bytes[i + 3], 255) << "pixel " << i / 4;
        ASSERT_NEAR(bytes[i + 2], 64, 1) << "pixel " << i / 4;
    }
}

TEST(Screenshot, FailsCleanlyForAnUnwritablePath)
{
    std::string error;
    EXPECT_FALSE(writePng(numbered(2, 2), "/nonexistent-dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
    Picture empty;
    EXPECT_FALSE(writePng(empty, "/tmp/never.png", &error));
}

TEST(WindowSurface, PresentsTheLandscapeScreenScaledByAWholeFactor)
{
    std::string error;
    auto surface = createWindowSurface(480, 320, 2, "test", &error);
    if (!surface)
        GTEST_SKIP() << "no window here: " << error;
    EXPECT_EQ(surface->width(), 320);
    EXPECT_EQ(surface->height(), 480);
    surface->keepPresented(true);
    landscapeProjection();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fillBlock(0, 0, 10, 5, 1, 0, 0);      // red at the screen's top-left
    fillBlock(470, 315, 10, 5, 0, 1, 0);  // green at its bottom-right
    ASSERT_TRUE(surface->present());

    const Picture shown = surface->presented();
    ASSERT_EQ(shown.nWidth, 960);
    ASSERT_EQ(shown.nHeight, 640);
    struct Case {
        int x, y, r, g, b;
    };
    for (const Case& c : {Case{0, 0, 255, 0, 0}, Case{19, 9, 255, 0, 0}, Case{20, 9, 0, 0, 255}, Case{19, 10, 0, 0, 255},
                          Case{959, 639, 0, 255, 0}, Case{940, 630, 0, 255, 0}, Case{939, 630, 0, 0, 255},
                          Case{480, 320, 0, 0, 255}}) {
        const uint8_t* p = shown.at(c.x, c.y);
        EXPECT_EQ(p[0], c.r) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.g) << c.x << "," << c.y;
        EXPECT_EQ(p[2], c.b) << c.x << "," << c.y;
    }
    // The game's framebuffer and its state are untouched by presenting.
    const Picture screen = surface->readScreen();
    EXPECT_EQ(screen.at(0, 0)[0], 255);
    EXPECT_EQ(screen.at(479, 319)[1], 255);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint nMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &nMode);
    EXPECT_EQ(nMode, GL_MODELVIEW);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_NE(projection[0], 1.0f) << "the game's projection is back in place";
}

TEST(HeadlessSurface, PresentedIsTheScreen)
{
    auto surface = createHeadlessSurface(320, 480);
    ASSERT_TRUE(surface);
    landscapeProjection();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fillBlock(0, 0, 10, 5, 1, 0, 0);
    ASSERT_TRUE(surface->present());
    const Picture shown = surface->presented();
    EXPECT_EQ(shown.nWidth, 480);
    EXPECT_EQ(shown.at(9, 4)[0], 255);
}

} // namespace
} // namespace platform::gl
