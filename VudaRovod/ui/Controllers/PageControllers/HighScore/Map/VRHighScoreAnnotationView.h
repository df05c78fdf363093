// A pin's view on the map of nearby scores: a blank marker with the score's player's picture
// centred on the place and the pin's rank badge at its top right; its callout shows the same
// picture on the left and a detail-disclosure button on the right (to the player's profile).
#pragma once

#include "PageControllers/HighScore/Map/VRHighScoreAnnotation.h"

#include "ImageManagement/VRImageView.h"

#include "ui/map/MapAnnotation.h"

class VRHighScoreAnnotationView final : public platform::ui::MapAnnotationView {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kReuseIdentifier = "HighScoreAnnotationView";
    static constexpr const char* kImageName = "VRBlankIcon.png";
    static constexpr double kPictureSide = 30.0;  // points

    VRHighScoreAnnotationView() = default;

    // Enabled, with a callout, no multi-touch, the blank marker and the disclosure button.
    static platform::Ref<VRHighScoreAnnotationView> initWithAnnotation(VRHighScoreAnnotation* annotation,
                                                                       const std::string& reuseIdentifier);
    // Shows another pin: both pictures made anew for its player, its badge on top.
    void setHighScoreAnnotation(VRHighScoreAnnotation* annotation);

    VRHighScoreAnnotation* highScoreAnnotation() const { return dynamic_cast<VRHighScoreAnnotation*>(annotation()); }
    VRImageView* profilePictureView() const { return mProfilePictureView.get(); }
    VRImageView* mapImageView() const { return mMapImageView.get(); }

private:
    platform::Ref<VRImageView> mProfilePictureView;  // the callout's left accessory
    platform::Ref<VRImageView> mMapImageView;        // on the pin
    platform::Ref<VRBadgeView> mShownBadge;          // the pin's badge while this view shows it
};
