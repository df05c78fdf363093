// Intrusive smart pointer over VRSmartObject: holding an object is one unit of its count.
#pragma once

#include "Common/VRHeldPtr.h"
#include "Common/VRSmartObject.h"

struct VRSmartObjectCount {
    static constexpr bool kConvertsToRaw = false;
    template <class T>
    static void hold(T* object) { object->AddRef(); }
    template <class T>
    static void drop(T* object) { object->Release(); }
};

template <class T>
using VRPointer = VRHeldPtr<T, VRSmartObjectCount>;
