// Decodes PVRTC 2 and 4 bits-per-pixel textures to 8-bit RGBA, for OpenGL ES drivers that
// cannot sample them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GLPvrtcDecoder {
public:
    // Decodes a texture of nWidth x nHeight texels (powers of two, at least 8 x 8 at 4 bpp and
    // 16 x 8 at 2 bpp) from nSize bytes of blocks in their stored (Morton) order. The result
    // holds nWidth * nHeight * 4 bytes R, G, B, A, top row first, straight alpha; texels the
    // format marks as punched through come out fully transparent black. False when the sizes
    // or the data length do not fit together.
    static bool decode(const uint8_t* pData, size_t nSize, int nWidth, int nHeight, int nBitsPerPixel,
                       std::vector<uint8_t>& rgba);

    // Position of block (nX, nY) in the stored order of a grid of nBlocksX x nBlocksY blocks
    // (both powers of two): the bits of y and x interleaved, y lowest, over the smaller side,
    // then the remaining bits of the longer side.
    static uint32_t blockIndex(uint32_t nX, uint32_t nY, uint32_t nBlocksX, uint32_t nBlocksY);
};
