// Reading a 4 MB file sequentially through the engine's disk file (single block, double buffer
// with the file thread reading ahead) beside plain stdio, and the cost of refilling a stream's
// ring per second of 44.1 kHz audio.
#include "CodecRaw.h"
#include "DiskFile.h"
#include "File.h"
#include "PluginFactory.h"
#include "SoundCreator.h"
#include "Stream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// 4 MiB, that is 4,194,304 bytes. Both sequential benchmarks multiply this by the iteration count
// to report throughput, so it has to stay equal to the size of the file that benchFile() writes.
constexpr unsigned int kFileBytes = 4 * 1024 * 1024;

const std::string& benchFile()
{
    // The lambda runs on the first call only, and later calls return the stored path. The fixed
    // seed gives the same bytes on each run. The first call writes the whole file, so that cost
    // falls wherever the first caller happens to be.
    static const std::string path = [] {
        std::string p = "/tmp/zvon_file_bench.bin";
        std::vector<unsigned char> data(kFileBytes);
        std::mt19937 rng(3);
        for (auto& b : data) {
            b = static_cast<unsigned char>(rng());
        }
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_StdioSequential(benchmark::State& state)
{
    std::vector<unsigned char> chunk(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        FILE* f = std::fopen(benchFile().c_str(), "rb");
        // Ends at the first short read. With 1,000-byte chunks that is 4,194 full reads and then
        // one of 304 bytes; with 16,384-byte chunks it is 256 full reads and then one that returns
        // nothing.
        while (std::fread(chunk.data(), 1, chunk.size(), f) == chunk.size()) {
        }
        std::fclose(f);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_StdioSequential)->Arg(1000)->Arg(16384);

// range(1): 0 single block, 1 double buffer of 16 KB halves.
void BM_DiskFileSequential(benchmark::State& state)
{
    std::vector<unsigned char> chunk(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        ZVON::DiskFile file;
        file.open(benchFile().c_str(), 0, false, nullptr);
        if (state.range(1)) {
            file.enableDoubleBuffer(16384);
        }
        unsigned int n = 0;
        // The result code alone ends the loop; the count in n is not looked at.
        while (file.read(chunk.data(), 1, static_cast<unsigned int>(chunk.size()), &n) == ZVON_OK) {
        }
        file.close();
        benchmark::DoNotOptimize(chunk.data());
    }
    // Comes after the loop, when the file of each iteration has been closed.
    ZVON::File::shutDown();
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_DiskFileSequential)->Args({1000, 0})->Args({1000, 1})->Args({16384, 0})->Args({16384, 1});

// One second of mono PCM16 at 44.1 kHz refilled into a 400 ms ring in 1,024-frame stretches.
void BM_StreamRefill(benchmark::State& state)
{
    ZVON::PluginFactory* factory = nullptr;
    ZVON::PluginFactory::create(nullptr, &factory);
    factory->registerCodec(ZVON::CodecRaw::getDescriptionEx(), nullptr, 2500);
    ZVON::SoundCreator::Settings settings;
    settings.pFactory = factory;
    // The bench file is random bytes with no header, so the raw open has to be told the sample
    // format, channel count and rate here.
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.format = ZVON_SOUND_FORMAT_PCM16;
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    ZVON::SoundI* sound = nullptr;
    ZVON::SoundCreator::createSound(settings, benchFile().c_str(),
                                    ZVON_MODE_OPEN_RAW | ZVON_MODE_CREATE_STREAM | ZVON_MODE_LOOP_NORMAL, &info, &sound);
    // The cast relies on ZVON_MODE_CREATE_STREAM in the mode above; without that flag there is no
    // ground to treat the sound as a Stream.
    auto* stream = static_cast<ZVON::Stream*>(sound);
    unsigned int ring = stream->getRingFrames();
    unsigned int cursor = 0;
    for (auto _ : state) {
        // 43 steps cover only 44,032 frames, so the loop makes a 44th.
        for (unsigned int done = 0; done < 44100; done += 1024) {
            // The cursor carries over between iterations and wraps at the ring's end. In a ring of
            // 17,640 frames, 17,408 would be followed by 792.
            cursor = (cursor + 1024) % ring;
            stream->refillBehind(cursor);
        }
    }
    // The sound goes before the factory it was created through, and the file layer is shut down
    // last.
    sound->release(true);
    factory->release();
    ZVON::File::shutDown();
    state.SetItemsProcessed(int64_t(state.iterations()) * 44100);
}
BENCHMARK(BM_StreamRefill)->Unit(benchmark::kMicrosecond);

} // namespace
