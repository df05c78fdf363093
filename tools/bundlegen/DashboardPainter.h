// The social client's stand-in pictures: the navigation bar, table cell backgrounds, badges,
// buttons, segments, picture frames and marks, default profile icons, tiling patterns, borders
// and the in-game notices' pictures, each under the bundle name its screen loads.
#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "TextPainter.h"

namespace DashboardPainter {

struct Picture {
    std::string name;
    Canvas canvas;
};

// Every picture, in a fixed order; the words on them in the text font.
std::vector<Picture> pictures(const TextPainter& text);

} // namespace DashboardPainter
