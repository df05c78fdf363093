// The tree drawn with OpenGL ES 1.1 over the game into the portrait framebuffer, read back:
// portrait upright, landscape as the screen shows it, alpha over what lies behind, clipping,
// cached drawing, touches reaching the view drawn under them, and the game's GL state untouched.
#include "gl/Surface.h"
#include "ui/Button.h"
#include "ui/Compositor.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Switch.h"
#include "ui/ActivityIndicator.h"
#include "ui/Window.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace platform::ui {
namespace {

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_pSurface = gl::createHeadlessSurface(320, 480, gl::ColourFormat::Rgba8888, &error);
        ASSERT_TRUE(m_pSurface) << error;
        clear(1, 1, 1);
    }
    static void clear(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::unique_ptr<gl::Surface> m_pSurface;
    Compositor m_compositor;
};

Ref<View> colouredView(const Rect& frame, const Colour& colour)
{
    auto view = View::make(frame);
    view->setBackgroundColour(colour);
    return view;
}

bool isColour(const uint8_t* p, int r, int g, int b, int tolerance = 1)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// Whether the picture shows a red block on white from its top-left corner to (nRight, nBottom),
// inclusive: red at both of the block's corners, white just right of it and just below it.
::testing::AssertionResult redBlockAtTheOrigin(const gl::Picture& picture, int nRight, int nBottom)
{
    struct Probe {
        int x, y, r, g, b;
    };
    std::string wrong;
    for (const Probe& p : {Probe{0, 0, 255, 0, 0}, Probe{nRight, nBottom, 255, 0, 0},
                           Probe{nRight + 1, nBottom, 255, 255, 255}, Probe{nRight, nBottom + 1, 255, 255, 255}}) {
        const uint8_t* pPixel = picture.at(p.x, p.y);
        if (!isColour(pPixel, p.r, p.g, p.b))
            wrong += "pixel (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") is (" + std::to_string(pPixel[0]) +
                     ", " + std::to_string(pPixel[1]) + ", " + std::to_string(pPixel[2]) + "), not (" +
                     std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + "); ";
    }
    if (!wrong.empty())
        return ::testing::AssertionFailure() << wrong;
    return ::testing::AssertionSuccess();
}

TEST_F(CompositorTest, APortraitInterfaceIsUprightInTheFramebuffer)
{
    auto window = makeRef<Window>();
    auto red = colouredView({0, 0, 10, 20}, {1, 0, 0, 1});
    auto blue = colouredView({300, 470, 20, 10}, {0, 0, 1, 1});
    window->addSubview(red.get());
    window->addSubview(blue.get());
    m_compositor.draw(*window);
    const gl::Picture fb = m_pSurface->readFramebuffer();
    EXPECT_TRUE(redBlockAtTheOrigin(fb, 9, 19));
    EXPECT_TRUE(isColour(fb.at(319, 479), 0, 0, 255));
    EXPECT_TRUE(isColour(fb.at(300, 470), 0, 0, 255));
    EXPECT_TRUE(isColour(fb.at(299, 470), 255, 255, 255));
}

TEST_F(CompositorTest, ALandscapeInterfaceIsUprightOnTheScreen)
{
    auto window = makeRef<Window>();
    window->setOrientation(InterfaceOrientation::Landscape);
    auto red = colouredView({0, 0, 30, 10}, {1, 0, 0, 1});
    auto green = colouredView({470, 300, 10, 20}, {0, 1, 0, 1});
    window->addSubview(red.get());
    window->addSubview(green.get());
    m_compositor.draw(*window);
    const gl::Picture screen = m_pSurface->readScreen();
    ASSERT_EQ(screen.nWidth, 480);
    EXPECT_TRUE(redBlockAtTheOrigin(screen, 29, 9));
    EXPECT_TRUE(isColour(screen.at(479, 319), 0, 255, 0));
    EXPECT_TRUE(isColour(screen.at(470, 300), 0, 255, 0));
}

// The screen shows each window upright: a portrait one on a screen turned to portrait (as the
// framebuffer holds it), a landscape one on the landscape screen; without a window the screen is
// the game's landscape one.
TEST_F(CompositorTest, TheScreenShowsTheWindowUprightInEitherOrientation)
{
    for (InterfaceOrientation orientation : {InterfaceOrientation::Portrait, InterfaceOrientation::Landscape}) {
        clear(1, 1, 1);
        auto window = makeRef<Window>();
        window->setOrientation(orientation);
        auto red = colouredView({0, 0, 30, 10}, {1, 0, 0, 1});  // wider than high, at the top left
        window->addSubview(red.get());
        m_compositor.draw(*window);
        presentUpright(window.get(), *m_pSurface);
        const gl::Picture screen = m_pSurface->readScreen();
        const bool bPortrait = orientation == InterfaceOrientation::Portrait;
        EXPECT_EQ(screen.nWidth, bPortrait ? 320 : 480);
        EXPECT_EQ(screen.nHeight, bPortrait ? 480 : 320);
        EXPECT_EQ(m_pSurface->screenWidth(), screen.nWidth);
        EXPECT_EQ(m_pSurface->screenHeight(), screen.nHeight);
        EXPECT_TRUE(redBlockAtTheOrigin(screen, 29, 9));
    }
    presentUpright(nullptr, *m_pSurface);
    EXPECT_EQ(m_pSurface->readScreen().nWidth, 480);
}

TEST_F(CompositorTest, TouchesReachTheViewDrawnUnderThemInBothOrientations)
{
    for (InterfaceOrientation orientation : {InterfaceOrientation::Portrait, InterfaceOrientation::Landscape}) {
        clear(1, 1, 1);
        auto window = makeRef<Window>();
        window->setOrientation(orientation);
        auto target = colouredView({200, 40, 30, 50}, {1, 0, 0, 1});
        window->addSubview(target.get());
        m_compositor.draw(*window);
        presentUpright(window.get(), *m_pSurface);
        // Find the red pixels where the player sees them and touch each corner of them.
        const gl::Picture screen = m_pSurface->readScreen();
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        for (int y = 0; y < screen.nHeight; ++y)
            for (int x = 0; x < screen.nWidth; ++x)
                if (isColour(screen.at(x, y), 255, 0, 0)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0);
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
            EXPECT_EQ(window->hitTest(window->pointFromScreen(x, y)), target.get()) << x << "," << y;
        }
        EXPECT_NE(window->hitTest(window->pointFromScreen(x0 - 1, y0)), target.get());
        EXPECT_NE(window->hitTest(window->pointFromScreen(x1 + 1, y1)), target.get());
        EXPECT_TRUE(window->handleHostEvent(HostEvent::at(HostEvent::PRESS, x0, y0)));
        EXPECT_EQ(window->touchedView(), target.get());
        window->handleHostEvent(HostEvent::at(HostEvent::RELEASE, x0, y0));
    }
}

TEST_F(CompositorTest, AlphaDimsWhatLiesBehindAndClippingCutsSubviews)
{
    auto window = makeRef<Window>();
    auto dim = colouredView({0, 0, 100, 100}, {0, 0, 0, 1});
    dim->setAlpha(0.4);
    auto box = View::make({100, 0, 50, 50});
    box->setClipsToBounds(true);
    auto inside = colouredView({25, 25, 100, 100}, {0, 0, 1, 1});  // sticks out right and down
    box->addSubview(inside.get());
    auto hidden = colouredView({200, 0, 50, 50}, {0, 1, 0, 1});
    hidden->setHidden(true);
    window->addSubview(dim.get());
    window->addSubview(box.get());
    window->addSubview(hidden.get());
    m_compositor.draw(*window);
    const gl::Picture fb = m_pSurface->readFramebuffer();
    EXPECT_TRUE(isColour(fb.at(50, 50), 153, 153, 153));  // white * 0.6
    EXPECT_TRUE(isColour(fb.at(149, 49), 0, 0, 255));
    EXPECT_TRUE(isColour(fb.at(150, 49), 255, 255, 255));
    EXPECT_TRUE(isColour(fb.at(149, 50), 255, 255, 255));
    EXPECT_TRUE(isColour(fb.at(220, 20), 255, 255, 255));
}

// A view that counts its drawing.
class Counted : public View {
public:
    int nDraws = 0;
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext&, const Rect&) override { ++nDraws; }
};

TEST_F(CompositorTest, DrawingIsKeptUntilTheViewAsksToBeRedrawn)
{
    auto window = makeRef<Window>();
    auto view = View::make<Counted>({0, 0, 50, 50});
    window->addSubview(view.get());
    m_compositor.draw(*window);
    m_compositor.draw(*window);
    EXPECT_EQ(view->nDraws, 1);
    EXPECT_EQ(m_compositor.redrawnViews(), 0);
    view->setNeedsDisplay();
    m_compositor.draw(*window);
    EXPECT_EQ(view->nDraws, 2);
    view->setFrame({0, 0, 60, 50});  // a new size redraws
    m_compositor.draw(*window);
    EXPECT_EQ(view->nDraws, 3);
    view->setCenter({100, 100});  // a move does not
    m_compositor.draw(*window);
    EXPECT_EQ(view->nDraws, 3);
}

// A view of 100-point stripes across its width, red then blue, counting its drawing.
class Stripes : public View {
public:
    int nDraws = 0;
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect&) override
    {
        ++nDraws;
        for (int i = 0; i * 100 < bounds().size.width; ++i) {
            context.setFillColour(i % 2 == 0 ? Colour{1, 0, 0, 1} : Colour{0, 0, 1, 1});
            context.fillRect({i * 100.0, 0, 100, bounds().size.height});
        }
    }
    static bool isRed(double x) { return static_cast<int>(std::floor(x / 100)) % 2 == 0; }
};

// A strip 9000 points wide in a clipping view that shows 300 points of it at (10, 100), as a long
// ticker message behind the ticker; the window holds both.
Ref<Stripes> addClippedStrip(Window& window)
{
    auto crop = View::make({10, 100, 300, 20});
    crop->setClipsToBounds(true);
    auto strip = View::make<Stripes>({0, 0, 9000, 20});
    crop->addSubview(strip.get());
    window.addSubview(crop.get());
    return strip;
}

TEST_F(CompositorTest, WhatShowsOfAViewWiderThanATextureIsDrawnWhereverItLiesUnderTheClip)
{
    // A strip 9000 points wide behind a 300-point window of a clipping view, as a long ticker
    // message behind the ticker: at its start, its middle and its end, upright and turned.
    for (InterfaceOrientation orientation : {InterfaceOrientation::Portrait, InterfaceOrientation::Landscape}) {
        auto window = makeRef<Window>();
        window->setOrientation(orientation);
        const Ref<Stripes> strip = addClippedStrip(*window);
        for (double shift : {0.0, -4050.0, -4420.0, -8700.0}) {
            SCOPED_TRACE(testing::Message() << (orientation == InterfaceOrientation::Portrait ? "portrait" : "landscape")
                                            << " shifted " << shift);
            clear(1, 1, 1);
            strip->setFrame({shift, 0, 9000, 20});
            m_compositor.draw(*window);
            // The interface as the player sees it: the portrait framebuffer upright, the
            // landscape one turned to the screen.
            const gl::Picture screen = orientation == InterfaceOrientation::Portrait ? m_pSurface->readFramebuffer()
                                                                                     : m_pSurface->readScreen();
            int nChecked = 0;
            for (int x = 2; x < 298; x += 7) {
                // Stripe edges may blend a pixel; the middle of each pixel decides.
                const double inStrip = x + 0.5 - shift;
                if (std::fmod(inStrip, 100.0) < 1.0 || std::fmod(inStrip, 100.0) > 99.0)
                    continue;
                const uint8_t* p = screen.at(10 + x, 110);
                EXPECT_TRUE(Stripes::isRed(inStrip) ? isColour(p, 255, 0, 0) : isColour(p, 0, 0, 255))
                    << "x " << x << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
                ++nChecked;
            }
            EXPECT_GT(nChecked, 30);
            EXPECT_TRUE(isColour(screen.at(5, 110), 255, 255, 255)) << "clipped left";
            EXPECT_TRUE(isColour(screen.at(315, 110), 255, 255, 255)) << "clipped right";
        }
    }
}

TEST_F(CompositorTest, AWideViewMovingUnderItsClipIsDrawnAgainOnlyWhenItsDrawnPartRunsOut)
{
    auto window = makeRef<Window>();
    const Ref<Stripes> strip = addClippedStrip(*window);
    // 75 points a second at 30 frames a second for 80 s: the ticker's pace.
    for (int frame = 0; frame < 2400; ++frame) {
        strip->setFrame({-frame * 2.5, 0, 9000, 20});
        m_compositor.draw(*window);
    }
    EXPECT_GE(strip->nDraws, 2);
    EXPECT_LE(strip->nDraws, 4);
}

// The game's way of drawing: state set once (texture, blending, arrays, colour, matrices,
// scissor) and relied on for later quads.
struct GameDrawer {
    GLuint texture = 0;
    GLfloat vertices[8] = {40, 40, 200, 40, 40, 300, 200, 300};
    GLfloat coords[8] = {0, 0, 1, 0, 0, 1, 1, 1};

    void setUp()
    {
        const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 0, 64};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glColor4f(1, 1, 1, 0.75f);
        glViewport(0, 0, 320, 480);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 320, 480);  // the whole framebuffer, so each frame clears all of it
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, 320, 480, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(5, 7, 0);
    }
    // A frame that relies on everything set up above.
    void frame() const
    {
        glClearColor(0.2f, 0.3f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};

TEST_F(CompositorTest, AGameFrameAfterAToolkitFrameReadsBackTheSamePixels)
{
    GameDrawer game;
    game.setUp();
    game.frame();
    const gl::Picture before = m_pSurface->readFramebuffer();

    auto window = makeRef<Window>();
    window->setOrientation(InterfaceOrientation::Landscape);
    auto panel = colouredView({10, 10, 200, 100}, {0, 0, 0, 0.5});
    panel->setClipsToBounds(true);
    auto label = View::make<Label>({10, 10, 150, 30});
    label->setText("Over the game");
    panel->addSubview(label.get());
    auto button = Button::withType(ButtonType::RoundedRect);
    button->setFrame({10, 50, 100, 37});
    button->setTitle("Press", StateNormal);
    button->setTransform(AffineTransform::rotation(0.2));
    panel->addSubview(button.get());
    window->addSubview(panel.get());
    m_compositor.draw(*window);

    game.frame();
    const gl::Picture after = m_pSurface->readFramebuffer();
    ASSERT_EQ(before.pixels.size(), after.pixels.size());
    int nDiffer = 0;
    for (int y = 0; y < before.nHeight; ++y)
        for (int x = 0; x < before.nWidth; ++x)
            if (std::memcmp(before.at(x, y), after.at(x, y), 4) != 0 && nDiffer++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " was " << int(before.at(x, y)[0]) << " "
                              << int(before.at(x, y)[1]) << " " << int(before.at(x, y)[2]) << " now "
                              << int(after.at(x, y)[0]) << " " << int(after.at(x, y)[1]) << " " << int(after.at(x, y)[2]);
    EXPECT_EQ(nDiffer, 0);
    glDeleteTextures(1, &game.texture);
}

TEST_F(CompositorTest, GallerySnapshotOfTheControls)
{
    auto window = makeRef<Window>();
    auto background = View::make({0, 0, 320, 480});
    background->setBackgroundColour(Colour::rgb255(197, 204, 212));
    window->addSubview(background.get());
    auto title = View::make<Label>({20, 20, 280, 30});
    title->setText("Controls \xC3\xA0 la carte");
    title->setFont(Font::boldSystemFont(20));
    title->setBackgroundColour(Colour::clear());
    title->setTextAlignment(TextAlignment::Center);
    title->setShadowColour(Colour::white());
    title->setShadowOffset({0, 1});
    window->addSubview(title.get());
    auto rounded = Button::withType(ButtonType::RoundedRect);
    rounded->setFrame({20, 70, 130, 37});
    rounded->setTitle("Rounded", StateNormal);
    window->addSubview(rounded.get());
    auto pressed = Button::withType(ButtonType::RoundedRect);
    pressed->setFrame({170, 70, 130, 37});
    pressed->setTitle("Pressed", StateNormal);
    pressed->setHighlighted(true);
    window->addSubview(pressed.get());
    auto on = View::make<Switch>({20, 130, 0, 0});
    on->setOn(true);
    window->addSubview(on.get());
    auto off = View::make<Switch>({170, 130, 0, 0});
    window->addSubview(off.get());
    auto spinner = ActivityIndicator::withStyle(ActivityIndicatorStyle::Gray);
    spinner->setCenter({160, 200});
    spinner->startAnimating();
    window->addSubview(spinner.get());
    auto text = View::make<Label>({20, 230, 280, 120});
    text->setNumberOfLines(0);
    text->setLineBreakMode(LineBreakMode::WordWrap);
    text->setText("Several lines of wrapped text: the quick brown fox jumps over the lazy dog, twice over, "
                  "and then once more for luck.");
    window->addSubview(text.get());
    m_compositor.draw(*window);
    const std::string path = std::string(RAVELMOOR_BINARY_DIR) + "/ui-controls.png";
    ASSERT_TRUE(gl::writePng(m_pSurface->readFramebuffer(), path));
    const gl::Picture fb = m_pSurface->readFramebuffer();
    // The rounded button's white body and its corner left to the background.
    EXPECT_TRUE(isColour(fb.at(85, 75), 255, 255, 255));
    EXPECT_TRUE(isColour(fb.at(20, 70), 197, 204, 212));
    // The pressed one is blue.
    const uint8_t* blue = fb.at(235, 75);
    EXPECT_GT(blue[2], 200);
    EXPECT_LT(blue[0], 60);
}

} // namespace
} // namespace platform::ui
