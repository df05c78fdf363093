// Structure-aware fuzz target over the stored blobs' container: the input chooses the payload
// (runs and literals, so that the stream uses both), zlib's level, window and strategy, and then
// at most one damage - a declared size off by some bytes, a stream cut short, a byte of the
// stream changed, or bytes after it. The container is built with a correct header around a real
// zlib stream, so every input reaches the inflate. The oracle: an undamaged container inflates
// to exactly its payload; a damaged one is refused or inflates to exactly the declared size, and
// one with bytes after its stream is refused.
#include "Services/CloudStorage/VRCompressableData.h"
#include "FuzzInput.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

VRData payloadOf(FuzzInput& in)
{
    VRData out;
    const int nPieces = in.integer(0, 24);
    for (int i = 0; i < nPieces; ++i) {
        if (in.flag()) {
            out.insert(out.end(), static_cast<size_t>(in.integer(1, 4000)), in.byte());
        } else {
            const std::vector<uint8_t> literal = in.bytes(64);
            out.insert(out.end(), literal.begin(), literal.end());
        }
    }
    return out;
}

VRData deflateOf(FuzzInput& in, const VRData& payload)
{
    z_stream z{};
    const int nLevel = in.integer(0, 9);
    const int nWindow = in.integer(9, 15);
    const int nMemory = in.integer(1, 9);
    static const int s_strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    const int nStrategy = s_strategies[in.integer(0, 4)];
    if (deflateInit2(&z, nLevel, Z_DEFLATED, nWindow, nMemory, nStrategy) != Z_OK)
        std::abort();
    VRData out(deflateBound(&z, static_cast<uLong>(payload.size())) + 16);
    z.next_in = const_cast<Bytef*>(payload.data());
    z.avail_in = static_cast<uInt>(payload.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const VRData payload = payloadOf(in);
    VRData stream = deflateOf(in, payload);
    uint32_t nDeclared = static_cast<uint32_t>(payload.size());
    const int nDamage = in.integer(0, 5);
    bool bTrailing = false;
    switch (nDamage) {
    case 1: nDeclared += static_cast<uint32_t>(in.integer(-8, 8)); break;
    case 2: stream.resize(static_cast<size_t>(in.range(0, static_cast<int64_t>(stream.size())))); break;
    case 3:
        if (!stream.empty())
            stream[static_cast<size_t>(in.range(0, static_cast<int64_t>(stream.size()) - 1))] ^= static_cast<uint8_t>(in.integer(1, 255));
        break;
    case 4: {
        const std::vector<uint8_t> tail = in.bytes(16);
        stream.insert(stream.end(), tail.begin(), tail.end());
        bTrailing = !tail.empty();
        break;
    }
    case 5: nDeclared = in.u32(); break;
    default: break;
    }
    VRData container(VRCompressableData::kMagic, VRCompressableData::kMagic + 8);
    for (int i = 0; i < 4; ++i)
        container.push_back(static_cast<uint8_t>(nDeclared >> (8 * i)));
    container.insert(container.end(), stream.begin(), stream.end());

    VRCompressableData parsed = VRCompressableData::dataWithSerializedData(container);
    const std::optional<VRData> inflated = parsed.uncompressedData();
    if (nDeclared == 0)
        return 0; // a container declaring nothing reads as raw bytes
    if (nDamage == 0 && (!inflated || *inflated != payload))
        std::abort();
    // A damaged stream may still inflate (a changed literal the checksum misses): to exactly the
    // declared size, never beyond.
    if (inflated && inflated->size() != nDeclared)
        std::abort();
    // Bytes after the stream's end are never taken for part of a good blob.
    if (inflated && bTrailing)
        std::abort();
    return 0;
}
