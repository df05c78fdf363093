// Stream voices: a stream rendered through the non-real-time WAV writer equals sox's decode of
// the file sample for sample, with loops, loop counts, seeks while playing and the deferred seek
// of a non-blocking stream that the stream thread performs; a finite loop count ends in silence;
// the refill rule (one block per block the play cursor has left); stopping during a fill and
// releasing while the stream thread runs.
#include "../../support/WaitUntil.h"
#include "ChannelStream.h"
#include "Codec.h"
#include "File.h"
#include "PlaybackTestSupport.h"
#include "SoundI.h"
#include "Stream.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using zvontest::Renderer;

constexpr int kRate = 44100;
constexpr unsigned int kBlock = Renderer::kBlock;

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class ChannelStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_bSox = run("command -v sox");
        if (!s_bSox) {
            return;
        }
        // 1.2 s of stereo: a sweep on the left, noise on the right (fixed seed).
        // One file per process: ctest runs the cases of this binary side by side.
        s_sPath = ::testing::TempDir() + "zvon_stream_source_" + std::to_string(getpid()) + ".wav";
        const std::string make = "sox -R -n -r 44100 -c 2 -b 16 '" + s_sPath + "' synth 1.2 sine 200-3000 whitenoise vol 0.6";
        if (!run(make)) {
            s_sFailure = make;
            return;
        }
        const std::string raw = s_sPath + ".raw";
        const std::string decode = "sox '" + s_sPath + "' -t raw -e signed -b 16 -L '" + raw + "'";
        if (!run(decode)) {
            s_sFailure = decode;
            return;
        }
        std::ifstream in(raw, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        s_aDecoded.resize(bytes.size() / 2);
        for (size_t i = 0; i < s_aDecoded.size(); ++i) {
            s_aDecoded[i] = int16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
        }
        if (s_aDecoded.empty()) {
            s_sFailure = decode + " (nothing decoded)";
        }
    }

    // Skipped where sox is missing; where it is installed but fails, the tests fail.
    void SetUp() override
    {
        if (!s_bSox) {
            GTEST_SKIP() << "sox is not installed";
        }
        ASSERT_TRUE(s_sFailure.empty()) << "sox failed: " << s_sFailure;
    }

    static unsigned int frames() { return unsigned(s_aDecoded.size() / 2); }

    // Frames [from, to) of sox's decode, interleaved.
    static std::vector<int16_t> decoded(unsigned int from, unsigned int to)
    {
        return std::vector<int16_t>(s_aDecoded.begin() + 2 * from, s_aDecoded.begin() + 2 * to);
    }

    struct Result {
        std::vector<int16_t> samples;
        int updates = 0;  // updates until the channel had stopped
    };

    // Plays the stream of `path` and renders until the channel stops; `step(i, channel)` runs
    // before update i.
    static Result render(const std::string& name, ZVON_MODE mode, const std::function<void(ZVON::Channel*)>& prepare,
                         const std::function<void(int, ZVON::Channel*)>& step = nullptr)
    {
        Result result;
        Renderer r(name, kRate, 2);
        ZVON::Sound* sound = nullptr;
        EXPECT_EQ(r->createStream(s_sPath.c_str(), ZVON_MODE_SOFTWARE | mode, nullptr, &sound), ZVON_OK);
        if (!sound) {
            return result;
        }
        ZVON::Channel* channel = nullptr;
        EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
        if (prepare) {
            prepare(channel);
        }
        EXPECT_EQ(channel->setPaused(false), ZVON_OK);
        bool playing = true;
        int i = 0;
        for (; i < 4000 && playing; ++i) {
            if (step) {
                step(i, channel);
            }
            r.update();
            playing = false;
            channel->isPlaying(&playing);
        }
        result.updates = i;
        sound->release();
        result.samples = r.finish();
        return result;
    }

    // The render starts with `expected` and is silent after it; the channel stopped within a
    // few blocks of the end.
    static void expectRender(const Result& got, const std::vector<int16_t>& expected)
    {
        ASSERT_GE(got.samples.size(), expected.size());
        size_t firstDiff = expected.size();
        for (size_t i = 0; i < expected.size(); ++i) {
            if (got.samples[i] != expected[i]) {
                firstDiff = i;
                break;
            }
        }
        EXPECT_EQ(firstDiff, expected.size()) << "first difference at frame " << firstDiff / 2;
        size_t loud = 0;
        for (size_t i = expected.size(); i < got.samples.size(); ++i) {
            loud += got.samples[i] != 0 ? 1 : 0;
        }
        EXPECT_EQ(loud, 0u) << "sound after the stream's end";
        EXPECT_LE(unsigned(got.updates) * kBlock, expected.size() / 2 + 3 * kBlock) << "the channel ran on";
    }

    static bool s_bSox;              // sox is installed
    static std::string s_sFailure;   // the sox command that failed, empty when none did
    static std::string s_sPath;
    static std::vector<int16_t> s_aDecoded;
};

bool ChannelStreamTest::s_bSox = false;
std::string ChannelStreamTest::s_sFailure;
std::string ChannelStreamTest::s_sPath;
std::vector<int16_t> ChannelStreamTest::s_aDecoded;

TEST_F(ChannelStreamTest, RenderEqualsTheDecodeWithLoopsAndLoopCounts)
{
    const unsigned int n = frames();
    const unsigned int loopStart = 30000;
    const unsigned int loopEnd = 41000;  // last frame of the loop
    auto concat = [](std::vector<std::vector<int16_t>> parts) {
        std::vector<int16_t> all;
        for (auto& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    };
    struct Case {
        const char* name;
        ZVON_MODE mode;
        int loopCount;         // -2: leave the sound's
        bool region;           // loop over [loopStart, loopEnd] instead of the whole stream
        std::vector<int16_t> expected;
    };
    const std::vector<Case> cases = {
        {"once", ZVON_MODE_LOOP_OFF, -2, false, decoded(0, n)},
        // A finite loop count ends at the stream's end: nothing of its start follows.
        {"whole_twice", ZVON_MODE_LOOP_NORMAL, 1, false, concat({decoded(0, n), decoded(0, n)})},
        {"whole_three_times", ZVON_MODE_LOOP_NORMAL, 2, false, concat({decoded(0, n), decoded(0, n), decoded(0, n)})},
        {"region_twice_more", ZVON_MODE_LOOP_NORMAL, 2, true,
         concat({decoded(0, loopEnd + 1), decoded(loopStart, loopEnd + 1), decoded(loopStart, loopEnd + 1),
                 decoded(loopEnd + 1, n)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result got = render(std::string("loops_") + c.name, c.mode, [&](ZVON::Channel* channel) {
            if (c.region) {
                ASSERT_EQ(channel->setLoopPoints(loopStart, ZVON_TIMEUNIT_PCM, loopEnd, ZVON_TIMEUNIT_PCM), ZVON_OK);
            }
            if (c.loopCount != -2) {
                ASSERT_EQ(channel->setLoopCount(c.loopCount), ZVON_OK);
            }
        });
        expectRender(got, c.expected);
    }
}

TEST_F(ChannelStreamTest, SeeksWhilePlayingContinueFromTheTarget)
{
    const unsigned int n = frames();
    struct Case {
        const char* name;
        int at;                 // update before which the seek is made
        unsigned int position;
        ZVON_TIMEUNIT unit;
        unsigned int target;    // frame
    };
    const Case cases[] = {
        {"forward", 20, 40000, ZVON_TIMEUNIT_PCM, 40000},
        {"backward", 150, 1000, ZVON_TIMEUNIT_PCM, 1000},
        {"milliseconds", 7, 500, ZVON_TIMEUNIT_MS, 22050},
        {"pcm_bytes", 3, 4 * 12345, ZVON_TIMEUNIT_PCMBYTES, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result got = render(std::string("seek_") + c.name, ZVON_MODE_LOOP_OFF, nullptr,
                                  [&](int i, ZVON::Channel* channel) {
                                      if (i == c.at) {
                                          ASSERT_EQ(channel->setPosition(c.position, c.unit), ZVON_OK);
                                          unsigned int at = 0;
                                          ASSERT_EQ(channel->getPosition(&at, ZVON_TIMEUNIT_PCM), ZVON_OK);
                                          EXPECT_EQ(at, c.target);
                                      }
                                  });
        std::vector<int16_t> expected = decoded(0, unsigned(c.at) * kBlock);
        const std::vector<int16_t> rest = decoded(c.target, n);
        expected.insert(expected.end(), rest.begin(), rest.end());
        expectRender(got, expected);
    }
    // Past the end is refused and changes nothing.
    const Result got = render("seek_past_end", ZVON_MODE_LOOP_OFF, [&](ZVON::Channel* channel) {
        EXPECT_EQ(channel->setPosition(n, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_POSITION);
        EXPECT_EQ(channel->setPosition(n - 1, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_EQ(channel->setPosition(0, ZVON_TIMEUNIT_PCM), ZVON_OK);
    });
    expectRender(got, decoded(0, n));
}

TEST_F(ChannelStreamTest, NonBlockingStreamSeeksOnTheStreamThread)
{
    const unsigned int n = frames();
    Renderer r("nonblocking_seek", kRate, 2);
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(r->createStream(s_sPath.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_OFF | ZVON_MODE_NONBLOCKING, nullptr,
                              &sound),
              ZVON_OK);
    auto* internal = static_cast<ZVON::SoundI*>(sound);
    auto waitForState = [&](int wanted) {
        int state = -1;
        return testing_support::waitUntil(
            [&] {
                internal->getOpenState(&state, nullptr, nullptr);
                return state == wanted;
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    };
    ASSERT_TRUE(waitForState(ZVON::SoundI::kOpenReady));
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    r.update(10);
    ASSERT_EQ(channel->setPaused(true), ZVON_OK);
    // Seeked from the application's thread: the stream is left seeking, and only the stream
    // thread (no update runs meanwhile) carries it out.
    ASSERT_EQ(channel->setPosition(33333, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(internal->m_nOpenState.load(), int(ZVON::SoundI::kOpenReadyToo));
    const bool done = testing_support::waitUntil(
        [&] { return internal->m_nOpenState.load() == ZVON::SoundI::kOpenReady; },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    ASSERT_TRUE(done) << "the stream thread did not seek";
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    bool playing = true;
    int updates = 0;
    for (; updates < 4000 && playing; ++updates) {
        r.update();
        playing = false;
        channel->isPlaying(&playing);
    }
    EXPECT_EQ(sound->release(), ZVON_OK);
    const std::vector<int16_t> samples = r.finish();
    std::vector<int16_t> expected = decoded(0, 10 * kBlock);
    const std::vector<int16_t> rest = decoded(33333, n);
    expected.insert(expected.end(), rest.begin(), rest.end());
    expectRender({samples, updates + 10}, expected);
}

// Bytes the engine's pool holds now.
int64_t poolBytes()
{
    int64_t current = 0;
    ZVON_Memory_GetStats(&current, nullptr);
    return current;
}

// A whole life of a system before measuring: the first init makes the library-wide locks once.
void warmUp()
{
    Renderer r("warm_up", kRate, 2);
    r.finish();
}

// Sounds and streams never released are the system's to free: its release gives back every
// byte, and their handles are refused from then on, without reading what was freed.
TEST_F(ChannelStreamTest, TheSystemsReleaseFreesItsSoundsAndTheirHandlesAreRefused)
{
    warmUp();
    const int64_t before = poolBytes();
    ZVON::Sound* stream = nullptr;
    ZVON::Sound* sample = nullptr;
    {
        Renderer r("left_to_the_system", kRate, 2);
        ASSERT_EQ(r->createStream(s_sPath.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL, nullptr, &stream),
                  ZVON_OK);
        ASSERT_EQ(r->createSound(s_sPath.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sample), ZVON_OK);
        ZVON::Sound* unplayed = nullptr;
        ASSERT_EQ(r->createStream(s_sPath.c_str(), ZVON_MODE_SOFTWARE, nullptr, &unplayed), ZVON_OK);
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, stream, false, &channel), ZVON_OK);
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sample, false, &channel), ZVON_OK);
        r.update(20);
        r.finish();
    }
    EXPECT_EQ(poolBytes(), before);
    unsigned int length = 0;
    for (ZVON::Sound* gone : {stream, sample}) {
        EXPECT_EQ(gone->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_HANDLE);
        EXPECT_EQ(gone->release(), ZVON_ERR_INVALID_HANDLE);
    }
}

// A non-blocking stream played (refused: not ready) and released while its open still runs: the
// release waits for the loader, then frees what the loader made (the ring and the stream's
// voice), and nothing stays. The disk is held busy until the release has begun, so the loader is
// caught in the middle.
TEST_F(ChannelStreamTest, ANonBlockingStreamReleasedWhileItLoadsLeavesNothingBehind)
{
    warmUp();
    const int64_t before = poolBytes();
    {
        Renderer r("released_loading", kRate, 2);
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(ZVON_File_SetDiskBusy(1), ZVON_OK);
        ASSERT_EQ(r->createStream(s_sPath.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING, nullptr, &sound),
                  ZVON_OK);
        auto* internal = static_cast<ZVON::SoundI*>(sound);
        ZVON::Channel* channel = nullptr;
        EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_ERR_NOT_READY);
        std::atomic<int> released{-1};
        std::thread releaser([&] { released = sound->release(); });
        const bool begun = testing_support::waitUntil(
            [&] { return (internal->m_nFlags.load() & ZVON::SoundI::kFlagReleasing) != 0; },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        ASSERT_EQ(ZVON_File_SetDiskBusy(0), ZVON_OK);
        releaser.join();
        ASSERT_TRUE(begun);
        EXPECT_EQ(released.load(), ZVON_OK);
        r.update(4);
        r.finish();
    }
    EXPECT_EQ(poolBytes(), before);
}

TEST_F(ChannelStreamTest, TheRingIsRefilledOneBlockPerBlockLeftBehind)
{
    // Streams fed from update only: nothing touches the counters between the steps.
    Renderer r("refill_rule", kRate, 2, 16, 16, ZVON_INIT_STREAM_FROM_UPDATE);
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(r->createStream(s_sPath.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL, nullptr, &sound), ZVON_OK);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    auto* stream = static_cast<ZVON::Stream*>(static_cast<ZVON::SoundI*>(sound));
    ZVON::ChannelStream* voice = stream->getStreamChannel();
    ASSERT_NE(voice, nullptr);
    const unsigned int block = stream->getBlockFrames();
    ASSERT_GE(block, 256u);
    ASSERT_GE(stream->getRingFrames(), 4 * block);
    struct Case {
        double ahead;   // blocks the play cursor is ahead of the refills
        unsigned int refilled;  // blocks refilled in one update
    };
    const Case cases[] = {{0.5, 0}, {1.0, 1}, {1.5, 1}, {2.0, 2}, {3.25, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        const uint32_t behind = voice->getConsumed() - voice->getFilled();
        voice->debugConsume(uint32_t(c.ahead * block) - behind);
        const uint32_t before = voice->getFilled();
        ASSERT_EQ(voice->updateStream(), ZVON_OK);
        EXPECT_EQ(voice->getFilled() - before, c.refilled * block);
        EXPECT_LT(voice->getConsumed() - voice->getFilled(), block);
    }
    sound->release();
}

// Every ring size a stream may have (two codec blocks and up) plays what the sound plays as a
// sample: the refill takes what the latest mix left behind, so no stale frame is heard.
TEST(ChannelStreamRingTest, EveryRingSizeRendersAsTheSample)
{
    if (!run("command -v sox") || !run("command -v lame")) {
        GTEST_SKIP() << "sox or lame is not installed";
    }
    const std::string base = ::testing::TempDir() + "zvon_stream_ring_" + std::to_string(getpid());
    const std::string wav = base + ".wav";
    const std::string mp3 = base + ".mp3";
    ASSERT_TRUE(run("sox -R -n -r 8000 -c 1 -b 16 '" + wav + "' synth 2.5 sine 100-3000 vol 0.6"));
    ASSERT_TRUE(run("lame --quiet -b 32 '" + wav + "' '" + mp3 + "'"));
    // Renders the file to its end, mixed at 48 kHz in blocks of 1,024 frames (171 of the file's
    // frames, two thirds of a block of a small ring) with the streams fed from update; ring 0
    // plays it as a sample.
    const auto render = [](const std::string& path, unsigned int ring) {
        Renderer r("ring_" + std::to_string(ring), 48000, 1, 8, 8, ZVON_INIT_STREAM_FROM_UPDATE, ZVON_SPEAKERMODE_RAW,
                   1024);
        ZVON_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.decodebuffersize = ring;
        ZVON::Sound* sound = nullptr;
        const ZVON_RESULT opened = ring ? r->createStream(path.c_str(), ZVON_MODE_SOFTWARE, &info, &sound)
                                        : r->createSound(path.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound);
        EXPECT_EQ(opened, ZVON_OK);
        if (!sound) {
            return std::vector<int16_t>();
        }
        ZVON::Channel* channel = nullptr;
        EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
        EXPECT_EQ(channel->setPan(-1.0f), ZVON_OK);  // a one-speaker mix at unity
        bool playing = true;
        for (int i = 0; i < 1000 && playing; ++i) {
            r.update();
            channel->isPlaying(&playing);
        }
        sound->release();
        return r.finish();
    };
    for (const std::string& path : {wav, mp3}) {
        const std::vector<int16_t> sample = render(path, 0);
        ASSERT_GT(sample.size(), size_t(2 * 48000)) << path;
        for (unsigned int ring : {256u, 512u, 768u, 1024u, 2048u, 2304u, 4096u}) {
            const std::vector<int16_t> stream = render(path, ring);
            const size_t n = std::min(stream.size(), sample.size());
            EXPECT_GE(n, sample.size() - 1024) << path << " ring " << ring;
            size_t first = n;
            for (size_t i = 0; i < n; ++i) {
                if (stream[i] != sample[i]) {
                    first = i;
                    break;
                }
            }
            EXPECT_EQ(first, n) << path << " ring " << ring << ": first difference at frame " << first;
        }
    }
    std::remove(wav.c_str());
    std::remove(mp3.c_str());
}

std::atomic<int> gFills{0};

// Holds the stream thread inside a refill until the test has begun to stop or release the
// stream: once armed, the read callback (on any thread but the test's) waits until the stream's
// file read is cancelled (a stop does that before it takes the stream's locks) or the stream is
// being released. The stop and the release then meet the thread in the middle of a fill every
// time, however busy the machine.
struct FillGate {
    std::atomic<bool> bArmed{false};
    std::atomic<bool> bEntered{false};
    std::atomic<bool> bGaveUp{false};   // a safety net: the test fails instead of hanging
    std::thread::id oTestThread;
    ZVON::SoundI* pStream = nullptr;
};
FillGate gGate;

bool stopOrReleaseBegun(ZVON::SoundI* stream)
{
    const ZVON::File* file = stream->m_pCodec ? stream->m_pCodec->getFile() : nullptr;
    return (file && file->isCancelled()) || (stream->m_nFlags.load() & ZVON::SoundI::kFlagReleasing);
}

ZVON_RESULT gatedRead(ZVON::Sound*, void* data, unsigned int bytes)
{
    ++gFills;
    auto* out = static_cast<int16_t*>(data);
    for (unsigned int i = 0; i < bytes / 2; ++i) {
        out[i] = int16_t(i * 37);
    }
    if (std::this_thread::get_id() != gGate.oTestThread && gGate.bArmed.exchange(false)) {
        gGate.bEntered = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stopOrReleaseBegun(gGate.pStream)) {
            if (std::chrono::steady_clock::now() > deadline) {
                gGate.bGaveUp = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return ZVON_OK;
}

TEST(ChannelStreamThreadTest, StoppingDuringAFillAndReleasingWhileTheThreadRunsAreClean)
{
    // A real-time output: its own mixer thread plays the ring and only the stream thread refills
    // it (the test's thread never mixes, so it never waits on the held stream thread).
    ZVON::System* system = nullptr;
    ASSERT_EQ(ZVON_System_Create(&system), ZVON_OK);
    ASSERT_EQ(system->setOutput(ZVON_OUTPUTTYPE_NOSOUND), ZVON_OK);
    ASSERT_EQ(system->setDSPBufferSize(kBlock, 4), ZVON_OK);
    ASSERT_EQ(system->init(8, 0, nullptr), ZVON_OK);
    gGate.oTestThread = std::this_thread::get_id();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ZVON_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.numchannels = 2;
        info.defaultfrequency = kRate;
        info.format = ZVON_SOUND_FORMAT_PCM16;
        info.length = 4 * kRate * 10;
        info.decodebuffersize = 1024;
        info.pcmreadcallback = gatedRead;
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createStream(nullptr, ZVON_MODE_OPEN_USER | ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL,
                                       &info, &sound),
                  ZVON_OK);
        gGate.pStream = static_cast<ZVON::SoundI*>(sound);
        gGate.bEntered = false;
        gGate.bArmed = true;
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
        // The mixer plays on, so the stream thread comes to refill and stays there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!gGate.bEntered && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(gGate.bEntered) << "the stream thread never refilled the ring";
        if (round % 2 == 0) {
            EXPECT_EQ(channel->stop(), ZVON_OK);
        }
        // Released (stopping a playing channel on the way) while the thread is inside a fill.
        EXPECT_EQ(sound->release(), ZVON_OK);
        EXPECT_FALSE(gGate.bGaveUp);
        const int after = gFills.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(gFills.load(), after) << "the stream thread filled a released stream";
        bool playing = true;
        channel->isPlaying(&playing);
        EXPECT_FALSE(playing);
    }
    EXPECT_EQ(system->release(), ZVON_OK);
}

} // namespace
