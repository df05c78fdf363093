// The WAV header the writing outputs produce, byte for byte, and the writer's errors.
#include "WavFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace ZVON;

TEST(WavFileTest, HeaderFieldsPerFormat)
{
    struct Case {
        const char* what;
        ZVON_SOUND_FORMAT format;
        int channels;
        int rate;
        int bits;
        uint32_t data;
        uint16_t tag;
        bool floatSubformat;
    };
    const Case cases[] = {
        {"1 s of 16-bit stereo at 48 kHz", ZVON_SOUND_FORMAT_PCM16, 2, 48000, 16, 192000, 1, false},
        {"8-bit mono", ZVON_SOUND_FORMAT_PCM8, 1, 22050, 8, 100, 1, false},
        {"float stereo", ZVON_SOUND_FORMAT_PCMFLOAT, 2, 24000, 32, 800, 3, false},
        {"float six channels", ZVON_SOUND_FORMAT_PCMFLOAT, 6, 24000, 32, 2400, 0xFFFE, true},
    };
    for (const Case& c : cases) {
        WavFileHeader h = WavFileHeader::forFormat(c.format, c.channels, c.rate, c.bits);
        h.m_nDataBytes = c.data;
        uint8_t b[WavFileHeader::kSize];
        h.encode(b);
        auto u16 = [&](int at) { return uint16_t(b[at] | b[at + 1] << 8); };
        auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "RIFF") << c.what;
        EXPECT_EQ(u32(4), c.data + 60) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 8), 8), "WAVEfmt ") << c.what;
        EXPECT_EQ(u32(16), 40u) << c.what;
        EXPECT_EQ(u16(20), c.tag) << c.what;
        EXPECT_EQ(u16(22), c.channels) << c.what;
        EXPECT_EQ(u32(24), uint32_t(c.rate)) << c.what;
        EXPECT_EQ(u32(28), uint32_t(c.rate * c.channels * c.bits / 8)) << c.what;
        EXPECT_EQ(u16(32), c.channels * c.bits / 8) << c.what;
        EXPECT_EQ(u16(34), c.bits) << c.what;
        EXPECT_EQ(u16(36), c.floatSubformat ? 22 : 0) << c.what;
        EXPECT_EQ(u16(38), c.floatSubformat ? c.bits : 0) << c.what;
        EXPECT_EQ(u32(40), 0u) << c.what;
        const uint8_t floatGuid[16] = {3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        const uint8_t zeros[16] = {};
        EXPECT_EQ(std::memcmp(b + 44, c.floatSubformat ? floatGuid : zeros, 16), 0) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 60), 4), "data") << c.what;
        EXPECT_EQ(u32(64), c.data) << c.what;

        WavFileHeader back;
        ASSERT_TRUE(WavFileHeader::decode(b, &back)) << c.what;
        EXPECT_EQ(back.m_nDataBytes, c.data);
        EXPECT_EQ(back.m_nFormatTag, c.tag);
        b[4] ^= 1;  // a RIFF size that disagrees with the data size
        EXPECT_FALSE(WavFileHeader::decode(b, &back)) << c.what;
    }
}

TEST(WavFileTest, ErrorsAreResultsNotCrashes)
{
    WavFile file;
    EXPECT_EQ(file.writeHeader(), ZVON_ERR_INVALID_PARAM) << "never opened";
    EXPECT_EQ(file.write("x", 1), ZVON_ERR_INVALID_PARAM);
    file.setUp((testing::TempDir() + "no/such/folder/out.wav").c_str(), ZVON_SOUND_FORMAT_PCM16, 2, 48000);
    EXPECT_EQ(file.open(), ZVON_ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(file.isOpen());
    file.close();

    WavFile unnamed;
    unnamed.setUp(nullptr, ZVON_SOUND_FORMAT_PCM16, 2, 48000);
    EXPECT_STREQ(unnamed.getName(), "zvonoutput.wav");
    const std::string longName(400, 'a');
    unnamed.setUp(longName.c_str(), ZVON_SOUND_FORMAT_PCM16, 2, 48000);
    EXPECT_EQ(std::strlen(unnamed.getName()), 255u);
}

} // namespace
