// PVR version 2 headers and their checks, and the PVRTC 2 and 4 bpp decoder.
#include "GLPvrFile.h"
#include "GLPvrtcDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The defaults describe a file that parses: 8 x 8 texels at 4 bits take the 32 bytes in nDataSize,
// and thirteen 32-bit fields make the 52 bytes in nHeaderSize. A test edits just the fields it is
// about.
struct HeaderFields {
    uint32_t nHeaderSize = 52, nHeight = 8, nWidth = 8, nMipMaps = 0, nFlags = 0, nDataSize = 32, nBitCount = 4;
    uint32_t nRed = 0, nGreen = 0, nBlue = 0, nAlpha = 0, nTag = 0x21525650, nSurfaces = 1;
};

// Lays the fields out in file order, low byte first, which puts the tag at bytes 44 to 47. The
// bytes after the header follow nDataBytes and not h.nDataSize, so a case can make the header
// claim more or less than is there.
std::vector<uint8_t> pvrFile(const HeaderFields& h, size_t nDataBytes)
{
    const uint32_t fields[13] = {h.nHeaderSize, h.nHeight, h.nWidth, h.nMipMaps, h.nFlags, h.nDataSize, h.nBitCount,
                                 h.nRed, h.nGreen, h.nBlue, h.nAlpha, h.nTag, h.nSurfaces};
    std::vector<uint8_t> file;
    for (uint32_t f : fields)
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(f >> (8 * i)));
    file.resize(file.size() + nDataBytes, 0x55);
    return file;
}

TEST(PvrFile, AcceptsWellFormedFilesOfEachKind)
{
    struct Case {
        const char* pName;
        HeaderFields h;
        size_t nData;
        GLPvrFile::Kind kind;
        int nTexWidth, nTexHeight;
    };
    HeaderFields pvrtc4;
    HeaderFields pvrtc2;
    // Twice the width at half the bits: 16 x 8 x 2 / 8 is 32 bytes again.
    pvrtc2.nWidth = 16;
    pvrtc2.nBitCount = 2;
    pvrtc2.nDataSize = 32;
    HeaderFields rgba4444;
    rgba4444.nWidth = 100; // a 100 x 50 picture lies in a 128 x 64 texture
    rgba4444.nHeight = 50;
    rgba4444.nBitCount = 16;
    // The data covers the padded texture, 16384 bytes, not the 10000 of the 100 x 50 picture.
    rgba4444.nDataSize = 128 * 64 * 2;
    rgba4444.nRed = 0xF000, rgba4444.nGreen = 0x0F00, rgba4444.nBlue = 0x00F0, rgba4444.nAlpha = 0x000F;
    rgba4444.nFlags = 0x8000;
    // Size, bit count and flag stay the same, so the masks alone must tell the two 16-bit kinds
    // apart.
    HeaderFields rgba5551 = rgba4444;
    rgba5551.nRed = 0xF800, rgba5551.nGreen = 0x07C0, rgba5551.nBlue = 0x003E, rgba5551.nAlpha = 0x0001;
    for (const Case& c : {Case{"pvrtc4", pvrtc4, 32, GLPvrFile::Kind::Pvrtc4, 8, 8},
                          Case{"pvrtc2", pvrtc2, 32, GLPvrFile::Kind::Pvrtc2, 16, 8},
                          Case{"rgba4444", rgba4444, 128 * 64 * 2, GLPvrFile::Kind::Rgba4444, 128, 64},
                          Case{"rgba5551", rgba5551, 128 * 64 * 2, GLPvrFile::Kind::Rgba5551, 128, 64}}) {
        const std::vector<uint8_t> file = pvrFile(c.h, c.nData);
        GLPvrFile pvr;
        std::string error;
        ASSERT_TRUE(pvr.parse(file.data(), file.size(), &error)) << c.pName << ": " << error;
        EXPECT_EQ(pvr.kind(), c.kind) << c.pName;
        EXPECT_EQ(pvr.textureWidth(), c.nTexWidth) << c.pName;
        EXPECT_EQ(pvr.textureHeight(), c.nTexHeight) << c.pName;
        EXPECT_EQ(pvr.hasAlpha(), (c.h.nFlags & 0x8000) != 0) << c.pName;
        // The parser hands out a pointer into the caller's buffer, just past the header, so the
        // file bytes must outlive the use of data().
        EXPECT_EQ(pvr.data(), file.data() + 52) << c.pName;
    }
}

TEST(PvrFile, RefusesEveryBrokenHeader)
{
    struct Case {
        const char* pName;
        // Lambdas without captures convert to this plain function pointer.
        void (*edit)(HeaderFields&);
        size_t nData;
        const char* pReason; // a word of the reason
    };
    // Each edit starts from the good default header, and the expected word shows which check
    // refused it. "data size lies" supplies all 64 bytes that it claims, so what is wrong is that
    // 8 x 8 at 4 bits takes 32.
    const Case cases[] = {
        {"tag", [](HeaderFields& h) { h.nTag = 0x21525651; }, 32, "tag"},
        {"mipmaps", [](HeaderFields& h) { h.nMipMaps = 3; }, 32, "mipmap"},
        {"bit count 8", [](HeaderFields& h) { h.nBitCount = 8; }, 32, "bit count"},
        {"two surfaces", [](HeaderFields& h) { h.nSurfaces = 2; }, 32, "surface"},
        {"zero width", [](HeaderFields& h) { h.nWidth = 0; }, 32, "size"},
        {"enormous height", [](HeaderFields& h) { h.nHeight = 0x40000000; }, 32, "size"},
        {"data size lies", [](HeaderFields& h) { h.nDataSize = 64; }, 64, "data size"},
        {"data size claims the texture but the picture is larger",
         [](HeaderFields& h) {
             // 64 x 64 at 4 bits takes 2048 bytes, while the header still says 32.
             h.nWidth = 64;
             h.nHeight = 64;
         },
         32, "data size"},
        {"data runs past the end", [](HeaderFields&) {}, 31, "past the end"},
        {"header size past the end", [](HeaderFields& h) { h.nHeaderSize = 4000; }, 32, "past the end"},
        {"header size inside the header", [](HeaderFields& h) { h.nHeaderSize = 12; }, 32, "past the end"},
        {"pvrtc smaller than its block grid",
         [](HeaderFields& h) {
             h.nWidth = 4;
             h.nHeight = 4;
             // 4 x 4 x 4 / 8 is 8 bytes, so the length agrees with the size and only the block
             // grid is left to object to.
             h.nDataSize = 8;
         },
         8, "block"},
        {"unknown 16-bit masks",
         [](HeaderFields& h) {
             h.nBitCount = 16;
             // 8 x 8 x 2 bytes, the right length for 16 bits, so that the masks (5, 6 and 5 bits,
             // no alpha) are the only thing wrong.
             h.nDataSize = 128;
             h.nRed = 0xF800;
             h.nGreen = 0x07E0;
             h.nBlue = 0x001F;
         },
         128, "mask"},
        {"16-bit data shorter than the texture",
         [](HeaderFields& h) {
             h.nBitCount = 16;
             // The texture needs 128 bytes. All 128 are in the file, so the refusal comes from the
             // claimed 100 and not from running past the end.
             h.nDataSize = 100;
             h.nRed = 0xF000, h.nGreen = 0x0F00, h.nBlue = 0x00F0, h.nAlpha = 0x000F;
         },
         128, "smaller"},
    };
    for (const Case& c : cases) {
        HeaderFields h;
        c.edit(h);
        const std::vector<uint8_t> file = pvrFile(h, c.nData);
        GLPvrFile pvr;
        std::string error;
        EXPECT_FALSE(pvr.parse(file.data(), file.size(), &error)) << c.pName;
        EXPECT_NE(error.find(c.pReason), std::string::npos) << c.pName << ": " << error;
    }
    GLPvrFile pvr;
    const std::vector<uint8_t> file = pvrFile(HeaderFields{}, 32);
    // Lengths 0, 7, 14 and so on to 49 all end inside the 52-byte header. The call also leaves out
    // the error string, which is optional.
    for (size_t nCut = 0; nCut < 52; nCut += 7)
        EXPECT_FALSE(pvr.parse(file.data(), nCut)) << nCut;
}

TEST(PvrFile, ProbesTheTag)
{
    const std::vector<uint8_t> file = pvrFile(HeaderFields{}, 32);
    EXPECT_EQ(GLPvrFile::probe(file.data(), file.size()), GLPvrFile::Probe::Recognised);
    // 40 bytes end before the tag at byte 44, so the probe can neither accept nor reject yet.
    EXPECT_EQ(GLPvrFile::probe(file.data(), 40), GLPvrFile::Probe::NeedMore);
    std::vector<uint8_t> other = file;
    // Byte 44 is the first of the tag, after eleven 4-byte fields.
    other[44] = 'X';
    EXPECT_EQ(GLPvrFile::probe(other.data(), other.size()), GLPvrFile::Probe::Foreign);
}

TEST(Pvrtc, BlockOrderInterleavesYLowest)
{
    struct Case {
        uint32_t x, y, nBlocksX, nBlocksY, nIndex;
    };
    // The bits of y and x alternate from the bottom, y first, for as many bits as the shorter side
    // has; what is left of the longer side goes on top. For (3, 1) of 4 x 2, the low bits of y and
    // x give 3 and the remaining x bit adds 4, which makes 7.
    for (const Case& c : {Case{0, 0, 4, 4, 0}, Case{0, 1, 4, 4, 1}, Case{1, 0, 4, 4, 2}, Case{1, 1, 4, 4, 3},
                          Case{2, 0, 4, 4, 8}, Case{3, 3, 4, 4, 15}, Case{1, 0, 4, 2, 2}, Case{2, 0, 4, 2, 4},
                          Case{3, 1, 4, 2, 7}, Case{0, 3, 2, 4, 5}, Case{1, 3, 2, 4, 7}})
        EXPECT_EQ(GLPvrtcDecoder::blockIndex(c.x, c.y, c.nBlocksX, c.nBlocksY), c.nIndex)
            << c.x << "," << c.y << " of " << c.nBlocksX << "x" << c.nBlocksY;
}

// Colour words: colour A in the low half (bit 0 the mode), colour B in the high half.
uint32_t opaqueA(int r5, int g5, int b4) { return 0x8000u | r5 << 10 | g5 << 5 | b4 << 1; }
// Bit 15 marks the colour opaque. Colour B has no mode bit to make room for, so its blue keeps 5
// bits where colour A's has 4. The unsigned 0x8000u keeps the shift into the top bit well defined.
uint32_t opaqueB(int r5, int g5, int b5) { return (0x8000u | r5 << 10 | g5 << 5 | b5) << 16; }
// With bit 15 clear the colour carries alpha: 3 bits of it, then 4 of red, 4 of green and 3 of
// blue, and bit 0 is again left for the mode. (7, 15, 15, 7) gives 0x7FFE.
uint32_t translucentA(int a3, int r4, int g4, int b3) { return static_cast<uint32_t>(a3 << 12 | r4 << 8 | g4 << 4 | b3 << 1); }

// Each block is 8 bytes, the modulation word before the colour word, both low byte first. Four
// blocks are the 32 bytes that the tests pass to the decoder.
std::vector<uint8_t> blocks(int nCount, uint32_t nModulation, uint32_t nColours)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < nCount; ++i)
        for (uint32_t word : {nModulation, nColours})
            for (int b = 0; b < 4; ++b)
                data.push_back(static_cast<uint8_t>(word >> (8 * b)));
    return data;
}

struct Texel {
    int r, g, b, a;
};
Texel texelAt(const std::vector<uint8_t>& rgba, int nWidth, int x, int y)
{
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * nWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(Pvrtc, ModulationBlendsColourAAndB)
{
    // Red A, blue B everywhere: the modulation alone decides each texel.
    const uint32_t colours = opaqueA(31, 0, 0) | opaqueB(0, 0, 31);
    struct Case {
        const char* pName;
        uint32_t nModulation;
        uint32_t nMode; // the block's mode bit
        int nBitsPerPixel;
        int nRed, nBlue;
    };
    // The modulation is the share of colour B. 0x55555555 stores value 1 in each 2-bit texel, a
    // share of 3/8: red is 255 x 5/8 = 159 and blue 255 x 3/8 = 96. Value 2 gives 5/8 and swaps
    // them.
    for (const Case& c : {Case{"4bpp all A", 0x00000000, 0, 4, 255, 0}, Case{"4bpp all B", 0xFFFFFFFF, 0, 4, 0, 255},
                          Case{"4bpp 3/8", 0x55555555, 0, 4, 159, 96}, Case{"4bpp 5/8", 0xAAAAAAAA, 0, 4, 96, 159},
                          Case{"2bpp all A", 0x00000000, 0, 2, 255, 0}, Case{"2bpp all B", 0xFFFFFFFF, 0, 2, 0, 255},
                          // The interpolated 2 bpp mode: texels between the stored ones take
                          // their neighbours' weights, so uniform stored values stay uniform.
                          Case{"2bpp interpolated all A", 0x00000000, 1, 2, 255, 0},
                          Case{"2bpp interpolated all B", 0xFFFFFFFF, 1, 2, 0, 255}}) {
        // Blocks are 4 x 4 texels at 4 bpp and 8 x 4 at 2 bpp, so either width makes 2 x 2 blocks
        // of the same 32 bytes.
        const int nWidth = c.nBitsPerPixel == 4 ? 8 : 16;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(GLPvrtcDecoder::decode(blocks(4, c.nModulation, colours | c.nMode).data(), 32, nWidth, 8,
                                           c.nBitsPerPixel, rgba))
            << c.pName;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < nWidth; ++x) {
                const Texel t = texelAt(rgba, nWidth, x, y);
                ASSERT_EQ(t.r, c.nRed) << c.pName << " at " << x << "," << y;
                ASSERT_EQ(t.g, 0) << c.pName;
                ASSERT_EQ(t.b, c.nBlue) << c.pName;
                ASSERT_EQ(t.a, 255) << c.pName;
            }
    }
}

TEST(Pvrtc, InterpolatedTwoBppFillsTheGapsFromTheStoredTexels)
{
    // Stored texels alternate B (value 3) and A (value 0) by row; with all four neighbours
    // averaged, the texels between them land half-way.
    uint32_t nModulation = 0;
    // In this mode a block stores 2 bits for every other texel, four to a row, so row j fills bits
    // 8j to 8j + 7. Rows 0 and 2 are set, which gives 0x00FF00FF.
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            if (j % 2 == 0)
                nModulation |= 3u << (2 * (j * 4 + k));
    // The flag shares its bits with the first stored texel, whose 3 becomes 2. The half-way result
    // expected at (1, 0) needs that texel, its left neighbour, to count as full B all the same.
    nModulation &= ~1u; // flag bit 0 clear: average all four neighbours
    const uint32_t colours = opaqueA(31, 0, 0) | opaqueB(0, 0, 31) | 1u;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(GLPvrtcDecoder::decode(blocks(4, nModulation, colours).data(), 32, 16, 8, 2, rgba));
    // Row 0 stored texels (even x) are B; row 1 stored texels (odd x) are A. Texel (1, 0) sits
    // between B left and right and A above and below: half-way.
    EXPECT_EQ(texelAt(rgba, 16, 2, 0).b, 255);
    EXPECT_EQ(texelAt(rgba, 16, 3, 1).r, 255);
    const Texel between = texelAt(rgba, 16, 1, 0);
    // Two neighbours of weight 8/8 and two of 0 average 4/8, or 127.5 of 255, so the tolerance
    // takes either rounding.
    EXPECT_NEAR(between.r, 128, 1);
    EXPECT_NEAR(between.b, 128, 1);
}

TEST(Pvrtc, PunchThroughTexelsAreTransparentBlack)
{
    // Mode bit set; every texel's modulation value 2.
    const uint32_t colours = opaqueA(31, 31, 15) | opaqueB(31, 31, 31) | 1u;
    std::vector<uint8_t> rgba;
    // Both colours are opaque white, so transparent black can come only from the modulation value.
    ASSERT_TRUE(GLPvrtcDecoder::decode(blocks(4, 0xAAAAAAAA, colours).data(), 32, 8, 8, 4, rgba));
    const Texel t = texelAt(rgba, 8, 3, 5);
    // The channels are never negative, so a zero sum means that all four are zero.
    EXPECT_EQ(t.r + t.g + t.b + t.a, 0);
    // Value 1 in the same mode is the half-way colour and opaque.
    ASSERT_TRUE(GLPvrtcDecoder::decode(blocks(4, 0x55555555, colours).data(), 32, 8, 8, 4, rgba));
    EXPECT_EQ(texelAt(rgba, 8, 3, 5).a, 255);
}

TEST(Pvrtc, TranslucentColoursCarryTheirAlpha)
{
    // Colour A with 3-bit alpha 7 (14 of 15) and white; all texels take colour A.
    const uint32_t colours = translucentA(7, 15, 15, 7) | opaqueB(0, 0, 0);
    std::vector<uint8_t> rgba;
    // Modulation 0 takes nothing from colour B, whose opaque black would otherwise darken the
    // result and raise its alpha.
    ASSERT_TRUE(GLPvrtcDecoder::decode(blocks(4, 0, colours).data(), 32, 8, 8, 4, rgba));
    const Texel t = texelAt(rgba, 8, 1, 1);
    // 255 x 14/15 is 238. Red at 4 bits and blue at 3 bits both still reach 255 at their largest
    // value.
    EXPECT_EQ(t.a, 238);
    EXPECT_EQ(t.r, 255);
    EXPECT_EQ(t.b, 255);
}

TEST(Pvrtc, BlockColoursAreUpscaledBilinearlyAroundBlockCentres)
{
    // 8 x 8 at 4 bpp: 2 x 2 blocks. Left column of blocks red, right column green (colour A;
    // modulation 0). Block order: (0,0) 0, (0,1) 1, (1,0) 2, (1,1) 3.
    std::vector<uint8_t> data;
    for (int n = 0; n < 4; ++n) {
        const bool bRight = n >= 2;
        // The upper half of the word stays 0, which does no harm because modulation 0 gives colour
        // B no weight.
        const std::vector<uint8_t> one = blocks(1, 0, bRight ? opaqueA(0, 31, 0) : opaqueA(31, 0, 0));
        data.insert(data.end(), one.begin(), one.end());
    }
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(GLPvrtcDecoder::decode(data.data(), data.size(), 8, 8, 4, rgba));
    // At a block's centre its own colour; half-way between centres an even mix; the texture
    // wraps, so the left edge mixes with the right column too.
    struct Case {
        int x, nRed, nGreen;
    };
    // Centres lie at x = 2 and 6. Texel 3 is a quarter of the way: 255 x 3/4 = 191 red and 64
    // green. Texel 0 is half-way between 2 and the wrapped centre at 6 - 8 = -2. Both rows of
    // blocks are alike, so y must make no difference.
    for (const Case& c : {Case{2, 255, 0}, Case{6, 0, 255}, Case{4, 128, 128}, Case{3, 191, 64}, Case{0, 128, 128}})
        for (int y : {0, 3, 7}) {
            const Texel t = texelAt(rgba, 8, c.x, y);
            EXPECT_NEAR(t.r, c.nRed, 1) << c.x << "," << y;
            EXPECT_NEAR(t.g, c.nGreen, 1) << c.x << "," << y;
        }
}

TEST(Pvrtc, RefusesSizesAndLengthsThatDoNotFit)
{
    // 32 bytes fit 8 x 8 at 4 bpp exactly, so the first refusal below rests on the missing byte
    // alone.
    const std::vector<uint8_t> data = blocks(4, 0, 0);
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(GLPvrtcDecoder::decode(data.data(), 31, 8, 8, 4, rgba));  // one byte short
    EXPECT_FALSE(GLPvrtcDecoder::decode(data.data(), 32, 12, 8, 4, rgba)); // not a power of two
    EXPECT_FALSE(GLPvrtcDecoder::decode(data.data(), 32, 4, 4, 4, rgba));  // under 2 x 2 blocks
    EXPECT_FALSE(GLPvrtcDecoder::decode(data.data(), 32, 8, 8, 3, rgba));  // no 3 bpp
    EXPECT_FALSE(GLPvrtcDecoder::decode(nullptr, 0, 8, 8, 4, rgba));
}

} // namespace
