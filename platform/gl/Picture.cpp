// Rotating read-back framebuffers into the landscape screen and writing them as PNG files.
#include "gl/Picture.h"

#include "files/WholeFile.h"

#include <png.h>

#include <cstdint>
#include <vector>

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
            *pError = "cannot write " + path + ": the picture has no pixels";
        return false;
    }
    // Made in memory and written whole: libpng's own file writer empties the file first and
    // removes it when a write fails, which loses the picture it replaced (and, aimed at a device,
    // the device node).
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.nWidth);
    image.height = static_cast<png_uint_32>(picture.nHeight);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes;
    png_alloc_size_t nSize = 0;
    // The first call only measures; the simplified writer does its error handling inside libpng,
    // so nothing jumps over our frames.
    bool bMade = png_image_write_to_memory(&image, nullptr, &nSize, 0, picture.pixels.data(), picture.nWidth * 4,
                                           nullptr) != 0;
    if (bMade) {
        bytes.resize(nSize);
        bMade = png_image_write_to_memory(&image, bytes.data(), &nSize, 0, picture.pixels.data(), picture.nWidth * 4,
                                          nullptr) != 0;
    }
    if (!bMade) {
        if (pError)
            *pError = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return WholeFile::write(path, bytes.data(), nSize, pError);
}

} // namespace platform::gl
