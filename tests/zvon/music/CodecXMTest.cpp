// The XM codec: header checks and refusals, packed patterns, instruments with key maps,
// envelopes and fade-out, delta-coded and Ogg Vorbis samples, frequencies and the order flow,
// on modules written by XmTestSupport.h.
#include "XmTestSupport.h"

#include "SoundI.h"
#include "music/CodecXM.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace musictest;
using ZVON::CodecXM;

namespace {

// Builds small XM modules in memory, opens them through the CodecXM description and compares what
// the player holds or renders with figures worked out by hand. A test normally takes xmToneModule,
// changes a few header, instrument or cell fields, and hands the written bytes to OpenSong, so
// each change must be made before write() is called. State tests then step the song with runTicks
// and read the virtual channel, while sound tests render PCM and measure its rms. Two tests
// differ: one calls the envelope functions with no song, another drives the song through its
// hardware voice.
constexpr int kXmC4 = 49;  // plays at 8363 Hz with relative note 0

// The one tone instrument is number 1 in the cells. Everything else keeps XmFile's defaults, which
// the tests count on: 4 channels, 64 rows a pattern and 6 ticks a row.
XmFile xmToneModule(bool loop = true)
{
    XmFile xm;
    xm.aInstruments.push_back(toneInstrument(loop));
    return xm;
}

class CodecXMTest : public MusicSystemTest {};

} // namespace

// Each refused entry spoils one thing in a module that otherwise opens, so the result can be
// traced to that change. The accepted entries with 256 rows and 64 channels pin the limits from
// the inside, next to the refused 257 and 65.
TEST_F(CodecXMTest, ShortForeignAndOversizedFilesAreRefused)
{
    // Starts from a fresh module on each call, so no change leaks into the next table entry.
    auto with = [](const std::function<void(XmFile&)>& change) {
        XmFile xm = xmToneModule();
        change(xm);
        return xm.write();
    };
    Bytes noMark = xmToneModule().write();
    // The XM header has a 17-byte signature and a 20-byte name, so the 0x1A mark sits at offset 17
    // + 20 = 37.
    noMark[37] = 0;
    Bytes foreign = xmToneModule().write();
    // Only the case of the first letter changes, so a comparison that ignores case would wrongly
    // accept this file.
    foreign[0] = 'e';
    // The last two refusals come after the channel tag is made.
    expectSongOpenResults(m_oSystem.impl(), CodecXM::getDescriptionEx(), {
        {"shorter than the signature", Bytes(noMark.begin(), noMark.begin() + 16), ZVON_ERR_FILE_END},
        {"foreign signature", foreign, ZVON_ERR_FORMAT},
        {"no 0x1A after the name", noMark, ZVON_ERR_FORMAT},
        {"65 channels", with([](XmFile& x) { x.nChannelClaim = 65; }), ZVON_ERR_FORMAT},
        {"0 channels", with([](XmFile& x) { x.nChannelClaim = 0; }), ZVON_ERR_FORMAT},
        {"129 instruments", with([](XmFile& x) { x.nInstrumentClaim = 129; }), ZVON_ERR_FORMAT},
        {"257 rows", with([](XmFile& x) { x.aPatterns[0].nRows = 257; }), ZVON_ERR_FORMAT, true},
        {"17 samples in an instrument",
         with([](XmFile& x) { x.aInstruments[0].aSamples.resize(17, x.aInstruments[0].aSamples[0]); }),
         ZVON_ERR_FORMAT, true},
        {"256 rows", with([](XmFile& x) { x.aPatterns[0].nRows = 256; }), ZVON_OK},
        {"64 channels", with([](XmFile& x) { x.nChannels = 64; }), ZVON_OK},
    });
}

// Cells are addressed as (pattern, row, channel) and list note, instrument, volume, effect and
// parameter. The cells differ in which fields they fill, so both the unpacked form and the packed
// form with absent fields are read back.
TEST_F(CodecXMTest, PackedCellsKeyOffAndInstrumentsAbove128)
{
    XmFile xm = xmToneModule();
    xm.cell(0, 0, 0) = {kXmC4, 1, 0x30, 0x0C, 0x20};  // every field: stored unpacked
    // Note 97 is the XM key-off, one past the highest playable note, 96. The codec turns it into
    // its own kKeyOff value.
    xm.cell(0, 1, 1) = {97, 0, 0, 0, 0};
    xm.cell(0, 2, 2) = {kXmC4, 200, 0, 0, 0};
    xm.cell(0, 3, 3) = {0, 0, 0, 0x0F, 3};
    OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    const ZVON::MusicNote* notes = song.song()->m_pPatterns[0].notes;
    // Notes lie row by row with 4 channels to a row, so row 2, channel 2 is entry 2 * 4 + 2 = 10.
    auto at = [&](int row, int c) { return notes[row * 4 + c]; };
    EXPECT_EQ(at(0, 0).note, kXmC4);
    EXPECT_EQ(at(0, 0).instrument, 1);
    EXPECT_EQ(at(0, 0).volume, 0x30);
    EXPECT_EQ(at(0, 0).effect, 0x0C);
    EXPECT_EQ(at(0, 0).param, 0x20);
    EXPECT_EQ(at(1, 1).note, CodecXM::kKeyOff);
    EXPECT_EQ(at(2, 2).instrument, 0) << "an instrument above 128 is none";
    EXPECT_EQ(at(3, 3).effect, 0x0F);
    EXPECT_EQ(at(3, 3).param, 3);
    // This untouched cell lies just before the filled cell (3, 3), so a reader that slipped by one
    // cell would show up here.
    EXPECT_EQ(at(3, 2).note, 0);
}

// A pattern without packed data must still last for its own row count. Order 0 plays 16 such rows
// and order 1 starts the tone, so the sound has to begin exactly at row 16.
TEST_F(CodecXMTest, AnEmptyPackedPatternPlaysSilentRows)
{
    XmFile xm = xmToneModule();
    xm.aPatterns[0].bEmpty = true;
    xm.aPatterns[0].nRows = 16;
    xm.cell(1, 0, 0) = {kXmC4, 1, 0, 0, 0};
    xm.aOrders = {0, 1};
    OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write(), ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(song.result(), ZVON_OK);
    EXPECT_EQ(song.song()->rowsOfOrder(0), 16);
    const unsigned int tick = unsigned(song.song()->m_nSamplesPerTick);
    // Both patterns count: 16 + 64 rows of 6 ticks are 480 ticks, and the reported length holds
    // one tick more, 481.
    EXPECT_EQ(song.format().lengthpcm, (16 + 64) * 6 * tick + tick);
    // Seventeen rows cover the whole silent pattern and the first row of the tone, which the two
    // rms checks split at row 16.
    const auto pcm = song.render(17 * 6 * tick);
    EXPECT_EQ(rms(pcm, 0, 16 * 6 * tick), 0.0);
    EXPECT_GT(rms(pcm, 16 * 6 * tick, 17 * 6 * tick), 500.0);
}

// The same key-off is played with and without a volume envelope. With one, the note leaves the
// sustain node and fades out over time; without one, it is silent on the key-off tick itself.
TEST_F(CodecXMTest, KeyOffHoldsOrCutsByTheVolumeEnvelope)
{
    for (const bool envelope : {true, false}) {
        XmFile xm = xmToneModule();
        XmInstrument& ins = xm.aInstruments[0];
        if (envelope) {
            // Points are (tick, level) pairs. Node 1 at tick 4 is the sustain node, so the level
            // falls from 64 to 32 and stays there until the key-off. The long flat stretch up to
            // tick 100 keeps the later checks clear of the final drop.
            ins.oVolume.aPoints = {{0, 64}, {4, 32}, {100, 32}, {110, 0}};
            // Bit 1 turns the envelope on and bit 2 its sustain; the loop bit, 4, stays off.
            ins.oVolume.nType = 1 | 2;
            ins.oVolume.nSustain = 1;
        }
        ins.nFadeOut = 1024;  // 2048 a tick
        xm.cell(0, 0, 0) = {kXmC4, 1, 0, 0, 0};
        xm.cell(0, 2, 0) = {97, 0, 0, 0, 0};
        OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        ZVON::MusicSong& s = *song.song();
        runTicks(s, 12);  // rows 0 and 1: the envelope reaches the sustain node and holds there
        ZVON::MusicVirtualChannel* vc = s.m_apChannels[0]->current();
        ASSERT_NE(vc, nullptr);
        if (envelope) {
            EXPECT_EQ(vc->volumeEnvelope.level, 32);
            EXPECT_EQ(vc->volumeEnvelope.point, 1) << "held at the sustain node";
        }
        // The fade-out has not begun while the key is held, so the full 65536 is still there after
        // 12 ticks.
        EXPECT_EQ(vc->fadeOutVolume, 65536);
        // The 13th tick is the first of row 2. It handles the key-off and already takes the first
        // fade step, which leaves 65536 - 2048 = 63488.
        runTicks(s, 1);  // the key-off row
        EXPECT_TRUE(vc->keyOff);
        EXPECT_EQ(vc->fadeOutVolume, 65536 - 2048);
        if (envelope) {
            runTicks(s, 3);
            EXPECT_EQ(vc->fadeOutVolume, 65536 - 4 * 2048);
            EXPECT_GT(vc->volumeEnvelope.point, 1) << "moved on from the sustain";
            EXPECT_GT(s.volumeOf(*vc, *s.m_apChannels[0]), 0.0f);
        } else {
            // The fade has lost only one step at this point, so the silence must come from the
            // envelope level being 0.
            EXPECT_EQ(vc->volumeEnvelope.level, 0);
            EXPECT_EQ(s.volumeOf(*vc, *s.m_apChannels[0]), 0.0f) << "silent at once";
        }
    }
}

// Calls the envelope code directly with a hand-made envelope, so no pattern, tempo or sample can
// affect the levels. The first half advances tick by tick, the second half jumps to given ticks.
TEST_F(CodecXMTest, EnvelopeStepsLoopsAndPositions)
{
    ZVON::MusicEnvelope env;
    env.numPoints = 3;
    const uint16_t points[3][2] = {{0, 0}, {4, 64}, {8, 32}};
    std::memcpy(env.points, points, sizeof(points));
    // Bit 1 is on and bit 4 is loop. With no sustain bit set, the envelope runs on without waiting
    // for a key-off.
    env.type = 1 | 4;
    env.loopStart = 1;
    env.loopEnd = 2;
    ZVON::MusicVirtualChannel vc;
    ZVON::MusicEnvelopeState state;
    std::vector<int> levels;
    for (int i = 0; i < 14; ++i) {
        // The state carries the position from call to call, so one call is one tick and the first
        // call gives the level of node 0.
        CodecXM::processEnvelope(state, vc, env, ZVON::kMusicVolume);
        levels.push_back(state.level);
    }
    // Up by 16 a tick to node 1, down by 8 towards node 2; reaching the loop end jumps to node 1.
    const std::vector<int> expected = {0, 16, 32, 48, 64, 56, 48, 40, 64, 56, 48, 40, 64, 56};
    EXPECT_EQ(levels, expected);
    // Processing must also mark the channel with the flag passed in, here the volume flag.
    EXPECT_TRUE(vc.noteFlags & ZVON::kMusicVolume);

    struct Position {
        int nTick;
        int nLevel;
        bool bStopped;
    };
    // Between nodes the level is interpolated: tick 2 gives 2 * 16 = 32 and tick 6 gives 64 - 2 *
    // 8 = 48. Tick 8 lands on the last node and still runs, while tick 50 lies past it, so the
    // level stays at 32 and the envelope stops even though its loop bit is set.
    const Position positions[] = {{2, 32, false}, {6, 48, false}, {8, 32, false}, {50, 32, true}};
    for (const Position& p : positions) {
        ZVON::MusicEnvelopeState s;
        CodecXM::setEnvelopePosition(s, env, p.nTick);
        EXPECT_EQ(s.level, p.nLevel) << p.nTick;
        EXPECT_EQ(s.stopped, p.bStopped) << p.nTick;
    }
}

// Checks the period a note gets and the frequency made from it, for the linear table (flag 1) and
// the Amiga table (flag 0). It ends with notes outside the Amiga table.
TEST_F(CodecXMTest, FrequenciesOfBothTables)
{
    struct Case {
        int nFlags;
        int nRelative;
        int nFineTune;
        int nPeriod;
        float fHz;
    };
    // Linear periods have 64 units a semitone: 12 semitones take off 768, and fine tune 64 is half
    // a semitone, 32 units, or a factor of 2^(1/24). Amiga periods divide 14317056, so an octave
    // halves 1712 to 856.
    const Case cases[] = {
        {1, 0, 0, 4608, 8363.0f},
        {1, 12, 0, 4608 - 768, 16726.0f},
        {1, 0, 64, 4608 - 32, 8363.0f * 1.0293022f},
        {0, 0, 0, 1712, 8363.0f},
        {0, 12, 0, 856, 16726.0f},
        {0, 0, -128, 1812, 14317056.0f / 1812.0f},
    };
    for (const Case& c : cases) {
        XmFile xm = xmToneModule();
        xm.nFlags = c.nFlags;
        xm.aInstruments[0].aSamples[0].nRelativeNote = c.nRelative;
        xm.aInstruments[0].aSamples[0].nFineTune = c.nFineTune;
        xm.cell(0, 0, 0) = {kXmC4, 1, 0, 0, 0};
        OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        runTicks(*song.song(), 1);
        ZVON::MusicVirtualChannel* vc = song.song()->m_apChannels[0]->current();
        ASSERT_NE(vc, nullptr);
        EXPECT_EQ(vc->period, c.nPeriod) << c.nFlags << " " << c.nRelative << " " << c.nFineTune;
        // The 1 Hz tolerance is needed because whole periods do not hit the nominal rates:
        // 14317056 / 1712 is about 8362.8, not 8363.
        EXPECT_NEAR(song.song()->frequencyOf(*vc), c.fHz, 1.0f) << c.nFlags << " " << c.nRelative;
    }
    // A relative note that takes the note past the period table is no note.
    XmFile xm = xmToneModule();
    xm.nFlags = 0;
    xm.aInstruments[0].aSamples[0].nRelativeNote = 100;
    // Note 96 raised by 100 lies far above entry 131, the last of the table. The song must still
    // open and render, only without sound.
    xm.cell(0, 0, 0) = {96, 1, 0, 0, 0};
    OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    const auto pcm = song.render(4800);
    EXPECT_EQ(rms(pcm, 0, 4800), 0.0);
    int period = 0;
    EXPECT_FALSE(CodecXM::getAmigaPeriod(132, 0, &period));
    EXPECT_FALSE(CodecXM::getAmigaPeriod(-1, 0, &period));
    // Entry 131 has no higher neighbour to move towards, so fine tune 100 is expected to leave its
    // table period unchanged.
    EXPECT_TRUE(CodecXM::getAmigaPeriod(131, 100, &period));
    EXPECT_EQ(period, ZVON::gPeriodTable[131]);
}

// The first part checks that a key without a usable sample does not stop other keys of the same
// instrument. The second part checks, through the computed song length, how jumps, breaks and a
// zero speed steer the order list.
TEST_F(CodecXMTest, KeyMapAndOrderFlow)
{
    {
        // A key-map entry of 16 or more plays nothing.
        XmFile xm = xmToneModule();
        // The map is indexed from 0 while notes count from 1, hence the - 1. Only C-4 is changed,
        // so the next key up on channel 1 still finds the tone.
        xm.aInstruments[0].aKeyMap[kXmC4 - 1] = 16;
        xm.cell(0, 0, 0) = {kXmC4, 1, 0, 0, 0};
        xm.cell(0, 0, 1) = {kXmC4 + 1, 1, 0, 0, 0};
        xm.nChannels = 2;
        OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        // One rendered frame is enough to run the first tick, which starts both notes.
        song.render(1);
        // A key without a sample points at the shared dummy sample, so the virtual channel's
        // sample pointer is not null.
        EXPECT_EQ(song.song()->m_apChannels[0]->current()->sample, &ZVON::gDummySample);
        EXPECT_EQ(song.song()->m_apChannels[1]->current()->sample->sound != nullptr, true);
    }
    struct Case {
        const char* sName;
        int nEffect;
        int nParam;
        std::vector<int> aOrders;
        unsigned int nRows;  // rows played before the song ends
    };
    // The effect sits in row 3, so a jump that ends the song leaves 4 rows played. The break
    // parameter is read as decimal digits: 0x10 means row 10, not 16, and 64 - 10 = 54 rows
    // follow.
    const Case cases[] = {
        {"B past the end ends the song", 0x0B, 5, {0, 0}, 4},
        {"B back repeats and the repeat ends it", 0x0B, 0, {0, 0}, 4},
        {"D10 moves to row 10 of the next order", 0x0D, 0x10, {0, 1}, 4 + 54},
        {"speed 0 is nothing", 0x0F, 0, {0}, 64},
    };
    for (const Case& c : cases) {
        XmFile xm = xmToneModule();
        xm.aOrders = c.aOrders;
        xm.aPatterns.resize(2);
        xm.cell(0, 3, 0) = {0, 0, 0, c.nEffect, c.nParam};
        OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write(), ZVON_MODE_ACCURATE_TIME);
        ASSERT_EQ(song.result(), ZVON_OK) << c.sName;
        const unsigned int tick = unsigned(song.song()->m_nSamplesPerTick);
        EXPECT_EQ(song.format().lengthpcm, c.nRows * 6 * tick + tick) << c.sName;
    }
}

// Stores one 8-bit and one 16-bit sample in the same instrument and reads the decoded values back
// from the sound buffers. A wrong step in the running sum would spoil each value after it.
TEST_F(CodecXMTest, SamplesAreDeltaDecodedInBothWidths)
{
    XmFile xm;
    XmInstrument ins;
    XmSample eight;
    // The steps go beyond a signed byte on purpose. From 127 to -128 the delta is -255, which is
    // stored as 1, so the decoder's sum has to wrap at 8 bits. The 16-bit list does the same
    // between -32768 and 32767.
    eight.aValues = {0, 10, -20, 127, -128, 5};
    XmSample sixteen;
    sixteen.bSixteen = true;
    sixteen.aValues = {0, 1000, -32768, 32767, -5};
    sixteen.nLoopType = 2;
    sixteen.nLoopStart = 1;
    // Start 1 and length 4 loop over all values but the first. The checks at the end expect these
    // numbers in frames, although each value takes two bytes.
    sixteen.nLoopLength = 4;
    ins.aSamples = {eight, sixteen};
    xm.aInstruments.push_back(ins);
    OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    auto& codec = static_cast<CodecXM&>(*song.song());
    EXPECT_EQ(codec.m_nNumSamples, 2);
    const ZVON::MusicSample* samples = codec.m_pInstruments[0].samples;
    for (int s = 0; s < 2; ++s) {
        ZVON::SoundI* sound = samples[s].sound;
        ASSERT_NE(sound, nullptr);
        const std::vector<int>& values = (s == 0 ? eight : sixteen).aValues;
        ASSERT_EQ(sound->m_nLength, values.size());
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned int l1 = 0;
        unsigned int l2 = 0;
        // The length is in bytes: 6 * 1 for the first sample and 5 * 2 for the second. All four
        // results have to go back to unlock below.
        ASSERT_EQ(sound->lock(0, unsigned(values.size()) * (s + 1u), &p1, &p2, &l1, &l2), ZVON_OK);
        for (size_t i = 0; i < values.size(); ++i) {
            const int got = s == 0 ? int(static_cast<int8_t*>(p1)[i]) : int(static_cast<int16_t*>(p1)[i]);
            EXPECT_EQ(got, values[i]) << s << " " << i;
        }
        sound->unlock(p1, p2, l1, l2);
    }
    EXPECT_EQ(samples[1].loopStart, 1u);
    EXPECT_EQ(samples[1].loopLength, 4u);
    EXPECT_EQ(samples[0].loopLength, 6u) << "a sample without a loop plays whole";
}

// A sample counts as Ogg Vorbis only if "OggS" follows its first 4 bytes. The three cases are a
// whole stream, a cut one and one at the wrong place, and the song must open with each of them.
TEST_F(CodecXMTest, OggStoredSamplesDecodeAndOtherDataIsDeltaCoded)
{
    if (std::system("command -v oggenc >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "oggenc is not installed";
    }
    // A 16-bit mono WAV of a 0.25 s tone at 8363 Hz, encoded by oggenc.
    const std::string base = "/tmp/ravelmoor_xm_ogg_" + std::to_string(getpid());
    // 65 cycles of 32 frames make 2080 values, and 8363 / 32 gives the tone of about 261 Hz.
    const std::vector<int> tone = sineValues(32, 65, 12000);
    {
        Bytes wav;
        auto text = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
        const unsigned int dataBytes = unsigned(tone.size() * 2);
        text("RIFF");
        // The RIFF size leaves out its own 8-byte start: the 44-byte header less 8 is 36, plus the
        // data.
        put32(wav, 36 + dataBytes);
        text("WAVE");
        text("fmt ");
        put32(wav, 16);
        put16(wav, 1);
        put16(wav, 1);
        put32(wav, 8363);
        put32(wav, 8363 * 2);
        put16(wav, 2);
        put16(wav, 16);
        text("data");
        put32(wav, dataBytes);
        for (int v : tone) {
            put16(wav, unsigned(v) & 0xFFFF);
        }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // oggenc reads it.
        std::ofstream(base + ".wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), long(wav.size()));
    }
    // The fixed serial number keeps the stream's serial from differing between runs.
    ASSERT_EQ(std::system(("oggenc -Q --serial 1 -o '" + base + ".ogg' '" + base + ".wav'").c_str()), 0);
    std::ifstream in(base + ".ogg", std::ios::binary);
    const Bytes ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove((base + ".wav").c_str());
    std::remove((base + ".ogg").c_str());
    // Also makes sure that cutting the stored bytes to 60 below really shortens the stream.
    ASSERT_GT(ogg.size(), 100u);

    struct Case {
        const char* sName;
        Bytes aData;
        bool bOgg;
    };
    // The 4 bytes before the stream are zero here, yet the full tone length is expected, so the
    // length has to come from the stream itself.
    Bytes stored = {0, 0, 0, 0};
    stored.insert(stored.end(), ogg.begin(), ogg.end());
    Bytes broken = stored;
    broken.resize(60);  // "OggS" present, the stream cut short: that sample stays silent
    Bytes atStart = ogg;  // "OggS" at 0, not after 4 bytes: delta-coded bytes
    const Case cases[] = {
        {"Ogg after 4 bytes", stored, true},
        {"cut Ogg stream", broken, true},
        {"Ogg at the start", atStart, false},
    };
    for (const Case& c : cases) {
        XmFile xm;
        XmInstrument ins;
        XmSample s;
        s.aRaw = c.aData;
        ins.aSamples.push_back(s);
        xm.aInstruments.push_back(ins);
        xm.cell(0, 0, 0) = {kXmC4, 1, 0, 0, 0};
        OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
        ASSERT_EQ(song.result(), ZVON_OK) << c.sName;
        auto& codec = static_cast<CodecXM&>(*song.song());
        ZVON::SoundI* sound = codec.m_pInstruments[0].samples[0].sound;
        if (!c.bOgg) {
            ASSERT_NE(sound, nullptr);
            // Read as 8-bit delta data, each stored byte becomes one frame, even though the bytes
            // are an Ogg stream.
            EXPECT_EQ(sound->m_nLength, c.aData.size()) << c.sName;
        } else if (c.aData.size() == stored.size()) {
            ASSERT_NE(sound, nullptr) << c.sName;
            EXPECT_NEAR(double(sound->m_nLength), double(tone.size()), 4.0) << c.sName;
            // Played at 8363 Hz for C-4 on a 48 kHz mix: the tone's 261 Hz comes out loud.
            const auto pcm = song.render(9600);
            EXPECT_GT(rms(pcm, 0, 9600), 1000.0) << c.sName;
        } else {
            EXPECT_EQ(sound, nullptr) << c.sName;
            const auto pcm = song.render(4800);
            EXPECT_EQ(rms(pcm, 0, 4800), 0.0) << c.sName;
        }
    }
}

// Each case plays one cell in row 0 and looks at the state after a set number of ticks. That count
// tells apart effects that act once on the first tick from those that act on each later tick.
TEST_F(CodecXMTest, EffectsChangePeriodVolumeAndPanTickByTick)
{
    struct Case {
        const char* sName;
        XmCell oCell;
        int nTick;         // after this many ticks of row 0
        int nPeriod;
        int nPeriodDelta;
        int nVolume;
        int nPan;
    };
    // Slides skip the first tick: portamento 2 after 3 ticks has moved twice by 2 * 4, so 16, and
    // volume slide 4 after 4 ticks has taken 3 * 4 = 12 from 64. Fine slides act once, so 0x82
    // leaves 62 after 3 ticks. Arpeggio changes only the period delta, 64 units a semitone, and
    // leaves the period alone.
    const Case cases[] = {
        {"volume column set", {kXmC4, 1, 0x30, 0, 0}, 1, 4608, 0, 32, 128},
        {"volume column slide down", {kXmC4, 1, 0x62, 0, 0}, 3, 4608, 0, 60, 128},
        {"volume column fine slide down", {kXmC4, 1, 0x82, 0, 0}, 3, 4608, 0, 62, 128},
        {"volume column pan", {kXmC4, 1, 0xC4, 0, 0}, 1, 4608, 0, 64, 64},
        {"portamento up", {kXmC4, 1, 0, 1, 2}, 3, 4608 - 16, 0, 64, 128},
        {"portamento down", {kXmC4, 1, 0, 2, 2}, 3, 4608 + 16, 0, 64, 128},
        {"arpeggio second step", {kXmC4, 1, 0, 0, 0x47}, 3, 4608, -7 * 64, 64, 128},
        {"volume slide A", {kXmC4, 1, 0, 0x0A, 0x04}, 4, 4608, 0, 52, 128},
        {"set volume C", {kXmC4, 1, 0, 0x0C, 0x10}, 1, 4608, 0, 16, 128},
        {"pan 8", {kXmC4, 1, 0, 0x08, 0x40}, 1, 4608, 0, 64, 0x40},
        {"fine volume down EB", {kXmC4, 1, 0, 0x0E, 0xB4}, 1, 4608, 0, 60, 128},
        {"fine porta up E1", {kXmC4, 1, 0, 0x0E, 0x12}, 1, 4600, 0, 64, 128},
        {"extra fine down X2", {kXmC4, 1, 0, 0x21, 0x23}, 1, 4611, 0, 64, 128},
        {"pan slide P", {kXmC4, 1, 0, 0x19, 0x20}, 3, 4608, 0, 64, 132},
        {"retrigger halves the volume", {kXmC4, 1, 0, 0x1B, 0x72}, 3, 4608, 0, 32, 128},
    };
    for (const Case& c : cases) {
        XmFile xm = xmToneModule();
        xm.cell(0, 0, 0) = c.oCell;
        OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
        ASSERT_EQ(song.result(), ZVON_OK) << c.sName;
        const auto states = runTicks(*song.song(), c.nTick);
        const NoteState& s = states.back();
        EXPECT_EQ(s.nPeriod, c.nPeriod) << c.sName;
        EXPECT_EQ(s.nPeriodDelta, c.nPeriodDelta) << c.sName;
        EXPECT_EQ(s.nVolume, c.nVolume) << c.sName;
        EXPECT_EQ(s.nPan, c.nPan) << c.sName;
    }
}

// Takes the way a streamed song is played: the description hands out the hardware channel, whose
// updates move the song on. Nothing is rendered through the codec here.
TEST_F(CodecXMTest, AStreamedSongFollowsItsHardwareChannelsUpdate)
{
    XmFile xm = xmToneModule();
    xm.cell(0, 0, 0) = {kXmC4, 1, 0, 0, 0};
    xm.cell(0, 1, 0) = {kXmC4 + 12, 1, 0, 0, 0};
    OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    ZVON::Codec* codec = song.codec();
    ASSERT_NE(codec->m_oDescription.gethardwaremusicchannel, nullptr);
    ZVON::Channel* hardware = nullptr;
    ASSERT_EQ(codec->m_oDescription.gethardwaremusicchannel(&codec->m_oState, &hardware), ZVON_OK);
    auto* voice = reinterpret_cast<ZVON::ChannelMusic*>(hardware);
    ASSERT_EQ(voice->m_pSong, song.song());
    // Each update of the voice runs one tick: six of them reach row 1.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(voice->updateStream(), ZVON_OK);
    }
    // The six updates were ticks 0 to 5 of row 0. Only the seventh enters row 1 and plays the note
    // an octave up, 12 * 64 = 768 period units lower.
    EXPECT_EQ(song.song()->m_nRow, 0);
    EXPECT_EQ(voice->updateStream(), ZVON_OK);
    EXPECT_EQ(song.song()->m_nRow, 1);
    EXPECT_EQ(song.song()->m_apChannels[0]->current()->period, 4608 - 768);
    // Pausing the voice holds the song.
    voice->setPaused(true);
    voice->updateStream();
    // The seventh update left the tick count at 1, so an unchanged 1 shows that the paused update
    // did not advance the song.
    EXPECT_EQ(song.song()->m_nTick, 1);
}

// Reads only the period delta, as auto vibrato leaves the note's own period alone. With depth 8
// the full swing is 8 units either way. The swept case scales the plain square by 0, 1/4, 2/4 and
// 3/4, which turns -8, 8, 8, -8 into 0, 2, 4, -6.
TEST_F(CodecXMTest, AutoVibratoWaveformsAndSweep)
{
    struct Case {
        const char* sName;
        int nType;
        int nSweep;
        std::vector<int> aDeltas;  // period deltas of the first four ticks
    };
    // Rate 64: a quarter of the cycle a tick, the position moved on before it is read; the values
    // are those whose renders match libopenmpt's (MusicOracleTest.XmAutoVibratoMatchesLibopenmpt).
    const Case cases[] = {
        {"square", 1, 0, {-8, 8, 8, -8}},
        {"sine starts upwards in pitch", 0, 0, {-8, 0, 8, 0}},
        {"square swept over 4 ticks", 1, 4, {0, 2, 4, -6}},
        {"ramp down", 2, 0, {4, -8, -4, 0}},
        {"ramp up", 3, 0, {-4, -8, 4, 0}},
    };
    for (const Case& c : cases) {
        XmFile xm = xmToneModule();
        XmInstrument& ins = xm.aInstruments[0];
        ins.nVibratoType = c.nType;
        ins.nVibratoSweep = c.nSweep;
        ins.nVibratoDepth = 8;
        ins.nVibratoRate = 64;
        xm.cell(0, 0, 0) = {kXmC4, 1, 0, 0, 0};
        OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), xm.write());
        ASSERT_EQ(song.result(), ZVON_OK) << c.sName;
        std::vector<int> deltas;
        for (const NoteState& s : runTicks(*song.song(), 4)) {
            deltas.push_back(s.nPeriodDelta);
        }
        EXPECT_EQ(deltas, c.aDeltas) << c.sName;
    }
}

// Cuts a module at each length from 0 bytes to one short of the whole. The module holds envelopes,
// both sample widths, two instruments and effects, so the cuts fall inside many kinds of
// structure.
TEST_F(CodecXMTest, EveryTruncationOpensOrIsRefusedCleanly)
{
    XmFile xm = xmToneModule();
    XmInstrument& ins = xm.aInstruments[0];
    ins.oVolume.aPoints = {{0, 64}, {4, 20}};
    ins.oVolume.nType = 3;
    XmSample wide;
    wide.bSixteen = true;
    wide.aValues = sineValues(16, 2, 9000);
    ins.aSamples.push_back(wide);
    // This may move the instruments to new memory, so the reference ins must not be used from here
    // on.
    xm.aInstruments.push_back(toneInstrument(false));
    xm.cell(0, 0, 0) = {kXmC4, 1, 0x40, 0x04, 0x44};
    xm.cell(0, 1, 1) = {kXmC4, 2, 0, 0x0E, 0x62};
    const Bytes whole = xm.write();
    for (size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + long(size));
        // Accurate time makes opening work out the song length as well, so the order flow of cut
        // patterns is run too.
        OpenSong song(m_oSystem.impl(), CodecXM::getDescriptionEx(), cut, ZVON_MODE_ACCURATE_TIME);
        const ZVON_RESULT r = song.result();
        ASSERT_TRUE(r == ZVON_OK || r == ZVON_ERR_FILE_END || r == ZVON_ERR_FORMAT) << size << " " << r;
        if (r == ZVON_OK) {
            song.render(2000);  // sample data cut short plays what is there
        }
    }
}
