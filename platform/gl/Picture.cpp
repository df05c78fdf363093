// Rotating read-back framebuffers into the landscape screen and writing them as PNG files.
#include "gl/Picture.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace platform::gl {

Picture rotateToLandscape(const Picture& portrait)
{
    Picture screen;
    screen.nWidth = portrait.nHeight;
    screen.nHeight = portrait.nWidth;
    screen.pixels.resize(portrait.pixels.size());
    for (int y = 0; y < screen.nHeight; ++y)
        for (int x = 0; x < screen.nWidth; ++x) {
            const uint8_t* pSource = portrait.at(portrait.nWidth - 1 - y, x);
            uint8_t* pTarget = screen.at(x, y);
            for (int c = 0; c < 4; ++c)
                pTarget[c] = pSource[c];
        }
    return screen;
}

bool writePng(const Picture& picture, const std::string& path, std::string* pError)
{
    if (picture.nWidth <= 0 || picture.nHeight <= 0
        || picture.pixels.size() != static_cast<size_t>(picture.nWidth) * picture.nHeight * 4) {
        if (pError)
            *pError = "picture has no pixels";
        return false;
    }
    // The simplified writer does its error handling inside libpng; nothing jumps over our frames.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.nWidth);
    image.height = static_cast<png_uint_32>(picture.nHeight);
    image.format = PNG_FORMAT_RGBA;
    const bool bWritten = png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(),
                                                  picture.nWidth * 4, nullptr) != 0;
    if (!bWritten && pError)
        *pError = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return bWritten;
}

} // namespace platform::gl
