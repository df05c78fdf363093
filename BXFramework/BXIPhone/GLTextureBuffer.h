// Turns decoded pictures into texture uploads: placed (or repeated) in the top-left corner
// of a power-of-two buffer, premultiplied, and packed into the texture's pixel format.
#pragma once

#include "GLDecodedPicture.h"

#include <cstdint>
#include <vector>

class GLTextureBuffer {
public:
    // A texture-sized RGBA buffer (4 bytes a texel, R, G, B, A, premultiplied, rows of
    // nTexWidth texels) cleared to transparent, with the picture drawn into the top-left
    // nWidth x nHeight area. Without bRepeat the picture is drawn once at its own size.
    // With bRepeat, copies at its own size fill the area: columns at 0, picture width, ...
    // while x < nWidth - 1, rows stacked from the area's bottom edge upwards while
    // y < nHeight - 1; copies reaching above the area's top are cut off.
    static std::vector<uint8_t> premultiplied(const GLDecodedPicture& picture, int nWidth, int nHeight,
                                              bool bRepeat, int nTexWidth, int nTexHeight);

    // 16-bit packings of a premultiplied RGBA buffer, texel for texel.
    static uint16_t packRgb565(const uint8_t* pRgba)
    {
        return static_cast<uint16_t>((pRgba[0] >> 3) << 11 | (pRgba[1] >> 2) << 5 | (pRgba[2] >> 3));
    }
    static uint16_t packRgba5551(const uint8_t* pRgba)
    {
        return static_cast<uint16_t>((pRgba[0] >> 3) << 11 | (pRgba[1] >> 3) << 6 | (pRgba[2] >> 3) << 1
                                     | (pRgba[3] >> 7));
    }
    static uint16_t packRgba4444(const uint8_t* pRgba)
    {
        return static_cast<uint16_t>((pRgba[0] >> 4) << 12 | (pRgba[1] >> 4) << 8 | (pRgba[2] >> 4) << 4
                                     | (pRgba[3] >> 4));
    }
    enum class Packing { Rgb565, Rgba5551, Rgba4444 };
    // The whole buffer packed into 16 bits a texel (native byte order, as OpenGL reads it).
    static std::vector<uint16_t> pack(const std::vector<uint8_t>& rgba, Packing packing);
    // One byte a texel: the alpha of each texel.
    static std::vector<uint8_t> alphaOnly(const std::vector<uint8_t>& rgba);
    // Glyph pictures: every texel becomes (R, R, R, R), white with the red channel as coverage.
    static void redToWhiteCoverage(std::vector<uint8_t>& rgba);
};
