// The outside login service's stand-in pictures: the dialog's icon and close button and the
// connect / disconnect button in its normal, wide and pressed forms, under the bundle names its
// dialogs load ("FBLink.bundle/images/...").
#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "TextPainter.h"

namespace LoginServicePainter {

struct Picture {
    std::string name;  // relative to the bundle folder, in the folder kFolder
    Canvas canvas;
};

inline constexpr const char* kFolder = "FBLink.bundle/images";

// Every picture, in a fixed order.
std::vector<Picture> pictures(const TextPainter& text);

} // namespace LoginServicePainter
