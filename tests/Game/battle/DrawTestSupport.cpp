// The headless screen and the sprite sheets of the battle drawing tests.
#include "DrawTestSupport.h"

#include "GLTextureSize.h"
#include "HeadlessRenderer.h"

#include <cstdlib>

namespace battletest {

// Shared by the tests: SetUpTestSuite passes it to openScreen, each SetUp lends its raw pointer to
// the renderer, and capture reads it back.
std::unique_ptr<platform::gl::Surface> DrawTest::s_pSurface;

// m_Texels is sized from the two adjusted sides, not the arguments, so m_nWidth and m_nHeight must
// stay declared before it.
SpriteSheet::SpriteSheet(int nWidth, int nHeight)
    : m_nWidth(GLTextureSize::powerOfTwo(nWidth))
    , m_nHeight(GLTextureSize::powerOfTwo(nHeight))
    , m_Texels(static_cast<size_t>(m_nWidth) * m_nHeight * 4, 0)
{
}

SpriteSheet& SpriteSheet::fill(const BXRect& rect, Colour colour)
{
    // Right and bottom edges are exclusive and clipped to the sheet; the left and top are not, so
    // rect must not start below 0.
    for (int y = rect.m_nY; y < rect.m_nY + rect.m_nHeight && y < m_nHeight; ++y)
        for (int x = rect.m_nX; x < rect.m_nX + rect.m_nWidth && x < m_nWidth; ++x) {
            // Rows are packed without padding: on a sheet 64 wide, texel (3, 2) starts at byte (2
            // * 64 + 3) * 4 = 524.
            uint8_t* p = &m_Texels[(static_cast<size_t>(y) * m_nWidth + x) * 4];
            p[0] = static_cast<uint8_t>(colour.r);
            p[1] = static_cast<uint8_t>(colour.g);
            p[2] = static_cast<uint8_t>(colour.b);
            p[3] = 255;
        }
    return *this;
}

std::unique_ptr<GLImage> SpriteSheet::make() const
{
    auto pImage = std::make_unique<GLImage>();
    // A failed init marks the test as failed but does not stop it; the image is still returned.
    EXPECT_TRUE(pImage->init(m_nWidth, m_nHeight, true, BXImage::PF_RGBA8888, m_Texels.data()));
    return pImage;
}

void DrawTest::SetUpTestSuite()
{
    headless::openScreen(s_pSurface);
}

void DrawTest::SetUp() { headless::startLandscapeRenderer(s_pSurface.get(), m_pGraphics); }

void DrawTest::TearDown()
{
    m_pGraphics.reset();
}

void DrawTest::capture()
{
    // Waits for the draws issued so far to complete, so the copy includes them; anything drawn
    // later needs another capture before at or is can see it.
    glFinish();
    m_Screen = s_pSurface->readScreen();
}

Colour DrawTest::at(int x, int y) const
{
    const uint8_t* p = m_Screen.at(x, y);
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult DrawTest::is(int x, int y, Colour colour) const
{
    const Colour c = at(x, y);
    // Both ends count: an expected 128 accepts 104 to 152. The channels are ints, so the
    // difference can go negative without wrapping.
    auto near = [](int a, int e) { return std::abs(a - e) <= 24; };
    if (near(c.r, colour.r) && near(c.g, colour.g) && near(c.b, colour.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << c.r << ", " << c.g << ", " << c.b
                                         << "), not (" << colour.r << ", " << colour.g << ", " << colour.b << ")";
}

} // namespace battletest
