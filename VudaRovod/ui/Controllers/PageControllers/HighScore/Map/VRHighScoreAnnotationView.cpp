// The pins' views of the map of nearby scores.
#include "PageControllers/HighScore/Map/VRHighScoreAnnotationView.h"

#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/TableViewCell.h"
#include "ui/Image.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRHighScoreAnnotationView::staticClass()
{
    // The base given here is MapAnnotationView, matching the C++ base class.
    return defineClassOnce<VRHighScoreAnnotationView, MapAnnotationView>("VRHighScoreAnnotationView");
}

Ref<VRHighScoreAnnotationView> VRHighScoreAnnotationView::initWithAnnotation(VRHighScoreAnnotation* annotation,
                                                                             const std::string& reuseIdentifier)
{
    Ref<VRHighScoreAnnotationView> view = makeRef<VRHighScoreAnnotationView>();
    view->setReuseIdentifier(reuseIdentifier);
    view->setEnabled(true);
    view->setCanShowCallout(true);
    view->setMultipleTouchEnabled(false);
    view->setImage(Image::named(kImageName));
    // The callout points at the picture's top edge rather than at the place.
    view->setCalloutOffset({0, -kPictureSide / 2.0 - 1});
    view->setRightCalloutAccessoryView(TableViewCell::detailDisclosureButton().get());
    // New and reused views are filled by the same method, so a view made here shows its pin just
    // as one taken from the map's reuse queue does.
    view->setHighScoreAnnotation(annotation);
    return view;
}

// Takes off what the view showed for its former pin, then builds the pictures and badge for the
// new one. A null annotation is allowed: the view gets the other players' default picture and no
// badge.
void VRHighScoreAnnotationView::setHighScoreAnnotation(VRHighScoreAnnotation* annotation)
{
    if (mMapImageView)
        mMapImageView->removeFromSuperview();
    // The badge of the pin shown before (the map forgets a view's pin when it puts it aside).
    if (mShownBadge && mShownBadge->superview() == this)
        mShownBadge->removeFromSuperview();
    // The badge belongs to the pin and may meanwhile sit on another view, so it is only taken off
    // when its parent is this view. The reference is dropped in either case.
    mShownBadge = nullptr;
    setAnnotation(annotation);
    // The score's player; on the player's own pin before a score came, the player.
    Ref<VRUser> user = annotation != nullptr && annotation->highScore() != nullptr ? annotation->highScore()->m_pUser : nullptr;
    // Another player's score that has no user leaves user null, and the default picture is chosen
    // below.
    if (!user && annotation != nullptr && annotation->isPlayersPin())
        user = VudaRovod::localUser();

    mProfilePictureView = makeRef<VRImageView>();
    mProfilePictureView->setFrame({0, 0, kPictureSide, kPictureSide});
    mProfilePictureView->setShouldScaleImageToFillRect(true);
    mMapImageView = makeRef<VRImageView>();
    // The frame is centred on the view's centre offset; with an offset of 0, 0 it is -15, -15, 30,
    // 30.
    mMapImageView->setFrame({centerOffset().x - kPictureSide / 2.0, centerOffset().y - kPictureSide / 2.0, kPictureSide, kPictureSide});
    mMapImageView->setShouldScaleImageToFillRect(true);
    // The picture covers the marker, so it must not take the touches meant for the pin's view.
    mMapImageView->setUserInteractionEnabled(false);
    // Both pictures go through the same choice, so the callout and the pin agree: the user's own
    // picture, else the local player's default on the player's pin, else the default for others.
    for (VRImageView* picture : {mProfilePictureView.get(), mMapImageView.get()}) {
        if (user)
            picture->useProfilePictureFromUser(user.get());
        else if (annotation != nullptr && annotation->isPlayersPin())
            picture->useLocalPlayerProfilePictureDefault();
        else
            picture->useOtherPlayerProfilePictureDefault();
    }
    setLeftCalloutAccessoryView(mProfilePictureView.get());
    addSubview(mMapImageView.get());
    // Added after the picture so that the badge lies above it. The centre of 15, -15 that
    // makeBadge() gives it is the picture's top right corner when the centre offset is 0, 0.
    if (annotation != nullptr && annotation->rankBadge() != nullptr) {
        mShownBadge.reset(annotation->rankBadge());
        addSubview(mShownBadge.get());
    }
}

namespace {
// Calls staticClass() while the program's statics are initialised, so the class is defined without
// waiting for its first use. The comma expression drops the returned reference and yields true.
const bool s_bVRHighScoreAnnotationViewRegistered = (VRHighScoreAnnotationView::staticClass(), true);
} // namespace
