// The cost of keeping samples compressed: 32 voices playing an IMA ADPCM file (made by sox,
// 44.1 kHz stereo) through the decoding units, mixed to 48 kHz stereo, beside the same 32
// voices playing the file decoded when loaded. Reports the time to mix one second of audio, its
// share of the real-time budget, and the ratio to the decoded peer (BM_Ratio runs both).
// "Mp3AndAdpcm" mixes 16 compressed MP3 voices (128 kbit/s by lame, 44.1 kHz stereo) and the 32
// ADPCM voices together; "Mp3/ratio" times 16 compressed MP3 voices beside FFmpeg's libavcodec
// MP3 decoder (one thread, found through pkg-config) decoding the same 16 streams in the same
// run, and reports ours over theirs as "slowdown_libavcodec".
#include "MpegBenchSupport.h"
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

const std::string& mp3File()
{
    static const std::string path = [] {
        const std::string wav = "/tmp/zvon_decode_bench_mp3.wav";
        const std::string p = "/tmp/zvon_decode_bench.mp3";
        if (!mpegbench::makeEncoded(wav, p, "-b 16", "4 sine 200-3000 pinknoise vol 0.5", "lame --quiet -b 128")) {
            return std::string();
        }
        return p;
    }();
    return path;
}

// A system mixing 48 kHz stereo in blocks of kBlock frames for no device, on 64 voices; null
// where it does not start.
ZVON::System* mixingSystem()
{
    ZVON::System* system = nullptr;
    ZVON_System_Create(&system);
    system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(kRate, ZVON_SOUND_FORMAT_PCM16, 2, 6, 1);
    system->setDSPBufferSize(kBlock, 4);
    if (system->init(64, 0, nullptr) != ZVON_OK) {
        system->release();
        return nullptr;
    }
    return system;
}

// Seconds the system takes to mix `seconds` of audio, after an update that settles the graph
// edits.
double timeUpdates(ZVON::System* system, double seconds)
{
    system->update();
    const int blocks = int(seconds * kRate / kBlock);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i) {
        system->update();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds taken to mix `seconds` of audio with `mp3Voices` looping compressed MP3 voices and
// `adpcmVoices` looping compressed ADPCM voices.
double mixCompressed(int mp3Voices, int adpcmVoices, double seconds)
{
    ZVON::System* system = mixingSystem();
    if (!system) {
        return -1.0;
    }
    const ZVON_MODE mode = ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL | ZVON_MODE_CREATE_COMPRESSED;
    ZVON::Sound* mp3 = nullptr;
    ZVON::Sound* adpcm = nullptr;
    if (system->createSound(mp3File().c_str(), mode, nullptr, &mp3) != ZVON_OK ||
        system->createSound(adpcmFile().c_str(), mode, nullptr, &adpcm) != ZVON_OK) {
        system->release();
        return -1.0;
    }
    for (int i = 0; i < mp3Voices + adpcmVoices; ++i) {
        ZVON::Channel* channel = nullptr;
        system->playSound(ZVON_CHANNEL_FREE, i < mp3Voices ? mp3 : adpcm, false, &channel);
        channel->setVolume(0.02f);
        // Spread over the file, as independent voices would be.
        channel->setPosition(unsigned(i) * 4409u, ZVON_TIMEUNIT_PCM);
    }
    const double taken = timeUpdates(system, seconds);
    mp3->release();
    adpcm->release();
    system->release();
    return taken;
}

#if RAVELMOOR_HAVE_LIBAVCODEC
// Seconds libavcodec takes to decode `streams` times `seconds` of the MP3 (to 16-bit, as our
// units deliver it).
double libavcodecSeconds(int streams, double seconds)
{
    const mpegbench::Bytes bytes = mpegbench::readFile(mp3File());
    const auto start = std::chrono::steady_clock::now();
    const size_t wanted = size_t(seconds * 44100.0);
    for (int s = 0; s < streams; ++s) {
        mpegbench::LibavcodecMpeg decoder(false);
        const uint8_t* p = bytes.data();
        int left = int(bytes.size());
        while (decoder.frames() < wanted) {
            if (left <= 0) {
                p = bytes.data();  // loops, as the voices do
                left = int(bytes.size());
            }
            const int used = decoder.feed(p, left);
            p += used;
            left -= used;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
#endif

// Seconds taken to mix `seconds` of audio with kVoices looping voices of the file.
double mixSeconds(bool compressed, double seconds)
{
    ZVON::System* system = mixingSystem();
    if (!system) {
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
    const double taken = timeUpdates(system, seconds);
    sound->release();
    system->release();
    return taken;
}

void report(benchmark::State& state, double taken, double seconds)
{
    state.counters["ms_per_audio_second"] = taken / seconds * 1000.0;
    state.counters["budget_percent"] = 100.0 * taken / seconds;
}

// Whether the files the benchmark plays could be made (the MP3 too where `mp3`); the state is
// told why not.
bool haveFiles(benchmark::State& state, bool mp3)
{
    if (adpcmFile().empty() || (mp3 && mp3File().empty())) {
        state.SkipWithError(mp3 ? "sox or lame is not installed" : "sox is not installed");
        return false;
    }
    return true;
}

// The ADPCM voices kept compressed, or decoded at load.
void BM_AdpcmVoices(benchmark::State& state, bool compressed)
{
    if (!haveFiles(state, false)) {
        return;
    }
    double taken = 0.0, audio = 0.0;
    for (auto _ : state) {
        taken += mixSeconds(compressed, 2.0);
        audio += 2.0;
    }
    report(state, taken, audio);
}

// Both in the same run, alternating, so the ratio sees the same machine load.
void BM_Ratio(benchmark::State& state)
{
    if (!haveFiles(state, false)) {
        return;
    }
    double compressed = 0.0, decoded = 0.0;
    for (auto _ : state) {
        compressed += mixSeconds(true, 2.0);
        decoded += mixSeconds(false, 2.0);
    }
    state.counters["compressed_over_decoded"] = compressed / decoded;
}

void BM_Mp3AndAdpcmVoices(benchmark::State& state)
{
    if (!haveFiles(state, true)) {
        return;
    }
    double taken = 0.0, audio = 0.0;
    for (auto _ : state) {
        taken += mixCompressed(16, 32, 2.0);
        audio += 2.0;
    }
    report(state, taken, audio);
}

// 16 compressed MP3 voices beside libavcodec decoding the same 16 streams, alternating.
void BM_Mp3Ratio(benchmark::State& state)
{
    if (!haveFiles(state, true)) {
        return;
    }
    double ours = 0.0, theirs = 0.0, audio = 0.0;
    for (auto _ : state) {
        ours += mixCompressed(16, 0, 2.0);
#if RAVELMOOR_HAVE_LIBAVCODEC
        theirs += libavcodecSeconds(16, 2.0);
#endif
        audio += 2.0;
    }
    report(state, ours, audio);
    if (theirs > 0.0) {
        state.counters["slowdown_libavcodec"] = ours / theirs;
    }
}

BENCHMARK(BM_Mp3AndAdpcmVoices)->Name("Mp3AndAdpcm/voices")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Mp3Ratio)->Name("Mp3/ratio")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_AdpcmVoices, compressed, true)
    ->Name("BM_CompressedAdpcmVoices")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_AdpcmVoices, decoded, false)
    ->Name("BM_DecodedPcmVoices")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
