// The pitch shifter: tones moved by an octave up and down with their duration kept, a steady
// tone passed 3/4 of the FFT size late at pitch 1, silence passed at once, and input wider than
// its channel states copied.
#include "EffectTestSupport.h"

namespace {

using namespace zvontest;

TEST(EffectPitchShift, OctavesUpAndDownMoveTheToneAndKeepItsLength)
{
    const int rate = 48000;
    const size_t n = 16384;
    struct Case {
        float pitch;
        double expected;
    } cases[] = {{2.0f, 880.0}, {0.5f, 220.0}, {1.0f, 440.0}};
    EffectSystem system(rate, 2);
    for (const Case& c : cases) {
        ZVON::DSPI* unit = system.create(11);
        ASSERT_EQ(unit->setParameter(0, c.pitch), ZVON_OK);
        // One second of tone, then half a second of silence.
        std::vector<float> in = sine(440.0, rate, size_t(rate), 0.5, 2);
        in.resize(in.size() + size_t(rate), 0.0f);
        const std::vector<float> out = runUnit(unit, in, 2, 1024);
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float> o = column(out, 2, ch);
            const std::vector<float> window(o.begin() + 8192, o.begin() + 8192 + long(n));
            const double bin = double(peakBin(spectrum(window, n))) * rate / double(n);
            EXPECT_NEAR(bin, c.expected, double(rate) / double(n)) << c.pitch;
            // Sounding through to the end of the tone (shifted by the latency), silent after.
            EXPECT_GT(rms(o, size_t(rate) - 4096, size_t(rate)), 0.1) << c.pitch;
            EXPECT_EQ(rms(o, size_t(rate) + 1024, o.size()), 0.0) << c.pitch;
        }
        unit->release(true);
    }
}

// How well out matches in delayed by lag and scaled by the best gain: residual in dB below the
// delayed input, over a settled stretch.
double fitDB(const std::vector<float>& in, const std::vector<float>& out, size_t lag, double* gainOut)
{
    double num = 0.0, den = 0.0;
    for (size_t i = 8000; i < 20000; ++i) {
        num += double(out[i]) * double(in[i - lag]);
        den += double(in[i - lag]) * double(in[i - lag]);
    }
    const double gain = num / den;
    double residual = 0.0;
    for (size_t i = 8000; i < 20000; ++i) {
        const double r = double(out[i]) - gain * double(in[i - lag]);
        residual += r * r;
    }
    *gainOut = gain;
    return 10.0 * std::log10(residual / (gain * gain * den));
}

TEST(EffectPitchShift, PitchOnePassesSignalsDelayed)
{
    const int rate = 48000;
    EffectSystem system(rate, 2);
    for (int size : {1024, 512}) {
        // A steady 750 Hz tone (a period of 64 frames) comes out 3/4 of the FFT size late.
        ZVON::DSPI* unit = system.create(11);
        ASSERT_EQ(unit->setParameter(1, float(size)), ZVON_OK);
        const std::vector<float> tone = sine(750.0, rate, 24000, 0.5);
        double gain = 0.0;
        EXPECT_LT(fitDB(tone, runUnit(unit, tone, 1, 1024), size_t(size) * 3 / 4, &gain), -30.0) << size;
        EXPECT_NEAR(gain, 1.0, 0.6) << size;
        unit->release(true);

        // Three tones without a short common period show the whole delay: the FFT size.
        unit = system.create(11);
        ASSERT_EQ(unit->setParameter(1, float(size)), ZVON_OK);
        std::vector<float> in = sine(443.0, rate, 24000, 0.2);
        const std::vector<float> b = sine(1171.0, rate, 24000, 0.15), c = sine(2713.0, rate, 24000, 0.1);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] += b[i] + c[i];
        const std::vector<float> out = runUnit(unit, in, 1, 1024);
        size_t best = 0;
        double bestValue = -1e30;
        for (size_t lag = 0; lag < 2 * size_t(size); ++lag) {
            double sum = 0.0;
            for (size_t i = 8000; i < 20000; ++i)
                sum += double(out[i]) * double(in[i - lag]);
            if (sum > bestValue) {
                bestValue = sum;
                best = lag;
            }
        }
        EXPECT_EQ(best, size_t(size));
        EXPECT_LT(fitDB(in, out, size_t(size), &gain), -30.0) << size;
        unit->release(true);
    }
}

TEST(EffectPitchShift, SilenceComesOutAtOnce)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(11);
    runUnit(unit, sine(440.0, 48000, 4096, 0.5, 2), 2, 1024);
    const std::vector<float> out = runUnit(unit, std::vector<float>(2 * 1024, 0.0f), 2, 1024);
    EXPECT_EQ(rms(out), 0.0);
    // The held tail is not lost: the next sounding block still starts with it.
    const std::vector<float> next = runUnit(unit, sine(440.0, 48000, 1024, 0.5, 2), 2, 1024);
    EXPECT_GT(rms(next, 0, 256), 0.05);
}

TEST(EffectPitchShift, InputWiderThanItsChannelStatesIsCopied)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(11);
    ASSERT_EQ(unit->setParameter(3, 1.0f), ZVON_OK);
    const std::vector<float> in = sine(440.0, 48000, 4096, 0.5, 2);
    EXPECT_EQ(runUnit(unit, in, 2, 1024), in);
    // Six channels against the output's two (max channels 0) are copied as well.
    ZVON::DSPI* wide = system.create(11);
    const std::vector<float> six = sine(440.0, 48000, 2048, 0.5, 6);
    EXPECT_EQ(runUnit(wide, six, 6, 1024), six);
}

TEST(EffectPitchShift, MaskedChannelsAreCopiedAndOthersShifted)
{
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(11);
    unit->setSpeakerMask(0xFFFE);
    const std::vector<float> in = sine(440.0, 48000, 8192, 0.5, 2);
    const std::vector<float> out = runUnit(unit, in, 2, 1024);
    EXPECT_EQ(column(out, 2, 0), column(in, 2, 0));
    EXPECT_NE(column(out, 2, 1), column(in, 2, 1));
}

} // namespace
