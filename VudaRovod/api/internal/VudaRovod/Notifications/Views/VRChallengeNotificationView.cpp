// The received challenge's notice.
#include "Notifications/Views/VRChallengeNotificationView.h"

#include "ImageManagement/VRImageLoader.h"
#include "USer/VRUser.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"

using platform::Object;
using platform::Ref;
using namespace platform::ui;

// Fills in and presents the notice of a received challenge. showChallengeNotice() wraps the record
// for showWithData(), and configureWithNotificationData() walks from the record to its challenge,
// then to the challenger and the definition, reading each by selector name. The definition's icon
// address decides the timing: with an address and an icon view the notice waits for the download
// delegate, otherwise it is presented at once. Both ways meet in _iconFinishedDownloading(), whose
// registered selector must match the string given to the delegate.
const platform::ClassInfo& VRChallengeNotificationView::staticClass()
{
    return platform::defineClassOnce<VRChallengeNotificationView, VRNotificationView>(
        "VRChallengeNotificationView", [](platform::ClassInfo& cls) {
            cls.action<&VRChallengeNotificationView::setChallengeIcon>("setChallengeIcon:");
            cls.action<&VRChallengeNotificationView::setChallengerProfileImage>("setChallengerProfileImage:");
            cls.action<&VRChallengeNotificationView::setChallengerText>("setChallengerText:");
            cls.action<&VRChallengeNotificationView::_iconFinishedDownloading>("_iconFinishedDownloading");
            // The dictionary carries "challenge" and "inputResponse", and the view comes as the
            // second object. Without a dictionary the result is null and no notice is made.
            cls.addClassAction(platform::Selector::named("showChallengeNotice:inView:withInputResponse:"),
                               [](const platform::ClassInfo&, Object* partsObject, Object* presentationView) {
                                   const auto* parts = dynamic_cast<const platform::Dictionary*>(partsObject);
                                   if (parts == nullptr)
                                       return Ref<Object>();
                                   return Ref<Object>(showChallengeNotice(parts->get("challenge"), dynamic_cast<View*>(presentationView),
                                                                          dynamic_cast<VRNotificationInputResponse*>(parts->get("inputResponse"))));
                               });
        });
}

Ref<VRChallengeNotificationView> VRChallengeNotificationView::showChallengeNotice(Object* challengeToUser, View* presentationView,
                                                                               VRNotificationInputResponse* inputResponse)
{
    return showWithData<VRChallengeNotificationView>(VRReceivedChallengeNotificationData::dataWithChallengeToUser(challengeToUser),
                                                     presentationView, inputResponse);
}

void VRChallengeNotificationView::configureWithNotificationData(VRNotificationData* data, View* presentationView,
                                                                VRNotificationInputResponse* inputResponse)
{
    // Stores the text, the response and the presentation view first, because the early exit below
    // presents the notice straight away.
    commonSetup(data != nullptr ? data->notificationText() : std::string(), presentationView, inputResponse, kBackgroundImageName,
                kBackgroundCapInset);
    if (mChallengeIcon)
        mChallengeIcon->setDefaultImage(VRImageLoader::loadImage(kIconImageName).get());
    Object* received = data != nullptr ? data->notificationUserData() : nullptr;
    // With no record the text moves to its own place, the challenger's parts are hidden, and the
    // icon stays with its default image.
    if (received == nullptr) {
        showTextAlone({kTextAloneX, kTextAloneY}, {statusIndicator(), mChallengerProfileImage.get(), mChallengerText.get()});
        _iconFinishedDownloading();
        return;
    }
    mChallengeToUser.reset(received);
    // Set before it is known whether there is an address. If there is none, the direct call to
    // _iconFinishedDownloading() clears this delegate again.
    if (mChallengeIcon)
        mChallengeIcon->setImageDownloadFinishedDelegate(VRDelegate(this, platform::Selector::named("_iconFinishedDownloading")));
    // Each step tries the plain getter name and then the "get" form. field() returns null for a
    // null record, so a missing challenge passes through the later steps as null and needs no
    // check of its own.
    const Ref<Object> challenge = field(received, {"challenge", "getChallenge"});
    const Ref<Object> challenger = field(challenge.get(), {"challenger", "getChallenger"});
    if (mChallengerProfileImage) {
        mChallengerProfileImage->setUseSharpCorners(true);
        // A challenger that is not a VRUser is passed as null here, yet its name is still read
        // below, since textField() needs just the "name" selector.
        mChallengerProfileImage->useProfilePictureFromUser(dynamic_cast<VRUser*>(challenger.get()));
    }
    if (mChallengerText)
        mChallengerText->setText(textField(challenger.get(), {"name"}) + " has challenged you!");
    const Ref<Object> definition = field(challenge.get(), {"challengeDefinition", "getChallengeDefinition"});
    const std::string url = textField(definition.get(), {"iconUrl"});
    // With no address or no icon view nothing will call back, so the notice is presented now.
    if (url.empty() || !mChallengeIcon)
        _iconFinishedDownloading();
    else
        mChallengeIcon->setImageUrl(url);
}

void VRChallengeNotificationView::_iconFinishedDownloading()
{
    presentOnceIconIsReady(mChallengeIcon.get());
}

namespace {
// Registered before main: the dispatcher finds the notices by name.
const bool s_bVRChallengeNotificationViewRegistered = (VRChallengeNotificationView::staticClass(), true);
} // namespace
