// 64 looping 22,050 Hz mono voices mixed to 48 kHz stereo through the engine's public API, one
// second of audio per iteration; beside it the same 64 sources rendered by OpenAL Soft's
// loopback device. The engine's time over OpenAL's comes from rounds that render a second on
// each side in turn, so that both meet the same load on a shared machine: the counter
// "zvon_over_openal" is the median of the rounds' ratios of processor time, which other
// programs hardly move, and "zvon_over_openal_wall" the median of their wall-clock ratios.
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

// One second of a 16-bit tone with a little noise, so no kernel can skip silence.
std::vector<int16_t> sourceSamples()
{
    return noisyTone(kSourceRate, kSourceRate, 440.0, 3000.0, 12345);
}

// The engine side: every voice plays the sound, panned across the field from a staggered start.
class EngineMix {
public:
    explicit EngineMix(const std::vector<int16_t>& samples)
    {
        m_pSystem = openBenchSystem(kMixRate, kVoices, kBlock, kVoices);
        if (!m_pSystem) {
            m_pError = "the audio system did not start";
            return;
        }
        m_pSound = loadBenchSound(m_pSystem, samples, kSourceRate, 0);
        if (!m_pSound) {
            m_pError = "the sound did not load";
            return;
        }
        for (int i = 0; i < kVoices; ++i) {
            ZVON::Channel* channel = nullptr;
            if (m_pSystem->playSound(ZVON_CHANNEL_FREE, m_pSound, false, &channel) != ZVON_OK) {
                m_pError = "a voice did not start";
                return;
            }
            channel->setPan(float(i) / (kVoices - 1) * 2.0f - 1.0f);
            channel->setPosition(unsigned(i * 97), ZVON_TIMEUNIT_PCM);
        }
    }
    ~EngineMix()
    {
        if (m_pSound)
            m_pSound->release();
        if (m_pSystem)
            m_pSystem->release();
    }
    EngineMix(const EngineMix&) = delete;
    EngineMix& operator=(const EngineMix&) = delete;

    // Null when every voice plays, else why not.
    const char* error() const { return m_pError; }
    void renderSecond()
    {
        for (unsigned int done = 0; done < kMixRate; done += kBlock)
            m_pSystem->update();
    }
    int playing() const
    {
        int n = 0;
        m_pSystem->getChannelsPlaying(&n);
        return n;
    }

private:
    ZVON::System* m_pSystem = nullptr; // owned
    ZVON::Sound* m_pSound = nullptr;   // owned
    const char* m_pError = nullptr;
};

void BM_ZvonMix64Voices(benchmark::State& state)
{
    EngineMix engine(sourceSamples());
    if (engine.error()) {
        state.SkipWithError(engine.error());
        return;
    }
    for (auto _ : state)
        engine.renderSecond();
    state.counters["channels"] = engine.playing();
    state.SetLabel("per second of audio");
}
BENCHMARK(BM_ZvonMix64Voices)->Unit(benchmark::kMillisecond)->Iterations(20);

#if RAVELMOOR_HAVE_OPENAL
// The peer side: the same sources, placed on the same arc, from the same staggered starts.
class PeerMix {
public:
    explicit PeerMix(const std::vector<int16_t>& samples)
    {
        m_pError = m_oPeer.open(kMixRate, kVoices, samples, kSourceRate);
        if (m_pError)
            return;
        for (int i = 0; i < kVoices; ++i) {
            const ALuint source = m_oPeer.source(i);
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            const float x = float(i) / (kVoices - 1) * 2.0f - 1.0f;
            alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
            alSourcei(source, AL_SAMPLE_OFFSET, i * 97);
        }
        m_oPeer.play();
    }

    const char* error() const { return m_pError; }
    void renderSecond()
    {
        for (unsigned int done = 0; done < kMixRate; done += kBlock)
            m_oPeer.render(m_aOut.data(), int(kBlock));
        benchmark::DoNotOptimize(m_aOut.data());
    }

private:
    OpenALLoopback m_oPeer;
    std::vector<int16_t> m_aOut = std::vector<int16_t>(size_t(kBlock) * 2);
    const char* m_pError = nullptr;
};

void BM_OpenALLoopback64Voices(benchmark::State& state)
{
    PeerMix peer(sourceSamples());
    if (peer.error()) {
        state.SkipWithError(peer.error());
        return;
    }
    for (auto _ : state)
        peer.renderSecond();
    state.SetLabel("per second of audio");
}
BENCHMARK(BM_OpenALLoopback64Voices)->Unit(benchmark::kMillisecond)->Iterations(20);

// Processor time of every thread of this process, in seconds.
double processSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The wall-clock and processor seconds that fn takes.
template <typename Fn>
std::pair<double, double> timed(Fn fn)
{
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = processSeconds();
    fn();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(), processSeconds() - cpu};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_ZvonOverOpenAL64Voices(benchmark::State& state)
{
    const std::vector<int16_t> samples = sourceSamples();
    EngineMix engine(samples);
    PeerMix peer(samples);
    if (engine.error() || peer.error()) {
        state.SkipWithError(engine.error() ? engine.error() : peer.error());
        return;
    }
    std::vector<double> engineCpu, peerCpu, cpuRatios, wallRatios;
    for (auto _ : state) {
        const auto [ew, ec] = timed([&] { engine.renderSecond(); });
        const auto [pw, pc] = timed([&] { peer.renderSecond(); });
        engineCpu.push_back(ec);
        peerCpu.push_back(pc);
        if (pc > 0.0 && pw > 0.0) {
            cpuRatios.push_back(ec / pc);
            wallRatios.push_back(ew / pw);
        }
    }
    if (cpuRatios.empty())
        return;
    const double cpu = median(cpuRatios);
    const double wall = median(wallRatios);
    state.counters["zvon_over_openal"] = cpu;
    state.counters["zvon_over_openal_wall"] = wall;
    std::fprintf(stderr, "64 voices, 1 s at 48 kHz, %zu rounds: engine %.3f ms, OpenAL Soft %.3f ms of processor time "
                "(medians); ratio %.2f (median of the rounds), wall clock ratio %.2f\n",
                cpuRatios.size(), median(engineCpu) * 1e3, median(peerCpu) * 1e3, cpu, wall);
    state.SetLabel("per round: a second on each side");
}
BENCHMARK(BM_ZvonOverOpenAL64Voices)->Unit(benchmark::kMillisecond)->Iterations(20);
#endif

} // namespace
