// Speaker level matrices for voices, by speaker mode, channel count and map type.
#include "DSPI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ZVON::DSPI;

struct LevelsCase {
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    ZVON_SPEAKERMODE mode;
    int inchannels;
    int map;
    float speakers[8]; // front left, front right, centre, LFE, back left, back right, side left, side right
    // Columns per output row. An unsupported combination still returns ZVON_OK and is told apart
    // by a count of 0.
    int numlevels;
    // One row for each output speaker, one column for each level: StereoSix has 2 rows of 6, and
    // FivePointOneStereo has 6 rows of 2.
    std::vector<float> expected; // rows x numlevels, row-major
};

class SpeakerLevels : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(SpeakerLevels, MatchTheTable)
{
    const LevelsCase& lc = GetParam();
    // No case expects -7, so an entry the call fails to write shows up as a mismatch. 64 floats
    // hold eight rows of eight.
    std::vector<float> levels(64, -7.0f);
    // Starts at -1 so that an expected 0 passes only if the call really stored it.
    int n = -1;
    const float* s = lc.speakers;
    ASSERT_EQ(DSPI::calculateSpeakerLevels(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], lc.mode, lc.inchannels,
                                           lc.map, levels.data(), &n), ZVON_OK);
    // Stops here on a wrong count, because the row-major entries below would then be compared
    // against the wrong speakers.
    ASSERT_EQ(n, lc.numlevels);
    // Checks only the entries listed, so the unsupported cases, whose lists are empty, say nothing
    // about what the matrix holds.
    for (size_t i = 0; i < lc.expected.size(); ++i)
        EXPECT_NEAR(levels[i], lc.expected[i], 1e-6) << "entry " << i;
}

// Folding to one side sums powers, not amplitudes: the front squared, half the centre squared and
// a quarter of the back squared, so 0.36 + 0.125 + 0.01 = 0.495, whose root is about 0.704.
const float kMix = std::sqrt(0.36f + 0.5f * 0.25f + 0.25f * 0.04f); // fl 0.6, c 0.5, bl 0.2

INSTANTIATE_TEST_SUITE_P(DSPI, SpeakerLevels, ::testing::Values(
    LevelsCase{"StereoMonoHardLeft", ZVON_SPEAKERMODE_STEREO, 1, 0, {1, 0, 0, 0, 0, 0, 0, 0}, 1, {1, 0}},
    LevelsCase{"StereoThreeChannelsUnsupported", ZVON_SPEAKERMODE_STEREO, 3, 0, {1, 0, 0, 0, 0, 0, 0, 0}, 0, {}},
    LevelsCase{"StereoMonoFolded", ZVON_SPEAKERMODE_STEREO, 1, 0, {0.6f, 0.6f, 0.5f, 0, 0.2f, 0.2f, 0, 0}, 1, {kMix, kMix}},
    LevelsCase{"StereoStereo", ZVON_SPEAKERMODE_STEREO, 2, 0, {0.6f, 0.6f, 0.5f, 0, 0.2f, 0.2f, 0, 0}, 2, {kMix, 0, 0, kMix}},
    LevelsCase{"StereoSix", ZVON_SPEAKERMODE_STEREO, 6, 0, {1, 0.9f, 0.8f, 0.6f, 0.4f, 0.2f, 0, 0}, 6,
               {1, 0, 0.4f, 0.3f, 0.2f, 0, 0, 0.9f, 0.4f, 0.3f, 0, 0.1f}},
    LevelsCase{"StereoSixAlternativeOrder", ZVON_SPEAKERMODE_STEREO, 6, 3, {1, 0.9f, 0.8f, 0.6f, 0.4f, 0.2f, 0, 0}, 6,
               {1, 0.4f, 0, 0.2f, 0, 0.3f, 0, 0.4f, 0.9f, 0, 0.1f, 0.3f}},
    LevelsCase{"StereoEight", ZVON_SPEAKERMODE_STEREO, 8, 0, {1, 1, 1, 1, 1, 1, 1, 1}, 8,
               {1, 0, 0.5f, 0.5f, 0.5f, 0, 0.75f, 0, 0, 1, 0.5f, 0.5f, 0, 0.5f, 0, 0.75f}},
    LevelsCase{"StereoAllToCentre", ZVON_SPEAKERMODE_STEREO, 2, 1, {0, 0, 1, 0, 0, 0, 0, 0}, 2, {0.707f, 0.707f, 0.707f, 0.707f}},
    LevelsCase{"StereoEvenOdd", ZVON_SPEAKERMODE_STEREO, 3, 2, {0.3f, 0.7f, 0, 0, 0, 0, 0, 0}, 3, {0.3f, 0, 0.3f, 0, 0.7f, 0}},
    LevelsCase{"MonoFromStereoVoice", ZVON_SPEAKERMODE_MONO, 2, 0, {0.6f, 0, 0.5f, 0, 0.2f, 0, 0, 0}, 1, {kMix, 0}},
    LevelsCase{"MonoFromSix", ZVON_SPEAKERMODE_MONO, 6, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 6, {1, 2, 3, 4, 5, 6}},
    LevelsCase{"QuadMonoAddsCentreToTheFront", ZVON_SPEAKERMODE_QUAD, 1, 0, {0.5f, 0.25f, 0.1f, 0, 0.3f, 0.4f, 0, 0}, 1,
               {0.6f, 0.35f, 0.3f, 0.4f}},
    LevelsCase{"FivePointOneStereo", ZVON_SPEAKERMODE_5POINT1, 2, 0, {1, 0.9f, 0.8f, 0.6f, 0.4f, 0.2f, 0, 0}, 2,
               {1, 0, 0, 0.9f, 0.4f, 0.4f, 0.3f, 0.3f, 0.4f, 0, 0, 0.2f}},
    LevelsCase{"SevenPointOneMono", ZVON_SPEAKERMODE_7POINT1, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
    LevelsCase{"SurroundEightAddsSides", ZVON_SPEAKERMODE_SURROUND, 8, 0, {1, 1, 0, 0, 0, 0, 1, 1}, 8,
               {1, 0, 0, 0, 0, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f}},
    LevelsCase{"MatrixMono", ZVON_SPEAKERMODE_MATRIX, 1, 0, {1, 1, 1, 0, 0.5f, 0.5f, 0, 0}, 1,
               {0.707f + 1 - 0.872f * 0.25f - 0.49f * 0.25f, 1 + 0.707f + 0.49f * 0.25f + 0.872f * 0.25f}},
    LevelsCase{"MatrixEightUnsupported", ZVON_SPEAKERMODE_MATRIX, 8, 0, {1, 1, 1, 1, 1, 1, 1, 1}, 0, {}},
    LevelsCase{"RawUnsupported", ZVON_SPEAKERMODE_RAW, 2, 0, {1, 1, 1, 1, 1, 1, 1, 1}, 0, {}}),
    [](const ::testing::TestParamInfo<LevelsCase>& p) { return std::string(p.param.name); });

TEST(SpeakerLevelsArguments, NullOutputsAreRefused)
{
    int n = 0;
    float levels[2];
    // Each call passes one null and keeps the other output valid, so each pointer's check is
    // tested separately.
    EXPECT_EQ(DSPI::calculateSpeakerLevels(1, 1, 0, 0, 0, 0, 0, 0, ZVON_SPEAKERMODE_STEREO, 1, 0, nullptr, &n),
              ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(DSPI::calculateSpeakerLevels(1, 1, 0, 0, 0, 0, 0, 0, ZVON_SPEAKERMODE_STEREO, 1, 0, levels, nullptr),
              ZVON_ERR_INVALID_PARAM);
}

} // namespace
