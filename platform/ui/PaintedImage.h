// Pictures painted in code: a transparent picture of a size, painted through a drawing context
// in its own coordinates (pixels, origin top left, y down).
#pragma once

#include "ui/GraphicsContext.h"
#include "ui/Image.h"

#include <functional>

namespace platform::ui {

// Null for a size the toolkit's pictures do not allow.
Ref<Image> paintedImage(int nWidth, int nHeight, const std::function<void(GraphicsContext&)>& paint);

} // namespace platform::ui
