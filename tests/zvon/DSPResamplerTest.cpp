// Ring-buffered resampling units: continuity across ring wraps, the end of a failing source,
// finishing, and the multi-input unit that resamples the mix of its inputs.
#include "DSPFilter.h"
#include "DSPGraph.h"
#include "GraphTestSupport.h"
#include "DSPResampler.h"
#include "DSPResamplerMultiInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace ZVON;

// A source whose frame n holds n (in every channel); it fails once failAt frames are read.
struct Ramp {
    unsigned next = 0;
    unsigned failAt = ~0u;
    int reads = 0;
};

ZVON_RESULT rampRead(ZVON_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels)
{
    auto* r = static_cast<Ramp*>(state->instance->getDescription().userdata);
    ++r->reads;
    for (unsigned i = 0; i < length; ++i) {
        const bool failed = r->next >= r->failAt;
        for (int c = 0; c < outchannels; ++c)
            out[i * unsigned(outchannels) + unsigned(c)] = failed ? -1.0f : float(r->next);
        if (!failed)
            ++r->next;
    }
    return r->next >= r->failAt ? ZVON_ERR_FILE_END : ZVON_OK;
}

ZVON_RESULT rampSeek(ZVON_DSP_STATE* state, unsigned int position)
{
    static_cast<Ramp*>(state->instance->getDescription().userdata)->next = position;
    return ZVON_OK;
}

class Resampler : public ::testing::Test {
protected:
    static constexpr unsigned kBlock = 64;

    void SetUp() override
    {
        DSPGraphSettings s;
        s.blockLength = kBlock;
        s.outputRate = 48000;
        s.outputChannels = 1;
        s.speakerMode = ZVON_SPEAKERMODE_MONO;
        ASSERT_EQ(m_graph.init(s), ZVON_OK);
        zvontest::setSoundcardRoot(m_graph, m_root);
    }
    DSPResampler& stream(Ramp& ramp, unsigned blockLength = 0)
    {
        ZVON_DSP_DESCRIPTION_EX d = {};
        d.channels = 1;
        d.read = rampRead;
        d.setposition = rampSeek;
        d.userdata = &ramp;
        d.resamplerblocklength = blockLength;
        m_rs.setGraph(&m_graph);
        EXPECT_EQ(m_rs.alloc(&d), ZVON_OK);
        m_rs.setActive(true);
        m_root.addInput(&m_rs, nullptr);
        return m_rs;
    }
    std::vector<float> mix(unsigned frames)
    {
        std::vector<float> out(frames);
        EXPECT_EQ(m_graph.mix(out.data(), frames), ZVON_OK);
        return out;
    }
    void TearDown() override { m_root.disconnectAllInternal(true, true, true); }

    DSPGraph m_graph;
    DSPFilter m_root;
    DSPResampler m_rs;
};

struct SpeedCase {
    float frequency;
    float step; // source frames per output frame
    unsigned ringBlock;
};

class ResamplerSpeeds : public Resampler, public ::testing::WithParamInterface<SpeedCase> {};

// A linear ramp survives linear interpolation exactly, so every output frame is known; many
// ring laps check that the copy past the ring's end keeps the data continuous.
TEST_P(ResamplerSpeeds, RampComesOutContinuousAcrossRingLaps)
{
    const SpeedCase& sc = GetParam();
    Ramp ramp;
    stream(ramp, sc.ringBlock).setFrequency(sc.frequency);
    const std::vector<float> out = mix(kBlock * 40);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], float(i) * sc.step) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Resampler, ResamplerSpeeds, ::testing::Values(
    SpeedCase{48000.0f, 1.0f, 0}, SpeedCase{24000.0f, 0.5f, 0}, SpeedCase{72000.0f, 1.5f, 0},
    SpeedCase{96000.0f, 2.0f, 0}, SpeedCase{48000.0f, 1.0f, 48}, SpeedCase{36000.0f, 0.75f, 100}));

TEST_F(Resampler, FailingSourcePlaysOutItsDataThenFinishes)
{
    Ramp ramp;
    ramp.failAt = 150; // inside the third ring block
    stream(ramp).setFrequency(48000.0f);
    const std::vector<float> out = mix(kBlock * 6);
    // Everything the source delivered plays, up to the end of the block that failed.
    for (unsigned i = 0; i < 150; ++i)
        ASSERT_EQ(out[i], float(i)) << i;
    for (unsigned i = 3 * kBlock; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    bool finished = false;
    m_rs.getFinished(&finished);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(m_rs.getFlags() & DSPI::kFlagFinished);
}

TEST_F(Resampler, SetPositionRestartsTheSourceAndTheRing)
{
    Ramp ramp;
    stream(ramp).setFrequency(48000.0f);
    mix(kBlock * 3);
    m_rs.setPosition(1000, false);
    EXPECT_EQ(m_rs.getSourcePosition(), ZVON_FIXED64(1000) << 32);
    const std::vector<float> out = mix(kBlock);
    EXPECT_EQ(out[0], 1000.0f);
    EXPECT_EQ(out[kBlock - 1], float(1000 + kBlock - 1));
    EXPECT_EQ(m_rs.getSourcePosition(), ZVON_FIXED64(1000 + kBlock) << 32);
}

TEST_F(Resampler, SourcePositionWrapsInsideALoop)
{
    Ramp ramp;
    stream(ramp).setFrequency(48000.0f);
    m_rs.setSourceLength(100);
    m_rs.getPlayState().mode = ZVON_MODE_LOOP_NORMAL;
    m_rs.getPlayState().loopStart = 20;
    m_rs.getPlayState().loopLength = 50;
    mix(kBlock * 2); // 128 frames: 0..69, then 20..69, then 20..27
    EXPECT_EQ(m_rs.getSourcePosition(), ZVON_FIXED64(28) << 32);
}

TEST_F(Resampler, FinishedImmediatelyGoesSilentAndTakesNoInputs)
{
    Ramp ramp;
    stream(ramp).setFrequency(48000.0f);
    mix(kBlock);
    m_rs.setFinished(true, true);
    for (float v : mix(kBlock))
        ASSERT_EQ(v, 0.0f);
    DSPFilter other;
    EXPECT_EQ(int(m_rs.addInput(&other, nullptr)), 14);
}

TEST_F(Resampler, MultiInputResamplesTheMixOfItsInputs)
{
    DSPResamplerMultiInput mi;
    mi.setGraph(&m_graph);
    ASSERT_EQ(mi.alloc(DSPResamplerMultiInput::getDescriptionEx()), ZVON_OK);
    mi.setActive(true);
    // A source at the graph's rate: a filter whose read callback writes the ramp.
    Ramp ramp;
    ZVON_DSP_DESCRIPTION_EX d = {};
    d.read = rampRead;
    d.userdata = &ramp;
    DSPFilter source;
    source.setGraph(&m_graph);
    source.alloc(&d);
    source.setActive(true);
    m_root.addInput(&mi, nullptr);
    ASSERT_EQ(mi.addInput(&source, nullptr), ZVON_OK);

    // Twice the output rate: the branch runs twice in one tick and every other frame comes out.
    mi.setFrequency(96000.0f);
    const std::vector<float> out = mix(kBlock * 6);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], float(2 * i)) << i;
    EXPECT_EQ(ramp.reads, 2 * 6 + 1); // one block read ahead in the ring

    // An input that already feeds another unit cannot be shared with a multi-input unit.
    DSPFilter shared;
    shared.setGraph(&m_graph);
    shared.alloc(&d);
    m_root.addInput(&shared, nullptr);
    mix(kBlock);
    EXPECT_EQ(int(mi.addInput(&shared, nullptr)), 14);
    mi.disconnectAllInternal(true, true, true);
    shared.disconnectAllInternal(true, true, true);
}

} // namespace
