// A view that catches single taps and tells its delegate (touchReceiverWasTapped:, when the
// delegate has it).
#pragma once

#include "ui/View.h"

class VRTouchReceiverView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRTouchReceiverView() = default;

    // Borrowed; clear it before the delegate goes.
    platform::Object* delegate() const { return mDelegate; }
    void setDelegate(platform::Object* delegate) { mDelegate = delegate; }

    void touchesBegan(const platform::ui::TouchList&) override {}
    void touchesMoved(const platform::ui::TouchList&) override {}
    void touchesCancelled(const platform::ui::TouchList&) override {}
    void touchesEnded(const platform::ui::TouchList& touches) override;

private:
    platform::Object* mDelegate = nullptr;  // borrowed
};
