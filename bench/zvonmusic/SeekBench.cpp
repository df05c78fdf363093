// A far seek in a tracker song against playing the song to the same frame, in the same run,
// 48 kHz stereo 16-bit, 100 passes in:
// - "TrackerSeek/repeating/..." a MOD whose passes start in the same state (short notes, one
//   speed): the seek skips whole passes;
// - "TrackerSeek/changing/..." a MOD whose speed change stays (no two passes start alike): the
//   seek plays every tick, as playing does.
// ".../seek" and ".../play" report the seconds each takes; ".../ratio" runs both in one run and
// reports "speed" (playing's time over the seek's) and "passes" (the passes of ticks the seek ran).
#include "MusicTestSupport.h"

#include "music/CodecMOD.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace musictest;

namespace {

constexpr unsigned int kPasses = 100;

struct SeekFixture {
    Bytes bytes;
    unsigned int passFrames;  // one pass once the first has played
    unsigned int passTicks;
};

const SeekFixture& repeating()
{
    // Two orders of 64 rows at speed 6, 960 frames a tick.
    static const SeekFixture f{quietStartsMod(), 2 * 64 * 6 * 960, 2 * 64 * 6};
    return f;
}

const SeekFixture& changing()
{
    // 64 rows at speed 3 once the first pass has set it.
    static const SeekFixture f{speedThatStaysMod(), 64 * 3 * 960, 64 * 3};
    return f;
}

struct Timed {
    double seconds;
    uint64_t ticks;
};

Timed seekOnce(MusicSystem& system, const SeekFixture& fixture)
{
    OpenSong song(system.impl(), ZVON::CodecMOD::getDescriptionEx(), fixture.bytes, ZVON_MODE_LOOP_NORMAL);
    const uint64_t before = song.song()->m_nTicksRun;
    const auto start = std::chrono::steady_clock::now();
    song.codec()->m_oDescription.setposition(&song.codec()->m_oState, 0, kPasses * fixture.passFrames + 4321,
                                             ZVON_TIMEUNIT_PCM);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            song.song()->m_nTicksRun - before};
}

Timed playOnce(MusicSystem& system, const SeekFixture& fixture)
{
    OpenSong song(system.impl(), ZVON::CodecMOD::getDescriptionEx(), fixture.bytes, ZVON_MODE_LOOP_NORMAL);
    const uint64_t before = song.song()->m_nTicksRun;
    std::vector<int16_t> out(48000 * 2);
    const unsigned int frames = kPasses * fixture.passFrames + 4321;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned int done = 0; done < frames;) {
        const unsigned int n = std::min(48000u, frames - done);
        unsigned int got = 0;
        song.codec()->m_oDescription.read(&song.codec()->m_oState, out.data(), n * 4, &got);
        benchmark::DoNotOptimize(out.data());
        done += n;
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

void BM_Ratio(benchmark::State& state, const SeekFixture& (*fixture)())
{
    MusicSystem system(48000);
    double seek = 0.0;
    double play = 0.0;
    uint64_t ticks = 0;
    for (auto _ : state) {
        const Timed s = seekOnce(system, fixture());
        seek += s.seconds;
        ticks += s.ticks;
        play += playOnce(system, fixture()).seconds;
    }
    state.counters["speed"] = play / seek;
    state.counters["passes"] = double(ticks) / double(state.iterations()) / fixture().passTicks;
}
BENCHMARK_CAPTURE(BM_Ratio, repeating, &repeating)->Name("TrackerSeek/repeating/ratio")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ratio, changing, &changing)->Name("TrackerSeek/changing/ratio")->Unit(benchmark::kMillisecond);

} // namespace
