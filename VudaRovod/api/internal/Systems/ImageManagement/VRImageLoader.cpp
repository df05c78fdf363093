// Bundle pictures through the cache.
#include "ImageManagement/VRImageLoader.h"

#include "ImageManagement/VRImageCache.h"
#include "device/DeviceInfo.h"

using namespace platform;

// Looks in the shared cache first, then in the bundle; without a cache it still works but reads
// the file on each call.
Ref<ui::Image> VRImageLoader::loadImage(const std::string& fileName)
{
    VRImageCache* cache = VRImageCache::sharedInstance();
    if (cache != nullptr)
        if (ui::Image* cached = cache->fetch(fileName))
            return Ref<ui::Image>(cached);
    // Splits at the last dot: "a.b.png" gives "a.b" and "png". A name with no dot, or with its
    // last dot in front, is looked up whole with an empty extension.
    const size_t dot = fileName.rfind('.');
    const std::string path = dot == std::string::npos || dot == 0
        ? DeviceInfo::current().pathForResource(fileName, "")
        : DeviceInfo::current().pathForResource(fileName.substr(0, dot), fileName.substr(dot + 1));
    if (path.empty())
        return nullptr;
    Ref<ui::Image> image = ui::Image::fromFile(path);
    if (image && cache != nullptr)
        cache->store(image.get(), fileName);
    return image;
}
