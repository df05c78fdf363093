// Writing and reading the blob container with zlib.
#include "Services/CloudStorage/VRCompressableData.h"

#include "Common/VRLog.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

namespace {

// Packs bytes into a container of an 8-byte magic, the raw size in 4 bytes and a zlib stream, and
// unpacks them again. Bytes without that header are treated as raw and pass through. Within a
// container object, m_nUncompressedSize tells the two states apart: zero means m_data is raw,
// otherwise it is the size the stream must inflate to. Reading ends in inflateUpTo, and the reason
// for a failure is left in a string kept per thread, while the two switches here apply to the
// whole process.
std::atomic<bool> s_bCompressionDisabled{false};
std::atomic<bool> s_bVerbose{false};
thread_local std::string t_sLastError;

bool startsWithMagic(const VRData& bytes)
{
    // The size test comes first so that memcmp never reads past a short blob.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), VRCompressableData::kMagic, 8) == 0;
}

// Inflates a whole zlib stream with nothing after it, to at most maxSize bytes (`bound` names
// that limit in the reason); null and the reason in t_sLastError otherwise.
std::optional<VRData> inflateUpTo(const VRData& stream, size_t maxSize, std::string_view bound)
{
    // One byte more than allowed shows a stream that goes on beyond it. The buffer grows with
    // what the stream produces, so a damaged stream never costs the whole allowance.
    const size_t limit = maxSize + 1;
    // With a maximum of 200,000 the limit is 200,001, and the buffer grows from 65,536 to 131,072
    // and then to 200,001.
    VRData out(std::min<size_t>(limit, 64 * 1024));
    // Zeroing matters: null allocator fields make zlib use its own allocation functions.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        t_sLastError = "zlib could not start";
        return std::nullopt;
    }
    // zlib declares the input pointer without const, but inflate does not write through it.
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    for (;;) {
        // The position is worked out anew on each pass, because the resize below may move the
        // buffer.
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        result = inflate(&z, Z_NO_FLUSH);
        // Growing helps only when zlib is content and the buffer is full. Space left over with
        // Z_OK means that the input has run out.
        if (result != Z_OK || z.avail_out != 0 || out.size() == limit)
            break;
        out.resize(std::min(limit, out.size() * 2));
    }
    // Both counts are copied out first, so a single inflateEnd serves all the returns below.
    const uLong produced = z.total_out;
    const uInt trailing = z.avail_in;
    inflateEnd(&z);
    // Z_BUF_ERROR is left out on purpose of this test's meaning: it signals no progress, not bad
    // data, and ends up as "cut short" below.
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_ERROR || result == Z_MEM_ERROR) {
        t_sLastError = "the zlib stream is damaged";
        return std::nullopt;
    }
    // Has to precede the Z_STREAM_END test: with a maximum of 10, a 50-byte stream is stopped at
    // 11 bytes with Z_OK and would otherwise be reported as cut short.
    if (produced > maxSize) {
        t_sLastError = "the stream inflates to more than " + std::string(bound) + std::to_string(maxSize) + " bytes";
        return std::nullopt;
    }
    if (result != Z_STREAM_END) {
        t_sLastError = "the zlib stream is cut short";
        return std::nullopt;
    }
    // The stream ends where its checksum does: anything after it is not part of the blob.
    if (trailing != 0) {
        t_sLastError = std::to_string(trailing) + " bytes follow the end of the zlib stream";
        return std::nullopt;
    }
    out.resize(produced);
    t_sLastError.clear();
    return out;
}

// Inflates a zlib stream to exactly `size` bytes, never allocating more than the stream can
// produce; null (and the reason in t_sLastError) otherwise.
std::optional<VRData> inflateExactly(const VRData& stream, uint32_t size)
{
    if (size > VRCompressableData::kMaxUncompressedSize) {
        t_sLastError = "declares " + std::to_string(size) + " bytes, more than any stored blob holds";
        return std::nullopt;
    }
    // Refuses an implausible size before any inflating. The product is formed in 64 bits so that
    // it cannot wrap at 32.
    if (size > static_cast<uint64_t>(stream.size()) * VRCompressableData::kMaxInflateRatio) {
        t_sLastError = "declares " + std::to_string(size) + " bytes, more than its " + std::to_string(stream.size()) +
                       "-byte stream can hold";
        return std::nullopt;
    }
    std::optional<VRData> out = inflateUpTo(stream, size, "the declared ");
    if (!out)
        return std::nullopt;
    // Only a short result can get here, since inflateUpTo refuses a longer one: 300 bytes against
    // a declared 331 fail.
    if (out->size() != size) {
        t_sLastError = "the stream inflates to " + std::to_string(out->size()) + " bytes, not the declared " + std::to_string(size);
        return std::nullopt;
    }
    return out;
}

} // namespace

void VRCompressableData::setDisableCompression(bool disable)
{
    s_bCompressionDisabled.store(disable);
}

bool VRCompressableData::isCompressionDisabled()
{
    return s_bCompressionDisabled.load();
}

void VRCompressableData::setVerbose(bool verbose)
{
    s_bVerbose.store(verbose);
}

bool VRCompressableData::isVerbose()
{
    return s_bVerbose.load();
}

const std::string& VRCompressableData::lastError()
{
    // The reference is to the calling thread's string, whose text changes with later reads on that
    // thread.
    return t_sLastError;
}

std::optional<VRData> VRCompressableData::inflateStream(const VRData& stream, size_t maxSize)
{
    return inflateUpTo(stream, maxSize, "");
}

void VRCompressableData::noteEmptyBlob()
{
    t_sLastError = "the blob is empty";
}

VRData VRCompressableData::serializedDataFromData(const VRData& data)
{
    if (isCompressionDisabled())
        return data;
    return dataWithData(data, true).serializedData();
}

std::optional<VRData> VRCompressableData::uncompressedDataFromSerializedData(const VRData& serialized)
{
    // The switch turns off unpacking as well: a container stored earlier comes back with its
    // header still on.
    if (isCompressionDisabled())
        return serialized;
    return dataWithSerializedData(serialized).uncompressedData();
}

VRCompressableData VRCompressableData::dataWithBytes(const uint8_t* bytes, size_t length, bool compress)
{
    VRCompressableData container;
    if (length > 0)
        container.m_data.assign(bytes, bytes + length);
    if (compress)
        container.compress();
    return container;
}

VRCompressableData VRCompressableData::dataWithSerializedData(const VRData& serialized)
{
    VRCompressableData container;
    // Both tests are needed, because the magic alone does not prove that the size bytes are there.
    if (startsWithMagic(serialized) && serialized.size() >= kHeaderSize) {
        // The size is stored lowest byte first: 331 is 4B 01 00 00, read as 75 + 256. The casts
        // keep the shift by 24 out of signed arithmetic.
        container.m_nUncompressedSize = static_cast<uint32_t>(serialized[8]) | static_cast<uint32_t>(serialized[9]) << 8 |
                                        static_cast<uint32_t>(serialized[10]) << 16 |
                                        static_cast<uint32_t>(serialized[11]) << 24;
        container.m_data.assign(serialized.begin() + kHeaderSize, serialized.end());
    } else {
        container.m_data = serialized;  // raw, a header cut short included
    }
    return container;
}

VRData VRCompressableData::serializedData() const
{
    if (m_nUncompressedSize == 0)
        return m_data;
    VRData out(kMagic, kMagic + 8);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(m_nUncompressedSize >> shift));
    out.insert(out.end(), m_data.begin(), m_data.end());
    return out;
}

void VRCompressableData::compress()
{
    // A container already packed is left alone, as a second pass would overwrite the original
    // size. Longer data than UINT32_MAX would not fit the 4-byte size field.
    if (isCompressionDisabled() || m_data.empty() || m_nUncompressedSize != 0 || m_data.size() > UINT32_MAX)
        return;
    // Packing goes into a separate buffer, so a zlib failure or a lack of gain leaves m_data raw.
    // "ABC" stays raw, since the 12-byte header alone exceeds its 3 bytes; a tie stays raw too.
    uLongf compressedLength = compressBound(static_cast<uLong>(m_data.size()));
    VRData compressed(compressedLength);
    if (::compress(compressed.data(), &compressedLength, m_data.data(), static_cast<uLong>(m_data.size())) != Z_OK)
        return;
    // Raw bytes that begin with the magic would read back as a container: they are always
    // stored in container form, even when that is larger.
    if (compressedLength + kHeaderSize >= m_data.size() && !startsWithMagic(m_data))
        return;  // the container would not save space
    compressed.resize(compressedLength);
    // The raw size has to be taken before m_data is replaced by the stream.
    m_nUncompressedSize = static_cast<uint32_t>(m_data.size());
    m_data = std::move(compressed);
}

bool VRCompressableData::uncompress()
{
    // False also means that there was nothing to unpack, so it is not by itself a sign of damage.
    if (m_nUncompressedSize == 0)
        return false;
    std::optional<VRData> raw = inflateExactly(m_data, m_nUncompressedSize);
    if (!raw)
        return false;
    // Both fields change only after a full inflate; a failure leaves the container packed as it
    // was.
    m_data = std::move(*raw);
    m_nUncompressedSize = 0;
    return true;
}

std::optional<VRData> VRCompressableData::uncompressedData() const
{
    if (m_nUncompressedSize == 0) {
        t_sLastError.clear();
        return m_data;
    }
    return inflateExactly(m_data, m_nUncompressedSize);
}

bool VRCompressableData::runTests()
{
    static const char kText[] =
        "The river keeps no count of the towers raised along its banks. Each spring the water climbs the old stones, "
        "washes the moss from the gates and carries the lost arrows down to the sea. Each autumn the builders come "
        "back with new timber and fresh lime, and the long work starts again: a wall, a roof, a watch fire for the long night.";
    static_assert(sizeof kText - 1 == 331, "the self-check text is 331 characters");
    bool passed = true;
    // "ABC" is too short to gain from packing, so it exercises the raw path.
    for (const char* text : {kText, "ABC"}) {
        const VRData raw(text, text + std::strlen(text));
        VRCompressableData container = dataWithData(raw, true);
        const std::optional<VRData> direct = container.uncompressedData();
        const std::optional<VRData> viaSerialized = uncompressedDataFromSerializedData(container.serializedData());
        VRCompressableData inPlace = dataWithSerializedData(serializedDataFromData(raw));
        // uncompress returns false for raw content, so it is called only on a packed container.
        if (inPlace.isCompressed() && !inPlace.uncompress())
            passed = false;
        // A null result compares unequal to the text and so fails the check. length() has to
        // report the original size even while the content is packed.
        if (direct != raw || viaSerialized != raw || inPlace.data() != raw || container.length() != raw.size()) {
            VRLog("the BLOB container self-check failed for a %zu-byte text", raw.size());
            passed = false;
        }
    }
    return passed;
}
