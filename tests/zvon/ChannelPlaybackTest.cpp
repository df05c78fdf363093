// Playback through the public API: what channels render into the mix (exact copies at the
// mixer's rate, volume, pan, frequency, pause, mute and group settings), channel handles and
// their stamps, voices going virtual and coming back, and sync points.
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <cstdint>
#include <string>
#include <cstdlib>
#include <vector>

namespace {

using zvontest::Renderer;

std::vector<int16_t> ramp(int frames, int channels)
{
    std::vector<int16_t> s(size_t(frames) * channels);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = int16_t((int(i) * 131) % 20000 - 10000);
    }
    return s;
}

TEST(ChannelPlaybackTest, StereoSampleAtTheMixerRateRendersExactly)
{
    Renderer r("exact", 22050, 2);
    const std::vector<int16_t> data = ramp(1000, 2);
    ZVON::Sound* sound = r.sound(data, 2, 22050);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    r.update(6);
    const std::vector<int16_t> out = r.finish();
    ASSERT_GE(out.size(), data.size() + 100);
    for (size_t i = 0; i < data.size(); ++i) {
        ASSERT_EQ(out[i], data[i]) << "sample " << i;
    }
    for (size_t i = data.size(); i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0) << "after the end, sample " << i;
    }
}

// A voice that a back-and-forth loop left going backwards plays the next sound it is given from
// the sound's start, forwards, as a voice that never played does.
TEST(ChannelPlaybackTest, ASoundStartsForwardsOnAVoiceABackAndForthLoopLeftGoingBack)
{
    Renderer r("bidi-reuse", 22050, 2, 100, 1);  // one voice: every play takes it
    const std::vector<int16_t> data = ramp(1000, 2);
    ZVON::Sound* sound = r.sound(data, 2, 22050, ZVON_MODE_LOOP_BIDI);
    ASSERT_EQ(sound->setLoopPoints(500, ZVON_TIMEUNIT_PCM, 999, ZVON_TIMEUNIT_PCM), ZVON_OK);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    r.update(5);  // 1280 frames: through the loop's end and some way back
    ASSERT_EQ(channel->stop(), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    r.update(2);
    const std::vector<int16_t> out = r.finish();
    constexpr size_t kSecondPlay = 2 * 5 * Renderer::kBlock;
    ASSERT_GE(out.size(), kSecondPlay + 4 * Renderer::kBlock);
    for (size_t i = 0; i < 4 * Renderer::kBlock; ++i) {
        ASSERT_EQ(out[kSecondPlay + i], data[i]) << "sample " << i << " of the second play";
    }
}

// Levels heard from a mono constant of 16000 on a stereo mix, mid-sound (after any ramp).
struct Heard {
    double fLeft;
    double fRight;
};

Heard measure(const std::vector<int16_t>& out, size_t from, size_t to)
{
    double left = 0.0;
    double right = 0.0;
    for (size_t f = from; f < to && 2 * f + 1 < out.size(); ++f) {
        left += out[2 * f];
        right += out[2 * f + 1];
    }
    const double n = double(to - from);
    return {left / n, right / n};
}

// Two new groups, the second hung under the first.
void nestedGroups(ZVON::System* system, ZVON::ChannelGroup** outer, ZVON::ChannelGroup** inner)
{
    ASSERT_EQ(system->createChannelGroup("outer", outer), ZVON_OK);
    ASSERT_EQ(system->createChannelGroup("inner", inner), ZVON_OK);
    ASSERT_EQ((*outer)->addGroup(*inner), ZVON_OK);
}

struct EffectCase {
    const char* sName;
    void (*pfnApply)(ZVON::System* system, ZVON::Channel* channel);
    double fLeft;
    double fRight;
};

constexpr double kCentre = 16000.0 * 0.70710678;  // an equal-power centre pan

const EffectCase kEffects[] = {
    {"plain", [](ZVON::System*, ZVON::Channel*) {}, kCentre, kCentre},
    {"volume_half", [](ZVON::System*, ZVON::Channel* c) { ASSERT_EQ(c->setVolume(0.5f), ZVON_OK); }, kCentre / 2,
     kCentre / 2},
    {"volume_clamped", [](ZVON::System*, ZVON::Channel* c) { ASSERT_EQ(c->setVolume(1.5f), ZVON_OK); }, kCentre,
     kCentre},
    {"pan_left", [](ZVON::System*, ZVON::Channel* c) { ASSERT_EQ(c->setPan(-1.0f), ZVON_OK); }, 16000.0, 0.0},
    {"pan_right", [](ZVON::System*, ZVON::Channel* c) { ASSERT_EQ(c->setPan(1.0f), ZVON_OK); }, 0.0, 16000.0},
    {"muted", [](ZVON::System*, ZVON::Channel* c) { ASSERT_EQ(c->setMute(true), ZVON_OK); }, 0.0, 0.0},
    {"paused", [](ZVON::System*, ZVON::Channel* c) { ASSERT_EQ(c->setPaused(true), ZVON_OK); }, 0.0, 0.0},
    {"group_half",
     [](ZVON::System* s, ZVON::Channel* c) {
         ZVON::ChannelGroup* g = nullptr;
         ASSERT_EQ(s->createChannelGroup("effects", &g), ZVON_OK);
         ASSERT_EQ(g->setVolume(0.5f), ZVON_OK);
         ASSERT_EQ(c->setChannelGroup(g), ZVON_OK);
     },
     kCentre / 2, kCentre / 2},
    {"nested_groups_quarter",
     [](ZVON::System* s, ZVON::Channel* c) {
         ZVON::ChannelGroup* outer = nullptr;
         ZVON::ChannelGroup* inner = nullptr;
         nestedGroups(s, &outer, &inner);
         ASSERT_EQ(outer->setVolume(0.5f), ZVON_OK);
         ASSERT_EQ(inner->setVolume(0.5f), ZVON_OK);
         ASSERT_EQ(c->setChannelGroup(inner), ZVON_OK);
     },
     kCentre / 4, kCentre / 4},
    {"master_half",
     [](ZVON::System* s, ZVON::Channel*) {
         ZVON::ChannelGroup* master = nullptr;
         ASSERT_EQ(s->getMasterChannelGroup(&master), ZVON_OK);
         ASSERT_EQ(master->setVolume(0.5f), ZVON_OK);
     },
     kCentre / 2, kCentre / 2},
    {"parent_group_paused",
     [](ZVON::System* s, ZVON::Channel* c) {
         ZVON::ChannelGroup* outer = nullptr;
         ZVON::ChannelGroup* inner = nullptr;
         nestedGroups(s, &outer, &inner);
         ASSERT_EQ(c->setChannelGroup(inner), ZVON_OK);
         ASSERT_EQ(outer->setPaused(true), ZVON_OK);
         bool paused = true;
         ASSERT_EQ(c->getPaused(&paused), ZVON_OK);
         EXPECT_FALSE(paused);  // the channel's own flag stays clear
     },
     0.0, 0.0},
    {"group_muted",
     [](ZVON::System* s, ZVON::Channel* c) {
         ZVON::ChannelGroup* g = nullptr;
         ASSERT_EQ(s->createChannelGroup("muted", &g), ZVON_OK);
         ASSERT_EQ(c->setChannelGroup(g), ZVON_OK);
         ASSERT_EQ(g->setMute(true), ZVON_OK);
     },
     0.0, 0.0},
};

class ChannelEffectTest : public ::testing::TestWithParam<EffectCase> {};

TEST_P(ChannelEffectTest, ChangesWhatTheMixHears)
{
    const EffectCase& c = GetParam();
    Renderer r(std::string("effect_") + c.sName, 22050, 2);
    ZVON::Sound* sound = r.sound(std::vector<int16_t>(4000, 16000), 1, 22050);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    c.pfnApply(r.system(), channel);
    r.update(8);
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
    const Heard heard = measure(r.finish(), 500, 1500);
    EXPECT_NEAR(heard.fLeft, c.fLeft, 2.0);
    EXPECT_NEAR(heard.fRight, c.fRight, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Effects, ChannelEffectTest, ::testing::ValuesIn(kEffects),
                         [](const auto& testInfo) { return std::string(testInfo.param.sName); });

// Frames of the mix (one channel of it) that are not silent.
size_t soundingFrames(const std::vector<int16_t>& out, int channels)
{
    size_t n = 0;
    for (size_t i = 0; i < out.size(); i += size_t(channels)) {
        n += out[i] != 0;
    }
    return n;
}

TEST(ChannelPlaybackTest, FrequencyScalesTheLengthHeard)
{
    struct Case {
        float fFrequency;
        size_t nFrames;
    };
    for (const Case& c : {Case{22050.0f, 2000}, Case{44100.0f, 1000}, Case{11025.0f, 4000}}) {
        Renderer r("frequency", 22050, 1);
        ZVON::Sound* sound = r.sound(std::vector<int16_t>(2000, 12000), 1, 22050);
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
        ASSERT_EQ(channel->setFrequency(c.fFrequency), ZVON_OK);
        ASSERT_EQ(channel->setPaused(false), ZVON_OK);
        r.update(20);
        EXPECT_NEAR(double(soundingFrames(r.finish(), 1)), double(c.nFrames), 2.0) << c.fFrequency;
    }
}

// A sound's variations move each start's frequency, volume and pan within their ranges, heard
// in the mix: six plays one after another, each measured on its own run of sounding frames.
TEST(ChannelPlaybackTest, VariationsMoveEachStartWithinTheirRanges)
{
    struct Play {
        size_t nFrames = 0; // sounding frames
        int nLeft = 0;      // first frame's levels
        int nRight = 0;
    };
    struct Case {
        const char* sName;
        float fFrequencyVar, fVolumeVar, fPanVar;
    };
    const Case cases[] = {{"none", 0, 0, 0}, {"frequency", 5000, 0, 0}, {"volume", 0, 0.4f, 0}, {"pan", 0, 0, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        Renderer r(std::string("variations_") + c.sName, 22050, 2);
        ZVON::Sound* sound = r.sound(std::vector<int16_t>(2000, 12000), 1, 22050);
        ASSERT_EQ(sound->setDefaults(22050.0f, 0.5f, 0.0f, 128), ZVON_OK);
        ASSERT_EQ(sound->setVariations(c.fFrequencyVar, c.fVolumeVar, c.fPanVar), ZVON_OK);
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, nullptr), ZVON_OK);
            r.update(16); // 4096 frames: the longest play and silence after it
        }
        const std::vector<int16_t> out = r.finish();
        std::vector<Play> plays;
        bool bSounding = false;
        for (size_t i = 0; i + 1 < out.size(); i += 2) {
            const bool bNow = out[i] != 0 || out[i + 1] != 0;
            if (bNow && !bSounding)
                plays.push_back({0, out[i], out[i + 1]});
            if (bNow)
                ++plays.back().nFrames;
            bSounding = bNow;
        }
        ASSERT_EQ(plays.size(), 6u);
        bool bVaried = false;
        for (const Play& p : plays) {
            bVaried = bVaried || p.nFrames != plays[0].nFrames || p.nLeft != plays[0].nLeft || p.nRight != plays[0].nRight;
            // Frequency 17050..27050 Hz: 2000 samples last 1630..2587 frames at 22050 Hz.
            EXPECT_GE(p.nFrames, c.fFrequencyVar > 0 ? 1628u : 1998u);
            EXPECT_LE(p.nFrames, c.fFrequencyVar > 0 ? 2589u : 2002u);
            // Volume 0.1..0.9 of the sample's level, shared by the two sides at the centre.
            const int nSum = p.nLeft + p.nRight;
            if (c.fPanVar == 0) {
                EXPECT_NEAR(p.nLeft, p.nRight, 2);
                const double fVolume = c.fVolumeVar > 0 ? 0.4 : 0.0;
                EXPECT_GE(nSum, int((0.5 - fVolume) * 12000 * 2 * 0.70) - 20);
                EXPECT_LE(nSum, int((0.5 + fVolume) * 12000 * 2 * 0.71) + 20);
            }
        }
        EXPECT_EQ(bVaried, c.fFrequencyVar > 0 || c.fVolumeVar > 0 || c.fPanVar > 0);
    }
}

// The stored frequency is the one played: past the voice's limit it is the limit.
TEST(ChannelPlaybackTest, FrequencyIsStoredWithinTheVoicesLimits)
{
    struct Case {
        float fSet;
        float fStored;
    };
    const Case cases[] = {
        {2000000.0f, 1000000.0f}, {1000000.0f, 1000000.0f}, {500000.0f, 500000.0f},
        {-5000000.0f, -1000000.0f},   // a software voice on a PCM sample plays backwards
        {22050.0f, 22050.0f},
    };
    for (const Case& c : cases) {
        Renderer r("frequency_limit", 22050, 1);
        ZVON::Sound* sound = r.sound(std::vector<int16_t>(2000, 12000), 1, 22050);
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
        ASSERT_EQ(channel->setFrequency(c.fSet), ZVON_OK);
        float stored = 0.0f;
        ASSERT_EQ(channel->getFrequency(&stored), ZVON_OK);
        EXPECT_EQ(stored, c.fStored) << c.fSet;
    }
}

TEST(ChannelPlaybackTest, SeveralChannelsMix)
{
    Renderer r("mix", 22050, 1);
    ZVON::Sound* a = r.sound(std::vector<int16_t>(1000, 3000), 1, 22050);
    ZVON::Sound* b = r.sound(std::vector<int16_t>(500, 5000), 1, 22050);
    ZVON::Channel* ca = nullptr;
    ZVON::Channel* cb = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, a, false, &ca), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, b, false, &cb), ZVON_OK);
    int playing = 0;
    ASSERT_EQ(r->getChannelsPlaying(&playing), ZVON_OK);
    EXPECT_EQ(playing, 2);
    r.update(6);
    const std::vector<int16_t> out = r.finish();
    // A mono mix of mono sounds: centre pan on one speaker is the left level of the law.
    const double centre = 0.70710678;
    EXPECT_NEAR(out[100], (3000 + 5000) * centre, 2.0);
    EXPECT_NEAR(out[700], 3000 * centre, 2.0);
    EXPECT_EQ(out[1200], 0);
}

// A mono 22,050 Hz mix with two new groups, the inner hung under the outer.
class ChannelGroupTest : public ::testing::Test {
protected:
    ChannelGroupTest() : m_oRenderer("groups", 22050, 1) {}

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(nestedGroups(m_oRenderer.system(), &m_pOuter, &m_pInner)); }

    // A paused channel in `group` of a constant 8,000 lasting `frames` frames.
    void playPausedIn(ZVON::ChannelGroup* group, int frames, ZVON::Channel** channel)
    {
        ZVON::Sound* sound = m_oRenderer.sound(std::vector<int16_t>(size_t(frames), 8000), 1, 22050);
        ASSERT_EQ(m_oRenderer->playSound(ZVON_CHANNEL_FREE, sound, true, channel), ZVON_OK);
        ASSERT_EQ((*channel)->setChannelGroup(group), ZVON_OK);
    }

    Renderer m_oRenderer;
    ZVON::ChannelGroup* m_pOuter = nullptr;
    ZVON::ChannelGroup* m_pInner = nullptr;
};

TEST_F(ChannelGroupTest, ReleasingAGroupHandsItsChannelsAndChildrenToTheMaster)
{
    Renderer& r = m_oRenderer;
    ZVON::Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(playPausedIn(m_pOuter, 3000, &channel));
    ASSERT_EQ(m_pOuter->setVolume(0.5f), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    ZVON::ChannelGroup* master = nullptr;
    ASSERT_EQ(r->getMasterChannelGroup(&master), ZVON_OK);
    EXPECT_EQ(master->release(), ZVON_ERR_INVALID_PARAM);  // the system's own
    r.update(2);
    ASSERT_EQ(m_pOuter->release(), ZVON_OK);
    float volume = 0.0f;
    EXPECT_EQ(m_pOuter->getVolume(&volume), ZVON_ERR_INVALID_HANDLE);  // gone
    ZVON::ChannelGroup* group = nullptr;
    ASSERT_EQ(channel->getChannelGroup(&group), ZVON_OK);
    EXPECT_EQ(group, master);
    ZVON::ChannelGroup* parent = nullptr;
    ASSERT_EQ(m_pInner->getParentGroup(&parent), ZVON_OK);
    EXPECT_EQ(parent, master);
    r.update(4);
    const std::vector<int16_t> out = r.finish();
    const double centre = 8000 * 0.70710678;
    EXPECT_NEAR(out[300], centre / 2, 2.0);   // under the half-volume group
    EXPECT_NEAR(out[1400], centre, 2.0);      // back under the master at full volume
}

TEST_F(ChannelGroupTest, PitchMultipliesDownTheTree)
{
    ASSERT_EQ(m_pOuter->setPitch(2.0f), ZVON_OK);
    ASSERT_EQ(m_pInner->setPitch(2.0f), ZVON_OK);
    EXPECT_EQ(m_pInner->setPitch(0.0f), ZVON_ERR_INVALID_PARAM);
    ZVON::Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(playPausedIn(m_pInner, 2000, &channel));
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    m_oRenderer.update(10);
    EXPECT_NEAR(double(soundingFrames(m_oRenderer.finish(), 1)), 500.0, 2.0);  // four times as fast
}

TEST(ChannelPlaybackTest, PlayingAStreamAgainStopsItsEarlierChannel)
{
    Renderer r("stream_again", 22050, 1);
    const std::vector<uint8_t> file = zvontest::makeWav16(std::vector<int16_t>(30000, 900), 1, 22050);
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(file.size());
    ZVON::Sound* stream = nullptr;
    ASSERT_EQ(r->createStream(reinterpret_cast<const char*>(file.data()), ZVON_MODE_OPEN_MEMORY, &info, &stream),
              ZVON_OK);
    ZVON::Channel* first = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, stream, false, &first), ZVON_OK);
    r.update(3);
    ZVON::Channel* second = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, stream, false, &second), ZVON_OK);
    bool playing = true;
    EXPECT_EQ(first->isPlaying(&playing), ZVON_ERR_INVALID_HANDLE);
    EXPECT_FALSE(playing);
    ASSERT_EQ(second->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
    unsigned int position = 1;
    ASSERT_EQ(second->getPosition(&position, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(position, 0u);  // the new play starts the stream from its beginning
    r.update(2);
    EXPECT_EQ(stream->release(), ZVON_OK);
    const std::vector<int16_t> out = r.finish();
    EXPECT_NEAR(out[100], 900 * 0.70710678, 2.0);
}

// Handles.

ZVON::Channel* withStamp(ZVON::Channel* handle, uint32_t stamp)
{
    const uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(handle));
    return reinterpret_cast<ZVON::Channel*>(uintptr_t((value & 0xFFFF0000u) | stamp));
}

TEST(ChannelHandleTest, StampsTellCurrentStoppedAndOlderPlays)
{
    Renderer r("handles", 22050, 1);
    ZVON::Sound* sound = r.sound(std::vector<int16_t>(5000, 100), 1, 22050);
    ZVON::Channel* first = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &first), ZVON_OK);
    int index = -1;
    ASSERT_EQ(first->getIndex(&index), ZVON_OK);
    ASSERT_EQ(first->stop(), ZVON_OK);
    ZVON::Channel* second = nullptr;
    ASSERT_EQ(r->playSound(index, sound, false, &second), ZVON_OK);
    ASSERT_EQ(second->stop(), ZVON_OK);
    ZVON::Channel* third = nullptr;
    ASSERT_EQ(r->playSound(index, sound, false, &third), ZVON_OK);
    ASSERT_EQ(third->stop(), ZVON_OK);

    struct Case {
        const char* sName;
        ZVON::Channel* pHandle;
        ZVON_RESULT eResult;
    };
    const Case cases[] = {
        {"stamp 0 always validates", withStamp(third, 0), ZVON_OK},
        {"the stopped play's handle", third, ZVON_ERR_INVALID_HANDLE},
        {"one play earlier", second, static_cast<ZVON_RESULT>(11)},
        {"two plays earlier", first, static_cast<ZVON_RESULT>(11)},
        {"a system index no system has", reinterpret_cast<ZVON::Channel*>(uintptr_t(0xE0000001u)),
         ZVON_ERR_INVALID_HANDLE},
        {"a channel index past the table", reinterpret_cast<ZVON::Channel*>(uintptr_t(0x1FFF0001u)),
         ZVON_ERR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        bool playing = true;
        EXPECT_EQ(c.pHandle->isPlaying(&playing), c.eResult) << c.sName;
        EXPECT_FALSE(playing) << c.sName;
    }
}

TEST(ChannelHandleTest, StampWrapsFrom65535To1)
{
    Renderer r("stamps", 22050, 1, 1);
    ZVON::Sound* sound = r.sound(std::vector<int16_t>(100, 100), 1, 22050);
    ZVON::Channel* channel = nullptr;
    uint32_t last = 0;
    // Each play-and-stop moves the stamp on by two (one for the stop, one for the new play).
    for (int i = 0; i < 40000; ++i) {
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
        const uint32_t stamp = uint32_t(reinterpret_cast<uintptr_t>(channel)) & 0xFFFF;
        ASSERT_NE(stamp, 0u);
        if (stamp < last) {
            EXPECT_LE(stamp, 2u);  // wrapped past 65535, never through 0
            return;
        }
        last = stamp;
        ASSERT_EQ(channel->stop(), ZVON_OK);
    }
    FAIL() << "the stamp never wrapped";
}

TEST(ChannelHandleTest, ReusingAFinishedChannelKeepsItsHandle)
{
    Renderer r("reuse", 22050, 1);
    ZVON::Sound* sound = r.sound(std::vector<int16_t>(100, 100), 1, 22050);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    r.update(1);  // mixes the whole sound; the next update would free the channel
    ZVON::Channel* before = channel;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_REUSE, sound, false, &channel), ZVON_OK);
    EXPECT_EQ(channel, before);
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
}

TEST(ChannelPlaybackTest, RefusesWhatCannotPlay)
{
    Renderer r("refusals", 22050, 1);
    ZVON::Channel* channel = withStamp(nullptr, 1);
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, nullptr, false, &channel), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(channel, nullptr);
    ZVON::Sound* sound = r.sound(std::vector<int16_t>(100, 100), 1, 22050);
    EXPECT_EQ(r->playSound(100, sound, false, &channel), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(r->playSound(-7, sound, false, &channel), ZVON_ERR_INVALID_PARAM);
}

TEST(ChannelPlaybackTest, ReleasingASoundStopsItsChannels)
{
    Renderer r("release", 22050, 1);
    ZVON::Sound* sound = r.sound(std::vector<int16_t>(100000, 100), 1, 22050);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    r.update(1);
    const std::vector<int16_t> again(100000, 100);
    ZVON::Sound* other = r.sound(again, 1, 22050);
    ASSERT_NE(other, nullptr);
    // The renderer releases both sounds before the system; mixing on must not touch them.
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
    const std::vector<int16_t> out = r.finish();
    EXPECT_FALSE(out.empty());
}

// Virtual voices.

class VirtualVoiceTest : public ::testing::Test {
protected:
    VirtualVoiceTest() : m_oRenderer("virtual", 22050, 1, 100, 64) {}

    void SetUp() override
    {
        m_pSound = m_oRenderer.sound(std::vector<int16_t>(2000, 50), 1, 22050, ZVON_MODE_LOOP_NORMAL);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(m_oRenderer->playSound(ZVON_CHANNEL_FREE, m_pSound, false, &m_apReal[i]), ZVON_OK);
            bool isVirtual = true;
            ASSERT_EQ(m_apReal[i]->isVirtual(&isVirtual), ZVON_OK);
            ASSERT_FALSE(isVirtual) << i;
        }
        ASSERT_EQ(m_oRenderer->playSound(ZVON_CHANNEL_FREE, m_pSound, false, &m_pExtra), ZVON_OK);
    }

    bool isVirtual(ZVON::Channel* channel)
    {
        bool v = false;
        EXPECT_EQ(channel->isVirtual(&v), ZVON_OK);
        return v;
    }

    Renderer m_oRenderer;
    ZVON::Sound* m_pSound = nullptr;
    ZVON::Channel* m_apReal[64] = {};
    ZVON::Channel* m_pExtra = nullptr;
};

TEST_F(VirtualVoiceTest, The65thSoundPlaysVirtuallyUntilAVoiceIsFree)
{
    EXPECT_TRUE(isVirtual(m_pExtra));
    bool playing = false;
    ASSERT_EQ(m_pExtra->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
    m_oRenderer.update(2);
    EXPECT_TRUE(isVirtual(m_pExtra));  // nobody gave way
    ASSERT_EQ(m_apReal[10]->stop(), ZVON_OK);
    m_oRenderer.update(1);
    EXPECT_FALSE(isVirtual(m_pExtra));
    ASSERT_EQ(m_pExtra->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
}

TEST_F(VirtualVoiceTest, AMoreImportantVirtualSoundTakesTheLeastImportantVoice)
{
    ASSERT_EQ(m_apReal[20]->setPriority(200), ZVON_OK);  // the least important of the real ones
    ASSERT_EQ(m_pExtra->setPriority(0), ZVON_OK);
    ASSERT_EQ(m_pExtra->setPosition(1234, ZVON_TIMEUNIT_PCM), ZVON_OK);
    m_oRenderer.update(1);
    EXPECT_FALSE(isVirtual(m_pExtra));
    EXPECT_TRUE(isVirtual(m_apReal[20]));
    // The swapped-in channel goes on from where its virtual voice was.
    unsigned int position = 0;
    ASSERT_EQ(m_pExtra->getPosition(&position, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_GE(position, 1234u);
    EXPECT_LT(position, 1234u + 2 * Renderer::kBlock);
    for (int i = 0; i < 64; ++i) {
        if (i != 20) {
            EXPECT_FALSE(isVirtual(m_apReal[i])) << i;
        }
    }
}

// The swap's two walks meet: going down, the most important virtual channels take the voices of
// the least important real ones, taken from the bottom up; a virtual channel with no less
// important real channel below it stays virtual, and nothing moves back and forth afterwards.
TEST_F(VirtualVoiceTest, VirtualSoundsTakeVoicesFromTheBottomUpUntilTheWalksMeet)
{
    ZVON::Channel* low230 = m_apReal[5];
    ZVON::Channel* low240 = m_apReal[6];
    ZVON::Channel* low250 = m_apReal[7];
    ASSERT_EQ(low230->setPriority(230), ZVON_OK);
    ASSERT_EQ(low240->setPriority(240), ZVON_OK);
    ASSERT_EQ(low250->setPriority(250), ZVON_OK);
    ZVON::Channel* second = nullptr;
    ZVON::Channel* between = nullptr;
    ASSERT_EQ(m_oRenderer->playSound(ZVON_CHANNEL_FREE, m_pSound, false, &second), ZVON_OK);
    ASSERT_EQ(m_oRenderer->playSound(ZVON_CHANNEL_FREE, m_pSound, false, &between), ZVON_OK);
    ASSERT_EQ(m_pExtra->setPriority(0), ZVON_OK);
    ASSERT_EQ(second->setPriority(10), ZVON_OK);
    ASSERT_EQ(between->setPriority(245), ZVON_OK);  // above 250 only, which the first swap takes
    for (int update = 0; update < 3; ++update) {
        SCOPED_TRACE(update);
        m_oRenderer.update(1);
        EXPECT_FALSE(isVirtual(m_pExtra));
        EXPECT_FALSE(isVirtual(second));
        EXPECT_TRUE(isVirtual(low250));
        EXPECT_TRUE(isVirtual(low240));
        EXPECT_TRUE(isVirtual(between));
        EXPECT_FALSE(isVirtual(low230));
        int real = 0;
        for (ZVON::Channel* c : m_apReal) {
            real += isVirtual(c) ? 0 : 1;
        }
        EXPECT_EQ(real, 62);
    }
    // A voice freed above: the most important waiting channel gets it.
    ASSERT_EQ(m_apReal[30]->stop(), ZVON_OK);
    m_oRenderer.update(1);
    EXPECT_FALSE(isVirtual(low240));
    EXPECT_TRUE(isVirtual(between));
    EXPECT_TRUE(isVirtual(low250));
}

// A channel moved to a virtual voice and back keeps what its caller changed since the play:
// a channel set to play once still ends, and one given loop points still loops between them.
TEST_F(VirtualVoiceTest, AChannelKeepsItsLoopModeAndLoopPointsAcrossMoves)
{
    ZVON::Channel* once = m_apReal[20];
    ZVON::Channel* looped = m_apReal[21];
    ASSERT_EQ(once->setMode(ZVON_MODE_LOOP_OFF), ZVON_OK);
    ASSERT_EQ(looped->setLoopPoints(100, ZVON_TIMEUNIT_PCM, 399, ZVON_TIMEUNIT_PCM), ZVON_OK);
    for (ZVON::Channel* c : {once, looped}) {
        ASSERT_EQ(c->setPriority(250), ZVON_OK);
    }
    // Two more important sounds push both onto virtual voices.
    ZVON::Channel* second = nullptr;
    ASSERT_EQ(m_oRenderer->playSound(ZVON_CHANNEL_FREE, m_pSound, false, &second), ZVON_OK);
    ASSERT_EQ(m_pExtra->setPriority(0), ZVON_OK);
    ASSERT_EQ(second->setPriority(0), ZVON_OK);
    m_oRenderer.update(1);
    ASSERT_TRUE(isVirtual(once));
    ASSERT_TRUE(isVirtual(looped));
    ZVON_MODE mode = 0;
    ASSERT_EQ(once->getMode(&mode), ZVON_OK);
    EXPECT_TRUE(mode & ZVON_MODE_LOOP_OFF);
    // And back to real ones.
    ASSERT_EQ(m_pExtra->stop(), ZVON_OK);
    ASSERT_EQ(second->stop(), ZVON_OK);
    m_oRenderer.update(1);
    ASSERT_FALSE(isVirtual(once));
    ASSERT_FALSE(isVirtual(looped));
    m_oRenderer.update(20);  // 5,120 frames: the 2,000-frame sound would have wrapped twice
    bool playing = false;
    EXPECT_EQ(once->isPlaying(&playing), ZVON_ERR_INVALID_HANDLE) << "a sound set to play once ended";
    unsigned int position = 0;
    ASSERT_EQ(looped->getPosition(&position, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_GE(position, 100u);
    EXPECT_LE(position, 400u);
}

// Channels changed from this thread while the device's thread mixes them.
TEST(ChannelDeviceTest, PlayingAndStoppingWhileTheDeviceMixes)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ZVON::System* system = nullptr;
    ASSERT_EQ(ZVON_System_Create(&system), ZVON_OK);
    ASSERT_EQ(system->setOutput(ZVON_OUTPUTTYPE_DEVICE), ZVON_OK);
    ASSERT_EQ(system->setSoftwareChannels(16), ZVON_OK);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), ZVON_OK);
    ASSERT_EQ(system->init(24, 0, nullptr), ZVON_OK);
    std::vector<int16_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = int16_t(i * 37);
    }
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(data.size() * 2);
    info.numchannels = 1;
    info.defaultfrequency = 22050;
    info.format = ZVON_SOUND_FORMAT_PCM16;
    ZVON::Sound* sounds[2] = {};
    for (ZVON::Sound*& sound : sounds) {
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(data.data()),
                                      ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE, &info, &sound),
                  ZVON_OK);
    }
    ZVON::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("busy", &group), ZVON_OK);
    std::mt19937 random(7);
    std::vector<ZVON::Channel*> channels;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(700)) {
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(ZVON_CHANNEL_FREE, sounds[random() % 2], true, &channel), ZVON_OK);
        channel->setVolume(float(random() % 100) / 100.0f);
        channel->setPan(float(random() % 200) / 100.0f - 1.0f);
        channel->setFrequency(float(8000 + random() % 40000));
        if (random() % 3 == 0) {
            channel->setChannelGroup(group);
        }
        channel->setPaused(false);
        channels.push_back(channel);
        if (random() % 4 == 0) {
            channels[random() % channels.size()]->stop();  // stale handles just answer errors
        }
        if (random() % 10 == 0) {
            group->setPaused(random() % 2 == 0);
        }
        ASSERT_EQ(system->update(), ZVON_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One sound goes while channels may still play it.
    ASSERT_EQ(sounds[0]->release(), ZVON_OK);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(system->update(), ZVON_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(sounds[1]->release(), ZVON_OK);
    ASSERT_EQ(system->release(), ZVON_OK);
}

// Sync points.

std::vector<intptr_t> gSyncs;

// A 1,000-frame mono WAV at 22,050 Hz with cue points at the frames given, in that order.
std::vector<uint8_t> wavWithCues(std::initializer_list<uint32_t> offsets)
{
    std::vector<uint8_t> file = zvontest::makeWav16(std::vector<int16_t>(1000, 10), 1, 22050);
    const uint8_t count = uint8_t(offsets.size());
    std::vector<uint8_t> cue = {'c', 'u', 'e', ' ', uint8_t(4 + count * 24), 0, 0, 0, count, 0, 0, 0};
    for (uint32_t offset : offsets) {
        const uint8_t point[24] = {uint8_t(offset), 0, 0, 0, 0, 0, 0, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0,
                                   0, 0, 0, 0, uint8_t(offset), uint8_t(offset >> 8), 0, 0};
        cue.insert(cue.end(), point, point + 24);
    }
    file.insert(file.end(), cue.begin(), cue.end());
    const uint32_t riffSize = uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i) {
        file[4 + i] = uint8_t(riffSize >> (8 * i));
    }
    return file;
}

ZVON_RESULT recordSync(ZVON::Channel*, int type, void* data1, void*)
{
    if (type == 2) {
        gSyncs.push_back(reinterpret_cast<intptr_t>(data1));
    }
    return ZVON_OK;
}

TEST(ChannelPlaybackTest, SyncPointsFireInOrderAsPlaybackPassesThem)
{
    // A WAV file with cue points at frames 900, 100 and 300 (given out of order).
    const std::vector<uint8_t> file = wavWithCues({900u, 100u, 300u});
    Renderer r("sync", 22050, 1);
    ZVON::Sound* sound = nullptr;
    ASSERT_NO_FATAL_FAILURE(zvontest::createFromMemory(r.system(), file, 0, &sound));
    gSyncs.clear();
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    ASSERT_EQ(channel->setCallback(&recordSync), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(1);  // mixes frames 0..255
    r.update(1);  // passes 100, mixes up to 511
    EXPECT_EQ(gSyncs, (std::vector<intptr_t>{0}));
    r.update(4);  // passes 300 and, at the end, 900
    EXPECT_EQ(gSyncs, (std::vector<intptr_t>{0, 1, 2}));
    sound->release();
}

// Sync points already passed are not reported again when the channel moves to a virtual voice
// and back: the cursor is reseated at the position the channel goes on from.
TEST(ChannelPlaybackTest, SyncPointsPassedBeforeAMoveAreNotReportedAgain)
{
    const std::vector<uint8_t> file = wavWithCues({100u, 900u});
    Renderer r("sync_move", 22050, 1, 100, 1);  // one real voice
    ZVON::Sound* sound = nullptr;
    ASSERT_NO_FATAL_FAILURE(zvontest::createFromMemory(r.system(), file, 0, &sound));
    ZVON::Sound* other = r.sound(std::vector<int16_t>(4000, 20), 1, 22050, ZVON_MODE_LOOP_NORMAL);
    gSyncs.clear();
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    ASSERT_EQ(channel->setCallback(&recordSync), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(2);  // passes 100
    ASSERT_EQ(gSyncs, (std::vector<intptr_t>{0}));
    // A more important sound takes the only voice, then gives it back.
    ZVON::Channel* intruder = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, other, true, &intruder), ZVON_OK);
    ASSERT_EQ(intruder->setPriority(0), ZVON_OK);
    ASSERT_EQ(intruder->setPaused(false), ZVON_OK);
    r.update(1);
    bool isVirtual = false;
    ASSERT_EQ(channel->isVirtual(&isVirtual), ZVON_OK);
    ASSERT_TRUE(isVirtual);
    ASSERT_EQ(intruder->stop(), ZVON_OK);
    r.update(1);
    ASSERT_EQ(channel->isVirtual(&isVirtual), ZVON_OK);
    ASSERT_FALSE(isVirtual);
    r.update(4);  // on past 900 and to the end
    EXPECT_EQ(gSyncs, (std::vector<intptr_t>{0, 1}));
    sound->release();
}

} // namespace
