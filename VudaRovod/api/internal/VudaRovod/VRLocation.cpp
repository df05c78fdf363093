// The location tracker and the facade's location entry points.
#include "VRLocation.h"

#include "VudaRovod.h"
#include "VudaRovodUserState.h"

#include "Common/VRLog.h"

#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

namespace {

// Obtains one position, records the player's sharing choice and hands the position to an installed
// sender. A tracker starts updating when built and stops at the first location, an error or the
// time limit; a location then leads to a posted updateUserLocation, which sends or schedules a
// retry. The facade's user state holds the current tracker, while the sender and the retry budget
// are shared by all trackers.
VRLocation::Sender s_sender;  // main thread only
int s_nRetriesLeft = VRLocation::kMaxRetries;

} // namespace

const platform::ClassInfo& VRLocation::staticClass()
{
    return platform::defineClassOnce<VRLocation, platform::Object>("VRLocation", [](platform::ClassInfo& cls) {
        cls.action<&VRLocation::_onSetLocationFailed>("_onSetLocationFailed:");
    });
}

VRLocation::VRLocation() : m_pLocationManager(platform::LocationManager::create())
{
    m_pLocationManager->setDelegate(this);
    m_pLocationManager->startUpdatingLocation();
    // The call holds a bare pointer, so it is tagged with this tracker for the destructor to
    // cancel; otherwise it could run on a destroyed object.
    platform::RunLoop::main().callAfter(kUpdateSeconds * 1'000'000, [this] { stopUpdatingLocation(); }, this);
}

VRLocation::~VRLocation()
{
    platform::RunLoop::main().cancelCalls(this);
    stopUpdatingLocation();
}

void VRLocation::didUpdateToLocation(const platform::Location& location)
{
    m_userLocation = location;
    // The first location after sharing was never asked turns it on, and only that update tells
    // the service the player allowed it; later starts send the position alone.
    if (VudaRovod::userDistanceUnit() == 0) {
        m_bUserAllowed = true;
        VudaRovod::setUserDistanceUnit(2);
    }
    stopUpdatingLocation();
    // The reference keeps the tracker alive until the posted call has run, even if the facade
    // drops it meanwhile.
    const platform::Ref<VRLocation> keep(this);
    platform::RunLoop::main().post([keep] { keep->updateUserLocation(); });
}

void VRLocation::didFailWithError(int code)
{
    // Other errors leave the unit as it was, so a later start may try again.
    if (code == platform::LocationManager::kErrorDenied)
        VudaRovod::setUserDistanceUnit(1);
    stopUpdatingLocation();
}

void VRLocation::stopUpdatingLocation()
{
    // The timer, both location callbacks and the destructor can all get here, so a repeated stop
    // must do nothing.
    if (!m_pLocationManager)
        return;
    m_pLocationManager->stopUpdatingLocation();
    m_pLocationManager->setDelegate(nullptr);
    m_pLocationManager.reset();
}

void VRLocation::updateUserLocation()
{
    if (!m_userLocation)
        return;
    if (VudaRovod::isOnline()) {
        if (s_sender)
            s_sender(*m_userLocation, m_bUserAllowed, VRDelegate(this, platform::Selector::named("_onSetLocationFailed:")));
        else
            VRLog("VRUserService is not there: the location is not sent");
        return;
    }
    // The budget is never refilled by a successful send: ten retries ten seconds apart cover about
    // 100 seconds offline, then the position just stays in the tracker.
    if (s_nRetriesLeft <= 0)
        return;
    --s_nRetriesLeft;
    const platform::Ref<VRLocation> keep(this);
    platform::RunLoop::main().callAfter(kRetrySeconds * 1'000'000, [keep] { keep->updateUserLocation(); }, this);
}

void VRLocation::_onSetLocationFailed(platform::Object*)
{
    VudaRovod::setUserDistanceUnit(1);
    // Comes last because the facade may hold the final reference to this tracker.
    VudaRovod::setUserLocation(nullptr);
}

VRLocation::Sender VRLocation::installSender(Sender sender)
{
    // The previous sender goes back to the caller, who can reinstall it later.
    std::swap(sender, s_sender);
    return sender;
}

void VRLocation::resetRetries()
{
    s_nRetriesLeft = kMaxRetries;
}

void VudaRovod::startLocationManagerIfAllowed()
{
    // Unit 1 means sharing is off; 0, not yet asked, passes. Without a user state nothing would
    // hold the new tracker.
    if (userDistanceUnit() == 1 || !hasUserApprovedVarod() || VudaRovodUserState::current() == nullptr)
        return;
    setUserLocation(platform::makeRef<VRLocation>().get());
}

void VudaRovod::setUserLocation(platform::Object* tracker)
{
    if (VudaRovodUserState* state = VudaRovodUserState::current())
        state->m_pLocation = platform::Ref<platform::Object>(tracker);
}

platform::Object* VudaRovod::getUserLocationTracker()
{
    const VudaRovodUserState* state = VudaRovodUserState::current();
    return state != nullptr ? state->m_pLocation.get() : nullptr;
}

std::optional<platform::Location> VudaRovod::getUserLocation()
{
    // No instance, no tracker and a tracker still waiting for its first location all give an empty
    // result.
    const auto* tracker = dynamic_cast<const VRLocation*>(getUserLocationTracker());
    return tracker != nullptr ? tracker->userLocation() : std::nullopt;
}
