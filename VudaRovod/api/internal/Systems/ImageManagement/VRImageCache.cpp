// The shared picture cache.
#include "ImageManagement/VRImageCache.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/UiHost.h"

using namespace platform;

namespace {
// Holds one shared map from identifier to picture, created and dropped by explicit calls, which
// are also registered as class actions so they can be reached by name. Each entry owns a reference
// to its picture, so clearing the map does not take a picture away from a view that still holds
// it.
Ref<VRImageCache>& shared()
{
    static Ref<VRImageCache> s_cache;
    return s_cache;
}
} // namespace

const ClassInfo& VRImageCache::staticClass()
{
    return defineClassOnce<VRImageCache, Object>("VRImageCache", [](ClassInfo& cls) {
        // The session starts and ends the cache by name.
        cls.addClassAction(Selector::named("initializeCache"), [](const ClassInfo&, Object*, Object*) {
            VRImageCache::initializeCache();
            return Ref<Object>();
        });
        cls.addClassAction(Selector::named("shutdownCache"), [](const ClassInfo&, Object*, Object*) {
            VRImageCache::shutdownCache();
            return Ref<Object>();
        });
        cls.addClassAction(Selector::named("sharedInstance"), [](const ClassInfo&, Object*, Object*) {
            return Ref<Object>(VRImageCache::sharedInstance());
        });
    });
}

namespace {
// Registered before main: the session finds the cache by name.
const bool s_bCacheRegistered = (VRImageCache::staticClass(), true);
} // namespace

VRImageCache::VRImageCache()
{
    // The handler captures a bare this, so the destructor has to remove the observer before the
    // object goes.
    NotificationCenter::defaultCenter().addObserver(this, ui::MEMORY_WARNING_NOTIFICATION, nullptr,
                                                    [this](const Notification&) { purge(); });
}

VRImageCache::~VRImageCache()
{
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void VRImageCache::initializeCache()
{
    // A second call keeps the existing cache and its pictures.
    if (!shared())
        shared() = makeRef<VRImageCache>();
}

void VRImageCache::shutdownCache()
{
    shared() = nullptr;
}

VRImageCache* VRImageCache::sharedInstance()
{
    return shared().get();
}

// A picture stored under a known identifier replaces the old one; a null picture is ignored and
// leaves the old entry in place.
void VRImageCache::store(ui::Image* image, const std::string& identifier)
{
    if (image == nullptr)
        return;
    mCache[identifier].reset(image);
}

// The pointer is borrowed: wrap it in a Ref to keep the picture past a purge. Using find avoids
// adding an empty entry for an unknown identifier, which purgeUnreferenced would then dereference.
ui::Image* VRImageCache::fetch(const std::string& identifier) const
{
    auto it = mCache.find(identifier);
    return it != mCache.end() ? it->second.get() : nullptr;
}

void VRImageCache::purge()
{
    mCache.clear();
}

void VRImageCache::purgeUnreferenced()
{
    for (auto it = mCache.begin(); it != mCache.end();) {
        // A count of 1 is the map's own reference. erase returns the next entry, as the erased
        // iterator can no longer be advanced.
        if (it->second->retainCount() == 1)
            it = mCache.erase(it);
        else
            ++it;
    }
}
