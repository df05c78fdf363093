// The received invitations.
#include "PageControllers/Invite/VRInvitationsController.h"

#include "Common/VRPageAlert.h"

#include "ControllerLoader/VRResourceControllerMap.h"
#include "ImageManagement/VRImageLoader.h"
#include "Invite/VRInvite.h"
#include "Invite/VRInviteService.h"
#include "Session/VRByName.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

using namespace platform;
using namespace platform::ui;

namespace {
// Shows the local user's received invitations, which VRInviteService delivers page by page, and
// fills one VRInviteCell for each VRInvite. A page that arrives also lowers the app-wide unread
// count and, if it holds rows, puts the edit button in place. Removing a row makes the service
// ignore that invitation; if this fails, an alert appears and the list is loaded again.
// notifyInviteIgnored does not touch the list itself, it sets a flag that viewWillAppear checks
// before reloading.
constexpr const char* kUnviewed = "unviewed";
} // namespace

const ClassInfo& VRInviteCell::staticClass()
{
    return defineClassOnce<VRInviteCell, VRTableCellHelper>("VRInviteCell", [](ClassInfo& cls) {
        cls.action<&VRInviteCell::setInviteIcon>("setInviteIcon:");
        cls.action<&VRInviteCell::setGameTitle>("setGameTitle:");
        cls.action<&VRInviteCell::setInvitedBy>("setInvitedBy:");
        cls.action<&VRInviteCell::setUserMessage>("setUserMessage:");
        cls.action<&VRInviteCell::setFreshnessIndicator>("setFreshnessIndicator:");
    });
}

// Views are checked one by one, so a row layout may leave some of them out. Missing values are
// written as empty text instead of being skipped, which keeps the words of an earlier invitation
// from staying in the row.
void VRInviteCell::onResourceChanged(Object* resource)
{
    auto* invite = dynamic_cast<VRInvite*>(resource);
    if (invite == nullptr)
        return;
    if (mInviteIcon)
        mInviteIcon->useProfilePictureFromUser(invite->m_pSenderUser.get());
    if (mGameTitle)
        mGameTitle->setText(invite->m_sClientApplicationName.value_or(""));
    // Without a sender, or with one that has no name, the label still reads "Invited by " with
    // nothing after it.
    if (mInvitedBy)
        mInvitedBy->setText("Invited by " + (invite->m_pSenderUser ? invite->m_pSenderUser->name().value_or("") : std::string()));
    if (mUserMessage)
        mUserMessage->setText(invite->m_sUserMessage.value_or(""));
    // A missing state becomes empty text, which differs from "unviewed", so such an invitation is
    // not marked as new.
    if (mFreshnessIndicator)
        mFreshnessIndicator->setHidden(invite->m_sState.value_or("") != kUnviewed);
}

const ClassInfo& VRInvitationsController::staticClass()
{
    return defineClassOnce<VRInvitationsController, VRTableSequenceControllerHelper>(
        "VRInvitationsController", [](ClassInfo& cls) {
            // A name ends in a colon when its method takes an argument. The Selector::named calls
            // below must use exactly these spellings.
            cls.action<&VRInvitationsController::notifyInviteIgnored>("notifyInviteIgnored:");
            cls.action<&VRInvitationsController::_toggleEditing>("_toggleEditing");
            cls.action<&VRInvitationsController::_onIgnoreFailed>("_onIgnoreFailed:");
            cls.action<&VRInvitationsController::_onIgnored>("_onIgnored:");
        });
}

void VRInvitationsController::viewDidLoad()
{
    VRTableSequenceControllerHelper::viewDidLoad();
    setTitle(kTitle);
}

void VRInvitationsController::viewWillAppear(bool bAnimated)
{
    // The reload is requested before the base class handles the appearance.
    if (mReloadOnWillAppear)
        reloadDataFromServer();
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
}

const ClassInfo* VRInvitationsController::getService()
{
    return &VRInviteService::staticClass();
}

void VRInvitationsController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRInvite::staticClass(), "Invite");
}

void VRInvitationsController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Pages count from 1, so the first load is simply a request for page 1.
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRInvitationsController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRInviteService::getInvitesForUser(VudaRovod::localUser().get(), page, onSuccess, onFailure);
}

void VRInvitationsController::onResourcesDownloaded(VRPaginatedSeries* series)
{
    if (series == nullptr)
        return;
    // Counts only the new invitations in this one page, not in the whole list.
    uint32_t unviewed = 0;
    for (const Ref<Object>& object : *series)
        if (const auto* invite = dynamic_cast<const VRInvite*>(object.get()); invite != nullptr && invite->m_sState.value_or("") == kUnviewed)
            ++unviewed;
    // The subtraction is unsigned, so it stops at zero instead of wrapping to a huge number. With
    // 5 unread and 2 new ones here the count becomes 3; with 1 unread and 3 new ones it becomes 0.
    VudaRovod::changeCount(VudaRovod::kUserOptionUnreadInviteCount,
                           [unviewed](uint32_t unread) { return unread > unviewed ? unread - unviewed : 0; });
    // An empty page leaves the navigation bar as it was, since there is nothing to edit.
    if (series->count() > 0)
        updateEditButtonState();
}

// Makes a new button from the table's current mode on each call, so it must run after a mode
// change. A page without a table counts as not editing.
void VRInvitationsController::updateEditButtonState()
{
    TableView* table = tableView();
    const bool editing = table != nullptr && table->isEditing();
    Ref<BarButtonItem> item = BarButtonItem::withSystemItem(editing ? BarButtonSystemItem::Done : BarButtonSystemItem::Edit);
    item->setTarget(this, Selector::named("_toggleEditing"));
    navigationItem().setRightBarButtonItem(item);
}

void VRInvitationsController::_toggleEditing()
{
    if (TableView* table = tableView())
        table->setEditing(!table->isEditing(), true);
    // Comes after setEditing because the button's kind is read back from the table.
    updateEditButtonState();
}

void VRInvitationsController::onCellWasClicked(Object* resource, IndexPath)
{
    auto* invite = dynamic_cast<VRInvite*>(resource);
    NavigationController* navigation = navigationController();
    if (invite == nullptr || navigation == nullptr)
        return;
    // The page class is reached by its name at run time, so this file needs no header for it. If
    // the call yields no view controller, the cast gives null and nothing is pushed.
    Ref<Object> page = VRByName::classAction("VRViewInviteController", "viewInviteControllerWithInviteId:",
                                             String::make(invite->resourceId()).get());
    if (auto* web = dynamic_cast<ViewController*>(page.get()))
        navigation->pushViewController(web, true);
}

void VRInvitationsController::onResourceWasDeleted(Object* resource)
{
    const auto* invite = dynamic_cast<const VRInvite*>(resource);
    if (invite == nullptr)
        return;
    // Success needs no further work, so _onIgnored is empty; only the failure path changes what
    // the player sees.
    VRInviteService::ignoreInvite(invite->resourceId(), VRDelegate(this, Selector::named("_onIgnored:")),
                                  VRDelegate(this, Selector::named("_onIgnoreFailed:")));
}

void VRInvitationsController::_onIgnoreFailed(Object*)
{
    // The row went, but the service still has the invitation: say so, and show the list as it is.
    mLastAlert = VRPageAlert::show(*this, kIgnoreFailedTitle, kIgnoreFailedMessage, "Ok");
    // Fetching again brings the refused invitation back into view.
    reloadDataFromServer();
}

void VRInvitationsController::notifyInviteIgnored(Object*)
{
    mReloadOnWillAppear = true;
}

namespace {
// Registered before main: the inbox opens it by name, and its rows load as "Invite".
const bool s_bVRInvitationsControllerRegistered = (VRInvitationsController::staticClass(), VRInviteCell::staticClass(), true);
} // namespace
