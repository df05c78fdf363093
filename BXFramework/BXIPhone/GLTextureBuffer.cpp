// Placing, premultiplying and packing pictures for texture upload.
#include "GLTextureBuffer.h"

#include <algorithm>

// Returns nTexWidth by nTexHeight RGBA texels, transparent black wherever no copy lands. The
// picture is cropped, never scaled, and nWidth and nHeight matter only when repeating.
std::vector<uint8_t> GLTextureBuffer::premultiplied(const GLDecodedPicture& picture, int nWidth, int nHeight,
                                                    bool bRepeat, int nTexWidth, int nTexHeight)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(nTexWidth) * nTexHeight * 4, 0);
    const int nPicWidth = picture.m_nWidth;
    const int nPicHeight = picture.m_nHeight;
    if (nPicWidth <= 0 || nPicHeight <= 0)
        return buffer;

    auto drawCopy = [&](int nLeft, int nTop) {
        // Clips the copy to the texture, not to the repeat area: with nTop -2 and a picture 4 rows
        // high, only rows 2 and 3 are drawn, from texture row 0.
        const int nFromY = std::max(0, -nTop);
        const int nToY = std::min(nPicHeight, nTexHeight - nTop);
        const int nFromX = std::max(0, -nLeft);
        const int nToX = std::min(nPicWidth, nTexWidth - nLeft);
        for (int y = nFromY; y < nToY; ++y) {
            const uint8_t* pSource = &picture.m_pixels[(static_cast<size_t>(y) * nPicWidth + nFromX) * 4];
            uint8_t* pTarget = &buffer[(static_cast<size_t>(nTop + y) * nTexWidth + nLeft + nFromX) * 4];
            for (int x = nFromX; x < nToX; ++x, pSource += 4, pTarget += 4) {
                // Colour 200 at alpha 128 becomes (25600 + 127) / 255 = 100; alpha itself is
                // stored unchanged.
                const unsigned a = pSource[3];
                // Rounded premultiplication; an opaque texel keeps its colour exactly.
                pTarget[0] = static_cast<uint8_t>((pSource[0] * a + 127) / 255);
                pTarget[1] = static_cast<uint8_t>((pSource[1] * a + 127) / 255);
                pTarget[2] = static_cast<uint8_t>((pSource[2] * a + 127) / 255);
                pTarget[3] = static_cast<uint8_t>(a);
            }
        }
    };

    // When repeating, an area 10 high and a picture 4 high give copies at tops 6, 2 and -2.
    if (!bRepeat) {
        drawCopy(0, 0);
        return buffer;
    }
    // Rows are laid from the bottom of the area upwards, so a partial row ends up at the top.
    for (int y = 0; y < nHeight - 1; y += nPicHeight)
        for (int x = 0; x < nWidth - 1; x += nPicWidth)
            drawCopy(x, nHeight - y - nPicHeight);
    return buffer;
}

// Makes one 16-bit texel from every four bytes, in the same order, so the texture's dimensions
// still apply.
std::vector<uint16_t> GLTextureBuffer::pack(const std::vector<uint8_t>& rgba, Packing packing)
{
    std::vector<uint16_t> packed(rgba.size() / 4);
    const uint8_t* p = rgba.data();
    for (uint16_t& texel : packed) {
        switch (packing) {
        case Packing::Rgb565:
            texel = packRgb565(p);
            break;
        case Packing::Rgba5551:
            texel = packRgba5551(p);
            break;
        case Packing::Rgba4444:
            texel = packRgba4444(p);
            break;
        }
        p += 4;
    }
    return packed;
}

// Keeps every fourth byte, a quarter of the input's size.
std::vector<uint8_t> GLTextureBuffer::alphaOnly(const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> alpha(rgba.size() / 4);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = rgba[i * 4 + 3];
    return alpha;
}

// Works in place and overwrites the old alpha. Red 90 becomes 90, 90, 90, 90, which is white at
// alpha 90 in premultiplied form; alphaOnly run afterwards would return the former red.
void GLTextureBuffer::redToWhiteCoverage(std::vector<uint8_t>& rgba)
{
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        rgba[i + 1] = rgba[i + 2] = rgba[i + 3] = rgba[i];
}
