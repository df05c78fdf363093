// Mixer speed: kernels (vector against plain) and whole 1,024-frame stereo blocks with many
// playing wavetable units, with a check that a steady-state mix allocates nothing.
#include "DSPFilter.h"
#include "DSPGraph.h"
#include "DSPMixKernels.h"
#include "DSPWaveTable.h"
#include "Global.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<long> gAllocations{0};
} // namespace

// Counts every operator new of the process, so the mix loop can prove it makes none. The pair
// below allocates with malloc and frees with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace ZVON;

using Kernel = void (*)(const float*, float*, int, float, float);

template <Kernel K, int SrcChannels>
void BM_Kernel(benchmark::State& state)
{
    const int frames = int(state.range(0));
    std::vector<float> src(size_t(frames * SrcChannels), 0.5f);
    alignas(16) static float dest[2 * 4096];
    for (auto _ : state) {
        K(src.data(), dest, frames, 0.7f, 0.3f);
        benchmark::DoNotOptimize(dest);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_Kernel<ZVON_DSP_Connection_MixMonoToStereo_SIMD, 1>)->Name("MixMonoToStereo/vector")->Arg(1024);
BENCHMARK(BM_Kernel<ZVON_DSP_Connection_MixMonoToStereo_Plain, 1>)->Name("MixMonoToStereo/plain")->Arg(1024);
BENCHMARK(BM_Kernel<ZVON_DSP_Connection_MixStereoToStereo_SIMD, 2>)->Name("MixStereoToStereo/vector")->Arg(1024);
BENCHMARK(BM_Kernel<ZVON_DSP_Connection_MixStereoToStereo_Plain, 2>)->Name("MixStereoToStereo/plain")->Arg(1024);

// args: output rate, playing units.
void BM_MixBlock(benchmark::State& state)
{
    constexpr unsigned kFrames = 1024;
    const int rate = int(state.range(0));
    const int voices = int(state.range(1));
    DSPGraph graph;
    DSPGraphSettings settings;
    settings.blockLength = kFrames;
    settings.outputRate = rate;
    settings.softwareVoices = voices;
    settings.channels = voices;
    if (graph.init(settings) != ZVON_OK) {
        state.SkipWithError("graph init failed");
        return;
    }
    DSPFilter root;
    root.setGraph(&graph);
    ZVON_DSP_DESCRIPTION_EX rd = {};
    rd.category = ZVON_DSP_CATEGORY_SOUNDCARD;
    root.alloc(&rd);
    graph.setRoot(&root);

    // One second of a 16-bit mono tone at 22,050 Hz, looped; each voice at its own pitch so the
    // interpolating kernel runs.
    std::vector<int16_t> tone(22050 + 4);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(12000.0 * std::sin(2.0 * M_PI * 441.0 * double(i % 22050) / 22050.0));
    DSPWaveData sound;
    sound.format = ZVON_SOUND_FORMAT_PCM16;
    sound.channels = 1;
    sound.length = 22050;
    sound.data = tone.data();
    std::vector<std::unique_ptr<DSPWaveTable>> units;
    for (int v = 0; v < voices; ++v) {
        auto wt = std::make_unique<DSPWaveTable>();
        wt->setGraph(&graph);
        wt->alloc(DSPWaveTable::getDescriptionEx());
        wt->setSound(&sound);
        wt->getPlayState().mode = ZVON_MODE_LOOP_NORMAL;
        wt->getPlayState().loopLength = 22050;
        wt->setFrequency(22050.0f * (1.0f + 0.01f * float(v)));
        wt->setActive(true);
        DSPConnectionI* c = nullptr;
        root.addInput(wt.get(), &c);
        units.push_back(std::move(wt));
    }
    std::vector<float> out(kFrames * 2);
    graph.mix(out.data(), kFrames); // applies the edits and sets the levels up

    const long allocationsBefore = gAllocations.load();
    const int64_t poolBefore = memPool().getCurrentBytes();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        graph.mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (gAllocations.load() != allocationsBefore || memPool().getCurrentBytes() != poolBefore)
        state.SkipWithError("a steady-state mix allocated memory");

    // Per block, per voice-frame, and as a share of the block's real-time budget (1,024 frames
    // at the output rate).
    const double blockNs = seconds * 1e9 / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["block_us"] = blockNs / 1000.0;
    state.counters["ns_per_voice_frame"] = blockNs / (double(kFrames) * double(voices));
    state.counters["budget_percent"] = 100.0 * blockNs / (double(kFrames) / double(rate) * 1e9);
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames) * voices);
    units.clear();
}
BENCHMARK(BM_MixBlock)->ArgNames({"rate", "units"})->ArgsProduct({{24000, 48000}, {1, 8, 32, 64}})->Unit(benchmark::kMicrosecond);

} // namespace
