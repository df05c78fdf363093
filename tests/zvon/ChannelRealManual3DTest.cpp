// The software 3D panner: direction to the listener, pairwise panning over the speaker ring,
// blending with 2D routing, and its refusal of listener vectors that are not unit length.
#include "ChannelRealManual3D.h"
#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace ZVON;

// A voice that records what the panner asks of it instead of rendering.
class RecordingVoice : public ChannelRealManual3D {
public:
    ZVON_RESULT setVolume(float volume) override
    {
        m_fVolume = volume;
        return ZVON_OK;
    }
    ZVON_RESULT setFrequency(float frequency) override
    {
        m_fFrequency = frequency;
        return ZVON_OK;
    }
    ZVON_RESULT setSpeakerMix(float fl, float fr, float c, float lfe, float bl, float br, float sl, float sr) override
    {
        m_vMix = {fl, fr, c, lfe, bl, br, sl, sr};
        return ZVON_OK;
    }
    ZVON_RESULT setSpeakerLevels(int speaker, const float* levels, int count) override
    {
        m_vRows.resize(size_t(speaker) + 1);
        m_vRows[size_t(speaker)].assign(levels, levels + count);
        return ZVON_OK;
    }

    float m_fVolume = -1.0f;
    float m_fFrequency = -1.0f;
    std::vector<float> m_vMix;
    std::vector<std::vector<float>> m_vRows;
};

constexpr float kHalfPower = 0.70710678f;

class ChannelRealManual3DTest : public ::testing::Test {
protected:
    void SetUp() override { place(ZVON_SPEAKERMODE_STEREO, 1); }

    void place(ZVON_SPEAKERMODE mode, int channels)
    {
        m_system.reset();
        m_system = std::make_unique<zvontest::ScopedSystem>();
        ASSERT_EQ((*m_system)->setSpeakerMode(mode), ZVON_OK);
        m_voice = std::make_unique<RecordingVoice>();
        ASSERT_EQ(m_voice->init(0, &**m_system, nullptr, nullptr), ZVON_OK);
        VoiceSource source;
        source.m_pSound = reinterpret_cast<SoundI*>(&m_sound);
        source.m_nChannels = channels;
        source.m_fFrequency = 44100.0f;
        source.m_nLength = 1000;
        m_voice->setSource(source);
        m_voice->setMode(ZVON_MODE_3D);
        m_state.m_fFrequency = 22050.0f;
        m_state.m_fVolume = 0.8f;
        m_voice->setParent(&m_state);
    }
    ZVON_RESULT panAt(float x, float y, float z)
    {
        m_state.m_oPosition = {x, y, z};
        return m_voice->set2DFreqVolumePanFor3D();
    }

    int m_sound = 0;
    ChannelState m_state;
    std::unique_ptr<zvontest::ScopedSystem> m_system;
    std::unique_ptr<RecordingVoice> m_voice;
};

TEST_F(ChannelRealManual3DTest, StereoLevelsByDirection)
{
    struct Case {
        const char* where;
        ZVON_VECTOR position;
        float left;
        float right;
        float angle;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 5}, kHalfPower, kHalfPower, 0},
        {"right", {3, 0, 0}, 0, 1, 90},
        {"left", {-3, 0, 0}, 1, 0, 90},
        {"behind", {0, 0, -2}, kHalfPower, kHalfPower, 180},
        {"at the listener", {0, 0, 0}, kHalfPower, kHalfPower, 90},
        {"above is straight up, no side", {0, 4, 0}, kHalfPower, kHalfPower, 90},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(panAt(c.position.x, c.position.y, c.position.z), ZVON_OK) << c.where;
        ASSERT_EQ(m_voice->m_vMix.size(), 8u) << c.where;
        EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_LEFT], c.left, 1e-4) << c.where;
        EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_RIGHT], c.right, 1e-4) << c.where;
        EXPECT_NEAR(m_voice->getAngle(), c.angle, 0.01) << c.where;
        EXPECT_FLOAT_EQ(m_voice->m_fFrequency, 22050.0f) << c.where;
        EXPECT_FLOAT_EQ(m_voice->m_fVolume, 0.8f) << c.where;
    }
}

TEST_F(ChannelRealManual3DTest, ListenerOrientationAndHeadRelativeMode)
{
    // Listener at (10, 0, 0) facing +x: a sound at the origin is behind it.
    const ZVON_VECTOR pos = {10, 0, 0};
    const ZVON_VECTOR forward = {1, 0, 0};
    const ZVON_VECTOR up = {0, 1, 0};
    ASSERT_EQ((*m_system)->set3DListenerAttributes(0, &pos, nullptr, &forward, &up), ZVON_OK);
    ASSERT_EQ(panAt(10, 0, 5), ZVON_OK);  // to the listener's left (right is -z)
    EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_LEFT], 1.0f, 1e-4);
    EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_RIGHT], 0.0f, 1e-4);

    // Head-relative: the position is already relative to an unturned head.
    m_voice->setMode(ZVON_MODE_3D_HEAD_RELATIVE);
    ASSERT_EQ(panAt(5, 0, 0), ZVON_OK);
    EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_RIGHT], 1.0f, 1e-4);
}

TEST_F(ChannelRealManual3DTest, ListenerVectorsNotOfUnitLengthAreReported)
{
    const ZVON_VECTOR forward = {0, 0, 2};
    ASSERT_EQ((*m_system)->set3DListenerAttributes(0, nullptr, nullptr, &forward, nullptr), ZVON_OK);
    EXPECT_EQ(panAt(0, 0, 1), static_cast<ZVON_RESULT>(41));
    // The levels are still set, from the clamped direction.
    EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_LEFT], kHalfPower, 1e-4);
}

TEST_F(ChannelRealManual3DTest, SeveralListenersSpreadEvenly)
{
    ASSERT_EQ((*m_system)->set3DNumListeners(2), ZVON_OK);
    ASSERT_EQ(panAt(5, 0, 0), ZVON_OK);
    EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_LEFT], kHalfPower, 1e-4);
    EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_RIGHT], kHalfPower, 1e-4);
}

TEST_F(ChannelRealManual3DTest, PanLevelBlendsTowardsThe2DPan)
{
    struct Case {
        float panLevel;
        float pan;
        float left;
        float right;
    };
    // A sound hard right in 3D; its 2D pan decides more as the pan level falls.
    const Case cases[] = {{1.0f, -1.0f, 0.0f, 1.0f},
                          {0.0f, 0.0f, kHalfPower, kHalfPower},
                          {0.0f, -1.0f, 1.0f, 0.0f},
                          {0.5f, -1.0f, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        m_state.m_f3DPanLevel = c.panLevel;
        m_state.m_fPan = c.pan;
        ASSERT_EQ(panAt(5, 0, 0), ZVON_OK);
        EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_LEFT], c.left, 1e-4) << c.panLevel << " " << c.pan;
        EXPECT_NEAR(m_voice->m_vMix[ZVON_SPEAKER_FRONT_RIGHT], c.right, 1e-4) << c.panLevel << " " << c.pan;
    }
}

TEST_F(ChannelRealManual3DTest, MutedChannelsAndFlatVoices)
{
    m_state.m_bMuted = true;
    ASSERT_EQ(panAt(0, 0, 1), ZVON_OK);
    EXPECT_FLOAT_EQ(m_voice->m_fVolume, 0.0f);

    RecordingVoice flat;
    flat.init(0, &**m_system, nullptr, nullptr);
    flat.setParent(&m_state);
    flat.setMode(ZVON_MODE_2D);
    EXPECT_EQ(flat.set2DFreqVolumePanFor3D(), ZVON_OK);
    EXPECT_TRUE(flat.m_vMix.empty()) << "2D voices are not panned";

    RecordingVoice empty;
    empty.init(0, &**m_system, nullptr, nullptr);
    empty.setParent(&m_state);
    empty.setMode(ZVON_MODE_3D);
    EXPECT_EQ(empty.set2DFreqVolumePanFor3D(), ZVON_ERR_INVALID_HANDLE) << "nothing to pan";
}

TEST_F(ChannelRealManual3DTest, StereoSoundGetsOneColumnPerChannel)
{
    place(ZVON_SPEAKERMODE_STEREO, 2);
    ASSERT_EQ(panAt(0, 0, 1), ZVON_OK);
    ASSERT_EQ(m_voice->m_vRows.size(), 2u);
    for (const auto& row : m_voice->m_vRows) {
        ASSERT_EQ(row.size(), 2u);
        EXPECT_NEAR(row[0], kHalfPower, 1e-4);
        EXPECT_NEAR(row[1], kHalfPower, 1e-4);
    }
}

TEST_F(ChannelRealManual3DTest, QuadRingPansBetweenNeighbours)
{
    place(ZVON_SPEAKERMODE_QUAD, 1);
    struct Case {
        ZVON_VECTOR position;
        ZVON_SPEAKER a;
        ZVON_SPEAKER b;
    };
    // Straight ahead lies between front left (315) and front right (45); to the right between
    // front right and back right.
    const Case cases[] = {{{0, 0, 1}, ZVON_SPEAKER_FRONT_LEFT, ZVON_SPEAKER_FRONT_RIGHT},
                          {{1, 0, 0}, ZVON_SPEAKER_FRONT_RIGHT, ZVON_SPEAKER_BACK_RIGHT},
                          {{0, 0, -1}, ZVON_SPEAKER_BACK_RIGHT, ZVON_SPEAKER_BACK_LEFT}};
    for (const Case& c : cases) {
        ASSERT_EQ(panAt(c.position.x, c.position.y, c.position.z), ZVON_OK);
        float sumSquares = 0.0f;
        for (float level : m_voice->m_vMix) {
            sumSquares += level * level;
        }
        EXPECT_NEAR(m_voice->m_vMix[size_t(c.a)], kHalfPower, 1e-4);
        EXPECT_NEAR(m_voice->m_vMix[size_t(c.b)], kHalfPower, 1e-4);
        EXPECT_NEAR(sumSquares, 1.0f, 1e-4) << "constant power";
    }
}

// Matrix surround (mode 7) has two output channels: every channel's five positioned levels are
// encoded into the front pair (rear speakers partly out of phase) and the other rows cleared, so
// a sound behind the listener is still heard, and on the side it comes from.
TEST_F(ChannelRealManual3DTest, MatrixSurroundFoldsEachChannelsLevelsIntoTheFrontPair)
{
    place(ZVON_SPEAKERMODE_MATRIX, 2);
    struct Case {
        const char* where;
        ZVON_VECTOR position;
        float left;  // row 0 of both columns
        float right; // row 1
    };
    // Ahead: the centre alone, 0.707 c^2 on each side. Back left and back right: the rear speaker
    // alone, -0.872 and 0.49 on its own side and the other. Right: front right and back right at
    // half power each.
    const Case cases[] = {
        {"ahead", {0, 0, 3}, 0.707f, 0.707f},
        {"back left", {-2, 0, -2}, -0.872f, 0.49f},
        {"back right", {2, 0, -2}, -0.49f, 0.872f},
        {"right", {4, 0, 0}, -0.49f * 0.5f, 0.5f + 0.872f * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_EQ(panAt(c.position.x, c.position.y, c.position.z), ZVON_OK);
        ASSERT_EQ(m_voice->m_vRows.size(), 6u);
        for (size_t row = 0; row < 6; ++row) {
            ASSERT_EQ(m_voice->m_vRows[row].size(), 2u);
            for (float level : m_voice->m_vRows[row]) {
                const float expected = row == 0 ? c.left : row == 1 ? c.right : 0.0f;
                EXPECT_NEAR(level, expected, 1e-3) << "row " << row;
            }
        }
    }
}

} // namespace
