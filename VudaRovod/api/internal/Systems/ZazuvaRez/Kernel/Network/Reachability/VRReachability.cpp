// The reachability watcher of the API host.
#include "VRReachability.h"

#include "Kernel/Settings/VRSettings.h"

#include "reachability/Reachability.h"
#include "runloop/RunLoop.h"

#include <algorithm>

// Keeps one watcher for the API host and passes platform reports on to observers. Both a direct
// reading and the platform callback end in applyFlags, which maps the flags to a status, stores it
// and then notifies. The callback finds its object through s_UniqueInstance, so reports that
// arrive while there is no instance are dropped.
std::unique_ptr<VRReachability> VRReachability::s_UniqueInstance;

void VRReachability::Initialize()
{
    const VRSettings* settings = VRSettings::Instance();
    const std::string url = settings != nullptr && settings->serverUrl ? *settings->serverUrl : std::string();
    s_UniqueInstance.reset();  // the earlier target stops reporting before the new one starts
    s_UniqueInstance.reset(new VRReachability(hostOfUrl(url)));
    // A new instance has no observers, so this reading sets the status without telling anyone.
    // Observers of a replaced instance must register again.
    s_UniqueInstance->updateNetworkReachabilityNow();
}

VRReachability* VRReachability::Instance()
{
    return s_UniqueInstance.get();
}

void VRReachability::Shutdown()
{
    s_UniqueInstance.reset();
}

VRReachability::VRReachability(const std::string& host) : m_sHost(host), m_pTarget(platform::Reachability::forHost(host))
{
    m_pTarget->setCallback(&VRReachability::networkReachabilityCallBack, platform::RunLoop::main());
}

VRReachability::~VRReachability()
{
    // The callback is cleared while the target still exists; members are destroyed only after this
    // body.
    m_pTarget->setCallback(nullptr, platform::RunLoop::main());
    m_observers.clear();
}

void VRReachability::addObserver(VRIReachabilityObserver* observer)
{
    m_observers.push_back(observer);
}

void VRReachability::removeObserver(VRIReachabilityObserver* observer)
{
    // Only the first match goes. An observer added twice is told twice per report and needs two
    // removals.
    const auto found = std::find(m_observers.begin(), m_observers.end(), observer);
    if (found != m_observers.end())
        m_observers.erase(found);
}

void VRReachability::updateNetworkReachabilityNow()
{
    applyFlags(m_pTarget->currentFlags().value_or(0));
}

void VRReachability::notifyObservers(NetworkReachability oldStatus)
{
    // A copy: an observer may remove itself (or another) while being told.
    const std::vector<VRIReachabilityObserver*> observers = m_observers;
    for (VRIReachabilityObserver* observer : observers) {
        // The live list is checked before each call, so an observer removed earlier in this round,
        // and perhaps already destroyed, is not called. One added during the round waits for the
        // next report.
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->onGameServerReachabilityChanges(oldStatus, m_nStatus);
    }
}

void VRReachability::applyFlags(uint32_t flags)
{
    const NetworkReachability old = m_nStatus;
    // The status is stored before observers run, so getStatus already gives them the new value.
    m_nStatus = getReachabilityStatus(flags);
    notifyObservers(old);
}

void VRReachability::networkReachabilityCallBack(uint32_t flags)
{
    if (s_UniqueInstance)
        s_UniqueInstance->applyFlags(flags);
}

bool VRReachability::isReachableWithoutRequiringConnection(uint32_t flags)
{
    const bool reachable = (flags & platform::kReachabilityReachable) != 0;
    const bool cellular = (flags & platform::kReachabilityCellular) != 0;
    const bool needsConnection = (flags & platform::kReachabilityConnectionRequired) != 0;
    // Cellular counts as reachable even if a connection must first be set up. Reachable with
    // connection required passes with the cellular flag and fails without it.
    return reachable && (cellular || !needsConnection);
}

NetworkReachability VRReachability::getReachabilityStatus(uint32_t flags)
{
    if (!isReachableWithoutRequiringConnection(flags))
        return 0;
    return (flags & platform::kReachabilityCellular) != 0 ? 1 : 2;
}

std::string VRReachability::hostOfUrl(const std::string& url)
{
    size_t start = url.find("://");
    // Without a scheme the host is taken from the start of the text, so "host/x" also gives
    // "host".
    start = start == std::string::npos ? 0 : start + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User information ends at the last '@', and it must go before the port search because it may
    // contain a colon itself.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    // A bracketed IPv6 address contains colons, so it is cut at the bracket instead: "[::1]:443"
    // gives "::1".
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        return close == std::string::npos ? authority.substr(1) : authority.substr(1, close - 1);
    }
    const size_t colon = authority.find(':');
    return colon == std::string::npos ? authority : authority.substr(0, colon);
}
