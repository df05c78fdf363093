// The drawing surfaces: a headless context draws and reads back, the landscape turn puts
// every corner where a person sees it, screenshots are PNG files other tools can read.
#include "gl/Surface.h"

#include "GlTestDrawing.h"
#include "PaintedPicture.h"
#include "../../support/FileSizeLimit.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// x in red, y in green.
Picture numbered(int nWidth, int nHeight)
{
    return paintedPicture(nWidth, nHeight, [](int x, int y) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255};
    });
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

// The game's landscape screen cleared black, with a red 10 x 5 block at its top-left corner.
void drawRedBlockAtTheOrigin()
{
    landscapeProjection();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fillBlock(0, 0, 10, 5, 1, 0, 0);
}

TEST(Landscape, TheGameProjectionLandsTheScreenOriginTopLeft)
{
    auto surface = createHeadlessSurface(320, 480);
    ASSERT_TRUE(surface);
    drawRedBlockAtTheOrigin();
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

// A screenshot that cannot be written whole loses nothing: the picture it was to replace stays
// as it was (a full disk), and a device it was aimed at stays a device (one that is always full,
// made here as /dev/full is).
TEST(Screenshot, AFailedWriteKeepsWhatThePathHeld)
{
    const std::string folder = std::string(RAVELMOOR_BINARY_DIR) + "/tests/surface-failed-write";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/shot.png";
    ASSERT_TRUE(writePng(numbered(4, 4), path));
    std::ifstream before(path, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(old.empty());
    std::string error;
    {
        const testing_support::ScopedFileSizeLimit full(old.size() + 10);
        EXPECT_FALSE(writePng(numbered(300, 200), path, &error));
    }
    EXPECT_NE(error.find(path), std::string::npos) << error;
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"shot.png"});  // no temporary left behind

    const std::string device = folder + "/full";
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0) {
        error.clear();
        EXPECT_FALSE(writePng(numbered(4, 4), device, &error));
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        struct stat status{};
        ASSERT_EQ(::lstat(device.c_str(), &status), 0) << "the device node was removed";
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    }
    std::filesystem::remove_all(folder);
}

TEST(HeadlessSurface, PresentedIsTheScreen)
{
    auto surface = createHeadlessSurface(320, 480);
    ASSERT_TRUE(surface);
    drawRedBlockAtTheOrigin();
    ASSERT_TRUE(surface->present());
    const Picture shown = surface->presented();
    EXPECT_EQ(shown.nWidth, 480);
    EXPECT_EQ(shown.at(9, 4)[0], 255);
}

} // namespace
} // namespace platform::gl
