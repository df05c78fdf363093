// MIDI songs rendered by the tools against independent judges: python3-mido reads the same file
// for note times and the song's length (the tempo map done by another parser), and fluidsynth
// (with the small General MIDI SoundFont) plays it as a second, real player whose note onsets
// must agree with ours. Each test skips when its judge is not installed. Set
// RAVELMOOR_MIDI_KEEP=1 to keep the written songs, banks and renders in /tmp.
#include "MidiTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace miditest;

namespace {

constexpr int kRate = 48000;
const char* const kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kLead = 80;

bool have(const char* command)
{
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// Debian's own interpreter, which has Debian's python3-mido, ahead of any other on the path.
std::string python()
{
    return std::ifstream("/usr/bin/python3").good() ? "/usr/bin/python3" : "python3";
}

bool haveMido()
{
    return std::system((python() + " -c 'import mido' >/dev/null 2>&1").c_str()) == 0;
}

std::string tool(const char* name)
{
    return std::string(RAVELMOOR_BINARY_DIR) + "/tools/" + name;
}

// A file kept when asked for, removed otherwise.
class OutFile {
public:
    explicit OutFile(const char* extension) : m_sPath(tempPath(extension)) {}
    ~OutFile()
    {
        if (!std::getenv("RAVELMOOR_MIDI_KEEP")) {
            std::remove(m_sPath.c_str());
        }
    }
    const std::string& path() const { return m_sPath; }
    void write(const Bytes& bytes) const
    {
        std::ofstream(m_sPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }

private:
    std::string m_sPath;
};

// The left channel of a 16-bit PCM WAV file (stereo or mono), found by its "data" chunk.
std::vector<double> readWav(const std::string& path, int* channelsOut = nullptr)
{
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> out;
    if (bytes.size() < 12) {
        return out;
    }
    int channels = 2;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = bytes[at + 4] | (bytes[at + 5] << 8) | (bytes[at + 6] << 16) | (uint32_t(bytes[at + 7]) << 24);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            channels = bytes[at + 10] | (bytes[at + 11] << 8);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            const size_t end = std::min(bytes.size(), at + 8 + size);
            for (size_t i = at + 8; i + 2 * size_t(channels) <= end; i += 2 * size_t(channels)) {
                out.push_back(double(int16_t(bytes[i] | (bytes[i + 1] << 8))));
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (channelsOut) {
        *channelsOut = channels;
    }
    return out;
}

// Frames where the level (RMS of 256-frame windows) rises to at least four times the window
// before and above a floor: note starts, whatever the instrument's tail does.
std::vector<double> energyOnsets(const std::vector<double>& x, double floor)
{
    const size_t window = 256;
    std::vector<double> out;
    double before = 0.0;
    size_t lastOnset = 0;
    bool any = false;
    for (size_t at = 0; at + window <= x.size(); at += window / 2) {
        const double now = level(x, at, at + window);
        if (now > floor && now > 4.0 * before && (!any || at - lastOnset > 4 * window)) {
            // The first frame of the window above a tenth of its level.
            size_t i = at;
            while (i < at + window && std::fabs(x[i]) < 0.3 * now) {
                ++i;
            }
            out.push_back(double(i));
            lastOnset = at;
            any = true;
        }
        before = now;
    }
    return out;
}

// Note-on times in seconds and the length mido computes for a file.
struct MidoView {
    std::vector<double> noteOns;
    double length = -1.0;
};

MidoView mido(const std::string& path)
{
    const std::string script =
        "import mido,sys\n"
        "m=mido.MidiFile(sys.argv[1])\n"
        "t=0.0\n"
        "for msg in m:\n"
        "    t+=msg.time\n"
        "    if msg.type=='note_on' and msg.velocity>0: print('on',repr(t))\n"
        "print('length',repr(m.length))\n";
    OutFile py(".py");
    py.write(Bytes(script.begin(), script.end()));
    std::istringstream lines(capture(python() + " " + py.path() + " " + path));
    MidoView view;
    std::string kind;
    double value = 0.0;
    while (lines >> kind >> value) {
        if (kind == "on") {
            view.noteOns.push_back(value);
        } else if (kind == "length") {
            view.length = value;
        }
    }
    return view;
}

// The songs compared: each a few seconds, with its own timing features.
struct Song {
    const char* name;
    MidiFile file;
};

std::vector<Song> songs()
{
    std::vector<Song> out;
    {
        // Format 0, running status, a tempo change, meta texts and a sysex.
        MidiTrack t;
        t.runningStatus = true;
        t.meta(0, 3, "format 0");
        t.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
        t.program(0, 0, kLead);
        for (uint32_t i = 0; i < 6; ++i) {
            t.note(i * 96, 24, 0, 60 + int(i) * 2, 110);
        }
        t.tempo(288, 350000);
        t.meta(300, 1, "faster");
        MidiFile f;
        f.format = 0;
        f.tracks = {t};
        out.push_back({"format 0 with running status and a tempo change", f});
    }
    {
        // Format 1: a conductor track with tempo changes, melody and drum tracks with bank and
        // program changes, bend range and a bend.
        MidiTrack conductor;
        conductor.meta(0, 3, "conductor");
        conductor.tempo(0, 450000);
        conductor.tempo(192, 700000);
        conductor.tempo(384, 300000);
        MidiTrack melody;
        // Program 80, a square lead: it starts and stops at once in both players' banks.
        melody.controller(0, 0, 0, 0).controller(0, 0, 32, 0).program(0, 0, kLead);
        melody.controller(0, 0, 101, 0).controller(0, 0, 100, 0).controller(0, 0, 6, 12).controller(0, 0, 38, 0);
        for (uint32_t i = 0; i < 8; ++i) {
            melody.note(i * 72, 20, 0, 64 + int(i % 3) * 3, 100);
        }
        melody.bend(400, 0, 2000).bend(430, 0, 0);
        MidiTrack drums;
        drums.program(0, 9, 0);
        drums.note(600, 12, 9, 38, 120).note(840, 12, 9, 38, 120);
        MidiFile f;
        f.format = 1;
        f.division = 120;
        f.tracks = {conductor, melody, drums};
        out.push_back({"format 1 with a conductor track and drums", f});
    }
    return out;
}

// A bank with a melodic instrument and a drum kit, both quick to start.
DlsBank bank()
{
    DlsBank b = oneSineBank({{ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_RELEASETIME, 0, timeCents(0.05)}});
    b.instruments[0].program = kLead;
    DlsRegion snare;
    snare.keyLow = 35;
    snare.keyHigh = 81;
    DlsInstrument kit = drumKit(snare);
    kit.name = "kit";
    b.instruments.push_back(kit);
    return b;
}

class MidiOracleTest : public ::testing::TestWithParam<int> {};

TEST_P(MidiOracleTest, OnsetsAndLengthAgreeWithMido)
{
    if (!haveMido()) {
        GTEST_SKIP() << "python3-mido is not installed";
    }
    const Song song = songs()[size_t(GetParam())];
    SCOPED_TRACE(song.name);
    OutFile mid(".mid"), dls(".dls"), wav(".wav");
    mid.write(song.file.write());
    dls.write(bank().write());
    const MidoView view = mido(mid.path());
    ASSERT_FALSE(view.noteOns.empty());

    // The length: within ten ticks of mido's (ten ticks at the slowest tempo of the song).
    const std::string info =
        capture(tool("zvon-info") + " --accurate --dls " + dls.path() + " " + mid.path() + " 2>&1");
    const size_t at = info.find("length_ms: ");
    ASSERT_NE(at, std::string::npos) << info;
    const double lengthMs = std::atof(info.c_str() + at + 11);
    const double tenSlowTicks = 10 * 700000.0 / song.file.division / 1000.0;
    EXPECT_NEAR(lengthMs, view.length * 1000.0, tenSlowTicks);

    ASSERT_EQ(std::system((tool("zvon-render") + " --accurate --rate 48000 --dls " + dls.path() + " -o " + wav.path() +
                           " " + mid.path() + " >/dev/null 2>&1")
                              .c_str()),
              0);
    const auto x = readWav(wav.path());
    const auto found = onsets(x, 300.0, 600);
    // Notes at the same time start together: mido's times without repeats.
    std::vector<double> expected;
    for (double t : view.noteOns) {
        if (expected.empty() || t - expected.back() > 0.02) {
            expected.push_back(t);
        }
    }
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(double(found[i]), expected[i] * kRate, 512.0) << "note " << i;
    }
}

TEST_P(MidiOracleTest, OnsetsAgreeWithFluidsynth)
{
    if (!have("fluidsynth") || !std::ifstream(kSoundFont).good()) {
        GTEST_SKIP() << "fluidsynth or its SoundFont is not installed";
    }
    const Song song = songs()[size_t(GetParam())];
    SCOPED_TRACE(song.name);
    OutFile mid(".mid"), dls(".dls"), ours(".wav"), theirs(".wav");
    mid.write(song.file.write());
    dls.write(bank().write());
    ASSERT_EQ(std::system((tool("zvon-render") + " --accurate --rate 48000 --dls " + dls.path() + " -o " + ours.path() +
                           " " + mid.path() + " >/dev/null 2>&1")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("fluidsynth -ni -R 0 -C 0 -g 1.0 -r 48000 -F " + theirs.path() + " " + kSoundFont + " " +
                           mid.path() + " >/dev/null 2>&1")
                              .c_str()),
              0);
    const auto a = energyOnsets(readWav(ours.path()), 100.0);
    const auto b = energyOnsets(readWav(theirs.path()), 100.0);
    ASSERT_FALSE(a.empty());
    auto list = [](const std::vector<double>& v) {
        std::string out;
        for (double f : v) {
            out += std::to_string(long(f)) + " ";
        }
        return out;
    };
    ASSERT_EQ(a.size(), b.size()) << "ours: " << list(a) << "\nfluidsynth: " << list(b);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i], b[i], 512.0) << "note " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, MidiOracleTest, ::testing::Range(0, 2));

TEST(MidiToolsTest, TheToolsSayWhyAMidiFileNeedsABank)
{
    OutFile mid(".mid");
    mid.write(songs()[0].file.write());
    for (const char* name : {"zvon-info", "zvon-render"}) {
        SCOPED_TRACE(name);
        const std::string out = capture(tool(name) + " " + (std::string(name) == "zvon-render" ? "-o /dev/null " : "") +
                                        mid.path() + " 2>&1");
        EXPECT_NE(out.find("--dls"), std::string::npos) << out;
        EXPECT_NE(out.find("(69)"), std::string::npos) << out;
    }
}

TEST(MidiToolsTest, PolyphonyLimitsTheVoicesOfARender)
{
    // Eight notes at once with room for four: the newest four sound, the render is quieter
    // than with eight voices.
    MidiTrack t;
    for (int i = 0; i < 8; ++i) {
        t.note(0, 96, 0, 60 + i * 5, 60);
    }
    MidiFile f;
    f.format = 0;
    f.tracks = {t};
    OutFile mid(".mid"), dls(".dls"), four(".wav"), eight(".wav");
    mid.write(f.write());
    dls.write(oneSineBank().write());
    for (auto [voices, out] : {std::pair{4, &four}, std::pair{8, &eight}}) {
        ASSERT_EQ(std::system((tool("zvon-render") + " --accurate --rate 48000 --polyphony " + std::to_string(voices) +
                               " --dls " + dls.path() + " -o " + out->path() + " " + mid.path() + " >/dev/null 2>&1")
                                  .c_str()),
                  0);
    }
    const auto a = readWav(four.path());
    const auto b = readWav(eight.path());
    ASSERT_GT(a.size(), 10000u);
    const double ratio = level(a, 2000, 20000) / level(b, 2000, 20000);
    // Uncorrelated tones add in power: four of eight give half the power.
    EXPECT_NEAR(ratio, std::sqrt(0.5), 0.1);
}

} // namespace
