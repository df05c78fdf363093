// Arbitrary bytes as stored blobs: read as a container and inflated, as a container with a
// declared size taken from the input, and through the legacy growing inflate.
#include "Services/CloudStorage/VRCloudStorageService.h"
#include "Services/CloudStorage/VRCompressableData.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const VRData input(data, data + size);
    const std::optional<VRData> raw = VRCompressableData::uncompressedDataFromSerializedData(input);
    if (raw && raw->size() > VRCompressableData::kMaxUncompressedSize)
        std::abort();

    // The same bytes behind a real header, so that every input reaches the inflate.
    if (size >= 4) {
        VRData container(VRCompressableData::kMagic, VRCompressableData::kMagic + 8);
        container.insert(container.end(), data, data + 4);
        container.insert(container.end(), data + 4, data + size);
        VRCompressableData parsed = VRCompressableData::dataWithSerializedData(container);
        const std::optional<VRData> inflated = parsed.uncompressedData();
        if (parsed.isCompressed()) {
            if (inflated && inflated->size() != parsed.uncompressedSize())
                std::abort();
            if (parsed.uncompress() != inflated.has_value())
                std::abort();
        }
    }

    static VRCloudStorageService& s_service = [] () -> VRCloudStorageService& {
        VRCloudStorageService& service = VRCloudStorageService::sharedInstance();
        service.useLegacyHeaderlessCompression();
        return service;
    }();
    const std::optional<VRData> legacy = VRCloudStorageService::uncompressBlob(input);
    if (legacy && legacy->size() > VRCompressableData::kMaxUncompressedSize)
        std::abort();
    // What the legacy form writes comes back (for a sample of inputs: zlib's compressor state is
    // large enough that making one per input would dominate the run).
    if (size > 0 && size % 16 == 0 && VRCloudStorageService::uncompressBlob(VRCloudStorageService::compressBlob(input)) != input)
        std::abort();
    (void)s_service;
    return 0;
}
