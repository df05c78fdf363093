// Non-finite samples against the units with state: a block holding NaN and infinities leaves no
// NaN or infinity in any output from then on, and the unit is not stuck (silence in gives
// silence out); a caller's unit writing NaN is heard as silence.
#include "EffectTestSupport.h"
#include "PlaybackTestSupport.h"
#include "SystemTestSupport.h"

#include <limits>

namespace {

using namespace zvontest;

constexpr int kNonFiniteRate = 48000;
constexpr unsigned int kBlockFrames = 512;

bool allFinite(const std::vector<float>& v, size_t from = 0)
{
    for (size_t i = from; i < v.size(); ++i) {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

float peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, v.size()); ++i)
        p = std::max(p, std::fabs(v[i]));
    return p;
}

struct StateCase {
    const char* name;
    int type;
};

class NonFiniteStateTest : public ::testing::TestWithParam<StateCase> {};

// Stereo: a tone, one block with NaN, +inf and -inf in it, the tone again for half a second,
// then silence for three seconds. From the poisoned block on every sample is finite, the tone is
// heard again as loud as before, and at the end the unit's tail has died away.
TEST_P(NonFiniteStateTest, APoisonedBlockLeavesNoNonFiniteOutputAndTheUnitRecovers)
{
    EffectSystem system(kNonFiniteRate, 2);
    ZVON::DSPI* unit = system.create(GetParam().type);
    ASSERT_NE(unit, nullptr);
    const size_t toneFrames = 8 * kBlockFrames;
    const size_t againFrames = size_t(kNonFiniteRate) / 2;
    const size_t silenceFrames = 3 * size_t(kNonFiniteRate);
    std::vector<float> in = sine(440.0, kNonFiniteRate, toneFrames + kBlockFrames + againFrames, 0.25, 2);
    const size_t poisoned = toneFrames * 2;
    in[poisoned + 10] = std::numeric_limits<float>::quiet_NaN();
    in[poisoned + 101] = std::numeric_limits<float>::infinity();
    in[poisoned + 300] = -std::numeric_limits<float>::infinity();
    in[poisoned + 301] = std::numeric_limits<float>::quiet_NaN();
    const size_t silence = in.size();
    in.resize(in.size() + silenceFrames * 2, 0.0f);
    const std::vector<float> out = runUnit(unit, in, 2, kBlockFrames);
    ASSERT_TRUE(allFinite(out, 0)) << "a non-finite sample came out";
    const float before = peak(out, poisoned / 2, poisoned);
    EXPECT_GT(before, 0.0f) << "the unit passes the tone before";
    EXPECT_GT(peak(out, silence - againFrames, silence), 0.5f * before) << "and after";
    EXPECT_LT(peak(out, out.size() - 2 * kBlockFrames), 0.1f * before) << "its tail dies away in the silence";
}

INSTANTIATE_TEST_SUITE_P(Units, NonFiniteStateTest, ::testing::Values(
    StateCase{"LowPass", 3}, StateCase{"ITLowPass", 4}, StateCase{"SimpleLowPass", 19},
    StateCase{"HighPass", 5}, StateCase{"ParamEq", 10}, StateCase{"Reverb", 13}, StateCase{"SfxReverb", 18},
    StateCase{"Echo", 6}, StateCase{"ITEcho", 16}, StateCase{"Flange", 7}, StateCase{"Chorus", 12},
    StateCase{"Normalize", 9}, StateCase{"PitchShift", 11},
    StateCase{"Compressor", 17}),
    [](const ::testing::TestParamInfo<StateCase>& p) { return std::string(p.param.name); });

// A frozen reverb keeps its tail through a reset, but a NaN that reached its lines (through
// the input, which freezing multiplies by 0) clears them all the same.
TEST(NonFiniteState, AFrozenReverbPoisonedThroughItsInputIsClearedToo)
{
    EffectSystem system(kNonFiniteRate, 2);
    ZVON::DSPI* unit = system.create(13);
    ASSERT_EQ(unit->setParameter(3, 0.0f), ZVON_OK);  // no dry path: only the tail is heard
    const std::vector<float> tone = sine(440.0, kNonFiniteRate, 4 * kBlockFrames, 0.25, 2);
    runUnit(unit, tone, 2, kBlockFrames);
    ASSERT_EQ(unit->setParameter(5, 1.0f), ZVON_OK);  // frozen: the tail circulates unchanged
    std::vector<float> poison(2 * kBlockFrames, 0.0f);
    poison[7] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> in = poison;
    in.resize(in.size() + 2 * size_t(kNonFiniteRate), 0.0f);
    const std::vector<float> out = runUnit(unit, in, 2, kBlockFrames);
    ASSERT_TRUE(allFinite(out));
    EXPECT_EQ(peak(out, out.size() - 2 * kBlockFrames), 0.0f) << "the poisoned tail is gone, frozen or not";
}

// A caller's unit that writes NaN or infinities into the mix is heard as silence beside a clean
// source, through a low-pass on the master group: the output holds the clean source alone.
TEST(NonFiniteState, ACallersUnitWritingNonFiniteSamplesIsSilence)
{
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        Renderer r("caller_unit_" + std::to_string(std::signbit(bad)) + std::to_string(std::isnan(bad)), kNonFiniteRate, 2);
        auto& system = *static_cast<ZVON::SystemI*>(r.system());
        ASSERT_NE(addConstantSource(system, 0.25f), nullptr);
        ASSERT_NE(addConstantSource(system, bad), nullptr);
        ZVON::DSPI* lowpass = nullptr;
        ASSERT_EQ(system.createDSPByType(3, &lowpass), ZVON_OK);
        ASSERT_EQ(ZVON::SystemI::addDSPAbove(system.getGroupTarget(), lowpass), ZVON_OK);
        lowpass->setActive(true);
        r.update(8);
        const std::vector<int16_t> mix = r.finish();
        ASSERT_EQ(mix.size(), 8u * Renderer::kBlock * 2u);
        for (size_t i = mix.size() / 2; i < mix.size(); ++i)
            ASSERT_NEAR(mix[i], 8192, 2) << "sample " << i << " beside " << bad;
    }
}

} // namespace
