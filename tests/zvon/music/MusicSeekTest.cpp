// A PCM seek in a tracker song against playing the song from its start to the same frame (the
// slow reference: every frame read, the song set back to its start at its end as a looping
// stream does): the order, the row and the frames rendered next are the same, for every tracker
// song the tests have and songs made to differ between passes. RAVELMOOR_MUSIC_EXHAUSTIVE=1 seeks
// ten passes into the long songs too (and into the game-data songs, when fetched).
#include "ItTestSupport.h"

#include "music/CodecIT.h"
#include "music/CodecMOD.h"
#include "music/CodecS3M.h"
#include "music/CodecXM.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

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

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path checksumSong(const char* name)
{
    return std::filesystem::path(RAVELMOOR_SOURCE_DIR) / "tests/zvon/render_checksums" / name;
}

// Every tracker song the tests have: the render-checksum fixtures, songs made to differ between
// passes, one whose passes repeat exactly, one that ends; with RAVELMOOR_MUSIC_EXHAUSTIVE the
// game-data songs too where they were fetched (RAVELMOOR_MODULES, else build/modules).
std::vector<SeekSong> seekCorpus()
{
    std::vector<SeekSong> songs = {
        {"pattern loop", kMOD, patternLoopMod()},
        {"speed that stays", kMOD, speedThatStaysMod()},
        {"tempo in a self jump", kMOD, tempoInASelfJumpMod()},
        {"quiet starts", kMOD, quietStartsMod()},
        {"ending IT with a loop", kIT, endingLoopIt()},
        {"filters-nna.it", kIT, readFile(checksumSong("filters-nna.it"))},
        {"envelopes.xm", kXM, readFile(checksumSong("envelopes.xm"))},
        {"effects.s3m", kS3M, readFile(checksumSong("effects.s3m"))},
    };
    if (seekExhaustive()) {
        const char* folder = std::getenv("RAVELMOOR_MODULES");
        const std::filesystem::path root =
            folder ? folder : std::filesystem::path(RAVELMOOR_SOURCE_DIR) / "build/modules";
        const std::pair<const char*, Describe> real[] = {
            {"tecnoballz-data/usr/share/games/tecnoballz/musics/tecnoballz.mod", kMOD},
            {"tecnoballz-data/usr/share/games/tecnoballz/musics/area1-game.mod", kMOD},
            {"tecnoballz-data/usr/share/games/tecnoballz/musics/fridge-in-space_from_reg-zbb.mod", kMOD},
            {"pingus-data/usr/share/games/pingus/data/music/gd-giirm.s3m", kS3M},
            {"powermanga-data/usr/share/games/powermanga/sounds/music_menu.zik", kXM},
            {"powermanga-data/usr/share/games/powermanga/sounds/music_game.zik", kXM},
            {"powermanga-data/usr/share/games/powermanga/sounds/music_congratulations.zik", kXM},
            {"pingus-data/usr/share/games/pingus/data/music/pingus-1.it", kIT},
            {"pingus-data/usr/share/games/pingus/data/music/sorcerer.it", kIT},
            {"pingus-data/usr/share/games/pingus/data/music/goin_march.it", kIT},
            {"pingus-data/usr/share/games/pingus/data/music/gd-cancn.it", kIT},
        };
        for (const auto& [path, describe] : real) {
            if (std::filesystem::is_regular_file(root / path)) {
                songs.push_back({std::filesystem::path(path).filename().string(), describe, readFile(root / path)});
            }
        }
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

constexpr unsigned int kNextFrames = 3000;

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
    std::vector<double> passes = {0.37, 1.41, 2.73, 5.19, 9.62};
    if (longSong(pass, rate)) {
        passes = {0.37, 1.41};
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
// the first pass), the IT fixture two passes in, and a song that ends (which stopped there
// instead of going round).
TEST(MusicSeekTest, TheSeeksThatMissedLandWherePlayingLands)
{
    MusicSystem system(48000);
    const struct {
        SeekSong oSong;
        std::vector<unsigned int> aPositions;
    } cases[] = {
        {{"pattern loop", kMOD, patternLoopMod()}, {600000}},
        {{"speed that stays", kMOD, speedThatStaysMod()}, {600000, 2350000}},
        {{"tempo in a self jump", kMOD, tempoInASelfJumpMod()}, {1350000}},
        {{"filters-nna.it", kIT, readFile(checksumSong("filters-nna.it"))}, {3000000}},
        {{"ending IT with a loop", kIT, endingLoopIt()}, {350000, 2350000}},
    };
    for (const auto& c : cases) {
        expectSeeksLandWherePlayingLands(system.impl(), c.oSong, kSeekModes[0], c.aPositions);
    }
}

// Where the song's state comes back (a song of short notes at one speed), a far seek costs
// passes of the song, not the distance: a seek to near 2^32 frames runs a few passes of ticks
// (every tick to the target ran before, millions of them, while the mixer waited), and lands where
// playing lands on a frame a whole number of passes before.
TEST(MusicSeekTest, AFarSeekWhereThePassesRepeatCostsPassesNotTheDistance)
{
    MusicSystem system(48000);
    const SeekSong song{"quiet starts", kMOD, quietStartsMod()};
    constexpr unsigned int kPassFrames = 2 * 64 * 6 * 960;  // two orders of 64 rows at speed 6
    constexpr uint64_t kPassTicks = 2 * 64 * 6;
    for (const unsigned int target : {kPassFrames * 40 + 12345, 4294967280u - kNextFrames}) {
        SCOPED_TRACE(target);
        OpenSong seek(system.impl(), song.describe(), song.aBytes, ZVON_MODE_LOOP_NORMAL);
        ASSERT_EQ(seek.result(), ZVON_OK);
        const uint64_t before = seek.song()->m_nTicksRun;
        ASSERT_EQ(seek.codec()->m_oDescription.setposition(&seek.codec()->m_oState, 0, target, ZVON_TIMEUNIT_PCM),
                  ZVON_OK);
        EXPECT_LE(seek.song()->m_nTicksRun - before, 4 * kPassTicks);
        EXPECT_EQ(seek.song()->currentFrame(), target);
        const unsigned int near = target % kPassFrames + 3 * kPassFrames;
        OpenSong play(system.impl(), song.describe(), song.aBytes, ZVON_MODE_LOOP_NORMAL);
        readOn(play, near, true);
        expectSameLanding(landing(seek, true), landing(play, true), target);
    }
}

// Where it does not (a speed change that stays), the seek plays every tick to the target, as
// many as playing does.
TEST(MusicSeekTest, ASeekWhereThePassesDifferRunsEveryTick)
{
    MusicSystem system(48000);
    const SeekSong song{"speed that stays", kMOD, speedThatStaysMod()};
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
