// Compressed MP3 samples: made by lame, played through the MPEG decoding units exactly as the
// same file loaded whole (plain, with loops crossing frames, with seeks before and while
// playing, estimated and accurate lengths, mono and stereo); the pool of 16 units lends one per
// voice, the 17th compressed channel plays virtually and takes a voice back only from a
// compressed MP3, never from a PCM or IMA ADPCM channel, and while it waits the less important
// channels still take plain voices; starting and stopping allocates nothing.
#include "DecodeTestSupport.h"
#include "PlaybackTestSupport.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using decodetest::expectRenderToolPlaysCompressedAsDecoded;
using decodetest::expectTheMostImportantTakesAUnit;
using decodetest::expectTwoSeeksDecodeFromTheLast;
using decodetest::isVirtual;
using decodetest::loopingSound;
using decodetest::Play;
using decodetest::render;
using decodetest::renderTool;
using decodetest::run;
using decodetest::startAt;
using decodetest::useFileFramesAfterLoop;
using zvontest::Renderer;

class DSPCodecMPEGTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!run("command -v sox") || !run("command -v lame")) {
            GTEST_SKIP() << "sox or lame is not installed";
        }
    }

    // An MP3 made by lame from a sweep (and noise on a second channel).
    static std::string mp3(const std::string& name, int channels, int rate, double seconds)
    {
        const std::string wav = zvontest::testFilePath("zvon_mpeg_", name + ".wav");
        const std::string path = zvontest::testFilePath("zvon_mpeg_", name + ".mp3");
        const std::string synth = channels == 1 ? "synth " + std::to_string(seconds) + " sine 300-5000"
                                                : "synth " + std::to_string(seconds) + " sine 300-5000 pinknoise";
        EXPECT_TRUE(run("sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" + wav +
                        "' " + synth + " vol 0.5"));
        // Kept at the file's rate (lame would pick a lower one for a low bit rate).
        char resample[16];
        std::snprintf(resample, sizeof(resample), "%g", rate / 1000.0);
        EXPECT_TRUE(run("lame --quiet -b 128 --resample " + std::string(resample) + " '" + wav + "' '" + path + "'"));
        return path;
    }
};

TEST_F(DSPCodecMPEGTest, CompressedMp3PlaysExactlyAsTheFileLoadedWhole)
{
    struct Case {
        const char* sName;
        int nChannels;
        int nRate;
        ZVON_MODE nMode;   // besides software and compressed
        Play oPlay;
    };
    const Case cases[] = {
        {"stereo", 2, 44100, 0, {}},
        {"mono at 22050", 1, 22050, 0, {}},
        {"stereo, accurate length", 2, 44100, ZVON_MODE_ACCURATE_TIME, {}},
        {"loop once more", 2, 44100, 0, {1, 20000, 15000, -1, 0}},
        {"loop three times more, inside frames", 1, 32000, 0, {3, 5001, 2999, -1, 0}},
        {"seek before starting", 2, 44100, 0, {0, 0, 0, 0, 31111}},
        {"seek back while playing", 2, 44100, 0, {0, 0, 0, 60, 4321}},
        {"seek forward while playing", 1, 48000, 0, {0, 0, 0, 9, 40000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        const std::string path = mp3("file" + std::to_string(c.nChannels) + "_" + std::to_string(c.nRate), c.nChannels,
                                     c.nRate, 1.2);
        std::vector<int16_t> expected = render(path, c.nRate, c.nMode, c.oPlay);
        ASSERT_GT(expected.size(), size_t(c.nRate) / 4);
        if (c.oPlay.nLoopLength) {
            useFileFramesAfterLoop(expected, render(path, c.nRate, c.nMode, {}), c.oPlay);
        }
        const std::vector<int16_t> got = render(path, c.nRate, c.nMode | ZVON_MODE_CREATE_COMPRESSED, c.oPlay);
        // Sample for sample over the length both hold; the whole sample's channel may report its
        // end a frame later (its decode ran a frame past the length), over silence only.
        const size_t common = std::min(got.size(), expected.size());
        EXPECT_LE(std::max(got.size(), expected.size()) - common, size_t(2 * 1152 + 2 * Renderer::kBlock));
        size_t first = common;
        for (size_t i = 0; i < common; ++i) {
            if (got[i] != expected[i]) {
                first = i;
                break;
            }
        }
        EXPECT_EQ(first, common) << "first difference at frame " << first / 2;
        const std::vector<int16_t>& longer = got.size() > common ? got : expected;
        EXPECT_TRUE(std::all_of(longer.begin() + long(common), longer.end(), [](int16_t v) { return v == 0; }));
    }
}

TEST_F(DSPCodecMPEGTest, ALoopingCompressedMp3OfEstimatedLengthLoopsWhereItsDataEnds)
{
    // No "Info" frame and no accurate time: the length is an estimate a frame or more past the
    // data. The second pass starts right after the last frame, with no silence between.
    const int rate = 44100;
    const std::string wav = zvontest::testFilePath("zvon_mpeg_", "estimated.wav");
    const std::string path = zvontest::testFilePath("zvon_mpeg_", "estimated.mp3");
    ASSERT_TRUE(run("sox -R -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1.0 sine 300-5000 pinknoise vol 0.5"));
    ASSERT_TRUE(run("lame --quiet -t -b 128 '" + wav + "' '" + path + "'"));
    std::vector<int16_t> once = render(path, rate, 0, {});
    unsigned int dataFrames = 0;  // what the decoded sample holds: the frames of the data
    for (ZVON_MODE mode : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_CREATE_COMPRESSED)}) {
        SCOPED_TRACE(mode ? "compressed" : "decoded");
        Renderer r("estimated_loop", rate, 2);
        ZVON::Sound* sound = loopingSound(r, path, mode);
        ASSERT_NE(sound, nullptr);
        if (!mode) {
            ASSERT_EQ(sound->getLength(&dataFrames, ZVON_TIMEUNIT_PCM), ZVON_OK);
            ASSERT_GT(dataFrames, unsigned(rate * 9 / 10));
            ASSERT_GE(once.size(), size_t(dataFrames) * 2);
            once.resize(size_t(dataFrames) * 2);  // a render ends on a whole block
        }
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
        ASSERT_EQ(channel->setLoopCount(1), ZVON_OK);
        ASSERT_EQ(channel->setPaused(false), ZVON_OK);
        bool playing = true;
        for (int i = 0; i < 2000 && playing; ++i) {
            r.update();
            channel->isPlaying(&playing);
        }
        EXPECT_FALSE(playing);
        sound->release();
        const std::vector<int16_t> got = r.finish();
        ASSERT_GE(got.size(), 2 * once.size());
        for (int pass = 0; pass < 2; ++pass) {
            size_t first = once.size();
            for (size_t i = 0; i < once.size(); ++i) {
                if (got[size_t(pass) * once.size() + i] != once[i]) {
                    first = i;
                    break;
                }
            }
            EXPECT_EQ(first, once.size()) << "pass " << pass << ": first difference at frame " << first / 2;
        }
    }
}

TEST_F(DSPCodecMPEGTest, TwoSeeksBeforeAMixDecodeFromTheLast)
{
    const int rate = 44100;
    const std::string path = mp3("seeks", 2, rate, 1.0);
    expectTwoSeeksDecodeFromTheLast(path, rate, 2000, 26000, 8);
}

TEST_F(DSPCodecMPEGTest, SixteenUnitsServeSixteenVoicesAndThe17thPlaysVirtually)
{
    const int rate = 44100;
    Renderer r("pool", rate, 2, 100, 64);
    // A PCM channel and a compressed IMA ADPCM one of the least importance, then a compressed
    // MP3 of the most: it finds no unit, and neither of the others' voices can give it one.
    ZVON::Sound* adpcm = nullptr;
    const auto startAdpcm = [&](std::vector<ZVON::Channel*>& others) {
        const std::string adpcmPath = zvontest::testFilePath("zvon_mpeg_", "pool_adpcm.wav");
        ASSERT_TRUE(run("sox -R -n -r 22050 -c 1 -e ima-adpcm '" + adpcmPath + "' synth 1 sine 440"));
        ASSERT_EQ(r->createSound(adpcmPath.c_str(),
                                 ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_COMPRESSED | ZVON_MODE_LOOP_NORMAL, nullptr,
                                 &adpcm),
                  ZVON_OK);
        others.push_back(startAt(r, adpcm, 256));
        ASSERT_NE(others.back(), nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(expectTheMostImportantTakesAUnit(r, mp3("pool", 2, rate, 1.0), 16, startAdpcm));
    adpcm->release();
}

// A compressed sample waiting for a decoding unit, which no less important channel can give it,
// does not hold back the less important channels that wait for a plain voice.
TEST_F(DSPCodecMPEGTest, AChannelWaitingForADecodingUnitLetsLessImportantOnesTakeVoices)
{
    const int rate = 44100;
    const std::string path = mp3("waiting", 1, rate, 0.5);
    Renderer r("waiting", rate, 2, 100, 17);
    ZVON::Sound* compressed = loopingSound(r, path, ZVON_MODE_CREATE_COMPRESSED);
    ASSERT_NE(compressed, nullptr);
    ZVON::Sound* pcm = r.sound(std::vector<int16_t>(4000, 100), 1, rate, ZVON_MODE_LOOP_NORMAL);
    std::vector<ZVON::Channel*> units;
    for (int i = 0; i < 16; ++i) {
        units.push_back(startAt(r, compressed, 10));  // every unit, each more important than the waiters
    }
    ZVON::Channel* least = startAt(r, pcm, 250);      // the 17th voice
    ZVON::Channel* waitingForUnit = startAt(r, compressed, 50);
    ZVON::Channel* waitingForVoice = startAt(r, pcm, 60);
    ASSERT_TRUE(waitingForUnit && waitingForVoice && least);
    EXPECT_TRUE(isVirtual(waitingForUnit));
    EXPECT_TRUE(isVirtual(waitingForVoice));
    for (int update = 0; update < 3; ++update) {
        SCOPED_TRACE(update);
        r.update(1);
        EXPECT_TRUE(isVirtual(waitingForUnit));
        EXPECT_FALSE(isVirtual(waitingForVoice));
        EXPECT_TRUE(isVirtual(least));
        for (ZVON::Channel* c : units) {
            EXPECT_FALSE(isVirtual(c));
        }
    }
    compressed->release();
}

TEST_F(DSPCodecMPEGTest, TheRenderToolPlaysCompressedMp3AsDecoded)
{
    if (!run("test -x " + renderTool())) {
        GTEST_SKIP() << renderTool() << " is not built";
    }
    expectRenderToolPlaysCompressedAsDecoded(mp3("tool", 2, 44100, 0.8), "zvon_mpeg_", {"", "--loop 2 "},
                                             [](const std::string& wav) { return zvontest::readWav16(wav); });
}

} // namespace
