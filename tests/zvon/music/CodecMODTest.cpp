// The MOD codec: signatures and refusals, sample headers, row and tick effects, order flow,
// length and rendering, on modules written by MusicTestSupport.h.
#include "MusicTestSupport.h"

#include "ChannelPool.h"
#include "Global.h"
#include "SoundI.h"
#include "music/CodecMOD.h"

#include <functional>

using namespace musictest;
using ZVON::CodecMOD;

namespace {

constexpr int kC2 = 428;   // Amiga period of C-2; 1712 in the player's quarter units
constexpr int kC3 = 214;

ModSample toneSample(int volume = 48)
{
    ModSample s;
    s.sName = "sine";
    s.aData = sineData(64, 32);
    s.nVolume = volume;
    s.nLoopStartWords = 0;
    s.nLoopLengthWords = 32;
    return s;
}

ModFile toneModule(int volume = 48)
{
    ModFile mod;
    mod.aSamples.push_back(toneSample(volume));
    return mod;
}

class CodecMODTest : public MusicSystemTest {};

} // namespace

TEST(CodecMODSignatureTest, SignaturesGiveTheirChannelCounts)
{
    const struct {
        const char* sSignature;
        int nChannels;
    } cases[] = {
        {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"16CH", 16}, {"32CH", 32},
        {"2CHN", 2}, {"9CHN", 9}, {"33CH", 0}, {"00CH", 0}, {"0CHN", 0}, {"FLT8", 0}, {"XXXX", 0},
        {"m.k.", 0}, {"1 CH", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodecMOD::channelsFromSignature(reinterpret_cast<const uint8_t*>(c.sSignature)), c.nChannels)
            << c.sSignature;
    }
}

TEST_F(CodecMODTest, ShortAndForeignFilesAreRefusedWithNothingAllocated)
{
    ModFile sixteen = toneModule();
    sixteen.sSignature = "16CH";
    sixteen.nChannels = 16;
    ModFile tooMany = toneModule();
    tooMany.sSignature = "33CH";
    ModFile none = toneModule();
    none.sSignature = "0CHN";
    expectSongOpenResults(m_oSystem.impl(), CodecMOD::getDescriptionEx(), {
        {"empty", {}, ZVON_ERR_FILE_END},
        {"shorter than the signature", Bytes(1083, 0), ZVON_ERR_FILE_END},
        {"no signature", Bytes(2000, 0), ZVON_ERR_FORMAT},
        {"MP3", mpegFrameHeaders(), ZVON_ERR_FORMAT},
        {"33CH", tooMany.write(), ZVON_ERR_FORMAT},
        {"0CHN", none.write(), ZVON_ERR_FORMAT},
        {"16CH", sixteen.write(), ZVON_OK},
    });
    OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), sixteen.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    EXPECT_EQ(song.song()->m_nNumChannels, 16);
}

TEST_F(CodecMODTest, SampleHeadersFollowTheLoopRules)
{
    ModFile mod;
    auto sample = [](int words, int loopStart, int loopLength) {
        ModSample s;
        s.aData.assign(size_t(words) * 2, 0);
        s.nLoopStartWords = loopStart;
        s.nLoopLengthWords = loopLength;
        return s;
    };
    const struct {
        const char* sName;
        ModSample oSample;
        unsigned int nLoopStart;
        unsigned int nLoopLength;
        bool bLoops;
    } cases[] = {
        {"loop in words", sample(100, 10, 20), 20, 40, true},
        {"loop of 2 bytes plays once", sample(100, 10, 1), 0, 200, false},
        {"loop past the end is cut", sample(100, 90, 40), 180, 20, true},
        {"doubled start outside: taken as bytes", sample(100, 150, 10), 150, 20, true},
        {"start past the end: no loop", sample(100, 250, 10), 0, 200, false},
        {"empty sample", sample(0, 0, 0), 0, 0, false},
    };
    for (const auto& c : cases) {
        mod.aSamples.push_back(c.oSample);
    }
    OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    auto& mod2 = static_cast<CodecMOD&>(*song.song());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].sName);
        const ZVON::MusicSample& s = mod2.m_aSamples[i];
        EXPECT_EQ(s.loopStart, cases[i].nLoopStart);
        EXPECT_EQ(s.loopLength, cases[i].nLoopLength);
        if (!s.sound) {
            EXPECT_EQ(cases[i].oSample.aData.size(), 0u);
            continue;
        }
        ZVON_MODE mode = 0;
        s.sound->getMode(&mode);
        EXPECT_EQ((mode & ZVON_MODE_LOOP_NORMAL) != 0, cases[i].bLoops);
    }
}

// Each case: a one-channel module whose row 0 (and row 1 when given) holds the cells; the
// field the case watches after each of the first ticks.
TEST_F(CodecMODTest, EffectsChangePeriodVolumeAndPanTickByTick)
{
    using Field = int NoteState::*;
    const struct {
        const char* sName;
        std::vector<ModCell> aRows;   // rows 0, 1, ... of channel 0
        Field pField;
        int nSkipTicks;               // ticks run before recording
        std::vector<int> aExpected;   // after each tick
    } cases[] = {
        {"arpeggio returns to the base note on tick 3", {{kC2, 1, 0, 0x37}}, &NoteState::nPeriodDelta, 0,
         {0, 1440 - 1712, 1140 - 1712, 0, 1440 - 1712, 1140 - 1712}},
        {"slide up stops at 56", {{kC2, 1, 1, 0xFF}}, &NoteState::nPeriod, 0, {1712, 692, 56, 56, 56, 56}},
        {"slide down", {{kC2, 1, 2, 0x10}}, &NoteState::nPeriod, 0, {1712, 1776, 1840, 1904, 1968, 2032}},
        {"tone portamento stops at the target", {{kC2, 1, 0, 0}, {kC3, 1, 3, 0x40}}, &NoteState::nPeriod, 6,
         {1712, 1456, 1200, 944, 856, 856}},
        {"set volume above 64 is kept", {{kC2, 1, 12, 0x50}}, &NoteState::nVolume, 0, {80, 80}},
        {"volume slide stops at 64", {{kC2, 1, 10, 0x20}}, &NoteState::nVolume, 0, {60, 62, 64, 64, 64, 64}},
        {"volume slide down", {{kC2, 1, 10, 0x03}}, &NoteState::nVolume, 0, {60, 57, 54, 51, 48, 45}},
        {"fine volume up", {{kC2, 1, 14, 0xA5}}, &NoteState::nVolume, 0, {64, 64}},
        {"fine volume down", {{kC2, 1, 14, 0xB5}}, &NoteState::nVolume, 0, {55, 55}},
        {"fine slide up", {{kC2, 1, 14, 0x12}}, &NoteState::nPeriod, 0, {1704, 1704}},
        {"fine slide down", {{kC2, 1, 14, 0x22}}, &NoteState::nPeriod, 0, {1720, 1720}},
        {"pan", {{kC2, 1, 8, 0x40}}, &NoteState::nPan, 0, {128, 128}},
        {"fine pan", {{kC2, 1, 14, 0x83}}, &NoteState::nPan, 0, {48, 48}},
        {"note cut on tick 2", {{kC2, 1, 14, 0xC2}}, &NoteState::nVolume, 0, {60, 60, 0, 0}},
        {"vibrato sine", {{kC2, 1, 4, 0x48}}, &NoteState::nPeriodDelta, 0, {0, 0, 24, 44, 56, 60}},
        {"tremolo sine", {{kC2, 1, 12, 32}, {0, 0, 7, 0x48}}, &NoteState::nVolumeDelta, 6, {0, 0, 12, 22, 29, 31}},
        {"tremolo capped at 64", {{kC2, 1, 0, 0}, {0, 0, 12, 60}, {0, 0, 7, 0x4F}}, &NoteState::nVolumeDelta, 12,
         {0, 0, 4, 4, 4, 4}},
        {"tremolo offset stays after it ends", {{kC2, 1, 12, 30}, {0, 0, 7, 0x4F}, {0, 0, 0, 0}}, &NoteState::nVolume,
         6, {30, 30, 30, 30, 30, 30, 64}},
        {"porta with volume slide", {{kC2, 1, 0, 0}, {kC3, 0, 5, 0x02}}, &NoteState::nVolume, 6,
         {60, 58, 56, 54, 52, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        ModFile mod = toneModule(60);
        for (size_t row = 0; row < c.aRows.size(); ++row) {
            mod.cell(0, int(row), 0) = c.aRows[row];
        }
        EXPECT_EQ(fieldByTick(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write(), c.nSkipTicks,
                              int(c.aExpected.size()), c.pField),
                  c.aExpected);
    }
}

// Waveform 3 of the vibrato draws from the engine's shared generator, so one seed gives one
// wave; the tremolo's waveform 3 is a sine. libopenmpt draws from a generator of its own, so the
// oracle cannot compare these waves: this checks the rule.
TEST_F(CodecMODTest, TheRandomVibratoDrawsFromTheEngineGenerator)
{
    constexpr uint32_t kSeed = 0x2468ACE1u;
    // Five ticks of row 1's effect after waveform x on row 0; the seed set before them.
    auto wave = [&](int waveform, ModCell effect, int NoteState::*field) {
        ModFile mod = toneModule();
        mod.cell(0, 0, 0) = {kC2, 1, 14, waveform};
        mod.cell(0, 1, 0) = effect;
        // Row 0, and row 1's row tick, before the seed.
        return fieldByTick(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write(), 7, 5, field, kSeed);
    };
    EXPECT_EQ(wave(0x43, {0, 0, 4, 0x5C}, &NoteState::nPeriodDelta), randomWave(kSeed, 5, 12, 7, 4, 5));
    uint32_t after = kSeed;
    for (int i = 0; i < 5; ++i) {
        after = after * 214013u + 2531011u;
    }
    EXPECT_EQ(ZVON::gGlobal->m_nRandomSeed, after) << "one draw a tick";

    const std::vector<int> sine = wave(0x70, {0, 0, 7, 0x48}, &NoteState::nVolumeDelta);
    EXPECT_EQ(wave(0x73, {0, 0, 7, 0x48}, &NoteState::nVolumeDelta), sine);
    EXPECT_EQ(ZVON::gGlobal->m_nRandomSeed, kSeed) << "the tremolo draws nothing";
    EXPECT_NE(sine, std::vector<int>(5, 0));
}

TEST_F(CodecMODTest, FineTuneChangeLastsForLaterNotesOfTheSample)
{
    ModFile mod = toneModule();
    mod.cell(0, 0, 0) = {kC2, 1, 14, 0x58};
    mod.cell(0, 1, 0) = {kC2, 1, 0, 0};
    mod.cell(0, 2, 1) = {kC2, 1, 0, 0};
    OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    auto first = runTicks(*song.song(), 1);
    EXPECT_EQ(first[0].nPeriod, 1712);  // the note on the same row still used the old rate
    runTicks(*song.song(), 5);
    auto second = runTicks(*song.song(), 1);
    EXPECT_EQ(second[0].nPeriod, 1712 * 8363 / 7895);
    runTicks(*song.song(), 5);
    auto third = runTicks(*song.song(), 1, 1);
    EXPECT_EQ(third[0].nPeriod, 1712 * 8363 / 7895);
}

TEST_F(CodecMODTest, SampleOffsetBeyondTheEndStartsAtTheLastFrame)
{
    const struct {
        int nParam;
        unsigned int nOffset;
    } cases[] = {{0x01, 256}, {0x02, 511}, {0x7F, 511}};
    for (const auto& c : cases) {
        ModFile mod;
        ModSample s;
        s.aData.assign(512, 1);
        mod.aSamples.push_back(s);
        mod.cell(0, 0, 0) = {kC2, 1, 9, c.nParam};
        OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        ASSERT_EQ(song.song()->update(false), ZVON_OK);
        EXPECT_EQ(song.song()->m_apChannels[0]->current()->startOffset, c.nOffset) << c.nParam;
    }
}

TEST_F(CodecMODTest, NoteDelayStartsTheNoteOnItsTick)
{
    ModFile mod = toneModule();
    mod.cell(0, 0, 0) = {kC2, 1, 14, 0xD3};
    OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    ZVON::MusicSong& s = *song.song();
    for (int tick = 0; tick < 6; ++tick) {
        ASSERT_EQ(s.update(true), ZVON_OK);
        ZVON::MusicVirtualChannel* vc = s.m_apChannels[0]->current();
        ASSERT_NE(vc, nullptr);
        EXPECT_EQ(vc->channel.getVoiceCount() > 0, tick >= 3) << "tick " << tick;
    }
}

TEST_F(CodecMODTest, OrderFlowFollowsJumpsBreaksLoopsAndDelays)
{
    using Rows = std::vector<std::pair<int, int>>;
    const struct {
        const char* sName;
        std::vector<int> aOrders;
        std::function<void(ModFile&)> fnFill;
        int nTicks;
        Rows aExpected;
    } cases[] = {
        {"break to a row of the next order", {0, 1},
         [](ModFile& m) { m.cell(0, 0, 0) = {0, 0, 13, 0x12}; }, 12, {{0, 0}, {1, 12}}},
        {"break past row 63 goes to row 0", {0, 1},
         [](ModFile& m) { m.cell(0, 0, 0) = {0, 0, 13, 0x99}; }, 12, {{0, 0}, {1, 0}}},
        {"jump and break on one row keep the jump's order", {0, 1, 2},
         [](ModFile& m) {
             m.cell(0, 0, 0) = {0, 0, 11, 2};
             m.cell(0, 0, 1) = {0, 0, 13, 0x10};
         },
         12, {{0, 0}, {2, 10}}},
        {"jump past the last order goes to order 0", {0, 1},
         [](ModFile& m) { m.cell(1, 0, 0) = {0, 0, 11, 9}; }, 64 * 6 + 12, {}},
        {"pattern loop plays the section three times", {0},
         [](ModFile& m) {
             m.cell(0, 0, 0) = {0, 0, 14, 0x60};
             m.cell(0, 1, 0) = {0, 0, 14, 0x62};
         },
         42, {{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 2}}},
        {"pattern delay holds the row", {0},
         [](ModFile& m) { m.cell(0, 0, 0) = {0, 0, 14, 0xE2}; }, 24, {{0, 0}, {0, 1}}},
        {"speed change", {0}, [](ModFile& m) { m.cell(0, 0, 0) = {0, 0, 15, 2}; }, 6, {{0, 0}, {0, 1}, {0, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        ModFile mod = toneModule();
        mod.aOrders = c.aOrders;
        c.fnFill(mod);
        OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        const Rows rows = rowsPlayed(*song.song(), c.nTicks);
        if (c.aExpected.empty()) {
            // The jump from order 1 lands on order 0, row 0.
            ASSERT_GE(rows.size(), 66u);
            EXPECT_EQ(rows[64], std::make_pair(1, 0));
            EXPECT_EQ(rows[65], std::make_pair(0, 0));
        } else {
            EXPECT_EQ(rows, c.aExpected);
        }
    }
}

TEST_F(CodecMODTest, LengthCountsTicksUntilARowRepeats)
{
    constexpr unsigned int kTick = 960;  // 125 BPM at 48 kHz
    const struct {
        const char* sName;
        std::vector<int> aOrders;
        std::function<void(ModFile&)> fnFill;
        unsigned int nTicks;
    } cases[] = {
        {"one pattern", {0}, [](ModFile&) {}, 64 * 6 + 1},
        {"two orders", {0, 0}, [](ModFile&) {}, 128 * 6 + 1},
        {"speed 3", {0}, [](ModFile& m) { m.cell(0, 0, 0) = {0, 0, 15, 3}; }, 64 * 3 + 1},
        {"pattern loop", {0},
         [](ModFile& m) {
             m.cell(0, 0, 0) = {0, 0, 14, 0x60};
             m.cell(0, 3, 0) = {0, 0, 14, 0x62};
         },
         72 * 6 + 1},
        {"backward break", {0}, [](ModFile& m) { m.cell(0, 10, 0) = {0, 0, 13, 0x00}; }, 11 * 6 + 1},
        // A row's delay repeats it at the speed the row sets, in whichever column.
        {"pattern delay before a speed on its row", {0},
         [](ModFile& m) {
             m.cell(0, 10, 0) = {0, 0, 14, 0xE7};
             m.cell(0, 10, 2) = {0, 0, 15, 0x1F};
         },
         10 * 6 + 8 * 31 + 53 * 31 + 1},
        {"pattern delay after a speed on its row", {0},
         [](ModFile& m) {
             m.cell(0, 10, 0) = {0, 0, 15, 0x1F};
             m.cell(0, 10, 2) = {0, 0, 14, 0xE7};
         },
         10 * 6 + 8 * 31 + 53 * 31 + 1},
        {"two pattern loops that re-arm each other still end", {0},
         [](ModFile& m) {
             m.cell(0, 0, 0) = {0, 0, 14, 0x60};
             m.cell(0, 0, 1) = {0, 0, 14, 0x60};
             m.cell(0, 1, 0) = {0, 0, 14, 0x61};
             m.cell(0, 1, 1) = {0, 0, 14, 0x61};
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        ModFile mod = toneModule();
        mod.aOrders = c.aOrders;
        c.fnFill(mod);
        OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write(), ZVON_MODE_ACCURATE_TIME);
        ASSERT_EQ(song.result(), ZVON_OK);
        if (c.nTicks) {
            EXPECT_EQ(song.format().lengthpcm, c.nTicks * kTick);
        } else {
            EXPECT_LT(song.format().lengthpcm, 0xFFFFFFFFu);
        }
        // After measuring, the song is back at its start.
        EXPECT_TRUE(song.song()->m_bPlaying);
        EXPECT_EQ(song.song()->m_nPCMPosition, 0u);
    }
    ModFile plain = toneModule();
    OpenSong unknown(m_oSystem.impl(), CodecMOD::getDescriptionEx(), plain.write());
    ASSERT_EQ(unknown.result(), ZVON_OK);
    EXPECT_EQ(unknown.format().lengthpcm, 0xFFFFFFFFu);
}

// A MOD song never stops by itself. Once a row comes round again (the measured end) it plays
// on, its rows moving, the notes of rows played before skipped; without the measurement's
// visited rows it simply starts over. libopenmpt ends the song at that row, so the oracle
// renders only the measured length: this checks the rule.
TEST_F(CodecMODTest, ASongPlaysOnPastItsEnd)
{
    ModFile mod;
    ModSample once;
    once.aData = sineData(1600, 32, 100);  // about 0.2 s, no loop
    once.nVolume = 64;
    mod.aSamples.push_back(once);
    mod.cell(0, 0, 0) = {kC2, 1, 0, 0};
    constexpr size_t kPattern = 64 * 6 * 960;
    const size_t window = 48000 / 10;
    {
        SCOPED_TRACE("measured: the repeated note is skipped");
        OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write(), ZVON_MODE_ACCURATE_TIME);
        ASSERT_EQ(song.result(), ZVON_OK);
        EXPECT_EQ(song.format().lengthpcm, (64 * 6 + 1) * 960u);
        const std::vector<int16_t> pcm = song.render(unsigned(kPattern + kPattern / 2));
        EXPECT_GT(rms(pcm, 0, window), 100.0);
        EXPECT_EQ(rms(pcm, kPattern, kPattern + window), 0.0);
        EXPECT_TRUE(song.song()->m_bPlaying);
        EXPECT_TRUE(song.song()->m_bFinished);
        EXPECT_EQ(song.song()->m_nOrder, 0);
        EXPECT_GE(song.song()->m_nRow, 31);
    }
    {
        SCOPED_TRACE("unmeasured: it starts over");
        OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        const std::vector<int16_t> pcm = song.render(unsigned(kPattern + kPattern / 2));
        EXPECT_GT(rms(pcm, kPattern, kPattern + window), 100.0);
        EXPECT_TRUE(song.song()->m_bPlaying);
        EXPECT_FALSE(song.song()->m_bFinished);
    }
}

TEST_F(CodecMODTest, ANoteSoundsAtItsPeriodsFrequency)
{
    ModFile mod = toneModule(64);
    mod.cell(0, 0, 0) = {kC2, 1, 0, 0};  // 8363 Hz through a 32-frame cycle: 261.3 Hz
    OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    const auto pcm = song.render(48000);
    // Channel 0 is panned left: the left side carries the tone, the right only the pan's spill.
    int crossings = 0;
    for (size_t f = 1; f < 48000; ++f) {
        crossings += (pcm[(f - 1) * 2] < 0) != (pcm[f * 2] < 0);
    }
    EXPECT_NEAR(crossings / 2.0, 14317056.0 / 1712 / 32, 2.0);
    EXPECT_GT(rms(pcm, 0, 48000, 0), rms(pcm, 0, 48000, 1) * 2.5);  // pan -0.8: levels 0.95 and 0.32
}

TEST_F(CodecMODTest, EveryTruncationOpensOrIsRefusedCleanly)
{
    ModFile mod = toneModule();
    mod.aOrders = {0, 1};
    mod.cell(0, 0, 0) = {kC2, 1, 0, 0x37};
    mod.cell(1, 5, 2) = {kC3, 1, 14, 0x62};
    const Bytes full = mod.write();
    for (size_t length = 0; length <= full.size(); length += (length < 1100 ? 1 : 53)) {
        SCOPED_TRACE(length);
        const Bytes cut(full.begin(), full.begin() + long(length));
        OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), cut, ZVON_MODE_ACCURATE_TIME);
        if (length < 1084) {
            EXPECT_EQ(song.result(), ZVON_ERR_FILE_END);
        } else {
            ASSERT_EQ(song.result(), ZVON_OK);
            song.render(2000);
        }
    }
}

// A module whose last sample the file's end cuts short (its data more than the patterns' size
// short, so that it is not taken from the file's end) plays as the module whose header describes
// what is left: the sample ends where its data does, and its loop is cut there, by the format's
// rules (a loop of 2 bytes or fewer, or one that starts past the end, is none). The sample kept
// its header's length, silent after the cut, a loop of silence included; a loop cut to a byte
// or two went on looping them (a constant offset).
TEST_F(CodecMODTest, ASampleCutShortPlaysAsTheHeaderOfWhatIsLeftDescribes)
{
    const std::vector<int8_t> data = sineData(4000, 50);
    const auto module = [&](size_t bytes, int loopStartWords, int loopLengthWords) {
        ModFile mod;
        ModSample s;
        s.aData.assign(data.begin(), data.begin() + long(bytes));
        s.nLoopStartWords = loopStartWords;
        s.nLoopLengthWords = loopLengthWords;
        mod.aSamples.push_back(s);
        mod.cell(0, 0, 0) = {kC2, 1, 0, 0};
        return mod.write();
    };
    const Bytes whole = module(data.size(), 1000, 1000);  // a loop over the second half
    const struct {
        const char* sName;
        size_t nLeft;             // bytes of the sample's data in the file
        int nLoopStartWords;      // the honest header's loop
        int nLoopLengthWords;
    } cases[] = {
        {"in the loop", 2500, 1000, 250},
        {"6 bytes of the loop left", 2006, 1000, 3},
        {"2 bytes of the loop left", 2002, 1000, 1},
        {"before the loop", 1500, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const Bytes cut(whole.begin(), whole.end() - long(data.size() - c.nLeft));
        OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), cut);
        OpenSong honest(m_oSystem.impl(), CodecMOD::getDescriptionEx(),
                        module(c.nLeft, c.nLoopStartWords, c.nLoopLengthWords));
        ASSERT_EQ(song.result(), ZVON_OK);
        ASSERT_EQ(honest.result(), ZVON_OK);
        EXPECT_TRUE(song.render(24000) == honest.render(24000));
    }
}

TEST_F(CodecMODTest, LyingCountsAreReadAsFarAsTheFileGoes)
{
    ModFile mod = toneModule();
    mod.aSamples[0].nLengthWords = 0xFFFF;  // claims 128 KiB, holds 64 bytes
    mod.nOrderCount = 255;                  // more orders than the 128 stored
    OpenSong song(m_oSystem.impl(), CodecMOD::getDescriptionEx(), mod.write(), ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(song.result(), ZVON_OK);
    EXPECT_EQ(song.song()->m_nNumOrders, 128);
    EXPECT_EQ(song.song()->m_apChannels[0] != nullptr, true);
    song.render(4800);
}
