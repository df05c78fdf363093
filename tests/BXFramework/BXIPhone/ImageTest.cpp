// Images from picture files and PVR textures: sizes, formats chosen and converted, repeats,
// loading and unloading, and bad files failing cleanly.
#include "RenderFixture.h"

#include "BXSystem.h"
#include "GLBundle.h"
#include "GLTexelCache.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace {

// Makes small picture files, loads them as GLImage objects and checks the recorded size and
// format, then draws them and compares screen pixels with values worked out by hand. PNG files
// come from the convert command and PVR files from writePvr, both written to pictureDir, where the
// loader finds them by bare name. Two tests change where a picture comes from: one installs a
// texel cache that loads consult, the other creates a MemoryBundleSystem that answers file reads
// from memory. Loads meant to fail run with stderr captured, since a failed load reports there.
class ImageTest : public RenderTest {};

// Whether the image holds an nWidth x nHeight picture in an nTexWidth x nTexHeight texture.
::testing::AssertionResult sizedAs(const GLImage& image, int nWidth, int nHeight, unsigned nTexWidth, unsigned nTexHeight)
{
    if (image.getWidth() == nWidth && image.getHeight() == nHeight && image.getTexWidth() == nTexWidth &&
        image.getTexHeight() == nTexHeight)
        return ::testing::AssertionSuccess();
    // The message gives the actual and the expected sizes together, so one failure shows which of
    // the four numbers differs.
    return ::testing::AssertionFailure() << "a " << image.getWidth() << " x " << image.getHeight() << " picture in a "
                                         << image.getTexWidth() << " x " << image.getTexHeight() << " texture, not "
                                         << nWidth << " x " << nHeight << " in " << nTexWidth << " x " << nTexHeight;
}

TEST_F(ImageTest, LoaderKindComesFromTheTextAfterTheFirstDot)
{
    struct Case {
        const char* pName;
        int nKind;
    };
    // The text after the first dot must be exactly "pvr". In "map.d1.pvr" it is "d1.pvr", in
    // "map_d1.PVR" the case differs, and "pvr" has no dot, so all three go to the picture loader.
    for (const Case& c : {Case{"map_d1.pvr", GLImage::LOADER_PVR}, Case{"map.d1.pvr", GLImage::LOADER_PICTURE},
                          Case{"map_d1.PVR", GLImage::LOADER_PICTURE}, Case{"map_d1.png", GLImage::LOADER_PICTURE},
                          Case{"pvr", GLImage::LOADER_PICTURE}})
        EXPECT_EQ(GLImage::loaderKindOf(c.pName), c.nKind) << c.pName;
}

TEST_F(ImageTest, A100By50PictureGetsA128By64Texture)
{
    run("convert -size 100x50 xc:'#204080' " + pictureDir() + "/wide.png");
    GLImage image("wide.png", 0, 0, BXImage::PF_AUTO);
    ASSERT_TRUE(image.load());
    EXPECT_TRUE(sizedAs(image, 100, 50, 128, 64));
    EXPECT_EQ(image.getTexWidthBits(), 7);
    EXPECT_EQ(image.getTexHeightBits(), 6);
    // The picture fills only part of the power-of-two texture: 100 / 128 and 50 / 64 are both
    // 0.78125.
    EXPECT_FLOAT_EQ(image.getMaxU(), 0.78125f);
    EXPECT_FLOAT_EQ(image.getMaxV(), 0.78125f);
    // Opaque, automatic: RGB 565 without blending.
    EXPECT_EQ(image.getPixelFormat(), BXImage::PF_RGB565);
    EXPECT_FALSE(image.hasAlpha());
    m_pGraphics->drawImage(&image, 0, 0);
    // 565 keeps 5 bits of red and blue, 6 of green; the driver widens them back by repeating
    // their top bits: 0x20 -> 4 -> 33, 0x40 -> 16 -> 65, 0x80 -> 16 -> 132.
    EXPECT_RGB_NEAR(pixel(50, 25), 33, 65, 132, 0);
    // Column 100 is the first past the picture. It stays black because the texture's padding up to
    // 128 is not drawn.
    EXPECT_RGB_NEAR(pixel(100, 25), 0, 0, 0, 0);
}

TEST_F(ImageTest, OnePixelPictureGetsAOneTexelTexture)
{
    run("convert -size 1x1 xc:white " + pictureDir() + "/dot.png");
    GLImage image("dot.png", 0, 0, BXImage::PF_AUTO);
    ASSERT_TRUE(image.load());
    // 1 is already a power of two (2 to the 0), so the size is not rounded up to 2.
    EXPECT_EQ(image.getTexWidth(), 1u);
    EXPECT_EQ(image.getTexHeightBits(), 0);
    m_pGraphics->drawImage(&image, 7, 7);
    EXPECT_RGB_NEAR(pixel(7, 7), 255, 255, 255, 0);
}

TEST_F(ImageTest, TransparentPicturesBecomeBlendedRgba8888)
{
    run("convert -size 4x4 xc:'rgba(255,0,0,0.5)' " + pictureDir() + "/halfred.png");
    GLImage image("halfred.png", 0, 0, BXImage::PF_AUTO);
    ASSERT_TRUE(image.load());
    EXPECT_EQ(image.getPixelFormat(), BXImage::PF_RGBA8888);
    EXPECT_TRUE(image.hasAlpha());
    m_pGraphics->clearScreen(0, 0, 1);
    m_pGraphics->drawImage(&image, 0, 0);
    // Half red over blue leaves half of each. The tolerance allows for 0.5 being stored as 127 or
    // 128.
    EXPECT_RGB_NEAR(pixel(1, 1), 128, 0, 127, 2);
}

TEST_F(ImageTest, SixteenBitFormatsQuantiseAsTheyPack)
{
    run("convert -size 4x4 xc:'rgb(132,66,33)' " + pictureDir() + "/brown.png");
    struct Case {
        BXImage::PixelFormat format;
        int r, g, b;
    };
    // 565: 132 -> 16 -> 132, 66 -> 16 -> 65, 33 -> 4 -> 33 (bit replication on expansion).
    // 4444: 8 -> 136, 4 -> 68, 2 -> 34. 5551: 16 -> 132, 8 -> 66, 4 -> 33.
    int x = 0;
    for (const Case& c : {Case{BXImage::PF_RGB565, 132, 65, 33}, Case{BXImage::PF_RGBA4444, 136, 68, 34},
                          Case{BXImage::PF_RGBA5551, 132, 66, 33}, Case{BXImage::PF_RGBA8888, 132, 66, 33}}) {
        GLImage image("brown.png", 0, 0, c.format);
        ASSERT_TRUE(image.load());
        // An explicit format is kept even for an opaque picture, for which PF_AUTO would choose
        // RGB 565.
        EXPECT_EQ(image.getPixelFormat(), c.format);
        m_pGraphics->drawImage(&image, x, 0);
        EXPECT_RGB_NEAR(pixel(x + 1, 1), c.r, c.g, c.b, 1) << c.format;
        x += 10;
    }
}

TEST_F(ImageTest, AlphaOnlyTexturesTakeTheLineColour)
{
    run("convert -size 4x4 xc:'rgba(0,0,0,1)' " + pictureDir() + "/mask.png");
    GLImage image("mask.png", 0, 0, BXImage::PF_A8);
    ASSERT_TRUE(image.load());
    EXPECT_EQ(image.getPixelFormat(), BXImage::PF_A8);
    m_pGraphics->drawImage(&image, 0, 0);
    // The picture itself is black, so the white cannot come from its colour: only its alpha is
    // used.
    EXPECT_RGB_NEAR(pixel(1, 1), 255, 255, 255, 0);
}

TEST_F(ImageTest, RequestedSizeRepeatsThePicture)
{
    // 32 x 32, top-left texel red, asked for at 96 x 40.
    run("convert -size 32x32 xc:white -fill red -draw 'point 0,0' " + pictureDir() + "/tile.png");
    GLImage image("tile.png", 96, 40, BXImage::PF_RGBA8888);
    ASSERT_TRUE(image.load());
    EXPECT_TRUE(sizedAs(image, 96, 40, 128, 64));
    m_pGraphics->drawImage(&image, 0, 0);
    const auto shot = screen();
    // The repeats line up with the bottom edge. 40 rows hold one whole tile in rows 8 to 39 and
    // the tile's last 8 rows above it, so the red top-left texel lands in row 8, not row 0.
    // Across, the tile starts again every 32 columns.
    for (int x : {0, 32, 64})
        EXPECT_RGB_NEAR(pixel(shot, x, 8), 255, 0, 0, 0) << x;
    EXPECT_RGB_NEAR(pixel(shot, 1, 8), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(shot, 0, 0), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(shot, 96, 8), 0, 0, 0, 0);
}

// With a texel cache installed, a picture asked for again comes from the cache and draws exactly
// as the first; another size, another format or a file whose bytes changed is made afresh, and a
// picture that cannot be decoded is never kept.
TEST_F(ImageTest, ATexelCacheGivesBackWhatThePictureMadeAndNoticesAChangedFile)
{
    // The installed cache is shared by all loads, so it must not stay in place for the tests that
    // follow.
    struct Uninstall {
        ~Uninstall() { GLTexelCache::install(nullptr); }
    } uninstall;
    GLTexelCache cache;
    GLTexelCache::install(&cache);
    run("convert -size 32x32 xc:white -fill red -draw 'point 0,0' -alpha set -channel A -evaluate set 50% +channel " +
        pictureDir() + "/kept.png");
    // The image lives only as long as the call, so drawing the same name again has to load it
    // again. Returning all the pixels lets two loads be compared exactly. The half-transparent
    // picture also shows that a cached load still reports its alpha.
    auto drawn = [&](const char* pName, int nWidth, int nHeight, BXImage::PixelFormat format) {
        GLImage image(pName, nWidth, nHeight, format);
        EXPECT_TRUE(image.load()) << pName;
        EXPECT_EQ(image.getWidth(), nWidth != 0 ? nWidth : 32);
        EXPECT_TRUE(image.hasAlpha());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        m_pGraphics->drawImage(&image, 0, 0);
        return screen().pixels;
    };
    const auto first = drawn("kept.png", 96, 40, BXImage::PF_AUTO);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(drawn("kept.png", 96, 40, BXImage::PF_AUTO), first);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.hits(), 1u) << "the second load came from the cache";
    // Taking the cache out forces a real decode to compare with. The cache object keeps its entry
    // and goes back in afterwards.
    GLTexelCache::install(nullptr);
    EXPECT_EQ(drawn("kept.png", 96, 40, BXImage::PF_AUTO), first) << "the same as decoded without a cache";
    GLTexelCache::install(&cache);

    // Size and format are both part of what identifies an entry, so these two loads add one each:
    // 1 + 2 = 3.
    drawn("kept.png", 0, 0, BXImage::PF_AUTO);
    drawn("kept.png", 96, 40, BXImage::PF_RGBA4444);
    EXPECT_EQ(cache.size(), 3u);

    run("convert -size 32x32 xc:blue -alpha set -channel A -evaluate set 50% +channel " + pictureDir() + "/kept.png");
    drawn("kept.png", 96, 40, BXImage::PF_AUTO);
    // The new bytes make a fourth entry under the old name, and the hit count stays at 1. A stale
    // entry would show red at (0, 8), where the first picture's red texel was drawn.
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_RGB_NEAR(pixel(0, 8), 0, 0, 128, 2) << "the changed file's picture";

    {
        // The inner scope closes the stream, so the text is on disk before the load reads it.
        std::ofstream text(pictureDir() + "/notapicture.png");
        text << "hello";
    }
    ::testing::internal::CaptureStderr();
    GLImage bad("notapicture.png", 0, 0, BXImage::PF_AUTO);
    EXPECT_FALSE(bad.load());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(cache.size(), 4u);
}

TEST_F(ImageTest, LoadUnloadAndRenameKeepTheRecord)
{
    run("convert -size 8x8 xc:red " + pictureDir() + "/page1.png");
    run("convert -size 16x8 xc:blue " + pictureDir() + "/page2.png");
    GLImage image("page1.png", 0, 0, BXImage::PF_AUTO);
    EXPECT_FALSE(image.isLoaded());
    ASSERT_TRUE(image.load());
    const GLuint nFirst = image.getTexture();
    EXPECT_TRUE(glIsTexture(nFirst));
    // Same name in other letters: nothing happens.
    image.setFilename("PAGE1.PNG");
    EXPECT_EQ(image.getTexture(), nFirst);
    // The first spelling stays, since a name that differs only in case is not taken over.
    EXPECT_STREQ(image.getFilename().getText(), "page1.png");
    // A new name on a loaded image loads the new picture at once.
    image.setFilename("page2.png");
    EXPECT_TRUE(image.isLoaded());
    // The two pictures differ in width, 8 and 16, so the width tells which one was loaded.
    EXPECT_EQ(image.getWidth(), 16);
    image.unload();
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(image.getTexture(), 0u);
    // Unloading gives up the texture but keeps the measured size, so layout can still use it.
    EXPECT_EQ(image.getWidth(), 16);
    // A new name on an unloaded image is only recorded.
    image.setFilename("page1.png");
    EXPECT_FALSE(image.isLoaded());
    ASSERT_TRUE(image.load());
    EXPECT_EQ(image.getWidth(), 8);
}

TEST_F(ImageTest, BadPicturesFailCleanly)
{
    run("convert -size 40x40 gradient:red-blue " + pictureDir() + "/good.png");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GLBundle::readFile("good.png", bytes));
    {
        // Half of a good file still starts with a valid PNG signature, so this fails later in
        // decoding than the plain text does. Closing the scope flushes both files before they are
        // read.
        std::ofstream cut(pictureDir() + "/truncated.png", std::ios::binary);
        cut.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
        std::ofstream text(pictureDir() + "/notapicture.png");
        text << "hello";
    }
    for (const char* pName : {"missing.png", "truncated.png", "notapicture.png", "missing.pvr"}) {
        ::testing::internal::CaptureStderr();
        GLImage image(pName, 0, 0, BXImage::PF_AUTO);
        EXPECT_FALSE(image.load()) << pName;
        EXPECT_FALSE(image.isLoaded());
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Image is Null"), std::string::npos) << pName;
        ::testing::internal::CaptureStderr();
        // Unlike the constructor, which leaves an unloaded object behind, createImage gives null
        // for a bad picture.
        EXPECT_EQ(m_pGraphics->createImage(pName, 0, 0, BXImage::PF_AUTO), nullptr) << pName;
        ::testing::internal::GetCapturedStderr();
    }
}

void writePvr(const std::string& path, uint32_t nWidth, uint32_t nHeight, uint32_t nFlags, uint32_t nBitCount,
              const uint32_t masks[4], const std::vector<uint8_t>& data)
{
    // The header is 13 words of 4 bytes, which is the 52 in the first. Height comes before width,
    // and the data size is taken from the bytes really passed, so a test can claim a picture size
    // that the data does not match.
    const uint32_t fields[13] = {52, nHeight, nWidth, 0, nFlags, static_cast<uint32_t>(data.size()), nBitCount,
                                 masks[0], masks[1], masks[2], masks[3], 0x21525650, 1};
    std::ofstream file(path, std::ios::binary);
    // Each word is written low byte first, whatever the host's byte order: 52 becomes 0x34, 0, 0,
    // 0.
    for (uint32_t f : fields)
        for (int i = 0; i < 4; ++i)
            file.put(static_cast<char>(f >> (8 * i)));
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

TEST_F(ImageTest, PvrTexturesLoadAndDraw)
{
    // 16-bit 4444: a 6 x 3 picture in an 8 x 4 texture, all opaque green.
    const uint32_t masks4444[4] = {0xF000, 0x0F00, 0x00F0, 0x000F};
    std::vector<uint8_t> texels;
    for (int i = 0; i < 8 * 4; ++i)
        texels.insert(texels.end(), {0x0F, 0x0F}); // 0x0F0F little-endian: green 15, alpha 15
    // The header gives the picture's size, 6 x 3, while the data holds the whole 8 x 4 texture: 32
    // texels of 2 bytes, 64 bytes.
    writePvr(pictureDir() + "/green.pvr", 6, 3, 0x8000, 16, masks4444, texels);
    GLImage image("green.pvr", 0, 0, BXImage::PF_AUTO);
    ASSERT_TRUE(image.load());
    EXPECT_EQ(image.getWidth(), 6);
    EXPECT_EQ(image.getTexWidth(), 8u);
    EXPECT_TRUE(image.hasAlpha());
    m_pGraphics->drawImage(&image, 0, 0);

    // PVRTC 4 bpp, 8 x 8, every texel colour B (opaque blue), decoded where the driver cannot.
    const uint32_t none[4] = {0, 0, 0, 0};
    // 8 x 8 texels at 4 bits are 32 bytes, so four blocks of 8. In each, the first word's set bits
    // pick colour B for every texel, and the second holds that colour in its upper half: 0x8000
    // marks it opaque and 31 is full blue.
    std::vector<uint8_t> blocks;
    for (int b = 0; b < 4; ++b)
        for (uint32_t word : {0xFFFFFFFFu, (0x8000u | 31u) << 16})
            for (int i = 0; i < 4; ++i)
                blocks.push_back(static_cast<uint8_t>(word >> (8 * i)));
    writePvr(pictureDir() + "/blue.pvr", 8, 8, 0, 4, none, blocks);
    GLImage compressed("blue.pvr", 0, 0, BXImage::PF_AUTO);
    ASSERT_TRUE(compressed.load());
    EXPECT_FALSE(compressed.hasAlpha());
    m_pGraphics->drawImage(&compressed, 20, 0);

    const auto shot = screen();
    EXPECT_RGB_NEAR(pixel(shot, 5, 2), 0, 255, 0, 0);
    // The texel at column 6 is green in the file too, but it lies outside the 6-wide picture and
    // must not show.
    EXPECT_RGB_NEAR(pixel(shot, 6, 2), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(shot, 27, 7), 0, 0, 255, 0);
}

TEST_F(ImageTest, LyingPvrHeadersAreRefused)
{
    const uint32_t none[4] = {0, 0, 0, 0};
    // Claims 64 x 64 but carries the blocks of 8 x 8.
    writePvr(pictureDir() + "/liar.pvr", 64, 64, 0, 4, none, std::vector<uint8_t>(32, 0));
    ::testing::internal::CaptureStderr();
    GLImage image("liar.pvr", 0, 0, BXImage::PF_AUTO);
    // 64 x 64 at 4 bits needs 2048 bytes and the file carries 32, so decoding by the header would
    // read far past the data.
    EXPECT_FALSE(image.load());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Image is Null"), std::string::npos);
    EXPECT_EQ(image.getTexture(), 0u);
}

TEST_F(ImageTest, PixelImagesUploadNarrowRowsTightly)
{
    // A 1 x 2 texture in 16 bits: rows of 2 bytes must not be read with 4-byte alignment.
    const uint16_t texels[2] = {0xF800, 0x001F};
    auto pImage = std::unique_ptr<BXImage>(m_pGraphics->createImage(1, 2, false, BXImage::PF_RGB565, texels));
    ASSERT_TRUE(pImage);
    m_pGraphics->drawImage(pImage.get(), 5, 5);
    EXPECT_RGB_NEAR(pixel(5, 5), 255, 0, 0, 0);
    // With 4-byte alignment the second row would be looked for at byte 4, past the end of this
    // 4-byte array, instead of at byte 2. Blue here shows that the rows were read tightly.
    EXPECT_RGB_NEAR(pixel(5, 6), 0, 0, 255, 0);
}

// A system object whose bundle is a map of files in memory.
class MemoryBundleSystem : public BXSystem {
public:
    std::map<std::string, std::vector<uint8_t>> m_files;
    // Names are recorded in the order asked, including those that are not found.
    std::vector<std::string> m_asked;

    void log(const char*) override {}
    std::unique_ptr<uint8_t[]> readFile(const char* pFilename, int& nSize) override
    {
        m_asked.emplace_back(pFilename);
        nSize = 0;
        auto it = m_files.find(pFilename);
        if (it == m_files.end())
            return nullptr;
        // The caller gets its own copy, so the map entry stays intact for further reads. A missing
        // name returns null with size 0.
        nSize = static_cast<int>(it->second.size());
        auto pData = std::make_unique<uint8_t[]>(it->second.size());
        std::copy(it->second.begin(), it->second.end(), pData.get());
        return pData;
    }
    int rand(int) override { return 0; }
    int rand(int nLow, int) override { return nLow; }
    int randBit(int) override { return 0; }
    bool saveData(const char*, const uint8_t*, int, bool) override { return false; }
    std::unique_ptr<uint8_t[]> loadData(const char*, int& nSize, bool, bool& bFailed) override
    {
        // Reports nothing saved, which is not the same as a failed read: null data with bFailed
        // false.
        nSize = 0;
        bFailed = false;
        return nullptr;
    }
};

TEST_F(ImageTest, PicturesComeThroughTheSystemObjectWhenThereIsOne)
{
    run("convert -size 2x2 xc:lime " + pictureDir() + "/lime.png");
    std::vector<uint8_t> lime;
    ASSERT_TRUE(GLBundle::readFile("lime.png", lime));
    // Creating the object is enough to redirect picture loading; it is not passed to the image.
    // The PNG bytes were read from disk before this point.
    MemoryBundleSystem system;
    system.m_files["only-in-memory.png"] = lime;
    GLImage image("only-in-memory.png", 0, 0, BXImage::PF_AUTO);
    ASSERT_TRUE(image.load());
    // One load asks for the file once, by exactly the name given to the image.
    EXPECT_EQ(system.m_asked, std::vector<std::string>{"only-in-memory.png"});
    // The bundle folders are not searched behind the system's back.
    ::testing::internal::CaptureStderr();
    GLImage onDisk("lime.png", 0, 0, BXImage::PF_AUTO);
    EXPECT_FALSE(onDisk.load());
    ::testing::internal::GetCapturedStderr();
}

} // namespace
