// The S3M codec: header checks and refusals, channel map, pans, order markers, samples of every
// layout, the row and tick effects with their memories, and lengths, on modules written by
// MusicTestSupport.h.
#include "MusicTestSupport.h"

#include "Global.h"
#include "SoundI.h"
#include "music/CodecS3M.h"

#include <functional>

using namespace musictest;
using ZVON::CodecS3M;

namespace {

// Each test fills in a module description, writes it to bytes, opens those bytes through the
// codec's description and then checks the opened song's fields, its state tick by tick, or its
// rendered sound. Edits must be made before write(), since the song sees only the bytes. The small
// helpers supply one looping tone and pattern cells, and many expected values rest on their
// defaults: sample volume 60, speed 6, and 960 frames to a tick.
constexpr int kC4 = 0x40;  // period 1712 at 8363 Hz
constexpr int kC5 = 0x50;

// The loop covers all 256 values, so a note keeps sounding for as long as a test runs. The default
// volume of 60 is what the effect tables expect when a cell gives no volume, so changing it breaks
// them.
S3mSample s3mToneSample(int volume = 60)
{
    S3mSample s;
    s.aData = unsignedSine(32, 8);
    s.bLoop = true;
    s.nLoopStart = 0;
    s.nLoopEnd = 256;
    s.nVolume = volume;
    return s;
}

// The one sample is number 1 in pattern cells, because instrument 0 there means none.
S3mFile s3mToneModule()
{
    S3mFile s3m;
    s3m.aSamples.push_back(s3mToneSample());
    return s3m;
}

// A note holds its octave in the high digit and its semitone in the low one, so 0x40 is C of
// octave 4. Volume and effect use -1 for absent, because volume 0 is a real value that silences
// the note.
S3mCell noteCell(int note, int instrument, int volume = -1, int effect = -1, int param = 0)
{
    S3mCell c;
    c.nNote = note;
    c.nInstrument = instrument;
    c.nVolume = volume;
    c.nEffect = effect;
    c.nParam = param;
    return c;
}

// With no note, instrument or volume, the cell leaves the sounding note alone and applies just the
// effect to it.
S3mCell effectCell(int effect, int param)
{
    return noteCell(-1, 0, -1, effect, param);
}

// S3M numbers its effects from 1, so 'A' gives 1 and 'S' gives 19. Capitals only.
int letter(char c)
{
    return c - 'A' + 1;
}

class CodecS3MTest : public MusicSystemTest {};

} // namespace

TEST_F(CodecS3MTest, ShortForeignAndOversizedFilesAreRefused)
{
    S3mFile tooManySamples = s3mToneModule();
    // The claim changes the count in the header while the module still has one sample, so the
    // refusal must come from the number itself.
    tooManySamples.nSampleCountClaim = 100;
    S3mFile tooManyOrders = s3mToneModule();
    tooManyOrders.nOrderCountClaim = 257;
    S3mFile tooManyPatterns = s3mToneModule();
    tooManyPatterns.nPatternCountClaim = 257;
    S3mFile longOrders = s3mToneModule();
    // 256 orders must open while 257 are refused, which pins the limit from both sides.
    longOrders.aOrders.assign(256, 0);
    // The signature occupies bytes 44 to 47, so 47 bytes end one short of it and count as a
    // truncated file, while 200 zero bytes are long enough but hold no signature and count as a
    // foreign one.
    expectSongOpenResults(m_oSystem.impl(), CodecS3M::getDescriptionEx(), {
        {"shorter than the signature", Bytes(47, 0), ZVON_ERR_FILE_END},
        {"no signature", Bytes(200, 0), ZVON_ERR_FORMAT},
        {"MP3", mpegFrameHeaders(), ZVON_ERR_FORMAT},
        {"100 samples", tooManySamples.write(), ZVON_ERR_FORMAT},
        {"257 orders", tooManyOrders.write(), ZVON_ERR_FORMAT},
        {"257 patterns", tooManyPatterns.write(), ZVON_ERR_FORMAT},
        {"256 orders", longOrders.write(), ZVON_OK},
    });
}

TEST_F(CodecS3MTest, OrderMarkersAreDroppedAndTheRestPlaysInTurn)
{
    S3mFile s3m = s3mToneModule();
    // Neither 254 nor 255 ends the list: both are removed and the 2 behind the 255 still plays,
    // leaving orders 0, 1, 2.
    s3m.aOrders = {0, 254, 1, 255, 2};
    s3m.aPatterns.resize(3);
    OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    ZVON::MusicSong& s = *song.song();
    EXPECT_EQ(s.m_nNumOrders, 3);
    EXPECT_EQ(s.m_aOrderList[1], 1);
    EXPECT_EQ(s.m_aOrderList[2], 2);
    // Three patterns of 64 rows at 6 ticks a row make 1152 ticks and 192 rows, so entries 64 and
    // 128 are the first rows of the second and third orders.
    const auto rows = rowsPlayed(s, 64 * 6 * 3);
    ASSERT_EQ(rows.size(), 192u);
    EXPECT_EQ(rows[64], std::make_pair(1, 0));
    EXPECT_EQ(rows[128], std::make_pair(2, 0));
}

TEST_F(CodecS3MTest, DisabledChannelsArePackedOutOfTheColumns)
{
    S3mFile s3m = s3mToneModule();
    // Marks all 32 channels unused, so that just the ones set below can become columns. File
    // channels 0, 2 and 4 then turn into columns 0, 1 and 2.
    std::memset(s3m.aSettings, 255, 32);
    s3m.aSettings[0] = 0;    // left
    s3m.aSettings[1] = 16;   // disabled
    s3m.aSettings[2] = 8;    // right
    s3m.aSettings[4] = 1;    // left
    // This note sits on the disabled channel and must vanish. If packing went wrong it could turn
    // up in column 0, which is expected to have no voice.
    s3m.put(0, 0, 1, noteCell(kC4, 1));
    s3m.put(0, 0, 2, noteCell(kC4, 1, 20));
    s3m.put(0, 0, 4, noteCell(kC5, 1));
    OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    ZVON::MusicSong& s = *song.song();
    ASSERT_EQ(s.m_nNumChannels, 3);
    EXPECT_EQ(s.m_aDefaultPan[0], 0);
    EXPECT_EQ(s.m_aDefaultPan[1], 255);
    EXPECT_EQ(s.m_aDefaultPan[2], 0);
    ASSERT_EQ(s.update(true), ZVON_OK);
    EXPECT_EQ(s.m_apChannels[0]->current(), nullptr);
    ASSERT_NE(s.m_apChannels[1]->current(), nullptr);
    // Volume 20 identifies the cell from file channel 2; the period of 856 further down, half of
    // 1712, identifies the one from channel 4.
    EXPECT_EQ(s.m_apChannels[1]->current()->volume, 20);
    ASSERT_NE(s.m_apChannels[2]->current(), nullptr);
    EXPECT_EQ(s.m_apChannels[2]->current()->period, 856);
}

TEST_F(CodecS3MTest, PanTableAndMonoMasterVolume)
{
    // Bit 7 of the master volume selects stereo, so 0xB0 is stereo and 0x30 is mono with the same
    // level. Mono centres each pan at 128 even when a table is present.
    const struct {
        const char* sName;
        int nMaster;
        bool bTable;
        std::vector<int> aExpected;
    } cases[] = {
        {"stereo without a table", 0xB0, false, {0, 255, 0, 255, 0, 255}},
        {"stereo with a table", 0xB0, true, {3 * 16, 255, 12 * 16, 255, 0, 7 * 16}},
        {"mono with a table", 0x30, true, {128, 128, 128, 128, 128, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        S3mFile s3m = s3mToneModule();
        s3m.aSettings[4] = 2;   // left
        s3m.aSettings[5] = 10;  // right
        if (c.bTable) {
            // A zero entry lacks the 0x20 flag, so it leaves the channel's left or right setting
            // in force. With the flag, the low digit times 16 is the pan: 0x20 | 3 gives 48 and
            // 0x27 gives 112.
            s3m.aPans.assign(32, 0);
            s3m.aPans[0] = 0x20 | 3;
            s3m.aPans[1] = 0x07;  // no flag: keeps the setting's pan
            s3m.aPans[2] = 0x20 | 12;
            s3m.aPans[4] = 0x10 | 9;  // bit 4 alone is no pan either
            s3m.aPans[5] = 0x27;      // as trackers save a centred channel
        }
        s3m.nMasterVolume = c.nMaster;
        OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        std::vector<int> pans;
        for (int i = 0; i < 6; ++i) {
            pans.push_back(song.song()->m_aDefaultPan[i]);
        }
        EXPECT_EQ(pans, c.aExpected);
    }
}

TEST_F(CodecS3MTest, SamplesOfEveryLayoutAreMadeSigned)
{
    S3mFile s3m;
    S3mSample stereo8;
    stereo8.bStereo = true;
    // Unsigned values lose 128, so 129 becomes 1 and 127 becomes -1, stored as 255. The left block
    // and the right block are also interleaved, giving 1, 255, 2, 254 and so on.
    stereo8.aData = {129, 130, 131, 132, 127, 126, 125, 124};  // 4 left values, then 4 right
    S3mSample mono16;
    mono16.bSixteen = true;
    mono16.aData = {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00};       // 0x8000, 0xFFFF, 0x0000
    S3mSample stereo16;
    stereo16.bSixteen = true;
    stereo16.bStereo = true;
    // Left is 0x8001, 0x8002 and right is 0x7FFF, 0x7FFE. Taking off 0x8000 gives 1, 2 and -1, -2,
    // which are then interleaved in little-endian order.
    stereo16.aData = {0x01, 0x80, 0x02, 0x80, 0xFF, 0x7F, 0xFE, 0x7F};
    s3m.aSamples = {stereo8, mono16, stereo16};
    OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    auto& codec = static_cast<CodecS3M&>(*song.song());
    // Copies the locked bytes out before unlocking, as the pointers are not to be used afterwards.
    // It uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    auto bytesOf = [](ZVON::SoundI* sound) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned int l1 = 0;
        unsigned int l2 = 0;
        unsigned int bytes = 0;
        EXPECT_EQ(sound->getLength(&bytes, ZVON_TIMEUNIT_PCMBYTES), ZVON_OK);
        EXPECT_EQ(sound->lock(0, bytes, &p1, &p2, &l1, &l2), ZVON_OK);
        Bytes data(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + l1);
        sound->unlock(p1, p2, l1, l2);
        return data;
    };
    ASSERT_NE(codec.m_aSamples[0].sound, nullptr);
    // The length counts frames, not bytes: eight bytes of 8-bit stereo are four frames.
    EXPECT_EQ(codec.m_aSamples[0].sound->m_nLength, 4u);
    EXPECT_EQ(bytesOf(codec.m_aSamples[0].sound), (Bytes{1, 255, 2, 254, 3, 253, 4, 252}));
    EXPECT_EQ(bytesOf(codec.m_aSamples[1].sound), (Bytes{0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80}));
    EXPECT_EQ(bytesOf(codec.m_aSamples[2].sound), (Bytes{0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0xFE, 0xFF}));
}

TEST_F(CodecS3MTest, EffectsChangePeriodVolumeAndPanTickByTick)
{
    using Field = int NoteState::*;
    // Each case puts its cells on successive rows of channel 0 and lists one field's value per
    // tick. In the tone portamento case, 0x40 moves the period by 64 * 4 = 256 on each tick after
    // the row's first: 1712, 1456, 1200, 944, and then it stops at the target 856 instead of
    // overshooting.
    const struct {
        const char* sName;
        std::vector<S3mCell> aRows;
        Field pField;
        // A skip of 6 passes over row 0 at the default speed, so the first expected value belongs
        // to the first tick of row 1. The slide memory case shows it: volume 30 gains 2 on five
        // ticks and enters row 1 at 40.
        int nSkipTicks;
        // The length of this list also decides how many ticks are played, so adding a value
        // extends the case.
        std::vector<int> aExpected;
        // Sets header flag 0x40, which makes a plain volume slide act on the row's first tick as
        // well: 60 reads 56 there instead of staying 60.
        bool bFastSlides = false;
    } cases[] = {
        {"volume column", {noteCell(kC4, 1, 20)}, &NoteState::nVolume, 0, {20, 20}},
        {"volume column 0 is volume 0", {noteCell(kC4, 1, 0)}, &NoteState::nVolume, 0, {0, 0}},
        {"no volume byte keeps the sample's", {noteCell(kC4, 1)}, &NoteState::nVolume, 0, {60, 60}},
        {"note cut", {noteCell(kC4, 1), noteCell(254, 0)}, &NoteState::nVolume, 6, {0, 0}},
        {"DxF slides up once on the row", {noteCell(kC4, 1, 30, letter('D'), 0x3F)}, &NoteState::nVolume, 0,
         {33, 33, 33}},
        {"DFy slides down once on the row", {noteCell(kC4, 1, 30, letter('D'), 0xF3)}, &NoteState::nVolume, 0,
         {27, 27, 27}},
        {"D0F slides down 15 on every later tick", {noteCell(kC4, 1, -1, letter('D'), 0x0F)}, &NoteState::nVolume,
         0, {60, 45, 30, 15, 0, 0}},
        {"D without fast slides leaves the row", {noteCell(kC4, 1, -1, letter('D'), 0x04)}, &NoteState::nVolume, 0,
         {60, 56, 52}},
        {"D with fast slides acts on the row too", {noteCell(kC4, 1, -1, letter('D'), 0x04)}, &NoteState::nVolume,
         0, {56, 52, 48}, true},
        {"D memory shared with K", {noteCell(kC4, 1, 30, letter('D'), 0x20), effectCell(letter('K'), 0)},
         &NoteState::nVolume, 6, {40, 42, 44}},
        {"D keeps its own memory after an E", {noteCell(kC4, 1, -1, letter('E'), 0x02), effectCell(letter('D'), 0)},
         &NoteState::nVolume, 6, {60, 60, 60}},
        {"F slides up, E keeps its memory", {noteCell(kC4, 1, -1, letter('F'), 0x10), effectCell(letter('E'), 0)},
         &NoteState::nPeriod, 0, {1712, 1648, 1584, 1520, 1456, 1392, 1392, 1456, 1520}},
        {"fine slide down", {noteCell(kC4, 1, -1, letter('E'), 0xF2)}, &NoteState::nPeriod, 0, {1720, 1720}},
        {"extra fine slide up", {noteCell(kC4, 1, -1, letter('F'), 0xE3)}, &NoteState::nPeriod, 0, {1709, 1709}},
        {"tone portamento", {noteCell(kC4, 1), noteCell(kC5, 1, -1, letter('G'), 0x40)}, &NoteState::nPeriod, 6,
         {1712, 1456, 1200, 944, 856, 856}},
        {"tremor three on, two off", {noteCell(kC4, 1, -1, letter('I'), 0x21)}, &NoteState::nVolumeDelta, 0,
         {0, 0, 0, -60, -60, 0}},
        {"arpeggio", {noteCell(kC4, 1, -1, letter('J'), 0x37)}, &NoteState::nPeriodDelta, 0,
         {0, 1440 - 1712, 1140 - 1712, 0, 1440 - 1712, 1140 - 1712}},
        {"vibrato", {noteCell(kC4, 1, -1, letter('H'), 0x48)}, &NoteState::nPeriodDelta, 0, {0, 0, 24, 44, 56, 60}},
        {"fine vibrato", {noteCell(kC4, 1, -1, letter('U'), 0x48)}, &NoteState::nPeriodDelta, 0, {0, 0, 6, 11, 14, 15}},
        {"tremolo", {noteCell(kC4, 1, 32, letter('R'), 0x48)}, &NoteState::nVolumeDelta, 0, {0, 0, 12, 22, 29, 31}},
        {"retrigger code 6 silences", {noteCell(kC4, 1, -1, letter('Q'), 0x61)}, &NoteState::nVolume, 0,
         {60, 0, 0}},
        {"retrigger adds one every other tick", {noteCell(kC4, 1, -1, letter('Q'), 0x92)}, &NoteState::nVolume, 0,
         {60, 60, 61, 61, 62, 62}},
        {"pan", {noteCell(kC4, 1, -1, letter('X'), 0x40)}, &NoteState::nPan, 0, {128}},
        {"fine pan", {noteCell(kC4, 1, -1, letter('S'), 0x83)}, &NoteState::nPan, 0, {48}},
        {"stereo control", {noteCell(kC4, 1, -1, letter('S'), 0xA9)}, &NoteState::nPan, 0, {16}},
        {"cut on tick 2", {noteCell(kC4, 1, -1, letter('S'), 0xC2)}, &NoteState::nVolume, 0, {60, 60, 0}},
        {"an arpeggio past the table stays on the note", {noteCell(0xAB, 1, -1, letter('J'), 0xFF)},
         &NoteState::nPeriodDelta, 0, {0, 0, 0, 0}},
        {"a note past the table is no note", {noteCell(kC4, 1), noteCell(0xB0, 0)}, &NoteState::nPeriod, 6,
         {1712}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        S3mFile s3m = s3mToneModule();
        if (c.bFastSlides) {
            s3m.nFlags = 0x40;
        }
        for (size_t row = 0; row < c.aRows.size(); ++row) {
            s3m.put(0, int(row), 0, c.aRows[row]);
        }
        EXPECT_EQ(fieldByTick(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write(), c.nSkipTicks,
                              int(c.aExpected.size()), c.pField),
                  c.aExpected);
    }
}

// Waveform 3 of the vibrato and of the tremolo draws from the engine's shared generator, one
// draw a tick. libopenmpt draws from a generator of its own, so the oracle cannot compare these
// waves: this checks the rule.
TEST_F(CodecS3MTest, TheRandomWaveformsDrawFromTheEngineGenerator)
{
    // The expected waves are computed from this same seed, so they match only if the codec draws
    // exactly once per tick and nothing else draws in between.
    constexpr uint32_t kSeed = 0x13579BDFu;
    const struct {
        const char* sName;
        int nWaveform;      // S3x or S4x
        S3mCell oEffect;    // on row 1
        int NoteState::*pField;
        // The third argument is the depth, the low digit of the effect's parameter: 12 from 0x5C
        // and 4 from 0x54. The 5 before it covers the five ticks left of row 1 after its row tick.
        std::vector<int> aExpected;
    } cases[] = {
        {"vibrato", 0x33, effectCell(letter('H'), 0x5C), &NoteState::nPeriodDelta, randomWave(kSeed, 5, 12, 7, 4, 5)},
        {"fine vibrato", 0x33, effectCell(letter('U'), 0x5C), &NoteState::nPeriodDelta,
         randomWave(kSeed, 5, 12, 7, 1, 5)},
        {"tremolo", 0x43, effectCell(letter('R'), 0x54), &NoteState::nVolumeDelta, randomWave(kSeed, 5, 4, 6, 1, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        S3mFile s3m = s3mToneModule();
        // A cell holds one effect, so the waveform has to be chosen a row before the vibrato or
        // tremolo that uses it. Volume 32 leaves the tremolo room to move both up and down.
        s3m.put(0, 0, 0, noteCell(kC4, 1, 32, letter('S'), c.nWaveform));
        s3m.put(0, 1, 0, c.oEffect);
        // Row 0, and row 1's row tick, before the seed.
        EXPECT_EQ(fieldByTick(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write(), 7, 5, c.pField, kSeed),
                  c.aExpected);
    }
}

TEST_F(CodecS3MTest, FastSlidesComeFromTheFlagOrTheTrackerVersion)
{
    // Version digits 12C bring fast slides whatever the leading digit, while 0x1320 needs the flag
    // and 0x1300 alone does not bring them.
    const struct {
        int nFlags;
        int nVersion;
        bool bFast;
    } cases[] = {{0, 0x1320, false}, {0x40, 0x1320, true}, {0, 0x112C, true}, {0, 0x012C, true}, {0, 0x1300, false}};
    for (const auto& c : cases) {
        S3mFile s3m = s3mToneModule();
        s3m.nFlags = c.nFlags;
        s3m.nVersion = c.nVersion;
        OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        // Compares the whole flag word, so a fast case also fails if the codec sets any further
        // song flag.
        EXPECT_EQ(song.song()->m_nSongFlags == CodecS3M::kFlagFastSlides, c.bFast) << c.nFlags << " " << c.nVersion;
    }
}

TEST_F(CodecS3MTest, AnOffsetBeyondTheSampleStopsTheNote)
{
    // Offset parameter 1 means 256 frames in, which is exactly the end of this unlooped 256-byte
    // sample, so nothing is left to play. Parameter 0 has no earlier offset to recall and starts
    // normally.
    for (int param : {0x00, 0x01}) {
        S3mFile s3m;
        S3mSample s;
        s.aData.assign(256, 200);
        s3m.aSamples.push_back(s);
        s3m.put(0, 0, 0, noteCell(kC4, 1, -1, letter('O'), param));
        OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        ASSERT_EQ(song.song()->update(true), ZVON_OK);
        ZVON::MusicVirtualChannel* vc = song.song()->m_apChannels[0]->current();
        // The voice stays assigned to the channel in both cases; only its playing state differs.
        ASSERT_NE(vc, nullptr);
        bool playing = false;
        vc->channel.isPlaying(&playing);
        EXPECT_EQ(playing, param == 0) << param;
    }
}

TEST_F(CodecS3MTest, GlobalVolumeTempoAndSpeed)
{
    S3mFile s3m = s3mToneModule();
    // 0x50 is 80, above the maximum, so the global volume is held at 64.
    s3m.put(0, 0, 0, effectCell(letter('V'), 0x50));
    // 0x96 is 150 BPM. At 48000 Hz a tick lasts 48000 * 2.5 / 150 = 800 frames.
    s3m.put(0, 0, 1, effectCell(letter('T'), 0x96));
    s3m.put(0, 0, 2, effectCell(letter('A'), 3));
    s3m.put(0, 1, 0, effectCell(letter('V'), 0x20));
    s3m.put(0, 1, 1, effectCell(letter('T'), 0x1F));  // below 32: ignored
    OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    ZVON::MusicSong& s = *song.song();
    ASSERT_EQ(s.update(true), ZVON_OK);
    EXPECT_EQ(s.m_nGlobalVolume, 64);
    EXPECT_EQ(s.m_nSamplesPerTick, 800);
    EXPECT_EQ(s.m_nSpeed, 3);
    // The speed of 3 already applies to row 0, whose first tick was the update above. Three more
    // ticks finish that row and run the first tick of row 1.
    runTicks(s, 3);
    EXPECT_EQ(s.m_nRow, 1);
    EXPECT_EQ(s.m_nGlobalVolume, 32);
    EXPECT_EQ(s.m_nBPM, 150);
}

TEST_F(CodecS3MTest, TheSongEndsWhereARowRepeats)
{
    const struct {
        const char* sName;
        std::function<void(S3mFile&)> fnFill;
        // The final + 1 is the tick that discovers the repeat. The pattern loop case plays rows 0
        // and 1 three times and the other 62 once, 68 rows. In the delay case, row 10 plays four
        // times at the new speed of 9, and so do the 53 rows after it once each.
        unsigned int nTicks;
    } cases[] = {
        {"one pattern", [](S3mFile&) {}, 64 * 6 + 1},
        {"jump back", [](S3mFile& m) { m.put(0, 20, 0, effectCell(letter('B'), 0)); }, 21 * 6 + 1},
        {"loop twice", [](S3mFile& m) {
             m.put(0, 0, 0, effectCell(letter('S'), 0xB0));
             m.put(0, 1, 0, effectCell(letter('S'), 0xB2));
         }, 68 * 6 + 1},
        {"break row past 63", [](S3mFile& m) { m.put(0, 0, 0, effectCell(letter('C'), 0x70)); }, 64 * 6 + 1 + 6},
        {"row delay before a speed on its row", [](S3mFile& m) {
             m.put(0, 10, 0, effectCell(letter('S'), 0xE3));
             m.put(0, 10, 1, effectCell(letter('A'), 9));
         }, 10 * 6 + 4 * 9 + 53 * 9 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        S3mFile s3m = s3mToneModule();
        c.fnFill(s3m);
        // The accurate time mode makes the open measure the song, which the length checks below
        // depend on.
        OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write(), ZVON_MODE_ACCURATE_TIME);
        ASSERT_EQ(song.result(), ZVON_OK);
        if (std::string(c.sName) == "break row past 63") {
            // Row 0 breaks to row 0 of the next order, which is order 0 again: a repeat.
            EXPECT_EQ(song.format().lengthpcm, (1u * 6 + 1) * 960);
        } else {
            // At the default 125 BPM a tick is 48000 * 2.5 / 125 = 960 frames.
            EXPECT_EQ(song.format().lengthpcm, c.nTicks * 960);
        }
    }
    // Played on past its end, an S3M song stops at the row tick after the repeated row, and its
    // read reports the end of the data there (and at every read after).
    S3mFile s3m = s3mToneModule();
    s3m.put(0, 0, 0, noteCell(kC4, 1));
    OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write(), ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(song.result(), ZVON_OK);
    const unsigned int length = song.format().lengthpcm;
    // Room for eight ticks beyond the measured length, in stereo. The song may run on for at most
    // six, so the read has to come back short.
    std::vector<int16_t> pcm(size_t(length + 8 * 960) * 2);
    unsigned int got = 0;
    ZVON::Codec* codec = song.codec();
    EXPECT_EQ(codec->m_oDescription.read(&codec->m_oState, pcm.data(), unsigned(pcm.size()) * 2, &got),
              ZVON_ERR_FILE_END);
    // The measured length ends on the tick that finds the repeat; the song stops at the next
    // row tick (the repeated row's ticks run on the sounding notes, its notes skipped).
    EXPECT_GE(got, length * 4);
    // A frame is 4 bytes, two 16-bit channels. The allowance of six ticks is one row at the
    // default speed.
    EXPECT_LE(got, (length + 6 * 960) * 4);
    EXPECT_GT(rms(pcm, 0, 960 * 6), 100.0);
    EXPECT_FALSE(song.song()->m_bPlaying);
    EXPECT_EQ(codec->m_oDescription.read(&codec->m_oState, pcm.data(), 960 * 4, &got), ZVON_ERR_FILE_END);
    EXPECT_EQ(got, 0u);
}

TEST_F(CodecS3MTest, EveryTruncationOpensOrIsRefusedCleanly)
{
    S3mFile s3m = s3mToneModule();
    s3m.aOrders = {0, 1};
    s3m.put(0, 0, 0, noteCell(kC4, 1, 40, letter('J'), 0x37));
    s3m.put(1, 5, 2, noteCell(kC5, 1, -1, letter('Q'), 0x13));
    S3mSample stereo = s3mToneSample();
    stereo.bStereo = true;
    stereo.bSixteen = true;
    s3m.aSamples.push_back(stereo);
    const Bytes full = s3m.write();
    // The upper bound is inclusive, so the last round opens the complete file.
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes cut(full.begin(), full.begin() + long(length));
        // Taken after the cut copy exists and before the song opens. The inner block destroys the
        // song before the second reading, so a difference means that opening, rendering or
        // refusing kept memory.
        const int64_t before = ZVON::memPool().getCurrentBytes();
        {
            OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), cut, ZVON_MODE_ACCURATE_TIME);
            const ZVON_RESULT r = song.result();
            // A cut file may open, end early or look foreign; any other result, such as a memory
            // error, fails.
            EXPECT_TRUE(r == ZVON_OK || r == ZVON_ERR_FILE_END || r == ZVON_ERR_FORMAT) << r;
            if (r == ZVON_OK) {
                song.render(1000);
            }
        }
        EXPECT_EQ(ZVON::memPool().getCurrentBytes(), before);
    }
}

TEST_F(CodecS3MTest, LyingSampleLengthsAreCutToTheFile)
{
    S3mFile s3m = s3mToneModule();
    // The header claims about two billion values while the file holds 256, and the loop end is
    // just as far out. Both must shrink to 256.
    s3m.aSamples[0].nLengthClaim = 0x7FFFFFFF;
    s3m.aSamples[0].nLoopEnd = 0x7FFFFFF0;
    s3m.put(0, 0, 0, noteCell(kC4, 1));
    OpenSong song(m_oSystem.impl(), CodecS3M::getDescriptionEx(), s3m.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    auto& codec = static_cast<CodecS3M&>(*song.song());
    ASSERT_NE(codec.m_aSamples[0].sound, nullptr);
    EXPECT_EQ(codec.m_aSamples[0].sound->m_nLength, 256u);
    EXPECT_EQ(codec.m_aSamples[0].loopStart + codec.m_aSamples[0].loopLength, 256u);
    // 4800 frames at 48000 Hz run through about 836 values of a sample played at 8363 Hz, so sound
    // over the whole span also shows that the shortened loop still repeats.
    EXPECT_GT(rms(song.render(4800), 0, 4800), 100.0);
}
