// PNG decoding of every colour type and bit depth against ImageMagick, and the texture
// buffers made from decoded pictures: premultiplication, repetition, 16-bit packings.
#include "GLPngDecoder.h"
#include "GLTextureBuffer.h"
#include "GLTextureSize.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the PNG decoder against ImageMagick and the texture helpers against values worked out by
// hand. A decoding case computes 16-bit samples, writes them as a PAM file, has the convert
// program turn that into a PNG of a chosen layout, and compares the decoder's pixels with
// convert's own raw dump of the same PNG. The refusal tests cut or damage such files in memory.
// The texture tests need no files: they build small pictures directly and look at single texels.
// Files pass between the steps through one working folder, and readAll brings them back as bytes.
std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The folder is made on the first call, when the static is initialised; later calls return the
// same string. Nothing here removes it, so the files of a failed case can still be looked at.
const std::string& workDir()
{
    static const std::string dir = [] {
        std::string d = std::string(RAVELMOOR_BINARY_DIR) + "/tests/bxiphone-decode";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// A 16-bit RGBA source picture in PAM form, which ImageMagick reads exactly.
void writePam(const std::string& path, int nWidth, int nHeight, const std::vector<uint16_t>& rgba)
{
    std::ofstream file(path, std::ios::binary);
    file << "P7\nWIDTH " << nWidth << "\nHEIGHT " << nHeight << "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (uint16_t v : rgba) {
        // PAM samples above 8 bits are stored high byte first, so the bytes are split by hand and
        // don't depend on the machine's byte order.
        file.put(static_cast<char>(v >> 8));
        file.put(static_cast<char>(v & 0xFF));
    }
}

// What a case's source picture holds.
enum class Content { BlackWhite, FourGreys, Greys, Colours, FewColours, GreyAlpha, ColourAlpha, BinaryAlpha };

// Fills the picture row by row with four 16-bit samples a pixel, computed from the position alone,
// so each run yields the same picture. Alpha stays at 65535 unless the content sets it.
std::vector<uint16_t> makeContent(Content content, int nWidth, int nHeight)
{
    std::vector<uint16_t> rgba;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const int n = y * nWidth + x;
            uint16_t r = 0, g = 0, b = 0, a = 65535;
            switch (content) {
            case Content::BlackWhite:
                // A checkerboard: (0,0) is black, (1,0) and (0,1) are white, so neighbours differ
                // along both axes.
                r = g = b = ((x + y) & 1) ? 65535 : 0;
                break;
            case Content::FourGreys:
                // 0x5555 is a third of 65535, so the four greys are 0, 0x5555, 0xAAAA and 0xFFFF.
                // These are exactly the levels that 2 bits can hold, and no rounding enters the
                // comparison.
                r = g = b = static_cast<uint16_t>((n % 4) * 0x5555);
                break;
            case Content::Greys:
                // The product wraps at 65536 and so spreads the greys over the whole range: pixel
                // 15 gives 61485, pixel 16 gives 65584 - 65536 = 48.
                r = g = b = static_cast<uint16_t>(n * 4099 % 65536);
                break;
            case Content::Colours:
                // Each channel has its own multiplier, so a decoder that swapped two channels
                // would show. The largest product for the 13 x 7 picture, 90 * 104729 = 9425610,
                // fits an int.
                r = static_cast<uint16_t>(n * 2741 % 65536);
                g = static_cast<uint16_t>(n * 7919 % 65536);
                b = static_cast<uint16_t>(n * 104729 % 65536);
                break;
            case Content::FewColours:
                // Red and green together take three combinations over n % 3 and blue takes two
                // over n % 5, which makes six colours: too many for a 2-bit palette, few enough
                // for a 4-bit one.
                r = (n % 3 == 0) ? 65535 : 0;
                g = (n % 3 == 1) ? 65535 : 0x8080;
                b = (n % 5 == 0) ? 65535 : 0;
                break;
            case Content::GreyAlpha:
                r = g = b = static_cast<uint16_t>(n * 4099 % 65536);
                a = static_cast<uint16_t>(n * 9001 % 65536);
                break;
            case Content::ColourAlpha:
                r = static_cast<uint16_t>(n * 2741 % 65536);
                g = static_cast<uint16_t>(n * 7919 % 65536);
                b = static_cast<uint16_t>(n * 104729 % 65536);
                a = static_cast<uint16_t>(n * 9001 % 65536);
                break;
            case Content::BinaryAlpha:
                r = (n % 2) ? 65535 : 0x4040;
                g = 0x2020;
                b = (n % 3) ? 0xC0C0 : 0;
                // Alpha is either 0 or full, with every fourth pixel clear, while the colours run
                // on beneath. A clear pixel therefore still has colour samples to compare.
                a = (n % 4 == 0) ? 0 : 65535;
                break;
            }
            rgba.insert(rgba.end(), {r, g, b, a});
        }
    return rgba;
}

// One PNG layout to decode. The name serves both as the test's suffix and as the stem of its
// files, so it must be unique and made of letters and digits.
struct PngCase {
    const char* pName;
    Content content;
    const char* pOptions;    // ImageMagick options that pick the PNG layout
    int nColourType;         // the layout the file must have: IHDR colour type and bit depth
    int nBitDepth;
    bool bHasAlpha;
    bool bHasColour;
};

class PngDecoding : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDecoding, MatchesImageMagickPixelForPixel)
{
    const PngCase& c = GetParam();
    const int nWidth = 13;
    const int nHeight = 7;
    const std::string base = workDir() + "/" + c.pName;
    writePam(base + ".pam", nWidth, nHeight, makeContent(c.content, nWidth, nHeight));
    const std::string make = std::string("convert ") + base + ".pam " + c.pOptions + " " + base + ".png";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    // The checks on this file make sure that convert really wrote the layout asked for; otherwise
    // the case could pass while testing another one.
    const std::vector<uint8_t> file = readAll(base + ".png");
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 for length, 4 for type, 13 of
    // data and 4 of checksum. With more than that present, the two reads below stay in bounds.
    ASSERT_GT(file.size(), 33u);
    // IHDR's data starts at offset 16, after the signature, length and type. Width takes 16 to 19,
    // height 20 to 23, bit depth is at 24 and colour type at 25.
    ASSERT_EQ(file[25], c.nColourType) << "ImageMagick wrote another colour type";
    ASSERT_EQ(file[24], c.nBitDepth) << "ImageMagick wrote another bit depth";

    // The oracle: ImageMagick's own reading of the same file, as 8-bit RGBA.
    const std::string dump = std::string("convert ") + base + ".png -depth 8 rgba:" + base + ".rgba";
    ASSERT_EQ(std::system(dump.c_str()), 0);
    const std::vector<uint8_t> expected = readAll(base + ".rgba");

    GLDecodedPicture picture;
    std::string error;
    ASSERT_TRUE(GLPngDecoder::decode(file.data(), file.size(), picture, &error)) << error;
    EXPECT_EQ(picture.m_nWidth, nWidth);
    EXPECT_EQ(picture.m_nHeight, nHeight);
    EXPECT_EQ(picture.m_bHasAlpha, c.bHasAlpha);
    EXPECT_EQ(picture.m_bHasColour, c.bHasColour);
    // Both sides hold four bytes a pixel even for grey layouts, 13 * 7 * 4 = 364. The assertion
    // stops the test on a mismatch, so the loop below can't run past the shorter one.
    ASSERT_EQ(picture.m_pixels.size(), expected.size());
    // 16-bit samples may round differently by one step.
    const int nTolerance = c.nBitDepth == 16 ? 1 : 0;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(picture.m_pixels[i], expected[i], nTolerance) << "byte " << i;
}

// Covers the five PNG colour types with the bit depths each allows: 1 to 16 for grey, 1 to 8 for
// palettes, 8 and 16 for the rest. The function at the end turns the case's name into the test's
// name.
INSTANTIATE_TEST_SUITE_P(EveryLayout, PngDecoding,
    ::testing::Values(
        PngCase{"grey1", Content::BlackWhite, "-define png:color-type=0 -define png:bit-depth=1", 0, 1, false, false},
        PngCase{"grey2", Content::FourGreys, "-define png:color-type=0 -define png:bit-depth=2", 0, 2, false, false},
        PngCase{"grey4", Content::FourGreys, "-define png:color-type=0 -define png:bit-depth=4", 0, 4, false, false},
        PngCase{"grey8", Content::Greys, "-define png:color-type=0 -define png:bit-depth=8", 0, 8, false, false},
        PngCase{"grey16", Content::Greys, "-define png:color-type=0 -define png:bit-depth=16", 0, 16, false, false},
        PngCase{"rgb8", Content::Colours, "-define png:color-type=2 -define png:bit-depth=8", 2, 8, false, true},
        PngCase{"rgb16", Content::Colours, "-define png:color-type=2 -define png:bit-depth=16", 2, 16, false, true},
        // Palettes count as colour pictures, whatever their entries.
        PngCase{"palette1", Content::BlackWhite, "-colors 2 -define png:color-type=3 -define png:bit-depth=1", 3, 1,
                false, true},
        PngCase{"palette2", Content::FourGreys, "-define png:color-type=3 -define png:bit-depth=2", 3, 2, false,
                true},
        PngCase{"palette4", Content::FewColours, "-define png:color-type=3 -define png:bit-depth=4", 3, 4, false,
                true},
        PngCase{"palette8", Content::FewColours, "-define png:color-type=3 -define png:bit-depth=8", 3, 8, false,
                true},
        // A palette with a transparency chunk.
        PngCase{"paletteAlpha", Content::BinaryAlpha, "-define png:format=png8", 3, 8, true, true},
        PngCase{"greyAlpha8", Content::GreyAlpha, "-define png:color-type=4 -define png:bit-depth=8", 4, 8, true,
                false},
        PngCase{"greyAlpha16", Content::GreyAlpha, "-define png:color-type=4 -define png:bit-depth=16", 4, 16, true,
                false},
        PngCase{"rgba8", Content::ColourAlpha, "-define png:color-type=6 -define png:bit-depth=8", 6, 8, true, true},
        PngCase{"rgba16", Content::ColourAlpha, "-define png:color-type=6 -define png:bit-depth=16", 6, 16, true,
                true}),
    [](const ::testing::TestParamInfo<PngCase>& param) { return std::string(param.param.pName); });

TEST(PngDecoder, ProbesBySignature)
{
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const uint8_t gif[6] = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_EQ(GLPngDecoder::probe(png, 8), GLPngDecoder::Probe::Recognised);
    // Three matching bytes could still become a PNG, so the answer is to wait for more.
    EXPECT_EQ(GLPngDecoder::probe(png, 3), GLPngDecoder::Probe::NeedMore);
    // The GIF is also shorter than the signature, but its first byte already differs, so more data
    // couldn't change the answer.
    EXPECT_EQ(GLPngDecoder::probe(gif, 6), GLPngDecoder::Probe::Foreign);
}

TEST(PngDecoder, RefusesTruncatedAndCorruptFilesCleanly)
{
    const std::string path = workDir() + "/whole.png";
    ASSERT_EQ(std::system(("convert -size 40x30 gradient:red-blue " + path).c_str()), 0);
    const std::vector<uint8_t> whole = readAll(path);
    GLDecodedPicture picture;
    std::string error;
    ASSERT_TRUE(GLPngDecoder::decode(whole.data(), whole.size(), picture, &error)) << error;

    // Every cut into the header or the pixel data fails with a reason; none crashes.
    const std::string text(whole.begin(), whole.end());
    // The offset found is that of the chunk's type; its data begins 4 bytes later. The search
    // works on a string built with its full length, so zero bytes in the file don't end it.
    const size_t nData = text.find("IDAT");
    ASSERT_NE(nData, std::string::npos);
    // The cuts fall at nothing at all, one byte short of the signature, just after it, inside
    // IHDR, just after IHDR, and 2 and 26 bytes into the compressed data.
    for (size_t nCut : {size_t{0}, size_t{7}, size_t{8}, size_t{20}, size_t{33}, nData + 6, nData + 30}) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(nCut));
        // Without this, a reason left by the previous cut would satisfy the check for a non-empty
        // one.
        error.clear();
        EXPECT_FALSE(GLPngDecoder::decode(cut.data(), cut.size(), picture, &error)) << "cut at " << nCut << " of " << whole.size();
        EXPECT_FALSE(error.empty());
    }
    // A flipped byte in the compressed data breaks its checksum.
    std::vector<uint8_t> corrupt = whole;
    // An exclusive or with a non-zero value is sure to change the byte, whatever it was.
    corrupt[corrupt.size() / 2] ^= 0x5A;
    EXPECT_FALSE(GLPngDecoder::decode(corrupt.data(), corrupt.size(), picture, &error));
    EXPECT_FALSE(GLPngDecoder::decode(nullptr, 0, picture, &error));
}

TEST(PngDecoder, AFailedDecodeLeavesThePictureAsItWas)
{
    // A file whose header reads well but whose pixel data is cut short must not leave a picture
    // that claims the new size without the pixels to go with it.
    const std::string goodPath = workDir() + "/kept.png";
    const std::string otherPath = workDir() + "/other.png";
    ASSERT_EQ(std::system(("convert -size 40x30 gradient:red-blue " + goodPath).c_str()), 0);
    ASSERT_EQ(std::system(("convert -size 20x10 plasma:fractal -seed 7 " + otherPath).c_str()), 0);
    const std::vector<uint8_t> good = readAll(goodPath);
    const std::vector<uint8_t> other = readAll(otherPath);
    GLDecodedPicture picture;
    ASSERT_TRUE(GLPngDecoder::decode(good.data(), good.size(), picture));
    // A copy, since the picture itself is handed to the failing decode below.
    const std::vector<uint8_t> pixels = picture.m_pixels;

    const std::string text(other.begin(), other.end());
    const size_t nData = text.find("IDAT");
    ASSERT_NE(nData, std::string::npos);
    // Keeps the header and the first 8 bytes of pixel data, so the decoder has learnt the size 20
    // x 10 before it runs out of input.
    const std::vector<uint8_t> cut(other.begin(), other.begin() + static_cast<long>(nData + 12));
    std::string error;
    EXPECT_FALSE(GLPngDecoder::decode(cut.data(), cut.size(), picture, &error));
    EXPECT_FALSE(error.empty());
    // The first picture's 40 x 30 must remain, not the 20 x 10 just read from the cut file's
    // header.
    EXPECT_EQ(picture.m_nWidth, 40);
    EXPECT_EQ(picture.m_nHeight, 30);
    EXPECT_EQ(picture.m_pixels, pixels);
}

TEST(PngDecoder, RefusesPicturesLargerThanAnyTexture)
{
    const std::string path = workDir() + "/huge.png";
    // One long side is enough: the picture has just 5000 pixels in all.
    ASSERT_EQ(std::system(("convert -size 5000x1 xc:white " + path).c_str()), 0);
    const std::vector<uint8_t> file = readAll(path);
    GLDecodedPicture picture;
    std::string error;
    EXPECT_FALSE(GLPngDecoder::decode(file.data(), file.size(), picture, &error));
    // The reason is checked too, so a refusal on some other ground doesn't pass.
    EXPECT_NE(error.find("size"), std::string::npos);
}

TEST(TextureSize, PowersOfTwoAndTheirBits)
{
    struct Case {
        int nSize, nPower, nBits;
    };
    // The power is the smallest power of two not below the size, and the bits are its exponent: 50
    // gives 64 and 6, 128 stays 128, 129 goes to 256. A size of 0 counts as 1.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{2, 2, 1}, Case{3, 4, 2}, Case{50, 64, 6}, Case{100, 128, 7},
                          Case{128, 128, 7}, Case{129, 256, 8}, Case{4096, 4096, 12}}) {
        EXPECT_EQ(GLTextureSize::powerOfTwo(c.nSize), c.nPower) << c.nSize;
        EXPECT_EQ(GLTextureSize::bits(GLTextureSize::powerOfTwo(c.nSize)), c.nBits) << c.nSize;
    }
}

// Builds a picture of one colour with straight, not premultiplied, alpha, as the decoder's output
// would be laid out: four bytes a texel, row after row.
GLDecodedPicture solid(int nWidth, int nHeight, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    GLDecodedPicture picture;
    picture.m_nWidth = nWidth;
    picture.m_nHeight = nHeight;
    for (int i = 0; i < nWidth * nHeight; ++i)
        picture.m_pixels.insert(picture.m_pixels.end(), {r, g, b, a});
    return picture;
}

TEST(TextureBuffer, PremultipliesAndPadsWithTransparency)
{
    const GLDecodedPicture picture = solid(3, 2, 200, 100, 50, 128);
    // The picture fills an area of 3 x 2 without repetition, in a buffer 4 texels wide. That
    // leaves one column on the right to pad.
    const std::vector<uint8_t> buffer = GLTextureBuffer::premultiplied(picture, 3, 2, false, 4, 2);
    ASSERT_EQ(buffer.size(), 4u * 2u * 4u);
    // 200 * 128 / 255 = 100.4, 100 * 128 / 255 = 50.2, 50 * 128 / 255 = 25.1
    EXPECT_EQ(buffer[0], 100);
    EXPECT_EQ(buffer[1], 50);
    EXPECT_EQ(buffer[2], 25);
    EXPECT_EQ(buffer[3], 128);
    // The padding column is transparent black.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(buffer[3 * 4 + c], 0);
}

TEST(TextureBuffer, RepeatsFromTheBottomAndCutsTheTopRow)
{
    // A 32 x 32 picture asked for at 96 x 40: three across, a second row cut by the top edge.
    GLDecodedPicture picture = solid(32, 32, 255, 255, 255, 255);
    // Mark the picture's top-left texel red so each copy's origin shows.
    picture.m_pixels[1] = picture.m_pixels[2] = 0;
    const int nTexWidth = GLTextureSize::powerOfTwo(96);
    const int nTexHeight = GLTextureSize::powerOfTwo(40);
    ASSERT_EQ(nTexWidth, 128);
    ASSERT_EQ(nTexHeight, 64);
    const std::vector<uint8_t> buffer = GLTextureBuffer::premultiplied(picture, 96, 40, true, nTexWidth, nTexHeight);
    // Rows are as far apart as the texture is wide, 128 texels, not the 96 of the area. Texel (0,
    // 8) therefore starts at byte 8 * 128 * 4 = 4096.
    auto texel = [&](int x, int y) { return &buffer[(static_cast<size_t>(y) * nTexWidth + x) * 4]; };
    // The bottom row of copies starts at row 40 - 32 = 8; the cut row above it shows its last 8 rows.
    for (int x : {0, 32, 64}) {
        EXPECT_EQ(texel(x, 8)[1], 0) << "copy origin at " << x;
        // Row 0 shows the picture's row 32 - 8 = 24, which is plain white. A copy started from the
        // top would put the marked texel here, with green 0.
        EXPECT_EQ(texel(x, 0)[1], 255) << "cut copy at " << x;
        EXPECT_EQ(texel(x, 0)[3], 255);
    }
    // Column 96 and row 40 are the first ones outside the area, so an overrun by a single texel
    // would be seen.
    EXPECT_EQ(texel(96, 10)[3], 0) << "nothing right of the area";
    EXPECT_EQ(texel(10, 40)[3], 0) << "nothing below the area";
}

TEST(TextureBuffer, SixteenBitPackings)
{
    struct Case {
        uint8_t r, g, b, a;
        uint16_t n565, n5551, n4444;
    };
    // Each channel keeps its high bits and drops the rest. In the last case, red 0x84 gives 16 in
    // five bits, green 0x42 gives 16 in six bits but 8 in five, and blue 0x21 gives 4: 16 << 11 |
    // 16 << 5 | 4 = 0x8204. Its 4444 form is one digit a channel, 0x8421. Alpha 128 is the lowest
    // that sets the single bit of 5551.
    for (const Case& c : {
             Case{255, 255, 255, 255, 0xFFFF, 0xFFFF, 0xFFFF},
             Case{0, 0, 0, 0, 0x0000, 0x0000, 0x0000},
             Case{255, 0, 0, 255, 0xF800, 0xF801, 0xF00F},
             Case{0, 255, 0, 127, 0x07E0, 0x07C0, 0x0F07}, // alpha 127 loses its 5551 bit
             Case{0, 0, 255, 128, 0x001F, 0x003F, 0x00F8},
             Case{0x84, 0x42, 0x21, 0x10, 0x8204, 0x8208, 0x8421},
         }) {
        const uint8_t rgba[4] = {c.r, c.g, c.b, c.a};
        EXPECT_EQ(GLTextureBuffer::packRgb565(rgba), c.n565);
        EXPECT_EQ(GLTextureBuffer::packRgba5551(rgba), c.n5551);
        EXPECT_EQ(GLTextureBuffer::packRgba4444(rgba), c.n4444);
    }
}

TEST(TextureBuffer, AlphaOnlyAndGlyphCoverage)
{
    std::vector<uint8_t> rgba = {10, 20, 30, 40, 200, 0, 0, 255};
    // This has to come before redToWhiteCoverage, which rewrites the same bytes in place.
    EXPECT_EQ(GLTextureBuffer::alphaOnly(rgba), (std::vector<uint8_t>{40, 255}));
    GLTextureBuffer::redToWhiteCoverage(rgba);
    // Red is copied over all four channels, alpha included: the first texel's alpha of 40 becomes
    // 10.
    EXPECT_EQ(rgba, (std::vector<uint8_t>{10, 10, 10, 10, 200, 200, 200, 200}));
}

} // namespace
