// Choosing the reachability watcher.
#include "reachability/Reachability.h"

#include "reachability/HostReachability.h"

#include <mutex>

namespace platform {

namespace {
// Chooses the watcher for a host: forHost() asks the factory that installFactory() stored, or
// builds a HostReachability when it is empty. The mutex guards the shared factory.
std::mutex g_mutex;
Reachability::Factory& installedFactory()
{
    static auto* s_pFactory = new Reachability::Factory();  // guarded by g_mutex
    return *s_pFactory;
}
} // namespace

std::unique_ptr<Reachability> Reachability::forHost(const std::string& host)
{
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Copied so the factory runs unlocked and may itself call installFactory().
        factory = installedFactory();
    }
    if (factory)
        return factory(host);
    return std::make_unique<HostReachability>(host);
}

void Reachability::installFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    installedFactory() = std::move(factory);
}

} // namespace platform
