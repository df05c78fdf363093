// The map backgrounds, drawn from the map scripts as the loader builds them: ground by map,
// roads along the enemy paths, the units' walking branches, the gate and the map's name (no mark
// at the guild slots: the battle draws each slot that can be built on, and the tutorial takes
// slots away); tall maps split into an upper and a lower picture, with the lower
// background decorations below the map's visible rows.
#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "TextPainter.h"
#include "maps/MapLoaderHost.h"

struct MapPictures {
    std::string upperName;
    std::string lowerName; // empty for a map of one picture
    Canvas upper{1, 1};
    Canvas lower{1, 1};
    int nHeight = 0;                            // map pixels
    std::vector<MapDecoration> extraFrames;     // decorations on "extra.png"
};

namespace MapPainter {

// Builds map nMap (0-8) from the script text and draws its pictures; false with the reason on
// stderr when the script does not load.
bool paint(int nMap, const std::string& scriptText, const TextPainter& text, MapPictures& out);

// A decoration's frames: a figure per frame that moves (water, flag or fire by its size).
void paintDecoration(Canvas& canvas, const MapDecoration& decoration, int nKind);

} // namespace MapPainter
