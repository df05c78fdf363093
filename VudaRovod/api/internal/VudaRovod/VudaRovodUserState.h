// The user-side fields of the facade instance, shared by the facade's option, orientation and
// location files. They exist between attachInstanceUserState and detachInstanceUserState.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

struct VudaRovodUserState {
    int m_nDashboardOrientation = 1;                // 1..4, the platform's interface orientations
    platform::Ref<platform::Object> m_pCachedLocalUser;  // a VRUser once read or set; null before
    platform::Ref<platform::Object> m_pLocation;    // the location tracker, or null

    // The state while an instance exists, else null. Main thread only.
    static VudaRovodUserState* current();
};
