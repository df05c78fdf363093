// A picture decoded from a file, before it becomes a texture.
#pragma once

#include <cstdint>
#include <vector>

struct GLDecodedPicture {
    int m_nWidth = 0;              // pixels, 1..GLDecodedPicture::kMaxSide
    int m_nHeight = 0;             // pixels, 1..kMaxSide
    bool m_bHasAlpha = false;      // the file stores transparency (an alpha channel or a transparent colour)
    bool m_bHasColour = false;     // false for grey pictures
    std::vector<uint8_t> m_pixels; // m_nWidth * m_nHeight * 4 bytes R, G, B, A, straight alpha, top row first

    // The largest side a picture may have: the largest texture the renderer makes.
    static constexpr int kMaxSide = 4096;
};
