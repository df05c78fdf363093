// Fuzz target for the picture readers: PNG decoding, PVR header checks and PVRTC decoding
// must reject or read any bytes without crashing or reading out of bounds.
#include "GLPngDecoder.h"
#include "GLPvrFile.h"
#include "GLPvrtcDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    GLDecodedPicture picture;
    GLPngDecoder::decode(pData, nSize, picture);

    GLPvrFile pvr;
    if (pvr.parse(pData, nSize)
        && (pvr.kind() == GLPvrFile::Kind::Pvrtc2 || pvr.kind() == GLPvrFile::Kind::Pvrtc4)
        && pvr.textureWidth() * pvr.textureHeight() <= 256 * 256) {
        std::vector<uint8_t> rgba;
        GLPvrtcDecoder::decode(pvr.data(), pvr.dataSize(), pvr.textureWidth(), pvr.textureHeight(),
                               pvr.kind() == GLPvrFile::Kind::Pvrtc4 ? 4 : 2, rgba);
    }
    // Raw bytes as PVRTC blocks of the smallest textures, both rates.
    std::vector<uint8_t> rgba;
    GLPvrtcDecoder::decode(pData, nSize, 8, 8, 4, rgba);
    GLPvrtcDecoder::decode(pData, nSize, 16, 8, 2, rgba);
    return 0;
}
