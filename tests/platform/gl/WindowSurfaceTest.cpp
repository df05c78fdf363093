// The window surface: the landscape screen presented in a real window, scaled by a whole
// factor, opened to fit the display and resizable, in a window the desktop resized, and turned to
// portrait and back. A program of its own,
// so that the leak check's opt-out below covers this test alone.
#include "gl/Surface.h"

#include "GlTestDrawing.h"

#include <GLES/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// In an AddressSanitizer build: the window's GL driver is unloaded at exit still holding two
// small allocations of its own, which LeakSanitizer can no longer attribute to any module.
// Ignored by every other build.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace platform::gl {
namespace {

// The frame the window tests present: blue, with a red 10 x 5 block at the landscape screen's
// top-left corner and a green one at its bottom-right.
void drawCornerBlocks()
{
    landscapeProjection();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fillBlock(0, 0, 10, 5, 1, 0, 0);
    fillBlock(470, 315, 10, 5, 0, 1, 0);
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
    drawCornerBlocks();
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

// The colour of a presented pixel.
std::vector<int> colourAt(const Picture& picture, int x, int y)
{
    const uint8_t* p = picture.at(x, y);
    return {p[0], p[1], p[2]};
}

TEST(WindowSurface, AResizedWindowShowsThePictureWhereItsLetterboxSays)
{
    std::string error;
    auto surface = createWindowSurface(480, 320, 2, "test", &error);
    if (!surface)
        GTEST_SKIP() << "no window here: " << error;
    // The desktop (a tiling manager, say) gives the window 700 x 500: the picture at 1, centred.
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 700, 500);
    const Letterbox box = surface->letterbox();
    EXPECT_EQ(box.m_nWindowWidth, 700);
    EXPECT_EQ(box.m_nWindowHeight, 500);
    EXPECT_EQ(box.m_nX, 110);
    EXPECT_EQ(box.m_nY, 90);
    EXPECT_EQ(box.m_nWidth, 480);
    EXPECT_EQ(box.m_nHeight, 320);
    surface->keepPresented(true);
    drawCornerBlocks();
    ASSERT_TRUE(surface->present());
    const Picture shown = surface->presented();
    ASSERT_EQ(shown.nWidth, 700);
    ASSERT_EQ(shown.nHeight, 500);
    const std::vector<int> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
    struct Case {
        int x, y;
        std::vector<int> colour;
    };
    for (const Case& c : {Case{110, 90, red}, Case{119, 94, red}, Case{120, 94, blue}, Case{109, 90, black},
                          Case{110, 89, black}, Case{589, 409, green}, Case{580, 405, green}, Case{590, 409, black},
                          Case{589, 410, black}, Case{350, 250, blue}, Case{0, 0, black}, Case{699, 499, black}})
        EXPECT_EQ(colourAt(shown, c.x, c.y), c.colour) << c.x << "," << c.y;
    // Read back through the same letterbox, those window points are the blocks' screen pixels.
    int x = -1, y = -1;
    EXPECT_TRUE(box.toScreen(119, 94, x, y));
    EXPECT_EQ(std::pair(x, y), std::pair(9, 4));
    EXPECT_TRUE(box.toScreen(580, 405, x, y));
    EXPECT_EQ(std::pair(x, y), std::pair(470, 315));
    EXPECT_FALSE(box.toScreen(109, 90, x, y));
}

// The display's usable area, from a probing window; false without a display.
bool usableAreaOfTheDisplay(SDL_Rect& area, std::string& error)
{
    auto probe = createWindowSurface(480, 320, 1, "test", &error);
    if (!probe)
        return false;
    EXPECT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(SDL_GL_GetCurrentWindow()), &area), 0) << SDL_GetError();
    return true;
}

// The landscape window opens at the scale asked for where the display's usable area holds it,
// else at the largest whole scale the area holds, else shrunk to the area; wholly inside the area,
// and resizable by the player (the desktop then gives it any size, and the letterbox follows).
TEST(WindowSurface, TheLandscapeWindowOpensToFitTheDisplayAndCanBeResized)
{
    SDL_Rect area {};
    std::string error;
    if (!usableAreaOfTheDisplay(area, error))
        GTEST_SKIP() << "no window here: " << error;
    // The smallest scale whose window the area cannot hold, and the scale it holds below that.
    const int nTooLarge = std::min(std::min(area.w / 480, area.h / 320) + 1, 8);
    int nFits = nTooLarge;
    while (nFits > 1 && (480 * nFits > area.w || 320 * nFits > area.h))
        --nFits;
    // A screen larger than the whole area: shrunk to it, keeping its shape.
    const int nHugeWidth = area.w + 480;
    const int nHugeHeight = (area.w + 480) * 2 / 3;
    const Letterbox shrunk = Letterbox::fit(area.w, area.h, nHugeWidth, nHugeHeight);
    struct Case {
        int nWidth, nHeight, nScale;
        int nWindowWidth, nWindowHeight;
    };
    for (const Case& c : {Case{480, 320, 1, 480, 320}, Case{480, 320, nFits, 480 * nFits, 320 * nFits},
                          Case{480, 320, nTooLarge, 480 * nFits, 320 * nFits},
                          Case{480, 320, 8, 480 * nFits, 320 * nFits},
                          Case{nHugeWidth, nHugeHeight, 1, shrunk.m_nWidth, shrunk.m_nHeight}}) {
        const std::string what = std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight) + " at scale " +
                                 std::to_string(c.nScale);
        auto surface = createWindowSurface(c.nWidth, c.nHeight, c.nScale, "test", &error);
        ASSERT_TRUE(surface) << error;
        SDL_Window* pWindow = SDL_GL_GetCurrentWindow();
        SDL_Rect place {};
        SDL_GetWindowPosition(pWindow, &place.x, &place.y);
        SDL_GetWindowSize(pWindow, &place.w, &place.h);
        EXPECT_EQ(place.w, c.nWindowWidth) << what;
        EXPECT_EQ(place.h, c.nWindowHeight) << what;
        EXPECT_GE(place.x, area.x) << what;
        EXPECT_GE(place.y, area.y) << what;
        EXPECT_LE(place.x + place.w, area.x + area.w) << what;
        EXPECT_LE(place.y + place.h, area.y + area.h) << what;
        EXPECT_NE(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_RESIZABLE, 0u) << what;

        // What it shows fills it; the corners' blocks sit in its corners.
        surface->keepPresented(c.nWidth == 480);
        if (c.nWidth == 480) {
            drawCornerBlocks();
            ASSERT_TRUE(surface->present());
            const Picture shown = surface->presented();
            ASSERT_EQ(shown.nWidth, place.w) << what;
            ASSERT_EQ(shown.nHeight, place.h) << what;
            EXPECT_EQ(colourAt(shown, 0, 0), (std::vector<int>{255, 0, 0})) << what;
            EXPECT_EQ(colourAt(shown, place.w - 1, place.h - 1), (std::vector<int>{0, 255, 0})) << what;
        }
    }
}

// Turned to portrait and back, from the middle of the display and from its bottom edge, at the
// smallest scale whose portrait window the display cannot hold and at 1.
TEST(WindowSurface, APortraitTurnFitsTheDisplaysUsableAreaAndComesBackWhereItWas)
{
    SDL_Rect area {};
    {
        std::string error;
        if (!usableAreaOfTheDisplay(area, error))
            GTEST_SKIP() << "no window here: " << error;
    }
    const int nTooTall = std::min(area.h / 480 + 1, 8);
    ASSERT_LE(320 * nTooTall, area.h) << "the landscape window must fit the display";
    struct Case {
        int nScale;
        bool bAtBottom; // the landscape window touches the usable area's bottom edge
    };
    for (const Case& c : {Case{nTooTall, false}, Case{nTooTall, true}, Case{1, true}}) {
        const std::string what = "scale " + std::to_string(c.nScale) + (c.bAtBottom ? " at the bottom" : " in the middle");
        std::string error;
        auto surface = createWindowSurface(480, 320, c.nScale, "test", &error);
        ASSERT_TRUE(surface) << error;
        SDL_Window* pWindow = SDL_GL_GetCurrentWindow();
        if (c.bAtBottom)
            SDL_SetWindowPosition(pWindow, area.x + 10, area.y + area.h - 320 * c.nScale);
        SDL_Rect landscape {};
        SDL_GetWindowPosition(pWindow, &landscape.x, &landscape.y);
        SDL_GetWindowSize(pWindow, &landscape.w, &landscape.h);

        surface->setPortraitScreen(true);
        ASSERT_TRUE(surface->present());
        SDL_Rect portrait {};
        SDL_GetWindowPosition(pWindow, &portrait.x, &portrait.y);
        SDL_GetWindowSize(pWindow, &portrait.w, &portrait.h);
        // The largest whole scale up to the window's that the area holds, wholly inside it.
        int nFits = c.nScale;
        while (nFits > 1 && (320 * nFits > area.w || 480 * nFits > area.h))
            --nFits;
        EXPECT_EQ(portrait.w, 320 * nFits) << what;
        EXPECT_EQ(portrait.h, 480 * nFits) << what;
        EXPECT_GE(portrait.x, area.x) << what;
        EXPECT_GE(portrait.y, area.y) << what;
        EXPECT_LE(portrait.x + portrait.w, area.x + area.w) << what;
        EXPECT_LE(portrait.y + portrait.h, area.y + area.h) << what;
        const Letterbox box = surface->letterbox();
        EXPECT_EQ(std::vector<int>({box.m_nX, box.m_nY, box.m_nWidth, box.m_nHeight}),
                  std::vector<int>({0, 0, portrait.w, portrait.h})) << what;

        surface->setPortraitScreen(false);
        ASSERT_TRUE(surface->present());
        SDL_Rect back {};
        SDL_GetWindowPosition(pWindow, &back.x, &back.y);
        SDL_GetWindowSize(pWindow, &back.w, &back.h);
        EXPECT_EQ(std::vector<int>({back.x, back.y, back.w, back.h}),
                  std::vector<int>({landscape.x, landscape.y, landscape.w, landscape.h})) << what;
    }
}

// The drivers that show nothing are taken when SDL_VIDEODRIVER names them as SDL reads it: in any
// case, and as one of a list tried in turn; without a display, the list falls through to them.
TEST(WindowSurface, AnOffScreenDriverNamedInAnySpellingSdlTakesIsAccepted)
{
    const char* const variables[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<std::string, std::string>> kept;
    for (const char* pName : variables)
        if (const char* pValue = std::getenv(pName))
            kept.emplace_back(pName, pValue);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    for (const char* pAsked : {"offscreen", "OFFSCREEN", "OffScreen", "x11,offscreen", "wayland,X11,OFFSCREEN"}) {
        SCOPED_TRACE(pAsked);
        ::setenv("SDL_VIDEODRIVER", pAsked, 1);
        std::string error;
        auto surface = createWindowSurface(480, 320, 1, "test", &error);
        EXPECT_NE(surface, nullptr) << error;
    }
    for (const char* pName : variables)
        ::unsetenv(pName);
    for (const auto& [name, value] : kept)
        ::setenv(name.c_str(), value.c_str(), 1);
}

} // namespace
} // namespace platform::gl
