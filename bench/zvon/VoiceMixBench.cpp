// 64 looping 22,050 Hz mono voices mixed to 48 kHz stereo through the engine's public API, one
// second of audio per iteration; beside it the same 64 sources rendered by OpenAL Soft's
// loopback device, and the engine's time over OpenAL's as the counter "zvon_over_openal".
#include "EngineBenchSupport.h"
#include "zvon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#if RAVELMOOR_HAVE_OPENAL
#include "OpenALLoopback.h"
#endif

namespace {

constexpr int kVoices = 64;
constexpr int kSourceRate = 22050;
constexpr int kMixRate = 48000;
constexpr unsigned int kBlock = 1000;  // frames per update: 48 updates make a second

double gZvonSeconds = 0.0;  // mean time per second of audio, from the engine's run

// One second of a 16-bit tone with a little noise, so no kernel can skip silence.
std::vector<int16_t> sourceSamples()
{
    std::vector<int16_t> s(kSourceRate);
    uint32_t seed = 12345;
    for (int i = 0; i < kSourceRate; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s[size_t(i)] = int16_t(3000.0 * std::sin(2.0 * M_PI * 440.0 * i / kSourceRate) + double(seed >> 24) - 128.0);
    }
    return s;
}

void BM_ZvonMix64Voices(benchmark::State& state)
{
    const std::vector<int16_t> samples = sourceSamples();
    ZVON::System* system = openBenchSystem(kMixRate, kVoices, kBlock, kVoices);
    if (!system) {
        state.SkipWithError("the audio system did not start");
        return;
    }
    ZVON::Sound* sound = loadBenchSound(system, samples, kSourceRate, 0);
    if (!sound) {
        state.SkipWithError("the sound did not load");
        system->release();
        return;
    }
    for (int i = 0; i < kVoices; ++i) {
        ZVON::Channel* channel = nullptr;
        if (system->playSound(ZVON_CHANNEL_FREE, sound, false, &channel) != ZVON_OK) {
            state.SkipWithError("a voice did not start");
            break;
        }
        channel->setPan(float(i) / (kVoices - 1) * 2.0f - 1.0f);
        channel->setPosition(unsigned(i * 97), ZVON_TIMEUNIT_PCM);
    }
    int64_t seconds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (unsigned int done = 0; done < kMixRate; done += kBlock) {
            system->update();
        }
        ++seconds;
    }
    if (seconds > 0) {
        gZvonSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(seconds);
    }
    int playing = 0;
    system->getChannelsPlaying(&playing);
    state.counters["channels"] = playing;
    state.SetLabel("per second of audio");
    sound->release();
    system->release();
}
BENCHMARK(BM_ZvonMix64Voices)->Unit(benchmark::kMillisecond)->Iterations(20);

#if RAVELMOOR_HAVE_OPENAL
void BM_OpenALLoopback64Voices(benchmark::State& state)
{
    const std::vector<int16_t> samples = sourceSamples();
    OpenALLoopback peer;
    if (const char* error = peer.open(kMixRate, kVoices, samples, kSourceRate)) {
        state.SkipWithError(error);
        return;
    }
    for (int i = 0; i < kVoices; ++i) {
        const ALuint source = peer.source(i);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        const float x = float(i) / (kVoices - 1) * 2.0f - 1.0f;
        alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
        alSourcei(source, AL_SAMPLE_OFFSET, i * 97);
    }
    peer.play();
    std::vector<int16_t> out(size_t(kBlock) * 2);
    int64_t seconds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (unsigned int done = 0; done < kMixRate; done += kBlock) {
            peer.render(out.data(), int(kBlock));
        }
        benchmark::DoNotOptimize(out.data());
        ++seconds;
    }
    const double openal =
        seconds > 0 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(seconds)
                    : 0.0;
    if (openal > 0.0 && gZvonSeconds > 0.0) {
        state.counters["zvon_over_openal"] = gZvonSeconds / openal;
        std::printf("64 voices, 1 s at 48 kHz: engine %.3f ms, OpenAL Soft %.3f ms, ratio %.2f\n", gZvonSeconds * 1e3,
                    openal * 1e3, gZvonSeconds / openal);
    }
    state.SetLabel("per second of audio");
}
BENCHMARK(BM_OpenALLoopback64Voices)->Unit(benchmark::kMillisecond)->Iterations(20);
#endif

} // namespace
