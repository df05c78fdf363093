// The MIDI codec over songs and banks written by the fixture writers: header refusals, the bank
// it needs, timing from the tempo map judged on the rendered output, pitch and level of notes,
// the channel messages' edge cases, voices, key groups, tags, seeking and damaged files.
#include "MidiTestSupport.h"

#include <functional>

using namespace miditest;
using musictest::MusicSystem;
using musictest::OpenSong;

namespace {

constexpr int kMidiRate = 48000;
constexpr double kUnityHz = 22050.0 / 32.0;  // the sine wave at its unity note

double noteHz(int key, int unity = 60, int fineTune = 0)
{
    return kUnityHz * std::pow(2.0, (key - unity) / 12.0 + fineTune / 1200.0);
}

// Frames of a tick at a tempo: microseconds per quarter note / division.
double framesPerTick(double tempo, int division)
{
    return tempo / division / 1e6 * kMidiRate;
}

// A song of one track holding `track`'s events at division 96.
Bytes song(const MidiTrack& track, int division = 96)
{
    MidiFile file;
    file.format = 0;
    file.division = division;
    file.tracks.push_back(track);
    return file.write();
}

TEST(CodecMIDITest, ForeignAndUnplayableHeadersAreRefused)
{
    MidiTrack t;
    t.note(0, 96, 0, 60);
    const Bytes good = song(t);
    struct Case {
        const char* name;
        Bytes bytes;
        ZVON_RESULT result;
    };
    // The division's two bytes replaced.
    auto division = [&](uint8_t high, uint8_t low) {
        Bytes b = good;
        b.at(12) = high;
        b.at(13) = low;
        return b;
    };
    Bytes mp3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
    mp3.resize(300, 0);
    const Case cases[] = {
        {"an mp3", mp3, ZVON_ERR_FORMAT},
        {"RIFF", DlsBank().write(), ZVON_ERR_FORMAT},
        {"division 0", division(0, 0), ZVON_ERR_FORMAT},
        {"SMPTE division", division(0xE7, 0x28), ZVON_ERR_FORMAT},
        {"header cut short", Bytes(good.begin(), good.begin() + 10), ZVON_ERR_FILE_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicSystem system;
        MidiSong s(system.impl(), c.bytes, oneSineBank().write());
        EXPECT_EQ(s.result(), c.result);
    }
}

TEST(CodecMIDITest, ASongNeedsABankFile)
{
    MidiTrack t;
    t.note(0, 96, 0, 60);
    MusicSystem system;
    const Bytes midi = song(t);
    struct Case {
        const char* name;
        const char* bank;
        ZVON_RESULT result;
    };
    const Case cases[] = {
        {"no bank named", nullptr, ZVON_ERR_DLS_BANK},
        {"an empty name", "", ZVON_ERR_DLS_BANK},
        {"a missing file", "/nonexistent/bank.dls", ZVON_ERR_DLS_BANK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVON_CREATESOUNDEXINFO info = {};
        info.cbsize = int(sizeof(info));
        info.dlsname = c.bank;
        OpenSong open(system.impl(), ZVON::CodecMIDI::getDescriptionEx(), midi, 0, &info);
        EXPECT_EQ(open.result(), c.result);
    }
    // A file that is no bank at all.
    TempFile notABank(midi, ".dls");
    ZVON_CREATESOUNDEXINFO info = {};
    info.cbsize = int(sizeof(info));
    info.dlsname = notABank.path().c_str();
    OpenSong open(system.impl(), ZVON::CodecMIDI::getDescriptionEx(), midi, 0, &info);
    EXPECT_NE(open.result(), ZVON_OK);
}

TEST(CodecMIDITest, NotesSoundAtTheirKeysPitch)
{
    // Keys against the wave's unity note and fine tune, the region's own settings taking over.
    struct Case {
        const char* name;
        int key;
        int waveUnity, waveFine;
        bool regionSample;
        int regionUnity, regionFine;
    };
    const Case cases[] = {
        {"unity note", 60, 60, 0, false, 0, 0},
        {"an octave up", 72, 60, 0, false, 0, 0},
        {"a fifth down", 53, 60, 0, false, 0, 0},
        {"wave unity 57", 60, 57, 0, false, 0, 0},
        {"wave fine tune +37", 60, 60, 37, false, 0, 0},
        {"wave fine tune -50", 64, 60, -50, false, 0, 0},
        {"region settings win", 60, 57, 20, true, 62, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlsBank bank = oneSineBank();
        bank.waves[0].sample.unityNote = c.waveUnity;
        bank.waves[0].sample.fineTune = c.waveFine;
        bank.instruments[0].regions[0].writeSample = c.regionSample;
        bank.instruments[0].regions[0].sample.unityNote = c.regionUnity;
        bank.instruments[0].regions[0].sample.fineTune = c.regionFine;
        MidiTrack t;
        t.note(0, 192, 0, c.key);
        MusicSystem system;
        MidiSong s(system.impl(), song(t), bank.write());
        ASSERT_EQ(s.result(), ZVON_OK);
        const auto x = left(s.render(kMidiRate / 2));
        const double expected = c.regionSample ? noteHz(c.key, c.regionUnity, c.regionFine)
                                               : noteHz(c.key, c.waveUnity, c.waveFine);
        EXPECT_NEAR(cents(frequency(x, 2000, 20000, kMidiRate), expected), 0.0, 2.0);
    }
}

TEST(CodecMIDITest, PitchBendFollowsTheBendRangeSetThroughRegisteredParameterZero)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> controllers;  // number, value, in order
        int bend;
        double semitones;  // expected shift
    };
    const std::vector<std::pair<int, int>> rpn0Range12 = {{101, 0}, {100, 0}, {6, 12}, {38, 0}};
    const Case cases[] = {
        {"default range, full up", {}, 8191, 2.0 * 8191 / 8192},
        {"default range, full down", {}, -8192, -2.0},
        {"range 12, half up", rpn0Range12, 4096, 6.0},
        {"range 12, full down", rpn0Range12, -8192, -12.0},
        {"range 12 semitones and 50 cents (data entry LSB)", {{101, 0}, {100, 0}, {6, 12}, {38, 50}}, 8191,
         12.5 * 8191 / 8192},
        {"registered parameter 1 leaves the range", {{101, 0}, {100, 1}, {6, 12}}, 4096, 1.0},
        {"the null parameter 0x7F7F leaves the range", {{101, 127}, {100, 127}, {6, 12}}, 4096, 1.0},
        {"controller 100 alone selects nothing", {{100, 0}, {6, 12}}, 4096, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiTrack t;
        for (const auto& [number, value] : c.controllers) {
            t.controller(0, 0, number, value);
        }
        t.bend(0, 0, c.bend);
        t.note(0, 192, 0, 60);
        MusicSystem system;
        MidiSong s(system.impl(), song(t), oneSineBank().write());
        ASSERT_EQ(s.result(), ZVON_OK);
        const auto x = left(s.render(kMidiRate / 2));
        EXPECT_NEAR(cents(frequency(x, 2000, 20000, kMidiRate), kUnityHz), c.semitones * 100.0, 2.0);
    }
}

// Onsets measured on the output against the tempo map, for songs of every timing kind.
TEST(CodecMIDITest, NoteOnsetsFallOnTheTempoMapWithinOneUpdate)
{
    struct Case {
        const char* name;
        int division;
        std::vector<std::pair<uint32_t, uint32_t>> tempos;  // tick, microseconds per quarter
        std::vector<uint32_t> noteTicks;
    };
    const Case cases[] = {
        {"default tempo, division 96", 96, {}, {0, 96, 192, 288, 480}},
        {"fast tempo, fewer frames a tick than an update", 480, {{0, 250000}}, {0, 480, 960, 1200}},
        {"slow ticks, more frames a tick than an update", 24, {{0, 1000000}}, {0, 12, 24, 36}},
        {"tempo changes", 96, {{0, 400000}, {192, 800000}, {288, 300000}}, {0, 96, 192, 240, 288, 336, 384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiTrack t;
        for (const auto& [tick, tempo] : c.tempos) {
            t.tempo(tick, tempo);
        }
        for (uint32_t tick : c.noteTicks) {
            t.note(tick, uint32_t(c.division / 4), 0, 72);
        }
        // The frame of each tick from the tempo map.
        auto frameOf = [&](uint32_t tick) {
            double frames = 0.0;
            uint32_t at = 0;
            double tempo = 500000.0;
            for (const auto& [changeTick, changeTempo] : c.tempos) {
                if (changeTick >= tick) {
                    break;
                }
                frames += (changeTick - at) * framesPerTick(tempo, c.division);
                at = changeTick;
                tempo = changeTempo;
            }
            return frames + (tick - at) * framesPerTick(tempo, c.division);
        };
        MusicSystem system;
        MidiSong s(system.impl(), song(t, c.division), oneSineBank().write());
        ASSERT_EQ(s.result(), ZVON_OK);
        const unsigned int frames = unsigned(frameOf(c.noteTicks.back()) + kMidiRate / 2);
        const auto found = onsets(left(s.render(frames)), 500.0, 400);
        ASSERT_EQ(found.size(), c.noteTicks.size());
        for (size_t i = 0; i < found.size(); ++i) {
            const double expected = frameOf(c.noteTicks[i]);
            EXPECT_NEAR(double(found[i]), expected, 512.0) << "note " << i;
        }
    }
}

TEST(CodecMIDITest, TheLengthIsTheLastEventsTimeWithinTenTicks)
{
    MidiTrack t;
    t.tempo(0, 600000);
    t.note(0, 96, 0, 60);
    t.tempo(96, 300000);
    t.note(200, 50, 0, 64);
    MusicSystem system;
    MidiSong s(system.impl(), song(t), oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    const double expected = 96 * framesPerTick(600000, 96) + 154 * framesPerTick(300000, 96);
    EXPECT_NEAR(double(s.lengthFrames()), expected, 10 * framesPerTick(300000, 96));
}

TEST(CodecMIDITest, RunningStatusPlaysEveryPairAndVelocityZeroReleases)
{
    // Three notes on under one status byte, then released by velocity-0 note-ons, also under
    // running status.
    MidiTrack t;
    t.runningStatus = true;
    t.noteOn(0, 0, 60, 100);
    t.noteOn(0, 0, 64, 100);
    t.noteOn(0, 0, 67, 100);
    t.noteOn(96, 0, 60, 0);
    t.noteOn(96, 0, 64, 0);
    t.noteOn(96, 0, 67, 0);
    const Bytes bytes = song(t);
    // Only one 0x90 in the track.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), uint8_t(0x90)), 1);
    MusicSystem system;
    MidiSong s(system.impl(), bytes, oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    s.render(kMidiRate / 8);
    int sounding = 0;
    for (auto& channel : s.song()->m_aChannels) {
        sounding += channel.mVoices.count();
    }
    EXPECT_EQ(sounding, 3);
    s.render(kMidiRate / 2 + kMidiRate / 8);  // past tick 96 and the 50 ms release
    sounding = 0;
    for (auto& channel : s.song()->m_aChannels) {
        sounding += channel.mVoices.count();
    }
    EXPECT_EQ(sounding, 0);
    const auto x = left(s.render(kMidiRate / 10));
    EXPECT_LT(level(x, 0, x.size()), 1.0);
}

TEST(CodecMIDITest, AStrayDataByteWithoutAStatusIsSkipped)
{
    MidiTrack t;
    t.at(0, {0x3C, 0x40});  // data with no status yet
    t.note(0, 96, 0, 72);
    MusicSystem system;
    MidiSong s(system.impl(), song(t), oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    const auto x = left(s.render(kMidiRate / 2));
    EXPECT_NEAR(cents(frequency(x, 2000, 20000, kMidiRate), noteHz(72)), 0.0, 2.0);
    const auto start = onsets(x, 500.0, 400);
    ASSERT_FALSE(start.empty());
    EXPECT_LT(start[0], 16u) << "the note keeps its time";
}

TEST(CodecMIDITest, BankAndProgramChangesChooseInstrumentsWithFallbacks)
{
    // Program 0 in bank 0 plays key 60 at unity; program 0 in bank 0x0100 is an octave up;
    // program 3 only in bank 0 a fifth up; the drum kit an octave down.
    DlsBank bank;
    bank.waves.push_back(sineWave(60));
    bank.waves.push_back(sineWave(48));
    bank.waves.push_back(sineWave(53));
    bank.waves.push_back(sineWave(72));
    auto instrument = [](uint32_t b, uint32_t program, long wave, bool drum = false) {
        DlsInstrument in;
        in.bank = b;
        in.program = program;
        in.drum = drum;
        DlsRegion r;
        r.wave = wave;
        in.regions.push_back(r);
        return in;
    };
    bank.instruments = {instrument(0, 0, 0), instrument(0x100, 0, 1), instrument(0, 3, 2), instrument(0, 0, 3, true)};
    struct Case {
        const char* name;
        int channel;
        std::function<void(MidiTrack&)> setUp;
        double hz;  // 0: silent
    };
    const Case cases[] = {
        {"bank 0 program 0", 0, [](MidiTrack&) {}, noteHz(60)},
        {"bank MSB 1", 0, [](MidiTrack& t) { t.controller(0, 0, 0, 1); }, noteHz(72)},
        {"bank MSB 1 with a program it lacks falls back to bank 0", 0,
         [](MidiTrack& t) {
             t.program(0, 0, 3);
             t.controller(0, 0, 0, 1);
         },
         noteHz(67)},
        {"a bank that does not exist falls back to bank 0", 0, [](MidiTrack& t) { t.controller(0, 0, 0, 9); },
         noteHz(60)},
        {"a program that no bank has is silent", 0, [](MidiTrack& t) { t.program(0, 0, 9); }, 0.0},
        {"the drum channel plays the kit", 9, [](MidiTrack&) {}, noteHz(60, 72)},
        {"the drum channel ignores bank select", 9, [](MidiTrack& t) { t.controller(0, 9, 0, 1); }, noteHz(60, 72)},
        {"a drum program the kit lacks falls back to 0", 9, [](MidiTrack& t) { t.program(0, 9, 5); }, noteHz(60, 72)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiTrack t;
        c.setUp(t);
        t.note(0, 192, c.channel, 60);
        MusicSystem system;
        MidiSong s(system.impl(), song(t), bank.write());
        ASSERT_EQ(s.result(), ZVON_OK);
        const auto x = left(s.render(kMidiRate / 2));
        if (c.hz == 0.0) {
            EXPECT_LT(level(x, 0, x.size()), 1.0);
        } else {
            EXPECT_NEAR(cents(frequency(x, 2000, 20000, kMidiRate), c.hz), 0.0, 2.0);
        }
    }
}

TEST(CodecMIDITest, LevelsScaleAsSquaresOfVelocityVolumeAndExpressionAndWithTheRegionsAttenuation)
{
    auto measure = [](int velocity, int volume, int expression, int attenuation) {
        DlsBank bank = oneSineBank();
        bank.instruments[0].regions[0].writeSample = attenuation != 0;
        bank.instruments[0].regions[0].sample.attenuation = attenuation;
        MidiTrack t;
        t.controller(0, 0, 7, volume);
        t.controller(0, 0, 11, expression);
        t.note(0, 192, 0, 60, velocity);
        MusicSystem system;
        MidiSong s(system.impl(), song(t), bank.write());
        EXPECT_EQ(s.result(), ZVON_OK);
        const auto x = left(s.render(kMidiRate / 2));
        return level(x, 4000, 20000);
    };
    const double reference = measure(127, 127, 127, 0);
    ASSERT_GT(reference, 1000.0);
    struct Case {
        const char* name;
        int velocity, volume, expression, attenuation;
        double ratio;
    };
    const Case cases[] = {
        {"velocity 64", 64, 127, 127, 0, std::pow(64.0 / 127, 2)},
        {"volume 90", 127, 90, 127, 0, std::pow(90.0 / 127, 2)},
        {"expression 40", 127, 127, 40, 0, std::pow(40.0 / 127, 2)},
        {"all three", 100, 80, 110, 0, std::pow(100.0 / 127 * 80.0 / 127 * 110.0 / 127, 2)},
        {"region attenuation -6 dB", 127, 127, 127, -6 * 655360, std::pow(10.0, -6.0 / 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(measure(c.velocity, c.volume, c.expression, c.attenuation) / reference, c.ratio, 0.01 + c.ratio * 0.01);
    }
}

TEST(CodecMIDITest, VolumeEnvelopeStagesLastAsTheirArticulationSays)
{
    const int32_t attack = timeCents(0.2);
    const int32_t decay = timeCents(0.3);
    const int32_t release = timeCents(1.0);
    const int sustainPercent = 50;  // of 96 dB down: -48 dB
    DlsBank bank = oneSineBank({{ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_ATTACKTIME, 0, attack},
                                {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_DECAYTIME, 0, decay},
                                {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_SUSTAINLEVEL, 0, sustainPercent * 655360},
                                {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_RELEASETIME, 0, release}});
    MidiTrack t;
    t.controller(0, 0, 7, 127);
    t.note(0, 192, 0, 60);  // one second at the default tempo
    MusicSystem system;
    MidiSong s(system.impl(), song(t), bank.write());
    ASSERT_EQ(s.result(), ZVON_OK);
    const auto x = left(s.render(kMidiRate * 2));
    // Levels of 128-frame windows; times in ms at each window's middle.
    const size_t window = 128;
    const auto env = envelope(x, window);
    auto msOf = [&](size_t i) { return (double(i) + 0.5) * window / kMidiRate * 1000.0; };
    auto dB = [&](size_t i, double peak) { return 20 * std::log10(std::max(env[i], 1e-9) / peak); };
    const double updateMs = 512000.0 / kMidiRate;
    const double attackMs = playerMs(attack);
    const double decayMs = playerMs(decay);
    const double releaseMs = playerMs(release);
    const double peak = *std::max_element(env.begin(), env.end());
    // Attack: a linear rise in gain; the first window at the top is where it ends.
    const size_t top = size_t(std::find_if(env.begin(), env.end(), [&](double v) { return v > 0.97 * peak; }) -
                              env.begin());
    EXPECT_NEAR(msOf(top), attackMs, updateMs + 3);
    // Halfway up, half the gain.
    const size_t half = size_t(std::find_if(env.begin(), env.end(), [&](double v) { return v > 0.5 * peak; }) -
                               env.begin());
    EXPECT_NEAR(msOf(half), attackMs / 2, updateMs + 3);
    // Decay: linear in decibels from 0 to -96 over decayMs: -24 dB a quarter of the way in.
    size_t quarter = top;
    while (quarter < env.size() && dB(quarter, peak) > -24.0) {
        ++quarter;
    }
    EXPECT_NEAR(msOf(quarter), attackMs + decayMs / 4, updateMs + 3);
    // Sustain: held at -48 dB until the note is released at one second.
    const size_t held = size_t(900.0 / 1000 * kMidiRate / window);
    EXPECT_NEAR(dB(held, peak), -48.0, 0.5);
    // Release: a ramp of 96 dB over releaseMs from -48 dB, until the voice falls below 1/1024
    // of full scale (about -60 dB) and stops.
    const size_t releaseAt = size_t(1000.0 / 1000 * kMidiRate / window);
    size_t silent = releaseAt;
    while (silent < env.size() && env[silent] > 0.5) {
        ++silent;
    }
    ASSERT_LT(silent, env.size());
    const double stopDB = 20 * std::log10(1.0 / 1024);
    EXPECT_NEAR(msOf(silent) - 1000.0, (stopDB + 48.0) / -96.0 * releaseMs, updateMs + 3);
    // Halfway to the stop the level has fallen by half of those decibels.
    EXPECT_NEAR(dB(releaseAt + (silent - releaseAt) / 2, peak), (-48.0 + stopDB) / 2, 2.5);
}

TEST(CodecMIDITest, ReleaseLastsAtLeastFiftyMilliseconds)
{
    MidiTrack t;
    t.note(0, 96, 0, 60);
    MusicSystem system;
    MidiSong s(system.impl(), song(t), oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    const auto x = left(s.render(kMidiRate));
    const auto env = envelope(x, 256);
    // The note ends at 0.5 s; without a release time it fades over 50 ms (not at once).
    const size_t end = size_t(0.5 * kMidiRate / 256);
    EXPECT_GT(env[end + 2], 100.0);
    EXPECT_LT(env[end + size_t(0.05 * kMidiRate / 256) + 4], 1.0);
}

TEST(CodecMIDITest, PitchEnvelopeAndVibratoMoveThePitch)
{
    // EG2 to pitch with a depth of +1200 cents: attack 0, decay 0.4 s to a sustain of 25%:
    // the note starts an octave up and settles a quarter of an octave up.
    DlsBank eg2 = oneSineBank({{ZVON::CONN_SRC_EG2, 0, ZVON::CONN_DST_PITCH, 0, 1200 * 65536},
                               {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG2_DECAYTIME, 0, timeCents(0.4)},
                               {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG2_SUSTAINLEVEL, 0, 250 * 65536}});
    MidiTrack t;
    t.note(0, 384, 0, 60);
    {
        MusicSystem system;
        MidiSong s(system.impl(), song(t), eg2.write());
        ASSERT_EQ(s.result(), ZVON_OK);
        const auto x = left(s.render(kMidiRate * 2));
        EXPECT_NEAR(cents(frequency(x, 0, 1024, kMidiRate), kUnityHz), 1200.0, 25.0);
        EXPECT_NEAR(cents(frequency(x, kMidiRate, kMidiRate + 20000, kMidiRate), kUnityHz), 300.0, 2.0);
    }
    // LFO to pitch: 50 cents at 5 Hz; the pitch swings up and down five times a second.
    const double lfoHz = 5.0;
    const int32_t lfoFrequency = int32_t(std::lround((6900.0 + 1200.0 * std::log2(lfoHz / 440.0)) * 65536.0));
    DlsBank vibrato = oneSineBank({{ZVON::CONN_SRC_LFO, 0, ZVON::CONN_DST_PITCH, 0, 50 * 65536},
                                   {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_LFO_FREQUENCY, 0, lfoFrequency}});
    MusicSystem system;
    MidiSong s(system.impl(), song(t), vibrato.write());
    ASSERT_EQ(s.result(), ZVON_OK);
    const auto x = left(s.render(kMidiRate * 2));
    // Pitch in windows of 10 ms; count the rises through the centre.
    std::vector<double> pitch;
    for (size_t at = 0; at + 480 <= x.size() - kMidiRate / 2; at += 480) {
        pitch.push_back(cents(frequency(x, at, at + 480, kMidiRate), kUnityHz));
    }
    const double top = *std::max_element(pitch.begin(), pitch.end());
    const double bottom = *std::min_element(pitch.begin(), pitch.end());
    EXPECT_NEAR(top, 50.0, 8.0);
    EXPECT_NEAR(bottom, -50.0, 8.0);
    int rises = 0;
    for (size_t i = 1; i < pitch.size(); ++i) {
        rises += pitch[i - 1] < 0.0 && pitch[i] >= 0.0 ? 1 : 0;
    }
    const double seconds = double(pitch.size()) * 480 / kMidiRate;
    EXPECT_NEAR(rises / seconds, lfoHz, 0.7);
}

TEST(CodecMIDITest, KeyGroupsCutEachOther)
{
    // Two regions in key group 1 (an open and a closed hi-hat); a third key outside the group.
    DlsBank bank;
    bank.waves.push_back(sineWave());
    DlsInstrument in;
    DlsRegion open, closed, other;
    open.keyLow = open.keyHigh = 46;
    open.keyGroup = 1;
    closed.keyLow = closed.keyHigh = 42;
    closed.keyGroup = 1;
    other.keyLow = other.keyHigh = 50;
    in.regions = {open, closed, other};
    bank.instruments.push_back(in);
    MidiTrack t;
    t.noteOn(0, 0, 46, 100);
    t.noteOn(0, 0, 50, 100);
    t.noteOn(48, 0, 42, 100);
    MusicSystem system;
    MidiSong s(system.impl(), song(t), bank.write());
    ASSERT_EQ(s.result(), ZVON_OK);
    auto keys = [&]() {
        std::vector<int> out;
        ZVON::CodecMIDIChannel& channel = s.song()->m_aChannels[0];
        for (auto* n = channel.mVoices.getNext(); n != &channel.mVoices; n = n->getNext()) {
            out.push_back(static_cast<ZVON::CodecMIDISubChannel*>(n->getData())->mKey);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    s.render(kMidiRate / 8);
    EXPECT_EQ(keys(), (std::vector<int>{46, 50}));
    s.render(kMidiRate / 4);
    EXPECT_EQ(keys(), (std::vector<int>{42, 50}));
}

TEST(CodecMIDITest, AFullPoolGivesTheQuietestReleasingVoiceToANewNote)
{
    // Every voice busy with a long note, the loud second one released and the third one quiet
    // and held; a new note takes the releasing voice, though a held one is quieter; the next,
    // with none releasing, takes the quietest of all. With 4 voices and with the default 32.
    for (int voices : {4, 0}) {
        const int count = voices ? voices : 32;
        SCOPED_TRACE(count);
        const int first = 40;
        MidiTrack t;
        for (int i = 0; i < count; ++i) {
            t.noteOn(0, 0, first + i, i == 2 ? 30 : 127);
        }
        t.noteOff(24, 0, first + 1);
        t.noteOn(48, 0, 100, 127);
        t.noteOn(96, 0, 101, 127);
        DlsBank bank = oneSineBank({{ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_RELEASETIME, 0, timeCents(2.0)}});
        MusicSystem system;
        MidiSong s(system.impl(), song(t), bank.write(), voices);
        ASSERT_EQ(s.result(), ZVON_OK);
        ASSERT_EQ(s.song()->m_nNumVoices, count);
        // The keys sounding (a released voice as minus its key).
        auto keys = [&]() {
            std::vector<int> out;
            ZVON::CodecMIDIChannel& channel = s.song()->m_aChannels[0];
            for (auto* n = channel.mVoices.getNext(); n != &channel.mVoices; n = n->getNext()) {
                auto* v = static_cast<ZVON::CodecMIDISubChannel*>(n->getData());
                out.push_back(v->mKey >= 0 ? v->mKey : -v->mKeyByte);
            }
            std::sort(out.begin(), out.end());
            return out;
        };
        std::vector<int> expected;
        for (int i = 0; i < count; ++i) {
            expected.push_back(i == 1 ? -(first + 1) : first + i);
        }
        std::sort(expected.begin(), expected.end());
        const double tick = framesPerTick(500000, 96);
        s.render(unsigned(36 * tick));
        EXPECT_EQ(keys(), expected) << "the second note is releasing";
        expected.erase(expected.begin());  // -(first + 1), the smallest
        expected.push_back(100);
        s.render(unsigned(24 * tick));
        EXPECT_EQ(keys(), expected) << "the releasing voice was taken";
        expected.erase(std::find(expected.begin(), expected.end(), first + 2));
        expected.push_back(101);
        s.render(unsigned(48 * tick));
        EXPECT_EQ(keys(), expected) << "the quietest held voice was taken";
    }
}

TEST(CodecMIDITest, ATempoFasterThanAnUpdateMovesSeveralTicksAnUpdate)
{
    // 480 ticks a quarter at 500000 us: 50 frames a tick, so 512 frames an update of 10.24
    // ticks.
    MidiTrack t;
    t.note(0, 10, 0, 60);
    MusicSystem system;
    MidiSong s(system.impl(), song(t, 480), oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    EXPECT_EQ(s.song()->m_nSamplesPerUpdate, 512);
    EXPECT_NEAR(s.song()->m_fTickStep, 512.0 / 50.0, 1e-4);
    s.render(512 * 3);
    EXPECT_NEAR(s.song()->m_fSongTime, 3 * 512.0 / 50.0, 1e-3);
}

TEST(CodecMIDITest, MetaTextsBecomeTagsAndSysexIsSkipped)
{
    MidiFile file;
    MidiTrack conductor;
    conductor.meta(0, 3, "Conductor");
    conductor.meta(0, 2, "(c) fixture");
    conductor.meta(96, 1, "verse");
    conductor.at(0, {0xFF, 0x58, 4, 3, 2, 24, 8});
    conductor.at(0, {0xFF, 0x59, 2, 0xFE, 1});
    conductor.at(0, {0xFF, 0x54, 5, 1, 2, 3, 4, 5});
    conductor.at(0, {0xFF, 0x00, 2, 0x12, 0x34});
    MidiTrack notes;
    notes.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    notes.meta(0, 3, "Lead");
    notes.note(0, 96, 2, 60);
    notes.note(0, 96, 5, 64);
    file.tracks = {conductor, notes};
    MusicSystem system;
    MidiSong s(system.impl(), file.write(), oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    ZVON::Metadata* tags = s.codec()->getMetadata();
    ASSERT_NE(tags, nullptr);
    auto text = [&](const char* name) {
        ZVON::ZVON_TAG tag;
        if (tags->getTag(name, 0, &tag) != ZVON_OK) {
            return std::string("<none>");
        }
        return std::string(static_cast<const char*>(tag.data));
    };
    EXPECT_EQ(text("Track 0 Name"), "Conductor");
    EXPECT_EQ(text("Track 1 Name"), "Lead");
    EXPECT_EQ(text("Copyright"), "(c) fixture");
    EXPECT_EQ(text("Text"), "verse");
    ZVON::ZVON_TAG tag;
    ASSERT_EQ(tags->getTag("Text (Time Ms)", 0, &tag), ZVON_OK);
    EXPECT_NEAR(*static_cast<const int*>(tag.data), 500, 50);
    ASSERT_EQ(tags->getTag("Number of channels", 0, &tag), ZVON_OK);
    EXPECT_EQ(*static_cast<const int*>(tag.data), 2);
    ZVON::CodecMIDI& midi = *s.song();
    EXPECT_EQ(midi.m_aTimeSignature[0], 3);
    EXPECT_EQ(midi.m_aTimeSignature[1], 2);
    EXPECT_EQ(midi.m_aKeySignature[0], 0xFE);
    EXPECT_EQ(midi.m_aSMPTEOffset[4], 5);
    EXPECT_EQ(midi.m_nSequenceNumber, 0x1234u);
    // The sysex did not stop the track: both notes sound.
    const auto x = left(s.render(kMidiRate / 4));
    EXPECT_GT(level(x, 1000, x.size()), 1000.0);
}

TEST(CodecMIDITest, MusicChannelVolumesCountAddressedChannelsOnly)
{
    MidiTrack t;
    t.note(0, 192, 2, 60);
    t.note(0, 192, 7, 72);
    MusicSystem system;
    MidiSong s(system.impl(), song(t), oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    ZVON::Codec* c = s.codec();
    int n = 0;
    ASSERT_EQ(c->m_oDescription.getmusicnumchannels(&c->m_oState, &n), ZVON_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(c->m_oDescription.getmusicnumchannels(&c->m_oState, nullptr), ZVON_ERR_INVALID_PARAM);
    // Index 1 is MIDI channel 8: silencing it leaves channel 3's note alone.
    ASSERT_EQ(c->m_oDescription.setmusicchannelvolume(&c->m_oState, 1, 0.0f), ZVON_OK);
    float v = -1.0f;
    ASSERT_EQ(c->m_oDescription.getmusicchannelvolume(&c->m_oState, 1, &v), ZVON_OK);
    EXPECT_EQ(v, 0.0f);
    ASSERT_EQ(c->m_oDescription.getmusicchannelvolume(&c->m_oState, 0, &v), ZVON_OK);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(c->m_oDescription.setmusicchannelvolume(&c->m_oState, 16, 0.5f), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(c->m_oDescription.setmusicchannelvolume(&c->m_oState, 0, 1.5f), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(c->m_oDescription.getmusicchannelvolume(&c->m_oState, 0, nullptr), ZVON_ERR_INVALID_PARAM);
    const auto x = left(s.render(kMidiRate / 2));
    EXPECT_NEAR(cents(frequency(x, 2000, 20000, kMidiRate), noteHz(60)), 0.0, 2.0);
}

TEST(CodecMIDITest, SeekingBackStartsAgainAtTheSongsOwnTempo)
{
    // A tempo change late in the song: after the length scan, and after a seek back, the start
    // plays at the default tempo again.
    MidiTrack t;
    for (uint32_t tick = 0; tick < 384; tick += 48) {
        t.note(tick, 12, 0, 72);
    }
    t.tempo(400, 200000);
    t.note(400, 48, 0, 60);
    MusicSystem system;
    MidiSong s(system.impl(), song(t), oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    const unsigned int frames = kMidiRate * 2;
    const auto first = s.render(frames);
    const auto firstOnsets = onsets(left(first), 500.0, 400);
    ASSERT_GE(firstOnsets.size(), 8u);
    EXPECT_NEAR(double(firstOnsets[1]), 48 * framesPerTick(500000, 96), 512.0);
    s.render(kMidiRate * 2);  // past the tempo change
    ASSERT_EQ(s.seek(0), ZVON_OK);
    const auto again = onsets(left(s.render(frames)), 500.0, 400);
    ASSERT_EQ(again.size(), firstOnsets.size());
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_NEAR(double(again[i]), double(firstOnsets[i]), 512.0) << i;
    }
    // A forward seek lands on an update and plays on from there.
    ASSERT_EQ(s.seek(unsigned(96 * framesPerTick(500000, 96))), ZVON_OK);
    const auto later = onsets(left(s.render(kMidiRate / 2)), 500.0, 400);
    ASSERT_FALSE(later.empty());
    EXPECT_LT(later[0], 48 * framesPerTick(500000, 96) + 1024);
}

TEST(CodecMIDITest, ExtraTracksAndOddChunksAreSkipped)
{
    MidiFile file;
    MidiTrack a, b, c;
    a.note(0, 96, 0, 60);
    b.note(0, 96, 1, 64);
    c.note(0, 96, 2, 67);
    file.tracks = {a, b, c};
    file.trackCountClaim = 1;  // room for two tracks; the third is not stored
    Bytes bytes = file.write();
    // An unknown chunk between the header and the first track.
    const Bytes junk = {'X', 'Y', 'Z', 'W', 0, 0, 0, 3, 1, 2, 3};
    bytes.insert(bytes.begin() + 14, junk.begin(), junk.end());
    MusicSystem system;
    MidiSong s(system.impl(), bytes, oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    EXPECT_EQ(s.song()->m_nNumTracks, 2);
    EXPECT_EQ(s.song()->m_nTracksRead, 2);
    int n = 0;
    s.codec()->m_oDescription.getmusicnumchannels(&s.codec()->m_oState, &n);
    EXPECT_EQ(n, 2);

    // A header longer than six bytes: the chunks start after all of it.
    MidiFile one;
    one.tracks = {c};
    Bytes longer = one.write();
    longer[7] = 8;
    longer.insert(longer.begin() + 14, {0x4D, 0x54});  // two bytes that look like the start of a chunk
    MidiSong t(system.impl(), longer, oneSineBank().write());
    ASSERT_EQ(t.result(), ZVON_OK);
    EXPECT_EQ(t.song()->m_nTracksRead, 1);
    const auto x = left(t.render(kMidiRate / 4));
    EXPECT_NEAR(cents(frequency(x, 2000, 10000, kMidiRate), noteHz(67)), 0.0, 2.0);
}

TEST(CodecMIDITest, RegionsWithoutAWaveAndKeysWithoutARegionAreSilent)
{
    struct Case {
        const char* name;
        long wave;
        int keyLow, keyHigh;
    };
    const Case cases[] = {
        {"no wave link", -1, 0, 127},
        {"a link past the wave pool", 5, 0, 127},
        {"a link far past the wave pool", 0x7FFFFFFF, 0, 127},
        {"the key outside every region", 0, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlsBank bank = oneSineBank();
        bank.instruments[0].regions[0].wave = c.wave;
        bank.instruments[0].regions[0].keyLow = c.keyLow;
        bank.instruments[0].regions[0].keyHigh = c.keyHigh;
        MidiTrack t;
        t.note(0, 96, 0, 60);
        MusicSystem system;
        MidiSong s(system.impl(), song(t), bank.write());
        ASSERT_EQ(s.result(), ZVON_OK);
        const auto x = left(s.render(kMidiRate / 4));
        EXPECT_LT(level(x, 0, x.size()), 1.0);
    }
}

TEST(CodecMIDITest, EveryTruncationAndDamagedTrackOpensOrFailsCleanly)
{
    MidiFile file;
    MidiTrack a, b;
    a.meta(0, 3, "name");
    a.tempo(0, 400000);
    a.runningStatus = true;
    a.note(0, 24, 0, 60).note(24, 24, 0, 62).controller(30, 0, 7, 90).bend(30, 0, 100);
    a.sysex(40, {1, 2, 3, 0xF7});
    b.program(0, 9, 0).note(0, 10, 9, 38).note(12, 20, 1, 70);
    file.tracks = {a, b};
    const Bytes full = file.write();
    const Bytes bank = oneSineBank().write();
    TempFile bankFile(bank, ".dls");
    ZVON_CREATESOUNDEXINFO info = {};
    info.cbsize = int(sizeof(info));
    info.dlsname = bankFile.path().c_str();
    MusicSystem system;
    auto tryOpen = [&](const Bytes& bytes) {
        OpenSong open(system.impl(), ZVON::CodecMIDI::getDescriptionEx(), bytes, 0, &info);
        const ZVON_RESULT r = open.result();
        EXPECT_TRUE(r == ZVON_OK || r == ZVON_ERR_FORMAT || r == ZVON_ERR_FILE_END) << r;
        if (r == ZVON_OK) {
            open.render(2048);
        }
    };
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        tryOpen(Bytes(full.begin(), full.begin() + long(n)));
    }
    // Lying lengths: a track longer than the file, a meta and a sysex longer than the track.
    Bytes longTrack = full;
    longTrack[18] = 0x7F;
    tryOpen(longTrack);
    MidiTrack liar;
    liar.endOfTrack = false;
    liar.at(0, {0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'x'});
    liar.at(0, {0xF0, 0x8F, 0xFF, 0xFF, 0x7F});
    MidiFile lying;
    lying.tracks = {liar};
    tryOpen(lying.write());
    // A delta far in the future: the length scan does not walk there step by step.
    MidiTrack far;
    far.note(0, 0x0FFFFFFF, 0, 60);
    MidiFile farFile;
    farFile.division = 0x7FFF;
    farFile.tracks = {far};
    tryOpen(farFile.write());
}

} // namespace

namespace {

TEST(CodecMIDITest, ATempoOfZeroIsIgnored)
{
    MidiTrack t;
    t.tempo(0, 250000);
    t.tempo(48, 0);
    t.note(96, 24, 0, 72);
    MusicSystem system;
    MidiSong s(system.impl(), song(t), oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    EXPECT_EQ(s.song()->m_nTempo, 500000u) << "back at the song's own tempo after the scan";
    const auto found = onsets(left(s.render(kMidiRate)), 500.0, 400);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(double(found[0]), 96 * framesPerTick(250000, 96), 512.0);
    EXPECT_NEAR(double(s.lengthFrames()), 120 * framesPerTick(250000, 96), 10 * framesPerTick(250000, 96));
}

TEST(CodecMIDITest, ATinyLastTrackIsReadToo)
{
    // The last chunk holds one note and no end-of-track: 8 bytes of header and 8 of events, so
    // it starts 16 bytes before the file's end.
    MidiTrack conductor;
    conductor.tempo(0, 500000);
    MidiTrack tiny;
    tiny.endOfTrack = false;
    tiny.note(0, 96, 0, 72);
    MidiFile f;
    f.tracks = {conductor, tiny};
    const Bytes bytes = f.write();
    ASSERT_EQ(tiny.write().size(), 8u);
    MusicSystem system;
    MidiSong s(system.impl(), bytes, oneSineBank().write());
    ASSERT_EQ(s.result(), ZVON_OK);
    const auto x = left(s.render(kMidiRate / 4));
    EXPECT_NEAR(cents(frequency(x, 2000, 10000, kMidiRate), noteHz(72)), 0.0, 2.0);
}

} // namespace
