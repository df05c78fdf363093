// SHA-1 and HMAC-SHA1 throughput beside OpenSSL on the same buffers. Each "ratio" benchmark
// reports ours/OpenSSL time as the counter "slowdown" (1.0 = as fast; below 1 = faster).
#include "Crypto/hmac.h"
#include "Crypto/sha1.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

// Reseeds on every call, so equal sizes give equal bytes and a shorter buffer is a prefix of a
// longer one. Both implementations therefore hash the same input.
std::vector<uint8_t> buffer(size_t size)
{
    std::vector<uint8_t> data(size);
    std::mt19937 rng(180);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    return data;
}

// One key for both HMAC versions. At 32 bytes it is shorter than SHA-1's 64-byte block, so HMAC
// pads it instead of hashing it first.
const std::vector<uint8_t> kKey = buffer(32);

void ourSha1(const std::vector<uint8_t>& data, uint8_t* digest)
{
    SHA1_CTX context;
    SHA1Init(&context);
    SHA1Update(&context, data.data(), static_cast<uint32_t>(data.size()));
    SHA1Final(digest, &context);
}

void opensslSha1(const std::vector<uint8_t>& data, uint8_t* digest)
{
    SHA1(data.data(), data.size(), digest);
}

void ourHmac(const std::vector<uint8_t>& data, uint8_t* digest)
{
    // The data comes before the key here, while OpenSSL's HMAC below takes the key first.
    hmac_sha1(data.data(), static_cast<int>(data.size()), kKey.data(), static_cast<unsigned>(kKey.size()), digest);
}

void opensslHmac(const std::vector<uint8_t>& data, uint8_t* digest)
{
    unsigned length = 0;
    HMAC(EVP_sha1(), kKey.data(), static_cast<int>(kKey.size()), data.data(), data.size(), digest, &length);
}

using Digest = void (*)(const std::vector<uint8_t>&, uint8_t*);

// The function under test is a template argument, so the four wrappers share this loop through
// their common Digest signature.
template <Digest F>
void BM_Throughput(benchmark::State& state)
{
    const auto data = buffer(static_cast<size_t>(state.range(0)));
    // Ample room: a SHA-1 or HMAC-SHA1 digest takes 20 bytes.
    uint8_t digest[64];
    for (auto _ : state) {
        F(data, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Reads the clock only around the whole batch, so its cost is spread over all repetitions.
double secondsFor(Digest f, const std::vector<uint8_t>& data, int repetitions)
{
    uint8_t digest[64];
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repetitions; ++i) {
        f(data, digest);
        benchmark::DoNotOptimize(digest);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <Digest Ours, Digest Theirs>
void BM_Ratio(benchmark::State& state)
{
    const auto data = buffer(static_cast<size_t>(state.range(0)));
    // Keeps each batch near 4 MiB whatever the input size. The added 64 allows for fixed work per
    // call: 64 bytes give 32768 repetitions, 1024 give 3855 and 1 << 20 give 3.
    const int repetitions = std::max(1, static_cast<int>((1 << 22) / (state.range(0) + 64)));
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // The two sides alternate within each iteration, so a change in machine speed during the
        // run affects both. The ratio is then taken from the summed times.
        ours += secondsFor(Ours, data, repetitions);
        theirs += secondsFor(Theirs, data, repetitions);
    }
    state.counters["slowdown"] = ours / theirs;
}

BENCHMARK(BM_Throughput<ourSha1>)->Name("Sha1/ours")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Throughput<opensslSha1>)->Name("Sha1/openssl")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Ratio<ourSha1, opensslSha1>)->Name("Sha1/ratio")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Throughput<ourHmac>)->Name("HmacSha1/ours")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Throughput<opensslHmac>)->Name("HmacSha1/openssl")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Ratio<ourHmac, opensslHmac>)->Name("HmacSha1/ratio")->Arg(64)->Arg(1024)->Arg(1 << 20);

} // namespace
