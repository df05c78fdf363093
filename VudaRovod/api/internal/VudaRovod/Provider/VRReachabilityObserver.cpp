// Reachability observers with a delegate.
#include "VRReachabilityObserver.h"

#include "Kernel/Network/Reachability/VRReachability.h"

#include "objects/Values.h"

// Passes reachability reports on to a delegate for as long as the observer lives.
VR_IMPLEMENT_RTTI(VRReachabilityObserver, VRSmartObject)

VRReachabilityObserver::VRReachabilityObserver(const VRDelegate& delegate) : m_delegate(delegate)
{
    if (VRReachability* reachability = VRReachability::Instance())
        reachability->addObserver(this);
}

VRReachabilityObserver::~VRReachabilityObserver()
{
    // The instance is asked for again, because the watcher may be gone by now.
    if (VRReachability* reachability = VRReachability::Instance())
        reachability->removeObserver(this);
    m_delegate = VRDelegate();
}

void VRReachabilityObserver::onGameServerReachabilityChanges(NetworkReachability, NetworkReachability newStatus)
{
    // Wrapped in a Number because the delegate takes an object.
    m_delegate.invoke(platform::Number::fromInteger(newStatus).get());
}
