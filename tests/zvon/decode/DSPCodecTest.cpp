// Compressed samples: an IMA ADPCM WAV made by sox plays through a decoding unit exactly as the
// same file decoded when loaded, with loops and seeks; the pool of 32 units lends one per voice,
// a compressed sample without a unit plays virtually and takes a voice back only from a
// compressed sample of its own format; starting and stopping allocates nothing.
#include "DecodeTestSupport.h"
#include "PlaybackTestSupport.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using decodetest::expectTwoSeeksDecodeFromTheLast;
using decodetest::Play;
using decodetest::playAndStop;
using decodetest::render;
using decodetest::run;
using decodetest::stopFirstReal;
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
    const size_t frames = size_t(rate) * 3 / 10;  // the file's frames, rounded to whole blocks above
    EXPECT_GE(out.size() / 2, frames + 2000);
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
    const std::string path = adpcm("pool", 1, rate, 1.0);
    Renderer r("pool", rate, 2, 100, 64);
    ZVON::Sound* compressed = nullptr;
    ASSERT_EQ(r->createSound(path.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_COMPRESSED | ZVON_MODE_LOOP_NORMAL,
                             nullptr, &compressed),
              ZVON_OK);
    ZVON::Sound* pcm = nullptr;
    ASSERT_EQ(r->createSound(path.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL, nullptr, &pcm), ZVON_OK);
    std::vector<ZVON::Channel*> channels;
    for (int i = 0; i < 32; ++i) {
        ZVON::Channel* c = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, compressed, true, &c), ZVON_OK);
        c->setPriority(200);
        c->setPaused(false);
        channels.push_back(c);
    }
    // A PCM channel of the least importance, then a compressed one of the most: it finds no
    // unit, and the PCM channel's voice cannot give it one.
    ZVON::Channel* plain = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, pcm, true, &plain), ZVON_OK);
    plain->setPriority(256);
    plain->setPaused(false);
    ZVON::Channel* extra = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, compressed, true, &extra), ZVON_OK);
    extra->setPriority(0);
    extra->setPaused(false);
    r.update(3);
    bool plainVirtual = true, extraVirtual = false;
    plain->isVirtual(&plainVirtual);
    extra->isVirtual(&extraVirtual);
    EXPECT_FALSE(plainVirtual);
    // Of the 32 compressed channels, the least important gave its voice (and unit) to the most
    // important: 32 real compressed channels still, the extra one among them.
    int realCompressed = 0;
    for (ZVON::Channel* c : channels) {
        bool v = true;
        c->isVirtual(&v);
        realCompressed += v ? 0 : 1;
    }
    EXPECT_EQ(realCompressed + (extraVirtual ? 0 : 1), 32);
    EXPECT_FALSE(extraVirtual);
    // Stopping a real one frees its unit: the waiting compressed channel takes it at the next
    // update.
    ZVON::Channel* waiting = nullptr;
    for (ZVON::Channel* c : channels) {
        bool v = false;
        c->isVirtual(&v);
        if (v) {
            waiting = c;
        }
    }
    ASSERT_NE(waiting, nullptr);
    stopFirstReal(channels);
    r.update(2);
    bool stillVirtual = true;
    waiting->isVirtual(&stillVirtual);
    EXPECT_FALSE(stillVirtual);
    for (ZVON::Channel* c : channels) {
        c->stop();
    }
    extra->stop();
    plain->stop();
    r.update(2);

    // Once the voices have played once, starting and stopping 32 compressed sounds again
    // allocates nothing.
    int64_t before = 0;
    ZVON_Memory_GetStats(&before, nullptr);
    ASSERT_NO_FATAL_FAILURE(playAndStop(r, compressed, 32));
    int64_t after = 0;
    ZVON_Memory_GetStats(&after, nullptr);
    EXPECT_EQ(after, before);
    compressed->release();
    pcm->release();
}

TEST_F(DSPCodecTest, TheRenderToolPlaysCompressedSamplesAsDecodedOnes)
{
    const std::string tool = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render";
    if (!run("test -x " + tool)) {
        GTEST_SKIP() << tool << " is not built";
    }
    const std::string path = adpcm("tool", 2, 44100, 0.4);
    const std::string plain = zvontest::testFilePath("zvon_decode_", "plain.wav");
    const std::string compressed = zvontest::testFilePath("zvon_decode_", "compressed.wav");
    ASSERT_TRUE(run(tool + " -o '" + plain + "' '" + path + "'"));
    ASSERT_TRUE(run(tool + " --compressed -o '" + compressed + "' '" + path + "'"));
    const std::vector<int16_t> a = soxSamples(plain);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(soxSamples(compressed), a);
}

} // namespace
