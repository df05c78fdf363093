// The unlocked achievement's notice.
#include "Notifications/Views/VRAchievementNotificationView.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"

using platform::Object;
using platform::Ref;
using namespace platform::ui;

// Fills in and presents the notice of an unlocked achievement. showAchievementNotice() wraps the
// record in notification data for showWithData(), and configureWithNotificationData() sets the
// texts and chooses the picture. Each path through that method leads to
// _iconFinishedDownloading(), called directly or named as the icon's download delegate, and that
// step puts the notice on screen. The setters, the callback and the dictionary-based class action
// are registered here by selector, so their names must match the strings used elsewhere.
const platform::ClassInfo& VRAchievementNotificationView::staticClass()
{
    return platform::defineClassOnce<VRAchievementNotificationView, VRNotificationView>(
        "VRAchievementNotificationView", [](platform::ClassInfo& cls) {
            cls.action<&VRAchievementNotificationView::setAchievementIcon>("setAchievementIcon:");
            cls.action<&VRAchievementNotificationView::setAchievementDetailText>("setAchievementDetailText:");
            cls.action<&VRAchievementNotificationView::setAchievementValueText>("setAchievementValueText:");
            cls.action<&VRAchievementNotificationView::_iconFinishedDownloading>("_iconFinishedDownloading");
            // The selector names three arguments, but the handler gets two objects: a dictionary
            // holding "achievement" and "inputResponse", and the view. A first object that is not
            // a dictionary gives a null result, while a view or response of the wrong type is
            // passed on as null.
            cls.addClassAction(platform::Selector::named("showAchievementNotice:inView:withInputResponse:"),
                               [](const platform::ClassInfo&, Object* partsObject, Object* presentationView) {
                                   const auto* parts = dynamic_cast<const platform::Dictionary*>(partsObject);
                                   if (parts == nullptr)
                                       return Ref<Object>();
                                   return Ref<Object>(showAchievementNotice(
                                       parts->get("achievement"), dynamic_cast<View*>(presentationView),
                                       dynamic_cast<VRNotificationInputResponse*>(parts->get("inputResponse"))));
                               });
        });
}

Ref<VRAchievementNotificationView> VRAchievementNotificationView::showAchievementNotice(Object* achievement, View* presentationView,
                                                                                     VRNotificationInputResponse* inputResponse)
{
    return showWithData<VRAchievementNotificationView>(VRUnlockedAchievementNotificationData::dataWithAchievement(achievement),
                                                       presentationView, inputResponse);
}

void VRAchievementNotificationView::configureWithNotificationData(VRNotificationData* data, View* presentationView,
                                                                  VRNotificationInputResponse* inputResponse)
{
    // Has to come before the exits below, since it stores the presentation view that
    // _iconFinishedDownloading() needs to show anything.
    commonSetup(data != nullptr ? data->notificationText() : std::string(), presentationView, inputResponse, kBackgroundImageName,
                kBackgroundCapInset);
    if (statusIndicator())
        statusIndicator()->setDefaultImage(VRImageLoader::loadImage(kStatusImageName).get());
    if (mAchievementIcon)
        mAchievementIcon->setDefaultImage(VRImageLoader::loadImage(kIconImageName).get());
    Object* achievement = data != nullptr ? data->notificationUserData() : nullptr;
    // Without a record there is no download to wait for, so the notice is presented at once. The
    // icon is not among the hidden parts and keeps its default image.
    if (achievement == nullptr) {
        showTextAlone({kTextAloneX, kTextAloneY}, {statusIndicator(), mAchievementDetailText.get(), mAchievementValueText.get()});
        _iconFinishedDownloading();
        return;
    }
    mAchievement.reset(achievement);
    if (mAchievementDetailText)
        mAchievementDetailText->setText("'" + textField(achievement, {"title"}) + "'");
    if (mAchievementValueText) {
        // A numeric gamerscore of 25 reads as "25". A record without one gives an empty string,
        // shown as "0".
        const std::string points = textField(achievement, {"gamerscore"});
        mAchievementValueText->setText(points.empty() ? "0" : points);
    }
    // The game's own picture of the achievement comes first (an id from the server names a
    // bundle file only when it is a plain word).
    const std::string id = resourceIdOf(achievement);
    // An accepted id ABC asks for "AchievementIcon_ABC.jpg". A refused id and a picture that can't
    // be loaded both leave this null, and the download below is tried instead.
    if (Ref<Image> bundled = VRControllerLoader::isPlainName(id) ? VRImageLoader::loadImage("AchievementIcon_" + id + ".jpg") : nullptr) {
        if (mAchievementIcon)
            mAchievementIcon->setImage(bundled.get());
        _iconFinishedDownloading();
        return;
    }
    const std::string url = textField(achievement, {"iconUrl"});
    // No download means no callback, so the notice has to be presented from here or it would not
    // appear.
    if (url.empty() || !mAchievementIcon) {
        _iconFinishedDownloading();
        return;
    }
    // Set before the address, so that a download finishing inside setImageUrl() would still reach
    // the callback.
    mAchievementIcon->setImageDownloadFinishedDelegate(VRDelegate(this, platform::Selector::named("_iconFinishedDownloading")));
    mAchievementIcon->setImageUrl(url);
}

void VRAchievementNotificationView::_iconFinishedDownloading()
{
    presentOnceIconIsReady(mAchievementIcon.get());
}

namespace {
// Registered before main: the dispatcher finds the notices by name.
const bool s_bVRAchievementNotificationViewRegistered = (VRAchievementNotificationView::staticClass(), true);
} // namespace
