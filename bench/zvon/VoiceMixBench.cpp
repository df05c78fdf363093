// 64 looping 22,050 Hz mono voices mixed to 48 kHz stereo through the engine's public API, one
// second of audio per iteration; beside it the same 64 sources rendered by OpenAL Soft's
// loopback device, and the engine's time over OpenAL's as the counter "zvon_over_openal": the
// ratio of the median processor times of a second of audio, which other programs running on a
// shared machine hardly move. The ratio of the mean wall-clock times is printed beside it (and
// kept as "zvon_over_openal_wall").
#include "EngineBenchSupport.h"
#include "zvon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <vector>

#if RAVELMOOR_HAVE_OPENAL
#include "OpenALLoopback.h"
#endif

namespace {

constexpr int kVoices = 64;
constexpr int kSourceRate = 22050;
constexpr int kMixRate = 48000;
constexpr unsigned int kBlock = 1000;  // frames per update: 48 updates make a second

// Times of each second of audio rendered, in seconds.
class SecondTimes {
public:
    void start()
    {
        m_oWall = std::chrono::steady_clock::now();
        m_fCpu = processSeconds();
    }
    void stop()
    {
        m_aWall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_oWall).count());
        m_aCpu.push_back(processSeconds() - m_fCpu);
    }
    bool empty() const { return m_aWall.empty(); }
    double meanWall() const
    {
        double sum = 0.0;
        for (double t : m_aWall)
            sum += t;
        return m_aWall.empty() ? 0.0 : sum / double(m_aWall.size());
    }
    double medianCpu() const
    {
        std::vector<double> sorted = m_aCpu;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }

private:
    // Processor time of every thread of this process.
    static double processSeconds()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }

    std::chrono::steady_clock::time_point m_oWall;
    double m_fCpu = 0.0;
    std::vector<double> m_aWall;
    std::vector<double> m_aCpu;
};

SecondTimes gZvonTimes; // from the engine's run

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
    gZvonTimes = SecondTimes();
    for (auto _ : state) {
        gZvonTimes.start();
        for (unsigned int done = 0; done < kMixRate; done += kBlock) {
            system->update();
        }
        gZvonTimes.stop();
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
    SecondTimes openal;
    for (auto _ : state) {
        openal.start();
        for (unsigned int done = 0; done < kMixRate; done += kBlock) {
            peer.render(out.data(), int(kBlock));
        }
        benchmark::DoNotOptimize(out.data());
        openal.stop();
    }
    if (!openal.empty() && !gZvonTimes.empty() && openal.medianCpu() > 0.0 && openal.meanWall() > 0.0) {
        const double cpu = gZvonTimes.medianCpu() / openal.medianCpu();
        const double wall = gZvonTimes.meanWall() / openal.meanWall();
        state.counters["zvon_over_openal"] = cpu;
        state.counters["zvon_over_openal_wall"] = wall;
        std::printf("64 voices, 1 s at 48 kHz: engine %.3f ms, OpenAL Soft %.3f ms of processor time (medians), "
                    "ratio %.2f; wall clock (means) %.3f ms and %.3f ms, ratio %.2f\n",
                    gZvonTimes.medianCpu() * 1e3, openal.medianCpu() * 1e3, cpu, gZvonTimes.meanWall() * 1e3,
                    openal.meanWall() * 1e3, wall);
    }
    state.SetLabel("per second of audio");
}
BENCHMARK(BM_OpenALLoopback64Voices)->Unit(benchmark::kMillisecond)->Iterations(20);
#endif

} // namespace
