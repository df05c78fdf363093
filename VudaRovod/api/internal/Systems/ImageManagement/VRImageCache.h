// The one in-memory store of decoded pictures, shared by downloaded pictures (keyed by their
// address) and bundle pictures (keyed by file name). It lives from the facade's start-up
// (initializeCache) to its shut-down (shutdownCache) and empties itself on every memory warning;
// outside that time sharedInstance() is null. Main thread only.
#pragma once

#include "notify/NotificationCenter.h"
#include "objects/Object.h"
#include "ui/Image.h"

#include <map>
#include <string>

class VRImageCache final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr size_t kInitialCapacity = 50;  // a starting size, not a limit

    VRImageCache();
    ~VRImageCache() override;

    static void initializeCache();
    static void shutdownCache();
    static VRImageCache* sharedInstance();

    void store(platform::ui::Image* image, const std::string& identifier);
    // Null when absent.
    platform::ui::Image* fetch(const std::string& identifier) const;
    void purge();
    // Removes the pictures nothing but the cache holds.
    void purgeUnreferenced();
    size_t count() const { return mCache.size(); }

private:
    std::map<std::string, platform::Ref<platform::ui::Image>> mCache;
};
