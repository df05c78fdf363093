// The device road's cost: one output mix of a device slice, from the soundcard unit through
// the graph and back as 16-bit samples, with many sources playing; and proof that a steady-state
// mix takes nothing from the engine's pool, where every engine allocation goes.
#include "DSPFilter.h"
#include "Global.h"
#include "Output.h"
#include "SystemI.h"
#include "zvon.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using namespace ZVON;

ZVON_RESULT constantRead(ZVON_DSP_STATE*, float*, float* out, unsigned int length, int, int outchannels)
{
    for (unsigned int i = 0; i < length * unsigned(outchannels); ++i) {
        out[i] = 0.01f;
    }
    return ZVON_OK;
}

// One slice of a 16-bit stereo device at `rate` with `sources` units playing.
void BM_DeviceSlice(benchmark::State& state)
{
    const int rate = int(state.range(0));
    const int sources = int(state.range(1));
    constexpr unsigned int kFrames = 1024;
    System* handle = nullptr;
    ZVON_System_Create(&handle);
    auto* system = static_cast<SystemI*>(handle);
    system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(rate, ZVON_SOUND_FORMAT_PCM16, 0, 6, 1);
    system->setDSPBufferSize(kFrames, 4);
    if (system->init(0, 0, nullptr) != ZVON_OK) {
        state.SkipWithError("init failed");
        handle->release();
        return;
    }
    ZVON_DSP_DESCRIPTION_EX d = SystemI::describeUnit("source", ZVON_SOUND_FORMAT_PCMFLOAT);
    d.read = &constantRead;
    for (int i = 0; i < sources; ++i) {
        DSPI* unit = nullptr;
        system->createDSP(&d, &unit);
        unit->setActive(true);
        system->getGroupTarget()->addInput(unit, nullptr);
    }
    std::vector<int16_t> slice(kFrames * 2);
    Output* output = system->getOutput();
    output->mix(slice.data(), kFrames);  // applies the queued edits and sizes every buffer

    const int64_t poolBefore = memPool().getCurrentBytes();
    const int64_t peakBefore = memPool().getPeakBytes();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        output->mix(slice.data(), kFrames);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(slice.data());
    }
    if (memPool().getCurrentBytes() != poolBefore || memPool().getPeakBytes() != peakBefore) {
        state.SkipWithError("a steady-state mix allocated memory");
    }
    const double sliceUs = seconds / double(state.iterations()) * 1e6;
    state.counters["slice_us"] = sliceUs;
    state.counters["budget_percent"] = 100.0 * sliceUs / (double(kFrames) / double(rate) * 1e6);
    handle->release();
}

BENCHMARK(BM_DeviceSlice)->ArgNames({"rate", "sources"})->ArgsProduct({{24000, 48000}, {0, 8, 64}})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
