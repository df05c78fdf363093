// Decay of the reverbs measured on impulse responses rendered in non-real time: the
// environmental reverb through the global reverb reaches the decay time it is given, a lower
// decay HF ratio shortens the high band, and the comb reverb's tail grows with its room size
// and holds still when frozen. Each case is its own test entry, so they run side by side.
#include "EffectTestSupport.h"
#include "ReverbTestSupport.h"

namespace {

using zvontest::globalReverbImpulse;
using zvontest::schroederRT60;

constexpr int kDecayRate = 48000;

class EnvironmentalDecay : public ::testing::TestWithParam<float> {};

TEST_P(EnvironmentalDecay, RT60WithinFifteenPercentOfTheDecayTime)
{
    const float decay = GetParam();
    // The curve is fitted from -5 to -35 dB; the render runs on to about -50 dB so that cutting
    // the backward integral short does not steepen the fitted part.
    const std::vector<float> h =
        globalReverbImpulse("decay", kDecayRate, 0.85 * decay + 0.3, [&](ZVON_REVERB_PROPERTIES& p) { p.decayTime = decay; });
    const double rt60 = schroederRT60(h, kDecayRate, -5.0, -35.0);
    EXPECT_NEAR(rt60, decay, 0.15 * decay) << "decay time " << decay;
}

INSTANTIATE_TEST_SUITE_P(DecayTimes, EnvironmentalDecay, ::testing::Values(0.5f, 1.0f, 2.0f, 4.0f),
                         [](const ::testing::TestParamInfo<float>& decay) {
                             return "s" + std::to_string(int(decay.param * 10.0f)) + "tenths";
                         });

TEST(EnvironmentalDecayBands, HalfTheHFRatioShortensTheHighBand)
{
    const std::vector<float> h = globalReverbImpulse("bands", kDecayRate, 1.2, [](ZVON_REVERB_PROPERTIES& p) {
        p.decayTime = 2.0f;
        p.decayHFRatio = 0.5f;
    });
    std::vector<float> low = h;
    std::vector<float> high = h;
    zvontest::bandPass(low, 250.0, 1.0, kDecayRate);
    zvontest::bandPass(high, 8000.0, 1.0, kDecayRate);
    const double rtLow = schroederRT60(low, kDecayRate);
    const double rtHigh = schroederRT60(high, kDecayRate);
    ASSERT_GT(rtLow, 0.0);
    ASSERT_GT(rtHigh, 0.0);
    EXPECT_LT(rtHigh, 0.8 * rtLow) << "low " << rtLow << " s, high " << rtHigh << " s";
    EXPECT_NEAR(rtLow, 2.0, 0.4);
}

// The comb reverb's left output for a stereo click, 2 s long.
std::vector<float> combImpulse(float roomSize)
{
    zvontest::EffectSystem system(kDecayRate, 2);
    ZVON::DSPI* unit = system.create(13);
    EXPECT_EQ(unit->setParameter(0, roomSize), ZVON_OK);
    EXPECT_EQ(unit->setParameter(3, 0.0f), ZVON_OK);  // no dry signal
    std::vector<float> in(size_t(2 * kDecayRate) * 2, 0.0f);
    in[0] = in[1] = 1.0f;
    const std::vector<float> out = zvontest::runUnit(unit, in, 2);
    unit->release();
    return zvontest::column(out, 2, 0);
}

TEST(CombReverbDecay, GrowsWithTheRoomSize)
{
    double previous = 0.0;
    for (float room : {0.2f, 0.5f, 0.8f}) {
        const double rt60 = schroederRT60(combImpulse(room), kDecayRate);
        EXPECT_GT(rt60, previous * 1.2) << "room size " << room;
        previous = rt60;
    }
}

TEST(CombReverbDecay, FreezeHoldsTheTailsEnergy)
{
    zvontest::EffectSystem system(kDecayRate, 2);
    ZVON::DSPI* unit = system.create(13);
    ASSERT_EQ(unit->setParameter(3, 0.0f), ZVON_OK);
    // Half a second of noise fills the lines, then silence.
    std::vector<float> noise(size_t(kDecayRate / 2) * 2);
    uint32_t seed = 12345;
    for (float& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23) * 0.5f;
    }
    zvontest::runUnit(unit, noise, 2);
    const std::vector<float> silence(size_t(kDecayRate) * 2, 0.0f);
    ASSERT_EQ(unit->setParameter(5, 1.0f), ZVON_OK);
    const std::vector<float> frozen = zvontest::runUnit(unit, silence, 2);
    const double early = zvontest::rms(frozen, 0, size_t(kDecayRate / 10) * 2);
    const double late = zvontest::rms(frozen, size_t(kDecayRate) * 2 - size_t(kDecayRate / 10) * 2);
    ASSERT_GT(early, 0.0);
    EXPECT_GT(late / early, 0.9);
    EXPECT_LT(late / early, 1.1);
    // Let go, the tail dies away.
    ASSERT_EQ(unit->setParameter(5, 0.0f), ZVON_OK);
    const std::vector<float> released = zvontest::runUnit(unit, silence, 2);
    EXPECT_LT(zvontest::rms(released, size_t(kDecayRate) * 2 - size_t(kDecayRate / 10) * 2), early * 0.05);
    unit->release();
}

} // namespace
