// The renderer read back from the headless framebuffer: placement, premultiplied blending,
// the combine-mode effects, mirrored, turned and centred quads, lines and the view rectangle.
#include "RenderFixture.h"

#include <GLES/gl.h>

namespace {

// Every channel sits at an end of the range, so rounding cannot shift it and plain draws can be
// checked with a tolerance of 0.
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};

// Asks GL itself, not the renderer, so a test can tell whether an effect really put the texture
// environment back to GL_REPLACE.
GLint envMode()
{
    // Zero is not a valid environment mode, so a query that fails and writes nothing cannot pass
    // for GL_REPLACE.
    GLint nMode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &nMode);
    return nMode;
}

TEST_F(RenderTest, WholePictureLandsOnItsScreenPixels)
{
    // Texels are listed row by row from the top: red, green, blue, then white, red, green. The
    // final false marks the picture as opaque, so it is drawn without blending.
    auto pImage = image(3, 2, {kRed, kGreen, kBlue, kWhite, kRed, kGreen}, false);
    m_pGraphics->drawImage(pImage.get(), 10, 20);
    const auto shot = screen();
    EXPECT_RGB_NEAR(pixel(shot, 10, 20), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 11, 20), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 12, 20), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(pixel(shot, 10, 21), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(shot, 12, 21), 0, 255, 0, 0);
    // Nothing outside the picture; the texture's padding never shows.
    for (auto [x, y] : {std::pair{9, 20}, {13, 20}, {10, 19}, {10, 22}})
        EXPECT_RGB_NEAR(pixel(shot, x, y), 0, 0, 0, 0) << x << "," << y;
}

TEST_F(RenderTest, TextureRectanglesAreCutUnscaledOrStretched)
{
    // The middle column is green over red, so the cut must show green at (50, 50), red at (50, 51)
    // and nothing on either side.
    auto pImage = image(3, 2, {kRed, kGreen, kBlue, kWhite, kRed, kGreen}, false);
    // The middle column alone, unscaled.
    m_pGraphics->drawImage(pImage.get(), 50, 50, 1, 0, 1, 2);
    // Quadrants red, green / blue, white; the green one stretched to 8 x 8. Magnified textures
    // filter linearly: the edges clamp, the border towards the red and white quadrants blends.
    auto pQuads = image(4, 4, {kRed, kRed, kGreen, kGreen, kRed, kRed, kGreen, kGreen, kBlue, kBlue, kWhite, kWhite,
                               kBlue, kBlue, kWhite, kWhite},
                        false);
    // The order is position, drawn size, then the texture rectangle: 2 x 2 texels from (2, 0) are
    // spread over 8 x 8 pixels, 4 pixels to a texel.
    m_pGraphics->drawImage(pQuads.get(), 60, 60, 8, 8, 2, 0, 2, 2);
    const auto shot = screen();
    EXPECT_RGB_NEAR(pixel(shot, 50, 50), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 50, 51), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 51, 50), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 49, 50), 0, 0, 0, 0);
    // Pixel 62 has its centre at texture x 2 + 2.5 / 4 = 2.625, past the centre of the first green
    // texel at 2.5, so no red is mixed in. Pixel 67 falls at 3.875, beyond the last texel centre,
    // and clamps to green.
    for (auto [x, y] : {std::pair{62, 60}, {65, 60}, {64, 63}, {67, 63}, {67, 60}})
        EXPECT_RGB_NEAR(pixel(shot, x, y), 0, 255, 0, 0) << x << "," << y;
    // Pixel 60 samples texture x 2.125, which lies 0.375 of a texel before the green centre at
    // 2.5, so about three eighths of the colour is red.
    EXPECT_GT(pixel(shot, 60, 62).r, 0) << "the red quadrant next door";
    // The same happens downwards: row 67 samples texture y 1.875, between the green row centred at
    // 1.5 and the white row at 2.5.
    EXPECT_GT(pixel(shot, 64, 67).b, 0) << "the white quadrant below";
    EXPECT_RGB_NEAR(pixel(shot, 68, 64), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 64, 68), 0, 0, 0, 0);
}

TEST_F(RenderTest, MirroredQuadsFlipLeftToRight)
{
    auto pImage = image(2, 1, {kRed, kGreen}, false);
    m_pGraphics->drawImageMirror(pImage.get(), 30, 30);
    m_pGraphics->drawImageMirror(pImage.get(), 40, 30, 0, 0, 2, 1);
    // Stretched to 4: the outer pixels are pure (edges clamp), the inner two filtered.
    m_pGraphics->drawImageMirror(pImage.get(), 50, 30, 4, 1, 0, 0, 2, 1);
    const auto shot = screen();
    // The leftmost pixel of all three overloads must show the picture's right texel, green.
    for (int x : {30, 40, 50}) {
        EXPECT_RGB_NEAR(pixel(shot, x, 30), 0, 255, 0, 0) << x;
    }
    for (int x : {31, 41, 53}) {
        EXPECT_RGB_NEAR(pixel(shot, x, 30), 255, 0, 0, 0) << x;
    }
    // Pixel 51 samples the mirrored picture at 1.25 and pixel 52 at 0.75. With texel centres at
    // 0.5 (red) and 1.5 (green), that makes about 75% green against 25%.
    EXPECT_GT(pixel(shot, 51, 30).g, pixel(shot, 52, 30).g);
}

TEST_F(RenderTest, AutoMirrorDrawsAtTheMirroredPosition)
{
    auto pImage = image(2, 1, {kRed, kGreen}, false);
    // A mirror width of 0 turns mirroring off: the picture stays at x 100 with red still on the
    // left.
    m_pGraphics->drawImageAutoMirror(pImage.get(), 100, 10, 0, 0, 2, 1, 0);
    // Mirror width 480, x 100, tw 2: mirrored at 480 - 100 - 2 = 378.
    m_pGraphics->drawImageAutoMirror(pImage.get(), 100, 20, 0, 0, 2, 1, 480);
    const auto shot = screen();
    EXPECT_RGB_NEAR(pixel(shot, 100, 10), 255, 0, 0, 0);
    // The picture itself is flipped as well as moved, so green comes first at 378.
    EXPECT_RGB_NEAR(pixel(shot, 378, 20), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 379, 20), 255, 0, 0, 0);
    // The unmirrored position must stay empty, which shows the quad was moved and not drawn twice.
    EXPECT_RGB_NEAR(pixel(shot, 100, 20), 0, 0, 0, 0);
}

TEST_F(RenderTest, PremultipliedBlendingOverTheBackground)
{
    m_pGraphics->clearScreen(0, 0, 1);
    // Red at alpha 128 over blue: red 128 (premultiplied), blue 255 * (1 - 128/255) = 127.
    auto pImage = solid(4, 4, Rgba{255, 0, 0, 128}, true);
    m_pGraphics->drawImage(pImage.get(), 0, 0);
    EXPECT_RGB_NEAR(pixel(1, 1), 128, 0, 127, 1);
    // A fully transparent texel leaves the background as it was.
    auto pClear = solid(4, 4, Rgba{255, 255, 255, 0}, true);
    // The blend adds the texel's colour to background * (1 - alpha), so this white must already
    // have been multiplied down to 0 by its alpha. Otherwise it would show up as white despite
    // being transparent.
    m_pGraphics->drawImage(pClear.get(), 10, 10);
    EXPECT_RGB_NEAR(pixel(11, 11), 0, 0, 255, 0);
}

// The renderer keeps its own blend flag beside GL's state. The first checks need both to agree
// after each change of image kind; the last part makes them differ to show which one decides.
TEST_F(RenderTest, BlendingSwitchesOnlyWhenTheImageKindChanges)
{
    auto pOpaque = solid(2, 2, kRed, false);
    auto pTransparent = solid(2, 2, Rgba{0, 255, 0, 100}, true);
    m_pGraphics->drawImage(pTransparent.get(), 0, 0);
    EXPECT_TRUE(m_pGraphics->isBlendEnabled());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    m_pGraphics->drawImage(pOpaque.get(), 0, 0);
    EXPECT_FALSE(m_pGraphics->isBlendEnabled());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Someone else turns blending on behind the renderer's back: a second opaque image does
    // not touch the state again, which shows the switch is made only on a change.
    glEnable(GL_BLEND);
    m_pGraphics->drawImage(pOpaque.get(), 0, 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Brings GL back in step with the renderer's flag, which still says blending is off.
    glDisable(GL_BLEND);
}

TEST_F(RenderTest, FadesScaleColourAndAlpha)
{
    m_pGraphics->clearScreen(0, 0, 0);
    auto pImage = solid(4, 4, kWhite, false);
    // The last argument is the strength out of 255. Over black the background adds nothing, so
    // white comes out as 255 * 128 / 255 = 128.
    m_pGraphics->drawAlpha(pImage.get(), 0, 0, 4, 4, 0, 0, 4, 4, 128);
    // The strength comes after the angle here. Centred on 102, the 4 x 4 quad starts at 100, so
    // pixel 101 is inside it.
    m_pGraphics->drawImageCenterAlpha(pImage.get(), 102, 102, 0, 0, 4, 4, 0, 64);
    EXPECT_EQ(envMode(), GL_REPLACE);
    const auto shot = screen();
    EXPECT_RGB_NEAR(pixel(shot, 1, 1), 128, 128, 128, 1);
    EXPECT_RGB_NEAR(pixel(shot, 101, 101), 64, 64, 64, 1);
}

TEST_F(RenderTest, AlphaZeroDrawsNothingAndLeavesTheEnvironment)
{
    auto pImage = solid(4, 4, kWhite, false);
    const int nBefore = m_pGraphics->getDrawCallCount();
    m_pGraphics->drawAlpha(pImage.get(), 0, 0, 4, 4, 0, 0, 4, 4, 0);
    m_pGraphics->drawImageCenterAlpha(pImage.get(), 50, 50, 0, 0, 4, 4, 0, 0);
    // At strength 0 both calls must return before they issue a draw, so the count may not move at
    // all.
    EXPECT_EQ(m_pGraphics->getDrawCallCount(), nBefore);
    EXPECT_EQ(envMode(), GL_REPLACE);
    EXPECT_RGB_NEAR(pixel(1, 1), 0, 0, 0, 0);
}

TEST_F(RenderTest, TintsMultiplyByTheColourBytes)
{
    struct Case {
        // The lowest byte is red, the next green, the third blue. The top byte is 0 in every case
        // and the quads still show, so it does not act as an alpha.
        unsigned nTint;
        Rgba texel;
        int r, g, b;
    };
    int x = 0;
    // Each channel is multiplied by its tint byte. For 0x80 = 128, a texel of 200, 100, 50 becomes
    // 200 * 128 / 255 = 100, then 50 and 25.
    for (const Case& c : {Case{0x000000FF, kWhite, 254, 0, 0}, Case{0x0000FF00, kWhite, 0, 254, 0},
                          Case{0x00FF0000, kWhite, 0, 0, 254}, Case{0x00808080, Rgba{200, 100, 50, 255}, 100, 50, 25}}) {
        auto pImage = solid(4, 4, c.texel, false);
        m_pGraphics->drawImageBlend(pImage.get(), x, 0, 4, 4, 0, 0, 4, 4, c.nTint, 0);
        EXPECT_RGB_NEAR(pixel(x + 1, 1), c.r, c.g, c.b, 2) << std::hex << c.nTint;
        x += 10;
    }
    EXPECT_EQ(envMode(), GL_REPLACE);
}

TEST_F(RenderTest, EffectsInAnyOrderGiveTheSameResult)
{
    // Effects change the combiner in turns, repeat, and mix with plain quads and text.
    auto pImage = solid(4, 4, Rgba{200, 100, 50, 255}, false);
    // The fonts must be loaded before getFont is asked for one below.
    m_pGraphics->loadFonts();
    // The second round starts from whatever state the first round's last tinted draw left, so an
    // effect that fails to clean up shows in the second row.
    for (int nRound = 0; nRound < 2; ++nRound) {
        const int y = nRound * 20;
        m_pGraphics->drawAlpha(pImage.get(), 0, y, 4, 4, 0, 0, 4, 4, 128);
        m_pGraphics->drawImageBlend(pImage.get(), 10, y, 4, 4, 0, 0, 4, 4, 0x00FF0000, 0);
        m_pGraphics->drawText(100, y, "W", 0x00FFFFFF, m_pGraphics->getFont("ComicSansMS9"), BXGraphics::ALIGN_LEFT);
        m_pGraphics->drawAlpha(pImage.get(), 20, y, 4, 4, 0, 0, 4, 4, 255);
        m_pGraphics->drawAlpha(pImage.get(), 30, y, 4, 4, 0, 0, 4, 4, 64);
        m_pGraphics->drawImage(pImage.get(), 40, y);
        // A null colour gives a black silhouette, so on this black background the expected pixel
        // is 0.
        m_pGraphics->drawShadowCenter(pImage.get(), 52, y + 2, 4, 4, 0, 0, 4, 4, 0, nullptr);
        m_pGraphics->drawImageBlend(pImage.get(), 60, y, 4, 4, 0, 0, 4, 4, 0x000000FF, 0);
    }
    const auto shot = screen();
    for (int y : {1, 21}) {
        EXPECT_RGB_NEAR(pixel(shot, 1, y), 100, 50, 25, 2) << y;
        EXPECT_RGB_NEAR(pixel(shot, 11, y), 0, 0, 50, 2) << y;
        EXPECT_RGB_NEAR(pixel(shot, 21, y), 199, 99, 49, 2) << y;
        EXPECT_RGB_NEAR(pixel(shot, 31, y), 50, 25, 12, 2) << y;
        // The plain quad is checked with tolerance 0: any scale or tint left over from the faded
        // quad before it would change these values.
        EXPECT_RGB_NEAR(pixel(shot, 41, y), 200, 100, 50, 0) << y;
        EXPECT_RGB_NEAR(pixel(shot, 51, y), 0, 0, 0, 0) << y;
        EXPECT_RGB_NEAR(pixel(shot, 61, y), 199, 0, 0, 2) << y;
    }
}

TEST_F(RenderTest, GlowPassAddsTheSquaredPictureOverTheTint)
{
    // A grey picture with alpha, tinted red, glow 128: the tinted pass (0.5, 0, 0) is half
    // covered by the glow pass (texel squared, 0.25).
    auto pImage = solid(4, 4, Rgba{128, 128, 128, 255}, true);
    m_pGraphics->drawImageBlend(pImage.get(), 0, 0, 4, 4, 0, 0, 4, 4, 0x000000FF, 128);
    // Red is 0.5 * (1 - 0.5) + 0.25 = 0.5, or 128. Green and blue have nothing from the tinted
    // pass and get only the glow's 0.25, or 64.
    EXPECT_RGB_NEAR(pixel(1, 1), 128, 64, 64, 3);
    // With glow 0 only the tinted pass remains, so green and blue stay at 0.
    m_pGraphics->drawImageMirrorBlend(pImage.get(), 10, 0, 4, 4, 0, 0, 4, 4, 0x000000FF, 0);
    EXPECT_RGB_NEAR(pixel(11, 1), 128, 0, 0, 2);
    EXPECT_EQ(envMode(), GL_REPLACE);
}

TEST_F(RenderTest, BrighteningAddsLightInProportionToStrength)
{
    // clearScreen takes whole components, so a grey of 0.2 has to be set through GL directly.
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto pImage = solid(4, 4, Rgba{128, 128, 128, 255}, true);
    // texel squared 0.25 + background 0.2 * (1 - strength 0.5) = 0.35
    m_pGraphics->drawSpecial(pImage.get(), 0, 0, 4, 4, 0, 0, 4, 4, 128);
    m_pGraphics->drawSpecialCenter(pImage.get(), 22, 22, 4, 4, 0, 0, 4, 4, 0, 255);
    const auto shot = screen();
    // In bytes, the squared texel gives 64 and the background 51 * (1 - 128 / 255) = 25, together
    // about 90.
    EXPECT_RGB_NEAR(pixel(shot, 1, 1), 90, 90, 90, 3);
    // Full strength: texel squared over nothing of the background.
    EXPECT_RGB_NEAR(pixel(shot, 21, 21), 64, 64, 64, 3);
    EXPECT_EQ(envMode(), GL_REPLACE);
}

TEST_F(RenderTest, SilhouetteKeepsTheShapeInOneColour)
{
    // A white background makes the black silhouette visible and shows that the transparent half
    // leaves it alone.
    m_pGraphics->clearScreen(1, 1, 1);
    // Left half opaque red, right half transparent.
    auto pImage = image(4, 2, {kRed, kRed, Rgba{0, 0, 0, 0}, Rgba{0, 0, 0, 0}, kRed, kRed, Rgba{0, 0, 0, 0},
                               Rgba{0, 0, 0, 0}},
                        true);
    m_pGraphics->drawShadowCenter(pImage.get(), 102, 101, 4, 2, 0, 0, 4, 2, 0, nullptr);
    // Red, green, blue and alpha as parts of 0x10000: 0xFF00 is 0.996, which gives 255 * 0.996 =
    // 254 in the check below.
    const int blue[4] = {0, 0, 0xFF00, 0xFF00};
    m_pGraphics->drawShadowCenter(pImage.get(), 202, 101, 4, 2, 0, 0, 4, 2, 0, blue);
    const auto shot = screen();
    EXPECT_RGB_NEAR(pixel(shot, 100, 100), 0, 0, 0, 1);
    EXPECT_RGB_NEAR(pixel(shot, 103, 100), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(shot, 200, 100), 0, 0, 254, 1);
    EXPECT_EQ(envMode(), GL_REPLACE);
}

TEST_F(RenderTest, CentredQuadsHalveOddSizesAsIntegers)
{
    auto pImage = solid(8, 8, kWhite, false);
    // Width 5 spans 4 pixels, from cx - 2 to cx + 2.
    m_pGraphics->drawImageCenter(pImage.get(), 100, 100, 5, 5, 0, 0, 8, 8, 0);
    const auto shot = screen();
    // Half of 5 is 2 in integers, so the quad starts at 98. The loop also looks two pixels beyond
    // each end to catch a quad that is a pixel too wide or shifted.
    for (int x = 96; x <= 104; ++x) {
        const bool bInside = x >= 98 && x < 102;
        EXPECT_EQ(pixel(shot, x, 100).r, bInside ? 255 : 0) << x;
        // The quad is as high as it is wide and centred on 100 both ways, so the same counter
        // serves as y.
        EXPECT_EQ(pixel(shot, 100, x).r, bInside ? 255 : 0) << x;
    }
}

TEST_F(RenderTest, PositiveAnglesTurnCounterClockwise)
{
    // Top row red, bottom row blue; a quarter turn counter-clockwise puts red on the left.
    auto pImage = image(4, 2, {kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue}, false);
    // Turned, the 4 x 2 picture covers 2 x 4 pixels: x 99 to 100 and y 98 to 101.
    m_pGraphics->drawImageCenter(pImage.get(), 100, 100, 90);
    m_pGraphics->drawImageCenter(pImage.get(), 200, 100, 0, 0, 4, 2, -90);
    const auto shot = screen();
    EXPECT_RGB_NEAR(pixel(shot, 99, 100), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 100, 100), 0, 0, 255, 0);
    // Row 98 is covered only by the turned picture; unturned it would span rows 99 and 100.
    EXPECT_RGB_NEAR(pixel(shot, 99, 98), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 99, 102), 0, 0, 0, 0);
    // Clockwise: red on the right.
    EXPECT_RGB_NEAR(pixel(shot, 200, 100), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 199, 100), 0, 0, 255, 0);
    // The modelview matrix is reset afterwards.
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // Elements 12 and 0 are the x translation and x scale of GL's column-major matrix. A leftover
    // turn or shift would displace every later quad.
    EXPECT_FLOAT_EQ(matrix[12], 0.0f);
    EXPECT_FLOAT_EQ(matrix[0], 1.0f);
}

TEST_F(RenderTest, PivotLandsOnThePoint)
{
    auto pImage = image(4, 4, std::vector<Rgba>(16, kGreen), false);
    // Pivot at texture pixel (1, 2) of a 4 x 4 rectangle drawn at 8 x 8: the quad's left edge
    // is 8 * -1 / 4 = -2, its top 8 * -2 / 4 = -4 from the point.
    m_pGraphics->drawImageCenter(pImage.get(), 50, 50, 8, 8, 0, 0, 4, 4, 1, 2, 0);
    const auto shot = screen();
    // From left 50 - 2 = 48 and top 50 - 4 = 46, 8 pixels each way end at 55 and 53, both
    // included.
    EXPECT_TRUE(blockIn(shot, &Rgba::g, 48, 46, 55, 53));
}

TEST_F(RenderTest, BatchDrawsVisiblePointsOnly)
{
    auto pImage = solid(2, 2, kGreen, false);
    // The last two points lie well outside the 480 x 320 screen, one to the left and one to the
    // right.
    const float xs[4] = {20.0f, 40.0f, -50.0f, 600.0f};
    const float ys[4] = {20.0f, 40.0f, 10.0f, 10.0f};
    m_pGraphics->resetDrawCallCount();
    m_pGraphics->drawImageCenterBatch(pImage.get(), xs, ys, 4, 0, 0, 2, 2);
    // Each visible point costs one draw call and the skipped ones cost none.
    EXPECT_EQ(m_pGraphics->getDrawCallCount(), 2);
    const auto shot = screen();
    EXPECT_EQ(pixel(shot, 19, 19).g, 255);
    EXPECT_EQ(pixel(shot, 20, 20).g, 255);
    EXPECT_EQ(pixel(shot, 39, 39).g, 255);
    EXPECT_EQ(pixel(shot, 21, 21).g, 0);
}

TEST_F(RenderTest, LinesAndSquaresUseTheLineColour)
{
    auto pImage = solid(2, 2, kWhite, false);
    // The last three arguments are the colour, here red. Texturing stays off until endDrawLine, so
    // pictures must not be drawn in between.
    m_pGraphics->prepareDrawLine(1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    m_pGraphics->drawLine(10, 50, 60, 50);
    m_pGraphics->drawSquare(100, 100, 5, 3, 0);
    m_pGraphics->endDrawLine();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // Pictures draw as themselves again afterwards.
    m_pGraphics->drawImage(pImage.get(), 200, 200);
    const auto shot = screen();
    int nRedOnLine = 0;
    // A line at y = 50 runs along the border between pixel rows 49 and 50, so red in either row
    // counts.
    for (int x = 10; x < 60; ++x)
        nRedOnLine += pixel(shot, x, 50).r == 255 || pixel(shot, x, 49).r == 255;
    // Of 50 pixels, 2 may be missing, which leaves room for how the line's ends are rasterised.
    EXPECT_GE(nRedOnLine, 48);
    EXPECT_RGB_NEAR(pixel(shot, 35, 45), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 100, 100), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 104, 102), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 105, 102), 0, 0, 0, 0);
    // White shows that the red line colour no longer affects pictures.
    EXPECT_RGB_NEAR(pixel(shot, 200, 200), 255, 255, 255, 0);
}

TEST_F(RenderTest, ViewRectangleZoomsTheWorld)
{
    auto pImage = solid(4, 4, kRed, false);
    // Twice the screen: a 4 x 4 picture at world (100, 100) covers screen (50, 50) to (52, 52).
    m_pGraphics->setViewRect(0, 0, 960, 640);
    // The view applies to draws made after it is set; this quad keeps its place when the view
    // changes below.
    m_pGraphics->drawImage(pImage.get(), 100, 100);
    // A view moved right by 40 shows world x 440 at screen x 400.
    m_pGraphics->setViewRect(40, 0, 480, 320);
    m_pGraphics->drawImage(pImage.get(), 440, 10);
    const auto shot = screen();
    EXPECT_TRUE(blockIn(shot, &Rgba::r, 50, 50, 51, 51));
    EXPECT_EQ(pixel(shot, 400, 10).r, 255);
    EXPECT_EQ(pixel(shot, 399, 10).r, 0);
}

TEST_F(RenderTest, ViewAndScreenArithmetic)
{
    struct Case {
        BXRect rect;
        // The scaled pair is the position times view size / screen size; the world pair adds the
        // view's origin. In the last case 720 / 480 = 1.5, so 7 becomes 10.5, cut to 10, and then
        // 110 with the origin of 100.
        int x, y, nScaledX, nScaledY, nWorldX, nWorldY;
    };
    for (const Case& c : {Case{BXRect(0, 0, 480, 320), 17, 33, 17, 33, 17, 33},
                          Case{BXRect(0, 0, 960, 640), 17, 33, 34, 66, 34, 66},
                          Case{BXRect(100, 50, 720, 480), 7, 3, 10, 4, 110, 54}}) {
        int x = c.x, y = c.y;
        m_pGraphics->scaleViewToScr(x, y, c.rect);
        EXPECT_EQ(x, c.nScaledX);
        EXPECT_EQ(y, c.nScaledY);
        // Both functions write their result into x and y, so the inputs must be restored before
        // the second call.
        x = c.x, y = c.y;
        m_pGraphics->adjustScrPosToView(x, y, c.rect);
        EXPECT_EQ(x, c.nWorldX);
        EXPECT_EQ(y, c.nWorldY);
    }
    m_pGraphics->setViewRect(100, 100, 200, 100);
    EXPECT_TRUE(m_pGraphics->isVisible(100, 100, 0));
    // The view spans x 100 to 300 and y 100 to 200. The form with a radius counts its far edges as
    // visible.
    EXPECT_TRUE(m_pGraphics->isVisible(300, 200, 0));
    EXPECT_FALSE(m_pGraphics->isVisible(301, 200, 0));
    EXPECT_TRUE(m_pGraphics->isVisible(305, 195, 5));
    EXPECT_TRUE(m_pGraphics->isVisible(90, 90, 11, 11));
    // The form with a width and height needs real overlap: 90 + 10 only touches the edge at 100,
    // while 90 + 11 above reaches inside.
    EXPECT_FALSE(m_pGraphics->isVisible(90, 90, 10, 10));
    EXPECT_FALSE(m_pGraphics->isVisible(300, 150, 5, 5));
}

TEST_F(RenderTest, MissingPicturesDrawNothing)
{
    ::testing::internal::CaptureStderr();
    m_pGraphics->drawImage(nullptr, 0, 0);
    m_pGraphics->drawImageCenter(nullptr, 10, 10, 0);
    GLImage unloaded("no-such-picture.png", 0, 0, BXImage::PF_AUTO);
    // This image object exists but its file does not, so the renderer has to check for a missing
    // texture as well as a null pointer.
    m_pGraphics->drawImage(&unloaded, 0, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Image is Null"), std::string::npos);
    EXPECT_EQ(m_pGraphics->getDrawCallCount(), 0);
    EXPECT_RGB_NEAR(pixel(1, 1), 0, 0, 0, 0);
}

TEST_F(RenderTest, ClearScreenTakesWholeComponents)
{
    // Components above 1 saturate: 5 gives the same full blue as 1.
    m_pGraphics->clearScreen(1, 0, 5);
    EXPECT_RGB_NEAR(pixel(240, 160), 255, 0, 255, 0);
}

} // namespace
