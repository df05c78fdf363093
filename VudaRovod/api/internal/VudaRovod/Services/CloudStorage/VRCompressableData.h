// The container every stored blob passes through: "VRZLHDR0", the uncompressed size (32 bits,
// little-endian) and a zlib stream, written only when that saves space; bytes without the magic
// are raw data.
#pragma once

#include "Kernel/IO/VRData.h"

#include <cstdint>
#include <optional>
#include <string>

class VRCompressableData {
public:
    static constexpr char kMagic[9] = "VRZLHDR0";
    static constexpr size_t kHeaderSize = 12;  // magic and size
    // The largest blob the client stores (after serialization).
    static constexpr size_t kMaxStoredBlobSize = 262'144;
    // zlib cannot inflate a stream to more than 1032 times its length (plus its few header bytes).
    static constexpr uint64_t kMaxInflateRatio = 1032;
    // No container the client can store inflates to more than this; a larger declared size is
    // refused without allocating it.
    static constexpr uint64_t kMaxUncompressedSize = kMaxStoredBlobSize * kMaxInflateRatio;

    VRCompressableData() = default;

    // The stored form: the raw input when compression is disabled, else a container made with
    // compression (the raw bytes when that saves nothing, unless they begin with the magic).
    static VRData serializedDataFromData(const VRData& data);
    // The bytes a stored blob holds: the raw input when compression is disabled; otherwise the
    // container read from it and inflated. Null for a container that does not inflate to exactly
    // its declared size (or declares more than any stored blob can hold).
    static std::optional<VRData> uncompressedDataFromSerializedData(const VRData& serialized);

    static VRCompressableData dataWithBytes(const uint8_t* bytes, size_t length, bool compress);
    static VRCompressableData dataWithData(const VRData& data, bool compress)
    {
        return dataWithBytes(data.data(), data.size(), compress);
    }
    // With the magic and at least the 12 header bytes: the size from offset 8 and the stream from
    // offset 12. Anything else (a blob shorter than a header included) is raw data.
    static VRCompressableData dataWithSerializedData(const VRData& serialized);

    // data unchanged when not compressed, else magic, size and the stream.
    VRData serializedData() const;
    // Compresses in place when compression is not disabled, data is not empty and the container
    // would be smaller than the raw bytes, or the raw bytes begin with the magic (they would be
    // read back as a container).
    void compress();
    // Inflates in place; false (nothing changed) when that fails.
    bool uncompress();
    // The raw bytes, or null when the stream does not inflate to exactly uncompressedSize.
    std::optional<VRData> uncompressedData() const;
    size_t length() const { return m_nUncompressedSize != 0 ? m_nUncompressedSize : m_data.size(); }

    const VRData& data() const { return m_data; }
    uint32_t uncompressedSize() const { return m_nUncompressedSize; }
    bool isCompressed() const { return m_nUncompressedSize != 0; }

    // Process-wide switches set at start-up; verbose is kept for the cloud storage service's ratio line.
    static void setDisableCompression(bool disable);
    static bool isCompressionDisabled();
    static void setVerbose(bool verbose);
    static bool isVerbose();

    // Why the last failed inflate of this thread failed ("" after a success), for the blob tool.
    static const std::string& lastError();
    // A whole zlib stream with nothing after it, inflated (the container's stream and the older
    // bare form alike); null, with the reason in lastError(), when it is damaged, cut short,
    // followed by other bytes or inflates to more than maxSize bytes.
    static std::optional<VRData> inflateStream(const VRData& stream, size_t maxSize);
    // Records why an empty blob gave nothing (it holds no stream at all) for lastError().
    static void noteEmptyBlob();

    // Passes a fixed text and "ABC" through every path of the container and back; false (and a
    // log line) on a mismatch.
    static bool runTests();

private:
    VRData m_data;                     // the stored bytes: raw, or the zlib stream
    uint32_t m_nUncompressedSize = 0;  // bytes of the raw data when compressed; 0 when raw
};
