// A reachability observer that calls a delegate with the new status (a Number) on every report.
// It registers itself with the watcher when made and unregisters when destroyed.
#pragma once

#include "Common/VRDelegate.h"
#include "Common/VRSmartObject.h"
#include "Kernel/Network/Reachability/VRIReachabilityObserver.h"

class VRReachabilityObserver : public VRIReachabilityObserver, public VRSmartObject {
    VR_DECLARE_RTTI
public:
    // Registers with VRReachability's instance when there is one.
    explicit VRReachabilityObserver(const VRDelegate& delegate);
    ~VRReachabilityObserver() override;
    VRReachabilityObserver(const VRReachabilityObserver&) = delete;
    VRReachabilityObserver& operator=(const VRReachabilityObserver&) = delete;

    void onGameServerReachabilityChanges(NetworkReachability oldStatus, NetworkReachability newStatus) override;

private:
    VRDelegate m_delegate;
};
