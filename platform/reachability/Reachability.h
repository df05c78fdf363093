// Whether a host can be reached, as flags, with a callback whenever the network changes.
#pragma once

#include "runloop/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Flag bits, with the values the client's status rule expects.
enum ReachabilityFlag : uint32_t {
    kReachabilityReachable = 2,             // a route to the host exists
    kReachabilityConnectionRequired = 4,    // a connection must be brought up first
    kReachabilityCellular = 0x40000,        // the route goes over a cellular network
};

class Reachability {
public:
    using Callback = std::function<void(uint32_t flags)>;
    virtual ~Reachability() = default;
    // The flags now, or nothing when they cannot be read.
    virtual std::optional<uint32_t> currentFlags() = 0;
    // Reports the flags on the loop (borrowed) after every change of the network, also when the
    // flags came out the same. An empty callback stops the reports. Call on the loop's thread.
    virtual void setCallback(Callback callback, RunLoop& loop) = 0;

    // A watcher for the host: made by the installed factory (a test's fake), else a HostReachability.
    static std::unique_ptr<Reachability> forHost(const std::string& host);
    using Factory = std::function<std::unique_ptr<Reachability>(const std::string& host)>;
    // Installs the factory for forHost(); an empty one restores the real watcher.
    static void installFactory(Factory factory);
};

} // namespace platform
