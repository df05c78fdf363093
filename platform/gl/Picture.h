// A picture in memory as 8-bit RGBA, rows top to bottom: what the framebuffer reads back
// into and what a screenshot writes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gl {

struct Picture {
    int nWidth = 0;              // pixels
    int nHeight = 0;             // pixels
    std::vector<uint8_t> pixels; // nWidth * nHeight * 4 bytes: R, G, B, A; row 0 is the top

    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * nWidth + x) * 4]; }
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * nWidth + x) * 4]; }
};

// The landscape screen as a person sees it, from the portrait framebuffer the game draws
// into with its landscape projection (a quarter turn clockwise): framebuffer pixel (x, y),
// rows top to bottom, shows screen pixel (y, width - 1 - x).
Picture rotateToLandscape(const Picture& portrait);

// Reads the bottom-left nWidth x nHeight pixels of the bound framebuffer, rows top to bottom.
// A context must be current.
Picture readBound(int nWidth, int nHeight);

// Writes the picture as an 8-bit RGBA PNG, whole or not at all (WholeFile): a write that fails
// leaves what the path held before, and a device there is written to, never removed. False (and
// the reason in pError) when the file cannot be written.
bool writePng(const Picture& picture, const std::string& path, std::string* pError = nullptr);

} // namespace platform::gl
