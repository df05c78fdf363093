// MIDI rendering speed: a song keeping 32 voices busy (eight channels of four-note chords
// struck every beat for ten seconds, with bends and volume changes) rendered to 48 kHz stereo
// 16-bit. "Midi/ours" plays it through a small DLS bank, "Midi/fluidsynth" through the General
// MIDI SoundFont with 32 voices, reverb and chorus off; both report seconds of audio per second
// of CPU as "audio_per_s". "Midi/ratio" renders both in one run and reports ours over
// fluidsynth's speed as "speed".
#include "MidiTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

#if RAVELMOOR_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

using namespace miditest;
using musictest::MusicSystem;

namespace {

constexpr unsigned int kSeconds = 10;
// 480,000 frames, rendered by both synthesizers as ten blocks of 48,000. Keep kFrames a multiple
// of the block, or the last block would run past it.
constexpr unsigned int kFrames = kSeconds * 48000;
const char* const kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

Bytes fixtureSong()
{
    MidiTrack t;
    // 500,000 microseconds per quarter note is 120 beats a minute, hence the kSeconds * 2 beats
    // below.
    t.tempo(0, 500000);
    for (int c = 0; c < 8; ++c) {
        // Programs 0, 3, 6 up to 21, the same ones that fixtureBank() defines. Changing the step
        // here needs the same change there, or channels would ask for instruments the bank lacks.
        t.program(0, c, c * 3);
        t.controller(0, c, 7, 90 + c * 4);
    }
    // Beats are laid 96 ticks apart. Nothing here sets the file's ticks per quarter note, so the
    // ten-second length depends on MidiFile's default agreeing with that 96.
    for (uint32_t beat = 0; beat < kSeconds * 2; ++beat) {
        for (int c = 0; c < 8; ++c) {
            for (int n = 0; n < 4; ++n) {
                // Eight channels of four notes strike 32 notes a beat, the voice limit given to
                // both synthesizers. Keys run from 48 to 48 + 21 + 12 + 4 = 85, so they fall on
                // both sides of the bank's split at 60, and beat % 5 moves the chords from beat to
                // beat.
                t.note(beat * 96, 90, c, 48 + c * 3 + n * 4 + int(beat % 5), 90);
            }
            // Cycles through -1000, 0 and 1000, part-way into the beat, so that pitch changes
            // while notes are sounding.
            t.bend(beat * 96 + 40, c, int(beat % 3) * 1000 - 1000);
            // Controller 11 is expression. It steps through 100, 109, 118 and 127, the last being
            // the largest value a MIDI controller can hold.
            t.controller(beat * 96 + 48, c, 11, 100 + int(beat % 4) * 9);
        }
    }
    MidiFile f;
    // Format 0 means a single track carrying all the channels, which is why everything above goes
    // into one MidiTrack.
    f.format = 0;
    f.tracks = {t};
    return f.write();
}

Bytes fixtureBank()
{
    DlsBank bank;
    bank.waves.push_back(sineWave());
    DlsWave other = sineWave();
    other.data = sine(24, 80, 16000);
    other.sample.unityNote = 55;
    bank.waves.push_back(other);
    for (uint32_t program = 0; program < 24; program += 3) {
        DlsInstrument in;
        in.program = program;
        // Only the edges that meet are set, keys up to 59 on the first wave and from 60 on the
        // second; the outer limits stay at DlsRegion's defaults.
        DlsRegion low, high;
        low.keyHigh = 59;
        low.wave = 0;
        high.keyLow = 60;
        high.wave = 1;
        in.regions = {low, high};
        // DLS articulation values are 16.16 fixed point. Sustain counts tenths of a percent, so
        // 700 is 70%, and the LFO's pitch depth is in cents, so 10 is a tenth of a semitone.
        in.art = {{ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_ATTACKTIME, 0, timeCents(0.01)},
                  {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_DECAYTIME, 0, timeCents(0.3)},
                  {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_SUSTAINLEVEL, 0, 700 * 65536},
                  {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_RELEASETIME, 0, timeCents(0.1)},
                  {ZVON::CONN_SRC_LFO, 0, ZVON::CONN_DST_PITCH, 0, 10 * 65536}};
        bank.instruments.push_back(in);
    }
    return bank.write();
}

const Bytes& song()
{
    static const Bytes bytes = fixtureSong();
    return bytes;
}

double secondsOfOurs(MusicSystem& system)
{
    // Parsing and the building of the bank happen before the clock starts, so only rendering is
    // timed.
    MidiSong midi(system.impl(), song(), fixtureBank(), 32);
    if (midi.result() != ZVON_OK) {
        // A song that fails to load counts as a huge time, which drives the reported speed towards
        // zero.
        return 1e9;
    }
    const auto start = std::chrono::steady_clock::now();
    for (unsigned int done = 0; done < kFrames; done += 48000) {
        const auto out = midi.render(48000);
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#if RAVELMOOR_HAVE_FLUIDSYNTH
double secondsOfFluidsynth()
{
    // Passing a null function silences fluidsynth's warnings and information messages.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 48000.0);
    fluid_settings_setint(settings, "synth.polyphony", 32);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    // Makes the player advance with the samples rendered instead of the system timer. With the
    // timer, rendering faster than real time would run ahead of the song's events.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, kSoundFont, 1);
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add_mem(player, song().data(), song().size());
    fluid_player_play(player);
    const auto start = std::chrono::steady_clock::now();
    std::vector<int16_t> out(48000 * 2);
    for (unsigned int done = 0; done < kFrames; done += 48000) {
        // Left and right share one buffer, at offsets 0 and 1 with a stride of 2, which yields
        // interleaved stereo.
        fluid_synth_write_s16(synth, 48000, out.data(), 0, 2, out.data(), 1, 2);
        benchmark::DoNotOptimize(out.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The player uses the synth and the synth uses the settings, so they are deleted in the
    // reverse order of creation.
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return seconds;
}
#endif

void BM_MidiOurs(benchmark::State& state)
{
    MusicSystem system(48000);
    double total = 0.0;
    for (auto _ : state) {
        total += secondsOfOurs(system);
    }
    // Ten seconds of audio per iteration over the summed render time: three iterations taking 1.5
    // s in all give 20.
    state.counters["audio_per_s"] = kSeconds * double(state.iterations()) / total;
}
BENCHMARK(BM_MidiOurs)->Name("Midi/ours")->Unit(benchmark::kMillisecond);

#if RAVELMOOR_HAVE_FLUIDSYNTH
void BM_MidiFluidsynth(benchmark::State& state)
{
    double total = 0.0;
    for (auto _ : state) {
        total += secondsOfFluidsynth();
    }
    state.counters["audio_per_s"] = kSeconds * double(state.iterations()) / total;
}
BENCHMARK(BM_MidiFluidsynth)->Name("Midi/fluidsynth")->Unit(benchmark::kMillisecond);

void BM_MidiRatio(benchmark::State& state)
{
    MusicSystem system(48000);
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        ours += secondsOfOurs(system);
        theirs += secondsOfFluidsynth();
    }
    // Both render the same length, so the inverse ratio of times is the ratio of speeds; above 1
    // means ours is faster.
    state.counters["speed"] = theirs / ours;
}
BENCHMARK(BM_MidiRatio)->Name("Midi/ratio")->Unit(benchmark::kMillisecond);
#endif

} // namespace
