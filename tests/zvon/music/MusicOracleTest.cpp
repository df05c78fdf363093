// The tracker players against libopenmpt's (openmpt123, and zvon_openmpt_render beside these
// tests, used only as the oracle): song length one tick longer than libopenmpt's duration (the
// ending tick, below) to the millisecond it prints, note onsets within 2 ms plus the
// drift of our whole-frame ticks (at most a frame a tick, at tempos that do not divide the rate;
// libopenmpt cuts its ticks to whole frames too, so the onsets in fact agree), and the rendered
// output as a mono sum with a normalised correlation of at least 0.99, under linear
// interpolation and no volume ramping. MOD and S3M fixtures are also compared one sounding
// column at a time. One test per fixture family; each skips when openmpt123 is not installed.
//
// Where the player's rules differ from libopenmpt's on purpose, the comparison allows for it:
// - the measured length counts every tick the player runs until it has finished, the tick on
//   which the repeated row is found included (it plays: the sounding notes go on through it),
//   where libopenmpt's duration ends before that tick; so ours is libopenmpt's plus that
//   "ending tick", and MOD songs here never stop by themselves, so only the measured length is
//   rendered (CodecMODTest.ASongPlaysOnPastItsEnd checks how a MOD plays on);
// - waveform 3 of the vibrato and tremolo draws from the engine's shared generator (a sine for
//   MOD's tremolo), where libopenmpt has a generator of its own: no fixture here uses it, and
//   CodecMODTest and CodecS3MTest check the draws seed by seed;
// - S3M effect memories come in the player's groups (D, K and L share one, E and F another,
//   every other effect keeps its own), where libopenmpt and xmp both share one memory among most
//   effects (an E02 then a D00 slides the volume down by 2 there, not here): no fixture here
//   leans on a memory across groups, and CodecS3MTest checks the groups;
// - an S3M pan-table nibble n gives the pan n x 16 (15: 240), where libopenmpt spreads the
//   nibbles over the whole range (n x 17): the pan-table comparison allows the difference; a
//   channel the table gives no pan sits at its side's edge (0 or 255) here, where libopenmpt
//   puts it at nibble 3 or 12, so the pan-table fixture gives every channel its pan;
// - MOD periods become frequencies through 14317056 / period (period 428 plays 8363 Hz), where
//   libopenmpt uses the PAL Amiga clock (8287 Hz): MOD renders are compared by their amplitude
//   envelopes (RMS over 2.5 ms), which the 0.9% pitch difference leaves alone;
// - a MOD tempo change (F with a parameter above 31) sets the length of the tick that carries it,
//   where libopenmpt starts the new tempo on the next tick: onsets after one may differ by the
//   difference of the two tick lengths.
// - XM: a B jump to an order past the song's end ends the song here (CodecXMTest checks it),
//   where libopenmpt plays on with the next order, so no fixture here jumps past the end;
// - XM: the pan envelope (centre 32) moves the pan towards a side by at most the room left on
//   the nearer side, as libopenmpt does; IT adds the envelope's level to the note's pan (the side
//   holds what passes it), so IT notes with a pan envelope are compared at the centre only,
//   where the two rules agree (CodecITTest checks ours). Our voices keep the power across the
//   pan and libopenmpt splits the amplitude, so the renders are compared as mono sums of notes
//   that do not move, and moving pans by where each player puts the note (PanEnvelopes...);
// - IT without linear slides: the pitch envelope moves the period by the difference of the
//   note's period and that of the note it names, interpolated in periods between nodes, where
//   libopenmpt bends by a pitch factor: only the linear-slide fixture carries a pitch envelope.
//   A filter's resonance goes to the low-pass unit as stored, which rings less than
//   libopenmpt's filter at the same byte, so no fixture here carries a filter. CodecITTest
//   checks these formulas and the filter's cutoff;
// - IT: the sample's own auto-vibrato follows our rule, which neither libopenmpt nor xmp share
//   (they disagree with each other in direction and depth), so no fixture here carries one;
//   CodecITTest checks the rule.
#include "ItTestSupport.h"
#include "MidiTestSupport.h"
#include "RealSongsSupport.h"

#include "music/CodecIT.h"
#include "music/CodecMOD.h"
#include "music/CodecS3M.h"
#include "music/CodecXM.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace musictest;

namespace {

constexpr int kOracleRate = 48000;

bool haveOpenmpt()
{
    return std::system("command -v openmpt123 >/dev/null 2>&1") == 0;
}

// Every case here needs the reference player: without it the case skips.
class MusicOracleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveOpenmpt()) {
            GTEST_SKIP() << "openmpt123 is not installed";
        }
    }
};

std::string writeTemp(const Bytes& bytes, const char* extension)
{
    static int counter = 0;
    const std::string path = "/tmp/ravelmoor_music_" + std::to_string(getpid()) + "_" + std::to_string(counter++) +
                             extension;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
}

// "Duration...: 00:05.759" in seconds; negative when absent. That of the song from its first
// order, as our players play it: a file whose orders hold several songs (libopenmpt's subsongs)
// is one song from its start to where it comes round, where openmpt123 otherwise sums them all.
double openmptSeconds(const std::string& path)
{
    const std::string info = capture("openmpt123 --info --subsong 0 '" + path + "' 2>/dev/null");
    const size_t at = info.find("Duration...: ");
    if (at == std::string::npos) {
        return -1.0;
    }
    int minutes = 0;
    double seconds = 0.0;
    if (std::sscanf(info.c_str() + at + 13, "%d:%lf", &minutes, &seconds) != 2) {
        return -1.0;
    }
    return minutes * 60.0 + seconds;
}



double correlation(const std::vector<double>& a, const std::vector<double>& b, size_t n)
{
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (size_t i = 0; i < n; ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// RMS over windows of `window` frames.
std::vector<double> windowLevels(const std::vector<double>& x, size_t n, size_t window)
{
    std::vector<double> out;
    for (size_t at = 0; at + window <= n; at += window) {
        double sum = 0.0;
        for (size_t i = at; i < at + window; ++i) {
            sum += x[i] * x[i];
        }
        out.push_back(std::sqrt(sum / double(window)));
    }
    return out;
}

struct Allowance {
    bool bColumns = false;       // also compare one sounding column at a time
    bool bEnvelopeOnly = false;  // compare amplitude envelopes, not waveforms
    size_t nTempoFrom = SIZE_MAX; // onsets from this frame on ...
    double fTempoShift = 0.0;     // ... may differ by this many frames more
};

// The drift of whole-frame ticks: a tick lasts rate x 5 / (2 x BPM) frames, cut to a whole
// frame, so at a tempo that does not divide the rate each tick ends up to one frame early. For
// each tick of the song (run silently on a song of its own), the frame it starts at and the
// frames lost by the ticks before it.
class TickDrift {
public:
    TickDrift(ZVON::SystemI* system, const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes)
    {
        OpenSong timing(system, description, bytes, ZVON_MODE_ACCURATE_TIME);
        ZVON::MusicSong* song = timing.song();
        if (!song) {
            return;
        }
        song->play(false);
        double lost = 0.0;
        for (int guard = 0; guard < 1000000 && !song->m_bFinished; ++guard) {
            m_aTicks.push_back({song->m_nPCMPosition, lost});
            EXPECT_EQ(song->update(false), ZVON_OK);
            // The tick's length is set by the tempo its row left (a tempo change takes effect
            // on the tick that carries it).
            lost += double(kOracleRate) * 5.0 / (2.0 * song->m_nBPM) - song->m_nSamplesPerTick;
        }
    }
    // Frames lost before the tick that holds frame `at`; at most one a tick.
    double at(size_t frame) const
    {
        double lost = 0.0;
        for (const auto& [start, before] : m_aTicks) {
            if (start > frame) {
                break;
            }
            lost = before;
        }
        return lost;
    }
    double total() const { return m_aTicks.empty() ? 0.0 : m_aTicks.back().second; }
    size_t ticks() const { return m_aTicks.size(); }

private:
    std::vector<std::pair<unsigned int, double>> m_aTicks;
};

// A mono render, ours or the reference's, checked against the other: the normalised correlation
// of the waveforms (or of their amplitude envelopes) at least 0.99, and every note onset within
// 2 ms plus the drift of our whole-frame ticks up to it.
void compareRenders(const std::vector<double>& ours, const std::vector<double>& theirs, const Allowance& allowance,
                    const TickDrift& drift)
{
    ASSERT_GT(theirs.size(), size_t(kOracleRate) / 10);
    std::vector<double> theirsAligned = theirs;
    if (allowance.nTempoFrom < theirs.size()) {
        // Past the tempo change libopenmpt runs later by the shift: line the two up again.
        const size_t shift = size_t(allowance.fTempoShift);
        for (size_t i = allowance.nTempoFrom; i < theirs.size(); ++i) {
            theirsAligned[i] = i + shift < theirs.size() ? theirs[i + shift] : 0.0;
        }
    }
    const size_t n = std::min(ours.size(), theirs.size());
    if (allowance.bEnvelopeOnly) {
        const auto a = windowLevels(ours, n, 120);
        const auto b = windowLevels(theirsAligned, n, 120);
        EXPECT_GE(correlation(a, b, a.size()), 0.99);
    } else {
        EXPECT_GE(correlation(ours, theirsAligned, n), 0.99);
    }

    std::vector<double> ourHead(ours.begin(), ours.begin() + long(n));
    std::vector<double> theirHead(theirs.begin(), theirs.begin() + long(n));
    double ourPeak = 0.0;
    double theirPeak = 0.0;
    for (size_t i = 0; i < n; ++i) {
        ourPeak = std::max(ourPeak, std::fabs(ourHead[i]));
        theirPeak = std::max(theirPeak, std::fabs(theirHead[i]));
    }
    const auto a = miditest::onsets(ourHead, ourPeak * 0.05, 480);
    const auto b = miditest::onsets(theirHead, theirPeak * 0.05, 480);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const double shift = a[i] >= allowance.nTempoFrom ? allowance.fTempoShift : 0.0;
        EXPECT_NEAR(double(a[i]), double(b[i]), 0.002 * kOracleRate + shift + drift.at(a[i])) << "onset " << i;
    }
}

std::vector<double> monoSum(const std::vector<int16_t>& stereo, size_t frames)
{
    std::vector<double> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        out[i] = double(stereo[i * 2]) + double(stereo[i * 2 + 1]);
    }
    return out;
}

std::vector<double> pcmValues(const std::string& raw)
{
    std::vector<double> out(raw.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        int16_t v = 0;
        std::memcpy(&v, raw.data() + i * 2, 2);
        out[i] = v;
    }
    return out;
}

std::vector<double> openmptMono(const std::string& path)
{
    return pcmValues(capture("openmpt123 --quiet --batch --stdout --no-float --channels 1 --samplerate 48000 "
                             "--filter 2 --ramping 0 --dither 0 --ctl render.resampler.emulate_amiga=0 '" + path +
                             "' 2>/dev/null"));
}

// The small reference program beside these tests (built when libopenmpt-dev is installed).
std::string columnOracle()
{
    return std::string(RAVELMOOR_BINARY_DIR) + "/tests/zvon_openmpt_render";
}

// libopenmpt's mono render with every pattern channel but `column` at volume 0.
std::vector<double> openmptColumn(const std::string& path, int column)
{
    return pcmValues(capture(columnOracle() + " '" + path + "' " + std::to_string(kOracleRate) + " 1 " +
                             std::to_string(column) + " 2>/dev/null"));
}

// A song's length as its accurate open measures it, in frames at the system's rate, and the last
// tick it counts: the tick on which the repeated row is found. The length is every tick the
// player runs from its start until it has finished, that one included.
struct SongLength {
    unsigned int nFrames = 0;
    unsigned int nEndingTick = 0;
};

SongLength measuredLength(ZVON::SystemI* system, const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes)
{
    OpenSong measured(system, description, bytes, ZVON_MODE_ACCURATE_TIME);
    EXPECT_EQ(measured.result(), ZVON_OK);
    if (measured.result() != ZVON_OK) {
        return {};
    }
    ZVON::MusicSong& s = *measured.song();
    s.play(false);
    SongLength length;
    uint64_t frames = 0;
    while (!s.m_bFinished && frames < measured.format().lengthpcm) {
        EXPECT_EQ(s.update(false), ZVON_OK);
        length.nEndingTick = unsigned(s.m_nSamplesPerTick);
        frames += length.nEndingTick;
    }
    EXPECT_EQ(frames, measured.format().lengthpcm);
    length.nFrames = unsigned(frames);
    return length;
}

void compareWithOpenmpt(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes, const char* extension,
                        const Allowance& allowance = Allowance())
{
    MusicSystem system(kOracleRate);
    OpenSong song(system.impl(), description, bytes, ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(song.result(), ZVON_OK);
    const unsigned int length = song.format().lengthpcm;
    const SongLength measured = measuredLength(system.impl(), description, bytes);
    EXPECT_EQ(measured.nFrames, length);
    const std::string path = writeTemp(bytes, extension);
    struct RemoveOnExit {
        std::string sPath;
        ~RemoveOnExit() { std::remove(sPath.c_str()); }
    } const removeOnExit{path};
    const double seconds = openmptSeconds(path);
    ASSERT_GT(seconds, 0.0);
    // Libopenmpt's duration and the ending tick, to the millisecond it prints.
    EXPECT_NEAR(double(length - measured.nEndingTick) / kOracleRate, seconds, 0.0015);
    const TickDrift drift(system.impl(), description, bytes);
    ASSERT_GT(drift.ticks(), 0u);

    {
        SCOPED_TRACE("all columns");
        compareRenders(monoSum(song.render(length), length), openmptMono(path), allowance, drift);
    }
    if (!allowance.bColumns) {
        return;
    }
    if (access(columnOracle().c_str(), X_OK) != 0) {
        GTEST_SKIP() << columnOracle() << " is not built (libopenmpt-dev)";
    }
    // One sounding column at a time: every other column's music-channel volume at 0 here, every
    // other pattern channel's volume at 0 there (muting would also drop its effects).
    const int columns = song.song()->m_nNumChannels;
    for (int column = 0; column < columns; ++column) {
        SCOPED_TRACE("column " + std::to_string(column));
        const std::vector<double> theirs = openmptColumn(path, column);
        ASSERT_FALSE(theirs.empty());
        OpenSong alone(system.impl(), description, bytes, ZVON_MODE_ACCURATE_TIME);
        ASSERT_EQ(alone.result(), ZVON_OK);
        for (int other = 0; other < columns; ++other) {
            ASSERT_EQ(alone.song()->setMusicChannelVolumeInternal(other, other == column ? 1.0f : 0.0f), ZVON_OK);
        }
        const std::vector<double> ours = monoSum(alone.render(length), length);
        const auto loudest = [](const std::vector<double>& x) {
            double peak = 0.0;
            for (double v : x) {
                peak = std::max(peak, std::fabs(v));
            }
            return peak;
        };
        if (loudest(ours) < 1.0 && loudest(theirs) < 1.0) {
            continue;  // a column that never sounds, in both
        }
        compareRenders(ours, theirs, allowance, drift);
    }
}

void compareWithOpenmpt(const XmFile& xm)
{
    compareWithOpenmpt(ZVON::CodecXM::getDescriptionEx(), xm.write(), ".xm");
}

void compareWithOpenmpt(const ItFile& it)
{
    compareWithOpenmpt(ZVON::CodecIT::getDescriptionEx(), it.write(), ".it");
}

// The folder of the engine's command-line tools.
std::string toolsDir()
{
    return std::string(RAVELMOOR_BINARY_DIR) + "/tools/";
}

// The length `zvon-info --accurate` gives the song at `path` (of the codec `description`), in ms,
// checked against openmpt123's duration: one ending tick longer (at zvon-info's rate, 24 kHz),
// to the millisecond each prints.
void expectInfoLengthAsOpenmpt(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const std::string& path, double* ms)
{
    const double seconds = openmptSeconds(path);
    const std::string info = capture(toolsDir() + "zvon-info --accurate '" + path + "'");
    const size_t at = info.find("length_ms: ");
    ASSERT_NE(at, std::string::npos) << info;
    *ms = std::atof(info.c_str() + at + 11);
    constexpr int kInfoRate = 24000;
    MusicSystem system(kInfoRate);
    const SongLength measured = measuredLength(system.impl(), description, readSongFile(path));
    EXPECT_NEAR(*ms / 1000.0 - double(measured.nEndingTick) / kInfoRate, seconds, 0.002);
}

// The seconds a WAV written by the render tool holds, at its default rate (24 kHz, 16-bit stereo).
double renderedSeconds(const std::string& wav)
{
    std::ifstream in(wav, std::ios::binary | std::ios::ate);
    return double(size_t(in.tellg()) - 44) / 4.0 / 24000.0;
}

// `zvon-render --accurate` of the song at `path` into `wav`.
void renderAccurate(const std::string& path, const std::string& wav)
{
    const std::string command = toolsDir() + "zvon-render --accurate -o '" + wav + "' '" + path + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// At libopenmpt's full stereo separation unless another percentage is given.
std::vector<int16_t> openmptStereo(const std::string& path, int separation = 100)
{
    const std::string raw = capture("openmpt123 --quiet --batch --stdout --no-float --channels 2 --samplerate 48000 "
                                    "--filter 2 --ramping 0 --dither 0 --stereo " + std::to_string(separation) + " '" +
                                    path + "' 2>/dev/null");
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

// Where a note sits between the speakers, window by window (20 ms): 0 left .. 1 right. The two
// players share no pan law (ours keeps the power, libopenmpt splits the amplitude), so each
// side's position comes from its own law: ours R^2 / (L^2 + R^2), libopenmpt's R / (L + R).
// Windows where either is near silence are left out. libopenmpt renders at the separation given
// (a percentage): the player's own for the format.
void comparePansWithOpenmpt(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes,
                            const char* extension, double tolerance, int separation = 100)
{
    MusicSystem system(kOracleRate);
    OpenSong song(system.impl(), description, bytes, ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(song.result(), ZVON_OK);
    const std::vector<int16_t> ours = song.render(song.format().lengthpcm);
    const std::string path = writeTemp(bytes, extension);
    const std::vector<int16_t> theirs = openmptStereo(path, separation);
    std::remove(path.c_str());
    const size_t frames = std::min(ours.size(), theirs.size()) / 2;
    ASSERT_GT(frames, size_t(kOracleRate) / 10);
    constexpr size_t kWindow = 960;
    size_t compared = 0;
    for (size_t at = 0; at + kWindow <= frames; at += kWindow) {
        const double ourLeft = rms(ours, at, at + kWindow, 0);
        const double ourRight = rms(ours, at, at + kWindow, 1);
        const double theirLeft = rms(theirs, at, at + kWindow, 0);
        const double theirRight = rms(theirs, at, at + kWindow, 1);
        if (ourLeft + ourRight < 300.0 || theirLeft + theirRight < 300.0) {
            continue;
        }
        const double ourPan = ourRight * ourRight / (ourLeft * ourLeft + ourRight * ourRight);
        const double theirPan = theirRight / (theirLeft + theirRight);
        EXPECT_NEAR(ourPan, theirPan, tolerance) << "at " << double(at) / kOracleRate << " s";
        ++compared;
    }
    EXPECT_GT(compared, frames / kWindow / 2);
}

// A non-looping tone of about 0.2 s at 8363 Hz: notes sound one at a time.
ModSample shortTone()
{
    ModSample s;
    s.aData = sineData(1600, 32, 100);
    s.nVolume = 64;
    return s;
}

S3mSample shortS3mTone()
{
    S3mSample s;
    s.aData = unsignedSine(32, 50);
    s.nVolume = 64;
    return s;
}

} // namespace

TEST_F(MusicOracleTest, ModTimingEffectsMatchLibopenmpt)
{
    ModFile mod;
    mod.aSamples.push_back(shortTone());
    mod.aOrders = {0, 1, 2};
    // Order 0: notes every 16 rows, a speed change and a tempo change, then a break.
    mod.cell(0, 0, 0) = {428, 1, 0, 0};
    mod.cell(0, 16, 1) = {214, 1, 15, 3};
    mod.cell(0, 32, 2) = {320, 1, 15, 150};
    mod.cell(0, 48, 3) = {428, 1, 13, 0x04};
    // Order 1: from row 4, a pattern loop played twice more, a pattern delay, a note delay.
    mod.cell(1, 4, 0) = {254, 1, 14, 0x60};
    mod.cell(1, 20, 0) = {0, 0, 14, 0x62};
    mod.cell(1, 24, 1) = {285, 1, 14, 0xE3};
    mod.cell(1, 40, 2) = {428, 1, 14, 0xD3};
    mod.cell(1, 56, 3) = {0, 0, 11, 2};
    // Order 2: a slide and an arpeggio, then the song ends.
    mod.cell(2, 0, 0) = {428, 1, 0, 0x47};
    mod.cell(2, 16, 1) = {428, 1, 1, 0x02};
    Allowance allowance;
    allowance.bColumns = true;
    allowance.bEnvelopeOnly = true;
    allowance.nTempoFrom = (16 * 6 + 16 * 3) * 960;  // the tempo change on row 32
    allowance.fTempoShift = 960 - 800;
    compareWithOpenmpt(ZVON::CodecMOD::getDescriptionEx(), mod.write(), ".mod", allowance);
}

TEST_F(MusicOracleTest, ModVolumeAndPitchEffectsMatchLibopenmpt)
{
    ModFile mod;
    mod.aSamples.push_back(shortTone());
    mod.cell(0, 0, 0) = {428, 1, 12, 0x20};
    mod.cell(0, 16, 1) = {428, 1, 10, 0x04};
    mod.cell(0, 32, 2) = {428, 1, 4, 0x46};
    mod.cell(0, 48, 3) = {428, 1, 14, 0xA8};
    Allowance allowance;
    allowance.bColumns = true;
    allowance.bEnvelopeOnly = true;
    compareWithOpenmpt(ZVON::CodecMOD::getDescriptionEx(), mod.write(), ".mod", allowance);
}

TEST_F(MusicOracleTest, S3mTimingAndEffectsMatchLibopenmpt)
{
    S3mFile s3m;
    s3m.aSamples.push_back(shortS3mTone());
    s3m.aOrders = {0, 254, 1};
    s3m.aPatterns.resize(2);
    auto note = [](int n, int effect, int param) {
        S3mCell c;
        c.nNote = n;
        c.nInstrument = 1;
        c.nEffect = effect;
        c.nParam = param;
        return c;
    };
    s3m.put(0, 0, 0, note(0x40, -1, 0));
    s3m.put(0, 16, 1, note(0x50, 1, 3));        // A03
    s3m.put(0, 32, 2, note(0x47, 20, 150));     // T96
    s3m.put(0, 48, 3, note(0x40, 3, 0x04));     // C04
    s3m.put(1, 4, 0, note(0x44, 19, 0xB0));     // SB0
    s3m.put(1, 20, 0, note(-1, 19, 0xB2));      // SB2
    s3m.put(1, 24, 1, note(0x45, 19, 0xE3));    // SE3
    s3m.put(1, 40, 2, note(0x40, 19, 0xD3));    // SD3
    s3m.put(1, 48, 3, note(0x40, 4, 0x02));     // D02
    s3m.put(1, 56, 0, note(0x40, 10, 0x47));    // J47
    Allowance allowance;
    allowance.bColumns = true;
    compareWithOpenmpt(ZVON::CodecS3M::getDescriptionEx(), s3m.write(), ".s3m", allowance);
}

// At 177 BPM a tick lasts 48000 x 5 / 354 = 677.97 frames and at 211 BPM 568.72: cut to whole
// frames, every tick here ends up to a frame early, some 4 ms over these songs, more than the
// 2 ms the onsets are held to. The onsets may differ by that drift besides.
TEST_F(MusicOracleTest, TemposThatDoNotDivideTheRateMatchLibopenmpt)
{
    constexpr int kFastTempo = 177;
    constexpr int kFasterTempo = 211;
    MusicSystem system(kOracleRate);
    {
        SCOPED_TRACE("MOD");
        ModFile mod;
        mod.aSamples.push_back(shortTone());
        // Row 0 sets speed 3 and the tempo; notes every 6 rows from row 1 on, column by column,
        // each ending before the next starts. One pitch: the envelopes compared (the players
        // differ in pitch by 0.9%) ripple alike only for the same tone.
        mod.cell(0, 0, 0) = {0, 0, 15, 3};
        mod.cell(0, 0, 1) = {0, 0, 15, kFastTempo};
        for (int row = 1, i = 0; row < 64; row += 6, ++i) {
            mod.cell(0, row, i % 4) = {428, 1, 0, 0};
        }
        const Bytes bytes = mod.write();
        EXPECT_GT(TickDrift(system.impl(), ZVON::CodecMOD::getDescriptionEx(), bytes).total(), 0.002 * kOracleRate);
        Allowance allowance;
        allowance.bColumns = true;
        allowance.bEnvelopeOnly = true;
        // The tempo takes effect on row 0's first tick here, on its second in libopenmpt.
        const int ourTick = kOracleRate * 5 / (2 * kFastTempo);
        allowance.nTempoFrom = size_t(ourTick);
        allowance.fTempoShift = 960 - ourTick;
        compareWithOpenmpt(ZVON::CodecMOD::getDescriptionEx(), bytes, ".mod", allowance);
    }
    {
        SCOPED_TRACE("S3M");
        S3mFile s3m;
        s3m.aSamples.push_back(shortS3mTone());
        s3m.nSpeed = 3;
        s3m.nTempo = kFastTempo;
        const int notes[4] = {0x40, 0x44, 0x47, 0x50};
        for (int row = 0; row < 64; row += 4) {
            S3mCell c;
            c.nNote = notes[(row / 4) % 4];
            c.nInstrument = 1;
            if (row == 32) {
                c.nEffect = 20;  // T: the faster tempo from here
                c.nParam = kFasterTempo;
            }
            s3m.put(0, row, (row / 4) % 4, c);
        }
        const Bytes bytes = s3m.write();
        EXPECT_GT(TickDrift(system.impl(), ZVON::CodecS3M::getDescriptionEx(), bytes).total(), 0.002 * kOracleRate);
        Allowance allowance;
        allowance.bColumns = true;
        compareWithOpenmpt(ZVON::CodecS3M::getDescriptionEx(), bytes, ".s3m", allowance);
    }
}

TEST_F(MusicOracleTest, ZvonInfoAndRenderGiveTheLengthLibopenmptGives)
{
    S3mFile s3m;
    s3m.aSamples.push_back(shortS3mTone());
    S3mCell c;
    c.nNote = 0x40;
    c.nInstrument = 1;
    s3m.put(0, 0, 0, c);
    c.nEffect = 3;  // C20: break to row 20 of the next order
    c.nParam = 0x20;
    s3m.put(0, 30, 1, c);
    s3m.aOrders = {0, 0};
    const std::string path = writeTemp(s3m.write(), ".s3m");
    double ms = 0.0;
    ASSERT_NO_FATAL_FAILURE(expectInfoLengthAsOpenmpt(ZVON::CodecS3M::getDescriptionEx(), path, &ms));
    EXPECT_NE(capture(toolsDir() + "zvon-info '" + path + "'").find("length_ms: unknown"), std::string::npos);
    const std::string wav = path + ".wav";
    ASSERT_NO_FATAL_FAILURE(renderAccurate(path, wav));
    EXPECT_NEAR(renderedSeconds(wav), ms / 1000.0, 0.05);
    std::remove(path.c_str());
    std::remove(wav.c_str());
}

namespace {

XmCell xmNote(int note, int volume = 0, int effect = 0, int param = 0)
{
    return {note, 1, volume, effect, param};
}

// An XM of one tone instrument that does not loop.
XmFile xmSong()
{
    XmFile xm;
    xm.aInstruments.push_back(toneInstrument(false));
    return xm;
}

} // namespace

TEST_F(MusicOracleTest, XmTimingEffectsMatchLibopenmpt)
{
    for (const int flags : {1, 0}) {
        XmFile xm = xmSong();
        xm.nFlags = flags;
        xm.aOrders = {0, 1, 2};
        xm.aPatterns.resize(3);
        xm.aPatterns[1].nRows = 48;
        xm.cell(0, 0, 0) = xmNote(49);
        xm.cell(0, 16, 1) = xmNote(61, 0, 0x0F, 3);
        xm.cell(0, 32, 2) = xmNote(56, 0, 0x0F, 150);
        xm.cell(0, 48, 3) = xmNote(49, 0, 0x0D, 0x04);
        xm.cell(1, 4, 0) = xmNote(53, 0, 0x0E, 0x60);
        xm.cell(1, 12, 0) = {0, 0, 0, 0x0E, 0x62};
        xm.cell(1, 20, 1) = xmNote(54, 0, 0x0E, 0xE3);
        xm.cell(1, 30, 2) = xmNote(49, 0, 0x0E, 0xD3);
        xm.cell(1, 40, 3) = xmNote(49, 0x20, 0, 0);
        xm.cell(2, 0, 0) = xmNote(49, 0, 0, 0x47);
        xm.cell(2, 16, 1) = xmNote(49, 0, 0x01, 0x04);
        xm.cell(2, 32, 2) = xmNote(49, 0, 0x0B, 0x05);
        compareWithOpenmpt(xm);
    }
}

TEST_F(MusicOracleTest, XmEnvelopesKeyOffAndFadeOutMatchLibopenmpt)
{
    XmFile xm;
    XmInstrument ins = toneInstrument(true);
    ins.oVolume.aPoints = {{0, 0}, {6, 64}, {12, 40}, {40, 0}};
    ins.oVolume.nType = 1 | 2;
    ins.oVolume.nSustain = 2;
    ins.nFadeOut = 600;
    xm.aInstruments.push_back(ins);
    XmInstrument plain = toneInstrument(true);
    plain.nFadeOut = 2000;
    plain.oVolume.aPoints = {{0, 64}, {2, 64}};
    plain.oVolume.nType = 1 | 2;
    plain.oVolume.nSustain = 1;
    xm.aInstruments.push_back(plain);
    xm.cell(0, 0, 0) = xmNote(49);
    xm.cell(0, 8, 0) = {97, 0, 0, 0, 0};
    xm.cell(0, 24, 1) = {49, 2, 0, 0, 0};
    xm.cell(0, 30, 1) = {0, 0, 0, 0x14, 0};
    xm.cell(0, 44, 2) = {61, 1, 0x28, 0, 0};
    xm.cell(0, 50, 2) = {0, 0, 0, 0x15, 20};
    xm.cell(0, 56, 2) = {97, 0, 0, 0, 0};
    compareWithOpenmpt(xm);
}

TEST_F(MusicOracleTest, XmVolumeColumnAndSlidesMatchLibopenmpt)
{
    XmFile xm = xmSong();
    xm.cell(0, 0, 0) = xmNote(49, 0x40, 0x0A, 0x02);
    xm.cell(0, 8, 1) = xmNote(49, 0x50, 0x04, 0x48);
    xm.cell(0, 16, 2) = xmNote(49, 0x30, 0x07, 0x48);
    xm.cell(0, 24, 3) = xmNote(49, 0x10 + 48, 0x00, 0x00);
    xm.cell(0, 25, 3) = {0, 0, 0x74, 0, 0};
    xm.cell(0, 32, 0) = xmNote(37);
    xm.cell(0, 33, 0) = {49, 0, 0, 0x03, 0x10};
    xm.cell(0, 40, 1) = xmNote(49, 0, 0x10, 0x20);
    xm.cell(0, 48, 2) = xmNote(49, 0, 0x10, 0x40);
    xm.cell(0, 56, 3) = xmNote(49, 0, 0x0C, 0x30);
    xm.cell(0, 57, 3) = {0, 0, 0, 0x0E, 0xC2};
    compareWithOpenmpt(xm);
}

TEST_F(MusicOracleTest, XmAutoVibratoMatchesLibopenmpt)
{
    XmFile xm;
    for (int type = 0; type < 4; ++type) {
        XmInstrument ins = toneInstrument(true);
        ins.nVibratoType = type;
        ins.nVibratoDepth = 12;
        ins.nVibratoRate = 16;
        ins.nVibratoSweep = type == 0 ? 20 : 0;
        xm.aInstruments.push_back(ins);
    }
    for (int i = 0; i < 4; ++i) {
        xm.cell(0, 16 * i, 0) = {49 + 2 * i, i + 1, 0, 0, 0};
    }
    compareWithOpenmpt(xm);
}

TEST_F(MusicOracleTest, XmStereoSamplesMatchLibopenmpt)
{
    XmFile xm;
    for (const bool sixteen : {false, true}) {
        XmInstrument ins;
        XmSample s;
        s.bStereo = true;
        s.bSixteen = sixteen;
        const int amplitude = sixteen ? 20000 : 100;
        s.aValues = sineValues(32, 40, amplitude);                   // left: one tone
        const std::vector<int> right = sineValues(20, 64, amplitude / 2);  // right: another
        s.aValues.insert(s.aValues.end(), right.begin(), right.end());
        s.nLoopType = 1;
        s.nLoopStart = 0;
        s.nLoopLength = 640;
        ins.aSamples.push_back(s);
        xm.aInstruments.push_back(ins);
    }
    xm.cell(0, 0, 0) = xmNote(49);
    xm.cell(0, 16, 0) = {97, 0, 0, 0, 0};
    xm.cell(0, 24, 1) = {56, 2, 0, 0, 0};
    xm.cell(0, 40, 1) = {97, 0, 0, 0, 0};
    compareWithOpenmpt(xm);
}

namespace {

// A song whose sample claims a length its file does not hold: zvon-info tells the honest file's
// length of it, and the player library takes it; where the bytes the file holds are the honest
// sample's (`same`), it plays as the library plays it and renders as the honest file does.
void playsAsTheHonestFile(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const char* extension, const Bytes& honest,
                          const Bytes& claimed, bool same)
{
    const std::string honestPath = writeTemp(honest, extension);
    const std::string lying = writeTemp(claimed, extension);
    if (same) {
        compareWithOpenmpt(description, claimed, extension);
    } else {
        ASSERT_GT(openmptSeconds(lying), 0.0);
    }
    EXPECT_EQ(capture(toolsDir() + "zvon-info --accurate '" + lying + "' | grep length"),
              capture(toolsDir() + "zvon-info --accurate '" + honestPath + "' | grep length"));
    renderAccurate(lying, lying + ".wav");
    renderAccurate(honestPath, honestPath + ".wav");
    if (same) {
        EXPECT_EQ(readSongFile(lying + ".wav"), readSongFile(honestPath + ".wav"));
    }
    for (const std::string& path : {honestPath, lying, honestPath + ".wav", lying + ".wav"}) {
        std::remove(path.c_str());
    }
}

} // namespace

// A sample whose header claims 0x7FFFFFF0 bytes, in a file of a few kilobytes, plays what the
// file holds of it, as libopenmpt plays it (8 and 16-bit, mono and stereo: the claim splits a
// stereo sample's halves, so the bytes there are all left), opened, measured and rendered by the
// tools as the same module whose length is the bytes it stores. Its memory was sized by the
// claim: "out of memory (44)".
TEST_F(MusicOracleTest, AnXmSampleLongerThanItsFilePlaysWhatTheFileHolds)
{
    for (const bool stereo : {false, true}) {
        for (const bool sixteen : {false, true}) {
            SCOPED_TRACE(std::string(stereo ? "stereo " : "mono ") + (sixteen ? "16-bit" : "8-bit"));
            XmFile xm = xmSong();
            XmSample& s = xm.aInstruments[0].aSamples[0];
            s.bSixteen = sixteen;
            s.bStereo = stereo;
            s.aValues = sineValues(32, 40, sixteen ? 20000 : 100);
            xm.cell(0, 0, 0) = xmNote(49);
            xm.aPatterns[0].nRows = 16;
            const Bytes honest = xm.write();
            s.nLengthClaim = 0x7FFFFFF0;
            const Bytes claimed = xm.write();
            ASSERT_LT(claimed.size(), 4096u);
            playsAsTheHonestFile(ZVON::CodecXM::getDescriptionEx(), ".xm", honest, claimed, !stereo);
        }
    }
}

TEST_F(MusicOracleTest, ZvonInfoMeasuresAnXmAsLibopenmptDoes)
{
    XmFile xm = xmSong();
    xm.cell(0, 0, 0) = xmNote(49);
    xm.cell(0, 20, 1) = xmNote(49, 0, 0x0F, 0x03);
    xm.cell(0, 40, 2) = xmNote(49, 0, 0x0D, 0x10);  // D10: order 1 starts on row 10
    xm.aOrders = {0, 0};
    const std::string path = writeTemp(xm.write(), ".xm");
    double ms = 0.0;
    ASSERT_NO_FATAL_FAILURE(expectInfoLengthAsOpenmpt(ZVON::CodecXM::getDescriptionEx(), path, &ms));
    std::remove(path.c_str());
}

namespace {

// An IT of one tone sample, played through an instrument (or the sample alone without).
ItFile itSong(bool instruments, bool loop = false)
{
    ItFile it;
    it.aSamples.push_back(itTone(loop));
    if (instruments) {
        it.aInstruments.emplace_back(1);
    }
    return it;
}

} // namespace

// An IT sample whose header claims far more frames than the file holds after its data's place
// plays what the file holds, as the honest file does: the claim sizes nothing (it was read as
// the sample's length and its frames allocated).
TEST_F(MusicOracleTest, AnItSampleLongerThanItsFilePlaysWhatTheFileHolds)
{
    for (const bool stereo : {false, true}) {
        for (const bool sixteen : {false, true}) {
            SCOPED_TRACE(std::string(stereo ? "stereo " : "mono ") + (sixteen ? "16-bit" : "8-bit"));
            ItFile it = itSong(false);
            ItSample& s = it.aSamples[0];
            s.bSixteen = sixteen;
            s.bStereo = stereo;
            s.aValues = sineValues(32, 40, sixteen ? 20000 : 100);
            if (stereo) {
                const std::vector<int> left = s.aValues;
                s.aValues.insert(s.aValues.end(), left.begin(), left.end());
            }
            it.cell(0, 0, 0) = itNote(60);
            it.aPatterns[0].nRows = 16;
            const Bytes honest = it.write();
            s.nLengthClaim = 0x7FFFFFF0;
            const Bytes claimed = it.write();
            ASSERT_LT(claimed.size(), 8192u);
            playsAsTheHonestFile(ZVON::CodecIT::getDescriptionEx(), ".it", honest, claimed, true);
        }
    }
}

TEST_F(MusicOracleTest, ItTimingAndRowEffectsMatchLibopenmpt)
{
    for (const bool instruments : {false, true}) {
        ItFile it = itSong(instruments);
        it.aOrders = {0, 1, 254, 2, 255};
        it.aPatterns.resize(3);
        it.aPatterns[1].nRows = 48;
        it.cell(0, 0, 0) = itNote(60);
        it.cell(0, 16, 1) = itNote(72, 1, -1, 1, 3);      // A03
        it.cell(0, 32, 2) = itNote(67, 1, -1, 20, 150);   // T96
        it.cell(0, 48, 3) = itNote(60, 1, -1, 3, 4);      // C04
        it.cell(1, 4, 0) = itNote(64, 1, -1, 19, 0xB0);   // SB0
        it.cell(1, 12, 0) = {-1, 0, -1, 19, 0xB2};        // SB2
        it.cell(1, 20, 1) = itNote(65, 1, -1, 19, 0xE3);  // SE3
        it.cell(1, 30, 2) = itNote(60, 1, -1, 19, 0xD3);  // SD3
        it.cell(1, 40, 3) = itNote(60, 1, 32);
        it.cell(2, 0, 0) = itNote(60, 1, -1, 10, 0x47);   // J47
        it.cell(2, 16, 1) = itNote(60, 1, -1, 6, 0x04);   // F04
        it.cell(2, 32, 2) = itNote(60, 1, -1, 11, 0x05);  // K05
        compareWithOpenmpt(it);
    }
}

TEST_F(MusicOracleTest, ItEnvelopesFadeOutAndNewNoteActionsMatchLibopenmpt)
{
    ItFile it;
    it.aSamples.push_back(itTone(true));
    // 1: volume envelope with a sustain point, fade-out after key off; new notes continue.
    ItInstrument held(1);
    held.oVolume.aNodes = {{0, 0}, {6, 64}, {12, 40}, {40, 0}};
    held.oVolume.nFlags = 1 | 4;
    held.oVolume.nSustainStart = held.oVolume.nSustainEnd = 2;
    held.nFadeOut = 40;
    held.nNewNoteAction = 1;
    // 2: no envelope, fades after key off; new notes fade the old.
    ItInstrument faded(1);
    faded.nFadeOut = 24;
    faded.nNewNoteAction = 3;
    // 3: a looping volume envelope.
    ItInstrument moving(1);
    moving.oVolume.aNodes = {{0, 64}, {8, 16}, {16, 64}};
    moving.oVolume.nFlags = 1 | 2;
    moving.oVolume.nLoopStart = 0;
    moving.oVolume.nLoopEnd = 2;
    moving.nFadeOut = 64;
    it.aInstruments = {held, faded, moving};
    it.cell(0, 0, 0) = itNote(60, 1);
    it.cell(0, 8, 0) = itNote(67, 1);             // the first keeps sounding under it
    it.cell(0, 14, 0) = {255, 0, -1, 0, 0};       // key off: the foreground fades
    it.cell(0, 24, 1) = itNote(60, 2, 48);
    it.cell(0, 28, 1) = itNote(64, 2, 48);        // the old note fades behind the new
    it.cell(0, 32, 1) = {255, 0, -1, 0, 0};
    it.cell(0, 44, 2) = itNote(72, 3);
    it.cell(0, 56, 2) = {254, 0, -1, 0, 0};       // note cut
    compareWithOpenmpt(it);
}

TEST_F(MusicOracleTest, ItVolumeColumnAndPitchEffectsMatchLibopenmpt)
{
    for (const bool linear : {true, false}) {
        ItFile it = itSong(true);
        it.nFlags = linear ? 0x9 : 0x1;
        it.cell(0, 0, 0) = itNote(60, 1, 40, 4, 0x02);       // D02
        it.cell(0, 8, 1) = itNote(60, 1, 64, 8, 0x48);       // H48
        it.cell(0, 16, 2) = itNote(64, 1, 20, 4, 0x30);      // D30
        it.cell(0, 24, 3) = itNote(60, 1, 48, 24, 0x20);     // X20
        it.cell(0, 25, 3) = {-1, 0, 70, 0, 0};               // fine volume up
        it.cell(0, 32, 0) = itNote(55);
        it.cell(0, 33, 0) = {62, 0, -1, 7, 0x10};            // G10 to the new note
        it.cell(0, 40, 1) = itNote(60, 1, -1, 22, 0x40);     // V40
        it.cell(0, 48, 2) = itNote(60, 1, -1, 13, 0x20);     // M20
        it.cell(0, 56, 3) = itNote(60, 1, -1, 19, 0xC2);     // SC2
        // A pitch envelope: up a fifth and back down over the note.
        if (linear) {
            ItInstrument bending(1);
            bending.oPitch.aNodes = {{0, 0}, {12, 14}, {30, -8}};
            bending.oPitch.nFlags = 1;
            it.aInstruments.push_back(bending);
            it.cell(0, 60, 0) = itNote(60, 2);
        }
        compareWithOpenmpt(it);
    }
}

TEST_F(MusicOracleTest, ItPackedSamplesMatchLibopenmpt)
{
    ItFile it;
    ItSample vibrating = itTone(true);
    ItSample packed = itTone(false, 16);
    packed.bCompressed = true;
    ItSample wide = itTone(true, 24);
    wide.bSixteen = true;
    wide.bCompressed = true;
    wide.bDoubleDelta = true;
    for (int& v : wide.aValues) {
        v *= 250;
    }
    ItSample stereo;
    stereo.bStereo = true;
    stereo.aValues = sineValues(32, 50, 100);
    const std::vector<int> right = sineValues(16, 100, 60);
    stereo.aValues.insert(stereo.aValues.end(), right.begin(), right.end());
    it.nCompatible = 0x215;
    it.aSamples = {vibrating, packed, wide, stereo};
    it.aInstruments = {ItInstrument(1), ItInstrument(2), ItInstrument(3), ItInstrument(4)};
    it.cell(0, 0, 0) = itNote(60, 1);
    it.cell(0, 16, 1) = itNote(65, 2);
    it.cell(0, 24, 2) = itNote(60, 3);
    it.cell(0, 32, 2) = {254, 0, -1, 0, 0};
    it.cell(0, 36, 3) = itNote(60, 4);
    compareWithOpenmpt(it);
}

TEST_F(MusicOracleTest, PanEnvelopesPlaceNotesAsLibopenmptDoes)
{
    {
        ItFile it;
        it.aSamples.push_back(itTone(true));
        ItInstrument swept(1);
        swept.oPan.aNodes = {{0, -32}, {30, 32}, {60, 0}};
        swept.oPan.nFlags = 1;
        ItInstrument plain(1);
        it.aInstruments = {swept, plain};
        it.cell(0, 0, 0) = itNote(60, 1);
        it.cell(0, 16, 0) = itNote(60, 2, -1, 24, 0x30);   // X30 without an envelope
        it.cell(0, 24, 0) = itNote(60, 1, 128 + 32);        // the envelope again, from the centre
        it.cell(0, 40, 0) = itNote(60, 2, -1, 25, 0x48);    // Y48 panbrello
        it.cell(0, 56, 0) = {254, 0, -1, 0, 0};
        comparePansWithOpenmpt(ZVON::CodecIT::getDescriptionEx(), it.write(), ".it", 0.03);
    }
    {
        XmFile xm;
        XmInstrument ins = toneInstrument(true);
        ins.oPan.aPoints = {{0, 0}, {30, 64}, {60, 32}};
        ins.oPan.nType = 1;
        xm.aInstruments.push_back(ins);
        xm.cell(0, 0, 0) = xmNote(49);
        xm.cell(0, 24, 0) = {49, 1, 0, 0x08, 0x30};  // the envelope around a pan of 0x30
        xm.cell(0, 48, 0) = {97, 0, 0, 0, 0};
        comparePansWithOpenmpt(ZVON::CodecXM::getDescriptionEx(), xm.write(), ".xm", 0.03);
    }
}

// Per-tick peaks of the mono sums, ours against libopenmpt's, within 1 dB wherever either is
// audible (above -40 dB of the louder render's peak); a tick where one sounds and the other is
// silent fails. The two pan laws differ by a constant (ours keeps the power across the pan,
// libopenmpt splits the amplitude): the first audible tick sets it. Judges what the voices play:
// volumes, retriggers and stray notes.
void compareTickPeaksWithOpenmpt(const Bytes& bytes)
{
    MusicSystem system(kOracleRate);
    OpenSong song(system.impl(), ZVON::CodecIT::getDescriptionEx(), bytes, ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(song.result(), ZVON_OK);
    const unsigned int length = song.format().lengthpcm;
    const size_t tick = size_t(song.song()->m_nSamplesPerTick);
    const std::vector<double> ours = monoSum(song.render(length), length);
    const std::string path = writeTemp(bytes, ".it");
    const std::vector<double> theirs = openmptMono(path);
    std::remove(path.c_str());
    const size_t n = std::min(ours.size(), theirs.size());
    ASSERT_GT(n, 8 * tick);
    const auto peak = [](const std::vector<double>& x, size_t from, size_t to) {
        double p = 0.0;
        for (size_t i = from; i < to; ++i) {
            p = std::max(p, std::fabs(x[i]));
        }
        return p;
    };
    const double floor = std::max(peak(ours, 0, n), peak(theirs, 0, n)) * 0.01;
    ASSERT_GT(floor, 0.0);
    int audible = 0;
    double offset = 0.0;
    for (size_t at = 0; at + tick <= n; at += tick) {
        // A tick's first frames may still hold the previous tick's ramp: its second half counts.
        const double a = peak(ours, at + tick / 2, at + tick);
        const double b = peak(theirs, at + tick / 2, at + tick);
        if (a < floor && b < floor) {
            continue;
        }
        const double dB = 20.0 * std::log10(std::max(a, 1.0) / std::max(b, 1.0));
        if (audible++ == 0) {
            offset = dB;
            EXPECT_NEAR(offset, 3.0, 1.0) << "the pan laws' difference at the centre";
        }
        EXPECT_NEAR(dB, offset, 1.0) << "tick " << at / tick << " (" << double(at) / kOracleRate << " s): ours " << a
                                     << ", theirs " << b;
    }
    EXPECT_GT(audible, 4);
}

TEST_F(MusicOracleTest, ItRetriggersPlayAtTheNotesVolumeAsLibopenmptDoes)
{
    for (const bool instruments : {false, true}) {
        SCOPED_TRACE(instruments ? "instruments" : "samples");
        ItFile it = itSong(instruments, true);
        it.aPatterns[0].nRows = 24;
        it.cell(0, 0, 0) = itNote(60, 1, 16);              // note volume 16
        it.cell(0, 4, 0) = itNote(-1, 0, -1, 17, 0x02);     // Q02: every two ticks, volume kept
        it.cell(0, 8, 0) = itNote(-1, 0, -1, 17, 0x00);     // Q00 reuses it
        it.cell(0, 12, 0) = itNote(-1, 0, 40);              // a new volume, then Q02 on it
        it.cell(0, 13, 0) = itNote(-1, 0, -1, 17, 0x02);
        it.cell(0, 16, 0) = itNote(-1, 0, -1, 17, 0x93);    // +1 every three ticks
        it.cell(0, 20, 0) = {254, 0, -1, 0, 0};
        compareTickPeaksWithOpenmpt(it.write());
    }
}

TEST_F(MusicOracleTest, ItNoteOffCellsWithAnInstrumentStartNothingAsLibopenmptDoes)
{
    ItFile it = itSong(true, true);
    it.aPatterns[0].nRows = 32;
    it.cell(0, 0, 0) = itNote(60, 1);
    it.cell(0, 4, 0) = {254, 0, -1, 0, 0};        // cut: the column falls silent
    it.cell(0, 8, 0) = {255, 1, -1, 0, 0};        // === 01 on the silent column
    it.cell(0, 12, 0) = {246, 1, -1, 0, 0};       // ~~~ 01 (fade) likewise
    it.cell(0, 14, 0) = {-1, 1, -1, 0, 0};        // and the instrument alone
    it.cell(0, 16, 1) = itNote(67, 1);
    it.cell(0, 20, 1) = {255, 1, -1, 0, 0};       // === 01 on a sounding note: a key off
    it.cell(0, 26, 1) = {254, 0, -1, 0, 0};
    compareTickPeaksWithOpenmpt(it.write());
}

TEST_F(MusicOracleTest, ZvonInfoAndRenderTakeAnIt)
{
    ItFile it = itSong(true);
    it.cell(0, 0, 0) = itNote(60);
    it.cell(0, 20, 1) = itNote(64, 1, -1, 1, 0x03);
    it.cell(0, 40, 2) = itNote(67, 1, -1, 3, 0x10);  // C10: order 1 starts on row 16
    it.aOrders = {0, 0};
    const std::string path = writeTemp(it.write(), ".it");
    double ms = 0.0;
    ASSERT_NO_FATAL_FAILURE(expectInfoLengthAsOpenmpt(ZVON::CodecIT::getDescriptionEx(), path, &ms));
    const std::string wav = path + ".wav";
    ASSERT_NO_FATAL_FAILURE(renderAccurate(path, wav));
    EXPECT_NEAR(renderedSeconds(wav), ms / 1000.0, 0.05);
    std::remove(path.c_str());
    std::remove(wav.c_str());
}

TEST_F(MusicOracleTest, AnItStreamedWithoutItsLengthEndsWhereTheSongFinishes)
{
    // Without measuring its length first, a song that plays its last order has ended: the
    // stream ends there (the tool used to write silence for hours; `timeout` stops it then).
    ItFile it = itSong(true);
    it.cell(0, 0, 0) = itNote(60);
    it.cell(0, 32, 1) = itNote(64);
    it.aOrders = {0, 0};
    const std::string path = writeTemp(it.write(), ".it");
    const double seconds = openmptSeconds(path);
    ASSERT_GT(seconds, 0.0);
    const std::string wav = path + ".wav";
    ASSERT_EQ(std::system(("timeout 60 " + toolsDir() + "zvon-render --stream -o '" + wav + "' '" + path + "' >/dev/null")
                              .c_str()),
              0);
    EXPECT_NEAR(renderedSeconds(wav), seconds, 0.05);
    std::remove(path.c_str());
    std::remove(wav.c_str());
}

// The level a mix plays at: its peak (full scale 1.0) and the samples held at either end of the
// 16-bit range.
struct MixLevel {
    double fPeak = 0.0;
    size_t nClipped = 0;
};

MixLevel mixLevel(const std::vector<int16_t>& pcm)
{
    MixLevel level;
    for (const int16_t v : pcm) {
        level.fPeak = std::max(level.fPeak, std::fabs(double(v)) / 32768.0);
        level.nClipped += v == 32767 || v == -32768 ? 1 : 0;
    }
    return level;
}

// Loud S3M and XM songs against libopenmpt's level: where its mix fits the 16-bit range ours
// does too, and our peak is within -4 dB .. +1.5 dB of its peak. (A centred note plays at its
// level; at a side ours is up to 3 dB lower, since our voices keep the power across the pan
// where libopenmpt splits the amplitude.)
void compareLevelWithOpenmpt(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes,
                             const char* extension)
{
    MusicSystem system(kOracleRate);
    OpenSong song(system.impl(), description, bytes, ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(song.result(), ZVON_OK);
    const MixLevel ours = mixLevel(song.render(song.format().lengthpcm));
    const std::string path = writeTemp(bytes, extension);
    const MixLevel theirs = mixLevel(openmptStereo(path));
    std::remove(path.c_str());
    ASSERT_EQ(theirs.nClipped, 0u) << "the fixture fits libopenmpt's range";
    ASSERT_GT(theirs.fPeak, 0.4) << "the fixture is loud in libopenmpt's mix";
    EXPECT_EQ(ours.nClipped, 0u) << "peak " << ours.fPeak << " where libopenmpt's is " << theirs.fPeak;
    const double dB = 20.0 * std::log10(ours.fPeak / theirs.fPeak);
    EXPECT_GE(dB, -4.0) << "ours " << ours.fPeak << ", theirs " << theirs.fPeak;
    EXPECT_LE(dB, 1.5) << "ours " << ours.fPeak << ", theirs " << theirs.fPeak;
}

TEST_F(MusicOracleTest, S3mMixesKeepTheMasterVolumeAndHeadroomOfLibopenmpt)
{
    // The same tone started together on several columns, so that their peaks add up.
    const struct {
        int nMasterVolume;  // the header byte (bit 7: stereo)
        int nPan;           // every column's pan nibble
        int nColumns;
        int nVolume;
    } cases[] = {
        {0xB0, 0, 3, 51},   // master volume 48, columns at the left
        {0xA0, 8, 4, 64},   // 32, centred
        {0x80, 0, 3, 51},   // 0 plays as 48
        {0xC0, 8, 3, 64},   // 64
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("master volume " + std::to_string(c.nMasterVolume) + ", pan " + std::to_string(c.nPan));
        S3mFile s3m;
        s3m.nMasterVolume = c.nMasterVolume;
        S3mSample tone;
        tone.aData = unsignedSine(32, 8, 127);
        tone.bLoop = true;
        tone.nLoopEnd = unsigned(tone.aData.size());
        s3m.aSamples.push_back(tone);
        s3m.aPans.assign(32, 0x30 | c.nPan);
        for (int column = 0; column < c.nColumns; ++column) {
            s3m.aSettings[column] = uint8_t(column);
            S3mCell cell;
            cell.nNote = 0x40;
            cell.nInstrument = 1;
            cell.nVolume = c.nVolume;
            s3m.put(0, 0, column, cell);
        }
        S3mCell end;
        end.nEffect = 3;  // C00 after four rows
        s3m.put(0, 3, 0, end);
        compareLevelWithOpenmpt(ZVON::CodecS3M::getDescriptionEx(), s3m.write(), ".s3m");
    }
}

// The header's pan table: a byte with bit 5 (0x20) gives its channel the pan of its low nibble,
// as trackers save it (0x27 for a channel near the centre), whichever side its setting names.
// One note at a time, each on a column of its own; libopenmpt at the separation S3M songs play
// at here. (Bytes without the bit are CodecS3MTest's: see the differences above.)
TEST_F(MusicOracleTest, S3mPanTablePlacesChannelsAsLibopenmptDoes)
{
    const int pans[] = {0x20, 0x23, 0x27, 0x2C, 0x2F};
    S3mFile s3m;
    S3mSample tone;
    tone.aData = unsignedSine(32, 8);
    tone.bLoop = true;
    tone.nLoopEnd = unsigned(tone.aData.size());
    s3m.aSamples.push_back(tone);
    s3m.aPans.assign(32, 0);
    int row = 0;
    for (int column = 0; column < int(std::size(pans)); ++column) {
        s3m.aSettings[column] = uint8_t(column % 2 == 0 ? column / 2 : 8 + column / 2);  // left, right, ...
        s3m.aPans[size_t(column)] = pans[column];
        S3mCell note;
        note.nNote = 0x40;
        note.nInstrument = 1;
        s3m.put(0, row, column, note);
        S3mCell cut;
        cut.nNote = 254;
        s3m.put(0, row + 6, column, cut);
        row += 8;
    }
    S3mCell end;
    end.nEffect = 3;  // C00
    s3m.put(0, row, 0, end);
    // S3M songs play at 80% of the full separation here; a nibble's pan is nibble x 16 here and
    // nibble x 17 in libopenmpt, at most 0.047 apart (nibble 15) at that separation.
    comparePansWithOpenmpt(ZVON::CodecS3M::getDescriptionEx(), s3m.write(), ".s3m", 0.05, 80);
}

TEST_F(MusicOracleTest, XmMixesKeepTheHeadroomOfLibopenmpt)
{
    const struct {
        int nPan;
        int nColumns;
        int nVolume;
    } cases[] = {{0, 3, 48}, {128, 4, 64}, {255, 2, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE("pan " + std::to_string(c.nPan));
        XmFile xm;
        XmInstrument ins = toneInstrument(true);
        ins.aSamples[0].aValues = sineValues(32, 8, 127);
        ins.aSamples[0].nLoopLength = unsigned(ins.aSamples[0].aValues.size());
        ins.aSamples[0].nPan = c.nPan;
        xm.aInstruments.push_back(ins);
        xm.aPatterns[0].nRows = 4;
        for (int column = 0; column < c.nColumns; ++column) {
            xm.cell(0, 0, column) = xmNote(49, 0x10 + c.nVolume);
        }
        compareLevelWithOpenmpt(ZVON::CodecXM::getDescriptionEx(), xm.write(), ".xm");
    }
}

// The length of every game-data song (where fetched, scripts/fetch-modules) against openmpt123's,
// as a table, by hand only (RAVELMOOR_MUSIC_EXHAUSTIVE=1): one ending tick longer, to the
// millisecond openmpt123 prints, at 48 kHz. Each tick
// lasts a whole number of frames of the output rate, as in libopenmpt at 48 kHz, so a song measured
// at another rate (zvon-info's 24 kHz) differs from it by up to a frame a tick: pingus-2.it, 4,000
// ticks of tempo 145 (413.79 frames at 24 kHz, 413 played) ends 0.09 s sooner there.
TEST_F(MusicOracleTest, GameDataSongLengthsAreLibopenmpts)
{
    const char* every = std::getenv("RAVELMOOR_MUSIC_EXHAUSTIVE");
    if (!every || !*every || std::string(every) == "0") {
        GTEST_SKIP() << "by hand: RAVELMOOR_MUSIC_EXHAUSTIVE=1";
    }
    const std::vector<RealSong> songs = realSongs();
    if (songs.empty()) {
        GTEST_SKIP() << "no game-data songs under " << modulesRoot() << " (scripts/fetch-modules)";
    }
    MusicSystem system(kOracleRate);
    std::printf("%-36s %12s %12s %9s %16s\n", "song", "openmpt123 s", "ours s", "tick s", "ours - tick - it");
    for (const RealSong& song : songs) {
        SCOPED_TRACE(song.sName);
        const double theirs = openmptSeconds(song.sPath);
        const SongLength measured = measuredLength(system.impl(), song.describe(), song.aBytes);
        const double ours = double(measured.nFrames) / kOracleRate;
        const double tick = double(measured.nEndingTick) / kOracleRate;
        std::printf("%-36s %12.3f %12.3f %9.3f %+16.3f\n", song.sName.c_str(), theirs, ours, tick, ours - tick - theirs);
        EXPECT_GT(theirs, 0.0);
        EXPECT_NEAR(ours - tick, theirs, 0.002);
    }
}
