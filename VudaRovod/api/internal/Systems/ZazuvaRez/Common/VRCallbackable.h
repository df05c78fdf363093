// What every delegate target answers before it is called back.
#pragma once

class VRCallbackable {
public:
    virtual ~VRCallbackable() = default;
    // Asked on the target's thread at the moment of the call; false drops the call (a screen
    // that was closed before its reply arrived, say).
    virtual bool canReceiveCallbacksNow() const = 0;
};
