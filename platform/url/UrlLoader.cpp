// Choosing the URL loader of a thread.
#include "url/UrlLoader.h"

#include "url/CurlUrlLoader.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<UrlLoader*> s_pInstalled{nullptr};  // borrowed
}

UrlLoader& UrlLoader::forCurrentThread()
{
    if (UrlLoader* installed = s_pInstalled.load())
        return *installed;
    // One real loader per run loop, kept by the loop itself: it goes when the loop goes (at the
    // end of its thread, or when a test's loop is destroyed), never later.
    static const char s_key = 0;
    RunLoop& loop = RunLoop::current();
    if (auto* loader = static_cast<CurlUrlLoader*>(loop.attachment(&s_key)))
        return *loader;
    auto loader = std::make_shared<CurlUrlLoader>(loop);
    CurlUrlLoader& result = *loader;
    loop.attach(&s_key, std::move(loader));
    return result;
}

UrlLoader* UrlLoader::install(UrlLoader* loader)
{
    return s_pInstalled.exchange(loader);
}

bool UrlLoader::awaitRunningConnections(int64_t maxMicros)
{
    auto* curl = dynamic_cast<CurlUrlLoader*>(&forCurrentThread());
    if (curl == nullptr)
        return true;
    const Clock& real = SystemClock::instance();
    const int64_t limit = real.monotonicMicros() + maxMicros;
    while (curl->runningCount() > 0 && real.monotonicMicros() < limit)
        RunLoop::current().runFor(2'000);
    return curl->runningCount() == 0;
}

} // namespace platform
