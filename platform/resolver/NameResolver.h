// Host name lookups (IPv4) behind one interface, so that what a name server answers, and when, can
// be chosen by a test.
#pragma once

#include <netinet/in.h>

#include <memory>
#include <optional>

namespace platform {

class NameResolver {
public:
    virtual ~NameResolver() = default;
    // The first IPv4 address of host; nullopt when the name is not known or could not be looked up.
    // Waits as long as the resolver does: a name server that does not answer holds the caller until
    // the resolver gives up. Called from any thread, many at once.
    virtual std::optional<in_addr> lookUp(const char* host) = 0;
};

// The machine's resolver (its hosts file, name servers and caches).
class SystemNameResolver final : public NameResolver {
public:
    std::optional<in_addr> lookUp(const char* host) override;

    // The process-wide instance for code that is not handed a resolver.
    static const std::shared_ptr<SystemNameResolver>& instance();
};

} // namespace platform
