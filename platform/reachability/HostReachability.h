// Reachability of one host from the machine's interfaces and routes, told of changes by the kernel.
#pragma once

#include "reachability/Reachability.h"

#include <string>

namespace platform {

// A loopback host is always reachable. A numeric address is reachable when the kernel has a route
// to it. A host name is reachable when an interface other than loopback is up with an address
// (names are not resolved here: that could block). Changes arrive through a routing socket
// watched on the callback's loop; without one (no permission) the flags are still read on demand.
class HostReachability final : public Reachability {
public:
    explicit HostReachability(std::string host);
    ~HostReachability() override;

    std::optional<uint32_t> currentFlags() override;
    void setCallback(Callback callback, RunLoop& loop) override;

    const std::string& host() const { return m_sHost; }

private:
    void stopWatching();
    void onRoutingMessages();

    std::string m_sHost;
    Callback m_callback;
    RunLoop* m_pLoop = nullptr;   // borrowed; where the routing socket is watched
    int m_nRoutingFd = -1;        // owned; -1 when not watching
    RunLoop::WatchId m_nWatch = 0;
};

} // namespace platform
