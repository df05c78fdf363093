// Test support for samples kept compressed: a sample rendered with loops and seeks, and the
// channel handling the decoding units' pool tests share.
#pragma once

#include "PlaybackTestSupport.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace decodetest {

inline bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct Play {
    int nLoopCount = 0;      // with a loop: times it repeats
    unsigned int nLoopStart = 0;
    unsigned int nLoopLength = 0;
    int nSeekAt = -1;        // update at which the position is set (-1 none)
    unsigned int nSeekTo = 0;
};

// Plays the sound (created with the loop mode `play` needs) on a channel with `play`'s loop
// points, loop count and seek, until it stops; every update mixes one block.
inline void playThrough(zvontest::Renderer& r, ZVON::Sound* sound, const Play& play)
{
    if (play.nLoopLength) {
        EXPECT_EQ(sound->setLoopPoints(play.nLoopStart, ZVON_TIMEUNIT_PCM, play.nLoopStart + play.nLoopLength - 1,
                                       ZVON_TIMEUNIT_PCM),
                  ZVON_OK);
    }
    ZVON::Channel* channel = nullptr;
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    if (!channel) {
        return;
    }
    if (play.nLoopLength) {
        EXPECT_EQ(channel->setLoopCount(play.nLoopCount), ZVON_OK);
    }
    if (play.nSeekAt == 0) {
        EXPECT_EQ(channel->setPosition(play.nSeekTo, ZVON_TIMEUNIT_PCM), ZVON_OK);
    }
    EXPECT_EQ(channel->setPaused(false), ZVON_OK);
    bool playing = true;
    for (int i = 1; i < 20000 && playing; ++i) {
        r.update();
        if (i == play.nSeekAt) {
            EXPECT_EQ(channel->setPosition(play.nSeekTo, ZVON_TIMEUNIT_PCM), ZVON_OK);
        }
        channel->isPlaying(&playing);
    }
    EXPECT_FALSE(playing);
}

// The loop mode a sound is created with for `play`.
inline ZVON_MODE loopMode(const Play& play)
{
    return play.nLoopLength ? ZVON_MODE_LOOP_NORMAL : ZVON_MODE_LOOP_OFF;
}

// Renders the file at its own rate, created with mode (and info, for headerless data), until it
// stops, to `outputs` output channels.
inline std::vector<int16_t> render(const std::string& path, int rate, ZVON_MODE mode, const Play& play,
                                   ZVON_CREATESOUNDEXINFO* info = nullptr, int outputs = 2)
{
    zvontest::Renderer r(std::string(mode & ZVON_MODE_CREATE_COMPRESSED ? "compressed" : "decoded"), rate, outputs);
    ZVON::Sound* sound = nullptr;
    EXPECT_EQ(r->createSound(path.c_str(), ZVON_MODE_SOFTWARE | loopMode(play) | mode, info, &sound), ZVON_OK);
    if (!sound) {
        return {};
    }
    playThrough(r, sound, play);
    sound->release();
    return r.finish();
}

// A looping sound of the file, kept compressed or not by `mode`; the caller releases it.
inline ZVON::Sound* loopingSound(zvontest::Renderer& r, const std::string& path, ZVON_MODE mode)
{
    ZVON::Sound* sound = nullptr;
    EXPECT_EQ(r->createSound(path.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL | mode, nullptr, &sound),
              ZVON_OK);
    return sound;
}

// Starts the sound on a free channel at `priority` (0 the most important).
inline ZVON::Channel* startAt(zvontest::Renderer& r, ZVON::Sound* sound, int priority)
{
    ZVON::Channel* c = nullptr;
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &c), ZVON_OK);
    if (c) {
        EXPECT_EQ(c->setPriority(priority), ZVON_OK);
        EXPECT_EQ(c->setPaused(false), ZVON_OK);
    }
    return c;
}

// Whether the channel plays on a virtual voice.
inline bool isVirtual(ZVON::Channel* channel)
{
    bool v = false;
    EXPECT_EQ(channel->isVirtual(&v), ZVON_OK);
    return v;
}

// How many of `channels` play on a voice; `waiting` is set to the last that plays virtually.
inline int countReal(const std::vector<ZVON::Channel*>& channels, ZVON::Channel** waiting)
{
    int real = 0;
    for (ZVON::Channel* c : channels) {
        bool v = true;
        c->isVirtual(&v);
        real += v ? 0 : 1;
        *waiting = v ? c : *waiting;
    }
    return real;
}

// The start of a decoding units' pool test: looping sounds of the file, one kept compressed and
// one decoded at load (the caller releases both), and `count` channels of the compressed one at
// priority 200 started into `channels`, each finding a voice and a unit.
inline void startUnitPool(zvontest::Renderer& r, const std::string& path, int count, ZVON::Sound** compressed,
                          ZVON::Sound** pcm, std::vector<ZVON::Channel*>& channels)
{
    *compressed = loopingSound(r, path, ZVON_MODE_CREATE_COMPRESSED);
    *pcm = loopingSound(r, path, 0);
    ASSERT_TRUE(*compressed && *pcm);
    for (int i = 0; i < count; ++i) {
        ZVON::Channel* c = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, *compressed, true, &c), ZVON_OK);
        c->setPriority(200);
        c->setPaused(false);
        EXPECT_FALSE(isVirtual(c)) << i;
        channels.push_back(c);
    }
}

// A compressed sample given two positions before its first mix plays from the last: its first
// `updates` blocks are those of the sample loaded whole and started at `last`.
inline void expectTwoSeeksDecodeFromTheLast(const std::string& path, int rate, unsigned int first, unsigned int last,
                                            int updates)
{
    zvontest::Renderer r("seeks", rate, 2);
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(r->createSound(path.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_COMPRESSED, nullptr, &sound), ZVON_OK);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    ASSERT_EQ(channel->setPosition(first, ZVON_TIMEUNIT_PCM), ZVON_OK);
    ASSERT_EQ(channel->setPosition(last, ZVON_TIMEUNIT_PCM), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(updates);
    sound->release();
    const std::vector<int16_t> got = r.finish();
    const std::vector<int16_t> decoded = render(path, rate, 0, {0, 0, 0, 0, last});
    const size_t samples = size_t(updates) * zvontest::Renderer::kBlock * 2;
    ASSERT_GE(got.size(), samples);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(samples), decoded.begin()));
}

// A sample loaded whole plays the loop-edge frames it keeps for interpolation (copies of the
// loop start) for 4 frames after its last loop; a decoding unit plays the file's own. Puts the
// file's frames there in `expected` (stereo output, as `file`).
inline void useFileFramesAfterLoop(std::vector<int16_t>& expected, const std::vector<int16_t>& file, const Play& play)
{
    const size_t loopEnd = play.nLoopStart + play.nLoopLength;
    const size_t exit = loopEnd + size_t(play.nLoopCount) * play.nLoopLength;
    for (size_t k = 0; k < 4 * 2; ++k) {
        expected[exit * 2 + k] = file[loopEnd * 2 + k];
    }
}

// Stops the first of `channels` that plays on a voice (not virtually).
inline void stopFirstReal(const std::vector<ZVON::Channel*>& channels)
{
    for (ZVON::Channel* c : channels) {
        bool v = true;
        c->isVirtual(&v);
        if (!v) {
            c->stop();
            break;
        }
    }
}

// Starts `count` channels of `sound`, mixes two blocks, stops them and mixes two more.
inline void playAndStop(zvontest::Renderer& r, ZVON::Sound* sound, int count)
{
    std::vector<ZVON::Channel*> channels;
    for (int i = 0; i < count; ++i) {
        ZVON::Channel* c = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &c), ZVON_OK);
        channels.push_back(c);
    }
    r.update(2);
    for (ZVON::Channel* c : channels) {
        c->stop();
    }
    r.update(2);
}

// Stopping the first real one of `channels` frees its voice and decoding unit: `waiting`, virtual
// until then, takes them at the next update.
inline void expectWaitingTakesTheFreedUnit(zvontest::Renderer& r, const std::vector<ZVON::Channel*>& channels,
                                           ZVON::Channel* waiting)
{
    ASSERT_NE(waiting, nullptr);
    stopFirstReal(channels);
    r.update(2);
    EXPECT_FALSE(isVirtual(waiting));
}

// Stops `channels` and `others`; then, the voices having played once, starting and stopping
// `count` channels of `sound` again allocates nothing.
inline void expectReplayAllocatesNothing(zvontest::Renderer& r, const std::vector<ZVON::Channel*>& channels,
                                         const std::vector<ZVON::Channel*>& others, ZVON::Sound* sound, int count)
{
    for (ZVON::Channel* c : channels) {
        c->stop();
    }
    for (ZVON::Channel* c : others) {
        c->stop();
    }
    r.update(2);
    int64_t before = 0;
    ZVON_Memory_GetStats(&before, nullptr);
    ASSERT_NO_FATAL_FAILURE(playAndStop(r, sound, count));
    int64_t after = 0;
    ZVON_Memory_GetStats(&after, nullptr);
    EXPECT_EQ(after, before);
}

// A decoding units' pool test whole. `count` compressed channels of the file at `path` hold every
// unit (startUnitPool); a PCM channel of the least importance plays beside them, with the channels
// `startOthers` adds to `others`. A compressed channel of the most importance then finds no unit and
// starts virtual; at the next updates it takes the least important compressed channel's voice and
// unit, while the PCM channel and the others keep their voices. Stopping a real compressed channel
// frees its unit for the one left waiting, and once the voices have played, starting and stopping
// `count` compressed channels again allocates nothing.
inline void expectTheMostImportantTakesAUnit(
    zvontest::Renderer& r, const std::string& path, int count,
    const std::function<void(std::vector<ZVON::Channel*>& others)>& startOthers)
{
    ZVON::Sound* compressed = nullptr;
    ZVON::Sound* pcm = nullptr;
    std::vector<ZVON::Channel*> channels;
    ASSERT_NO_FATAL_FAILURE(startUnitPool(r, path, count, &compressed, &pcm, channels));
    ZVON::Channel* plain = startAt(r, pcm, 256);
    ASSERT_NE(plain, nullptr);
    std::vector<ZVON::Channel*> others;
    ASSERT_NO_FATAL_FAILURE(startOthers(others));
    ZVON::Channel* extra = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, compressed, true, &extra), ZVON_OK);
    EXPECT_TRUE(isVirtual(extra));
    extra->setPriority(0);
    extra->setPaused(false);
    r.update(3);
    EXPECT_FALSE(isVirtual(plain));
    for (size_t i = 0; i < others.size(); ++i) {
        EXPECT_FALSE(isVirtual(others[i])) << "other channel " << i;
    }
    EXPECT_FALSE(isVirtual(extra));  // it took the least important compressed channel's voice and unit
    ZVON::Channel* waiting = nullptr;
    EXPECT_EQ(countReal(channels, &waiting), count - 1);
    ASSERT_NO_FATAL_FAILURE(expectWaitingTakesTheFreedUnit(r, channels, waiting));
    others.insert(others.begin(), {extra, plain});
    ASSERT_NO_FATAL_FAILURE(expectReplayAllocatesNothing(r, channels, others, compressed, count));
    compressed->release();
    pcm->release();
}

// The render tool beside the tests.
inline std::string renderTool()
{
    return std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render";
}

// The render tool's output of the file at `path` kept compressed (--compressed) is that of the
// file decoded at load, with each of `options`; `samples` reads the WAVs it writes (named with
// `prefix`).
inline void expectRenderToolPlaysCompressedAsDecoded(
    const std::string& path, const char* prefix, std::initializer_list<const char*> options,
    const std::function<std::vector<int16_t>(const std::string&)>& samples)
{
    const std::string plain = zvontest::testFilePath(prefix, "plain.wav");
    const std::string compressed = zvontest::testFilePath(prefix, "compressed.wav");
    for (const char* option : options) {
        SCOPED_TRACE(option);
        ASSERT_TRUE(run(renderTool() + " " + option + "-o '" + plain + "' '" + path + "'"));
        ASSERT_TRUE(run(renderTool() + " " + option + "--compressed -o '" + compressed + "' '" + path + "'"));
        const std::vector<int16_t> a = samples(plain);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(samples(compressed), a);
    }
}

} // namespace decodetest
