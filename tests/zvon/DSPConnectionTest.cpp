// Connection levels, default mappings, 64-sample ramps and the mixing shapes.
#include "DSPConnectionI.h"
#include "DSPFilter.h"
#include "DSPGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace ZVON;

// A connection carved from local storage, with an input unit in a graph so setPan can run.
class Connection : public ::testing::Test {
protected:
    // Tests start from two output rows by six input columns; a test that needs another shape calls
    // make again, which resets the same connection.
    void SetUp() override { make(2, 6); }
    void make(int rows, int columns)
    {
        // Three floats per cell at the largest shape, so one length fits whatever rows and columns
        // a test asks for. assign also writes zeros over the values a former shape left behind.
        m_storage.assign(size_t(DSPConnectionI::kMaxRows * DSPConnectionI::kMaxColumns * 3), 0.0f);
        float* cursor = m_storage.data();
        m_c.init(cursor, rows, columns);
        m_c.reset();
        // A failed ASSERT returns from make alone. Called through SetUp it still keeps the test
        // body from running, but a test that calls make itself carries on after the failure.
        ASSERT_EQ(m_graph.init(DSPGraphSettings{}), ZVON_OK);
        m_input.setGraph(&m_graph);
        m_c.m_pInputUnit = &m_input;
    }
    // Mixes frames of a constant mono 1.0 into a zeroed stereo buffer.
    std::vector<float> mixOnes(unsigned frames, int inchannels = 1)
    {
        std::vector<float> src(size_t(frames) * size_t(inchannels), 1.0f);
        std::vector<float> dest(size_t(frames) * 2, 0.0f);
        // mix adds to what dest holds, so starting from zeros leaves just this connection's
        // contribution, with the left sample of frame f at 2 * f. The call also advances a running
        // ramp, and several tests drop the result because that is what they need.
        m_c.mix(dest.data(), src.data(), 2, inchannels, frames);
        return dest;
    }

    // Declared before m_c and so destroyed after it: the levels of m_c live in this buffer.
    std::vector<float> m_storage;
    DSPGraph m_graph;
    DSPFilter m_input;
    DSPConnectionI m_c;
};

TEST_F(Connection, UnityIsAnExactIdentity)
{
    m_c.setUnity();
    EXPECT_EQ(m_c.checkUnity(2, 2), ZVON_OK);
    // Unequal channel counts can't form an identity and get a different code from a volume or
    // level that is off.
    EXPECT_EQ(m_c.checkUnity(1, 2), ZVON_ERR_INVALID_PARAM);
    m_c.setMix(0.5f);
    EXPECT_EQ(int(m_c.checkUnity(2, 2)), 65);
    const float cross[4] = {1.0f, 0.001f, 0.0f, 1.0f};
    // The volume goes back to 1.0 first, so the refusal below can come only from the cross level
    // of 0.001, which shows how little deviation is tolerated.
    m_c.setMix(1.0f);
    m_c.setLevels(cross, 2);
    EXPECT_EQ(int(m_c.checkUnity(2, 2)), 65);
}

TEST_F(Connection, HalvingTheVolumeTakesExactly64SamplesAndEndsOnTheValue)
{
    m_c.setUnity();
    m_c.setMix(0.5f);
    EXPECT_EQ(m_c.getRampCount(), DSPConnectionI::kRampLength);
    // 100 frames hold the whole 64-sample ramp and 36 settled frames after it, all in a single mix
    // call.
    const std::vector<float> out = mixOnes(100);
    EXPECT_EQ(out[0], 1.0f);                 // the ramp starts from the current level
    EXPECT_GT(out[2 * 63], 0.5f);            // still moving on the 64th sample
    for (int f = 64; f < 100; ++f)           // then exactly the target, no drift
        ASSERT_EQ(out[size_t(2 * f)], 0.5f) << f;
    EXPECT_EQ(m_c.getRampCount(), 0);
    EXPECT_EQ(m_c.getCurrentLevel(0, 0), 0.5f);
    // Compares each left sample with that of the frame before. Strictly falling values rule out a
    // plateau or a jump straight to the target; with even steps of 0.5 / 64, frame 63 would hold
    // about 0.508.
    for (int f = 1; f < 64; ++f)
        ASSERT_LT(out[size_t(2 * f)], out[size_t(2 * f - 2)]) << f;
}

TEST_F(Connection, RampSplitAcrossCallsEndsExactlyToo)
{
    const float levels[4] = {0.3f, 0.0f, 0.0f, 0.7f};
    // 0.3 and 0.7 have no exact binary form, so summed steps could miss them by a rounding error.
    // The exact comparisons below hold only if the end of the ramp lands on the target itself.
    m_c.setLevels(levels, 2);
    // Six calls cover 60 samples, so the ramp ends four samples into the seventh and the remaining
    // count has to survive from call to call.
    for (int i = 0; i < 7; ++i)
        mixOnes(10, 2); // 70 samples in uneven pieces
    EXPECT_EQ(m_c.getRampCount(), 0);
    EXPECT_EQ(m_c.getCurrentLevel(0, 0), 0.3f);
    EXPECT_EQ(m_c.getCurrentLevel(1, 1), 0.7f);
    const std::vector<float> out = mixOnes(5, 2);
    EXPECT_EQ(out[0], 0.3f);
    EXPECT_EQ(out[1], 0.7f);
}

// The volume must be compared after clamping. A needless ramp would cost mixing work and also make
// mixesZerosAsNothing answer false for its duration.
TEST_F(Connection, SameVolumeAgainStartsNoRamp)
{
    m_c.setUnity();
    m_c.setMix(1.0f);
    EXPECT_EQ(m_c.getRampCount(), 0);
    m_c.setMix(3.0f); // clamped to 1.0, the same volume
    EXPECT_EQ(m_c.getRampCount(), 0);
    EXPECT_EQ(m_c.getMix(), 1.0f);
}

TEST_F(Connection, ZeroVolumeWithoutRampMixesNothing)
{
    m_c.setUnity();
    m_c.setMix(0.0f);
    // Runs the fade from 1.0 down to 0.0 and drops its output; the 32 frames after it must then be
    // exact zeros.
    mixOnes(64);
    const std::vector<float> out = mixOnes(32);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

// A silent input may be left out of a mix only where adding its zeros would change nothing:
// not while a ramp runs (mixing advances it), nor with a level that is not finite (inf x 0).
TEST_F(Connection, ZerosMixAsNothingOnlyWithoutRampAndWithFiniteLevels)
{
    m_c.setUnity();
    EXPECT_TRUE(m_c.mixesZerosAsNothing());
    m_c.setMix(0.5f);
    EXPECT_GT(m_c.getRampCount(), 0);
    EXPECT_FALSE(m_c.mixesZerosAsNothing());
    mixOnes(64);
    EXPECT_TRUE(m_c.mixesZerosAsNothing());
    const float levels[4] = {1.0f, 0.0f, 0.0f, INFINITY};
    m_c.setMix(1.0f);
    m_c.setLevels(levels, 2);
    // Ends the ramp without mixing, so the false below is due to the infinite level and not to a
    // ramp still running.
    m_c.finishRamp();
    EXPECT_FALSE(m_c.mixesZerosAsNothing());
    // Filled with 1.0 to show the damage: the right sample of frame 0 becomes 1 + 0 x 0 + inf x 0,
    // which is NaN, although the input is silent.
    std::vector<float> dest(4, 1.0f);
    const float zeros[4] = {};
    m_c.mix(dest.data(), zeros, 2, 2, 2);
    EXPECT_TRUE(std::isnan(dest[1])); // what leaving it out would have hidden
}

TEST_F(Connection, LevelsRoundTripAndPadMissingColumns)
{
    // The second argument of setLevels and getLevels is the row stride. With 1, row 1 starts at
    // levels[1]; reading a second column for row 0 would wrongly pick up 0.75. With 3, row 1
    // starts at back[3].
    const float levels[2] = {0.25f, 0.75f}; // one column per row
    ASSERT_EQ(m_c.setLevels(levels, 1), ZVON_OK);
    // Left uninitialized on purpose of the check: the zeros expected in the missing columns have
    // to be written by getLevels.
    float back[6];
    ASSERT_EQ(m_c.getLevels(back, 3), ZVON_OK);
    const float want[6] = {0.25f, 0.0f, 0.0f, 0.75f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i], want[i]) << i;
    EXPECT_EQ(m_c.setLevels(nullptr, 1), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_c.getLevels(nullptr, 1), ZVON_ERR_INVALID_PARAM);
}

// One row of the mapping table. name becomes part of the test name, so it must be unique and free
// of spaces; mode is a plain int cast at the call. The length of left sets how many input columns
// are checked, so right must be at least as long.
struct PanCase {
    const char* name;
    int mode;
    int inchannels;
    float pan;
    std::vector<float> left;
    std::vector<float> right;
};

class DefaultMapping : public Connection, public ::testing::WithParamInterface<PanCase> {};

TEST_P(DefaultMapping, MatchesTheTable)
{
    const PanCase& pc = GetParam();
    ASSERT_EQ(m_c.setPan(pc.pan, 2, pc.inchannels, static_cast<ZVON_SPEAKERMODE>(pc.mode)), ZVON_OK);
    EXPECT_TRUE(m_c.getLevelsSet());
    for (size_t k = 0; k < pc.left.size(); ++k) {
        // Reads target levels, not current ones, so the result doesn't depend on a ramp and
        // nothing has to be mixed first.
        EXPECT_NEAR(m_c.getTargetLevel(0, int(k)), pc.left[k], 1e-6) << "left " << k;
        EXPECT_NEAR(m_c.getTargetLevel(1, int(k)), pc.right[k], 1e-6) << "right " << k;
    }
}

// Equal power for a centred mono voice: 0.7071 squared, twice, is 1. It differs from the literal
// 0.707 in the table by about 0.0001, far more than the 1e-6 tolerance, so the two can't be
// swapped.
const float kSqrtHalf = std::sqrt(0.5f);

INSTANTIATE_TEST_SUITE_P(Connection, DefaultMapping, ::testing::Values(
    PanCase{"StereoMono", 2, 1, 0.0f, {kSqrtHalf}, {kSqrtHalf}},
    PanCase{"StereoMonoLeft", 2, 1, -1.0f, {1.0f}, {0.0f}},
    PanCase{"LinearMono", 1000, 1, 0.0f, {0.5f}, {0.5f}},
    PanCase{"StereoStereoPanRight", 2, 2, 0.5f, {0.5f, 0.0f}, {0.0f, 1.0f}},
    PanCase{"StereoQuad", 2, 4, 0.0f, {1.0f, 0.0f, 0.707f, -0.707f}, {0.0f, 1.0f, 0.707f, -0.707f}},
    PanCase{"StereoSix", 2, 6, 0.0f, {1.0f, 0.0f, 0.707f, 0.0f, -0.872f, -0.49f}, {0.0f, 1.0f, 0.707f, 0.0f, 0.49f, 0.872f}},
    PanCase{"Mono", 1, 2, 0.0f, {1.0f, 1.0f}, {0.0f, 0.0f}},
    PanCase{"Raw", 0, 2, 0.0f, {1.0f, 0.0f}, {0.0f, 1.0f}},
    PanCase{"QuadMono", 3, 1, 0.0f, {kSqrtHalf}, {kSqrtHalf}},
    PanCase{"StereoThreeIsIdentity", 2, 3, 0.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<PanCase>& p) { return std::string(p.param.name); });

TEST_F(Connection, DefaultMappingNeedsAnInputInAGraph)
{
    // make has set the input, so it is taken away again here. The refused call must leave the
    // levels-set flag clear.
    m_c.m_pInputUnit = nullptr;
    EXPECT_EQ(m_c.setPan(0.0f, 2, 1, ZVON_SPEAKERMODE_STEREO), ZVON_ERR_INTERNAL);
    EXPECT_FALSE(m_c.getLevelsSet());
}

// Every mixing shape (fast kernels, full 2 x 2, generic) against a direct matrix product, with
// a ramp that ends inside the block.
TEST_F(Connection, MixShapesAgreeWithTheMatrixProduct)
{
    // A fixed seed, so a failing shape fails again on the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    struct Shape {
        int out, in;
        bool cross;
    } shapes[] = {{2, 1, false}, {2, 2, false}, {2, 2, true}, {2, 6, true}, {6, 2, true}, {8, 1, true}};
    for (const Shape& s : shapes) {
        make(s.out, s.in);
        std::vector<float> levels(size_t(s.out * s.in));
        // Row-major, s.in values per row. Without cross, everything off the diagonal is zero,
        // which leaves the shape open to the simpler kernels.
        for (int r = 0; r < s.out; ++r)
            for (int k = 0; k < s.in; ++k)
                levels[size_t(r * s.in + k)] = (r == k || s.cross) ? dist(rng) : 0.0f;
        m_c.setLevels(levels.data(), s.in);
        const unsigned frames = 200;
        std::vector<float> src(size_t(frames) * size_t(s.in));
        for (float& v : src)
            v = dist(rng);
        std::vector<float> dest(size_t(frames) * size_t(s.out), 0.0f);
        m_c.mix(dest.data(), src.data(), s.out, s.in, frames);
        // The first 64 frames still depend on the ramp position; from here on the plain product of
        // levels and input applies.
        for (unsigned f = 64; f < frames; ++f) {
            for (int r = 0; r < s.out; ++r) {
                float want = 0.0f;
                for (int k = 0; k < s.in; ++k)
                    want += levels[size_t(r * s.in + k)] * src[f * unsigned(s.in) + unsigned(k)];
                ASSERT_NEAR(dest[f * unsigned(s.out) + unsigned(r)], want, 1e-5f)
                    << s.out << "x" << s.in << " frame " << f << " row " << r;
            }
        }
    }
}

// Outputs wider than stereo keep a row per speaker: a mono voice mixed into 5.1 and 7.1 roots
// lands on the front pair and nowhere else.
TEST(ConnectionRows, EverySpeakerModeHasItsRows)
{
    struct Case {
        ZVON_SPEAKERMODE mode;
        int channels;
    } cases[] = {{ZVON_SPEAKERMODE_QUAD, 4}, {ZVON_SPEAKERMODE_SURROUND, 5}, {ZVON_SPEAKERMODE_5POINT1, 6},
                 {ZVON_SPEAKERMODE_7POINT1, 8}, {ZVON_SPEAKERMODE_MATRIX, 2}};
    for (const Case& c : cases) {
        DSPGraph graph;
        DSPGraphSettings s;
        // Half of the 256 frames asked for below, so each graph.mix call spans two blocks.
        s.blockLength = 128;
        s.outputChannels = c.channels;
        s.speakerMode = c.mode;
        ASSERT_EQ(graph.init(s), ZVON_OK);
        DSPFilter root, voice;
        root.setGraph(&graph);
        voice.setGraph(&graph);
        ZVON_DSP_DESCRIPTION_EX rd = {};
        rd.category = ZVON_DSP_CATEGORY_SOUNDCARD;
        root.alloc(&rd);
        ZVON_DSP_DESCRIPTION_EX vd = {};
        vd.channels = 1;
        // The voice has one channel, so length samples are length floats and no channel stride is
        // needed.
        vd.read = [](ZVON_DSP_STATE*, float*, float* out, unsigned length, int, int) {
            for (unsigned i = 0; i < length; ++i)
                out[i] = 1.0f;
            return ZVON_OK;
        };
        voice.alloc(&vd);
        voice.setActive(true);
        graph.setRoot(&root);
        DSPConnectionI* conn = nullptr;
        root.addInput(&voice, &conn);
        std::vector<float> out(size_t(256 * c.channels));
        ASSERT_EQ(graph.mix(out.data(), 256), ZVON_OK);
        EXPECT_EQ(conn->getRows(), std::max(c.channels, 2));
        // The last of 256 frames, well past a 64-sample ramp, so settled levels are compared.
        const float* last = &out[size_t(255 * c.channels)];
        EXPECT_NEAR(last[0], kSqrtHalf, 1e-6) << c.channels;
        EXPECT_NEAR(last[1], kSqrtHalf, 1e-6) << c.channels;
        for (int k = 2; k < c.channels; ++k)
            EXPECT_EQ(last[k], 0.0f) << c.channels << " speaker " << k;
        // Levels for every speaker can be set and reach the output.
        std::vector<float> levels(size_t(c.channels), 0.0f);
        // Sends the voice to the last speaker alone; for six channels that is levels[5], read back
        // at out[255 * 6 + 5]. The second 256 frames again outlast the ramp.
        levels[size_t(c.channels - 1)] = 1.0f;
        conn->setLevels(levels.data(), 1);
        ASSERT_EQ(graph.mix(out.data(), 256), ZVON_OK);
        EXPECT_EQ(out[size_t(255 * c.channels + c.channels - 1)], 1.0f);
        // The units are locals of this iteration, so the links are taken down while both ends
        // still exist.
        root.disconnectAllInternal(true, true, true);
    }
}

} // namespace
