// The filter units: the high-pass and the equaliser against sox's biquads of the same form, the
// low-pass's response, and the extremes (copy, silence, history cleared on a jump, the rate's
// limits), the speaker mask and the per-channel paths.
#include "EffectTestSupport.h"

#include <random>

namespace {

using namespace zvontest;

// The generator is seeded afresh on each call, so the same n, amplitude and seed give the same
// samples and a failing comparison can be repeated.
std::vector<float> uniformNoise(size_t n, float amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(random);
    return v;
}

// Runs sox on raw 32-bit float mono at 48 kHz with the effect arguments; false when sox fails.
bool soxFilter(const std::vector<float>& in, const std::string& effect, std::vector<float>* out)
{
    const std::string src = effectTempPath("in.f32");
    const std::string dst = effectTempPath("out.f32");
    if (!writeRawFloats(src, in))
        return false;
    const std::string raw = "-r 48000 -c 1 -e floating-point -b 32 -t raw";
    // Raw files have no header, so the rate, channels and sample format are spelled out for the
    // input and again for the output. -D turns off sox's dither, which would add noise to the
    // reference. Its messages are dropped, so a failure shows through the exit status.
    const std::string cmd = "sox -D " + raw + " " + src + " " + raw + " " + dst + " " + effect + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return false;
    *out = readRawFloats(dst);
    // Equal lengths let errorDB index both signals with one counter.
    return out->size() == in.size();
}

// Noise and two tones made by sox, one second each, end to end.
std::vector<float> soxSignal()
{
    std::vector<float> all;
    // Quiet enough that no filter here lifts a sample past full scale, where sox would clip.
    const char* synths[] = {"synth 1 whitenoise vol 0.04", "synth 1 sine 440 vol 0.05", "synth 1 sine 3000 vol 0.03"};
    // The three parts reuse one temporary path, so each must be read back before the next run
    // overwrites it. If a run fails, the result is empty rather than partial, and the caller's
    // length assertion stops the test there.
    for (const char* s : synths) {
        const std::string path = effectTempPath("signal.f32");
        const std::string cmd = "sox -D -n -r 48000 -c 1 -e floating-point -b 32 -t raw " + path + " " + s + " 2>/dev/null";
        if (std::system(cmd.c_str()) != 0)
            return {};
        const std::vector<float> part = readRawFloats(path);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// RMS of the difference relative to the RMS of the reference, in dB: a difference of 0.0001 times
// the reference gives -80. The reference must be at least as long as ours, and not silent, since
// its RMS is the divisor.
double errorDB(const std::vector<float>& ours, const std::vector<float>& reference)
{
    std::vector<float> diff(ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        diff[i] = ours[i] - reference[i];
    return 20.0 * std::log10(rms(diff) / rms(reference));
}

// One comparison: params[i] is set as parameter i of a unit of the given type, and effect is the
// sox text that should give the same filter.
struct SoxFilterCase {
    int type;
    std::vector<float> params;
    std::string effect;
};

TEST(EffectFilters, HighpassAndParamEqEqualSoxBiquads)
{
    if (!haveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    const std::vector<float> signal = soxSignal();
    ASSERT_EQ(signal.size(), 3u * 48000u);
    // The equaliser's gain enters squared: g = 2 becomes 40 log10 2 = 12.04 dB, a fourfold
    // amplitude at the centre, and g = 0.25 becomes -24.08 dB, a sixteenth.
    const SoxFilterCase cases[] = {
        {5, {500, 1}, "highpass 500 1q"},
        {5, {2000, 4.5f}, "highpass 2000 4.5q"},
        {5, {8000, 10}, "highpass 8000 10q"},
        {5, {100, 1.5f}, "highpass 100 1.5q"},
        // centre F, range r, gain g against equalizer F (1/r)q (40 log10 g)dB
        {10, {1000, 1, 2}, "equalizer 1000 1q " + std::to_string(40.0 * std::log10(2.0))},
        {10, {4000, 0.5f, 0.25f}, "equalizer 4000 2q " + std::to_string(40.0 * std::log10(0.25))},
        {10, {300, 2, 3}, "equalizer 300 0.5q " + std::to_string(40.0 * std::log10(3.0))},
        {10, {10000, 0.2f, 0.05f}, "equalizer 10000 5q " + std::to_string(40.0 * std::log10(0.05))},
    };
    EffectSystem system(48000, 2);
    for (const SoxFilterCase& c : cases) {
        // A unit per case, so no parameter or filter history carries over from the previous
        // comparison.
        ZVON::DSPI* unit = system.create(c.type);
        ASSERT_NE(unit, nullptr);
        for (size_t i = 0; i < c.params.size(); ++i)
            ASSERT_EQ(unit->setParameter(int(i), c.params[i]), ZVON_OK);
        const std::vector<float> ours = runUnit(unit, signal, 1);
        std::vector<float> reference;
        ASSERT_TRUE(soxFilter(signal, c.effect, &reference)) << c.effect;
        EXPECT_LT(errorDB(ours, reference), -80.0) << c.effect;
        unit->release(true);
    }
}

TEST(EffectFilters, LowpassAtResonanceOneIsThreeDecibelsDownAtCutoffAndFallsTwentyFourPerOctave)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(3);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->setParameter(0, 200.0f), ZVON_OK);
    // The unit has no reset: a fresh one per measurement.
    auto measure = [&](double frequency) {
        ZVON::DSPI* u = system.create(3);
        u->setParameter(0, 200.0f);
        const size_t frames = 24000;
        const std::vector<float> in = sine(frequency, 48000, frames, 0.5);
        const std::vector<float> out = runUnit(u, in, 1, 512);
        u->release(true);
        // The first half is left out of both RMS values so that the filter's start-up does not
        // count. The remaining 12000 frames are a quarter of a second, which holds whole cycles of
        // every tone measured here, ten of them at 40 Hz.
        return 20.0 * std::log10(rms(out, frames / 2) / rms(in, frames / 2));
    };
    EXPECT_NEAR(measure(200.0), -3.01, 0.5);
    // Both tones lie well above the 200 Hz cutoff, two and three octaves up, where the slope has
    // settled. The lower tone is louder, so the difference is positive.
    EXPECT_NEAR(measure(800.0) - measure(1600.0), 24.0, 0.5);
    EXPECT_NEAR(measure(40.0), 0.0, 0.1);
    unit->release(true);
}

TEST(EffectFilters, ITLowpassPassesBelowAndCutsAboveAndGoesSilentAtItsLimit)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(4);
    ASSERT_EQ(unit->setParameter(0, 1000.0f), ZVON_OK);
    EXPECT_NEAR(gainDB(unit, 100.0, 48000), 0.0, 0.5);
    EXPECT_LT(gainDB(unit, 8000.0, 48000), -20.0);
    // At 1 Hz the coefficients become (0, 2, -1): silence, never a runaway.
    ASSERT_EQ(unit->setParameter(0, 1.0f), ZVON_OK);
    const std::vector<float> out = runUnit(unit, uniformNoise(4096, 0.5f, 1), 1);
    // An RMS of exactly 0 needs every sample to be zero, although this same unit was measured at
    // 1000 Hz just before.
    EXPECT_EQ(rms(out), 0.0);
}

TEST(EffectFilters, EveryFilterCopiesWhenTheMaskDisablesEveryChannel)
{
    EffectSystem system(48000, 2);
    for (int type : {3, 4, 19, 5, 10}) {
        ZVON::DSPI* unit = system.create(type);
        unit->setSpeakerMask(0);
        const std::vector<float> in = uniformNoise(2 * 2048, 0.5f, unsigned(type));
        // Comparing the vectors with EXPECT_EQ demands identical samples, so filtering with a
        // nearly flat response would not pass for a copy.
        EXPECT_EQ(runUnit(unit, in, 2), in) << type;
        unit->release(true);
    }
}

TEST(EffectFilters, HighpassExtremesCopyAndSilence)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(5);
    const std::vector<float> in = uniformNoise(2 * 2048, 0.5f, 7);
    ASSERT_EQ(unit->setParameter(0, 1.5f), ZVON_OK);
    EXPECT_EQ(runUnit(unit, in, 2), in);
    ASSERT_EQ(unit->setParameter(0, 22000.0f), ZVON_OK);
    const std::vector<float> out = runUnit(unit, in, 2);
    EXPECT_EQ(rms(out), 0.0);
}

// Starting from 500 Hz, 1600 is a jump of 1100 and clears, 1400 is a jump of 900 and keeps the
// history, and 1500 is exactly 1000, which shows that the limit itself clears.
TEST(EffectFilters, HighpassClearsItsHistoryOnlyOnAJumpOfAThousandHertz)
{
    struct Case {
        float to;
        bool cleared;
    } cases[] = {{1600.0f, true}, {1400.0f, false}, {1500.0f, true}};
    EffectSystem system(48000, 2);
    for (const Case& c : cases) {
        ZVON::DSPI* unit = system.create(5);
        ASSERT_EQ(unit->setParameter(0, 500.0f), ZVON_OK);
        runUnit(unit, uniformNoise(1024, 0.8f, 3), 1);
        ASSERT_EQ(unit->setParameter(0, c.to), ZVON_OK);
        // With silence going in, whatever comes out can come only from the history the noise left
        // behind.
        const std::vector<float> tail = runUnit(unit, std::vector<float>(64, 0.0f), 1);
        // The comparison is by magnitude but the element keeps its sign, hence the fabs in the
        // checks below.
        const float peak = *std::max_element(tail.begin(), tail.end(), [](float a, float b) {
            return std::fabs(a) < std::fabs(b);
        });
        if (c.cleared)
            EXPECT_LT(std::fabs(peak), 1e-12f) << c.to;
        else
            EXPECT_GT(std::fabs(peak), 1e-4f) << c.to;
        unit->release(true);
    }
}

TEST(EffectFilters, AtTheDefaultRateCutoffsAreLimitedBelowHalfTheRate)
{
    EffectSystem system(0);  // the engine's default 24,000 Hz
    int rate = 0;
    ASSERT_EQ(system.handle()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr), ZVON_OK);
    ASSERT_EQ(rate, 24000);
    struct Case {
        int type;
        float stored;
    } cases[] = {{5, 11990.0f}, {10, 11900.0f}};
    for (const Case& c : cases) {
        ZVON::DSPI* unit = system.create(c.type);
        ASSERT_EQ(unit->setParameter(0, 22000.0f), ZVON_OK);
        float value = 0;
        ASSERT_EQ(unit->getParameter(0, &value, nullptr, 0), ZVON_OK);
        EXPECT_EQ(value, c.stored) << c.type;
        unit->release(true);
    }
    // The low-pass keeps 22,000 as set and filters as at 11,990.
    ZVON::DSPI* high = system.create(3);
    ZVON::DSPI* limit = system.create(3);
    ASSERT_EQ(high->setParameter(0, 22000.0f), ZVON_OK);
    ASSERT_EQ(limit->setParameter(0, 11990.0f), ZVON_OK);
    const std::vector<float> in = uniformNoise(4096, 0.5f, 11);
    const std::vector<float> a = runUnit(high, in, 1);
    const std::vector<float> b = runUnit(limit, in, 1);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6f) << i;
    // Two silent outputs would also agree, so this shows that the noise really came through.
    EXPECT_GT(rms(a), 0.1);
}

TEST(EffectFilters, SimpleLowpassAtTheTopCopiesExactlyAndCutsBelow)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(19);
    const std::vector<float> in = uniformNoise(2 * 1024, 0.5f, 5);
    ASSERT_EQ(unit->setParameter(0, 22000.0f), ZVON_OK);
    EXPECT_EQ(runUnit(unit, in, 2), in);
    ASSERT_EQ(unit->setParameter(0, 500.0f), ZVON_OK);
    // The same unit leaves the copying state once its cutoff drops. 10000 Hz is twenty times the
    // new cutoff and must lose at least nine tenths of its amplitude, while 50 Hz, a tenth of the
    // cutoff, passes nearly unchanged.
    EXPECT_LT(gainDB(unit, 10000.0, 48000), -20.0);
    EXPECT_NEAR(gainDB(unit, 50.0, 48000), 0.0, 0.5);
}

TEST(EffectFilters, ChannelPathsFilterEnabledChannelsAloneAndAgreeWithEachOther)
{
    // Five channels take the general path; bits 1 and 3 clear are copied. Each filtered channel
    // equals the same filter run on that channel alone.
    EffectSystem system(48000, 8, 8);
    for (int type : {3, 4, 19, 5, 10}) {
        for (int channels : {2, 5, 6, 8}) {
            ZVON::DSPI* unit = system.create(type);
            // 0x15 is binary 10101: channels 0, 2 and 4 are filtered, 1 and 3 are not. The other
            // widths have all their channels enabled.
            const unsigned short mask = channels == 5 ? 0x15 : 0xFFFF;
            unit->setSpeakerMask(mask);
            const std::vector<float> in = uniformNoise(size_t(channels) * 3000, 0.5f, unsigned(type * 10 + channels));
            // Blocks of 700 frames split the 3000 into four full blocks and one of 200, so the
            // history must carry across block edges. The mono run below uses the same block size.
            const std::vector<float> out = runUnit(unit, in, channels, 700);
            for (int c = 0; c < channels; ++c) {
                const std::vector<float> inC = column(in, channels, c);
                const std::vector<float> outC = column(out, channels, c);
                // The shift binds tighter than the mask, so this tests bit c. Disabled channels
                // must match exactly, and the comparison with a mono unit is skipped for them.
                if (!(mask >> c & 1)) {
                    EXPECT_EQ(outC, inC) << type << "/" << channels << "/" << c;
                    continue;
                }
                // No parameter is set on either unit, so both filter with the type's defaults and
                // can be compared.
                ZVON::DSPI* mono = system.create(type);
                const std::vector<float> alone = runUnit(mono, inC, 1, 700);
                mono->release(true);
                double worst = 0.0;
                for (size_t i = 0; i < alone.size(); ++i)
                    worst = std::max(worst, double(std::fabs(alone[i] - outC[i])));
                // The paths may round differently, so filtered channels are held to a small
                // tolerance instead of equality.
                EXPECT_LT(worst, 1e-5) << type << "/" << channels << "/" << c;
            }
            unit->release(true);
        }
    }
}

TEST(EffectFilters, InputWiderThanSixteenChannelsCopiesTheRestUntouched)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(5);
    const int channels = 18;
    const std::vector<float> in = uniformNoise(size_t(channels) * 512, 0.5f, 21);
    const std::vector<float> out = runUnit(unit, in, channels, 512);
    EXPECT_EQ(column(out, channels, 16), column(in, channels, 16));
    EXPECT_EQ(column(out, channels, 17), column(in, channels, 17));
    // Channel 0 must change, otherwise a unit that copied its whole input would pass the two
    // checks above.
    EXPECT_NE(column(out, channels, 0), column(in, channels, 0));
}

} // namespace
