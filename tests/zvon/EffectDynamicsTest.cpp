// The compressor, distortion, normalizer and oscillator: gains and time constants measured on
// their output, the oscillator's waveforms by their spectra, and the shared noise sequence.
#include "EffectTestSupport.h"

#include "Global.h"

namespace {

using namespace zvontest;

std::vector<float> constantFloats(size_t frames, float value)
{
    return std::vector<float>(frames, value);
}

TEST(EffectDynamics, CompressorAtZeroDecibelsPassesTheInputTimesTheMakeUpGain)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(17);
    ASSERT_EQ(unit->setParameter(3, 6.0f), ZVON_OK);
    const float gain = std::pow(10.0f, 6.0f / 20.0f);
    const std::vector<float> in = sine(440.0, 48000, 48000, 0.9, 2);
    const std::vector<float> out = runUnit(unit, in, 2);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], in[i] * gain) << i;
}

// The envelope the compressor applies (input over output) at each frame of a mono block.
std::vector<double> envelopeOf(const std::vector<float>& in, const std::vector<float>& out)
{
    std::vector<double> e(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        e[i] = out[i] != 0.0f ? double(in[i]) / double(out[i]) : 0.0;
    return e;
}

// The time constantFloats in ms of an exponential approach to target between two frames.
double timeConstantMs(const std::vector<double>& e, double target, size_t a, size_t b, int rate)
{
    return double(b - a) * 1000.0 / double(rate) / std::log((e[a] - target) / (e[b] - target));
}

TEST(EffectDynamics, CompressorAttackAndReleaseFollowTheirTimes)
{
    const int rate = 8000;
    struct Case {
        float attack, release;
    } cases[] = {{50.0f, 50.0f}, {100.0f, 400.0f}, {200.0f, 1000.0f}};
    EffectSystem system(rate, 2);
    for (const Case& c : cases) {
        ZVON::DSPI* unit = system.create(17);
        ASSERT_EQ(unit->setParameter(0, -20.0f), ZVON_OK);  // threshold 0.1
        ASSERT_EQ(unit->setParameter(1, c.attack), ZVON_OK);
        ASSERT_EQ(unit->setParameter(2, c.release), ZVON_OK);
        // Steady at the threshold, a step to 1.0 (ratio 10), then down to 0.01 (ratio 0.1). The
        // release smoothing takes over once the held peak (falling 10 per second) is below the
        // threshold, and shows while the envelope is above 1.
        const size_t quiet = size_t(rate), loud = size_t(rate) * 2, softer = size_t(rate) * 6;
        std::vector<float> in = constantFloats(quiet, 0.1f);
        const std::vector<float> up = constantFloats(loud, 1.0f), down = constantFloats(softer, 0.01f);
        in.insert(in.end(), up.begin(), up.end());
        in.insert(in.end(), down.begin(), down.end());
        const std::vector<double> e = envelopeOf(in, runUnit(unit, in, 1, 256));
        const size_t a = quiet + size_t(c.attack * rate / 1000.0f / 4.0f);
        const size_t b = quiet + size_t(c.attack * rate / 1000.0f * 2.0f);
        EXPECT_NEAR(timeConstantMs(e, 10.0, a, b, rate), c.attack, c.attack * 0.1) << c.attack;
        const size_t start = quiet + loud + size_t(rate / 10);
        const size_t limit = start + size_t(c.release * rate / 1000.0f * 2.0f);
        size_t end = start;
        while (end + 1 < e.size() && end < limit && e[end + 1] > 1.6)
            ++end;
        ASSERT_GT(end, start + size_t(c.release * rate / 1000.0f / 4.0f)) << c.release;
        EXPECT_NEAR(timeConstantMs(e, 0.1, start, end, rate), c.release, c.release * 0.1) << c.release;
        unit->release(true);
    }
}

TEST(EffectDynamics, DistortionIsExactAtLevelZeroAndNearlyAHardClipAtOne)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(8);
    const std::vector<float> in = sine(300.0, 48000, 9600, 0.8, 2);
    ASSERT_EQ(unit->setParameter(0, 0.0f), ZVON_OK);
    EXPECT_EQ(runUnit(unit, in, 2), in);
    ASSERT_EQ(unit->setParameter(0, 1.0f), ZVON_OK);
    const std::vector<float> out = runUnit(unit, in, 2);
    size_t clipped = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_LE(std::fabs(out[i]), 1.0f + 1e-6f);
        ASSERT_EQ(std::signbit(out[i]), std::signbit(in[i]));
        if (std::fabs(in[i]) >= 0.01f && std::fabs(std::fabs(out[i]) - 1.0f) < 0.01f)
            ++clipped;
    }
    EXPECT_GT(double(clipped) / double(in.size()), 0.97);
    // Level 0.5 (k = 2): the curve's own value.
    ASSERT_EQ(unit->setParameter(0, 0.5f), ZVON_OK);
    const std::vector<float> half = runUnit(unit, {0.5f, -0.25f}, 2);
    EXPECT_NEAR(half[0], 0.5f * 3.0f / 2.0f, 1e-6f);
    EXPECT_NEAR(half[1], -0.25f * 3.0f / 1.5f, 1e-6f);
}

TEST(EffectDynamics, NormalizerLiftsAQuietSignalWithinItsFadeTime)
{
    const int rate = 8000;
    EffectSystem system(rate, 2);
    struct Case {
        float fadeMs, maxAmp;
        float halfwayGain, finalGain;  // at half the fade time and at the fade time
    } cases[] = {
        {1000.0f, 20.0f, 1.0f / 0.5f, 10.0f},   // the held peak falls from 1 by 1/fade per ms
        {1000.0f, 5.0f, 1.0f / 0.5f, 5.0f},     // limited by the maximum amplification
        {0.0f, 20.0f, 10.0f, 10.0f},            // no fade: at once
    };
    for (const Case& c : cases) {
        ZVON::DSPI* unit = system.create(9);
        ASSERT_EQ(unit->setParameter(0, c.fadeMs), ZVON_OK);
        ASSERT_EQ(unit->setParameter(2, c.maxAmp), ZVON_OK);
        const std::vector<float> in = constantFloats(size_t(rate) * 2, 0.001f);
        const std::vector<float> out = runUnit(unit, in, 1, 512);
        const size_t halfway = size_t(c.fadeMs / 2.0f * rate / 1000.0f);
        const size_t end = size_t(c.fadeMs * rate / 1000.0f);
        EXPECT_NEAR(out[halfway] / in[halfway], c.halfwayGain, 0.01f) << c.fadeMs << "/" << c.maxAmp;
        EXPECT_NEAR(out[end] / in[end], c.finalGain, 0.01f) << c.fadeMs << "/" << c.maxAmp;
        // A loud frame brings the gain straight back down; reset restores the held peak of 1.
        const std::vector<float> loud = runUnit(unit, {0.8f}, 1);
        EXPECT_NEAR(loud[0], 1.0f, 1e-6f);
        EXPECT_EQ(unit->reset(), ZVON_OK);
        EXPECT_NEAR(runUnit(unit, {0.001f}, 1)[0], c.fadeMs == 0.0f ? 0.01f : 0.001f, 1e-6f);
        unit->release(true);
    }
}

// `frames` frames of the oscillator playing `wave` at `frequency` Hz on one output channel, every
// sample within full scale.
void oscillate(EffectSystem& system, int wave, float frequency, size_t frames, std::vector<float>* out)
{
    ZVON::DSPI* unit = system.create(2);
    ASSERT_EQ(unit->setParameter(0, float(wave)), ZVON_OK);
    ASSERT_EQ(unit->setParameter(1, frequency), ZVON_OK);
    *out = runUnit(unit, std::vector<float>(frames * 2, 0.0f), 2, 1024, 1);
    unit->release(true);
    const auto [lo, hi] = std::minmax_element(out->begin(), out->end());
    EXPECT_GE(*lo, -1.0f - 1e-3f);
    EXPECT_LE(*hi, 1.0f + 1e-3f);
}

TEST(EffectDynamics, OscillatorWaveformsHaveTheirFundamentals)
{
    const int rate = 48000;
    const size_t n = 32768;
    // The triangle's turning points repeat (or skip) a sample, so its period is 2 / increment
    // within two samples: a low setting keeps that within one bin.
    const double frequency = 220.0;
    struct Case {
        int wave;
        double fundamental;
    } cases[] = {{0, frequency}, {1, frequency / 2}, {2, frequency}, {3, frequency}, {4, frequency / 2}};
    EffectSystem system(rate, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wave " << c.wave);
        std::vector<float> out;
        ASSERT_NO_FATAL_FAILURE(oscillate(system, c.wave, float(frequency), n, &out));
        const double bin = double(peakBin(spectrum(out, n))) * rate / double(n);
        EXPECT_NEAR(bin, c.fundamental, double(rate) / double(n)) << "wave " << c.wave;
        const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
        EXPECT_LT(*lo, -0.9f);
        EXPECT_GT(*hi, 0.9f);
    }
}

TEST(EffectDynamics, OscillatorsAboveHalfTheRateStayInRangeAndSound)
{
    // 19 kHz on a 16 kHz output: an increment of 1.1875 a sample. Each wave keeps its range and
    // its level; the phase wraps by whole cycles, so the tone folds down instead of running away.
    const int rate = 16000;
    const size_t n = 8192;
    struct Case {
        int wave;
        double minRms;
    } cases[] = {{0, 0.6}, {1, 0.9}, {2, 0.5}, {3, 0.5}, {4, 0.5}};
    EffectSystem system(rate, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wave " << c.wave);
        std::vector<float> out;
        ASSERT_NO_FATAL_FAILURE(oscillate(system, c.wave, 19000.0f, n, &out));
        EXPECT_GT(rms(out, n / 2), c.minRms) << "wave " << c.wave;
        double mean = 0.0;
        for (size_t i = n / 2; i < n; ++i)
            mean += double(out[i]);
        EXPECT_LT(std::fabs(mean / double(n / 2)), 0.1) << "wave " << c.wave;
    }
}

TEST(EffectDynamics, NoiseOscillatorsShareOneSequence)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* a = system.create(2);
    ZVON::DSPI* b = system.create(2);
    ZVON::DSPI* c = system.create(2);
    for (ZVON::DSPI* u : {a, b, c})
        ASSERT_EQ(u->setParameter(0, 5.0f), ZVON_OK);
    const std::vector<float> silence(200, 0.0f);
    ZVON::gGlobal->m_nRandomSeed = 12345;
    std::vector<float> both = runUnit(a, silence, 2, 100, 1);
    const std::vector<float> second = runUnit(b, silence, 2, 100, 1);
    both.insert(both.end(), second.begin(), second.end());
    ZVON::gGlobal->m_nRandomSeed = 12345;
    const std::vector<float> one = runUnit(c, std::vector<float>(400, 0.0f), 2, 200, 1);
    EXPECT_EQ(both, one);
    // The generator itself: seed x 214013 + 2531011, 15 bits from bit 16, scaled to -1 .. 1.
    uint32_t seed = 12345;
    for (size_t i = 0; i < 16; ++i) {
        seed = seed * 214013u + 2531011u;
        EXPECT_EQ(one[i], float((seed >> 16) & 0x7FFF) * (1.0f / 16384.0f) - 1.0f) << i;
    }
}

} // namespace
