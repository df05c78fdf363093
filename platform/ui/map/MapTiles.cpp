// Tile URLs, the shared tile cache and the fetches.
#include "ui/map/MapTiles.h"

#include "runloop/RunLoop.h"

namespace platform::ui {

// Fills a tile's numbers into a URL template, fetches the picture and keeps it in a cache shared
// by all fetchers. MapTileFetcher starts one Fetch per URL, which gathers the body and hands its
// result back through the run loop to finished. That stores the image or notes the failure, then
// tells the m_arrived callback.
std::string mapTileUrl(const std::string& urlTemplate, const MapTileKey& key)
{
    std::string url;
    url.reserve(urlTemplate.size() + 8);
    for (size_t i = 0; i < urlTemplate.size(); ++i) {
        if (urlTemplate.compare(i, 3, "{z}") == 0) {
            url += std::to_string(key.z);
            // Together with the loop's own step this passes the three characters of the
            // placeholder. Other braces are copied as they stand.
            i += 2;
        } else if (urlTemplate.compare(i, 3, "{x}") == 0) {
            url += std::to_string(key.x);
            i += 2;
        } else if (urlTemplate.compare(i, 3, "{y}") == 0) {
            url += std::to_string(key.y);
            i += 2;
        } else {
            url += urlTemplate[i];
        }
    }
    return url;
}

MapTileCache& MapTileCache::shared()
{
    static MapTileCache s_cache;
    return s_cache;
}

Ref<Image> MapTileCache::find(const std::string& url)
{
    auto it = m_tiles.find(url);
    if (it == m_tiles.end())
        return nullptr;
    // Moves the entry to the front as the most recently used. splice keeps list iterators valid,
    // so the one stored in m_tiles still fits.
    m_order.splice(m_order.begin(), m_order, it->second.second);
    return it->second.first;
}

void MapTileCache::insert(const std::string& url, const Ref<Image>& image)
{
    if (!image)
        return;
    if (auto it = m_tiles.find(url); it != m_tiles.end()) {
        it->second.first = image;
        m_order.splice(m_order.begin(), m_order, it->second.second);
        return;
    }
    m_order.push_front(url);
    m_tiles[url] = {image, m_order.begin()};
    while (m_order.size() > kCapacity) {
        // The map entry goes first, because its key is read from the list node that pop_back
        // destroys.
        m_tiles.erase(m_order.back());
        m_order.pop_back();
    }
}

void MapTileCache::clear()
{
    m_tiles.clear();
    m_order.clear();
}

class MapTileFetcher::Fetch final : public UrlConnectionDelegate {
public:
    Fetch(MapTileFetcher& owner, std::string url) : m_owner(owner), m_sUrl(std::move(url)) {}

    void start()
    {
        UrlRequest request;
        request.m_sUrl = m_sUrl;
        // 20 seconds.
        request.m_nTimeoutMicros = 20'000'000;
        m_pConnection = UrlLoader::forCurrentThread().start(request, *this);
    }

    void didReceiveResponse(UrlConnection&, const UrlResponse& response) override
    {
        m_nStatus = response.m_nStatus;
        // Each response starts an empty body, so bytes of an earlier one don't mix with it.
        m_sBody.clear();
    }
    void didReceiveData(UrlConnection&, std::string_view bytes) override { m_sBody.append(bytes); }
    void didFinishLoading(UrlConnection&) override
    {
        // Any status but 200 counts as a failure, even if its body holds a picture.
        Ref<Image> image = m_nStatus == 200 ? Image::fromBytes(m_sBody) : nullptr;
        finish(image);
    }
    void didFail(UrlConnection&, const UrlError&) override { finish(nullptr); }

private:
    // The owner forgets this fetch (and so destroys it) after the call: nothing may follow it.
    void finish(const Ref<Image>& image)
    {
        MapTileFetcher& owner = m_owner;
        const std::string url = m_sUrl;
        // Put off to the run loop, so the fetch and its connection are not destroyed while the
        // connection is still calling its delegate. The URL and image are captured by value
        // because the fetch is gone before finished ends. The owner is passed as the tag by which
        // cancelAll drops the call.
        RunLoop::current().callAfter(0, [&owner, url, image] { owner.finished(url, image); }, &owner);
    }

    MapTileFetcher& m_owner;
    std::string m_sUrl;
    std::unique_ptr<UrlConnection> m_pConnection;
    int m_nStatus = 0;
    std::string m_sBody;
};

MapTileFetcher::MapTileFetcher(std::function<void(const std::string&, bool)> arrived) : m_arrived(std::move(arrived)) {}

MapTileFetcher::~MapTileFetcher()
{
    cancelAll();
}

void MapTileFetcher::fetch(const std::string& url)
{
    // A finished fetch stays in m_running until its put-off call runs, so asking again meanwhile
    // starts nothing. The shared cache is not looked at here; that is the caller's part.
    if (m_running.count(url) != 0 || m_failed.count(url) != 0)
        return;
    auto fetch = std::make_unique<Fetch>(*this, url);
    Fetch& started = *fetch;
    m_running[url] = std::move(fetch);
    started.start();
}

void MapTileFetcher::cancelAll()
{
    // The waiting calls hold a reference to this fetcher and must not outlive it. They are found
    // on the current thread's run loop, so this has to run on the thread that fetched. m_failed is
    // kept.
    RunLoop::current().cancelCalls(this);
    m_running.clear();
}

void MapTileFetcher::finished(const std::string& url, const Ref<Image>& image)
{
    m_running.erase(url);
    if (image)
        MapTileCache::shared().insert(url, image);
    else
        m_failed.insert(url);
    // Comes last, so the callback already finds the image in the cache and the URL no longer
    // running.
    if (m_arrived)
        m_arrived(url, static_cast<bool>(image));
}

} // namespace platform::ui
