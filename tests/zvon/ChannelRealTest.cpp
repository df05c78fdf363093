// The voice base: mode bits, and panning by volume and pan for voices without a mixer matrix
// (virtual and tracker voices), from a speaker mix or from speaker levels.
#include "ChannelReal.h"
#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ZVON;

// Checks how a voice without a mixer matrix turns speaker levels into one volume, a left-right pan
// and a front-back pan. The base class works these out and passes them to the virtual setVolume
// and setPan, overridden here to record the values. Volume and 3D results live in a ChannelState
// that the voice reaches through setParent, so that call precedes the one under test. The recorded
// fields start outside the expected ranges, so a call that is not made shows up as a mismatch.
class PanningVoice : public ChannelReal {
public:
    ZVON_RESULT setVolume(float volume) override
    {
        m_fVolume = volume;
        return ZVON_OK;
    }
    ZVON_RESULT setPan(float pan, float frontBack) override
    {
        m_fPan = pan;
        m_fFrontBack = frontBack;
        return ZVON_OK;
    }
    float m_fVolume = -1.0f;
    float m_fPan = -9.0f;
    float m_fFrontBack = -9.0f;
};

// The start word is set first and the given word on top of it. Within a kind one bit wins: off and
// normal both beat bidi, head-relative beats world-relative, log beats linear, and 2D beats 3D.
// Giving no loop bit keeps the old loop mode, but leaving out the ignore-geometry bit clears it.
TEST(ChannelRealTest, ModeBitsKeepOneOfEachKind)
{
    struct Case {
        ZVON_MODE start;
        ZVON_MODE given;
        ZVON_MODE expected;
    };
    const Case cases[] = {
        {ZVON_MODE_LOOP_OFF, ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI, ZVON_MODE_LOOP_NORMAL},
        {ZVON_MODE_LOOP_NORMAL, ZVON_MODE_LOOP_OFF | ZVON_MODE_LOOP_BIDI, ZVON_MODE_LOOP_OFF},
        {ZVON_MODE_LOOP_NORMAL, ZVON_MODE_LOOP_BIDI, ZVON_MODE_LOOP_BIDI},
        {ZVON_MODE_LOOP_BIDI, 0, ZVON_MODE_LOOP_BIDI},
        {ZVON_MODE_3D_WORLD_RELATIVE, ZVON_MODE_3D_HEAD_RELATIVE | ZVON_MODE_3D_WORLD_RELATIVE,
         ZVON_MODE_3D_HEAD_RELATIVE},
        {ZVON_MODE_3D_LINEAR_ROLLOFF, ZVON_MODE_3D_CUSTOM_ROLLOFF, ZVON_MODE_3D_CUSTOM_ROLLOFF},
        {ZVON_MODE_3D_CUSTOM_ROLLOFF, ZVON_MODE_3D_LOG_ROLLOFF | ZVON_MODE_3D_LINEAR_ROLLOFF,
         ZVON_MODE_3D_LOG_ROLLOFF},
        {ZVON_MODE_2D, ZVON_MODE_3D, ZVON_MODE_3D},
        {ZVON_MODE_3D, ZVON_MODE_2D | ZVON_MODE_3D, ZVON_MODE_2D},
        {ZVON_MODE_3D_IGNORE_GEOMETRY, 0, 0},
    };
    for (const Case& c : cases) {
        ChannelReal voice;
        voice.setMode(c.start);
        // What the starting word really set (setMode normalises it too).
        const ZVON_MODE before = voice.getMode();
        ASSERT_EQ(voice.setMode(c.given), ZVON_OK);
        const ZVON_MODE kinds = ZVON_MODE_LOOP_MASK | ZVON_MODE_2D | ZVON_MODE_3D | ZVON_MODE_3D_HEAD_RELATIVE |
            ZVON_MODE_3D_WORLD_RELATIVE | ZVON_MODE_3D_ROLLOFF_MASK | ZVON_MODE_3D_IGNORE_GEOMETRY;
        EXPECT_EQ(voice.getMode() & kinds, c.expected & kinds)
            << std::hex << "start " << c.start << " (" << before << ") given " << c.given;
    }
}

TEST(ChannelRealTest, GoingFlatResetsTheChannels3DResults)
{
    ChannelState state;
    state.m_fDistanceGain = 0.2f;
    state.m_fConeGain = 0.3f;
    state.m_fDopplerFactor = 1.5f;
    ChannelReal voice;
    // The results sit in the parent's state, so the voice must be attached before setMode can
    // reset them to the neutral factor 1.
    voice.setParent(&state);
    voice.setMode(ZVON_MODE_2D);
    EXPECT_FLOAT_EQ(state.m_fDistanceGain, 1.0f);
    EXPECT_FLOAT_EQ(state.m_fConeGain, 1.0f);
    EXPECT_FLOAT_EQ(state.m_fDopplerFactor, 1.0f);
}

TEST(ChannelRealTest, SpeakerMixOfAMonoVoiceBecomesVolumeAndPan)
{
    struct Case {
        float mix[8];
        float volume;
        float pan;
        float frontBack;
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, 0.5f, -1, 1},
        {{0, 1, 0, 0, 0, 0, 0, 0}, 0.5f, 1, 1},
        {{0, 0, 0, 0, 0, 1, 0, 0}, 0.5f, 1, -1},
        {{0.5f, 0.5f, 0, 0, 0, 0, 0, 0}, 0.5f, 0, 1},
        {{1, 1, 1, 1, 1, 1, 1, 1}, 0.5f, 0, 1},  // volume capped at full
        {{0.2f, 0, 0, 0, 0, 0, 0, 0}, 0.1f, -0.2f, 0.2f},
    };
    ChannelState state;
    state.m_fVolume = 0.5f;
    for (const Case& c : cases) {
        PanningVoice voice;
        voice.setParent(&state);
        const float* m = c.mix;
        ASSERT_EQ(voice.setSpeakerMix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]), ZVON_OK);
        EXPECT_NEAR(voice.m_fVolume, c.volume, 1e-6);
        EXPECT_NEAR(voice.m_fPan, c.pan, 1e-6);
        EXPECT_NEAR(voice.m_fFrontBack, c.frontBack, 1e-6);
    }
}

TEST(ChannelRealTest, VoicesOfAMultichannelSoundTakeTheirOwnSpeaker)
{
    // This address serves as a non-null sound pointer and must not be read through, as no sound
    // object lies there.
    int sound = 0;
    VoiceSource source;
    source.m_pSound = reinterpret_cast<SoundI*>(&sound);
    source.m_nChannels = 2;
    struct Case {
        uint32_t mask;
        int index;
        float volume;
        float pan;
        float frontBack;
    };
    // Speaker mix: front left 0.25, front right 0.5, centre 0.75, back right 1.
    const Case cases[] = {
        {0, 0, 0.25f, -1, 1}, {0, 1, 0.5f, 1, 1}, {0, 2, 0.75f, 0, 1}, {0, 5, 1.0f, 1, -1},
        {ZVON_SPEAKERMAP_MASK_1, 1, 0.75f, 0, 1},  // everything to the centre
        {ZVON_SPEAKERMAP_MASK_2, 2, 0.25f, -1, 1}, {ZVON_SPEAKERMAP_MASK_2, 3, 0.5f, 1, 1},
    };
    ChannelState state;
    for (const Case& c : cases) {
        source.m_nSpeakerMask = c.mask;
        PanningVoice voice;
        voice.setParent(&state);
        voice.setSource(source);
        // With mask 0 the index is the speaker itself, so 5 picks back right even though the
        // source has two channels. With ZVON_SPEAKERMAP_MASK_2 the indices run in pairs, so 2 is
        // front left again and 3 front right.
        voice.setSubIndex(c.index);
        ASSERT_EQ(voice.setSpeakerMix(0.25f, 0.5f, 0.75f, 0, 0, 1, 0, 0), ZVON_OK);
        EXPECT_FLOAT_EQ(voice.m_fVolume, c.volume) << c.mask << " voice " << c.index;
        EXPECT_FLOAT_EQ(voice.m_fPan, c.pan) << c.mask << " voice " << c.index;
        EXPECT_FLOAT_EQ(voice.m_fFrontBack, c.frontBack) << c.mask << " voice " << c.index;
    }
}

TEST(ChannelRealTest, SpeakerLevelsBecomeVolumeAndPan)
{
    zvontest::ScopedSystem system;  // stereo: two level rows
    // Eight speaker rows of two columns. setSpeakerLevels writes here through the state, at
    // speaker x columns + column, so front right (1) starts at element 2.
    float levels[8 * 2] = {};
    ChannelState state;
    state.m_fVolume = 0.8f;
    state.m_pLevels = levels;
    state.m_nLevelColumns = 2;
    PanningVoice voice;
    voice.init(0, &*system, nullptr, nullptr);
    voice.setParent(&state);
    const float right[2] = {0.0f, 0.0f};
    ASSERT_EQ(voice.setSpeakerLevels(ZVON_SPEAKER_FRONT_LEFT, right, 2), ZVON_OK);
    const float both[2] = {1.0f, 0.0f};
    ASSERT_EQ(voice.setSpeakerLevels(ZVON_SPEAKER_FRONT_RIGHT, both, 2), ZVON_OK);
    EXPECT_FLOAT_EQ(levels[2], 1.0f) << "row 1, column 0 of the channel's levels";
    EXPECT_NEAR(voice.m_fVolume, 0.8f, 1e-6);
    EXPECT_NEAR(voice.m_fPan, 1.0f, 1e-6);

    levels[0] = 1.0f;  // both fronts at full: magnitude sqrt(2), centred
    // Recomputes from the stored levels with the volume passed in: the magnitude 1.414 counts as
    // 1, giving 0.5, and the state's 0.8 plays no part.
    ASSERT_EQ(voice.updateSpeakerLevels(0.5f), ZVON_OK);
    EXPECT_NEAR(voice.m_fVolume, 0.5f, 1e-6);
    EXPECT_NEAR(voice.m_fPan, 0.0f, 1e-6);
    EXPECT_NEAR(voice.m_fFrontBack, 1.0f, 1e-6) << "two fronts sum past 1 and are clamped";

    EXPECT_EQ(voice.setSpeakerLevels(8, right, 2), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(voice.setSpeakerLevels(0, nullptr, 2), ZVON_ERR_INVALID_PARAM);
}

} // namespace
