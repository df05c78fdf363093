// Stand-alone driver for fuzz targets when libFuzzer is not in the build: replays every
// corpus file whole and truncated, then a fixed number of seeded random and mutated inputs.
// A crash or sanitizer report fails the test. A file is cut at every length up to 256 bytes,
// where the headers and first fields lie, then at every 8th length up to 4 KiB, each file at
// another residue so that the corpus as a whole still meets every length;
// RAVELMOOR_FUZZ_EXHAUSTIVE=1 cuts every file at every length up to 4 KiB.
#include "HelpOption.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void run(const Bytes& input)
{
    // A copy with no slack, so reading past the end shows up under the sanitizers.
    std::vector<uint8_t> exact(input.begin(), input.end());
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

void collect(const std::filesystem::path& path, std::vector<Bytes>& corpus)
{
    if (std::filesystem::is_directory(path)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            collect(file, corpus);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes mutate(const Bytes& seed, std::mt19937& rng)
{
    Bytes out = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        switch (rng() % 5) {
        case 0: // flip a bit
            if (!out.empty())
                out[rng() % out.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1: // overwrite a byte with an interesting value
            if (!out.empty()) {
                static const uint8_t kValues[] = {0, 1, 0x7f, 0x80, 0xff, '<', '>', '&', '"', '=', '/'};
                out[rng() % out.size()] = kValues[rng() % std::size(kValues)];
            }
            break;
        case 2: // truncate
            if (!out.empty())
                out.resize(rng() % out.size());
            break;
        case 3: // insert random bytes
        {
            const size_t at = out.empty() ? 0 : rng() % (out.size() + 1);
            const size_t count = 1 + rng() % 16;
            Bytes extra(count);
            for (auto& b : extra)
                b = static_cast<uint8_t>(rng());
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
            break;
        }
        default: // duplicate a slice
            if (out.size() > 2) {
                const size_t from = rng() % out.size();
                const size_t len = std::min<size_t>(1 + rng() % 64, out.size() - from);
                Bytes slice(out.begin() + static_cast<std::ptrdiff_t>(from),
                            out.begin() + static_cast<std::ptrdiff_t>(from + len));
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(rng() % out.size()), slice.begin(), slice.end());
            }
            break;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1])) {
        std::printf("usage: %s [--iterations N] [FILE_OR_FOLDER...]\n"
                    "  replays each corpus file whole and cut short, then N seeded random and mutated inputs\n",
                    program_invocation_short_name);
        return 0;
    }
    long iterations = 10000;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc)
            iterations = std::strtol(argv[++i], nullptr, 10);
        else
            collect(argv[i], corpus);
    }

    const char* exhaustive = std::getenv("RAVELMOOR_FUZZ_EXHAUSTIVE");
    const size_t stride = exhaustive && std::strcmp(exhaustive, "1") == 0 ? 1 : 8;

    long runs = 0;
    run({});
    for (size_t file = 0; file < corpus.size(); ++file) {
        const Bytes& seed = corpus[file];
        const size_t limit = std::min<size_t>(seed.size(), 4096);
        for (size_t len = 0; len <= limit; ++len) {
            if (len > 256 && len % stride != file % stride)
                continue;
            run(Bytes(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(len)));
            ++runs;
        }
        run(seed);
        ++runs;
    }

    std::mt19937 rng(12345);
    for (long i = 0; i < iterations; ++i, ++runs) {
        if (!corpus.empty() && rng() % 4 != 0) {
            run(mutate(corpus[rng() % corpus.size()], rng));
        } else {
            Bytes random(rng() % 256);
            for (auto& b : random)
                b = static_cast<uint8_t>(rng());
            run(random);
        }
    }
    std::printf("%ld inputs replayed from %zu corpus files, no crash\n", runs, corpus.size());
    return 0;
}
