// The who's-playing list.
#include "PageControllers/GameLists/VRWhosPlayingController.h"

#include "CustomViews/VRCountText.h"
#include "PageControllers/VRPageHelpers.h"

#include "PageControllers/Profile/VRProfileController.h"

#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Credential/VRUsersCredential.h"
#include "Friends/VRFriendsService.h"
#include "Friends/VRGamePlayer.h"
#include "USer/VRUser.h"
#include "VRNSNotifications.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

using namespace platform;
using namespace platform::ui;

// ----- the row

const ClassInfo& VRWhosPlayingCell::staticClass()
{
    // The strings are the names under which the views are attached; the row skips any view that
    // was not.
    return defineClassOnce<VRWhosPlayingCell, VRTableCellHelper>("VRWhosPlayingCell", [](ClassInfo& cls) {
        cls.action<&VRWhosPlayingCell::setProfilePictureView>("setProfilePictureView:");
        cls.action<&VRWhosPlayingCell::setNameLabel>("setNameLabel:");
        cls.action<&VRWhosPlayingCell::setLastPlayedGameLabel>("setLastPlayedGameLabel:");
        cls.action<&VRWhosPlayingCell::setGamerScoreLabel>("setGamerScoreLabel:");
        cls.action<&VRWhosPlayingCell::setAppGamerScoreLabel>("setAppGamerScoreLabel:");
        cls.action<&VRWhosPlayingCell::setOnlineLabel>("setOnlineLabel:");
    });
}

// Everything shown hangs on the player's user, so an entry without one leaves the row untouched.
void VRWhosPlayingCell::onResourceChanged(Object* resource)
{
    const auto* player = dynamic_cast<const VRGamePlayer*>(resource);
    VRUser* user = player != nullptr ? player->m_pUser.get() : nullptr;
    if (user == nullptr)
        return;
    // The local player counts as playing even when not marked online. The online label and the
    // wording of the game line both follow this one value, so they cannot disagree.
    const bool bPlaying = user->online() || user->isLocalUser();
    if (mOnlineLabel)
        mOnlineLabel->setHidden(!bPlaying);
    if (mNameLabel)
        mNameLabel->setText(user->name().value_or(""));
    if (mProfilePictureView)
        mProfilePictureView->useProfilePictureFromUser(user);
    // For a game named Chess this reads "Playing Chess" or "Last played Chess"; without a game
    // name only the opening words remain.
    if (mLastPlayedGameLabel)
        mLastPlayedGameLabel->setText((bPlaying ? "Playing " : "Last played ") + user->lastPlayedGameName().value_or(""));
    // This score belongs to the list entry and so to the game; the one below is the user's own
    // total.
    if (mAppGamerScoreLabel)
        VRCountText::show(*mAppGamerScoreLabel, player->m_nApplicationGamerscore);
    if (mGamerScoreLabel)
        VRCountText::show(*mGamerScoreLabel, user->gamerScore());
}

// ----- the list

const ClassInfo& VRWhosPlayingController::staticClass()
{
    return defineClassOnce<VRWhosPlayingController, VRTableSequenceControllerHelper>(
        "VRWhosPlayingController", [](ClassInfo& cls) {
            using Self = VRWhosPlayingController;
            VRPageHelpers::addTextSetter<Self, &Self::setApplicationName>(cls, "setApplicationName:");
            VRPageHelpers::addTextSetter<Self, &Self::setApplicationId>(cls, "setApplicationId:");
            VRPageHelpers::addTextSetter<Self, &Self::setApplicationIconUrl>(cls, "setApplicationIconUrl:");
            VRPageHelpers::addTextSetter<Self, &Self::setUserId>(cls, "setUserId:");
            // The notification center calls the handler through this name, so it has to match the
            // selector given in viewWillAppear.
            cls.action<&VRWhosPlayingController::friendPresenceDidChange>("friendPresenceDidChange:");
        });
}

// Covers a page destroyed while it is still observing, so that no notification is sent to it
// afterwards. Once viewWillDisappear has run, the flag is false and there is nothing to remove.
VRWhosPlayingController::~VRWhosPlayingController()
{
    if (mObservingPresence)
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

const ClassInfo* VRWhosPlayingController::getService()
{
    return &VRFriendsService::staticClass();
}

void VRWhosPlayingController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRGamePlayer::staticClass(), "WhosPlaying");
}

// The first load is page 1, through the same request as the later pages.
void VRWhosPlayingController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    doIndexActionWithPage(1, onSuccess, onFailure);
}

// Game and user ids are sent as they stand, so both have to be set before the list loads.
void VRWhosPlayingController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRFriendsService::getUsersWithAppFollowedByUser(mApplicationId, mUserId, static_cast<int>(page), onSuccess, onFailure);
}

// Chooses what an empty list shows. If the list's metadata holds user credentials, the page for
// importing friends is built from them; without any, or when that page cannot be loaded, the
// result is null.
Ref<ViewController> VRWhosPlayingController::getNoDataFoundViewController()
{
    const Objects missing = getMetaDataOfType(VRUsersCredential::staticClass());
    if (missing.empty())
        return nullptr;
    Ref<ViewController> page = VRControllerLoader::load("FullscreenImportFriendsMessage", nullptr);
    if (!page)
        return nullptr;
    // The selector takes objects only, so the credentials are moved into an array object before
    // they are handed over.
    const Ref<Array> credentials = Array::make();
    for (const Ref<Object>& credential : missing)
        credentials->add(credential);
    page->perform("setMissingCredentials:withNotice:", credentials.get(), String::make(kNobodyPlays).get());
    page->perform("setOwner:", this);
    return page;
}

// Headers exist only for valid sections: with three of them, 0 to 2 give a view, while -1 and 3
// give null. The list of sections may itself be missing, so that is tested first.
Ref<View> VRWhosPlayingController::createPlainTableSectionHeader(int index)
{
    if (!sections() || index < 0 || static_cast<size_t>(index) >= sections()->size())
        return nullptr;
    Ref<View> header = VRControllerLoader::loadView(kSectionHeaderName, nullptr);
    if (!header)
        return nullptr;
    // The title label is recognised by its tag, 1. If the loaded view has no label with that tag,
    // the header is returned with its content unchanged.
    if (auto* label = dynamic_cast<Label*>(VRViewHelper::findViewByTag(header.get(), 1)))
        label->setText((*sections())[static_cast<size_t>(index)]->title());
    return header;
}

void VRWhosPlayingController::onCellWasClicked(Object* resource, IndexPath)
{
    if (auto* player = dynamic_cast<VRGamePlayer*>(resource))
        VRProfileController::showProfileForUser(player->m_pUser.get());
}

// Presence is watched only while the page is showing. The flag keeps a repeated appearance from
// registering a second time, which could make one change reload the list twice.
void VRWhosPlayingController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    if (!mObservingPresence) {
        NotificationCenter::defaultCenter().addObserver(this, Selector::named("friendPresenceDidChange:"),
                                                        VRNSNotificationFriendPresenceChanged, nullptr);
        mObservingPresence = true;
    }
}

// Clearing the flag lets the next viewWillAppear register again and tells the destructor that
// nothing is left to remove.
void VRWhosPlayingController::viewWillDisappear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillDisappear(bAnimated);
    if (mObservingPresence) {
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
        mObservingPresence = false;
    }
}

// The notification's content is not used: a change in one friend's presence fetches the whole list
// again, which brings the online marks and game lines up to date.
void VRWhosPlayingController::friendPresenceDidChange(Object*)
{
    reloadDataFromServer();
}

namespace {
// Registered before main: loaded as "WhosPlaying", page and row.
const bool s_bVRWhosPlayingControllerRegistered = (VRWhosPlayingController::staticClass(), VRWhosPlayingCell::staticClass(), true);
} // namespace
