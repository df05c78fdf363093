// A far seek in a tracker song against playing the song to the same frame, in the same run,
// 48 kHz stereo 16-bit, 100 passes in:
// - "TrackerSeek/repeating/..." a MOD whose passes start in the same state (short notes, one
//   speed): the seek skips whole passes;
// - "TrackerSeek/changing/..." a MOD whose passes never start alike (a tone sounds on through
//   every pass, elsewhere in its loop each time): the seek plays every tick, as playing does.
// ".../seek" and ".../play" report the seconds each takes; ".../ratio" runs both in one run and
// reports "speed" (playing's time over the seek's) and "passes" (the passes of ticks the seek ran).
// With real songs fetched (scripts/fetch-modules; the folder in RAVELMOOR_MODULES, else
// build/modules under the working directory), "TrackerSeek/real/NAME/ratio" does the same an hour
// into a few of them, looping, notes sounding across their passes' starts.
#include "RealSongsSupport.h"

#include "music/CodecIT.h"
#include "music/CodecMOD.h"
#include "music/CodecS3M.h"
#include "music/CodecXM.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

using namespace musictest;

namespace {

constexpr unsigned int kPasses = 100;

struct SeekFixture {
    Bytes bytes;
    unsigned int passFrames;  // one pass once the first has played
    unsigned int passTicks;
    const ZVON::ZVON_CODEC_DESCRIPTION_EX* (*description)() = &describeMOD;
    unsigned int target = 0;  // frames sought; 0: kPasses passes and a little

    static const ZVON::ZVON_CODEC_DESCRIPTION_EX* describeMOD() { return ZVON::CodecMOD::getDescriptionEx(); }
    unsigned int frames() const { return target ? target : kPasses * passFrames + 4321; }
};

const SeekFixture& repeating()
{
    // Two orders of 64 rows at speed 6, 960 frames a tick.
    static const SeekFixture f{quietStartsMod(), 2 * 64 * 6 * 960, 2 * 64 * 6};
    return f;
}

const SeekFixture& changing()
{
    // The second order of 64 rows at speed 6, jumping to itself.
    static const SeekFixture f{heldToneMod(), 64 * 6 * 960, 64 * 6};
    return f;
}

struct Timed {
    double seconds;
    uint64_t ticks;
};

Timed seekOnce(MusicSystem& system, const SeekFixture& fixture)
{
    OpenSong song(system.impl(), fixture.description(), fixture.bytes, ZVON_MODE_LOOP_NORMAL);
    const uint64_t before = song.song()->m_nTicksRun;
    const auto start = std::chrono::steady_clock::now();
    song.codec()->m_oDescription.setposition(&song.codec()->m_oState, 0, fixture.frames(), ZVON_TIMEUNIT_PCM);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            song.song()->m_nTicksRun - before};
}

Timed playOnce(MusicSystem& system, const SeekFixture& fixture)
{
    OpenSong song(system.impl(), fixture.description(), fixture.bytes, ZVON_MODE_LOOP_NORMAL);
    const uint64_t before = song.song()->m_nTicksRun;
    std::vector<int16_t> out(48000 * 2);
    const unsigned int frames = fixture.frames();
    const auto start = std::chrono::steady_clock::now();
    for (unsigned int done = 0; done < frames;) {
        const unsigned int n = std::min(48000u, frames - done);
        unsigned int got = 0;
        if (song.codec()->m_oDescription.read(&song.codec()->m_oState, out.data(), n * 4, &got) != ZVON_OK) {
            // The end of a song that ends: it starts again, as a looping stream does.
            song.codec()->m_oDescription.setposition(&song.codec()->m_oState, 0, 0, ZVON_TIMEUNIT_PCM);
        }
        benchmark::DoNotOptimize(out.data());
        done += got / 4;
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            song.song()->m_nTicksRun - before};
}

void BM_Seek(benchmark::State& state, const SeekFixture& (*fixture)(), Timed (*run)(MusicSystem&, const SeekFixture&))
{
    MusicSystem system(48000);
    uint64_t ticks = 0;
    for (auto _ : state) {
        const Timed t = run(system, fixture());
        state.SetIterationTime(t.seconds);
        ticks += t.ticks;
    }
    state.counters["passes"] = double(ticks) / double(state.iterations()) / fixture().passTicks;
}
BENCHMARK_CAPTURE(BM_Seek, repeatingSeek, &repeating, &seekOnce)
    ->Name("TrackerSeek/repeating/seek")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Seek, repeatingPlay, &repeating, &playOnce)
    ->Name("TrackerSeek/repeating/play")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Seek, changingSeek, &changing, &seekOnce)
    ->Name("TrackerSeek/changing/seek")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Seek, changingPlay, &changing, &playOnce)
    ->Name("TrackerSeek/changing/play")->UseManualTime()->Unit(benchmark::kMillisecond);

void ratio(benchmark::State& state, const SeekFixture& fixture)
{
    MusicSystem system(48000);
    double seek = 0.0;
    double play = 0.0;
    uint64_t ticks = 0;
    for (auto _ : state) {
        const Timed s = seekOnce(system, fixture);
        seek += s.seconds;
        ticks += s.ticks;
        play += playOnce(system, fixture).seconds;
    }
    state.counters["speed"] = play / seek;
    state.counters["passes"] = double(ticks) / double(state.iterations()) / fixture.passTicks;
}

void BM_Ratio(benchmark::State& state, const SeekFixture& (*fixture)())
{
    ratio(state, fixture());
}
BENCHMARK_CAPTURE(BM_Ratio, repeating, &repeating)->Name("TrackerSeek/repeating/ratio")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ratio, changing, &changing)->Name("TrackerSeek/changing/ratio")->Unit(benchmark::kMillisecond);

// The real songs, registered when their files are there: a pass is the length an accurate open
// measures (the ticks of playing it counted once), the seek an hour in.
const bool gRealSongs = [] {
    for (RealSong& song : realSongs({"tecnoballz.mod", "gd-giirm.s3m", "music_game.zik", "pingus-9.it"})) {
        auto fixture = std::make_shared<SeekFixture>();
        fixture->bytes = std::move(song.aBytes);
        fixture->description = song.describe;
        fixture->target = 3600 * 48000;
        {
            MusicSystem system(48000);
            OpenSong measured(system.impl(), song.describe(), fixture->bytes, ZVON_MODE_ACCURATE_TIME);
            fixture->passFrames = measured.result() == ZVON_OK ? measured.format().lengthpcm : 0;
        }
        if (fixture->passFrames == 0 || fixture->passFrames == 0xFFFFFFFFu) {
            continue;
        }
        {
            MusicSystem system(48000);
            fixture->passTicks = unsigned(playOnce(system, SeekFixture{fixture->bytes, 0, 1, song.describe,
                                                                       fixture->passFrames}).ticks);
        }
        const std::string name = "TrackerSeek/real/" + song.sName + "/ratio";
        benchmark::RegisterBenchmark(name.c_str(), [fixture](benchmark::State& state) {
            ratio(state, *fixture);
        })->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    return true;
}();

} // namespace
