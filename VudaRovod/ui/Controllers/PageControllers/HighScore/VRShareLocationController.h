// The screen that asks the player to share a location before the scores near them can be shown
// ("ShareLocation"): a description and a switch. Switched on, the player's distance unit becomes
// unknown while the location is looked for; three seconds later, and then every second while the
// unit is still unknown (at most 15 retries in the whole run of the program), the screen looks
// again, then tells its delegate. Switched off, the unit becomes "not shared" and the stored
// location is forgotten.
#pragma once

#include "ControllerHelpers/VRViewController.h"
#include "Common/VRCallbackable.h"

#include "ui/Label.h"
#include "ui/Switch.h"

// What the screen tells the page it stands in for.
class VRShareLocationControllerCallback {
public:
    virtual ~VRShareLocationControllerCallback() = default;
    virtual void userSharedLocation() = 0;
    // The delegate's loading screen while the location is looked for.
    virtual void showLoadingScreen() = 0;
};

class VRShareLocationController : public VRViewController, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int64_t kFirstLookMicros = 3'000'000;
    static constexpr int64_t kRetryMicros = 1'000'000;
    static constexpr int kMaxRetries = 15;  // in the whole run of the program
    static constexpr int kUnitUnknown = 0;
    static constexpr int kUnitNotShared = 1;

    VRShareLocationController() = default;
    ~VRShareLocationController() override;

    // Borrowed: the page that shows this screen in place of its list.
    VRShareLocationControllerCallback* delegate() const { return mDelegate; }
    void setDelegate(VRShareLocationControllerCallback* delegate) { mDelegate = delegate; }

    // The switch's action.
    void shareLocationChanged();
    void _reloadHostingView();
    // Retries used so far in this run; reset for tests.
    static int retriesUsed();
    static void resetRetries();

    void viewDidLoad() override;
    bool canReceiveCallbacksNow() const override { return true; }

    platform::ui::Label* descriptionLabel() const { return mDescriptionLabel.get(); }
    platform::ui::Switch* shareLocationSwitch() const { return mShareLocationSwitch.get(); }
    void setDescriptionLabel(platform::ui::Label* label) { mDescriptionLabel.reset(label); }
    void setShareLocationSwitch(platform::ui::Switch* control) { mShareLocationSwitch.reset(control); }

private:
    VRShareLocationControllerCallback* mDelegate = nullptr;  // borrowed
    platform::Ref<platform::ui::Label> mDescriptionLabel;
    platform::Ref<platform::ui::Switch> mShareLocationSwitch;
};
