// Virtual voices: their position follows time at the channel's frequency, through loops,
// without anything being mixed.
#include "ChannelEmulated.h"
#include "OutputEmulated.h"
#include "SystemTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ZVON;

// A voice playing a sound of `length` frames at 44.1 kHz on a channel of `frequency` Hz.
class ChannelEmulatedTest : public ::testing::Test {
protected:
    // Puts the voice back at frame 0 with the given sound, so one test can call this several times
    // and each round counts from zero. It does not reset the doppler factor or flags in m_state,
    // so a test that changes them must set them again itself. The default length of 441000 frames
    // is ten seconds, longer than any single step taken with it, so the end of the sound does not
    // interfere.
    void start(ZVON_MODE mode, float frequency, uint32_t length = 441000)
    {
        ASSERT_EQ(m_voice.init(0, nullptr, nullptr, nullptr), ZVON_OK);
        m_state.m_fFrequency = frequency;
        m_voice.setParent(&m_state);
        VoiceSource source;
        // The address of a plain int serves as a non-null sound pointer. There is no SoundI behind
        // it, so nothing these tests reach may call through it.
        source.m_pSound = reinterpret_cast<SoundI*>(&m_sound);
        source.m_nChannels = 1;
        source.m_fFrequency = 44100.0f;
        source.m_eFormat = ZVON_SOUND_FORMAT_PCM16;
        source.m_nLength = length;
        m_voice.setSource(source);
        m_voice.setMode(mode);
        m_voice.alloc();
        m_voice.setFlags(ChannelReal::kFlagStarted);
    }
    // A looping start: loop of `loopLength` frames from `loopStart`, `count` loops (-1 for ever).
    void startLoop(ZVON_MODE mode, uint32_t length, unsigned int loopStart, unsigned int loopLength, int count)
    {
        // The sound has to be set first, because setLoopPoints checks the loop against its length.
        // At 44100 Hz a 100 ms step is 4410 frames.
        start(mode, 44100, length);
        ASSERT_EQ(m_voice.setLoopPoints(loopStart, loopLength), ZVON_OK);
        m_voice.setLoopCount(count);
    }
    bool playing()
    {
        bool p = false;
        m_voice.isPlaying(&p, false);
        return p;
    }

    int m_sound = 0;
    // The voice keeps a pointer to this state and reads later changes through it. Declared before
    // m_voice, it is destroyed after it.
    ChannelState m_state;
    ChannelEmulated m_voice;
};

TEST_F(ChannelEmulatedTest, AdvancesByFrequencyTimesTime)
{
    struct Case {
        float frequency;
        float doppler;
        int elapsedMs;
        uint32_t moved;
    };
    // Frames moved are frequency x doppler x seconds, with the fraction dropped: 48000 x 0.033 =
    // 1584, and 44100.9 over one second gives 44100, not 44101.
    const Case cases[] = {{44100, 1, 100, 4410}, {22050, 1, 100, 2205}, {44100, 0.5f, 100, 2205},
                          {48000, 1, 33, 1584}, {44100.9f, 1, 1000, 44100}, {0, 1, 500, 0}};
    for (const Case& c : cases) {
        start(ZVON_MODE_LOOP_OFF, c.frequency);
        m_state.m_fDopplerFactor = c.doppler;
        ASSERT_EQ(m_voice.update(c.elapsedMs), ZVON_OK);
        EXPECT_EQ(m_voice.getPositionFrames(), c.moved) << c.frequency << " Hz x" << c.doppler << " over " << c.elapsedMs;
        EXPECT_TRUE(playing());
    }
}

TEST_F(ChannelEmulatedTest, HeldPausedOrUnstartedVoicesStayPut)
{
    start(ZVON_MODE_LOOP_OFF, 44100);
    m_voice.setPaused(true);
    m_voice.update(100);
    EXPECT_EQ(m_voice.getPositionFrames(), 0u) << "paused";
    m_voice.setPaused(false);
    // The three checks share one voice without a restart, so each blocking condition is lifted
    // before the next is set. Otherwise an earlier one could hide a failure of a later one.
    m_state.m_nFlags = ChannelState::kFlagHoldPosition;
    m_voice.update(100);
    EXPECT_EQ(m_voice.getPositionFrames(), 0u) << "held at the start of its play";
    m_state.m_nFlags = 0;
    m_voice.setMode(ZVON_MODE_VIRTUAL_PLAY_FROM_START);
    m_voice.update(100);
    EXPECT_EQ(m_voice.getPositionFrames(), 0u) << "plays from the start when it becomes real";
}

TEST_F(ChannelEmulatedTest, OneShotEndsAtTheSoundsEnd)
{
    start(ZVON_MODE_LOOP_OFF, 44100, 5000);
    m_voice.update(100);
    EXPECT_TRUE(playing());
    // 4410 + 4410 = 8820 passes the 5000 frames of the sound, so the position is clamped to the
    // length and the voice stops.
    m_voice.update(100);
    EXPECT_EQ(m_voice.getPositionFrames(), 5000u);
    EXPECT_FALSE(playing());
}

TEST_F(ChannelEmulatedTest, NormalLoopWrapsAndCountsDown)
{
    startLoop(ZVON_MODE_LOOP_NORMAL, 10000, 1000, 4000, -1);
    m_voice.update(100);  // 4410 frames
    EXPECT_EQ(m_voice.getPositionFrames(), 4410u);
    // The loop ends at 1000 + 4000 = 5000, and 8820 - 4000 = 4820 is inside it again after one
    // wrap.
    m_voice.update(100);  // 8820 is past 5000: back by whole loops
    EXPECT_EQ(m_voice.getPositionFrames(), 4820u);
    EXPECT_TRUE(playing());

    startLoop(ZVON_MODE_LOOP_NORMAL, 10000, 1000, 4000, 0);
    m_voice.update(200);  // 8820: no loops left, so it ends at the loop end
    EXPECT_EQ(m_voice.getPositionFrames(), 5000u);
    EXPECT_FALSE(playing());

    startLoop(ZVON_MODE_LOOP_NORMAL, 10000, 1000, 4000, 1);
    m_voice.update(200);  // 8820 - 4000 = 4820 uses the one loop
    EXPECT_EQ(m_voice.getPositionFrames(), 4820u);
    EXPECT_EQ(m_voice.getLoopCount(), 0);
}

TEST_F(ChannelEmulatedTest, EndlessLoopsLandTheSameInOneLongStepOrManyShortOnes)
{
    // 10 ms is exactly 441 frames, so no rounding can separate the two ways of stepping. Both
    // cover 44100 frames; for the normal loop that is 62 wraps of 700, landing on 44100 - 43400 =
    // 700.
    for (ZVON_MODE loop : {ZVON_MODE_LOOP_NORMAL, ZVON_MODE_LOOP_BIDI}) {
        startLoop(loop, 10000, 300, 700, -1);
        for (int i = 0; i < 100; ++i) {
            m_voice.update(10);  // 441 frames, less than one loop each
        }
        const uint32_t stepped = m_voice.getPositionFrames();
        startLoop(loop, 10000, 300, 700, -1);
        m_voice.update(1000);
        EXPECT_EQ(m_voice.getPositionFrames(), stepped) << "mode " << loop;
        EXPECT_GE(stepped, 300u);
        EXPECT_LT(stepped, 1000u);
    }
}

TEST_F(ChannelEmulatedTest, BackAndForthLoopTurnsAround)
{
    startLoop(ZVON_MODE_LOOP_BIDI, 10000, 0, 4000, -1);
    m_voice.update(100);  // 4410: 410 past the end, reflected to 3590 and now running backwards
    EXPECT_EQ(m_voice.getPositionFrames(), 3590u);
    // The direction must survive between updates: 3590 - 2205 = 1385. A voice that forgot it was
    // running backwards would go to 5795 and reflect to 2205.
    m_voice.update(50);   // 2205 back
    EXPECT_EQ(m_voice.getPositionFrames(), 1385u);
    EXPECT_TRUE(playing());

    // A step many loops long bounces between the ends until it lands inside, however far.
    startLoop(ZVON_MODE_LOOP_BIDI, 10000, 100, 100, -1);
    // From the loop start at 100 there are 44000 frames left, 440 whole passes, so the voice lands
    // right on an end of the loop. Hence both bounds are inclusive.
    m_voice.update(1000);  // 44100 frames: 43900 past the end of a 100-frame loop
    EXPECT_GE(m_voice.getPositionFrames(), 100u);
    EXPECT_LE(m_voice.getPositionFrames(), 200u);
    EXPECT_TRUE(playing());
}

TEST_F(ChannelEmulatedTest, EmptyLoopPlaysOutInsteadOfSpinning)
{
    // Stepping back by a zero length would never bring the position below the loop end. The loop
    // is therefore ignored: 4410 runs past frame 1000 and is clamped to the sound's 3000 frames.
    start(ZVON_MODE_LOOP_NORMAL, 44100, 3000);
    ASSERT_EQ(m_voice.setLoopPoints(1000, 0), ZVON_OK);
    m_voice.update(100);
    EXPECT_EQ(m_voice.getPositionFrames(), 3000u);
    EXPECT_FALSE(playing());
}

TEST_F(ChannelEmulatedTest, LoopPointsMustLieInTheSound)
{
    start(ZVON_MODE_LOOP_NORMAL, 44100, 1000);
    // Valid frames are 0 to 999, so a start of 1000 is already outside. Below, 500 + 501 ends one
    // frame too far, while 500 + 500 ends exactly at the length and is accepted.
    EXPECT_EQ(m_voice.setLoopPoints(1000, 1), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_voice.setLoopPoints(500, 501), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_voice.setLoopPoints(500, 500), ZVON_OK);
}

TEST_F(ChannelEmulatedTest, PositionQueriesInEveryUnit)
{
    start(ZVON_MODE_LOOP_OFF, 44100);
    // 250 ms x 44.1 = 11025 frames, and mono 16-bit samples take two bytes each, giving 22050
    // bytes.
    ASSERT_EQ(m_voice.setPosition(250, ZVON_TIMEUNIT_MS), ZVON_OK);
    unsigned int value = 0;
    ASSERT_EQ(m_voice.getPosition(&value, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(value, 11025u);
    ASSERT_EQ(m_voice.getPosition(&value, ZVON_TIMEUNIT_PCMBYTES), ZVON_OK);
    EXPECT_EQ(value, 22050u);
    ASSERT_EQ(m_voice.getPosition(&value, ZVON_TIMEUNIT_MS), ZVON_OK);
    EXPECT_EQ(value, 250u);
    EXPECT_EQ(m_voice.getPosition(&value, ZVON_TIMEUNIT_RAWBYTES), ZVON_ERR_FORMAT);
    EXPECT_EQ(m_voice.getPosition(&value, 0x80000), ZVON_ERR_INVALID_PARAM) << "no sentence";
    EXPECT_EQ(m_voice.setPosition(1, ZVON_TIMEUNIT_RAWBYTES), ZVON_ERR_FORMAT);
    // A position past the end is not an error; it is accepted and limited to the length.
    ASSERT_EQ(m_voice.setPosition(999999999, ZVON_TIMEUNIT_PCM), ZVON_OK);
    m_voice.getPosition(&value, ZVON_TIMEUNIT_PCM);
    EXPECT_EQ(value, 441000u) << "clamped to the sound";
}

TEST(ChannelEmulatedSystemTest, SystemVirtualVoicesKeepTheirPositionWithoutMixing)
{
    zvontest::ScopedSystem system;
    ASSERT_EQ(system->init(8, 0, nullptr), ZVON_OK);
    ChannelEmulated* voice = system->getEmulatedOutput()->getVoice(3);
    ASSERT_NE(voice, nullptr);
    bool isVirtual = false;
    EXPECT_EQ(voice->isVirtual(&isVirtual), ZVON_OK);
    EXPECT_TRUE(isVirtual);
    DSPI* head = nullptr;
    ASSERT_EQ(voice->getDSPHead(&head), ZVON_OK);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(voice->getMinFrequency(), -voice->getMaxFrequency());

    int sound = 0;
    ChannelState state;
    state.m_fFrequency = 44100.0f;
    state.m_pGroupTarget = system->getGroupTarget();
    VoiceSource source;
    source.m_pSound = reinterpret_cast<SoundI*>(&sound);
    source.m_nChannels = 1;
    source.m_fFrequency = 44100.0f;
    source.m_nLength = 1000000;
    ChannelReal* got = nullptr;
    int count = 0;
    ASSERT_EQ(system->getEmulatedOutput()->getFreeChannel(ZVON_MODE_2D, &got, 1, 1, &count, false), ZVON_OK);
    // The cast relies on the emulated output handing out ChannelEmulated voices.
    auto* taken = static_cast<ChannelEmulated*>(got);
    taken->setParent(&state);
    taken->setSource(source);
    ASSERT_EQ(taken->alloc(), ZVON_OK);
    taken->setFlags(ChannelReal::kFlagStarted);
    // Only the voice is updated, not the system, so the position can move while the DSP clock
    // stays at zero.
    ASSERT_EQ(taken->update(100), ZVON_OK);
    EXPECT_EQ(taken->getPositionFrames(), 4410u);
    // Starting from 9 shows that a zero read below was really written by the call.
    unsigned int hi = 9;
    unsigned int lo = 9;
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(lo, 0u) << "a virtual voice advances with no mixing at all";
    // The head joins the channel's group target once the queued edit is applied.
    int inputs = 0;
    system->getGroupTarget()->getNumInputs(&inputs, true);
    EXPECT_EQ(inputs, 1);
    // Stopping must also take the head off the group target, or finished voices would stay
    // connected as inputs.
    ASSERT_EQ(taken->stop(), ZVON_OK);
    system->getGroupTarget()->getNumInputs(&inputs, true);
    EXPECT_EQ(inputs, 0);
}

} // namespace
