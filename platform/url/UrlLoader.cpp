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
    // One real loader for this thread's current loop. When a test replaces the main loop the old
    // loader is let go without being destroyed: its loop may already be gone.
    thread_local std::unique_ptr<CurlUrlLoader> t_pLoader;
    RunLoop& loop = RunLoop::current();
    if (!t_pLoader || &t_pLoader->loop() != &loop) {
        [[maybe_unused]] CurlUrlLoader* abandoned = t_pLoader.release();
        t_pLoader = std::make_unique<CurlUrlLoader>(loop);
    }
    return *t_pLoader;
}

UrlLoader* UrlLoader::install(UrlLoader* loader)
{
    return s_pInstalled.exchange(loader);
}

} // namespace platform
