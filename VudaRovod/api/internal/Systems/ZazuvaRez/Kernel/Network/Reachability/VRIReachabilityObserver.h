// What a party interested in the API host's reachability implements.
#pragma once

// 0: the host cannot be reached; 1: reachable over the carrier's cellular network; 2: reachable
// over any other network.
using NetworkReachability = int;

class VRIReachabilityObserver {
public:
    virtual ~VRIReachabilityObserver() = default;
    // Called on the main thread for every report of the platform, also when nothing changed.
    virtual void onGameServerReachabilityChanges(NetworkReachability oldStatus, NetworkReachability newStatus) = 0;
};
