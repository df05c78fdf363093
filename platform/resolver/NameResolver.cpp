// The machine's resolver.
#include "NameResolver.h"

#include <netdb.h>
#include <sys/socket.h>

namespace platform {

std::optional<in_addr> SystemNameResolver::lookUp(const char* host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        return std::nullopt;
    }
    const in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

const std::shared_ptr<SystemNameResolver>& SystemNameResolver::instance()
{
    // Never destroyed: a lookup left to end on its own thread may still use it as the process exits.
    static const auto* s_pResolver = new std::shared_ptr<SystemNameResolver>(std::make_shared<SystemNameResolver>());
    return *s_pResolver;
}

} // namespace platform
