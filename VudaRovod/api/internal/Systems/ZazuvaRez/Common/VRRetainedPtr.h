// Keeps a platform object retained while held: one retain per holder.
#pragma once

#include "Common/VRHeldPtr.h"

struct VRPlatformRetain {
    static constexpr bool kConvertsToRaw = true;
    template <class T>
    static void hold(T* object) { object->retain(); }
    template <class T>
    static void drop(T* object) { object->release(); }
};

template <class T>
using VRRetainedPtr = VRHeldPtr<T, VRPlatformRetain>;
