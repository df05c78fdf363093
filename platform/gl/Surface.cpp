// What every drawing surface shares: reading the framebuffer back and writing screenshots.
#include "gl/Surface.h"

#include <GLES/gl.h>

#include <cstring>

namespace platform::gl {

Picture Surface::readFramebuffer()
{
    bindFramebuffer();
    return readBound(width(), height());
}

Picture Surface::readScreen()
{
    Picture framebuffer = readFramebuffer();
    return m_bPortraitScreen ? framebuffer : rotateToLandscape(framebuffer);
}

Picture readBound(int nWidth, int nHeight)
{
    Picture picture;
    picture.nWidth = nWidth;
    picture.nHeight = nHeight;
    picture.pixels.assign(static_cast<size_t>(picture.nWidth) * picture.nHeight * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, picture.nWidth, picture.nHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
    // OpenGL reads bottom row first; pictures keep the top row first.
    const size_t nRow = static_cast<size_t>(picture.nWidth) * 4;
    std::vector<uint8_t> swap(nRow);
    for (int y = 0; y < picture.nHeight / 2; ++y) {
        uint8_t* pTop = picture.pixels.data() + y * nRow;
        uint8_t* pBottom = picture.pixels.data() + (picture.nHeight - 1 - y) * nRow;
        std::memcpy(swap.data(), pTop, nRow);
        std::memcpy(pTop, pBottom, nRow);
        std::memcpy(pBottom, swap.data(), nRow);
    }
    return picture;
}

bool Surface::writeScreenshot(const std::string& path, std::string* pError)
{
    // The display shows the colour channels alone: a pixel the game cleared with alpha 0 is
    // still seen, so the file is opaque as the screen is.
    Picture picture = readScreen();
    for (size_t i = 3; i < picture.pixels.size(); i += 4)
        picture.pixels[i] = 255;
    return writePng(picture, path, pError);
}

} // namespace platform::gl
