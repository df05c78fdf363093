// The base of an optional feature's API singleton: a subclass gives its own class actions
// "createSharedInstance" and "destroySharedInstance"; the base ones report that they must be
// overridden. The outstanding requests are the feature's to keep.
#pragma once

#include "Common/VRCallbackable.h"

#include "objects/Object.h"
#include "objects/Values.h"

class VRFeatureAPI : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    bool canReceiveCallbacksNow() const override { return true; }

    // Class actions of the class named (or of the record itself): "createSharedInstanceWithSettings:"
    // sends "createSharedInstance" to the class it was sent to.
    static void createSharedInstanceWithSettings(const platform::ClassInfo& cls, platform::Dictionary* settings);

    platform::Ref<platform::Array> m_pOutstandingRequests = platform::Array::make();
};
