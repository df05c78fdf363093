// The share-location screen. Its timers are labelled with it and cancelled when it goes.
#include "PageControllers/HighScore/VRShareLocationController.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"

using namespace platform;
using namespace platform::ui;

namespace {
// One count of retries for every use of the screen in a run of the program.
int g_nRetries = 0;
} // namespace

const ClassInfo& VRShareLocationController::staticClass()
{
    return defineClassOnce<VRShareLocationController, VRViewController>(
        "VRShareLocationController", [](ClassInfo& cls) {
            cls.action<&VRShareLocationController::setDescriptionLabel>("setDescriptionLabel:");
            cls.action<&VRShareLocationController::setShareLocationSwitch>("setShareLocationSwitch:");
            cls.action<&VRShareLocationController::shareLocationChanged>("shareLocationChanged");
        });
}

VRShareLocationController::~VRShareLocationController()
{
    RunLoop::main().cancelCalls(this);
}

int VRShareLocationController::retriesUsed()
{
    return g_nRetries;
}

void VRShareLocationController::resetRetries()
{
    g_nRetries = 0;
}

void VRShareLocationController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    if (mShareLocationSwitch)
        mShareLocationSwitch->setOn(VudaRovod::userDistanceUnit() != kUnitNotShared);
}

void VRShareLocationController::shareLocationChanged()
{
    if (mShareLocationSwitch && mShareLocationSwitch->isOn()) {
        // Only this path ends in a reload that hides the loading screen again, so only this one
        // shows it.
        if (mDelegate != nullptr)
            mDelegate->showLoadingScreen();
        VudaRovod::setUserDistanceUnit(kUnitUnknown);
        VudaRovod::startLocationManagerIfAllowed();
        RunLoop::main().cancelCalls(this);
        RunLoop::main().callAfter(kFirstLookMicros, [this] { _reloadHostingView(); }, this);
        return;
    }
    RunLoop::main().cancelCalls(this);
    VudaRovod::setUserDistanceUnit(kUnitNotShared);
    VudaRovod::setUserLocation(nullptr);
}

void VRShareLocationController::_reloadHostingView()
{
    if (VudaRovod::userDistanceUnit() == kUnitUnknown && g_nRetries < kMaxRetries) {
        ++g_nRetries;
        RunLoop::main().callAfter(kRetryMicros, [this] { _reloadHostingView(); }, this);
        return;
    }
    if (mDelegate != nullptr) {
        const Ref<VRShareLocationController> keep(this);  // the delegate may let this screen go
        mDelegate->userSharedLocation();
    }
}

namespace {
const bool s_bVRShareLocationControllerRegistered = (VRShareLocationController::staticClass(), true);
} // namespace
