// Tracker rendering speed, each format against libopenmpt on the same module in the same run,
// rendered to 48 kHz stereo 16-bit:
// - "Tracker/..." a 16-channel S3M fixture (looping tones with vibrato, slides and arpeggios on
//   every column);
// - "TrackerXM/..." a 16-channel XM fixture of instruments with volume and pan envelopes,
//   auto-vibrato and fade-outs;
// - "TrackerIT/..." a 32-channel IT fixture whose instruments keep background notes (new-note
//   actions continue and fade) through resonant low-pass filters.
// ".../ours" and ".../libopenmpt" report seconds of audio per second of CPU as "audio_per_s";
// ".../ratio" renders both in one run and reports ours over libopenmpt's speed as "speed".
// With real songs fetched (scripts/fetch-modules; the folder in RAVELMOOR_MODULES, else
// build/modules under the working directory), "Real/NAME/ratio" does the same for a few MOD,
// S3M, XM and IT songs of Debian's game-data packages.
#include "ItTestSupport.h"
#include "RealSongsSupport.h"

#include "music/CodecIT.h"
#include "music/CodecMOD.h"
#include "music/CodecS3M.h"
#include "music/CodecXM.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#if RAVELMOOR_HAVE_LIBOPENMPT
#include <libopenmpt/libopenmpt.hpp>
#endif

using namespace musictest;

namespace {

// Both renderers loop in blocks of 48000 frames, so a whole number of seconds makes them render
// exactly kFrames: 10 * 48000 = 480000 frames, ten blocks.
constexpr unsigned int kSeconds = 10;
constexpr unsigned int kFrames = kSeconds * 48000;

// Builds the S3M module in memory. Every fourth row starts a note on all 16 channels, and the
// samples loop over their whole length, so the mixer has no silent stretches to skip.
Bytes fixture()
{
    S3mFile s3m;
    for (int c = 0; c < 16; ++c) {
        s3m.aSettings[c] = uint8_t(c < 8 ? c : c);
    }
    for (int i = 0; i < 4; ++i) {
        S3mSample s;
        s.aData = unsignedSine(16 + i * 8, 64, 90);
        s.bLoop = true;
        s.nLoopEnd = unsigned(s.aData.size());
        s.nVolume = 48;
        s3m.aSamples.push_back(s);
    }
    s3m.aOrders = {0, 1, 0, 1};
    for (int p = 0; p < 2; ++p) {
        for (int row = 0; row < 64; row += 4) {
            for (int c = 0; c < 16; ++c) {
                S3mCell cell;
                cell.nNote = 0x30 + ((row / 4 + c + p) % 24);
                cell.nInstrument = 1 + (c % 4);
                const int kind = (row / 4 + c) % 4;
                // S3M numbers its effects from A = 1, so these are H (vibrato), D (volume slide),
                // J (arpeggio) and R (tremolo). The kind shifts by one per channel and per note
                // row, so all four run side by side: row 8, channel 3 gives (2 + 3) % 4 = 1, a
                // slide with parameter 0x02.
                cell.nEffect = kind == 0 ? 8 : kind == 1 ? 4 : kind == 2 ? 10 : 18;
                cell.nParam = kind == 1 ? 0x02 : 0x46;
                s3m.put(p, row, c, cell);
            }
        }
    }
    return s3m.write();
}

// Builds the XM module. Notes start every fourth row and are released two rows later, so the
// envelopes pass through both their held and their released parts.
Bytes xmFixture()
{
    XmFile xm;
    xm.nChannels = 16;
    for (int i = 0; i < 4; ++i) {
        XmInstrument ins = toneInstrument(true, 48);
        ins.aSamples[0].aValues = sineValues(16 + i * 8, 16, 90);
        ins.aSamples[0].nLoopLength = unsigned(ins.aSamples[0].aValues.size());
        ins.oVolume.aPoints = {{0, 64}, {8, 40}, {20, 50}, {40, 0}};
        // Bit 1 switches the envelope on and bit 2 its sustain. The level waits at point 2, value
        // 50 at tick 20, until the key is released, then falls to 0 at tick 40.
        ins.oVolume.nType = 1 | 2;
        ins.oVolume.nSustain = 2;
        ins.oPan.aPoints = {{0, 16}, {16, 48}};
        ins.oPan.nType = 1;
        ins.nVibratoType = i % 4;
        ins.nVibratoDepth = 6;
        ins.nVibratoRate = 10;
        ins.nVibratoSweep = 4;
        ins.nFadeOut = 400;
        xm.aInstruments.push_back(ins);
    }
    xm.aOrders = {0, 1, 0, 1};
    xm.aPatterns.resize(2);
    for (int p = 0; p < 2; ++p) {
        for (int row = 0; row < 64; row += 4) {
            for (int c = 0; c < 16; ++c) {
                const int kind = (row / 4 + c) % 4;
                // The notes run from 37 to 60, and volume column 0x50 sets full volume, 64. Kinds
                // 2 and 3 carry effect 0, which is an arpeggio here because its parameter 0x46
                // isn't zero. Row 4, channel 0 of pattern 0 gets note 38, instrument 1 and the
                // slide 0x0A with 0x02.
                xm.cell(p, row, c) = {37 + ((row / 4 + c + p) % 24), 1 + (c % 4), 0x50, kind == 0 ? 4 : kind == 1 ? 0x0A : 0,
                                      kind == 1 ? 0x02 : 0x46};
                // Note 97 is XM's key-off. It lets the volume envelope leave its sustain point and
                // starts the fade-out; without it neither would be measured.
                xm.cell(p, row + 2, c) = {97, 0, 0, 0, 0};
            }
        }
    }
    return xm.write();
}

// Builds the IT module. Notes come every second row while older ones still sound in the
// background, so more voices than the 32 channels can be mixing at once.
Bytes itFixture()
{
    ItFile it;
    for (int i = 0; i < 4; ++i) {
        ItSample s = itTone(true, 16 + i * 8);
        s.aValues = sineValues(16 + i * 8, 16, 90);
        s.nLoopEnd = unsigned(s.aValues.size());
        s.nVolume = 48;
        it.aSamples.push_back(s);
        ItInstrument ins(i + 1);
        ins.nNewNoteAction = i % 2 ? 3 : 1;  // fade, continue
        // The same note struck again in a channel fades its older copy, which together with the
        // volume envelope's end at 0 on tick 30 keeps background voices from piling up.
        ins.nDuplicateCheckType = 1;
        ins.nDuplicateCheckAction = 2;
        ins.nFadeOut = 128;
        // The top bit switches the instrument's own cutoff on and the low seven bits hold it: 60,
        // 70, 80 and 90 for the four instruments. Resonance is stored the same way.
        ins.nCutoff = 0x80 | (60 + 10 * i);
        ins.nResonance = 0x80 | 40;
        ins.oVolume.aNodes = {{0, 64}, {10, 40}, {30, 0}};
        ins.oVolume.nFlags = 1;
        ins.oPitch.aNodes = {{0, 16}, {20, -16}};
        ins.oPitch.nFlags = 1 | 0x80;  // drives the filter
        it.aInstruments.push_back(ins);
    }
    it.aOrders = {0, 1, 0, 1};
    it.aPatterns.resize(2);
    for (int p = 0; p < 2; ++p) {
        for (int row = 0; row < 64; row += 2) {
            for (int c = 0; c < 32; ++c) {
                // Leaves a third of the cells empty, so notes also sound on undisturbed. In each
                // channel two note rows are followed by one gap.
                if ((row / 2 + c) % 3 == 0) {
                    continue;
                }
                const int kind = (row / 2 + c) % 4;
                // Row 2, channel 3 of pattern 0: 1 + 3 = 4 isn't a multiple of 3, so it is filled
                // with note 52, instrument 4 and kind 0, a vibrato with 0x46.
                it.cell(p, row, c) = itNote(48 + ((row / 2 + c + p) % 24), 1 + (c % 4), 40,
                                            kind == 0 ? 8 : kind == 1 ? 4 : kind == 2 ? 10 : 0, kind == 1 ? 0x02 : 0x46);
            }
        }
    }
    return it.write();
}

// One module for both renderers: ours opens it through the codec description, libopenmpt reads
// only the bytes.
struct Fixture {
    const ZVON::ZVON_CODEC_DESCRIPTION_EX* (*description)();
    Bytes bytes;
};

const Fixture& s3mModule()
{
    // Built on the first call and kept for the whole run. The lambda spells out its return type
    // because it must match the function pointer's exactly to convert to it.
    static const Fixture f{[]() -> const ZVON::ZVON_CODEC_DESCRIPTION_EX* { return ZVON::CodecS3M::getDescriptionEx(); },
                           fixture()};
    return f;
}

const Fixture& xmModule()
{
    static const Fixture f{[]() -> const ZVON::ZVON_CODEC_DESCRIPTION_EX* { return ZVON::CodecXM::getDescriptionEx(); },
                           xmFixture()};
    return f;
}

const Fixture& itModule()
{
    static const Fixture f{[]() -> const ZVON::ZVON_CODEC_DESCRIPTION_EX* { return ZVON::CodecIT::getDescriptionEx(); },
                           itFixture()};
    return f;
}

// Returns the wall time of rendering kFrames. The song is opened before the clock starts, so
// parsing isn't counted, and it is opened afresh on every call, so each timing begins at the
// song's start.
double secondsOfOurs(MusicSystem& system, const Fixture& fixture)
{
    OpenSong song(system.impl(), fixture.description(), fixture.bytes);
    const auto start = std::chrono::steady_clock::now();
    std::vector<int16_t> out(48000 * 2);
    auto* codec = song.codec();
    for (unsigned int done = 0; done < kFrames; done += 48000) {
        unsigned int got = 0;
        // The length is in bytes: 48000 frames of two 16-bit samples, 4 bytes a frame.
        codec->m_oDescription.read(&codec->m_oState, out.data(), 48000 * 4, &got);
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#if RAVELMOOR_HAVE_LIBOPENMPT
// The counterpart of secondsOfOurs, with the same block size, output format and clock placement.
// Change the two together or the ratio stops comparing like with like.
double secondsOfLibopenmpt(const Fixture& fixture)
{
    openmpt::module mod(reinterpret_cast<const char*>(fixture.bytes.data()), fixture.bytes.size());
    // Length 2 is linear interpolation, and strength 0 turns volume ramping off. Both cost less
    // than libopenmpt's defaults, so "speed" compares against its cheaper settings.
    mod.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    mod.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
    mod.set_repeat_count(-1);
    const auto start = std::chrono::steady_clock::now();
    std::vector<int16_t> out(48000 * 2);
    for (unsigned int done = 0; done < kFrames; done += 48000) {
        mod.read_interleaved_stereo(48000, 48000, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
#endif

// The counter uses only the time secondsOfOurs returns. The milliseconds the benchmark library
// prints also cover opening the song and, in the first iteration, building the fixture.
void BM_Ours(benchmark::State& state, const Fixture& (*fixture)())
{
    MusicSystem system(48000);
    double total = 0.0;
    for (auto _ : state) {
        total += secondsOfOurs(system, fixture());
    }
    // Three iterations taking 0.6 s in all report 10 * 3 / 0.6 = 50 seconds of audio per second.
    state.counters["audio_per_s"] = kSeconds * double(state.iterations()) / total;
}
BENCHMARK_CAPTURE(BM_Ours, s3m, &s3mModule)->Name("Tracker/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, xm, &xmModule)->Name("TrackerXM/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, it, &itModule)->Name("TrackerIT/ours")->Unit(benchmark::kMillisecond);

#if RAVELMOOR_HAVE_LIBOPENMPT
void BM_Libopenmpt(benchmark::State& state, const Fixture& (*fixture)())
{
    double total = 0.0;
    for (auto _ : state) {
        total += secondsOfLibopenmpt(fixture());
    }
    state.counters["audio_per_s"] = kSeconds * double(state.iterations()) / total;
}
BENCHMARK_CAPTURE(BM_Libopenmpt, s3m, &s3mModule)->Name("Tracker/libopenmpt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libopenmpt, xm, &xmModule)->Name("TrackerXM/libopenmpt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libopenmpt, it, &itModule)->Name("TrackerIT/libopenmpt")->Unit(benchmark::kMillisecond);

void BM_Ratio(benchmark::State& state, const Fixture& (*fixture)())
{
    MusicSystem system(48000);
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        ours += secondsOfOurs(system, fixture());
        theirs += secondsOfLibopenmpt(fixture());
    }
    // A ratio of summed times, above 1 when ours is faster: 0.9 s of theirs against 0.3 s of ours
    // gives 3. Alternating the two inside one loop exposes both to the same machine load.
    state.counters["speed"] = theirs / ours;
}
BENCHMARK_CAPTURE(BM_Ratio, s3m, &s3mModule)->Name("Tracker/ratio")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ratio, xm, &xmModule)->Name("TrackerXM/ratio")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ratio, it, &itModule)->Name("TrackerIT/ratio")->Unit(benchmark::kMillisecond);

// The real songs, registered when their files are there.
const bool gRealSongs = [] {
    for (RealSong& song : realSongs({"tecnoballz.mod", "fridge-in-space_from_reg-zbb.mod", "gd-giirm.s3m",
                                     "music_game.zik", "music_congratulations.zik", "pingus-1.it", "gd-cancn.it"})) {
        // Shared ownership, because the benchmark runs long after this initialiser has returned;
        // the lambda's copy keeps the module's bytes alive until then.
        auto fixture = std::make_shared<Fixture>();
        fixture->description = song.describe;
        fixture->bytes = std::move(song.aBytes);
        const std::string name = "Real/" + song.sName + "/ratio";
        benchmark::RegisterBenchmark(name.c_str(), [fixture](benchmark::State& state) {
            MusicSystem system(48000);
            double ours = 0.0;
            double theirs = 0.0;
            for (auto _ : state) {
                ours += secondsOfOurs(system, *fixture);
                theirs += secondsOfLibopenmpt(*fixture);
            }
            state.counters["speed"] = theirs / ours;
        })->Unit(benchmark::kMillisecond);
    }
    return true;
}();
#endif

} // namespace
