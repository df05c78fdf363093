// Saved data: the scrambling of a profile-sized and a maximal record, and a scrambled save and
// load through the SQLite store (each save its own transaction, as the game does it).
#include "GLSystem.h"

#include "kvstore/SqliteKeyValueStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Builds a repeatable test record: byte i is (i * 31 + 7) modulo 256, so it starts 7, 38, 69. As
// 31 is odd, each run of 256 bytes holds every byte value once.
std::vector<uint8_t> record(int nSize)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(nSize));
    for (int i = 0; i < nSize; i++)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

void BM_Scramble(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = record(static_cast<int>(state.range(0)));
    uint32_t nSeed = 1;
    for (auto _ : state) {
        int nSize = 0;
        // The seed changes with every iteration, so the loop does not scramble with one fixed
        // seed.
        auto pBlock = BXSystem::encryptData(bytes.data(), static_cast<int>(bytes.size()), nSize, nSeed++);
        benchmark::DoNotOptimize(pBlock.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Scramble)->Arg(4096)->Arg(65534);

void BM_Descramble(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = record(static_cast<int>(state.range(0)));
    int nBlockSize = 0;
    // The block is made once, outside the timed loop. nBlockSize receives its length, and
    // decryptData must be given that length rather than the record's.
    auto pBlock = BXSystem::encryptData(bytes.data(), static_cast<int>(bytes.size()), nBlockSize, 5);
    for (auto _ : state) {
        int nSize = 0;
        auto pRecord = BXSystem::decryptData(pBlock.get(), nBlockSize, nSize);
        benchmark::DoNotOptimize(pRecord.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Descramble)->Arg(4096)->Arg(65534);

// An app with nothing of its own, just enough to construct a GLSystem.
class NoApp : public BXApp {};

void BM_SaveAndLoadProfile(benchmark::State& state)
{
    // mkdtemp overwrites the trailing X characters in place, so the pattern has to be a writable
    // string that ends in them.
    std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-bench-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    {
        // The services hold only a raw pointer to the store, so the store is declared before the
        // system and outlives it. The inner scope destroys both before the directory is removed.
        auto pStore = platform::SqliteKeyValueStore::openInDirectory(dir.string());
        GLSystemServices services;
        services.m_pStore = pStore.get();
        services.m_nSeed = 1;
        GLSystem system(std::make_unique<NoApp>(), GLSystem::MODE_LANDSCAPE, services);
        const std::vector<uint8_t> bytes = record(4096);
        for (auto _ : state) {
            // Each iteration writes the same key again and reads it back, with the same flag in
            // both calls, so the time reported covers the pair.
            system.saveData("profile", bytes.data(), static_cast<int>(bytes.size()), true);
            int nSize = 0;
            bool bFailed = false;
            auto pRecord = system.loadData("profile", nSize, true, bFailed);
            benchmark::DoNotOptimize(pRecord.get());
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveAndLoadProfile);

} // namespace
