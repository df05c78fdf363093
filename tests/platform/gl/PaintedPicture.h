// Test pictures with known pixels: each pixel's R, G, B, A given by a function of its place.
#pragma once

#include "gl/Picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::gl {

// paint(x, y) returns the pixel's std::array<uint8_t, 4> of R, G, B, A.
template <class Paint>
Picture paintedPicture(int nWidth, int nHeight, Paint paint)
{
    Picture picture;
    picture.nWidth = nWidth;
    picture.nHeight = nHeight;
    picture.pixels.resize(static_cast<size_t>(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const std::array<uint8_t, 4> rgba = paint(x, y);
            std::copy(rgba.begin(), rgba.end(), picture.at(x, y));
        }
    return picture;
}

} // namespace platform::gl
