// The tracker core through the MOD player: timing, the dummy stand-ins, virtual channels and
// their two voices, seeking, positions and music-channel volumes.
#include "MusicTestSupport.h"
#include "../PlaybackTestSupport.h"

#include "ChannelPool.h"
#include "music/CodecMOD.h"

using namespace musictest;
using ZVON::CodecMOD;
using ZVON::MusicSong;

namespace {

// Drives the tracker core with a small MOD built in memory and checks the timing, voices,
// positions and volumes that come out. The fixture opens the module afresh for each of its tests,
// which then work on the song directly, through the codec's description callbacks with the codec's
// state, or through public Sound and Channel calls. Many expected numbers rest on one clock: at
// 125 BPM a tick is 960 frames and a row is six ticks, so a row is 5,760 frames and a 64-row
// pattern 384 ticks. Ticks run whole, so a request that ends inside a tick still runs all of it.
constexpr int kPeriodC2 = 428;

// Builds two orders over two patterns. Column 0 has notes at rows 0 and 1 of pattern 0, and column
// 1 has one at row 0 of pattern 1. Tests depend on this layout, so moving a note changes which
// columns hold a voice at a given tick.
ModFile songToneModule()
{
    ModFile mod;
    ModSample s;
    s.aData = sineData(64, 32);
    // The loop length counts two-byte words, so 32 covers 64 bytes and a note keeps sounding
    // instead of running out during a test.
    s.nLoopLengthWords = 32;
    mod.aSamples.push_back(s);
    mod.aOrders = {0, 1};
    mod.cell(0, 0, 0) = {kPeriodC2, 1, 0, 0};
    mod.cell(0, 1, 0) = {kPeriodC2, 1, 0, 0};
    mod.cell(1, 0, 1) = {kPeriodC2, 1, 0, 0};
    return mod;
}

// Holds one open song per test, so tempo, position and volume changes don't carry over. If SetUp's
// assertion fails, the test body is not run, which lets song() and state() dereference without
// checks.
class MusicSongTest : public MusicSystemTest {
protected:
    void SetUp() override
    {
        m_pSong = std::make_unique<OpenSong>(m_oSystem.impl(), CodecMOD::getDescriptionEx(), songToneModule().write());
        ASSERT_EQ(m_pSong->result(), ZVON_OK);
    }
    MusicSong& song() { return *m_pSong->song(); }
    ZVON_CODEC_STATE* state() { return &m_pSong->codec()->m_oState; }

    std::unique_ptr<OpenSong> m_pSong;
};

} // namespace

TEST(MusicTablesTest, PeriodTableKeepsItsExceptions)
{
    EXPECT_EQ(ZVON::gPeriodTable[0], 27392);
    EXPECT_EQ(ZVON::gPeriodTable[24], 6848);
    EXPECT_EQ(ZVON::gPeriodTable[60], 856);
    // Each entry is the integer half of the one twelve earlier: 6848 at 24 halves three times to
    // 856 at 60. The skipped indices are compared with fixed values below, so a table regenerated
    // by plain halving would fail.
    for (int i = 12; i < ZVON::kPeriodTableNotes; ++i) {
        if (i != 88 && i != 91 && i != 92 && i != 100) {
            EXPECT_EQ(ZVON::gPeriodTable[i], ZVON::gPeriodTable[i - 12] / 2) << i;
        }
    }
    EXPECT_EQ(ZVON::gPeriodTable[88], 170);
    EXPECT_EQ(ZVON::gPeriodTable[91], 143);
    EXPECT_EQ(ZVON::gPeriodTable[92], 135);
    EXPECT_EQ(ZVON::gPeriodTable[100], 85);
    // Halving on from 856 at entry 60 would give 13 at entry 132, so these zeros show that the
    // notes have ended by then.
    EXPECT_EQ(ZVON::gPeriodTable[132], 0);
    EXPECT_EQ(ZVON::gPeriodTable[133], 0);
    // The extremes sit at a quarter and three quarters of a 256-step cycle, with an amplitude of
    // 64.
    EXPECT_EQ(ZVON::gFineSineTable[64], 64);
    EXPECT_EQ(ZVON::gFineSineTable[192], -64);
    unsigned int hz = 0;
    EXPECT_EQ(MusicSong::fineTune2Hz(8, &hz), ZVON_OK);
    EXPECT_EQ(hz, 7895u);
    EXPECT_EQ(MusicSong::fineTune2Hz(16, &hz), ZVON_OK);
    EXPECT_EQ(hz, 8363u);
    EXPECT_EQ(MusicSong::fineTune2Hz(0, nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST_F(MusicSongTest, TempoSetsTheTickLength)
{
    // The tick length is 120000 / BPM with the fraction dropped: 120000 / 150 = 800, and 120000 /
    // 255 = 470.6 gives 470. Zero and negative tempos are raised to 1 yet still return ZVON_OK,
    // which also keeps the divisor from being zero.
    const struct {
        int nBPM;
        int nExpectedBPM;
        int nSamplesPerTick;
    } cases[] = {{125, 125, 960}, {150, 150, 800}, {0, 1, 120000}, {-7, 1, 120000}, {255, 255, 470}};
    for (const auto& c : cases) {
        EXPECT_EQ(song().setBPM(c.nBPM), ZVON_OK);
        EXPECT_EQ(song().m_nBPM, c.nExpectedBPM) << c.nBPM;
        EXPECT_EQ(song().m_nSamplesPerTick, c.nSamplesPerTick) << c.nBPM;
    }
}

TEST_F(MusicSongTest, MasterSpeedZeroRendersNothingAndKeepsTheTickLength)
{
    song().m_fMasterSpeed = 0.0f;
    song().setBPM(200);
    // At 200 BPM the tick would be 600 frames, but a master speed of zero leaves the earlier 960
    // in place.
    EXPECT_EQ(song().m_nSamplesPerTick, 960);
    const auto pcm = m_pSong->render(4800);
    EXPECT_EQ(rms(pcm, 0, 4800), 0.0);
    EXPECT_EQ(song().m_nPCMPosition, 0u);
    song().m_fMasterSpeed = 2.0f;
    song().setBPM(125);
    // Master speed divides the tick along with the tempo: 120000 / (125 * 2) = 480. The new speed
    // is followed by a setBPM call here, as that is where the length is worked out.
    EXPECT_EQ(song().m_nSamplesPerTick, 480);
}

TEST_F(MusicSongTest, AColumnWithoutANoteTakesItsEffectsOnTheDummy)
{
    ModFile mod = songToneModule();
    // Column 2 gets effect 12 with parameter 33 but no period and no sample, so no virtual channel
    // is spawned for it. The effect still needs something to write to, and the volume of 33 lands
    // on the dummy, which has no voice and so stays silent.
    mod.cell(0, 0, 2) = {0, 0, 12, 33};
    OpenSong other(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write());
    ASSERT_EQ(other.result(), ZVON_OK);
    ASSERT_EQ(other.song()->update(true), ZVON_OK);
    EXPECT_EQ(other.song()->m_apChannels[2]->current(), nullptr);
    EXPECT_EQ(other.song()->m_oDummyVirtualChannel.volume, 33);
    EXPECT_EQ(other.song()->m_oDummyVirtualChannel.channel.getVoiceCount(), 0);
}

TEST_F(MusicSongTest, WithEveryVirtualChannelInUseANewNoteIsLost)
{
    // Marks the whole pool as taken without playing anything, so the spawn has nothing to hand out
    // and the output pointer stays null.
    for (int i = 0; i < song().m_nNumVirtualChannels; ++i) {
        song().m_pVirtualChannels[i].inUse = true;
    }
    ZVON::MusicVirtualChannel* out = nullptr;
    EXPECT_NE(song().spawnNewVirtualChannel(song().m_apChannels[0], nullptr, &out), ZVON_OK);
    EXPECT_EQ(out, nullptr);
    // Running out of virtual channels is not an error for the song: the tick with row 0's note
    // succeeds, the column stays without a current channel and the tick renders silence.
    ASSERT_EQ(song().update(true), ZVON_OK);
    EXPECT_EQ(song().m_apChannels[0]->current(), nullptr);
    EXPECT_EQ(rms(m_pSong->render(960), 0, 960), 0.0);
}

TEST_F(MusicSongTest, TwoNotesOnAColumnAlternateVoices)
{
    ZVON::ChannelPool& pool = *song().m_oGraph.channelPool();
    const int count = song().m_nNumVirtualChannels;
    m_pSong->render(960);  // row 0: the first note
    ZVON::MusicVirtualChannel* vc = song().m_apChannels[0]->current();
    ASSERT_NE(vc, nullptr);
    // A virtual channel owns two pool voices, at index and at index + count, where count is the
    // number of virtual channels. A new note on the column keeps the virtual channel and switches
    // to its other voice.
    EXPECT_EQ(vc->channel.getVoice(0), pool.getChannel(vc->index));
    m_pSong->render(960 * 6);  // row 1: the second note on the same column
    EXPECT_EQ(song().m_apChannels[0]->current(), vc);
    EXPECT_EQ(vc->channel.getVoice(0), pool.getChannel(vc->index + count));
    EXPECT_EQ(vc->channel.getVoiceCount(), 1);
    m_pSong->render(960 * 6);  // a third note goes back to the first voice
    m_pSong->render(960 * 6);
    // Column 0 has no notes at rows 2 and 3, so after 19 ticks in all, at row 3, the voice taken
    // at row 1 is still the one in use.
    EXPECT_EQ(vc->channel.getVoice(0), pool.getChannel(vc->index + count));
}

TEST_F(MusicSongTest, PositionsInOrderRowAndPatternUnits)
{
    // The length and then the position after three rows of order 1, in each tracker unit.
    const struct {
        const char* sName;
        ZVON_TIMEUNIT eUnit;
        unsigned int nLength;
        unsigned int nPosition;
    } units[] = {{"orders", ZVON_TIMEUNIT_MODORDER, 2, 1},
                 {"patterns", ZVON_TIMEUNIT_MODPATTERN, 2, 1},
                 {"rows", ZVON_TIMEUNIT_MODROW, 64, 3}};
    unsigned int value = 99;
    ZVON::ZVON_CODEC_DESCRIPTION_EX& d = m_pSong->codec()->m_oDescription;
    for (const auto& u : units) {
        SCOPED_TRACE(u.sName);
        EXPECT_EQ(d.getlength(state(), &value, u.eUnit), ZVON_OK);
        EXPECT_EQ(value, u.nLength);
    }
    value = 99;
    EXPECT_EQ(d.getlength(state(), &value, ZVON_TIMEUNIT_MS), ZVON_OK);
    EXPECT_EQ(value, 99u);  // other units leave the answer alone

    EXPECT_EQ(d.setposition(state(), 0, 1, ZVON_TIMEUNIT_MODORDER), ZVON_OK);
    // Eighteen ticks cover rows 0 to 2. The 10 extra frames force a nineteenth tick, which is the
    // first of row 3.
    m_pSong->render(960 * 6 * 3 + 10);  // three rows of order 1
    for (const auto& u : units) {
        SCOPED_TRACE(u.sName);
        EXPECT_EQ(d.getposition(state(), &value, u.eUnit), ZVON_OK);
        EXPECT_EQ(value, u.nPosition);
    }
    EXPECT_EQ(d.setposition(state(), 0, 0, ZVON_TIMEUNIT_MS), ZVON_ERR_FORMAT);
}

TEST_F(MusicSongTest, ABackwardPCMSeekRestartsAndStopsEveryVoiceButKeepsPlaying)
{
    ZVON::ZVON_CODEC_DESCRIPTION_EX& d = m_pSong->codec()->m_oDescription;
    m_pSong->render(960 * 70);  // into order 0, row 11
    EXPECT_EQ(song().m_nPCMPosition, 960u * 70);  // whole ticks run
    EXPECT_EQ(d.setposition(state(), 0, 960 * 8, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(song().m_nPCMPosition, 960u * 8);
    // Eight ticks from the start end in the second tick of row 1, as row 0 takes the first six.
    // Both rows carry a note for column 0, yet no column has a current channel after the seek.
    EXPECT_EQ(song().m_nRow, 1);
    EXPECT_TRUE(song().m_bPlaying);
    for (int c = 0; c < song().m_nNumChannels; ++c) {
        EXPECT_EQ(song().m_apChannels[c]->current(), nullptr) << c;
    }
    // Forward seeks run the song on without restarting it.
    EXPECT_EQ(d.setposition(state(), 0, 960 * 64 * 6 + 1, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(song().m_nOrder, 1);
    EXPECT_NE(song().m_apChannels[1]->current(), nullptr);
}

// A seek runs every tick to its target (the far seek that skips whole passes where they repeat
// exactly is MusicSeekTest's): from tick 1 to frame 96,000, 99 ticks, into row 16.
TEST_F(MusicSongTest, ASeekWithinTheFirstPassRunsEveryTickToItsTarget)
{
    ZVON::ZVON_CODEC_DESCRIPTION_EX& d = m_pSong->codec()->m_oDescription;
    ASSERT_EQ(d.setposition(state(), 0, 960, ZVON_TIMEUNIT_PCM), ZVON_OK);
    const uint64_t before = song().m_nTicksRun;
    EXPECT_EQ(d.setposition(state(), 0, 960 * 100, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(song().m_nTicksRun - before, 99u);
    EXPECT_EQ(song().m_nOrder, 0);
    // The hundredth tick has index 99, and 99 / 6 gives row 16.
    EXPECT_EQ(song().m_nRow, 16);
}

TEST_F(MusicSongTest, MusicChannelVolumeRangeAndLifetime)
{
    ZVON::ZVON_CODEC_DESCRIPTION_EX& d = m_pSong->codec()->m_oDescription;
    int channels = 0;
    EXPECT_EQ(d.getmusicnumchannels(state(), &channels), ZVON_OK);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(d.getmusicnumchannels(state(), nullptr), ZVON_ERR_INVALID_PARAM);
    // Both ends of the volume range 0 to 1 are accepted, and columns run from 0 to 3.
    const struct {
        int nChannel;
        float fVolume;
        ZVON_RESULT nResult;
    } cases[] = {{0, 1.0f, ZVON_OK}, {0, 1.01f, ZVON_ERR_INVALID_PARAM}, {0, -0.01f, ZVON_ERR_INVALID_PARAM},
                 {3, 0.0f, ZVON_OK}, {4, 0.5f, ZVON_ERR_INVALID_PARAM}, {-1, 0.5f, ZVON_ERR_INVALID_PARAM}};
    for (const auto& c : cases) {
        EXPECT_EQ(d.setmusicchannelvolume(state(), c.nChannel, c.fVolume), c.nResult) << c.nChannel << " " << c.fVolume;
    }
    float volume = 0.0f;
    EXPECT_EQ(d.getmusicchannelvolume(state(), 4, &volume), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(d.getmusicchannelvolume(state(), 0, nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(d.setmusicchannelvolume(state(), 0, 0.25f), ZVON_OK);
    // play(false) restarts the song but keeps the column volumes, while play(true) below puts them
    // back to 1.
    song().play(false);
    EXPECT_EQ(d.getmusicchannelvolume(state(), 0, &volume), ZVON_OK);
    EXPECT_EQ(volume, 0.25f);
    // The column's volume scales what it renders.
    // Past the first tick, where the new levels ramp in.
    const double quiet = rms(m_pSong->render(4800), 960, 4800);
    song().play(false);
    EXPECT_EQ(d.setmusicchannelvolume(state(), 0, 1.0f), ZVON_OK);
    const double loud = rms(m_pSong->render(4800), 960, 4800);
    EXPECT_NEAR(quiet / loud, 0.25, 0.02);
    EXPECT_EQ(d.setmusicchannelvolume(state(), 0, 0.25f), ZVON_OK);
    song().play(true);
    EXPECT_EQ(d.getmusicchannelvolume(state(), 0, &volume), ZVON_OK);
    EXPECT_EQ(volume, 1.0f);
}

TEST_F(MusicSongTest, ASampleSoundOfTheWholeSongEndsWithIt)
{
    ModFile mod = songToneModule();
    mod.aOrders = {0};
    const Bytes bytes = mod.write();
    ZVON::Sound* sound = nullptr;
    // The helper's fatal assertions only return from the helper, so the wrapper is what stops this
    // test before it uses a null sound.
    ASSERT_NO_FATAL_FAILURE(zvontest::createFromMemory(m_oSystem.impl(), bytes, ZVON_MODE_CREATE_SAMPLE, &sound));
    ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
    sound->getFormat(&type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, ZVON_SOUND_TYPE_MOD);
    unsigned int length = 0;
    ASSERT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
    // The decoded length is one tick more than the rows: 385 ticks of 960 frames, or 369,600.
    EXPECT_EQ(length, (64u * 6 + 1) * 960);
    sound->release();
}

TEST_F(MusicSongTest, ThePublicHandlesSpeakInTrackerUnits)
{
    ModFile mod = songToneModule();
    const Bytes bytes = mod.write();
    ZVON::Sound* sound = nullptr;
    ASSERT_NO_FATAL_FAILURE(zvontest::createFromMemory(m_oSystem.impl(), bytes, ZVON_MODE_CREATE_STREAM, &sound));
    int channels = 0;
    EXPECT_EQ(sound->getMusicNumChannels(&channels), ZVON_OK);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(sound->setMusicChannelVolume(1, 0.5f), ZVON_OK);
    EXPECT_EQ(sound->setMusicChannelVolume(1, 1.01f), ZVON_ERR_INVALID_PARAM);
    float volume = 0.0f;
    EXPECT_EQ(sound->getMusicChannelVolume(1, &volume), ZVON_OK);
    // The refused 1.01 leaves the earlier 0.5 in place.
    EXPECT_EQ(volume, 0.5f);
    unsigned int length = 0;
    EXPECT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_MODORDER), ZVON_OK);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_MODROW), ZVON_OK);
    EXPECT_EQ(length, 64u);
    EXPECT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(length, 0xFFFFFFFFu);  // unknown without the accurate-time mode

    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(m_oSystem->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    EXPECT_EQ(channel->setPosition(1, ZVON_TIMEUNIT_MODORDER), ZVON_OK);
    unsigned int order = 99;
    EXPECT_EQ(channel->getPosition(&order, ZVON_TIMEUNIT_MODORDER), ZVON_OK);
    EXPECT_EQ(order, 1u);
    unsigned int pattern = 99;
    EXPECT_EQ(channel->getPosition(&pattern, ZVON_TIMEUNIT_MODPATTERN), ZVON_OK);
    EXPECT_EQ(pattern, 1u);
    channel->stop();
    sound->release();

    // A WAV knows nothing of music channels.
    ZVON::Sound* plain = nullptr;
    // Raw data has no header, so the size, channel count, rate and format must come from this
    // structure. Four bytes of mono 8-bit PCM make four samples.
    ZVON_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = 4;
    info.numchannels = 1;
    info.defaultfrequency = 8000;
    info.format = ZVON_SOUND_FORMAT_PCM8;
    const uint8_t raw[4] = {1, 2, 3, 4};
    ASSERT_EQ(m_oSystem->createSound(reinterpret_cast<const char*>(raw),
                                     ZVON_MODE_OPEN_MEMORY | ZVON_MODE_OPEN_RAW, &info, &plain),
              ZVON_OK);
    // A sound that is not a module reports a format error instead of a count of zero.
    EXPECT_EQ(plain->getMusicNumChannels(&channels), ZVON_ERR_FORMAT);
    plain->release();
}
