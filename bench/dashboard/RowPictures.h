// The 29 x 29 pictures the dashboard benchmarks put on their rows: one colour ramp per letter.
#pragma once

#include "ui/Image.h"

#include <cstdint>
#include <vector>

namespace dashboardbench {

inline std::vector<platform::Ref<platform::ui::Image>> rowPictures()
{
    std::vector<platform::Ref<platform::ui::Image>> pictures;
    for (int s = 0; s < 26; ++s) {
        std::vector<uint8_t> rgba(29 * 29 * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = static_cast<uint8_t>(40 + 8 * s);
            rgba[i + 1] = static_cast<uint8_t>(200 - 6 * s);
            rgba[i + 2] = static_cast<uint8_t>(90 + (i / 4) % 29 * 4);
            rgba[i + 3] = 255;
        }
        pictures.push_back(platform::ui::Image::fromRgba(29, 29, rgba.data()));
    }
    return pictures;
}

} // namespace dashboardbench
