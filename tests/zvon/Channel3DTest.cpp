// 3D channels judged from what they render: distance laws, cones, Doppler pitch, the listener
// rules, geometry occlusion with its smoothing, audibility and the priority key, and virtual
// voices taken and given back.
#include "ChannelI.h"
#include "ChannelTable.h"
#include "PlaybackTestSupport.h"
#include "SystemI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace ZVON;
using zvontest::Renderer;

// A 1 kHz cycle is 48 frames at this rate, so the 4800-frame loops below hold 100 whole cycles and
// the 480-frame sound holds ten.
constexpr int k3DRate = 48000;
constexpr size_t k3DBlock = Renderer::kBlock;

// A loop of whole cycles (frames a multiple of rate / hz).
std::vector<int16_t> loopTone(double hz, int frames, double amplitude = 16384.0)
{
    // The amplitude has to stay below 32768 for the peaks to fit in 16 bits. The default of 16384
    // is half of full scale, an RMS of about 11585 before any gain.
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        out[size_t(i)] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / k3DRate)));
    }
    return out;
}

// RMS of one channel of interleaved stereo over frames [from, to).
double channelRms(const std::vector<int16_t>& mix, int channel, size_t from, size_t to, int channels = 2)
{
    // The loop also stops at the end of the mix, so a window reaching past it is shortened, and
    // one wholly outside returns 0 instead of dividing by zero.
    double sum = 0.0;
    size_t n = 0;
    for (size_t f = from; f < to && (f * size_t(channels) + size_t(channel)) < mix.size(); ++f, ++n) {
        const double v = mix[f * size_t(channels) + size_t(channel)];
        sum += v * v;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// Amplitude ratio to decibels: 0.5 is about -6.02. A ratio of 0 gives minus infinity, so silent
// cases must be checked before calling this.
double dB(double ratio) { return 20.0 * std::log10(ratio); }

// Rising zero crossings per second of one channel over frames [from, to), interpolated.
double frequencyOf(const std::vector<int16_t>& mix, int channel, size_t from, size_t to)
{
    // A negative first means no crossing has been seen yet. That crossing starts the measurement
    // without being counted, so crossings is the number of whole periods between first and last.
    // Unlike channelRms this does not check the mix's size, and it assumes stereo.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t f = from + 1; f < to; ++f) {
        const double a = mix[(f - 1) * 2 + size_t(channel)];
        const double b = mix[f * 2 + size_t(channel)];
        if (a < 0.0 && b >= 0.0) {
            // Places the crossing between two samples on a straight line: a = -300 and b = 100 put
            // it 0.75 of a frame after f - 1. The test above makes b - a positive, so the division
            // is sound, and a sample of exactly 0 counts once.
            const double at = double(f - 1) + (-a) / (b - a);
            if (first < 0.0) {
                first = at;
            } else {
                ++crossings;
            }
            last = at;
        }
    }
    // Crossings at frames 48, 96 and 144 are two periods over 96 frames: 2 * 48000 / 96 = 1000 Hz.
    // Fewer than two crossings measure nothing and give 0.
    return crossings > 0 ? crossings * double(k3DRate) / (last - first) : 0.0;
}

const ZVON_VECTOR kOrigin = {0.0f, 0.0f, 0.0f};

// A looping 1 kHz 3D tone played paused (to be placed, then unpaused by the caller).
Channel* play3D(Renderer& r, ZVON_MODE extra = 0, Sound** soundOut = nullptr)
{
    Sound* sound = r.sound(loopTone(1000.0, 4800), 1, k3DRate, ZVON_MODE_3D | ZVON_MODE_LOOP_NORMAL | extra);
    Channel* channel = nullptr;
    // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and this function
    // has one to return. After a failure the caller may receive a null channel.
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    if (soundOut) {
        *soundOut = sound;
    }
    return channel;
}

// Puts the channel at `position` moving at `velocity`, with a cone (angles in degrees, and the
// volume outside) facing `orientation`.
void placeWithCone(Channel* channel, const ZVON_VECTOR& position, const ZVON_VECTOR& velocity, float inside,
                   float outside, float outsideVolume, const ZVON_VECTOR& orientation)
{
    // A failing ASSERT leaves just this helper, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(channel->set3DAttributes(&position, &velocity), ZVON_OK);
    ASSERT_EQ(channel->set3DConeSettings(inside, outside, outsideVolume), ZVON_OK);
    ASSERT_EQ(channel->set3DConeOrientation(&orientation), ZVON_OK);
}

// ---------------------------------------------------------------------------------------------
// Distance laws: a window at a reference distance, then the channel moves; the level ratio of
// the two windows is the law's gain ratio, worked out by hand for each row.

float reciprocalLaw(Channel*, float distance) { return 1.0f / (1.0f + distance); }

// x is a distance and y the gain there, in order of rising distance. Between two points the gain
// runs in a straight line: 5 lies halfway from 1.0 to 0.5 and gives 0.75. Past the last point it
// stays at 0.1.
ZVON_VECTOR gCurve[3] = {{0.0f, 1.0f, 0.0f}, {10.0f, 0.5f, 0.0f}, {20.0f, 0.1f, 0.0f}};

// The test compares gain / referenceGain with the rendered ratio, so neither value is checked as
// an absolute level. A gain of 0 selects the silence check, and referenceGain then goes unused.
struct RolloffCase {
    const char* name;
    ZVON_MODE mode;        // rolloff bits
    float min, max;        // distances
    float scale;           // the system's rolloff scale
    float reference;       // distance of the first window
    float referenceGain;   // gain there
    float distance;        // distance of the second window
    float gain;            // gain there (0: silence)
    bool callback;         // the system's rolloff callback 1 / (1 + d)
};

class RolloffTest : public ::testing::TestWithParam<RolloffCase> {};

TEST_P(RolloffTest, RenderedLevelFollowsTheLaw)
{
    const RolloffCase& c = GetParam();
    Renderer r(c.name, k3DRate, 2);
    ASSERT_EQ(r->set3DSettings(1.0f, 1.0f, c.scale), ZVON_OK);
    if (c.callback) {
        ASSERT_EQ(r->set3DRolloffCallback(reciprocalLaw), ZVON_OK);
    }
    Channel* channel = play3D(r, c.mode);
    ASSERT_EQ(channel->set3DMinMaxDistance(c.min, c.max), ZVON_OK);
    if (c.mode & ZVON_MODE_3D_CUSTOM_ROLLOFF) {
        ASSERT_EQ(channel->set3DCustomRolloff(gCurve, 3), ZVON_OK);
    }
    const ZVON_VECTOR near = {0.0f, 0.0f, c.reference};
    // Placed while still paused, so no block is rendered from the default position. Zero velocity
    // keeps Doppler from shifting the tone.
    ASSERT_EQ(channel->set3DAttributes(&near, &kOrigin), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(10);
    const ZVON_VECTOR far = {0.0f, 0.0f, c.distance};
    ASSERT_EQ(channel->set3DAttributes(&far, nullptr), ZVON_OK);
    r.update(10);
    const std::vector<int16_t> mix = r.finish();
    // Ten blocks are rendered before the move and ten after it. Starting the windows at blocks 2
    // and 12 keeps the gain change at the start and at the move out of both.
    const double before = channelRms(mix, 0, 2 * k3DBlock, 10 * k3DBlock);
    const double after = channelRms(mix, 0, 12 * k3DBlock, 20 * k3DBlock);
    // Straight ahead both speakers carry the same level.
    EXPECT_NEAR(after, channelRms(mix, 1, 12 * k3DBlock, 20 * k3DBlock), 1.0);
    // Silence is judged by its level, since the logarithm of a zero ratio has no finite value to
    // compare.
    if (c.gain == 0.0f) {
        EXPECT_LT(after, 1.0) << "silent beyond the law's end";
        return;
    }
    ASSERT_GT(before, 100.0);
    // 0.05 dB is a level error of about 0.6 percent.
    EXPECT_NEAR(dB(after / before), dB(double(c.gain) / double(c.referenceGain)), 0.05);
}

// The inverse law is what a channel follows when neither rolloff bit is set, hence 0. The other
// two are real bits that play3D adds to the 3D and loop modes.
constexpr ZVON_MODE kInverse = 0;
constexpr ZVON_MODE kLinear = ZVON_MODE_3D_LINEAR_ROLLOFF;
constexpr ZVON_MODE kCustom = ZVON_MODE_3D_CUSTOM_ROLLOFF;

// With the scale, min 2 at distance 6 gives 2 / (2 + 2 * (6 - 2)) = 0.2; past the maximum, 10
// counts as 5 and gives 1/5. Linear at 6 is 1 - 5/10 = 0.5. The custom rows start at 0.001, where
// the curve gives 1 - 0.001 * 0.05 = 0.99995. In the callback row the linear law would be silent
// at 3, beyond its maximum of 2, so a gain of 1 / (1 + 3) shows that the callback decided.
INSTANTIATE_TEST_SUITE_P(Laws, RolloffTest, ::testing::Values(
    RolloffCase{"InverseTenTimesFurtherIsMinus20dB", kInverse, 1, 10000, 1, 1, 1, 10, 0.1f, false},
    RolloffCase{"InverseWithinTheMinimumIsFull", kInverse, 1, 10000, 1, 1, 1, 0.5f, 1.0f, false},
    RolloffCase{"InverseWithTheRolloffScale", kInverse, 2, 100, 2, 2, 1, 6, 0.2f, false},
    RolloffCase{"InverseStopsFallingAtTheMaximum", kInverse, 1, 5, 1, 1, 1, 10, 0.2f, false},
    RolloffCase{"InverseWithAGentleScale", kInverse, 1, 10000, 0.5f, 1, 1, 9, 0.2f, false},
    RolloffCase{"InverseWithMinimumZeroIsSilent", kInverse, 0, 100, 1, 1, 0, 3, 0.0f, false},
    RolloffCase{"LinearHalfway", kLinear, 1, 11, 1, 1, 1, 6, 0.5f, false},
    RolloffCase{"LinearBeyondTheMaximumIsSilent", kLinear, 1, 11, 1, 1, 1, 20, 0.0f, false},
    RolloffCase{"LinearWithMinimumEqualMaximumIsFull", kLinear, 5, 5, 1, 1, 1, 10, 1.0f, false},
    RolloffCase{"CustomBetweenTheFirstPoints", kCustom, 1, 10000, 1, 0.001f, 0.99995f, 5, 0.75f, false},
    RolloffCase{"CustomBetweenTheLastPoints", kCustom, 1, 10000, 1, 0.001f, 0.99995f, 15, 0.3f, false},
    RolloffCase{"CustomBeyondTheLastPoint", kCustom, 1, 10000, 1, 0.001f, 0.99995f, 30, 0.1f, false},
    RolloffCase{"CallbackOverridesTheChannelsLaw", kLinear, 1, 2, 1, 0.001f, 0.999f, 3, 0.25f, true}),
    [](const ::testing::TestParamInfo<RolloffCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// Cones: the source 2 units ahead of the listener turns; the level follows the cone.

struct ConeCase {
    const char* name;
    // The direction the source faces. It sits at +z from the listener, so (0, 0, -1) looks
    // straight at the listener.
    ZVON_VECTOR orientation;
    // Gain relative to facing the listener, where the cone gain is 1.
    float gain;
};

class ConeTest : public ::testing::TestWithParam<ConeCase> {};

TEST_P(ConeTest, RenderedLevelFollowsTheCone)
{
    const ConeCase& c = GetParam();
    Renderer r(c.name, k3DRate, 2);
    Channel* channel = play3D(r);
    const ZVON_VECTOR at = {0.0f, 0.0f, 2.0f};
    const ZVON_VECTOR facing = {0.0f, 0.0f, -1.0f};
    ASSERT_NO_FATAL_FAILURE(placeWithCone(channel, at, kOrigin, 90.0f, 270.0f, 0.2f, facing));
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(10);
    // The source turns without moving, so its distance gain is the same in both windows and drops
    // out of the ratio.
    ASSERT_EQ(channel->set3DConeOrientation(&c.orientation), ZVON_OK);
    r.update(10);
    const std::vector<int16_t> mix = r.finish();
    const double before = channelRms(mix, 0, 2 * k3DBlock, 10 * k3DBlock);
    const double after = channelRms(mix, 0, 12 * k3DBlock, 20 * k3DBlock);
    ASSERT_GT(before, 100.0);
    EXPECT_NEAR(dB(after / before), dB(c.gain), 0.05);
}

// The cone angles are full widths: 90 means 45 degrees to either side, 270 means 135. Between them
// the gain runs in a straight line from 1 to 0.2. At 60 degrees it is (60 - 45) / 90 = 1/6 of the
// way, giving 5/6 + 0.2/6, about 0.867. Sideways, at 90 degrees, it is halfway: 0.6.
INSTANTIATE_TEST_SUITE_P(Orientations, ConeTest, ::testing::Values(
    ConeCase{"FacingTheListener", {0.0f, 0.0f, -1.0f}, 1.0f},
    ConeCase{"ThirtyDegreesAwayIsStillInside", {0.0f, -0.5f, -0.8660254f}, 1.0f},
    ConeCase{"SixtyDegreesAwayBlends", {0.0f, -0.8660254f, -0.5f}, 5.0f / 6.0f + 0.2f / 6.0f},
    ConeCase{"SidewaysIsHalfwayThroughTheBlend", {1.0f, 0.0f, 0.0f}, 0.6f},
    ConeCase{"FacingAwayIsTheOutsideVolume", {0.0f, 0.0f, 1.0f}, 0.2f}),
    [](const ::testing::TestParamInfo<ConeCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// Doppler: the 1 kHz tone's rendered pitch, measured from zero crossings.

struct DopplerCase {
    const char* name;
    ZVON_VECTOR sourceVelocity;
    ZVON_VECTOR listenerVelocity;
    float scale;       // the system's Doppler scale
    float level;       // the channel's Doppler level
    // Expected pitch ratio: above 1 when source and listener close in on each other, below 1 when
    // they part.
    double factor;
};

class DopplerTest : public ::testing::TestWithParam<DopplerCase> {};

TEST_P(DopplerTest, RenderedPitchShiftsByTheFactor)
{
    const DopplerCase& c = GetParam();
    Renderer r(c.name, k3DRate, 2);
    ASSERT_EQ(r->set3DSettings(c.scale, 1.0f, 1.0f), ZVON_OK);
    ASSERT_EQ(r->set3DListenerAttributes(0, &kOrigin, &c.listenerVelocity, nullptr, nullptr), ZVON_OK);
    Channel* channel = play3D(r);
    // Far enough that a second of motion (the first update's span) never passes the listener.
    const ZVON_VECTOR at = {0.0f, 0.0f, 100.0f};
    // At exactly the minimum distance the inverse law still gives full gain, so being 100 units
    // away does not weaken the tone being measured.
    ASSERT_EQ(channel->set3DMinMaxDistance(100.0f, 10000.0f), ZVON_OK);
    ASSERT_EQ(channel->set3DAttributes(&at, &c.sourceVelocity), ZVON_OK);
    ASSERT_EQ(channel->set3DDopplerLevel(c.level), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    // The window that follows spans 36 blocks of 256 frames, 9216 in all or 192 cycles of the
    // unshifted tone. Over so many periods an error in placing the two end crossings hardly
    // matters.
    r.update(40);
    const std::vector<int16_t> mix = r.finish();
    // The tolerance is 0.2 percent, 2 Hz at 1000 Hz, while the smallest shift among the rows is 5
    // percent.
    EXPECT_NEAR(frequencyOf(mix, 0, 4 * k3DBlock, 40 * k3DBlock), 1000.0 * c.factor, 1000.0 * c.factor * 0.002);
}

// The factor is (340 + closing speed * scale * level) / 340. Closing at 34 gives 374 / 340 = 1.1,
// or 1100 Hz; a system scale of 2 gives 340 + 68 = 408, and a channel level of 0.5 gives 340 + 17
// = 357. A moving listener counts exactly like a moving source, so both closing rows share one
// factor.
INSTANTIATE_TEST_SUITE_P(Motions, DopplerTest, ::testing::Values(
    DopplerCase{"SourceClosingAt34MetresASecond", {0, 0, -34}, {0, 0, 0}, 1, 1, 374.0 / 340.0},
    DopplerCase{"SourceReceding", {0, 0, 34}, {0, 0, 0}, 1, 1, 306.0 / 340.0},
    DopplerCase{"ListenerClosing", {0, 0, 0}, {0, 0, 34}, 1, 1, 374.0 / 340.0},
    DopplerCase{"DoubleSystemScale", {0, 0, -34}, {0, 0, 0}, 2, 1, 408.0 / 340.0},
    DopplerCase{"HalfChannelLevel", {0, 0, -34}, {0, 0, 0}, 1, 0.5f, 357.0 / 340.0},
    DopplerCase{"ChannelLevelZeroKeepsThePitch", {0, 0, -34}, {0, 0, 0}, 1, 0, 1.0}),
    [](const ::testing::TestParamInfo<DopplerCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// Non-finite vectors are refused by every 3D setter, and the tone plays on as placed before.

TEST(Channel3DNonFiniteTest, NaNAndInfinitePositionsAndVelocitiesAreRefusedAndTheToneStays)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    Renderer r("non_finite", k3DRate, 2);
    Channel* channel = play3D(r);
    const ZVON_VECTOR at = {0.0f, 0.0f, 2.0f};
    const ZVON_VECTOR still = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(channel->set3DAttributes(&at, &still), ZVON_OK);
    // The bad component sits on a different axis in each vector, and the kinds cover NaN and both
    // infinities, so a check that looked at x alone would be caught.
    for (const ZVON_VECTOR& bad : {ZVON_VECTOR{nan, 0.0f, 0.0f}, ZVON_VECTOR{0.0f, inf, 0.0f},
                                   ZVON_VECTOR{0.0f, 0.0f, -inf}}) {
        EXPECT_EQ(channel->set3DAttributes(&bad, nullptr), ZVON_ERR_INVALID_PARAM);
        EXPECT_EQ(channel->set3DAttributes(nullptr, &bad), ZVON_ERR_INVALID_PARAM);
        // One bad vector is enough to refuse the call, even when the other argument is valid.
        EXPECT_EQ(channel->set3DAttributes(&at, &bad), ZVON_ERR_INVALID_PARAM);
        // Puts the bad vector in one of the four listener arguments at a time and leaves the rest
        // null, so each argument's own check has to refuse it.
        for (int which = 0; which < 4; ++which) {
            const ZVON_VECTOR* v[4] = {nullptr, nullptr, nullptr, nullptr};
            v[which] = &bad;
            EXPECT_EQ(r->set3DListenerAttributes(0, v[0], v[1], v[2], v[3]), ZVON_ERR_INVALID_PARAM) << which;
        }
    }
    ZVON_VECTOR pos = {}, vel = {};
    // Reads the placement back after the refused calls: the z of 2 and the zero velocity show that
    // no bad value was stored.
    ASSERT_EQ(channel->get3DAttributes(&pos, &vel), ZVON_OK);
    EXPECT_EQ(pos.z, 2.0f);
    EXPECT_EQ(vel.x, 0.0f);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(20);
    const std::vector<int16_t> mix = r.finish();
    // Still the 1 kHz tone, with no DC: the mean over whole cycles stays near zero.
    EXPECT_NEAR(frequencyOf(mix, 0, 4 * k3DBlock, 20 * k3DBlock), 1000.0, 2.0);
    double mean = 0.0;
    // The 16 blocks are 4096 frames, or 85 and a third cycles. The leftover third keeps the mean
    // from being exactly zero, and the limit of 50 leaves room for it.
    for (size_t f = 4 * k3DBlock; f < 20 * k3DBlock; ++f)
        mean += mix[f * 2];
    EXPECT_LT(std::fabs(mean / double(16 * k3DBlock)), 50.0);
    // Silence would pass the mean check as well, so the level is tested too.
    EXPECT_GT(channelRms(mix, 0, 4 * k3DBlock, 20 * k3DBlock), 1000.0);
}

// ---------------------------------------------------------------------------------------------
// The elapsed time Doppler works over: sideways motion makes the factor depend on dt, which is
// the elapsed time for 1..1000 ms and one second otherwise.

class DopplerTimeTest : public ::testing::TestWithParam<int> {};

TEST_P(DopplerTimeTest, ElapsedTimeOutsideOneToAThousandMillisecondsCountsAsOneSecond)
{
    const int elapsed = GetParam();
    Renderer r("DopplerTime" + std::to_string(elapsed), k3DRate, 2);
    Channel* channel = play3D(r);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    // The internal channel's update takes the elapsed time as an argument, so the test picks it
    // freely instead of depending on the renderer's pace.
    ChannelI* c = zvontest::internalChannel(channel);
    ASSERT_NE(c, nullptr);
    const ZVON_VECTOR at = {0.0f, 0.0f, 10.0f};
    const ZVON_VECTOR sideways = {34.0f, 0.0f, 0.0f};
    ASSERT_EQ(channel->set3DAttributes(&at, &sideways), ZVON_OK);
    ASSERT_EQ(c->update(elapsed, false), ZVON_OK);
    const double dt = (elapsed >= 1 && elapsed <= 1000) ? elapsed / 1000.0 : 1.0;
    // The source is now 10 straight ahead and moves sideways at 34 per second, so dt ago it was 34
    // * dt to the side. For one second that is hypot(10, 34), about 35.44: it closed 25.44 in that
    // second, a factor of about 1.075. For 100 ms the factor is only about 1.017.
    const double previous = std::hypot(10.0, 34.0 * dt);
    const double expected = (340.0 - (10.0 - previous) / dt) / 340.0;
    // The tolerance has to stay this tight: taking 1001 ms literally instead of as one second
    // would change the factor by only about 2e-5.
    EXPECT_NEAR(c->getDopplerFactor(), expected, 1e-5);
}

// The values lie on both ends of the accepted range, inside it and just outside it. An elapsed
// time of 0 taken literally would divide by zero.
INSTANTIATE_TEST_SUITE_P(Elapsed, DopplerTimeTest, ::testing::Values(0, 1, 100, 1000, 1001, 5000));

// ---------------------------------------------------------------------------------------------
// Listener rules: the nearest of several listeners decides (the first of equally near ones),
// several listeners give no Doppler; head-relative positions ignore the listener's.

struct ListenerCase {
    const char* name;
    int listeners;
    ZVON_VECTOR second;        // listener 1's position
    ZVON_VECTOR source;
    ZVON_VECTOR orientation;   // cone 90/90 with outside volume 0.25
    bool headRelative;
    float distanceGain;
    float coneGain;
    float doppler;
};

class ListenerRuleTest : public ::testing::TestWithParam<ListenerCase> {};

TEST_P(ListenerRuleTest, GainsComeFromTheNearestListener)
{
    const ListenerCase& c = GetParam();
    Renderer r(c.name, k3DRate, 2);
    ASSERT_EQ(r->set3DNumListeners(c.listeners), ZVON_OK);
    // With a head-relative source the listener stands 100 units off to the side. If that position
    // counted, the distance would be about 100 and the gain about 0.01 instead of 0.25. In the
    // other rows the product is 0 and the listener stays at the origin.
    const ZVON_VECTOR first = {100.0f * float(c.headRelative), 0.0f, 0.0f};
    ASSERT_EQ(r->set3DListenerAttributes(0, &first, nullptr, nullptr, nullptr), ZVON_OK);
    if (c.listeners > 1) {
        ASSERT_EQ(r->set3DListenerAttributes(1, &c.second, nullptr, nullptr, nullptr), ZVON_OK);
    }
    Channel* channel = play3D(r, c.headRelative ? ZVON_MODE(ZVON_MODE_3D_HEAD_RELATIVE) : ZVON_MODE(0));
    const ZVON_VECTOR velocity = {0.0f, 0.0f, -34.0f};
    // Equal inside and outside angles leave no blend: the cone gain is either 1 or 0.25, which
    // tells plainly which listener the source was judged from.
    ASSERT_NO_FATAL_FAILURE(placeWithCone(channel, c.source, velocity, 90.0f, 90.0f, 0.25f, c.orientation));
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(2);
    const ChannelI* ci = zvontest::internalChannel(channel);
    ASSERT_NE(ci, nullptr);
    EXPECT_NEAR(ci->getDistanceGain(), c.distanceGain, 1e-5);
    EXPECT_NEAR(ci->getConeGain(), c.coneGain, 1e-5);
    EXPECT_NEAR(ci->getDopplerFactor(), c.doppler, 1e-5);
}

// A second listener at 8 is 2 from the source at 10, giving 1/2, while the first would give 1/10.
// In the tie rows both are 10 away, so the distance gain cannot tell them apart; the cone does.
// Facing -z the source looks at the first listener (1.0), facing +z at the second, and the
// expected 0.25 there is what the first one hears. The velocity is the same throughout, yet with
// two listeners the Doppler factor stays 1.
INSTANTIATE_TEST_SUITE_P(Rules, ListenerRuleTest, ::testing::Values(
    ListenerCase{"OneListener", 1, {}, {0, 0, 4}, {0, 0, -1}, false, 0.25f, 1.0f, 374.0f / 340.0f},
    ListenerCase{"TheNearerSecondListenerWins", 2, {0, 0, 8}, {0, 0, 10}, {0, 0, 1}, false, 0.5f, 0.25f, 1.0f},
    ListenerCase{"TheNearerFirstListenerWins", 2, {0, 0, 30}, {0, 0, 10}, {0, 0, 1}, false, 0.1f, 0.25f, 1.0f},
    ListenerCase{"TheFirstOfEquallyNearListenersWins", 2, {0, 0, 20}, {0, 0, 10}, {0, 0, -1}, false, 0.1f, 1.0f, 1.0f},
    ListenerCase{"TieWithTheConeTheOtherWay", 2, {0, 0, 20}, {0, 0, 10}, {0, 0, 1}, false, 0.1f, 0.25f, 1.0f},
    ListenerCase{"HeadRelativeIgnoresTheListenersPosition", 1, {}, {0, 0, 4}, {0, 0, -1}, true, 0.25f, 1.0f,
                 374.0f / 340.0f}),
    [](const ::testing::TestParamInfo<ListenerCase>& p) { return std::string(p.param.name); });

// Right-handed coordinates: facing -z with +y up, +x is on the listener's right.
TEST(Channel3DPanTest, RightHandedPositiveXIsOnTheRightWhenFacingMinusZ)
{
    for (const bool rightHanded : {false, true}) {
        Renderer r(rightHanded ? "RightHanded" : "LeftHanded", k3DRate, 2, 100, 64,
                   rightHanded ? ZVON_INITFLAGS(ZVON_INIT_3D_RIGHTHANDED) : ZVON_INITFLAGS(0));
        // The forward vector flips with the handedness while up and the source stay the same, so
        // in both passes +x has to come out on the right.
        const ZVON_VECTOR forward = {0.0f, 0.0f, rightHanded ? -1.0f : 1.0f};
        const ZVON_VECTOR up = {0.0f, 1.0f, 0.0f};
        ASSERT_EQ(r->set3DListenerAttributes(0, &kOrigin, &kOrigin, &forward, &up), ZVON_OK);
        Channel* channel = play3D(r);
        const ZVON_VECTOR right = {5.0f, 0.0f, 0.0f};
        ASSERT_EQ(channel->set3DAttributes(&right, &kOrigin), ZVON_OK);
        ASSERT_EQ(channel->setPaused(false), ZVON_OK);
        r.update(8);
        const std::vector<int16_t> mix = r.finish();
        const double left = channelRms(mix, 0, 2 * k3DBlock, 8 * k3DBlock);
        const double rightLevel = channelRms(mix, 1, 2 * k3DBlock, 8 * k3DBlock);
        EXPECT_GT(rightLevel, 100.0) << rightHanded;
        // At least twice the left level, about 6 dB. The floor in the line above stops two silent
        // channels from being compared.
        EXPECT_GT(rightLevel, 2.0 * left) << rightHanded;
    }
}

// ---------------------------------------------------------------------------------------------
// The panner's gain per speaker, read from the rendered output of a constant mono 3D sound well
// inside its minimum distance: each output channel carries the constant times its speaker's gain.
// A sound with no direction (at the listener or straight above) is spread at sqrt(2) / P over
// the mode's P positioned speakers; one with a direction goes to the two speakers around it,
// sqrt(1 - t) and sqrt(t). Outputs are in the mode's row order.

struct SpeakerGainCase {
    const char* name;
    ZVON_SPEAKERMODE mode;
    // Must match the number of channels the speaker mode has, since it is also the stride between
    // frames in the rendered mix.
    int outputs;
    ZVON_VECTOR position;
    // In output order. A mode with fewer than eight outputs lists fewer values; the rest are zero
    // and are not read.
    float gains[8];
};

class SpeakerGain3DTest : public ::testing::TestWithParam<SpeakerGainCase> {};

TEST_P(SpeakerGain3DTest, EachOutputCarriesItsSpeakersGain)
{
    const SpeakerGainCase& c = GetParam();
    Renderer r(c.name, k3DRate, c.outputs, 100, 64, 0, c.mode);
    Sound* sound = r.sound(zvontest::constant(4800), 1, k3DRate, ZVON_MODE_3D | ZVON_MODE_LOOP_NORMAL);
    Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    // The sources here are at most 4 units away, far inside the minimum of 100, so the distance
    // gain is 1 and what remains is the panner's gain.
    ASSERT_EQ(channel->set3DMinMaxDistance(100.0f, 1000.0f), ZVON_OK);
    ASSERT_EQ(channel->set3DAttributes(&c.position, &kOrigin), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(4);
    const std::vector<int16_t> mix = r.finish();
    ASSERT_EQ(mix.size(), 4 * k3DBlock * size_t(c.outputs));
    // The sound is constant, so one frame is enough. It is taken from the last of the four blocks,
    // after any ramp at the start.
    const size_t frame = 3 * k3DBlock;
    for (int out = 0; out < c.outputs; ++out) {
        EXPECT_NEAR(mix[frame * size_t(c.outputs) + size_t(out)], zvontest::kConstantLevel * c.gains[out], 3.0)
            << "output " << out;
    }
}

constexpr float kHalf = 0.70710678f;   // sqrt(1/2): half power on each of two speakers
constexpr float kFifthSpread = 0.28284271f;  // sqrt(2) / 5

// Quad right lies midway between the two right speakers, so t = 0.5 and both get sqrt(0.5). Seven
// point one has a speaker exactly at the left, which takes the full 1. In 5.1 the spread leaves
// output 3 at 0: it has no position, so P is 5 and not 6, giving sqrt(2) / 5. In stereo the spread
// is sqrt(2) / 2, the same value as kHalf.
INSTANTIATE_TEST_SUITE_P(Modes, SpeakerGain3DTest, ::testing::Values(
    SpeakerGainCase{"StereoAtTheListener", ZVON_SPEAKERMODE_STEREO, 2, {0, 0, 0}, {kHalf, kHalf}},
    SpeakerGainCase{"StereoStraightAbove", ZVON_SPEAKERMODE_STEREO, 2, {0, 4, 0}, {kHalf, kHalf}},
    SpeakerGainCase{"StereoRight", ZVON_SPEAKERMODE_STEREO, 2, {4, 0, 0}, {0, 1}},
    SpeakerGainCase{"QuadRightIsBetweenTheRightPair", ZVON_SPEAKERMODE_QUAD, 4, {4, 0, 0}, {0, kHalf, 0, kHalf}},
    SpeakerGainCase{"QuadBehind", ZVON_SPEAKERMODE_QUAD, 4, {0, 0, -4}, {0, 0, kHalf, kHalf}},
    SpeakerGainCase{"SurroundAheadIsTheCentre", ZVON_SPEAKERMODE_SURROUND, 5, {0, 0, 4}, {0, 0, 1, 0, 0}},
    SpeakerGainCase{"FivePointOneBehindIsTheBackPair", ZVON_SPEAKERMODE_5POINT1, 6, {0, 0, -4},
                    {0, 0, 0, 0, kHalf, kHalf}},
    SpeakerGainCase{"FivePointOneAtTheListenerSpreadsOverFive", ZVON_SPEAKERMODE_5POINT1, 6, {0, 0, 0},
                    {kFifthSpread, kFifthSpread, kFifthSpread, 0, kFifthSpread, kFifthSpread}},
    SpeakerGainCase{"SevenPointOneLeftIsTheSideLeft", ZVON_SPEAKERMODE_7POINT1, 8, {-4, 0, 0},
                    {0, 0, 0, 0, 0, 0, 1, 0}},
    SpeakerGainCase{"SevenPointOneBehindIsTheBackPair", ZVON_SPEAKERMODE_7POINT1, 8, {0, 0, -4},
                    {0, 0, 0, 0, kHalf, kHalf, 0, 0}}),
    [](const ::testing::TestParamInfo<SpeakerGainCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// The priority key: priority x 1001 + 1000 - audibility in thousandths; a finished channel goes
// to the end of the list with key 0xFFFFFFFF.

struct KeyCase {
    int priority;
    float volume;
    unsigned int key;
};

class PriorityKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The factor 1001 keeps priorities apart: the quietest channel of priority p has p * 1001 + 1000,
// one less than the loudest of priority p + 1. Audibility therefore orders channels only within
// one priority, and a smaller key means more important.
TEST_P(PriorityKeyTest, KeyFromPriorityAndAudibility)
{
    const KeyCase& c = GetParam();
    Renderer r("Key" + std::to_string(c.priority) + "_" + std::to_string(int(c.volume * 100)), k3DRate, 2);
    Sound* sound = r.sound(loopTone(1000.0, 4800), 1, k3DRate, ZVON_MODE_2D | ZVON_MODE_LOOP_NORMAL);
    Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    ASSERT_EQ(channel->setPriority(c.priority), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    ASSERT_EQ(channel->setVolume(c.volume), ZVON_OK);
    // Read without an update in between, so the setters themselves must have refreshed the key.
    EXPECT_EQ(zvontest::internalChannel(channel)->getSortKey(), c.key);
}

INSTANTIATE_TEST_SUITE_P(Keys, PriorityKeyTest, ::testing::Values(
    KeyCase{128, 1.0f, 128128u}, KeyCase{128, 0.0f, 129128u}, KeyCase{0, 1.0f, 0u}, KeyCase{256, 0.5f, 256756u},
    KeyCase{10, 0.2505f, 10760u}));

TEST(PriorityListTest, AFinishedChannelSinksToTheEndWithTheLastKey)
{
    Renderer r("Finished", k3DRate, 2);
    // 480 frames without a loop: two updates of 256 frames are enough to reach the end.
    Sound* shortSound = r.sound(loopTone(1000.0, 480), 1, k3DRate, ZVON_MODE_2D);
    Sound* loop = r.sound(loopTone(1000.0, 4800), 1, k3DRate, ZVON_MODE_2D | ZVON_MODE_LOOP_NORMAL);
    Channel* once = nullptr;
    Channel* forever = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, shortSound, false, &once), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, loop, false, &forever), ZVON_OK);
    // At full volume priority 0 gives key 0, the smallest there is.
    ASSERT_EQ(once->setPriority(0), ZVON_OK);  // first in the list while it plays
    ChannelI* finished = zvontest::internalChannel(once);
    ChannelTable* table = nullptr;
    {
        SystemI* system = nullptr;
        ASSERT_EQ(SystemI::validate(r.system(), &system), ZVON_OK);
        table = system->getChannelTable();
    }
    // The list is a ring around its head node: the head's next is the most important channel and
    // its previous the least important.
    EXPECT_EQ(table->getPriorityHead()->getNext()->getData(), finished);
    // Mixed to its end, the short sound reports it has finished.
    ASSERT_EQ(r->update(), ZVON_OK);
    ASSERT_EQ(r->update(), ZVON_OK);
    bool playing = true;
    ASSERT_EQ(finished->isPlaying(&playing), ZVON_OK);
    EXPECT_FALSE(playing);
    // The largest 32-bit value sorts behind the key of every channel that still plays, whatever
    // its priority.
    EXPECT_EQ(finished->getSortKey(), 0xFFFFFFFFu);
    EXPECT_EQ(table->getPriorityHead()->getPrev()->getData(), finished);
    // With the finished channel moved to the back, the looping one takes its place at the front.
    EXPECT_EQ(table->getPriorityHead()->getNext()->getData(), zvontest::internalChannel(forever));
}

// ---------------------------------------------------------------------------------------------
// Geometry occlusion: a wall between listener and source, reached at 0.002 per millisecond.

class OcclusionTest : public ::testing::Test {
protected:
    // A wall across the listener's view at z = 5 (20 x 20 units), one polygon.
    static void wall(System* system, float direct, float reverb, Geometry** out)
    {
        // Room for one polygon with four vertices, exactly what is added below.
        ASSERT_EQ(system->createGeometry(1, 4, out), ZVON_OK);
        const ZVON_VECTOR square[4] = {{-10, -10, 5}, {10, -10, 5}, {10, 10, 5}, {-10, 10, 5}};
        int index = -1;
        ASSERT_EQ((*out)->addPolygon(direct, reverb, true, 4, square, &index), ZVON_OK);
    }
};

TEST_F(OcclusionTest, ZeroToOneInFiveUpdatesOfAHundredMilliseconds)
{
    Renderer r("Smoothing", k3DRate, 2);
    Channel* channel = play3D(r);
    const ZVON_VECTOR behind = {0.0f, 0.0f, 10.0f};
    ASSERT_EQ(channel->set3DAttributes(&behind, &kOrigin), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    ChannelI* c = zvontest::internalChannel(channel);
    // Starting from -1, a value no occlusion takes, shows that the call really wrote its results.
    float direct = -1.0f, reverb = -1.0f;
    ASSERT_EQ(c->get3DGeometryOcclusion(&direct, &reverb), ZVON_OK);
    EXPECT_EQ(direct, 0.0f);
    Geometry* geometry = nullptr;
    wall(r.system(), 1.0f, 0.5f, &geometry);
    // A 100 ms update moves occlusion by at most 100 * 0.002 = 0.2. Direct needs five steps to
    // reach 1. Reverb goes 0.2, 0.4 and then stops at its target of 0.5 instead of overshooting to
    // 0.6.
    const float expected[5][2] = {{0.2f, 0.2f}, {0.4f, 0.4f}, {0.6f, 0.5f}, {0.8f, 0.5f}, {1.0f, 0.5f}};
    for (const auto& step : expected) {
        ASSERT_EQ(c->update(100, false), ZVON_OK);
        ASSERT_EQ(c->get3DGeometryOcclusion(&direct, &reverb), ZVON_OK);
        EXPECT_NEAR(direct, step[0], 1e-5);
        EXPECT_NEAR(reverb, step[1], 1e-5);
    }
    // No time, no change; a forced refresh jumps.
    ASSERT_EQ(geometry->setActive(false), ZVON_OK);
    // Zero elapsed time really means no step here, unlike in the Doppler calculation, where 0
    // counts as a full second. The wall is already inactive, so the target is 0 while the value
    // stays at 1.
    ASSERT_EQ(c->update(0, false), ZVON_OK);
    ASSERT_EQ(c->get3DGeometryOcclusion(&direct, nullptr), ZVON_OK);
    EXPECT_NEAR(direct, 1.0f, 1e-6);
    ASSERT_EQ(c->update(0, true), ZVON_OK);
    ASSERT_EQ(c->get3DGeometryOcclusion(&direct, nullptr), ZVON_OK);
    EXPECT_EQ(direct, 0.0f);
    ASSERT_EQ(geometry->release(), ZVON_OK);
}

int gOcclusionCalls = 0;
// Both pointers lead to floats that are read and written back, so the callback changes the
// occlusion in place. The casts hold for the occlusion type, which is why the type is checked
// first.
ZVON_RESULT halveOcclusion(Channel*, int type, void* direct, void* reverb)
{
    if (type == ChannelI::kCallbackOcclusion) {
        ++gOcclusionCalls;
        *static_cast<float*>(direct) *= 0.5f;
        *static_cast<float*>(reverb) *= 0.5f;
    }
    return ZVON_OK;
}

TEST_F(OcclusionTest, AWallLowersTheRenderedLevelAndTheCallbackMayChangeIt)
{
    for (const bool withCallback : {false, true}) {
        Renderer r(withCallback ? "WallCallback" : "Wall", k3DRate, 2);
        Channel* channel = play3D(r);
        const ZVON_VECTOR near = {0.0f, 0.0f, 1.0f};
        ASSERT_EQ(channel->set3DAttributes(&near, &kOrigin), ZVON_OK);
        // Shared by both passes of the loop, so it has to be cleared before each one.
        gOcclusionCalls = 0;
        if (withCallback) {
            ASSERT_EQ(channel->setCallback(halveOcclusion), ZVON_OK);
        }
        ASSERT_EQ(channel->setPaused(false), ZVON_OK);
        Geometry* geometry = nullptr;
        wall(r.system(), 0.5f, 0.0f, &geometry);
        r.update(8);
        // Behind the wall; the level settles within 250 ms (0.5 at 0.002 per millisecond).
        const ZVON_VECTOR behind = {0.0f, 0.0f, 6.0f};
        const ZVON_VECTOR front = {0.0f, 0.0f, 4.0f};
        ASSERT_EQ(channel->set3DAttributes(&behind, nullptr), ZVON_OK);
        // 60 blocks of 256 frames last 320 ms, longer than the 250 ms of smoothing. The measured
        // window is the last eight of them, by which time the level has settled.
        r.update(60);
        ASSERT_EQ(channel->set3DAttributes(&front, nullptr), ZVON_OK);
        r.update(60);
        const std::vector<int16_t> mix = r.finish();
        const double open = channelRms(mix, 0, 2 * k3DBlock, 8 * k3DBlock);
        const double walled = channelRms(mix, 0, 60 * k3DBlock, 68 * k3DBlock);
        const double clear = channelRms(mix, 0, 120 * k3DBlock, 128 * k3DBlock);
        // The wall's 0.5 halved once by the callback is 0.25. Were the halved value fed into the
        // next update and halved again, occlusion would sink towards 0 and the level would come
        // out too high.
        const double occlusion = withCallback ? 0.25 : 0.5;
        // At 1 unit the gain is full, at 6 it is 1/6. The wall alone gives 0.5 / 6, about -21.6
        // dB; with the callback it is 0.75 / 6, about -18.1 dB.
        EXPECT_NEAR(dB(walled / open), dB((1.0 - occlusion) / 6.0), 0.05) << withCallback;
        // In front of the wall occlusion must be gone entirely, leaving the distance gain of 1/4,
        // about -12 dB.
        EXPECT_NEAR(dB(clear / open), dB(1.0 / 4.0), 0.05) << withCallback;
        EXPECT_EQ(gOcclusionCalls > 0, withCallback);
    }
}

// ---------------------------------------------------------------------------------------------
// Audibility and virtual voices.

TEST(AudibilityTest, ProductOfVolumeDistanceConeAndOcclusionBlendedByThePanLevel)
{
    Renderer r("Audibility", k3DRate, 2);
    Channel* channel = play3D(r);
    const ZVON_VECTOR at = {0.0f, 0.0f, 4.0f};
    const ZVON_VECTOR away = {0.0f, 0.0f, 1.0f};
    ASSERT_NO_FATAL_FAILURE(placeWithCone(channel, at, kOrigin, 90.0f, 90.0f, 0.5f, away));
    ASSERT_EQ(channel->setVolume(0.8f), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    ASSERT_EQ(channel->set3DOcclusion(0.5f, 0.0f), ZVON_OK);
    float a = -1.0f;
    ASSERT_EQ(channel->getAudibility(&a), ZVON_OK);
    // Volume 0.8, distance 1/4, outside the cone 0.5 and direct occlusion 1 - 0.5 multiply to
    // 0.05.
    EXPECT_NEAR(a, 0.8f * 0.25f * 0.5f * 0.5f, 1e-6);
    ASSERT_EQ(channel->set3DPanLevel(0.5f), ZVON_OK);
    ASSERT_EQ(channel->getAudibility(&a), ZVON_OK);
    // A pan level of 0.5 brings each 3D factor halfway to 1: 0.25 becomes 0.625 and the two 0.5s
    // become 0.75. Volume is not a 3D factor and stays at 0.8, so the product is 0.28125.
    EXPECT_NEAR(a, 0.8f * 0.625f * 0.75f * 0.75f, 1e-6);
    ASSERT_EQ(channel->setMute(true), ZVON_OK);
    ASSERT_EQ(channel->getAudibility(&a), ZVON_OK);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(channel->getAudibility(nullptr), ZVON_ERR_INVALID_PARAM);
}

bool isVirtual(Channel* channel)
{
    bool v = false;
    EXPECT_EQ(channel->isVirtual(&v), ZVON_OK);
    return v;
}

TEST(VirtualVoice3DTest, WithTheInitFlagASilentChannelGoesVirtualAtOnceAndComesBack)
{
    Renderer r("VolumeZero", k3DRate, 2, 100, 64, ZVON_INIT_VOL0_BECOMES_VIRTUAL);
    Channel* channel = play3D(r);
    const ZVON_VECTOR at = {0.0f, 0.0f, 2.0f};
    ASSERT_EQ(channel->set3DAttributes(&at, &kOrigin), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(4);
    EXPECT_FALSE(isVirtual(channel));
    ASSERT_EQ(channel->setVolume(0.0f), ZVON_OK);
    // Checked before any update: setVolume itself takes the voice away. Getting one back, further
    // down, does wait for an update.
    EXPECT_TRUE(isVirtual(channel));
    r.update(4);
    EXPECT_TRUE(isVirtual(channel)) << "kept virtual while silent";
    ASSERT_EQ(channel->setVolume(1.0f), ZVON_OK);
    r.update(1);
    EXPECT_FALSE(isVirtual(channel)) << "the next update gives it a voice again";
    r.update(8);
    // Fully occluded but still heard through a reverb: stays real; both paths closed: virtual.
    ASSERT_EQ(channel->set3DOcclusion(1.0f, 0.0f), ZVON_OK);
    // Only the direct path is closed. Reverb occlusion is still 0, so the channel could be heard
    // that way and keeps its voice.
    EXPECT_FALSE(isVirtual(channel));
    ASSERT_EQ(channel->set3DOcclusion(1.0f, 1.0f), ZVON_OK);
    EXPECT_TRUE(isVirtual(channel));
    ASSERT_EQ(channel->set3DOcclusion(0.0f, 0.0f), ZVON_OK);
    r.update(8);
    EXPECT_FALSE(isVirtual(channel));
    const std::vector<int16_t> mix = r.finish();
    // The updates run 4 audible blocks, 4 silent ones, then 1 and 8 audible again, 17 in all
    // before occlusion is changed. Each window lies inside one of these stretches and skips at
    // least its first block.
    const double heard = channelRms(mix, 0, 1 * k3DBlock, 4 * k3DBlock);
    EXPECT_GT(heard, 1000.0);
    EXPECT_LT(channelRms(mix, 0, 5 * k3DBlock, 8 * k3DBlock), 1.0) << "silent while virtual";
    EXPECT_NEAR(channelRms(mix, 0, 10 * k3DBlock, 17 * k3DBlock), heard, heard * 0.01) << "heard again";
}

TEST(VirtualVoice3DTest, WithoutTheInitFlagASilentChannelKeepsItsVoice)
{
    Renderer r("NoFlag", k3DRate, 2);
    Channel* channel = play3D(r);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    ASSERT_EQ(channel->setVolume(0.0f), ZVON_OK);
    r.update(2);
    EXPECT_FALSE(isVirtual(channel));
}

TEST(VirtualVoice3DTest, ForceVirtualFalseOnARealChannelDoesNothing)
{
    Renderer r("ForceFalse", k3DRate, 2);
    Channel* channel = play3D(r);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    ChannelI* c = zvontest::internalChannel(channel);
    const uint32_t flags = c->getFlags();
    const ChannelReal* voice = c->getVoice(0);
    // Both the flags and the voice pointer are compared, so handing the channel a different voice
    // would show even though it stayed real.
    ASSERT_EQ(c->forceVirtual(false), ZVON_OK);
    EXPECT_EQ(c->getFlags(), flags);
    EXPECT_EQ(c->getVoice(0), voice);
    EXPECT_FALSE(isVirtual(channel));
    // Forced virtual it stays so through updates until allowed back.
    ASSERT_EQ(c->forceVirtual(true), ZVON_OK);
    EXPECT_TRUE(isVirtual(channel));
    r.update(3);
    EXPECT_TRUE(isVirtual(channel));
    // Lifts the ban; the voice is checked for after the next update.
    ASSERT_EQ(c->forceVirtual(false), ZVON_OK);
    r.update(1);
    EXPECT_FALSE(isVirtual(channel));
}

TEST(VirtualVoice3DTest, The65thSoundOn64VoicesWaitsVirtuallyForAVoice)
{
    Renderer r("SixtyFive", k3DRate, 2, 100, 64);
    Sound* sound = r.sound(loopTone(1000.0, 4800), 1, k3DRate, ZVON_MODE_2D | ZVON_MODE_LOOP_NORMAL);
    std::vector<Channel*> channels;
    for (int i = 0; i < 64; ++i) {
        Channel* c = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &c), ZVON_OK);
        channels.push_back(c);
    }
    // All 64 voices must be in use before the next sound starts, or it would simply take a free
    // one.
    for (Channel* c : channels) {
        ASSERT_FALSE(isVirtual(c));
    }
    Channel* extra = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &extra), ZVON_OK);
    // It has the same priority and volume as the others, so its key is equal to theirs, and a tie
    // takes no voice away.
    EXPECT_TRUE(isVirtual(extra));
    r.update(2);
    EXPECT_TRUE(isVirtual(extra)) << "no real channel matters less";
    // A more important sound stops: the waiting one gets its voice on the next update.
    ASSERT_EQ(channels[10]->stop(), ZVON_OK);
    r.update(1);
    EXPECT_FALSE(isVirtual(extra));
    unsigned int position = 0;
    ASSERT_EQ(extra->getPosition(&position, ZVON_TIMEUNIT_PCM), ZVON_OK);
    // It waited virtually for two updates and then played one. Had its position run on while it
    // waited, it would now be near 768 frames, above the limit of 512.
    EXPECT_LT(position, 2 * k3DBlock) << "a sound that starts virtual starts from its beginning";

    // One more important than the least important real one takes that one's voice; the loser
    // plays on silently and its position moves on.
    Channel* important = nullptr;
    // Started paused so that its priority is already set when it begins to compete for a voice.
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &important), ZVON_OK);
    ASSERT_EQ(important->setPriority(0), ZVON_OK);
    ASSERT_EQ(important->setPaused(false), ZVON_OK);
    r.update(1);
    EXPECT_FALSE(isVirtual(important));
    std::vector<Channel*> losers;
    // This channel now holds a voice too, so it may be the one that loses it.
    channels.push_back(extra);
    for (Channel* c : channels) {
        bool playing = false;
        // One of the channels was stopped above. The checks run in this order so that isVirtual,
        // which expects its call to succeed, is not reached for it.
        if (c->isPlaying(&playing) == ZVON_OK && playing && isVirtual(c)) {
            losers.push_back(c);
        }
    }
    // One newcomer displaces exactly one channel; the rest keep their voices.
    ASSERT_EQ(losers.size(), 1u);
    unsigned int before = 0, after = 0;
    ASSERT_EQ(losers[0]->getPosition(&before, ZVON_TIMEUNIT_PCM), ZVON_OK);
    r.update(20);
    ASSERT_EQ(losers[0]->getPosition(&after, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_TRUE(isVirtual(losers[0]));
    // 20 blocks of 256 frames at the sound's rate, round the 4,800-frame loop.
    const unsigned int moved = (after + 4800 - before) % 4800;
    // 20 blocks are 5120 frames, once round the loop and 320 further.
    EXPECT_NEAR(double(moved), double(20 * k3DBlock % 4800), 40.0);
    ASSERT_EQ(important->stop(), ZVON_OK);
    r.update(1);
    // The voice freed by the stopped channel goes back to the one that lost it, at the next
    // update.
    EXPECT_FALSE(isVirtual(losers[0]));
}

} // namespace
