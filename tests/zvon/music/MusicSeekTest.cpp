// A PCM seek in a tracker song against playing the song from its start to the same frame (the
// slow reference: every frame read, the song set back to its start at its end as a looping
// stream does): the order, the row and the 4,096 frames rendered next are the same, for every
// tracker song the tests make and, where they were fetched (scripts/fetch-modules), a few of the
// game-data packages' songs. RAVELMOOR_MUSIC_EXHAUSTIVE=1 seeks ten passes into the long songs too,
// and into every game-data song.
#include "ItTestSupport.h"
#include "RealSongsSupport.h"
#include "../PlaybackTestSupport.h"

#include "music/CodecIT.h"
#include "music/CodecMOD.h"
#include "music/CodecS3M.h"
#include "music/CodecXM.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace musictest;

namespace {

using Describe = std::function<const ZVON::ZVON_CODEC_DESCRIPTION_EX*()>;

struct SeekSong {
    std::string sName;
    Describe describe;
    Bytes aBytes;
};

const Describe kMOD = [] { return ZVON::CodecMOD::getDescriptionEx(); };
const Describe kS3M = [] { return ZVON::CodecS3M::getDescriptionEx(); };
const Describe kXM = [] { return ZVON::CodecXM::getDescriptionEx(); };
const Describe kIT = [] { return ZVON::CodecIT::getDescriptionEx(); };

bool seekExhaustive()
{
    const char* every = std::getenv("RAVELMOOR_MUSIC_EXHAUSTIVE");
    return every && *every && std::string(every) != "0";
}

// A pattern loop (E60 on row 8, E62 on row 23) in the first of two orders.
Bytes patternLoopMod()
{
    ModFile mod = seekTones({0, 1});
    mod.cell(0, 8, 1).nEffect = 14;
    mod.cell(0, 8, 1).nParam = 0x60;
    mod.cell(0, 23, 1).nEffect = 14;
    mod.cell(0, 23, 1).nParam = 0x62;
    return mod.write();
}

// A tempo change (F50, 80 BPM) on row 32 of an order that jumps to itself (B01 on row 63).
Bytes tempoInASelfJumpMod()
{
    ModFile mod = seekTones({0, 1});
    mod.cell(1, 32, 1) = {0, 0, 15, 0x50};
    mod.cell(1, 63, 1) = {0, 0, 11, 1};
    return mod.write();
}

// An IT song that ends (the order list's end) after a pattern loop (SB0 on row 4, SB2 on row 11)
// of unlooped notes.
Bytes endingLoopIt()
{
    ItFile it;
    it.aSamples = {itTone(false, 32), itTone(true, 24)};
    it.aOrders = {0, 1, 255};
    for (int p = 0; p < 2; ++p) {
        for (int row = 0; row < 64; row += 3) {
            it.cell(p, row, row % 2) = itNote(48 + (row / 3 + p) % 12, 1 + (row / 3) % 2);
        }
    }
    it.cell(0, 4, 3) = itNote(-1, 0, -1, 19, 0xB0);
    it.cell(0, 11, 3) = itNote(-1, 0, -1, 19, 0xB2);
    return it.write();
}

// An IT that jumps back to its start (B00 on row 63): filtered notes of an instrument whose
// old notes fade (new-note action 3) and notes of a back-and-forth sample, sounding across the
// jump. From the second pass on every pass starts alike, the filters ringing.
Bytes ringingFiltersIt()
{
    ItFile it;
    it.nFlags = 0x1 | 0x4 | 0x8;  // stereo, instruments, linear slides
    ItSample pingPong = itTone(true, 24);
    pingPong.bPingPong = true;
    pingPong.nLoopBegin = 40;
    pingPong.nLoopEnd = unsigned(pingPong.aValues.size());
    it.aSamples = {itTone(true, 32), pingPong};
    ItInstrument filtered(1);
    filtered.nNewNoteAction = 3;
    filtered.nFadeOut = 128;
    filtered.nCutoff = 0x80 | 40;
    filtered.nResonance = 0x80 | 90;
    ItInstrument plain(2);
    it.aInstruments = {filtered, plain};
    for (int row = 0; row < 64; row += 8) {
        it.cell(0, row, 0) = itNote(48 + (row / 8) % 5, 1);
        it.cell(0, row + 4, 1) = itNote(55 + (row / 8) % 3, 2);
    }
    it.cell(0, 63, 2) = itNote(-1, 0, -1, 2, 0);
    return it.write();
}

// An IT of one back-and-forth sample (its loop well past its start) and a pattern of 16 rows
// whose one note is cut on the next row, ending there: each pass plays its note on the same
// voice, and the note before left that voice going backwards.
Bytes cutBackAndForthIt()
{
    ItFile it;
    ItSample pingPong = itTone(true, 20);
    pingPong.bPingPong = true;
    pingPong.nLoopBegin = 60;
    pingPong.nLoopEnd = unsigned(pingPong.aValues.size());
    it.aSamples = {pingPong};
    it.aPatterns[0].nRows = 16;
    it.cell(0, 0, 0) = itNote(30, 1);
    it.cell(0, 1, 0) = itNote(254, 0);
    return it.write();
}

std::filesystem::path checksumSong(const char* name)
{
    return std::filesystem::path(RAVELMOOR_SOURCE_DIR) / "tests/zvon/render_checksums" / name;
}

// The game-data songs found (sorted by name), all of them or those named, as seek tests' songs.
std::vector<SeekSong> realSeekSongs(const std::vector<std::string>& only = {})
{
    std::vector<SeekSong> songs;
    for (RealSong& song : realSongs(only)) {
        songs.push_back({song.sName, song.describe, std::move(song.aBytes)});
    }
    return songs;
}

// The game-data songs every run seeks in, when fetched: one of each format, the powermanga game's
// music among them.
const std::vector<std::string> kSampledSongs = {"music_game.zik", "high-score.mod", "gd-giirm.s3m", "pingus-9.it"};

// Every tracker song the tests have: the render-checksum fixtures, songs made to differ between
// passes, ones whose passes repeat with notes or filters sounding across, one that ends; and the
// game-data songs where they were fetched, all of them with RAVELMOOR_MUSIC_EXHAUSTIVE.
std::vector<SeekSong> seekCorpus()
{
    std::vector<SeekSong> songs = {
        {"pattern loop", kMOD, patternLoopMod()},
        {"speed that stays", kMOD, speedThatStaysMod()},
        {"tempo in a self jump", kMOD, tempoInASelfJumpMod()},
        {"quiet starts", kMOD, quietStartsMod()},
        {"held tone", kMOD, heldToneMod()},
        {"ending IT with a loop", kIT, endingLoopIt()},
        {"ringing filters IT", kIT, ringingFiltersIt()},
        {"cut back-and-forth IT", kIT, cutBackAndForthIt()},
        {"filters-nna.it", kIT, readSongFile(checksumSong("filters-nna.it"))},
        {"envelopes.xm", kXM, readSongFile(checksumSong("envelopes.xm"))},
        {"effects.s3m", kS3M, readSongFile(checksumSong("effects.s3m"))},
    };
    for (SeekSong& song : seekExhaustive() ? realSeekSongs() : realSeekSongs(kSampledSongs)) {
        songs.push_back(std::move(song));
    }
    return songs;
}

// Reads frames on from where the song is, as a stream reads it: a song that loops is set back to
// its start at its end and read on; one that does not stays silent at its end.
std::vector<int16_t> readOn(OpenSong& song, unsigned int frames, bool loops)
{
    ZVON::ZVON_CODEC_DESCRIPTION_EX& d = song.codec()->m_oDescription;
    ZVON_CODEC_STATE* state = &song.codec()->m_oState;
    std::vector<int16_t> out(size_t(frames) * 2, 0);
    unsigned int done = 0;
    bool progress = true;
    while (done < frames) {
        unsigned int got = 0;
        const ZVON_RESULT r = d.read(state, out.data() + size_t(done) * 2, (frames - done) * 4, &got);
        done += got / 4;
        if (r == ZVON_OK) {
            continue;
        }
        EXPECT_EQ(r, ZVON_ERR_FILE_END);
        if (r != ZVON_ERR_FILE_END || !loops || (!progress && got == 0)) {
            break;
        }
        progress = got > 0;
        EXPECT_EQ(d.setposition(state, 0, 0, ZVON_TIMEUNIT_PCM), ZVON_OK);
    }
    return out;
}

struct Landing {
    unsigned int nOrder = 0;
    unsigned int nRow = 0;
    std::vector<int16_t> aNext;  // the frames rendered next
};

constexpr unsigned int kNextFrames = 4096;

Landing landing(OpenSong& song, bool loops)
{
    Landing l;
    ZVON::ZVON_CODEC_DESCRIPTION_EX& d = song.codec()->m_oDescription;
    d.getposition(&song.codec()->m_oState, &l.nOrder, ZVON_TIMEUNIT_MODORDER);
    d.getposition(&song.codec()->m_oState, &l.nRow, ZVON_TIMEUNIT_MODROW);
    l.aNext = readOn(song, kNextFrames, loops);
    return l;
}

// The seek's landing equals playing's: order, row and every sample of the frames that follow.
void expectSameLanding(const Landing& seek, const Landing& play, unsigned int position)
{
    SCOPED_TRACE(::testing::Message() << "frame " << position);
    EXPECT_EQ(seek.nOrder, play.nOrder);
    EXPECT_EQ(seek.nRow, play.nRow);
    size_t differ = 0;
    while (differ < seek.aNext.size() && seek.aNext[differ] == play.aNext[differ]) {
        ++differ;
    }
    EXPECT_EQ(differ, seek.aNext.size()) << "the rendered frames differ from frame " << differ / 2 << " after the seek";
}

// The length of the song's first pass (to its coming round or end), in frames.
unsigned int passFrames(ZVON::SystemI* system, const SeekSong& song)
{
    OpenSong measured(system, song.describe(), song.aBytes, ZVON_MODE_ACCURATE_TIME);
    EXPECT_EQ(measured.result(), ZVON_OK);
    return measured.result() == ZVON_OK ? measured.format().lengthpcm : 0;
}

struct SeekMode {
    const char* sName;
    ZVON_MODE nMode;
};

const SeekMode kSeekModes[] = {
    {"looping stream", ZVON_MODE_LOOP_NORMAL},
    {"looping, accurate time", ZVON_MODE_LOOP_NORMAL | ZVON_MODE_ACCURATE_TIME},
    {"not looping", ZVON_MODE_LOOP_OFF},
};

// Plays the song from its start through each position (in order) and seeks a second copy there:
// the first seek from the start, each later one on from where the frames after the one before
// left it; and a third copy straight from the start to the last.
void expectSeeksLandWherePlayingLands(ZVON::SystemI* system, const SeekSong& song, const SeekMode& mode,
                                      const std::vector<unsigned int>& positions)
{
    SCOPED_TRACE(::testing::Message() << song.sName << ", " << mode.sName);
    const bool loops = (mode.nMode & ZVON_MODE_LOOP_NORMAL) != 0;
    OpenSong play(system, song.describe(), song.aBytes, mode.nMode);
    OpenSong seek(system, song.describe(), song.aBytes, mode.nMode);
    ASSERT_EQ(play.result(), ZVON_OK);
    ASSERT_EQ(seek.result(), ZVON_OK);
    ZVON::ZVON_CODEC_DESCRIPTION_EX& d = seek.codec()->m_oDescription;
    unsigned int played = 0;      // frames read from the start, by either copy
    Landing last;
    for (const unsigned int position : positions) {
        readOn(play, position - played, loops);
        const Landing expected = landing(play, loops);
        // The song counts frames from its last start (as the stream does), so the target is
        // where it is plus the frames to go.
        const unsigned int target = seek.song()->currentFrame() + (position - played);
        ASSERT_EQ(d.setposition(&seek.codec()->m_oState, 0, target, ZVON_TIMEUNIT_PCM), ZVON_OK);
        expectSameLanding(landing(seek, loops), expected, position);
        played = position + kNextFrames;
        last = expected;
    }
    if (positions.size() < 2) {
        return;  // the one seek was from the start
    }
    OpenSong far(system, song.describe(), song.aBytes, mode.nMode);
    ASSERT_EQ(far.result(), ZVON_OK);
    ASSERT_EQ(far.codec()->m_oDescription.setposition(&far.codec()->m_oState, 0, positions.back(), ZVON_TIMEUNIT_PCM),
              ZVON_OK);
    expectSameLanding(landing(far, loops), last, positions.back());
}

} // namespace

// A song whose pass is longer than ten seconds is long: in CI it is sought less far, in one mode.
bool longSong(unsigned int pass, unsigned int rate)
{
    return !seekExhaustive() && pass > 10 * rate;
}

// Positions in passes of the song: in the first pass, then up to ten in (a long song's in CI only
// into its second), each off a tick's start.
std::vector<unsigned int> seekPositions(unsigned int pass, unsigned int rate)
{
    std::vector<double> passes = {0.05, 0.37, 0.81, 1.41, 2.06, 2.73, 3.58, 5.19, 7.33, 9.62};
    if (longSong(pass, rate)) {
        passes = {0.05, 0.37, 0.81, 1.41};
    }
    std::vector<unsigned int> out;
    for (const double p : passes) {
        const auto frame = unsigned(p * pass) + 37;
        if (out.empty() || frame > out.back() + kNextFrames) {
            out.push_back(frame);
        }
    }
    return out;
}

TEST(MusicSeekTest, EverySongsSeekLandsWherePlayingLands)
{
    constexpr int kRate = 48000;
    MusicSystem system(kRate);
    for (const SeekSong& song : seekCorpus()) {
        ASSERT_FALSE(song.aBytes.empty()) << song.sName;
        const unsigned int pass = passFrames(system.impl(), song);
        ASSERT_GT(pass, 0u) << song.sName;
        for (const SeekMode& mode : kSeekModes) {
            if (&mode == &kSeekModes[0] || !longSong(pass, kRate)) {
                expectSeeksLandWherePlayingLands(system.impl(), song, mode, seekPositions(pass, kRate));
            }
        }
    }
}

// The songs and frames where the seek that skipped passes once it met a row again landed
// elsewhere: a pattern loop inside the first pass (its last pass left its rows marked), a speed
// change that stays and a tempo change in an order that jumps to itself (the period measured on
// the first pass), the IT fixture two passes in, a song that ends (which stopped there instead of
// going round); a voice whose back-and-forth loop had left it going backwards began its next note
// inside the loop, which the state compared did not hold: a song of such notes, and where
// fetched, the 23 frames after a game-data IT song's row at 44.1 kHz.
TEST(MusicSeekTest, TheSeeksThatMissedLandWherePlayingLands)
{
    struct Case {
        SeekSong oSong;
        std::vector<unsigned int> aPositions;
        int nRate;
    };
    std::vector<Case> cases = {
        {{"pattern loop", kMOD, patternLoopMod()}, {600000}, 48000},
        {{"speed that stays", kMOD, speedThatStaysMod()}, {600000, 2350000}, 48000},
        {{"tempo in a self jump", kMOD, tempoInASelfJumpMod()}, {1350000}, 48000},
        {{"filters-nna.it", kIT, readSongFile(checksumSong("filters-nna.it"))}, {3000000}, 48000},
        {{"ending IT with a loop", kIT, endingLoopIt()}, {350000, 2350000}, 48000},
        {{"cut back-and-forth IT", kIT, cutBackAndForthIt()}, {651234}, 48000},
    };
    for (SeekSong& song : realSeekSongs({"pingus-9.it"})) {
        cases.push_back({std::move(song), {66000037}, 44100});
    }
    for (const Case& c : cases) {
        MusicSystem system(c.nRate);
        expectSeeksLandWherePlayingLands(system.impl(), c.oSong, kSeekModes[0], c.aPositions);
    }
}

namespace {

// The ticks the song runs while it is read for frames.
uint64_t ticksToPlay(ZVON::SystemI* system, const SeekSong& song, unsigned int frames)
{
    OpenSong play(system, song.describe(), song.aBytes, ZVON_MODE_LOOP_NORMAL);
    EXPECT_EQ(play.result(), ZVON_OK);
    const uint64_t before = play.song()->m_nTicksRun;
    readOn(play, frames, true);
    return play.song()->m_nTicksRun - before;
}

} // namespace

// Where the song's state comes back, a far seek costs a few passes of the song, not the distance:
// a seek an hour in, or to near 2^32 frames, runs at most a few passes of ticks (every tick to the
// target ran before, millions of them, while the caller waited), also where notes and filters
// sound across the passes' starts, as in most real songs. The generated songs land where playing
// lands on a frame a whole number of passes before (their passes are known), the game-data songs
// (where fetched) are only counted here: the seeks above check where they land.
TEST(MusicSeekTest, AFarSeekWhereThePassesRepeatCostsPassesNotTheDistance)
{
    constexpr unsigned int kRate = 48000;
    MusicSystem system(kRate);
    struct Case {
        SeekSong oSong;
        unsigned int nFirstPass;  // frames before the passes repeat
        unsigned int nPass;       // frames of a pass from then on; 0 unknown
    };
    std::vector<Case> cases = {
        {{"quiet starts", kMOD, quietStartsMod()}, 0, 2 * 64 * 6 * 960},
        // Speed 6 until row 32 sets 3 for good: one pass of 64 rows at speed 3 from then on.
        {{"speed that stays", kMOD, speedThatStaysMod()}, 32 * 6 * 960 + 32 * 3 * 960, 64 * 3 * 960},
        {{"ringing filters IT", kIT, ringingFiltersIt()}, 64 * 6 * 960, 64 * 6 * 960},
    };
    for (SeekSong& song : realSeekSongs({"music_game.zik", "tecnoballz.mod"})) {
        cases.push_back({std::move(song), 0, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oSong.sName);
        const unsigned int pass = c.nPass ? c.nPass : passFrames(system.impl(), c.oSong);
        ASSERT_GT(pass, 0u);
        const uint64_t passTicks = ticksToPlay(system.impl(), c.oSong, pass);
        for (const unsigned int target : {3600 * kRate + 12345, 4294967280u - kNextFrames}) {
            SCOPED_TRACE(target);
            OpenSong seek(system.impl(), c.oSong.describe(), c.oSong.aBytes, ZVON_MODE_LOOP_NORMAL);
            ASSERT_EQ(seek.result(), ZVON_OK);
            const uint64_t before = seek.song()->m_nTicksRun;
            ASSERT_EQ(seek.codec()->m_oDescription.setposition(&seek.codec()->m_oState, 0, target, ZVON_TIMEUNIT_PCM),
                      ZVON_OK);
            EXPECT_LE(seek.song()->m_nTicksRun - before, 8 * passTicks);
            EXPECT_EQ(seek.song()->currentFrame(), target);
            if (c.nPass) {
                const unsigned int near = c.nFirstPass + (target - c.nFirstPass) % c.nPass + 2 * c.nPass;
                OpenSong play(system.impl(), c.oSong.describe(), c.oSong.aBytes, ZVON_MODE_LOOP_NORMAL);
                readOn(play, near, true);
                expectSameLanding(landing(seek, true), landing(play, true), target);
            }
        }
    }
}

// Where it does not (a tone that sounds on through every pass, elsewhere in its loop at each
// pass's start), the seek plays every tick to the target, as many as playing does, and lands
// where playing lands.
TEST(MusicSeekTest, ASeekWhereThePassesDifferRunsEveryTick)
{
    MusicSystem system(48000);
    const SeekSong song{"held tone", kMOD, heldToneMod()};
    OpenSong seek(system.impl(), song.describe(), song.aBytes, ZVON_MODE_LOOP_NORMAL);
    OpenSong play(system.impl(), song.describe(), song.aBytes, ZVON_MODE_LOOP_NORMAL);
    ASSERT_EQ(seek.result(), ZVON_OK);
    ASSERT_EQ(play.result(), ZVON_OK);
    const uint64_t seekBefore = seek.song()->m_nTicksRun;
    const uint64_t playBefore = play.song()->m_nTicksRun;
    ASSERT_EQ(seek.codec()->m_oDescription.setposition(&seek.codec()->m_oState, 0, 4000000, ZVON_TIMEUNIT_PCM),
              ZVON_OK);
    readOn(play, 4000000, true);
    EXPECT_EQ(seek.song()->m_nTicksRun - seekBefore, play.song()->m_nTicksRun - playBefore);
    expectSameLanding(landing(seek, true), landing(play, true), 4000000);
}

// Without a loop a seek past the end of a song that ends leaves it there: nothing more is read.
TEST(MusicSeekTest, ASeekPastTheEndOfASongThatDoesNotLoopReadsNothing)
{
    MusicSystem system(48000);
    const SeekSong song{"ending IT with a loop", kIT, endingLoopIt()};
    const unsigned int pass = passFrames(system.impl(), song);
    ASSERT_GT(pass, 0u);
    OpenSong seek(system.impl(), song.describe(), song.aBytes, ZVON_MODE_LOOP_OFF);
    ASSERT_EQ(seek.result(), ZVON_OK);
    ZVON::ZVON_CODEC_DESCRIPTION_EX& d = seek.codec()->m_oDescription;
    ASSERT_EQ(d.setposition(&seek.codec()->m_oState, 0, pass * 3 + pass / 2, ZVON_TIMEUNIT_PCM), ZVON_OK);
    unsigned int got = 0;
    std::vector<int16_t> out(960 * 2);
    EXPECT_EQ(d.read(&seek.codec()->m_oState, out.data(), 960 * 4, &got), ZVON_ERR_FILE_END);
    EXPECT_EQ(got, 0u);
}

// A looping stream of a song that ends (each pass starts it again) learns its length at its first
// end. A seek past that end before the length is known lands at the song's place there and says
// so: the position is the one playing to the same frame gives (not the frame asked for), and from
// there both play on alike, going round at the same frame with the same length.
TEST(MusicSeekTest, ASeekPastALoopingSongsEndIsAtItsPlaceInTheSong)
{
    ItFile it;
    it.aSamples = {itTone(false, 32)};
    it.aPatterns[0].nRows = 16;
    for (int row = 0; row < 16; row += 4) {
        it.cell(0, row, 0) = itNote(48 + row / 4, 1);
    }
    const Bytes bytes = it.write();
    // The streams are fed by the system's update, each in turn, never by a thread of their own.
    MusicSystem system(48000, ZVON_INIT_STREAM_FROM_UPDATE);
    ZVON::Sound* played = nullptr;
    ZVON::Sound* sought = nullptr;
    ASSERT_NO_FATAL_FAILURE(zvontest::createFromMemory(system.operator->(), bytes,
                                                       ZVON_MODE_CREATE_STREAM | ZVON_MODE_LOOP_NORMAL, &played));
    ASSERT_NO_FATAL_FAILURE(zvontest::createFromMemory(system.operator->(), bytes,
                                                       ZVON_MODE_CREATE_STREAM | ZVON_MODE_LOOP_NORMAL, &sought));
    unsigned int block = 0;
    int blocks = 0;
    ASSERT_EQ(system->getDSPBufferSize(&block, &blocks), ZVON_OK);
    constexpr unsigned int kPass = 16 * 6 * 960 + 960;  // 16 rows at speed 6, and the tick that ends it
    ZVON::Channel* playing = nullptr;
    ASSERT_EQ(system->playSound(ZVON_CHANNEL_FREE, played, false, &playing), ZVON_OK);
    constexpr int kUpdates = 300;  // three passes and some
    for (int i = 0; i < kUpdates; ++i) {
        ASSERT_EQ(system->update(), ZVON_OK);
    }
    // Three passes and some played: the position is the place in the fourth.
    const unsigned int frame = kUpdates * block;
    unsigned int there = 0;
    ASSERT_EQ(playing->getPosition(&there, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(there, frame % kPass);
    ZVON::Channel* seeking = nullptr;
    ASSERT_EQ(system->playSound(ZVON_CHANNEL_FREE, sought, true, &seeking), ZVON_OK);
    ASSERT_EQ(seeking->setPosition(frame, ZVON_TIMEUNIT_PCM), ZVON_OK);
    unsigned int landed = 0;
    ASSERT_EQ(seeking->getPosition(&landed, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(landed, there);
    ASSERT_EQ(seeking->setPaused(false), ZVON_OK);
    for (int i = 0; i < 2 * kUpdates; ++i) {
        ASSERT_EQ(system->update(), ZVON_OK);
        ASSERT_EQ(playing->getPosition(&there, ZVON_TIMEUNIT_PCM), ZVON_OK);
        ASSERT_EQ(seeking->getPosition(&landed, ZVON_TIMEUNIT_PCM), ZVON_OK);
        ASSERT_EQ(landed, there) << "update " << i << " after the seek";
    }
    unsigned int playedLength = 0;
    unsigned int soughtLength = 0;
    ASSERT_EQ(played->getLength(&playedLength, ZVON_TIMEUNIT_PCM), ZVON_OK);
    ASSERT_EQ(sought->getLength(&soughtLength, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(playedLength, kPass);
    EXPECT_EQ(soughtLength, playedLength);
    played->release();
    sought->release();
}
