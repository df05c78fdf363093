// The delay units: the echo's impulse response and channel limits, the IT echo's mixes and
// sides, the chorus's line, the flanger's 16-bit store, where a speaker mask change clears
// history, and the feedback loops dying away at the top of their ranges.
#include "EffectTestSupport.h"

#include "effects/DSPChorus.h"
#include "effects/DSPEcho.h"
#include "effects/DSPFlange.h"
#include "effects/DSPITEcho.h"

#include <random>

namespace {

using namespace zvontest;

std::vector<float> impulse(size_t frames, int channels, float value = 1.0f)
{
    std::vector<float> v(frames * size_t(channels), 0.0f);
    for (int c = 0; c < channels; ++c)
        v[size_t(c)] = value;
    return v;
}

TEST(EffectDelays, EchoImpulseRepeatsEveryDelayHalvingEachTime)
{
    const int rate = 8000;  // 500 ms = 4000 frames
    EffectSystem system(rate, 2);
    ZVON::DSPI* unit = system.create(6);
    const std::vector<float> out = runUnit(unit, impulse(4 * 4000, 2), 2, 1000);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> ch = column(out, 2, c);
        const float expected[] = {1.0f, 1.0f, 0.5f, 0.25f};
        for (int k = 0; k < 4; ++k) {
            // The line keeps 16 bits: each copy is within one step of its value.
            EXPECT_NEAR(ch[size_t(k) * 4000], expected[k], 2.0f / 32767.0f) << "copy " << k;
        }
        double elsewhere = 0.0;
        for (size_t i = 0; i < ch.size(); ++i)
            if (i % 4000 != 0)
                elsewhere = std::max(elsewhere, double(std::fabs(ch[i])));
        EXPECT_EQ(elsewhere, 0.0);
    }
}

TEST(EffectDelays, EchoWithFewerChannelsThanTheInputCopiesIt)
{
    EffectSystem system(8000, 2);
    ZVON::DSPI* unit = system.create(6);
    ASSERT_EQ(unit->setParameter(2, 1.0f), ZVON_OK);
    std::vector<float> in = sine(300.0, 8000, 9000, 0.5, 2);
    EXPECT_EQ(runUnit(unit, in, 2), in);
    // Six channels on a stereo system (max channels 0 = the output's two) are copied too.
    ZVON::DSPI* wide = system.create(6);
    std::vector<float> six = sine(300.0, 8000, 5000, 0.5, 6);
    EXPECT_EQ(runUnit(wide, six, 6), six);
}

TEST(EffectDelays, EchoRebuildsItsLineWhenTheDelayChanges)
{
    EffectSystem system(8000, 2);
    auto* unit = static_cast<ZVON::DSPEcho*>(system.create(6));
    EXPECT_EQ(unit->getLineLength(), 4000u);
    ASSERT_EQ(unit->setParameter(0, 100.0f), ZVON_OK);
    EXPECT_EQ(unit->getLineLength(), 4000u);  // built by the next block, not by the caller
    const std::vector<float> out = runUnit(unit, impulse(2000, 2), 2, 500);
    EXPECT_EQ(unit->getLineLength(), 800u);
    EXPECT_NEAR(column(out, 2, 0)[800], 1.0f, 1e-4f);
}

TEST(EffectDelays, EchoMaskChangeClearsTheChannelsHistory)
{
    EffectSystem system(8000, 2);
    ZVON::DSPI* unit = system.create(6);
    runUnit(unit, impulse(1000, 2), 2, 1000);
    unit->setSpeakerMask(0xFFFE);  // channel 0 off: its column is cleared
    runUnit(unit, std::vector<float>(2 * 1000, 0.0f), 2, 1000);
    unit->setSpeakerMask(0xFFFF);  // and on again: cleared once more
    const std::vector<float> out = runUnit(unit, std::vector<float>(2 * 3000, 0.0f), 2, 1000);
    EXPECT_EQ(rms(column(out, 2, 0)), 0.0);
    EXPECT_NEAR(column(out, 2, 1)[2000], 1.0f, 1e-4f);
}

TEST(EffectDelays, EchoMaskChangeOnInputWiderThanItsLineLeavesTheLineAlone)
{
    // A stereo line of 500 ms. An eight-channel block after a mask change used to clear the
    // changed column with a stride of eight frames' width, writing three line lengths past the
    // line's end (valgrind runs this test too). The wide block is copied and the line untouched;
    // the next stereo block sees the change.
    EffectSystem system(48000, 2);
    ZVON::DSPI* unit = system.create(6);
    runUnit(unit, impulse(1000, 2), 2, 1000);
    unit->setSpeakerMask(0xFFFE);  // channel 0 off
    const std::vector<float> eight = sine(300.0, 48000, 3000, 0.5, 8);
    EXPECT_EQ(runUnit(unit, eight, 8), eight);
    // Channel 0 is copied (and its column cleared now); channel 1's impulse comes back when the
    // line wraps, 23,000 stereo frames on.
    const std::vector<float> out = runUnit(unit, std::vector<float>(2 * 24000, 0.0f), 2, 4096);
    EXPECT_EQ(rms(column(out, 2, 0)), 0.0);
    EXPECT_NEAR(column(out, 2, 1)[23000], 1.0f, 2.0f / 32767.0f);
    unit->release(true);
}

TEST(EffectDelays, ITEchoMixesAndSides)
{
    const int rate = 8000;  // 500 ms = 4000 frames
    struct Case {
        float mix;
        float now, later;  // the impulse's channel at once and 500 ms later
    } cases[] = {{0.0f, 1.0f, 0.0f}, {100.0f, 0.0f, 1.0f}, {50.0f, 0.5f, 0.5f}};
    EffectSystem system(rate, 6, 6);
    for (const Case& c : cases) {
        ZVON::DSPI* unit = system.create(16);
        ASSERT_EQ(unit->setParameter(0, c.mix), ZVON_OK);
        const std::vector<float> out = runUnit(unit, impulse(8000, 2), 2, 512);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_NEAR(column(out, 2, ch)[0], c.now, 1e-6f) << c.mix;
            EXPECT_NEAR(column(out, 2, ch)[4000], c.later, 1e-6f) << c.mix;
        }
        unit->release(true);
    }
    // Six channels: only the first two echo, the others pass unchanged.
    ZVON::DSPI* unit = system.create(16);
    ASSERT_EQ(unit->setParameter(3, 250.0f), ZVON_OK);
    const std::vector<float> out = runUnit(unit, impulse(6000, 6), 6, 512);
    EXPECT_NEAR(column(out, 6, 0)[4000], 0.5f, 1e-6f);
    EXPECT_NEAR(column(out, 6, 1)[2000], 0.5f, 1e-6f);
    EXPECT_NEAR(column(out, 6, 1)[4000], 0.25f, 1e-6f);  // fed back at 50 %
    for (int ch = 2; ch < 6; ++ch) {
        EXPECT_EQ(column(out, 6, ch), column(impulse(6000, 6), 6, ch)) << ch;
    }
}

TEST(EffectDelays, ITEchoBuildsNoLineForAZeroDelayAndClearsOnAMaskChange)
{
    EffectSystem system(8000, 2);
    auto* unit = static_cast<ZVON::DSPITEcho*>(system.create(16));
    EXPECT_EQ(unit->getLineLength(0), 4000u);
    EXPECT_EQ(unit->getLineLength(1), 4000u);
    runUnit(unit, impulse(1000, 2), 2, 1000);
    unit->setSpeakerMask(0xFFFD);  // channel 1 off
    runUnit(unit, std::vector<float>(2 * 1000, 0.0f), 2, 1000);
    unit->setSpeakerMask(0xFFFF);
    const std::vector<float> out = runUnit(unit, std::vector<float>(2 * 3000, 0.0f), 2, 1000);
    EXPECT_NEAR(column(out, 2, 0)[2000], 0.5f, 1e-6f);
    EXPECT_EQ(rms(column(out, 2, 1)), 0.0);
}

TEST(EffectDelays, ChorusLineFollowsTheDelayAndItsDryPathIsExact)
{
    EffectSystem system(48000, 2);
    auto* unit = static_cast<ZVON::DSPChorus*>(system.create(12));
    EXPECT_EQ(unit->getLineLength(), 2u * 1920u);
    ASSERT_EQ(unit->setParameter(4, 0.0f), ZVON_OK);
    EXPECT_EQ(unit->getLineLength(), 4u);
    // Taps silent: the output is the input times the dry level (x 32768 / 32767).
    for (int tap = 1; tap <= 3; ++tap)
        ASSERT_EQ(unit->setParameter(tap, 0.0f), ZVON_OK);
    const std::vector<float> in = sine(440.0, 48000, 4800, 0.5, 2);
    const std::vector<float> out = runUnit(unit, in, 2);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i] * 0.5f * 32768.0f / 32767.0f, 1e-6f) << i;
}

TEST(EffectDelays, ChorusDelaysItsTapsAroundTheSetDelay)
{
    // Depth 0: every tap sits at half the line, the delay itself.
    const int rate = 8000;
    EffectSystem system(rate, 2);
    ZVON::DSPI* unit = system.create(12);
    ASSERT_EQ(unit->setParameter(0, 0.0f), ZVON_OK);  // dry off
    ASSERT_EQ(unit->setParameter(6, 0.0f), ZVON_OK);  // depth 0
    ASSERT_EQ(unit->setParameter(4, 10.0f), ZVON_OK); // 80 frames
    const std::vector<float> out = column(runUnit(unit, impulse(400, 2, 0.5f), 2, 400), 2, 0);
    const size_t peak = size_t(std::max_element(out.begin(), out.end()) - out.begin());
    EXPECT_EQ(peak, 80u);
    EXPECT_NEAR(out[peak], 3 * 0.5f * 0.5f, 1e-3f);
}

TEST(EffectDelays, ChorusMaskChangeClearsHistoryFlangerKeepsIt)
{
    const int rate = 8000;
    EffectSystem system(rate, 2);
    ZVON::DSPI* chorus = system.create(12);
    ZVON::DSPI* flange = system.create(7);
    chorus->setParameter(6, 0.0f);
    chorus->setParameter(4, 10.0f);
    flange->setParameter(3, 0.0f);   // rate 0: the tap stays at the start of the line
    for (ZVON::DSPI* unit : {chorus, flange}) {
        runUnit(unit, impulse(20, 2, 0.5f), 2, 20);
        unit->setSpeakerMask(0xFFFE);
        runUnit(unit, std::vector<float>(2 * 10, 0.0f), 2, 10);
        unit->setSpeakerMask(0xFFFF);
    }
    const std::vector<float> c = runUnit(chorus, std::vector<float>(2 * 200, 0.0f), 2, 200);
    EXPECT_EQ(rms(column(c, 2, 0)), 0.0);
    EXPECT_GT(rms(column(c, 2, 1)), 0.0);
    // The flanger's line of 80 frames still holds the impulse: it comes round again.
    const std::vector<float> f = runUnit(flange, std::vector<float>(2 * 200, 0.0f), 2, 200);
    EXPECT_GT(rms(column(f, 2, 0)), 0.0);
}

// The chorus at the top of its ranges, fed a tone that sits on one of the comb's peaks (a whole
// number of cycles per pass round the loop; DC where the loop is only a few frames long) for two
// seconds: ten seconds after it ends the line has died away. With a loop gain of 1 the tone grew
// on every pass up to the rail and rang there for good (at feedback 1 or 0.99 with its three
// taps, and at delay 0 a DC offset).
TEST(EffectDelays, ChorusFeedbackAtTheTopOfItsRangeDiesAwayOnceTheInputEnds)
{
    const int rate = 48000;
    struct Case {
        const char* name;
        int type;
        std::vector<std::pair<int, float>> parameters;
        unsigned int period;  // frames round the loop, the taps unswept
    } cases[] = {
        {"chorus feedback 1", 12, {{6, 0.0f}, {7, 1.0f}}, 1920},
        {"chorus feedback 0.99", 12, {{6, 0.0f}, {7, 0.99f}}, 1920},
        {"chorus every tap at 1", 12, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {6, 0.0f}, {7, 1.0f}}, 1920},
        {"chorus one tap at 1", 12, {{1, 1.0f}, {2, 0.0f}, {3, 0.0f}, {6, 0.0f}, {7, 1.0f}}, 1920},
        {"chorus delay 0", 12, {{4, 0.0f}, {7, 1.0f}}, 2},
        {"chorus delay 0.1 ms", 12, {{4, 0.1f}, {6, 0.0f}, {7, 1.0f}}, 4},
        {"chorus longest delay, full sweep", 12, {{4, 100.0f}, {5, 20.0f}, {6, 1.0f}, {7, 1.0f}}, 4800},
        {"chorus longest delay, dry off", 12, {{0, 0.0f}, {4, 100.0f}, {6, 0.0f}, {7, 1.0f}}, 4800},
    };
    EffectSystem system(rate, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVON::DSPI* unit = system.create(c.type);
        ASSERT_NE(unit, nullptr);
        for (const auto& [index, value] : c.parameters)
            ASSERT_EQ(unit->setParameter(index, value), ZVON_OK) << index;
        // The peak nearest 1 kHz: k cycles per period.
        const double k = std::round(1000.0 * c.period / rate);
        const double frequency = k * rate / c.period;
        const size_t tone = size_t(2 * rate), quiet = size_t(10 * rate);
        std::vector<float> in(2 * (tone + quiet), 0.0f);
        for (size_t i = 0; i < tone; ++i) {
            const float v = float(0.1 * (k > 0.0 ? std::sin(2.0 * kPi * frequency * double(i) / rate) : 1.0));
            in[2 * i] = in[2 * i + 1] = v;
        }
        const std::vector<float> out = runUnit(unit, in, 2);
        float tail = 0.0f;
        for (size_t i = 2 * (tone + quiet - size_t(rate)); i < out.size(); ++i)
            tail = std::max(tail, std::fabs(out[i]));
        EXPECT_LT(tail, 1e-3f) << "the last second's peak";
        unit->release(true);
    }
}

// Below the limit the loop keeps what it is asked to: with one tap at 1 and feedback 0.5 an
// impulse comes out after one pass at its size, then at half of that on each further pass.
TEST(EffectDelays, ChorusFeedbackBelowTheLimitScalesEachPass)
{
    const int rate = 8000;
    EffectSystem system(rate, 2);
    ZVON::DSPI* unit = system.create(12);
    for (const auto& [index, value] : std::vector<std::pair<int, float>>{
             {0, 0.0f}, {1, 1.0f}, {2, 0.0f}, {3, 0.0f}, {4, 10.0f}, {6, 0.0f}, {7, 0.5f}})
        ASSERT_EQ(unit->setParameter(index, value), ZVON_OK);
    const std::vector<float> out = column(runUnit(unit, impulse(400, 2), 2, 400), 2, 0);
    const float step = 2.0f / 32767.0f;  // the line keeps 16 bits
    EXPECT_NEAR(out[80], 1.0f, step);  // 10 ms: one pass
    EXPECT_NEAR(out[160], 0.5f, step);
    EXPECT_NEAR(out[240], 0.25f, step);
    EXPECT_NEAR(out[320], 0.125f, step);
}

TEST(EffectDelays, FlangerStoresFullScaleAsTheLargest16BitValue)
{
    EffectSystem system(48000, 2);
    auto* unit = static_cast<ZVON::DSPFlange*>(system.create(7));
    EXPECT_EQ(unit->getLineLength(), 480u);  // depth 1 x 10 ms
    const std::vector<float> in = {1.0f, -1.0f, 0.5f, -0.5f};
    runUnit(unit, in, 2, 2);
    EXPECT_EQ(unit->getLineSample(0, 0, 2), 32767);
    EXPECT_EQ(unit->getLineSample(0, 1, 2), -32768);
    EXPECT_EQ(unit->getLineSample(1, 0, 2), 16384);
    EXPECT_EQ(unit->getLineSample(1, 1, 2), -16384);
    ASSERT_EQ(unit->setParameter(2, 0.01f), ZVON_OK);
    EXPECT_EQ(unit->getLineLength(), 4u);
}

TEST(EffectDelays, ChorusAndFlangerCopyInputWiderThanTheirLines)
{
    EffectSystem system(48000, 2);
    for (int type : {12, 7}) {
        ZVON::DSPI* unit = system.create(type);
        const std::vector<float> in = sine(440.0, 48000, 2000, 0.5, 8);
        EXPECT_EQ(runUnit(unit, in, 8), in) << type;
        unit->release(true);
    }
}

} // namespace
