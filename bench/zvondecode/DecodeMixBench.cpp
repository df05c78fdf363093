// The cost of keeping samples compressed: 32 voices playing an IMA ADPCM file (made by sox,
// 44.1 kHz stereo) through the decoding units, mixed to 48 kHz stereo, beside the same 32
// voices playing the file decoded when loaded. Reports the time to mix one second of audio, its
// share of the real-time budget, and the ratio to the decoded peer (BM_Ratio runs both).
#include "zvon.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr unsigned int kBlock = 1024;
constexpr int kVoices = 32;

const std::string& adpcmFile()
{
    static const std::string path = [] {
        const std::string p = "/tmp/zvon_decode_bench_adpcm.wav";
        if (std::system(("sox -R -n -r 44100 -c 2 -e ima-adpcm " + p +
                         " synth 4 sine 200-3000 pinknoise vol 0.5 >/dev/null 2>&1").c_str()) != 0) {
            return std::string();
        }
        return p;
    }();
    return path;
}

// Seconds taken to mix `seconds` of audio with kVoices looping voices of the file.
double mixSeconds(bool compressed, double seconds)
{
    ZVON::System* system = nullptr;
    ZVON_System_Create(&system);
    system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(kRate, ZVON_SOUND_FORMAT_PCM16, 2, 6, 1);
    system->setDSPBufferSize(kBlock, 4);
    if (system->init(64, 0, nullptr) != ZVON_OK) {
        system->release();
        return -1.0;
    }
    ZVON::Sound* sound = nullptr;
    const ZVON_MODE mode = ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL |
                           (compressed ? ZVON_MODE(ZVON_MODE_CREATE_COMPRESSED) : ZVON_MODE(0));
    if (system->createSound(adpcmFile().c_str(), mode, nullptr, &sound) != ZVON_OK) {
        system->release();
        return -1.0;
    }
    for (int i = 0; i < kVoices; ++i) {
        ZVON::Channel* channel = nullptr;
        system->playSound(ZVON_CHANNEL_FREE, sound, false, &channel);
        channel->setVolume(0.03f);
    }
    system->update();  // settles the graph edits before timing
    const int blocks = int(seconds * kRate / kBlock);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i) {
        system->update();
    }
    const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sound->release();
    system->release();
    return taken;
}

void report(benchmark::State& state, double taken, double seconds)
{
    state.counters["ms_per_audio_second"] = taken / seconds * 1000.0;
    state.counters["budget_percent"] = 100.0 * taken / seconds;
}

void BM_CompressedAdpcmVoices(benchmark::State& state)
{
    if (adpcmFile().empty()) {
        state.SkipWithError("sox is not installed");
        return;
    }
    double taken = 0.0, audio = 0.0;
    for (auto _ : state) {
        taken += mixSeconds(true, 2.0);
        audio += 2.0;
    }
    report(state, taken, audio);
}

void BM_DecodedPcmVoices(benchmark::State& state)
{
    if (adpcmFile().empty()) {
        state.SkipWithError("sox is not installed");
        return;
    }
    double taken = 0.0, audio = 0.0;
    for (auto _ : state) {
        taken += mixSeconds(false, 2.0);
        audio += 2.0;
    }
    report(state, taken, audio);
}

// Both in the same run, alternating, so the ratio sees the same machine load.
void BM_Ratio(benchmark::State& state)
{
    if (adpcmFile().empty()) {
        state.SkipWithError("sox is not installed");
        return;
    }
    double compressed = 0.0, decoded = 0.0;
    for (auto _ : state) {
        compressed += mixSeconds(true, 2.0);
        decoded += mixSeconds(false, 2.0);
    }
    state.counters["compressed_over_decoded"] = compressed / decoded;
}

BENCHMARK(BM_CompressedAdpcmVoices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodedPcmVoices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
