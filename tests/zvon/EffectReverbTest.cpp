// The two reverb units on their own: the comb reverb's scalings, freeze and speaker mask, and
// one-channel blocks processed without touching anything outside them; the environmental
// reverb's derived values, its queued parameter changes, its channel layout and its reset when
// every channel is masked off.
#include "EffectTestSupport.h"

#include "DSPGraph.h"
#include "effects/DSPReverb.h"
#include "effects/DSPSfxReverb.h"

#include <cmath>
#include <cstring>

namespace {

using zvontest::EffectSystem;
using zvontest::runUnit;

constexpr int kReverbRate = 48000;

// These casts are unchecked: comb() is for units created as type 13 and sfx() for type 18.
ZVON::DSPReverb* comb(ZVON::DSPI* unit) { return static_cast<ZVON::DSPReverb*>(unit); }
ZVON::DSPSfxReverb* sfx(ZVON::DSPI* unit) { return static_cast<ZVON::DSPSfxReverb*>(unit); }

// Repeatable noise: the same seed gives the same samples. The generator relies on uint32_t
// wrapping round at 2^32.
std::vector<float> lcgNoise(size_t count, uint32_t seed)
{
    std::vector<float> out(count);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits, less 2^23, run from -8,388,608 to 8,388,607, which a float holds
        // exactly; after the two scalings the sample lies in [-0.5, 0.5).
        v = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23) * 0.5f;
    }
    return out;
}

TEST(CombReverb, RoomSizeSetsTheCombFeedback)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(13);
    // The three pairs lie on one line, feedback = 0.7 + 0.28 * room: room 0.5 gives 0.7 + 0.14 =
    // 0.84.
    const struct {
        float room, feedback;
    } cases[] = {{1.0f, 0.98f}, {0.0f, 0.7f}, {0.5f, 0.84f}};
    for (const auto& c : cases) {
        ASSERT_EQ(unit->setParameter(0, c.room), ZVON_OK);
        for (int side = 0; side < 2; ++side) {
            for (int k = 0; k < ZVON::reverbmodel::kCombs; ++k) {
                EXPECT_NEAR(comb(unit)->getModel().getcomb(side, k).getfeedback(), c.feedback, 1e-6f) << c.room;
            }
        }
    }
    // Freeze: feedback 1, no damping, no input.
    ASSERT_EQ(unit->setParameter(5, 1.0f), ZVON_OK);
    // The room size is still 0.5 from the last case, so a feedback of 1 shows that freeze
    // overrides its 0.84.
    EXPECT_EQ(comb(unit)->getModel().getcomb(0, 3).getfeedback(), 1.0f);
    EXPECT_EQ(comb(unit)->getModel().getcomb(1, 3).getdamp1(), 0.0f);
    EXPECT_EQ(comb(unit)->getModel().getgain(), 0.0f);
    unit->release();
}

TEST(CombReverb, WidthSplitsTheWetLevel)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(13);
    ASSERT_EQ(unit->setParameter(2, 0.5f), ZVON_OK);  // wet 1.5 stored
    ASSERT_EQ(unit->setParameter(4, 1.0f), ZVON_OK);
    // Full width puts the whole wet level in wet1; width 0 splits it evenly, 0.75 each. The sum
    // stays at 1.5 either way.
    EXPECT_FLOAT_EQ(comb(unit)->getModel().getwet1(), 1.5f);
    EXPECT_EQ(comb(unit)->getModel().getwet2(), 0.0f);
    ASSERT_EQ(unit->setParameter(4, 0.0f), ZVON_OK);
    EXPECT_FLOAT_EQ(comb(unit)->getModel().getwet1(), 0.75f);
    EXPECT_FLOAT_EQ(comb(unit)->getModel().getwet2(), 0.75f);
    unit->release();
}

TEST(CombReverb, ValuesReadBackUnscaledAndModeAsItsText)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(13);
    const struct {
        int index;
        float set, read;
        const char* text;
    } cases[] = {
        {2, 0.33f, 0.33f, "0.33"}, {0, 0.25f, 0.25f, "0.25"}, {5, 0.7f, 1.0f, "FREEZE"},
        {5, 0.3f, 0.0f, "NORMAL"}, {5, 0.5f, 1.0f, "FREEZE"},
    };
    // Parameter 5 is a switch: 0.5 and 0.7 read back as 1 with the text FREEZE, 0.3 as 0 with
    // NORMAL. The value starts at -1, which no case expects, so a call that leaves it unwritten
    // fails.
    for (const auto& c : cases) {
        ASSERT_EQ(unit->setParameter(c.index, c.set), ZVON_OK);
        float value = -1.0f;
        char text[32] = {};
        ASSERT_EQ(unit->getParameter(c.index, &value, text, sizeof(text)), ZVON_OK);
        EXPECT_EQ(value, c.read) << c.index << " " << c.set;
        EXPECT_STREQ(text, c.text);
    }
    // Wet 0.33 is kept as 0.99 in the model.
    EXPECT_NEAR(comb(unit)->getModel().getwet1() + comb(unit)->getModel().getwet2(), 0.99f, 1e-6f);
    unit->release();
}

TEST(CombReverb, AMaskOfChannelZeroLeavesChannelOneAsItsInput)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(13);
    // Each bit of the mask stands for a channel, the lowest for channel 0, so 0x1 has the reverb
    // work on channel 0 alone.
    unit->setSpeakerMask(0x1);
    const std::vector<float> in = lcgNoise(4096 * 2, 7);
    const std::vector<float> out = runUnit(unit, in, 2, 1024);
    // The comparison is exact: a channel outside the mask is copied sample for sample, without
    // even the dry scaling.
    EXPECT_EQ(zvontest::column(out, 2, 1), zvontest::column(in, 2, 1));
    EXPECT_NE(zvontest::column(out, 2, 0), zvontest::column(in, 2, 0));
    // Three channels: the third passes unchanged under a full mask.
    unit->setSpeakerMask(0xFFFF);
    const std::vector<float> in3 = lcgNoise(1024 * 3, 9);
    const std::vector<float> out3 = runUnit(unit, in3, 3, 1024);
    EXPECT_EQ(zvontest::column(out3, 3, 2), zvontest::column(in3, 3, 2));
    unit->release();
}

TEST(CombReverb, AOneChannelBlockStaysInsideItself)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(13);
    constexpr unsigned int kFrames = 512;
    // Exactly sized input (a read past it is caught by the address checker) and an output with
    // a guard after it.
    std::vector<float> in = lcgNoise(kFrames, 3);
    std::vector<float> out(kFrames + 64, 12345.0f);
    // The same block goes in eight times, 4,096 frames in all, so the later passes run on a reverb
    // already filled by the earlier ones. The output keeps only the last pass.
    for (int pass = 0; pass < 8; ++pass) {
        ASSERT_EQ(unit->process(in.data(), out.data(), kFrames, 1, 1), ZVON_OK);
    }
    for (unsigned int i = kFrames; i < out.size(); ++i) {
        ASSERT_EQ(out[i], 12345.0f) << i;
    }
    // The mono output is dry plus a wet tail.
    double wet = 0.0;
    for (unsigned int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(std::isfinite(out[i]));
        wet += std::fabs(out[i] - in[i] * 1.32f);
    }
    EXPECT_GT(wet, 0.0);
    unit->release();
}

TEST(SfxReverb, TheDefaultsLeaveEssentiallyTheDryInput)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(18);
    // A level of -10,000 millibels is -100 dB, a gain of 10^-5; 0.35355338 is 1 / sqrt(8), and the
    // factor 1.0001 leaves room for float rounding.
    EXPECT_LE(sfx(unit)->getEngine().getReflectionsGain(), 1e-5f * 0.35355338f * 1.0001f);
    EXPECT_LE(sfx(unit)->getEngine().getReverbGain(), 1e-5f * 0.35355338f * 1.0001f);
    const std::vector<float> in = lcgNoise(8192 * 2, 11);
    const std::vector<float> out = runUnit(unit, in, 2, 1024);
    double worst = 0.0;
    for (size_t i = 0; i < in.size(); ++i) {
        worst = std::max(worst, double(std::fabs(out[i] - in[i])));
    }
    EXPECT_LT(worst, 1e-4);
    unit->release();
}

TEST(SfxReverb, DiffusionAndDensitySetTheRotationAndTheLines)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(18);
    ZVON::DSPGraph& graph = system->getGraph();
    ASSERT_EQ(unit->setParameter(10, 0.0f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(11, 0.0f), ZVON_OK);
    // setParameter only queues the change, so the engine's values are read after the flush.
    graph.flushRequests(true);
    const ZVON::ASfxDsp& engine = sfx(unit)->getEngine();
    EXPECT_EQ(engine.getTanTheta(), 0.0f);
    EXPECT_EQ(engine.getCosCubed(), 1.0f);
    for (int k = 0; k < ZVON::ASfxDsp::kLateLines; ++k) {
        EXPECT_NEAR(engine.getLateTime(k), 0.0061 * std::pow(1.32, k), 1e-6) << k;
        EXPECT_EQ(engine.getLateLength(k), int(engine.getLateTime(k) * kReverbRate + 0.5f)) << k;
        EXPECT_EQ(engine.getLateTapLength(k), int(0.0015f * kReverbRate * std::pow(1.47f, float(k)) + 0.5f)) << k;
    }
    ASSERT_EQ(unit->setParameter(11, 100.0f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(10, 100.0f), ZVON_OK);
    graph.flushRequests(true);
    // With both at 100 the lines are ten times as long, and the angle is 45 degrees: its tangent
    // is 1 and its cosine sqrt(0.5), which cubed is 0.354.
    EXPECT_NEAR(engine.getLateTime(7), 0.061 * std::pow(1.32, 7), 1e-6);
    EXPECT_NEAR(engine.getTanTheta(), 1.0f, 1e-6f);
    EXPECT_NEAR(engine.getCosCubed(), std::pow(std::sqrt(0.5), 3), 1e-6);
    unit->release();
}

TEST(SfxReverb, AParameterReadsItsOldValueUntilAMixHasRun)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(18);
    ASSERT_EQ(unit->setParameter(4, 3.5f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(1, -1234.4f), ZVON_OK);
    float value = 0.0f;
    char text[32] = {};
    ASSERT_EQ(unit->getParameter(4, &value, nullptr, 0), ZVON_OK);
    // Both reads still give the defaults, 1.0 and -10,000, because no mix or flush has run since
    // the edits.
    EXPECT_EQ(value, 1.0f);
    ASSERT_EQ(unit->getParameter(1, &value, text, sizeof(text)), ZVON_OK);
    EXPECT_EQ(value, -10000.0f);
    // The mix applies queued edits at its start.
    std::vector<float> block(512 * 2, 0.0f);
    system->getGraph().mix(block.data(), 256);
    ASSERT_EQ(unit->getParameter(4, &value, nullptr, 0), ZVON_OK);
    EXPECT_EQ(value, 3.5f);
    ASSERT_EQ(unit->getParameter(1, &value, text, sizeof(text)), ZVON_OK);
    EXPECT_EQ(value, -1234.0f);  // millibels are whole
    EXPECT_STREQ(text, "-1234");
    // Rounded half away from zero.
    ASSERT_EQ(unit->setParameter(2, -100.5f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(13, -0.5f), ZVON_OK);
    system->getGraph().flushRequests(true);
    ASSERT_EQ(unit->getParameter(2, &value, nullptr, 0), ZVON_OK);
    // Cutting off the fraction or rounding halves to even would give -100 and 0 here, not -101 and
    // -1.
    EXPECT_EQ(value, -101.0f);
    ASSERT_EQ(unit->getParameter(13, &value, nullptr, 0), ZVON_OK);
    EXPECT_EQ(value, -1.0f);
    unit->release();
}

// The first frame at which a channel carries more than the dry and late leftovers (1e-5).
size_t firstSound(const std::vector<float>& out, int channels, int channel)
{
    for (size_t f = 0; f * size_t(channels) < out.size(); ++f) {
        if (std::fabs(out[f * size_t(channels) + size_t(channel)]) > 1e-3f) {
            return f;
        }
    }
    return SIZE_MAX;
}

TEST(SfxReverb, OnStereoChannelZeroHearsTheEvenEarlyValues)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(18);
    ZVON::DSPGraph& graph = system->getGraph();
    // Reflections only, no dry signal.
    ASSERT_EQ(unit->setParameter(0, -10000.0f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(1, 0.0f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(6, 0.0f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(8, -10000.0f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(7, 0.01f), ZVON_OK);
    graph.flushRequests(true);
    std::vector<float> in(size_t(kReverbRate / 10) * 2, 0.0f);
    // One full-scale frame at the start turns the index of the first sounding frame into the delay
    // itself. The input lasts a tenth of a second, 4,800 frames.
    in[0] = in[1] = 1.0f;
    const std::vector<float> out = runUnit(unit, in, 2, 1024);
    const size_t reflections = size_t(sfx(unit)->getEngine().getReflectionsTap()) - 1;
    // Channel 0 hears the allpasses' output itself (value 0) at once; channel 1 first the early
    // line's first tap, 5 ms later.
    EXPECT_EQ(firstSound(out, 2, 0), reflections);
    // 0.005 s at 48,000 Hz is 240 frames, so channel 1 follows 239 frames after channel 0.
    EXPECT_EQ(firstSound(out, 2, 1), reflections + size_t(0.005f * kReverbRate) - 1);
    // One channel hears all eight.
    unit->reset();
    std::vector<float> mono(size_t(kReverbRate / 10), 0.0f);
    mono[0] = 1.0f;
    const std::vector<float> one = runUnit(unit, mono, 1, 1024);
    EXPECT_EQ(firstSound(one, 1, 0), reflections);
    unit->release();
}

TEST(SfxReverb, MaskingEveryChannelClearsTheTailOnce)
{
    EffectSystem system(kReverbRate);
    ZVON::DSPI* unit = system.create(18);
    ASSERT_EQ(unit->setParameter(0, -10000.0f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(1, 0.0f), ZVON_OK);
    ASSERT_EQ(unit->setParameter(4, 5.0f), ZVON_OK);
    system->getGraph().flushRequests(true);
    // The output is dropped: this run only fills the reverb, so that the silence fed in next
    // brings out nothing but its tail.
    runUnit(unit, lcgNoise(4096 * 2, 5), 2, 1024);
    const std::vector<float> silence(1024 * 2, 0.0f);
    const std::vector<float> tail = runUnit(unit, silence, 2, 1024);
    EXPECT_GT(zvontest::rms(tail), 1e-4);
    // Masked off: the input passes as it is, and the memory is gone.
    unit->setSpeakerMask(0);
    const std::vector<float> in = lcgNoise(1024 * 2, 6);
    EXPECT_EQ(runUnit(unit, in, 2, 1024), in);
    unit->setSpeakerMask(0xFFFF);
    // The tail measured above 1e-4 before the masking. Silence in with the mask restored would
    // bring it out again had the memory been kept.
    EXPECT_LT(zvontest::rms(runUnit(unit, silence, 2, 1024)), 1e-9);
    unit->release();
}

TEST(SfxReverbEngine, HelpersAtTheirEdges)
{
    // The result is strictly greater than the argument, so a power of two goes to the next one up.
    EXPECT_EQ(ZVON::ASfxDsp::NextPowerOf2(1000), 1024);
    EXPECT_EQ(ZVON::ASfxDsp::NextPowerOf2(1024), 2048);
    EXPECT_EQ(ZVON::ASfxDsp::NextPowerOf2(1), 2);
    EXPECT_EQ(ZVON::ASfxDsp::Calculate1stOrderLowpassCoeff(1.0f, 5000.0f, 48000.0f), 0.0f);
    // A coefficient a gives gain g at f: |(1 - a) / (1 - a e^-jw)| = g.
    const float a = ZVON::ASfxDsp::Calculate1stOrderLowpassCoeff(0.5f, 5000.0f, 48000.0f);
    const double w = 2.0 * M_PI * 5000.0 / 48000.0;
    // The squared length of 1 - a e^-jw is 1 - 2a cos(w) + a^2, with w about 0.654 radians here.
    const double gain = (1.0 - a) / std::sqrt(1.0 - 2.0 * a * std::cos(w) + double(a) * a);
    EXPECT_NEAR(gain, 0.5, 1e-3);
    // So small a gain would call for a coefficient very close to 1; the result stops at 0.99.
    EXPECT_EQ(ZVON::ASfxDsp::Calculate1stOrderLowpassCoeff(1e-6f, 20000.0f, 48000.0f), 0.99f);
}

} // namespace
