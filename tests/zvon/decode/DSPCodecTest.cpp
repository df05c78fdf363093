// Compressed samples: an IMA ADPCM WAV made by sox plays through a decoding unit exactly as the
// same file decoded when loaded, with loops and seeks, and so does the raw codec's headerless IMA
// ADPCM (checked against sox too); the pool of 32 units lends one per voice,
// a compressed sample without a unit plays virtually and takes a voice back only from a
// compressed sample of its own format; starting and stopping allocates nothing.
#include "../../support/CommandOutput.h"
#include "DecodeTestSupport.h"
#include "PlaybackTestSupport.h"
#include "codecs/ZsbTestSupport.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using decodetest::expectRenderToolPlaysCompressedAsDecoded;
using decodetest::expectTheMostImportantTakesAUnit;
using decodetest::expectTwoSeeksDecodeFromTheLast;
using decodetest::loopingSound;
using decodetest::Play;
using decodetest::render;
using decodetest::renderTool;
using decodetest::run;
using decodetest::useFileFramesAfterLoop;
using zvontest::Renderer;

class DSPCodecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!run("command -v sox")) {
            GTEST_SKIP() << "sox is not installed";
        }
    }

    // An IMA ADPCM WAV made by sox: `channels` channels of a sweep and noise at `rate`.
    static std::string adpcm(const std::string& name, int channels, int rate, double seconds)
    {
        const std::string path = zvontest::testFilePath("zvon_decode_", name + ".wav");
        const std::string synth = channels == 1 ? "synth " + std::to_string(seconds) + " sine 200-3000"
                                                : "synth " + std::to_string(seconds) + " sine 200-3000 pinknoise";
        EXPECT_TRUE(run("sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -e ima-adpcm '" +
                        path + "' " + synth + " vol 0.5"));
        return path;
    }
};

TEST_F(DSPCodecTest, CompressedAdpcmPlaysExactlyAsTheDecodedFile)
{
    for (int channels : {1, 2}) {
        const int rate = channels == 1 ? 22050 : 44100;
        const std::string path = adpcm("plain" + std::to_string(channels), channels, rate, 0.7);
        const std::vector<int16_t> decoded = render(path, rate, 0, {});
        ASSERT_GT(decoded.size(), size_t(rate));
        EXPECT_EQ(render(path, rate, ZVON_MODE_CREATE_COMPRESSED, {}), decoded) << channels;
    }
}

// sox's decoding of a file as 16-bit samples.
std::vector<int16_t> soxSamples(const std::string& path)
{
    const std::string raw = path + ".raw";
    if (!run("sox '" + path + "' -t raw -e signed-integer -b 16 '" + raw + "'")) {
        return {};
    }
    FILE* f = std::fopen(raw.c_str(), "rb");
    std::vector<int16_t> out;
    int16_t v = 0;
    while (f && std::fread(&v, 2, 1, f) == 1) {
        out.push_back(v);
    }
    if (f) {
        std::fclose(f);
    }
    std::remove(raw.c_str());
    return out;
}

TEST_F(DSPCodecTest, LoopsAndSeeksMatchTheDecodedFile)
{
    const int rate = 32000;
    const std::string path = adpcm("loops", 2, rate, 0.5);
    const std::vector<int16_t> file = soxSamples(path);
    ASSERT_FALSE(file.empty());
    struct Case {
        const char* sName;
        Play oPlay;
    };
    const Case cases[] = {
        {"loop once more", {1, 3000, 5000, -1, 0}},
        {"loop three times more, crossing blocks", {3, 1017, 2034, -1, 0}},
        {"seek before starting", {0, 0, 0, 0, 7777}},
        // The unit's ring drops what it held of the old place: the seek is heard at once.
        {"seek back while playing", {0, 0, 0, 30, 1234}},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> expected = render(path, rate, 0, c.oPlay);
        ASSERT_FALSE(expected.empty()) << c.sName;
        if (c.oPlay.nLoopLength) {
            useFileFramesAfterLoop(expected, file, c.oPlay);
        }
        EXPECT_EQ(render(path, rate, ZVON_MODE_CREATE_COMPRESSED, c.oPlay), expected) << c.sName;
    }
}

// Headerless IMA ADPCM as the raw codec reads it: blocks of 36 bytes a channel (a channel's
// header, then the channels' codes four bytes at a time) holding 64 frames each. `frames` frames
// of a sweep (and a second tone) encoded with the tests' own encoder.
std::vector<uint8_t> rawAdpcm(int channels, int frames, int rate)
{
    std::vector<int16_t> pcm(size_t(frames) * size_t(channels));
    for (int f = 0; f < frames; ++f) {
        const double t = double(f) / rate;
        pcm[size_t(f) * size_t(channels)] = int16_t(12000 * std::sin(2 * M_PI * (200 + 900 * t) * t));
        if (channels == 2) {
            pcm[size_t(f) * 2 + 1] = int16_t(9000 * std::sin(2 * M_PI * 1234 * t));
        }
    }
    return zsbtest::imaEncode(pcm, channels,
                              channels == 1 ? zsbtest::Layout::kMono : zsbtest::Layout::kStereoInterleaved);
}

// The raw blocks wrapped in a WAVE that says `perBlock` frames a block.
std::string wrapRawAdpcm(const std::vector<uint8_t>& data, int channels, int rate, int perBlock)
{
    const std::string wav = zvontest::testFilePath(
        "zvon_decode_", "raw" + std::to_string(channels) + "_" + std::to_string(perBlock) + ".wav");
    auto le = [](std::vector<uint8_t>& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(uint8_t(v >> (8 * i)));
        }
    };
    const uint32_t blockAlign = 36u * unsigned(channels);
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    le(file, uint32_t(4 + 8 + 20 + 8 + data.size()), 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(file, 20, 4);
    le(file, 0x11, 2);
    le(file, unsigned(channels), 2);
    le(file, unsigned(rate), 4);
    le(file, unsigned(rate) * blockAlign / unsigned(perBlock), 4);
    le(file, blockAlign, 2);
    le(file, 4, 2);
    le(file, 2, 2);
    le(file, unsigned(perBlock), 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    le(file, uint32_t(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
    FILE* f = std::fopen(wav.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    return wav;
}

// sox's decoding of raw blocks: as a WAVE of 65 frames a block (sox takes no other count for
// 36-byte blocks), the 65th of each, decoded from the code the raw layout leaves unused, dropped.
std::vector<int16_t> soxDecodeRaw(const std::vector<uint8_t>& data, int channels, int rate)
{
    const std::string wav = wrapRawAdpcm(data, channels, rate, 65);
    const std::string decoded = capture("sox '" + wav + "' -t raw -e signed -b 16 -L -");
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < decoded.size(); i += 2) {
        if ((i / 2 / size_t(channels)) % 65 != 64) {
            out.push_back(int16_t(uint8_t(decoded[i]) | (uint8_t(decoded[i + 1]) << 8)));
        }
    }
    return out;
}

// The raw codec's IMA ADPCM stays compressed and plays through the same decoding units as a
// WAVE's, sample for sample as the same blocks loaded whole from a WAVE (whose decode of a stereo
// sound is sox's), also from a seek while playing.
TEST_F(DSPCodecTest, RawImaAdpcmPlaysThroughTheUnitsAsTheSameBlocksDecoded)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const int rate = 22050;
        const int frames = 64 * 150;
        const std::vector<uint8_t> data = rawAdpcm(channels, frames, rate);
        const std::string wav = wrapRawAdpcm(data, channels, rate, 64);
        const std::string path = zvontest::testFilePath("zvon_decode_", "raw" + std::to_string(channels) + ".ima");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        ZVON_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.numchannels = channels;
        info.defaultfrequency = rate;
        info.format = ZVON_SOUND_FORMAT_IMAADPCM;
        const ZVON_MODE raw = ZVON_MODE_OPEN_RAW | ZVON_MODE_CREATE_COMPRESSED;
        const std::vector<int16_t> whole = render(wav, rate, 0, {});
        ASSERT_GE(whole.size(), size_t(frames) * 2);
        if (channels == 2) {
            const std::vector<int16_t> sox = soxDecodeRaw(data, channels, rate);
            ASSERT_EQ(sox.size(), size_t(frames) * 2);
            EXPECT_TRUE(std::equal(sox.begin(), sox.end(), whole.begin()));
        }
        EXPECT_EQ(render(path, rate, raw, {}, &info), whole);
        const Play seek{0, 0, 0, 5, 4321};
        EXPECT_EQ(render(path, rate, raw, seek, &info), render(wav, rate, 0, seek));
    }
}

TEST_F(DSPCodecTest, ALoopPlayedTwiceEndsInSilence)
{
    const int rate = 16000;
    const std::string path = adpcm("twice", 1, rate, 0.3);
    const Play play{1, 1000, 2000, -1, 0};
    const std::vector<int16_t> out = render(path, rate, ZVON_MODE_CREATE_COMPRESSED, play);
    // Stereo output of a mono sound: the loop region [1000, 3000) heard twice in a row.
    ASSERT_GE(out.size(), size_t(2 * (3000 + 2000)));
    for (size_t f = 0; f < 2000; ++f) {
        ASSERT_EQ(out[2 * (1000 + f)], out[2 * (3000 + f)]) << f;
    }
    // The loop heard twice puts the tone's end (0.3 s) 2,000 frames later, and after the file's
    // end (whole blocks, padded with silence) only silence follows.
    const size_t tone = size_t(rate) * 3 / 10;
    const size_t frames = soxSamples(path).size();
    ASSERT_GE(frames, tone);
    ASSERT_GE(out.size() / 2, frames + 2000);
    EXPECT_TRUE(std::any_of(out.begin() + long(2 * (tone + 2000 - 100)), out.begin() + long(2 * (tone + 2000)),
                            [](int16_t v) { return v != 0; }));
    EXPECT_TRUE(std::all_of(out.begin() + long(2 * (frames + 2000)), out.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(DSPCodecTest, TwoSeeksBeforeAMixDecodeFromTheLast)
{
    const int rate = 22050;
    const std::string path = adpcm("seeks", 1, rate, 0.5);
    expectTwoSeeksDecodeFromTheLast(path, rate, 2000, 6000, 4);
}

TEST_F(DSPCodecTest, ThirtyTwoUnitsServeThirtyTwoVoicesAndThe33rdPlaysVirtually)
{
    const int rate = 22050;
    Renderer r("pool", rate, 2, 100, 64);
    // A PCM channel of the least importance, then a compressed one of the most: it finds no
    // unit, and the PCM channel's voice cannot give it one.
    expectTheMostImportantTakesAUnit(r, adpcm("pool", 1, rate, 1.0), 32, [](std::vector<ZVON::Channel*>&) {});
}

TEST_F(DSPCodecTest, TheRenderToolPlaysCompressedSamplesAsDecodedOnes)
{
    if (!run("test -x " + renderTool())) {
        GTEST_SKIP() << renderTool() << " is not built";
    }
    expectRenderToolPlaysCompressedAsDecoded(adpcm("tool", 2, 44100, 0.4), "zvon_decode_", {""}, soxSamples);
}

} // namespace
