// Pictures of the bundle by file name ("VRNavBar.png"), through the shared cache.
#pragma once

#include "ui/Image.h"

#include <string>

class VRImageLoader {
public:
    // The cached picture of that name, else the bundle file of exactly that name, stored in the
    // cache when it could be read (and the cache exists); null for a missing or unreadable file,
    // which is not cached.
    static platform::Ref<platform::ui::Image> loadImage(const std::string& fileName);
};
