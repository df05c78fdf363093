// What a page inside the framed navigation may tell its frame: a banner above it, whether it
// wants the navigation bar, how far the keyboard should push it, and that it shows a profile.
// A page adopts one by deriving from it; the frame asks with dynamic_cast.
#pragma once

#include "objects/Object.h"

#include <string>

class VRBannerCell;

// The page has a banner strip above it: a cell loaded by name and fed the page's resource.
class VRBannerProvider {
public:
    virtual ~VRBannerProvider() = default;
    virtual void onBannerClicked() = 0;
    virtual platform::Object* getBannerResource() = 0;
    virtual std::string bannerCellControllerName() = 0;
    virtual bool isBannerAvailableNow() = 0;
    // Optional: a touch on the player banner's picture (onBannerClicked when not answered).
    virtual bool respondsToBannerProfilePictureTouched() const { return false; }
    virtual void bannerProfilePictureTouched() {}
};

// The page decides about the navigation bar itself.
class VRFramedNavigationControllerBehavior {
public:
    virtual ~VRFramedNavigationControllerBehavior() = default;
    virtual bool shouldShowNavBar() = 0;
};

// The page moves out of the keyboard's way by this many points (the root controller asks).
class VRKeyboardAdjustment {
public:
    virtual ~VRKeyboardAdjustment() = default;
    virtual double _keyboardAdjustment() = 0;
};

// A page that shows a user's profile context; the frame tells it when its users change.
class VRProfileFrame {
public:
    virtual ~VRProfileFrame() = default;
    virtual void profileUsersChanged(platform::Object* /*user*/, platform::Object* /*comparedToUser*/) {}
    virtual bool supportsComparison() { return false; }
};
