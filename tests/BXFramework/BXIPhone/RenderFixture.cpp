// The shared headless context of the render tests.
#include "RenderFixture.h"

#include "GLBundle.h"
#include "GLTextureSize.h"
#include "HeadlessRenderer.h"

#include <cstdlib>
#include <filesystem>

// One surface serves all suites of the process and lives until it exits.
std::unique_ptr<platform::gl::Surface> RenderTest::s_pSurface;

const std::string& RenderTest::pictureDir()
{
    // The folder is made on the first call only; later calls return the same string, so the
    // reference stays valid.
    static const std::string dir = [] {
        std::string d = std::string(RAVELMOOR_BINARY_DIR) + "/tests/bxiphone-pictures";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// A failed ASSERT leaves only this function. The calling test records the failure but runs on.
void RenderTest::run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

void RenderTest::SetUpTestSuite()
{
    // GoogleTest calls this once for each suite built on the fixture; after the first, the surface
    // and the search folder are already in place.
    if (s_pSurface)
        return;
    headless::openScreen(s_pSurface);
    // The font pictures come from the default folders: the build's generated bundle.
    GLBundle::addDirectory(pictureDir());
}

// Releases nothing, so the next suite finds the surface still open.
void RenderTest::TearDownTestSuite() {}

void RenderTest::SetUp() { headless::startLandscapeRenderer(s_pSurface.get(), m_pGraphics); }

void RenderTest::TearDown()
{
    // The renderer goes before the check, so GL errors from its own clean-up count against this
    // test too. Reading the error also clears it for the next test.
    m_pGraphics.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

Rgba RenderTest::pixel(const platform::gl::Picture& picture, int x, int y) const
{
    const uint8_t* p = picture.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult blockIn(const platform::gl::Picture& picture, int Rgba::*channel, int nLeft, int nTop,
                                   int nRight, int nBottom)
{
    struct Probe {
        int x, y, nValue;
    };
    std::string wrong;
    // For a block from (10, 20) to (19, 29) the zeros are looked for at (9, 20), (10, 19), (20,
    // 29) and (19, 30). The block therefore needs a pixel of margin on every side. All misses are
    // gathered into one message.
    for (const Probe& p : {Probe{nLeft, nTop, 255}, Probe{nRight, nBottom, 255}, Probe{nLeft - 1, nTop, 0},
                           Probe{nLeft, nTop - 1, 0}, Probe{nRight + 1, nBottom, 0}, Probe{nRight, nBottom + 1, 0}}) {
        const uint8_t* pPixel = picture.at(p.x, p.y);
        const Rgba actual{pPixel[0], pPixel[1], pPixel[2], pPixel[3]};
        if (actual.*channel != p.nValue)
            wrong += "pixel (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") holds " +
                     std::to_string(actual.*channel) + ", not " + std::to_string(p.nValue) + "; ";
    }
    if (!wrong.empty())
        return ::testing::AssertionFailure() << wrong;
    return ::testing::AssertionSuccess();
}

std::unique_ptr<GLImage> RenderTest::image(int nWidth, int nHeight, const std::vector<Rgba>& texels, bool bHasAlpha)
{
    const int nTexWidth = GLTextureSize::powerOfTwo(nWidth);
    const int nTexHeight = GLTextureSize::powerOfTwo(nHeight);
    // Starts as transparent black, which is what the padding right of and below the picture keeps.
    std::vector<uint8_t> buffer(static_cast<size_t>(nTexWidth) * nTexHeight * 4, 0);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            // Source rows are nWidth long and target rows nTexWidth. The index is unchecked, so
            // texels must hold nWidth x nHeight entries.
            const Rgba& t = texels[static_cast<size_t>(y) * nWidth + x];
            uint8_t* p = &buffer[(static_cast<size_t>(y) * nTexWidth + x) * 4];
            // Adding 127 rounds to nearest: 101 at alpha 128 gives 13055 / 255 = 51, where plain
            // division would give 50.
            p[0] = static_cast<uint8_t>((t.r * t.a + 127) / 255);
            p[1] = static_cast<uint8_t>((t.g * t.a + 127) / 255);
            p[2] = static_cast<uint8_t>((t.b * t.a + 127) / 255);
            p[3] = static_cast<uint8_t>(t.a);
        }
    auto pImage = std::make_unique<GLImage>();
    EXPECT_TRUE(pImage->init(nWidth, nHeight, bHasAlpha, BXImage::PF_RGBA8888, buffer.data()));
    return pImage;
}

std::unique_ptr<GLImage> RenderTest::solid(int nWidth, int nHeight, Rgba colour, bool bHasAlpha)
{
    return image(nWidth, nHeight, std::vector<Rgba>(static_cast<size_t>(nWidth) * nHeight, colour), bHasAlpha);
}
