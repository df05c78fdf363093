// Draws a demonstration screen a person can open and read: pictures, their transforms and a
// line of each font, written to render-demo.png in the build folder.
#include "RenderFixture.h"

#include "BXFont.h"

#include <filesystem>

namespace {

// Composes one screen from three generated pictures and three fonts, then saves it as a PNG. The
// convert program makes the picture files first, the graphics object loads them and the fonts, and
// the drawing calls run from the background upwards. Most of the result is for a person to judge;
// the test itself checks only that the file was written with some substance and that the screen
// has its width and one known colour in place.
class DemoTest : public RenderTest {};

TEST_F(DemoTest, WritesRenderDemoPng)
{
    // The dark square, from 4,4 to 14,14, breaks the sun's symmetry, so turns show; the last check
    // reads its colour.
    run("convert -size 48x48 radial-gradient:'#ffe080'-'#a02010' -fill '#203060' -draw 'rectangle 4,4 14,14' "
        + pictureDir() + "/demo-sun.png");
    run("convert -size 64x32 xc:none -fill '#30a040' -draw 'polygon 0,31 32,0 63,31' " + pictureDir()
        + "/demo-hill.png");
    run("convert -size 32x32 pattern:checkerboard " + pictureDir() + "/demo-check.png");
    // createImage returns plain pointers; the unique_ptrs own the images until the test ends.
    std::unique_ptr<BXImage> pSun(m_pGraphics->createImage("demo-sun.png", 0, 0, BXImage::PF_AUTO));
    std::unique_ptr<BXImage> pHill(m_pGraphics->createImage("demo-hill.png", 0, 0, BXImage::PF_AUTO));
    std::unique_ptr<BXImage> pCheck(m_pGraphics->createImage("demo-check.png", 160, 48, BXImage::PF_RGB565));
    // Stops here if a picture failed to load, before the calls below use all three.
    ASSERT_TRUE(pSun && pHill && pCheck);
    m_pGraphics->loadFonts();

    m_pGraphics->clearScreen(0, 0, 0);
    // glClear fills with the colour set last, so this blue-grey becomes the ground for everything
    // drawn after it.
    glClearColor(0.16f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_pGraphics->drawImage(pCheck.get(), 310, 10);
    m_pGraphics->drawImage(pSun.get(), 10, 10);
    m_pGraphics->drawImageMirror(pHill.get(), 70, 26);
    m_pGraphics->drawImageCenter(pSun.get(), 150, 34, 30);
    m_pGraphics->drawImageCenterAlpha(pSun.get(), 210, 34, 0, 0, 48, 48, -15, 120);
    m_pGraphics->drawImageBlend(pSun.get(), 240, 10, 48, 48, 0, 0, 48, 48, 0x00FF8040, 0);
    m_pGraphics->drawShadowCenter(pHill.get(), 60, 95, 64, 32, 0, 0, 64, 32, 0, nullptr);
    m_pGraphics->drawSpecial(pSun.get(), 100, 70, 48, 48, 0, 0, 48, 48, 200);
    // The colour and width given here are for the line drawn before endDrawLine.
    m_pGraphics->prepareDrawLine(2.0f, 1.0f, 0.9f, 0.3f);
    m_pGraphics->drawLine(10, 125, 470, 125);
    m_pGraphics->endDrawLine();

    BXFont* pComic = m_pGraphics->getFont("ComicSansMS9");
    BXFont* pErin = m_pGraphics->getFont("ErinGoBragh19");
    BXFont* pBook = m_pGraphics->getFont("BookAntiqua19");
    m_pGraphics->drawText(240, 135, "Ravelmoor", 0, pErin, BXGraphics::ALIGN_CENTER);
    m_pGraphics->drawText(20, 165, "ComicSansMS9: The quick brown fox jumps over the lazy dog. 0123456789 !?",
                          0x00FFFFFF, pComic, BXGraphics::ALIGN_LEFT);
    m_pGraphics->drawText(20, 185, "ErinGoBragh19: Defend the realm!", 0, pErin, BXGraphics::ALIGN_LEFT);
    m_pGraphics->drawText(20, 210, "BookAntiqua19: Gold 1250, wave 7 of 12.", 0, pBook, BXGraphics::ALIGN_LEFT);
    BXVector lines;
    pComic->splitText("Wrapped text: a tower-defence tale of guilds and heroes,|told one line at a time.", lines, 300);
    for (int i = 0; i < lines.size(); ++i)
        m_pGraphics->drawText(20, 240 + i * pComic->getLineHeight(), lines.at<char>(i), 0x0080FFFF, pComic,
                              BXGraphics::ALIGN_LEFT);
    // Freed after the loop, because the drawing calls read the texts held in lines, and by the
    // font that split them.
    pComic->freeSplitText(lines);
    m_pGraphics->drawTextFormat(460, 295, "Score %d", 98765, 0x00FFFFFF, pComic, BXGraphics::ALIGN_RIGHT);

    const std::string path = std::string(RAVELMOOR_BINARY_DIR) + "/render-demo.png";
    std::string error;
    ASSERT_TRUE(s_pSurface->writeScreenshot(path, &error)) << error;
    // The size sets a floor that an empty or barely started file wouldn't reach.
    EXPECT_GT(std::filesystem::file_size(path), 2000u);
    // The picture is landscape and the sun's dark square sits at its top-left.
    const auto shot = screen();
    EXPECT_EQ(shot.nWidth, 480);
    // The sun was drawn at 10,10, so screen point 18,18 is its own 8,8, well inside the square of
    // colour #203060. The tolerance of 8 leaves room for small differences in rendering.
    EXPECT_RGB_NEAR(pixel(shot, 18, 18), 0x20, 0x30, 0x60, 8);
}

} // namespace
