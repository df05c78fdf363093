// The process-wide watcher of the API host's reachability: the host of the settings' server URL,
// watched through the platform (a test's fake when one is installed), with observers told of
// every report in registration order.
#pragma once

#include "Kernel/Network/Reachability/VRIReachabilityObserver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Reachability;
}

class VRReachability {
public:
    // Creates the instance on the main thread (replacing and destroying an earlier one), for the
    // host of VRSettings' serverUrl (settings must be initialised), and reads the flags once.
    static void Initialize();
    // The instance, or null before Initialize and after Shutdown.
    static VRReachability* Instance();
    static void Shutdown();

    ~VRReachability();
    VRReachability(const VRReachability&) = delete;
    VRReachability& operator=(const VRReachability&) = delete;

    NetworkReachability getStatus() const { return m_nStatus; }
    bool isGameServerReachable() const { return m_nStatus != 0; }
    // The instance's answer; false while there is no instance.
    static bool IsGameServerReachable() { return Instance() != nullptr && Instance()->isGameServerReachable(); }
    const std::string& getHost() const { return m_sHost; }

    // Observers are borrowed; each must be removed before it goes away. Removing one that is not
    // registered does nothing.
    void addObserver(VRIReachabilityObserver* observer);
    void removeObserver(VRIReachabilityObserver* observer);

    // Reads the platform flags now (a failed reading counts as flags 0) and applies them.
    void updateNetworkReachabilityNow();
    void notifyObservers(NetworkReachability oldStatus);

    static NetworkReachability getReachabilityStatus(uint32_t flags);
    static bool isReachableWithoutRequiringConnection(uint32_t flags);
    // The host name of a URL ("https://user@host:443/x" gives "host"); "" when there is none.
    static std::string hostOfUrl(const std::string& url);

private:
    explicit VRReachability(const std::string& host);
    void applyFlags(uint32_t flags);
    static void networkReachabilityCallBack(uint32_t flags);

    NetworkReachability m_nStatus = 0;                    // 0 before the first reading
    std::string m_sHost;
    std::unique_ptr<platform::Reachability> m_pTarget;    // owned; reports on the main run loop
    std::vector<VRIReachabilityObserver*> m_observers;    // borrowed, in registration order

    static std::unique_ptr<VRReachability> s_UniqueInstance;
};
