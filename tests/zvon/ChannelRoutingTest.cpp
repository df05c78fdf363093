// Channel delays and speaker routing judged from the rendered output: sample-exact starts,
// stops and pauses on the DSP clock, the end delay, speaker levels for each speaker mode with
// their errors, the speaker mix, and routing kept across a move to a virtual voice and back.
#include "ChannelI.h"
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace ZVON;
using zvontest::constant;
using zvontest::kConstantLevel;
using zvontest::Renderer;

// Renders a known constant signal through real channels and reads the 16-bit interleaved output to
// see what was heard, where and when. The signal does not touch zero, so a zero sample means
// silence. The recording starts at DSP clock 0, so a frame's number in it is also its clock. Tests
// that need exact results start the channel paused, set its delay or levels, unpause it and then
// mix whole blocks with update. Calls on the channel come before finish, which hands over the
// recording.
constexpr int kRoutingRate = 48000;
// One update mixes one block of this many frames, 256, so frame n x 256 is the first one mixed
// after n updates.
constexpr size_t kRoutingBlock = Renderer::kBlock;

// A looping 2D sound of the constant signal on a free channel, started `paused` or not.
void playConstant(Renderer& r, bool paused, Channel** channel)
{
    // Looping keeps the signal going past its 4800 frames, so silence in a longer render has
    // another cause than the sound running out.
    Sound* sound = r.sound(constant(4800), 1, kRoutingRate, ZVON_MODE_2D | ZVON_MODE_LOOP_NORMAL);
    // A failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop too.
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, paused, channel), ZVON_OK);
}

// First and last frame (of channel 0 of interleaved data) that is not silent; -1 for none.
long firstHeard(const std::vector<int16_t>& mix, int channels, size_t from = 0)
{
    for (size_t f = from; f * size_t(channels) < mix.size(); ++f) {
        if (mix[f * size_t(channels)] != 0) {
            return long(f);
        }
    }
    return -1;
}

// Counterpart of firstHeard. The search must start at a frame that is already heard, or the
// silence before the sound is what it finds.
long firstSilent(const std::vector<int16_t>& mix, int channels, size_t from)
{
    for (size_t f = from; f * size_t(channels) < mix.size(); ++f) {
        if (mix[f * size_t(channels)] == 0) {
            return long(f);
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Clock delays: 512 frames of silence are mixed first, so the clock has moved on.

struct ClockCase {
    // Also becomes the suffix of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    ZVON_DELAYTYPE type;
    unsigned int clock;      // DSP clock of the event
    long heardFrom;          // first frame heard
    long silentFrom;         // first silent frame after it (-1: heard to the end)
};

class DelayClockTest : public ::testing::TestWithParam<ClockCase> {};

// Two silent blocks put the clock at 512, and 14 more follow, so the recording holds 4096 frames.
// A clock inside a block must cut it there: 1000 is frame 232 of the block that begins at 768, and
// 2345 is frame 41 of the one at 2304.
TEST_P(DelayClockTest, TheSoundStartsStopsOrPausesOnThatOutputSample)
{
    const ClockCase& c = GetParam();
    Renderer r(c.name, kRoutingRate, 2);
    Sound* sound = r.sound(constant(4800), 1, kRoutingRate, ZVON_MODE_2D | ZVON_MODE_LOOP_NORMAL);
    r.update(2);
    unsigned int hi = 1, lo = 0;
    ASSERT_EQ(r->getDSPClock(&hi, &lo), ZVON_OK);
    ASSERT_EQ(hi, 0u);
    ASSERT_EQ(lo, 2 * kRoutingBlock);
    Channel* channel = nullptr;
    // Started paused, so that no frame of the sound is mixed before the delay is in place;
    // otherwise it could be heard from 512, ahead of a later start clock.
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    ASSERT_EQ(channel->setDelay(c.type, 0, c.clock), ZVON_OK);
    unsigned int readHi = 9, readLo = 0;
    ASSERT_EQ(channel->getDelay(c.type, &readHi, &readLo), ZVON_OK);
    EXPECT_EQ(readHi, 0u);
    EXPECT_EQ(readLo, c.clock);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(14);
    const std::vector<int16_t> mix = r.finish();
    ASSERT_EQ(mix.size(), 16 * kRoutingBlock * 2);
    EXPECT_EQ(firstHeard(mix, 2), c.heardFrom);
    EXPECT_EQ(firstSilent(mix, 2, size_t(c.heardFrom)), c.silentFrom);
}

INSTANTIATE_TEST_SUITE_P(Clocks, DelayClockTest, ::testing::Values(
    ClockCase{"StartMidBlock", ZVON_DELAYTYPE_DSPCLOCK_START, 1000, 1000, -1},
    ClockCase{"StartOnABlockEdge", ZVON_DELAYTYPE_DSPCLOCK_START, 1280, 1280, -1},
    ClockCase{"StartInThePastIsAtOnce", ZVON_DELAYTYPE_DSPCLOCK_START, 100, 512, -1},
    ClockCase{"EndMidBlock", ZVON_DELAYTYPE_DSPCLOCK_END, 2345, 512, 2345},
    ClockCase{"PauseMidBlock", ZVON_DELAYTYPE_DSPCLOCK_PAUSE, 3001, 512, 3001}),
    [](const ::testing::TestParamInfo<ClockCase>& p) { return std::string(p.param.name); });

// The clock is still 0 here, so both times count from the first frame. The start frame is heard
// and the end frame is not: 700 to 1899, or 1200 frames.
TEST(DelayTest, StartAndEndClocksTogetherCutAnExactWindow)
{
    Renderer r("Window", kRoutingRate, 2);
    Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(playConstant(r, true, &channel));
    ASSERT_EQ(channel->setDelay(ZVON_DELAYTYPE_DSPCLOCK_START, 0, 700), ZVON_OK);
    ASSERT_EQ(channel->setDelay(ZVON_DELAYTYPE_DSPCLOCK_END, 0, 1900), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(12);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), ZVON_ERR_INVALID_HANDLE) << "stopped at its end clock";
    const std::vector<int16_t> mix = r.finish();
    EXPECT_EQ(firstHeard(mix, 2), 700);
    EXPECT_EQ(firstSilent(mix, 2, 700), 1900);
    // The rest of the recording is checked as well, as a looping sound could otherwise come back
    // after the gap.
    EXPECT_EQ(firstHeard(mix, 2, 1900), -1);
}

TEST(DelayTest, BadTypesAndTheEndDelayInMilliseconds)
{
    Renderer r("Types", kRoutingRate, 2);
    Sound* sound = r.sound(constant(4800), 1, kRoutingRate, ZVON_MODE_2D);
    Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    EXPECT_EQ(channel->setDelay(ZVON_DELAYTYPE(4), 0, 0), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setDelay(ZVON_DELAYTYPE(-1), 0, 0), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getDelay(ZVON_DELAYTYPE(4), nullptr, nullptr), ZVON_ERR_INVALID_PARAM);
    // In milliseconds the delay is one number in the first value; the second, 77, is dropped and
    // reads back as 0.
    ASSERT_EQ(channel->setDelay(ZVON_DELAYTYPE_END_MS, 250, 77), ZVON_OK);
    unsigned int hi = 0, lo = 1;
    ASSERT_EQ(channel->getDelay(ZVON_DELAYTYPE_END_MS, &hi, &lo), ZVON_OK);
    EXPECT_EQ(hi, 250u);
    EXPECT_EQ(lo, 0u);
}

// The 300 frames end inside the second block and 4800 frames of delay follow, so the channel
// should finish after about 2 + 18.75 updates, that is 21. The limits 20 and 24 leave a few blocks
// of slack.
TEST(DelayTest, TheEndDelayKeepsAFinishedChannelPlayingUntilItHasCountedDown)
{
    Renderer r("EndDelay", kRoutingRate, 2);
    Sound* sound = r.sound(constant(300), 1, kRoutingRate, ZVON_MODE_2D);
    Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    ASSERT_EQ(channel->setDelay(ZVON_DELAYTYPE_END_MS, 100, 0), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    // 300 frames are out after two blocks; 100 ms are 18.75 blocks of 256 frames at 48 kHz.
    int updates = 0;
    bool playing = true;
    while (playing && updates < 100) {
        r.update(1);
        ++updates;
        // An error means the handle is no longer valid, which counts as finished.
        if (channel->isPlaying(&playing) != ZVON_OK) {
            playing = false;
        }
    }
    EXPECT_GE(updates, 20);
    EXPECT_LE(updates, 24);
    const std::vector<int16_t> mix = r.finish();
    EXPECT_EQ(firstSilent(mix, 2, 0), 300) << "the delay adds no sound";
}

// The delay of 1000 ms would last 187.5 blocks, so a channel that is over right after stop cannot
// have waited for it.
TEST(DelayTest, StopIgnoresTheEndDelay)
{
    Renderer r("StopNow", kRoutingRate, 2);
    Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(playConstant(r, false, &channel));
    ASSERT_EQ(channel->setDelay(ZVON_DELAYTYPE_END_MS, 1000, 0), ZVON_OK);
    r.update(2);
    ASSERT_EQ(channel->stop(), ZVON_OK);
    bool playing = true;
    // The result is not compared because the handle may already be invalid; the flag starts as
    // true, so the call must clear it even then.
    channel->isPlaying(&playing);
    EXPECT_FALSE(playing);
    int count = -1;
    ASSERT_EQ(r->getChannelsPlaying(&count), ZVON_OK);
    EXPECT_EQ(count, 0);
}

// ---------------------------------------------------------------------------------------------
// Speaker levels per speaker mode: a 2D mono constant at level 0.5 on one speaker shows on
// exactly one output channel.

struct SpeakerCase {
    const char* name;
    ZVON_SPEAKERMODE mode;
    int outputs;
    ZVON_SPEAKER speaker;
    int output;   // the output channel that carries it
};

class SpeakerLevelsTest : public ::testing::TestWithParam<SpeakerCase> {};

TEST_P(SpeakerLevelsTest, ALevelOnOneSpeakerIsHeardOnItsOutputAlone)
{
    const SpeakerCase& c = GetParam();
    Renderer r(c.name, kRoutingRate, c.outputs, 100, 64, 0, c.mode);
    Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(playConstant(r, true, &channel));
    const float level = 0.5f;
    ASSERT_EQ(channel->setSpeakerLevels(c.speaker, &level, 1), ZVON_OK);
    float back[2] = {-1.0f, -1.0f};
    ASSERT_EQ(channel->getSpeakerLevels(c.speaker, back, 2), ZVON_OK);
    EXPECT_EQ(back[0], 0.5f);
    EXPECT_EQ(back[1], 0.0f);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(4);
    const std::vector<int16_t> mix = r.finish();
    ASSERT_EQ(mix.size(), 4 * kRoutingBlock * size_t(c.outputs));
    for (int out = 0; out < c.outputs; ++out) {
        const int16_t v = mix[2 * kRoutingBlock * size_t(c.outputs) + size_t(out)];
        if (out == c.output) {
            // Half the constant's level, with 2 units of tolerance for rounding; the other outputs
            // must be exactly 0, so that no level leaks across.
            EXPECT_NEAR(v, kConstantLevel / 2, 2) << "output " << out;
        } else {
            EXPECT_EQ(v, 0) << "output " << out;
        }
    }
}

// Output rows skip the speakers a mode lacks. Quad has no centre or low frequency, so back left
// moves up to output 2; surround has a centre but no low frequency, so there it lands on 3.
INSTANTIATE_TEST_SUITE_P(Modes, SpeakerLevelsTest, ::testing::Values(
    SpeakerCase{"Mono", ZVON_SPEAKERMODE_MONO, 1, ZVON_SPEAKER_FRONT_LEFT, 0},
    SpeakerCase{"StereoRight", ZVON_SPEAKERMODE_STEREO, 2, ZVON_SPEAKER_FRONT_RIGHT, 1},
    SpeakerCase{"QuadBackLeftIsRowTwo", ZVON_SPEAKERMODE_QUAD, 4, ZVON_SPEAKER_BACK_LEFT, 2},
    SpeakerCase{"QuadBackRightIsRowThree", ZVON_SPEAKERMODE_QUAD, 4, ZVON_SPEAKER_BACK_RIGHT, 3},
    SpeakerCase{"SurroundCentre", ZVON_SPEAKERMODE_SURROUND, 5, ZVON_SPEAKER_FRONT_CENTER, 2},
    SpeakerCase{"SurroundBackLeftIsRowThree", ZVON_SPEAKERMODE_SURROUND, 5, ZVON_SPEAKER_BACK_LEFT, 3},
    SpeakerCase{"SurroundBackRightIsRowFour", ZVON_SPEAKERMODE_SURROUND, 5, ZVON_SPEAKER_BACK_RIGHT, 4},
    SpeakerCase{"FivePointOneLowFrequency", ZVON_SPEAKERMODE_5POINT1, 6, ZVON_SPEAKER_LOW_FREQUENCY, 3},
    SpeakerCase{"FivePointOneBackRight", ZVON_SPEAKERMODE_5POINT1, 6, ZVON_SPEAKER_BACK_RIGHT, 5},
    SpeakerCase{"SevenPointOneSideRight", ZVON_SPEAKERMODE_7POINT1, 8, ZVON_SPEAKER_SIDE_RIGHT, 7}),
    [](const ::testing::TestParamInfo<SpeakerCase>& p) { return std::string(p.param.name); });

struct SpeakerErrorCase {
    const char* name;
    ZVON_SPEAKERMODE mode;
    int outputs;
    // A plain int, so that values outside the speaker range such as -1 and 8 can be tried.
    int speaker;
    int count;
    bool nullLevels;
    ZVON_RESULT result;
};

class SpeakerLevelsErrorTest : public ::testing::TestWithParam<SpeakerErrorCase> {};

TEST_P(SpeakerLevelsErrorTest, RefusedWithTheRightResult)
{
    const SpeakerErrorCase& c = GetParam();
    Renderer r(c.name, kRoutingRate, c.outputs, 100, 64, 0, c.mode);
    Sound* sound = r.sound(constant(480), 1, kRoutingRate, ZVON_MODE_2D);
    Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    const float levels[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(channel->setSpeakerLevels(ZVON_SPEAKER(c.speaker), c.nullLevels ? nullptr : levels, c.count), c.result);
}

// A speaker that exists but is missing from the mode gives ZVON_ERR_INVALID_SPEAKER, while a
// number outside 0 to 7 or null levels give ZVON_ERR_INVALID_PARAM. Six levels pass although the
// sound has one channel; seven exceed the limit on input channels.
INSTANTIATE_TEST_SUITE_P(Errors, SpeakerLevelsErrorTest, ::testing::Values(
    SpeakerErrorCase{"StereoHasNoCentre", ZVON_SPEAKERMODE_STEREO, 2, 2, 1, false, ZVON_ERR_INVALID_SPEAKER},
    SpeakerErrorCase{"MonoHasNoRight", ZVON_SPEAKERMODE_MONO, 1, 1, 1, false, ZVON_ERR_INVALID_SPEAKER},
    SpeakerErrorCase{"QuadHasNoCentre", ZVON_SPEAKERMODE_QUAD, 4, 2, 1, false, ZVON_ERR_INVALID_SPEAKER},
    SpeakerErrorCase{"SurroundHasNoLowFrequency", ZVON_SPEAKERMODE_SURROUND, 5, 3, 1, false, ZVON_ERR_INVALID_SPEAKER},
    SpeakerErrorCase{"FivePointOneHasNoSides", ZVON_SPEAKERMODE_5POINT1, 6, 6, 1, false, ZVON_ERR_INVALID_SPEAKER},
    SpeakerErrorCase{"MoreLevelsThanInputChannels", ZVON_SPEAKERMODE_STEREO, 2, 0, 7, false,
                     ZVON_ERR_TOO_MANY_CHANNELS},
    SpeakerErrorCase{"NoLevels", ZVON_SPEAKERMODE_STEREO, 2, 0, 1, true, ZVON_ERR_INVALID_PARAM},
    SpeakerErrorCase{"NegativeSpeaker", ZVON_SPEAKERMODE_STEREO, 2, -1, 1, false, ZVON_ERR_INVALID_PARAM},
    SpeakerErrorCase{"SpeakerBeyondTheLast", ZVON_SPEAKERMODE_7POINT1, 8, 8, 1, false, ZVON_ERR_INVALID_PARAM},
    SpeakerErrorCase{"SixLevelsAreAllowed", ZVON_SPEAKERMODE_STEREO, 2, 1, 6, false, ZVON_OK}),
    [](const ::testing::TestParamInfo<SpeakerErrorCase>& p) { return std::string(p.param.name); });

TEST(SpeakerRoutingTest, TheSpeakerMixSetsEachSpeakersLevel)
{
    Renderer r("Mix", kRoutingRate, 2);
    Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(playConstant(r, true, &channel));
    ASSERT_EQ(channel->setSpeakerMix(0.25f, 0.75f, 0, 0, 0, 0, 0, 0), ZVON_OK);
    float fl = 0, fr = 0;
    ASSERT_EQ(channel->getSpeakerMix(&fl, &fr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ZVON_OK);
    EXPECT_EQ(fl, 0.25f);
    EXPECT_EQ(fr, 0.75f);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(3);
    const std::vector<int16_t> mix = r.finish();
    EXPECT_NEAR(mix[2 * kRoutingBlock * 2], kConstantLevel / 4, 2);
    EXPECT_NEAR(mix[2 * kRoutingBlock * 2 + 1], kConstantLevel * 3 / 4, 2);
}

// Nine blocks are mixed: 0 to 2 on the real voice, 3 to 5 virtual and 6 to 8 after the move back.
// The levels are set once, before the first move, so the later blocks show whether they were
// carried over.
TEST(SpeakerRoutingTest, LevelsAreKeptAcrossAMoveToAVirtualVoiceAndBack)
{
    Renderer r("KeptAcrossMoves", kRoutingRate, 2);
    Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(playConstant(r, true, &channel));
    const float left = 0.25f, right = 0.75f;
    ASSERT_EQ(channel->setSpeakerLevels(ZVON_SPEAKER_FRONT_LEFT, &left, 1), ZVON_OK);
    ASSERT_EQ(channel->setSpeakerLevels(ZVON_SPEAKER_FRONT_RIGHT, &right, 1), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(3);
    ChannelI* c = zvontest::internalChannel(channel);
    ASSERT_EQ(c->forceVirtual(true), ZVON_OK);
    bool isVirtual = false;
    ASSERT_EQ(channel->isVirtual(&isVirtual), ZVON_OK);
    ASSERT_TRUE(isVirtual);
    r.update(3);
    ASSERT_EQ(c->forceVirtual(false), ZVON_OK);
    r.update(3);
    // Asked after further updates, so the channel has had blocks in which to get back to a real
    // voice.
    ASSERT_EQ(channel->isVirtual(&isVirtual), ZVON_OK);
    EXPECT_FALSE(isVirtual);
    float back = 0.0f;
    ASSERT_EQ(channel->getSpeakerLevels(ZVON_SPEAKER_FRONT_RIGHT, &back, 1), ZVON_OK);
    EXPECT_EQ(back, 0.75f);
    const std::vector<int16_t> mix = r.finish();
    // Frame 256 lies before the virtual stretch and frame 2053, five into block 8, after it.
    for (size_t frame : {1 * kRoutingBlock, 8 * kRoutingBlock + 5}) {
        EXPECT_NEAR(mix[frame * 2], kConstantLevel / 4, 2) << frame;
        EXPECT_NEAR(mix[frame * 2 + 1], kConstantLevel * 3 / 4, 2) << frame;
    }
    EXPECT_EQ(mix[4 * kRoutingBlock * 2], 0) << "silent while virtual";
}

} // namespace
