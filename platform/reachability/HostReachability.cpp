// Reading reachability from interfaces and routes, and watching the kernel's routing messages.
#include "reachability/HostReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Answers whether a host can be reached by trying ever weaker evidence: a loopback name, then a
// kernel route for a numeric address, then any outside interface that is up. setCallback() opens a
// netlink socket and has the borrowed loop watch it. Each burst of routing messages leads to
// onRoutingMessages(), which reads the flags afresh and reports them. stopWatching() undoes the
// watch and runs before a new callback is set and on destruction, so the loop must outlive the
// watch.
bool isLoopbackName(const std::string& host)
{
    return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// True when the kernel has a route to the numeric address; nothing when host is not numeric.
std::optional<bool> routeExists(const std::string& host)
{
    std::string text = host;
    // inet_pton takes no brackets, so "[fe80::1]" becomes "fe80::1".
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // Large enough and aligned for either family; v4 and v6 below are two views of this same
    // storage.
    sockaddr_storage address{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(9);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(9);
        length = sizeof *v6;
    } else {
        return std::nullopt;
    }
    // Connecting a datagram socket sends nothing; it only asks the kernel for a route.
    const int fd = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // No socket for this family counts as no route, not as a host that is not numeric.
    if (fd < 0)
        return false;
    const bool routed = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(fd);
    return routed;
}

// Stands in for a route check when the host is a name. A failure to list the interfaces counts as
// none up.
bool anyOutsideInterfaceUp()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, so the null test must come before
        // the family is read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP) ||
            !(entry->ifa_flags & IFF_RUNNING))
            continue;
        if (entry->ifa_addr->sa_family == AF_INET)
            up = true;
        else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            // A link-local IPv6 address exists without any router, so it proves no way out; the
            // loop goes on to the next entry.
            up = !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
        }
    }
    freeifaddrs(list);
    return up;
}

} // namespace

HostReachability::HostReachability(std::string host) : m_sHost(std::move(host)) {}

HostReachability::~HostReachability()
{
    stopWatching();
}

std::optional<uint32_t> HostReachability::currentFlags()
{
    if (isLoopbackName(m_sHost))
        return kReachabilityReachable;
    // This tests whether there is an answer at all; a numeric host without a route still enters
    // and gives 0.
    if (std::optional<bool> routed = routeExists(m_sHost))
        return *routed ? kReachabilityReachable : 0u;
    if (m_sHost.empty())
        return std::nullopt;
    return anyOutsideInterfaceUp() ? kReachabilityReachable : 0u;
}

void HostReachability::stopWatching()
{
    // The watch goes before the descriptor is closed, or the loop could poll a closed number or
    // one reused for another file.
    if (m_pLoop != nullptr && m_nWatch != 0)
        m_pLoop->unwatch(m_nWatch);
    if (m_nRoutingFd >= 0)
        close(m_nRoutingFd);
    m_nRoutingFd = -1;
    m_nWatch = 0;
    m_pLoop = nullptr;
}

void HostReachability::setCallback(Callback callback, RunLoop& loop)
{
    stopWatching();
    m_callback = std::move(callback);
    if (!m_callback)
        return;
    // Non-blocking, because onRoutingMessages() reads until nothing is left and would otherwise
    // hang the loop.
    m_nRoutingFd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // Link, address and route changes of both families can each alter what currentFlags() finds.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (m_nRoutingFd < 0 || bind(m_nRoutingFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "Reachability: no routing socket (%s); changes will not be reported\n", std::strerror(errno));
        if (m_nRoutingFd >= 0)
            close(m_nRoutingFd);
        m_nRoutingFd = -1;
        return;
    }
    m_pLoop = &loop;
    m_nWatch = loop.watch(m_nRoutingFd, RunLoop::kReadable, [this](unsigned) { onRoutingMessages(); });
}

void HostReachability::onRoutingMessages()
{
    // One report for everything that arrived together.
    char buffer[8192];
    // The contents are ignored; reading only empties the socket so that it stops polling as
    // readable.
    while (recv(m_nRoutingFd, buffer, sizeof buffer, 0) > 0) {
    }
    // Flags that cannot be read are reported as 0, the same as unreachable.
    if (m_callback)
        m_callback(currentFlags().value_or(0));
}

} // namespace platform
