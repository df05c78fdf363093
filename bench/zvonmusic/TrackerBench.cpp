// Tracker rendering speed: a 16-channel S3M fixture (looping tones with vibrato, slides and
// arpeggios on every column) rendered to 48 kHz stereo 16-bit. "Tracker/ours" and
// "Tracker/libopenmpt" report seconds of audio per second of CPU as "audio_per_s";
// "Tracker/ratio" renders both in one run and reports ours over libopenmpt's speed as "speed".
#include "MusicTestSupport.h"

#include "music/CodecS3M.h"

#include <benchmark/benchmark.h>

#include <chrono>

#if RAVELMOOR_HAVE_LIBOPENMPT
#include <libopenmpt/libopenmpt.hpp>
#endif

using namespace musictest;

namespace {

constexpr unsigned int kSeconds = 10;
constexpr unsigned int kFrames = kSeconds * 48000;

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
                cell.nEffect = kind == 0 ? 8 : kind == 1 ? 4 : kind == 2 ? 10 : 18;
                cell.nParam = kind == 1 ? 0x02 : 0x46;
                s3m.put(p, row, c, cell);
            }
        }
    }
    return s3m.write();
}

const Bytes& module()
{
    static const Bytes bytes = fixture();
    return bytes;
}

double secondsOfOurs(MusicSystem& system)
{
    OpenSong song(system.impl(), ZVON::CodecS3M::getDescriptionEx(), module());
    const auto start = std::chrono::steady_clock::now();
    std::vector<int16_t> out(48000 * 2);
    auto* codec = song.codec();
    for (unsigned int done = 0; done < kFrames; done += 48000) {
        unsigned int got = 0;
        codec->m_oDescription.read(&codec->m_oState, out.data(), 48000 * 4, &got);
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#if RAVELMOOR_HAVE_LIBOPENMPT
double secondsOfLibopenmpt()
{
    openmpt::module mod(reinterpret_cast<const char*>(module().data()), module().size());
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

void BM_TrackerOurs(benchmark::State& state)
{
    MusicSystem system(48000);
    double total = 0.0;
    for (auto _ : state) {
        total += secondsOfOurs(system);
    }
    state.counters["audio_per_s"] = kSeconds * double(state.iterations()) / total;
}
BENCHMARK(BM_TrackerOurs)->Name("Tracker/ours")->Unit(benchmark::kMillisecond);

#if RAVELMOOR_HAVE_LIBOPENMPT
void BM_TrackerLibopenmpt(benchmark::State& state)
{
    double total = 0.0;
    for (auto _ : state) {
        total += secondsOfLibopenmpt();
    }
    state.counters["audio_per_s"] = kSeconds * double(state.iterations()) / total;
}
BENCHMARK(BM_TrackerLibopenmpt)->Name("Tracker/libopenmpt")->Unit(benchmark::kMillisecond);

void BM_TrackerRatio(benchmark::State& state)
{
    MusicSystem system(48000);
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        ours += secondsOfOurs(system);
        theirs += secondsOfLibopenmpt();
    }
    state.counters["speed"] = theirs / ours;
}
BENCHMARK(BM_TrackerRatio)->Name("Tracker/ratio")->Unit(benchmark::kMillisecond);
#endif

} // namespace
