// 100 looping 3D sounds moving round the listener on 64 software voices: each iteration moves
// every channel (position and velocity), then System::update mixes one 1,024-frame block at
// 48 kHz stereo, voice swaps between the 64 nearest and the rest included. Beside it OpenAL
// Soft moves 100 sources and renders one 1,024-frame block through its loopback device; the
// engine's time over OpenAL's is printed and kept as the counter "zvon_over_openal".
#include "EngineBenchSupport.h"
#include "zvon.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#if RAVELMOOR_HAVE_OPENAL
#include "OpenALLoopback.h"
#endif

namespace {

constexpr int kSources = 100;
constexpr int kVoices = 64;
constexpr int kRate = 48000;
constexpr unsigned int kBlock = 1024;

double gZvonBlock = 0.0;  // seconds per block, from the engine's run

std::vector<int16_t> tone()
{
    return noisyTone(kRate / 2, kRate, 300.0, 4000.0, 777);
}

// Source i at step t: circles of different radii and speeds round the origin, so the nearest 64
// change as they move (world units, units per second).
void place(int i, int64_t t, float* x, float* z, float* vx, float* vz)
{
    const float radius = 2.0f + float(i % 25) * 1.5f + 20.0f * std::sin(float(t) * 0.01f + float(i));
    const float speed = 0.02f + 0.001f * float(i);
    const float angle = float(i) * 0.7f + speed * float(t);
    *x = radius * std::cos(angle);
    *z = radius * std::sin(angle);
    *vx = -radius * speed * std::sin(angle) * 46.875f;
    *vz = radius * speed * std::cos(angle) * 46.875f;
}

void BM_ZvonUpdate100Moving3DChannels(benchmark::State& state)
{
    const std::vector<int16_t> samples = tone();
    ZVON::System* system = openBenchSystem(kRate, kVoices, kBlock, kSources);
    if (!system) {
        state.SkipWithError("the audio system did not start");
        return;
    }
    ZVON::Sound* sound = loadBenchSound(system, samples, kRate, ZVON_MODE_3D);
    if (!sound) {
        state.SkipWithError("the sound did not load");
        system->release();
        return;
    }
    std::vector<ZVON::Channel*> channels;
    for (int i = 0; i < kSources; ++i) {
        ZVON::Channel* channel = nullptr;
        if (system->playSound(ZVON_CHANNEL_FREE, sound, false, &channel) != ZVON_OK) {
            state.SkipWithError("a channel did not start");
            break;
        }
        channels.push_back(channel);
    }
    int64_t t = 0;
    int64_t virtualSeen = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < int(channels.size()); ++i) {
            float x, z, vx, vz;
            place(i, t, &x, &z, &vx, &vz);
            const ZVON_VECTOR position = {x, 0.0f, z};
            const ZVON_VECTOR velocity = {vx, 0.0f, vz};
            channels[size_t(i)]->set3DAttributes(&position, &velocity);
        }
        system->update();
        ++t;
    }
    const int64_t blocks = t;
    if (blocks > 0) {
        gZvonBlock = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(blocks);
    }
    for (ZVON::Channel* channel : channels) {
        bool isVirtual = false;
        channel->isVirtual(&isVirtual);
        virtualSeen += isVirtual ? 1 : 0;
    }
    state.counters["virtual_at_end"] = double(virtualSeen);
    state.SetLabel("per 1,024-frame block");
    sound->release();
    system->release();
}
BENCHMARK(BM_ZvonUpdate100Moving3DChannels)->Unit(benchmark::kMicrosecond)->Iterations(2000);

#if RAVELMOOR_HAVE_OPENAL
void BM_OpenALLoopback100MovingSources(benchmark::State& state)
{
    const std::vector<int16_t> samples = tone();
    OpenALLoopback peer;
    if (const char* error = peer.open(kRate, kSources, samples, kRate)) {
        state.SkipWithError(error);
        return;
    }
    peer.play();
    std::vector<int16_t> out(size_t(kBlock) * 2);
    int64_t t = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kSources; ++i) {
            float x, z, vx, vz;
            place(i, t, &x, &z, &vx, &vz);
            // Its listener faces -z: our +z is its -z.
            alSource3f(peer.source(i), AL_POSITION, x, 0.0f, -z);
            alSource3f(peer.source(i), AL_VELOCITY, vx, 0.0f, -vz);
        }
        peer.render(out.data(), int(kBlock));
        benchmark::DoNotOptimize(out.data());
        ++t;
    }
    const double openal =
        t > 0 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(t) : 0.0;
    if (openal > 0.0 && gZvonBlock > 0.0) {
        state.counters["zvon_over_openal"] = gZvonBlock / openal;
        std::fprintf(stderr, "100 moving 3D sounds, one 1,024-frame block: engine %.1f us (64 voices), OpenAL Soft %.1f us "
                    "(100 sources), ratio %.2f\n",
                    gZvonBlock * 1e6, openal * 1e6, gZvonBlock / openal);
    }
    state.SetLabel("per 1,024-frame block");
}
BENCHMARK(BM_OpenALLoopback100MovingSources)->Unit(benchmark::kMicrosecond)->Iterations(2000);
#endif

} // namespace
