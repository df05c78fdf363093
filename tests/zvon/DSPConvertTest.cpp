// Conversion between float and the PCM formats: scaling, truncation, clamping and strides.
#include "DSPConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

using ZVON::ZVON_DSP_Convert;

struct ToPCM16Case {
    float in;
    float volume;
    int16_t want;
};

// The value is multiplied by volume and 32768, then clamped and truncated: 0.5 x 0.5 x 32768 gives
// 8192. Rounding to nearest would turn -0.65 into -1 and fail here.
TEST(DSPConvert, FloatToPCM16TruncatesAndClamps)
{
    const ToPCM16Case cases[] = {
        {1.0f, 1.0f, 32767},         // 32768 clamps
        {-1.0f, 1.0f, -32768},
        {2.0f, 1.0f, 32767},
        {-2.0f, 1.0f, -32768},
        {0.5f, 1.0f, 16384},
        {0.99999f, 1.0f, 32767},     // 32767.67 truncates
        {-0.00002f, 1.0f, 0},        // -0.65 truncates towards zero
        {-0.00004f, 1.0f, -1},       // -1.31 truncates towards zero
        {0.5f, 0.5f, 8192},
        {std::numeric_limits<float>::infinity(), 1.0f, 32767},
        {-std::numeric_limits<float>::infinity(), 1.0f, -32768},
    };
    for (const ToPCM16Case& c : cases) {
        // A start value that no case expects, so an output left unwritten shows up.
        int16_t out = 123;
        // Arguments after the pointers are destination format, source format, sample count,
        // destination stride, source stride and volume. In these tests formats 1 to 4 are signed
        // PCM of that many bytes and 5 is float.
        ASSERT_EQ(ZVON_DSP_Convert(&out, &c.in, 2, 5, 1, 1, 1, c.volume), 0);
        EXPECT_EQ(out, c.want) << "in " << c.in << " volume " << c.volume;
    }
}

// A contiguous block converts to 16-bit exactly as its samples do one at a time (the block
// path works eight samples at a time): every length around the step, every start alignment,
// values inside, at and beyond the range, infinities and NaN, at several volumes.
TEST(DSPConvert, FloatToPCM16InBlocksEqualsOneSampleAtATime)
{
    std::mt19937 rng(4321);
    std::uniform_real_distribution<float> wide(-1.3f, 1.3f);
    // The values at 32767.5 and -32768.5 fall between the last integer and the clamp, where
    // rounding and truncating paths would part.
    const float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0f, -1.0f, 32767.0f / 32768.0f,
                             32767.5f / 32768.0f, -32768.5f / 32768.0f, -0.0f, 0.0f, 1e-30f, -1e-30f};
    std::vector<float> in(80);
    // Each third sample is a special value. The twelve of them are used up by index 33 and then
    // repeat, so they meet different positions within a step of eight.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = i % 3 == 0 ? special[(i / 3) % std::size(special)] : wide(rng);
    for (float volume : {1.0f, 0.5f, 2.0f}) {
        for (unsigned count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 64u}) {
            for (unsigned first : {0u, 1u, 3u}) {
                // One guard element of 77 on either side. Comparing whole vectors therefore also
                // catches a block path that writes before or past its count samples, including a
                // count of zero.
                std::vector<int16_t> block(count + 2, 77);
                std::vector<int16_t> single(count + 2, 77);
                ASSERT_EQ(ZVON_DSP_Convert(block.data() + 1, in.data() + first, 2, 5, count, 1, 1, volume), 0);
                for (unsigned i = 0; i < count; ++i)
                    ASSERT_EQ(ZVON_DSP_Convert(&single[i + 1], &in[first + i], 2, 5, 1, 1, 1, volume), 0);
                ASSERT_EQ(block, single) << "volume " << volume << " count " << count << " first " << first;
            }
        }
    }
}

TEST(DSPConvert, FloatToOtherPCMWidthsClampAtTheirRanges)
{
    const float in[4] = {1.0f, -1.0f, 0.5f, -3.0f};
    // 8-bit scales by 128, so 1.0 gives 128 and clamps to 127, while -3.0 gives -384 and clamps to
    // -128.
    int8_t p8[4];
    ASSERT_EQ(ZVON_DSP_Convert(p8, in, 1, 5, 4, 1, 1, 1.0f), 0);
    EXPECT_EQ(p8[0], 127);
    EXPECT_EQ(p8[1], -128);
    EXPECT_EQ(p8[2], 64);
    EXPECT_EQ(p8[3], -128);

    uint8_t p24[12];
    ASSERT_EQ(ZVON_DSP_Convert(p24, in, 3, 5, 4, 1, 1, 1.0f), 0);
    // Joins three little-endian bytes and extends the sign: flipping bit 23 and subtracting it
    // turns 0x800000 into -8388608 and leaves 0x7FFFFF at 8388607.
    auto read24 = [&](int i) {
        int32_t v = int32_t(p24[3 * i] | (p24[3 * i + 1] << 8) | (p24[3 * i + 2] << 16));
        return (v ^ 0x800000) - 0x800000;
    };
    EXPECT_EQ(read24(0), 8388607);
    EXPECT_EQ(read24(1), -8388608);
    EXPECT_EQ(read24(2), 4194304);
    EXPECT_EQ(read24(3), -8388608);

    int32_t p32[4];
    // 1.0 scales to 2147483648, one more than int32_t can hold. Converting such a float to an
    // integer is undefined in C++, so the clamp has to come before the cast.
    ASSERT_EQ(ZVON_DSP_Convert(p32, in, 4, 5, 4, 1, 1, 1.0f), 0);
    EXPECT_EQ(p32[0], 2147483647);
    EXPECT_EQ(p32[1], -2147483647 - 1);
    EXPECT_EQ(p32[2], 1073741824);
    // Below the range clamps to the lowest value, never above what -1.0 gives.
    EXPECT_EQ(p32[3], -2147483647 - 1);
}

TEST(DSPConvert, PCMToFloatScalesByFormatAndVolume)
{
    const int8_t p8[2] = {-128, 64};
    const int16_t p16[2] = {-32768, 16384};
    const uint8_t p24[6] = {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}; // -8388608, 4194304
    const int32_t p32[2] = {-2147483647 - 1, 1073741824};
    // Each array holds -1.0 and 0.5 in its own width, so one pair of expected results, halved by
    // the volume, serves the four formats.
    struct Case {
        int format;
        const void* data;
    } cases[] = {{1, p8}, {2, p16}, {3, p24}, {4, p32}};
    for (const Case& c : cases) {
        // A destination stride of 2 writes out[0] and out[2]; the nines reveal a write to the gap
        // between them.
        float out[4] = {9, 9, 9, 9};
        ASSERT_EQ(ZVON_DSP_Convert(out, c.data, 5, c.format, 2, 2, 1, 0.5f), 0);
        EXPECT_FLOAT_EQ(out[0], -0.5f) << "format " << c.format;
        EXPECT_FLOAT_EQ(out[1], 9.0f) << "stride skips the odd outputs";
        EXPECT_FLOAT_EQ(out[2], 0.25f) << "format " << c.format;
    }
}

TEST(DSPConvert, StridesPickInterleavedChannels)
{
    const float stereo[6] = {0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f};
    int16_t right[3] = {};
    // Starting one float in with a source stride of 2 reads only the right channel: -0.25 x 32768
    // is -8192.
    ASSERT_EQ(ZVON_DSP_Convert(right, stereo + 1, 2, 5, 3, 1, 2, 1.0f), 0);
    EXPECT_EQ(right[0], -8192);
    EXPECT_EQ(right[1], -16384);
    EXPECT_EQ(right[2], -24576);
}

TEST(DSPConvert, FloatToFloatAppliesVolumeOnly)
{
    // -2.0 must come out as -1.0; clamping the input to -1.0 before applying the volume would give
    // -0.5.
    const float in[2] = {0.5f, -2.0f};
    float out[2];
    ASSERT_EQ(ZVON_DSP_Convert(out, in, 5, 5, 2, 1, 1, 0.5f), 0);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], -1.0f);
}

// A NaN is no sample value: every format gets silence for it, one sample at a time and in the
// 16-bit block path, while the finite samples around it convert as ever.
TEST(DSPConvert, NaNBecomesSilenceInEveryFormat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 19 samples make two steps of eight and a tail of three. NaNs at 0, 3, 6 and so on up to 18
    // reach both steps and the tail, with the sign bit set at odd indices.
    std::vector<float> in(19, 0.5f);
    for (size_t i = 0; i < in.size(); i += 3)
        in[i] = i % 2 ? -nan : nan;
    struct Case {
        int format;
        int bytes;
        int64_t half;  // what 0.5 gives
    } cases[] = {{1, 1, 64}, {2, 2, 16384}, {3, 3, 4194304}, {4, 4, 1073741824}};
    for (const Case& c : cases) {
        // The 0xAB fill means silence has to be written as zeros; skipping a NaN sample would
        // fail.
        std::vector<uint8_t> out(in.size() * size_t(c.bytes), 0xAB);
        ASSERT_EQ(ZVON_DSP_Convert(out.data(), in.data(), c.format, 5, unsigned(in.size()), 1, 1, 1.0f), 0);
        for (size_t i = 0; i < in.size(); ++i) {
            int64_t v = 0;
            for (int b = c.bytes - 1; b >= 0; --b)
                v = (v << 8) | out[i * size_t(c.bytes) + size_t(b)];
            // Sign extension for any of the widths: a single byte 0x40 becomes 0xC0 after the
            // flip, and less 0x80 it is 64 again. int64_t leaves room for the 32-bit case.
            v = (v ^ (int64_t(1) << (8 * c.bytes - 1))) - (int64_t(1) << (8 * c.bytes - 1));
            EXPECT_EQ(v, i % 3 == 0 ? 0 : c.half) << "format " << c.format << " sample " << i;
        }
    }
    // Float output is checked apart from the byte-wise loop: at volume 2.0 the finite samples
    // become 1.0 and the NaNs 0.0.
    std::vector<float> floats(in.size(), 9.0f);
    ASSERT_EQ(ZVON_DSP_Convert(floats.data(), in.data(), 5, 5, unsigned(in.size()), 1, 1, 2.0f), 0);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(floats[i], i % 3 == 0 ? 0.0f : 1.0f) << "float sample " << i;
}

TEST(DSPConvert, PairWithoutFloatIsRefusedAndWritesNothing)
{
    const int16_t in[2] = {100, 200};
    int8_t out[2] = {7, 7};
    // 16-bit to 8-bit has float on neither side, so the call returns 15 and both sevens stay.
    EXPECT_EQ(ZVON_DSP_Convert(out, in, 1, 2, 2, 1, 1, 1.0f), 15);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
}

TEST(DSPConvert, UnknownFormatOnTheFloatSideDoesNothing)
{
    const float in[1] = {0.5f};
    uint32_t out = 0xDEADBEEF;
    // Unlike the refused pair above, this returns 0 with the output untouched, so a zero result
    // alone doesn't prove that samples were written.
    EXPECT_EQ(ZVON_DSP_Convert(&out, in, 7, 5, 1, 1, 1, 1.0f), 0);
    EXPECT_EQ(out, 0xDEADBEEFu);
}

} // namespace
