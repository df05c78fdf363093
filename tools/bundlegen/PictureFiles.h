// Writing and reading the bundle's picture files: PNG (8-bit RGBA) and PVR version 2 with
// 16-bit RGBA 5551 texels padded to power-of-two sides.
#pragma once

#include <string>

#include "Canvas.h"

namespace PictureFiles {

// The same pixels always give the same bytes (no time stamp, fixed compression).
bool writePng(const Canvas& canvas, const std::string& path);
bool writePvr(const Canvas& canvas, const std::string& path);
// The picture a file holds, by its extension; false for an unreadable or unknown file.
bool read(const std::string& path, Canvas& canvas);

int powerOfTwo(int n); // smallest power of two >= n, at least 1

} // namespace PictureFiles
