// The map's tiles: 256-point pictures named by zoom level and column and row in a URL template
// ("http://host/tiles/{z}/{x}/{y}.png"), fetched through the URL loader of the thread and kept
// decoded in one cache of the process, the least recently used going first.
#pragma once

#include "ui/Image.h"
#include "url/UrlLoader.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace platform::ui {

struct MapTileKey {
    int z = 0;
    int x = 0;  // column, 0 .. 2^z - 1 from 180 degrees west
    int y = 0;  // row, 0 .. 2^z - 1 from the top
    friend auto operator<=>(const MapTileKey&, const MapTileKey&) = default;
};

// The template with {z}, {x} and {y} replaced (each as often as it appears).
std::string mapTileUrl(const std::string& urlTemplate, const MapTileKey& key);

// Decoded tiles by URL, shared by every map of the process (main thread only).
class MapTileCache {
public:
    static constexpr size_t kCapacity = 256;  // tiles kept

    static MapTileCache& shared();
    // The tile, moved to the front; null when not kept.
    Ref<Image> find(const std::string& url);
    void insert(const std::string& url, const Ref<Image>& image);
    size_t size() const { return m_order.size(); }
    void clear();

private:
    std::list<std::string> m_order;  // most recently used first
    std::map<std::string, std::pair<Ref<Image>, std::list<std::string>::iterator>> m_tiles;
};

// One map's fetches: at most one request per tile at a time; a tile that failed is not asked
// for again by this map. Told on the loader's run loop.
class MapTileFetcher {
public:
    // arrived(url, ok) after each fetch ends (ok when the cache now holds the tile).
    explicit MapTileFetcher(std::function<void(const std::string&, bool)> arrived);
    ~MapTileFetcher();
    MapTileFetcher(const MapTileFetcher&) = delete;
    MapTileFetcher& operator=(const MapTileFetcher&) = delete;

    // Starts a fetch unless one runs or the tile failed before.
    void fetch(const std::string& url);
    bool isFetching(const std::string& url) const { return m_running.count(url) != 0; }
    bool hasFailed(const std::string& url) const { return m_failed.count(url) != 0; }
    size_t runningCount() const { return m_running.size(); }
    // Cancels every running fetch.
    void cancelAll();

private:
    class Fetch;
    void finished(const std::string& url, const Ref<Image>& image);

    std::function<void(const std::string&, bool)> m_arrived;
    std::map<std::string, std::unique_ptr<Fetch>> m_running;
    std::set<std::string> m_failed;
};

} // namespace platform::ui
