// Choosing the friends to invite.
#include "PageControllers/Invite/VRSelectFriendsToInviteController.h"

#include "Common/VRFramedNavigationController.h"
#include "Common/VRPageAlert.h"
#include "PageControllers/Invite/VRInviteFriendsController.h"
#include "PageControllers/Invite/VRInviteIcon.h"
#include "PageControllers/VRPageHelpers.h"

#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Friends/VRFriendsService.h"
#include "Invite/VRInviteService.h"
#include "NSCategories/VRInvocation.h"
#include "NSCategories/VRUICategories.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

// Runs the page where friends are picked for an invitation, together with its table header. Each
// appearance asks for the invitation definition and the follow check side by side; the follow
// reply then starts the friends request through refreshList. Three outstanding flags, one for each
// request, decide when the loading screen may go. The definition and the header can arrive in
// either order, so both paths call setUIFromDefinition. Row taps change mSelection, advance hands
// the chosen users to the compose page, and _closeInviteFlow is the way back out once that page is
// done.
const ClassInfo& VRSelectFriendsToInviteHeaderController::staticClass()
{
    return defineClassOnce<VRSelectFriendsToInviteHeaderController, ViewController>(
        "VRSelectFriendsToInviteHeaderController", [](ClassInfo& cls) {
            cls.action<&VRSelectFriendsToInviteHeaderController::setEnticeLabel>("setEnticeLabel:");
            cls.action<&VRSelectFriendsToInviteHeaderController::setInviteIcon>("setInviteIcon:");
            cls.action<&VRSelectFriendsToInviteHeaderController::setInviteIconFrame>("setInviteIconFrame:");
            cls.action<&VRSelectFriendsToInviteHeaderController::setSelectFriendsToInviteController>("setSelectFriendsToInviteController:");
            cls.action<&VRSelectFriendsToInviteHeaderController::awakeFromNib>("awakeFromNib");
        });
}

// Works on the outlets, so it has to run after the interface file has wired them; an unwired one
// is passed on as null, which prepare accepts.
void VRSelectFriendsToInviteHeaderController::awakeFromNib()
{
    VRInviteIcon::prepare(mInviteIcon.get(), mInviteIconFrame.get());
}

void VRSelectFriendsToInviteHeaderController::resizeView(View* screenView)
{
    if (screenView == nullptr || !mEnticeLabel)
        return;
    // The label's lower edge is converted into the header's own coordinates, so the result holds
    // however deep the label is nested. An edge at y 70 gives a header 80 high with the margin of
    // 10.
    const double bottom = mEnticeLabel->convertPointTo({0, mEnticeLabel->bounds().size.height}, view()).y;
    view()->setFrame({0, 0, screenView->bounds().size.width, bottom + kBottomMargin});
    // Lays the subviews out at once for the new frame instead of leaving them at their old places
    // until the next layout pass.
    view()->layoutIfNeeded();
}

const ClassInfo& VRSelectFriendsToInviteController::staticClass()
{
    return defineClassOnce<VRSelectFriendsToInviteController, VRTableSequenceControllerHelper>(
        "VRSelectFriendsToInviteController", [](ClassInfo& cls) {
            cls.action<&VRSelectFriendsToInviteController::openAsModal>("openAsModal");
            cls.action<&VRSelectFriendsToInviteController::openAsModalInDashboard>("openAsModalInDashboard");
            cls.action<&VRSelectFriendsToInviteController::cancel>("cancel");
            cls.action<&VRSelectFriendsToInviteController::advance>("advance");
            cls.action<&VRSelectFriendsToInviteController::_closeInviteFlow>("_closeInviteFlow");
            cls.action<&VRSelectFriendsToInviteController::downloadedDefinition>("downloadedDefinition:");
            cls.action<&VRSelectFriendsToInviteController::failedDownloadingDefinition>("failedDownloadingDefinition:");
            cls.action<&VRSelectFriendsToInviteController::localUserFollowingAnyone>("localUserFollowingAnyone:");
            cls.action<&VRSelectFriendsToInviteController::localUserFollowingAnyoneFail>("localUserFollowingAnyoneFail:");
            cls.addClassAction(Selector::named("inviteController"), [](const ClassInfo&, Object*, Object*) {
                return Ref<Object>(inviteController());
            });
            cls.addClassAction(Selector::named("inviteControllerWithInviteIdentifier:"), [](const ClassInfo&, Object* identifier, Object*) {
                const std::string text = VRPageHelpers::optionalText(identifier).value_or("");
                // Called by name, a missing identifier and an empty one mean the same: no
                // identifier, and so the application's default definition.
                return Ref<Object>(inviteControllerWithInviteIdentifier(text.empty() ? std::nullopt : std::optional<std::string>(text)));
            });
        });
}

// The delayed refresh captures this page, so a timer still pending must not outlive it. An id of 0
// means no timer was started.
VRSelectFriendsToInviteController::~VRSelectFriendsToInviteController()
{
    if (mStallTimer != 0)
        RunLoop::main().cancelTimer(mStallTimer);
}

Ref<VRSelectFriendsToInviteController> VRSelectFriendsToInviteController::inviteControllerWithInviteIdentifier(
    const std::optional<std::string>& inviteIdentifier)
{
    Ref<ViewController> loaded = VRControllerLoader::load("SelectFriendsToInvite", nullptr);
    Ref<VRSelectFriendsToInviteController> page(dynamic_cast<VRSelectFriendsToInviteController*>(loaded.get()));
    if (!page)
        return nullptr;
    page->setTitle(kTitle);
    // Only stored here; the definition is requested in viewDidAppear, which chooses the service
    // call by whether an identifier is present.
    page->mInviteIdentifier = inviteIdentifier;
    Ref<BarButtonItem> invite = BarButtonItem::withTitle("Invite", BarButtonItemStyle::Plain);
    invite->setTarget(page.get(), Selector::named("advance"));
    page->navigationItem().setRightBarButtonItem(invite);
    return page;
}

void VRSelectFriendsToInviteController::openAsModal()
{
    // The handler needs nothing from the page, so it captures nothing. _closeInviteFlow also
    // activates this item, which makes finishing the flow leave the same way as Cancel does.
    Ref<BarButtonItem> cancelItem = BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel, [](BarButtonItem&) {
        VudaRovod::dismissDashboard();
    });
    navigationItem().setLeftBarButtonItem(cancelItem);
    Ref<VRFramedNavigationController> frame = VRFramedNavigationController::initWithRootViewController(this);
    VudaRovod::presentRootControllerWithModal(frame.get());
}

void VRSelectFriendsToInviteController::openAsModalInDashboard()
{
    Ref<BarButtonItem> cancelItem = BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel);
    // Cancel goes to this page's own cancel, which takes down just the modal page; the dashboard
    // beneath stays open, unlike with openAsModal.
    cancelItem->setTarget(this, Selector::named("cancel"));
    navigationItem().setLeftBarButtonItem(cancelItem);
    Ref<VRFramedNavigationController> frame = VRFramedNavigationController::initWithRootViewController(this);
    // The root controller is reached by selector, and cancel sends the matching dismissal to the
    // same root. Without a root nothing is presented.
    if (Object* root = VudaRovod::getRootController())
        root->perform("presentModalViewController:animated:", frame.get(), Number::fromBool(true).get());
}

void VRSelectFriendsToInviteController::cancel()
{
    if (Object* root = VudaRovod::getRootController())
        root->perform("dismissModalViewControllerAnimated:", Number::fromBool(true).get());
}

const ClassInfo* VRSelectFriendsToInviteController::getService()
{
    return &VRFriendsService::staticClass();
}

void VRSelectFriendsToInviteController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRUser::staticClass(), "SelectableUser");
}

void VRSelectFriendsToInviteController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    // Covers the page before it is visible; the requests that will take the screen down again
    // start in viewDidAppear.
    showLoadingScreen();
}

void VRSelectFriendsToInviteController::viewDidAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewDidAppear(bAnimated);
    // Each appearance starts with nobody chosen, also when the player comes back from the compose
    // page.
    mSelection.clear();
    // Raised before the request goes out, so that a reply delivered within the call itself would
    // still find the flag set and clear it. The follow check below keeps the same order.
    mDefinitionDownloadOutstanding = true;
    const VRDelegate definitionSuccess(this, Selector::named("downloadedDefinition:"));
    const VRDelegate definitionFailure(this, Selector::named("failedDownloadingDefinition:"));
    if (mInviteIdentifier)
        VRInviteService::getInviteDefinition(*mInviteIdentifier, definitionSuccess, definitionFailure);
    else
        VRInviteService::getDefaultInviteDefinitionForApplication(definitionSuccess, definitionFailure);
    mAnyFriendsDownloadOutstanding = true;
    VRFriendsService::isLocalUserFollowingAnyone(VRDelegate(this, Selector::named("localUserFollowingAnyone:")),
                                                 VRDelegate(this, Selector::named("localUserFollowingAnyoneFail:")));
}

void VRSelectFriendsToInviteController::viewWillDisappear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillDisappear(bAnimated);
    // Requests left unanswered by this appearance no longer count, so they cannot hold the loading
    // screen up later. Replies may still arrive, since canReceiveCallbacksNow is always true.
    mDefinitionDownloadOutstanding = false;
    mFriendsDownloadOutstanding = false;
    mAnyFriendsDownloadOutstanding = false;
}

void VRSelectFriendsToInviteController::downloadedDefinition(Object* result)
{
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    auto* definition = series != nullptr ? dynamic_cast<VRInviteDefinition*>(series->objectAtIndex(0)) : nullptr;
    if (definition == nullptr) {
        // An empty reply counts as a failure.
        failedDownloadingDefinition(nullptr);
        return;
    }
    // The flag must drop before hideLoadingScreen, which does nothing while a flag is still up.
    // The other reply handlers follow the same order.
    mDefinitionDownloadOutstanding = false;
    hideLoadingScreen();
    mDefinition.reset(definition);
    setUIFromDefinition();
}

// A definition from an earlier appearance is kept, and the header stays as it is. With none at
// all, advance passes null to the compose page.
void VRSelectFriendsToInviteController::failedDownloadingDefinition(Object*)
{
    mDefinitionDownloadOutstanding = false;
    hideLoadingScreen();
}

// A reply that is not a Number counts as following nobody. The answer is stored before the refresh
// because getNoDataFoundViewController chooses its message by it when the list turns out empty.
void VRSelectFriendsToInviteController::localUserFollowingAnyone(Object* number)
{
    mAnyFriendsDownloadOutstanding = false;
    hideLoadingScreen();
    bool following = false;
    if (const auto* value = dynamic_cast<const Number*>(number))
        following = value->boolValue();
    mFollowingAnyone = following;
    refreshList();
}

void VRSelectFriendsToInviteController::localUserFollowingAnyoneFail(Object*)
{
    mAnyFriendsDownloadOutstanding = false;
    hideLoadingScreen();
}

void VRSelectFriendsToInviteController::refreshList()
{
    showLoadingScreen();
    // False until the first index request has gone out, so the first refresh runs at once. Nothing
    // sets it back, so each later refresh of the same page object waits kStallMicros, 5,000,000
    // microseconds or 5 seconds, with the loading screen already showing.
    if (mStallNextRefresh) {
        RunLoop::main().restartAfter(mStallTimer, kStallMicros, [this] { _refreshData(); }, this);
        return;
    }
    _refreshData();
}

void VRSelectFriendsToInviteController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Pages count from 1, so the index request is simply the request for page 1 and shares its
    // flag handling.
    doIndexActionWithPage(1, onSuccess, onFailure);
    mStallNextRefresh = true;
}

void VRSelectFriendsToInviteController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Set for every page requested, the later ones too; onResourcesDownloaded or
    // _onDataFailedLoading clears it.
    mFriendsDownloadOutstanding = true;
    VRFriendsService::getInvitableFriends(static_cast<int>(page), onSuccess, onFailure);
}

void VRSelectFriendsToInviteController::onResourcesDownloaded(VRPaginatedSeries*)
{
    mFriendsDownloadOutstanding = false;
    hideLoadingScreen();
}

void VRSelectFriendsToInviteController::_onDataFailedLoading(Object* failure)
{
    // Cleared ahead of the base class's failure handling, so that a hide requested from there is
    // not held back by this request.
    mFriendsDownloadOutstanding = false;
    VRTableSequenceControllerHelper::_onDataFailedLoading(failure);
    hideLoadingScreen();
}

void VRSelectFriendsToInviteController::showLoadingScreen()
{
    VRTableSequenceControllerHelper::showLoadingScreen();
}

void VRSelectFriendsToInviteController::hideLoadingScreen()
{
    // Each reply asks to hide, but only the one that finds no request open succeeds. If the
    // definition arrives while the follow check is still out, the screen stays; the follow reply
    // may then hide it, and refreshList shows it again for the friends.
    if (anyDownloadOutstanding())
        return;
    VRTableSequenceControllerHelper::hideLoadingScreen();
}

void VRSelectFriendsToInviteController::onTableHeaderCreated(ViewController* header)
{
    // A header of another class leaves mHeader null, and setUIFromDefinition then does nothing.
    mHeader = dynamic_cast<VRSelectFriendsToInviteHeaderController*>(header);
    if (mHeader != nullptr) {
        // Loads the header's view so that its label is wired before it is read.
        mHeader->view();
        // Blanks the interface file's text, so no placeholder shows until the definition supplies
        // the incentive.
        if (mHeader->enticeLabel() != nullptr)
            mHeader->enticeLabel()->setText("");
    }
    // Covers a definition that arrived before the header; in the other order downloadedDefinition
    // makes the same call.
    setUIFromDefinition();
}

void VRSelectFriendsToInviteController::setUIFromDefinition()
{
    if (mHeader == nullptr || !mDefinition)
        return;
    // A definition without an incentive empties the label, whereas one without an icon address
    // leaves the present picture alone.
    if (mHeader->enticeLabel() != nullptr)
        mHeader->enticeLabel()->setText(mDefinition->m_sSenderIncentiveText.value_or(""));
    if (mHeader->inviteIcon() != nullptr && mDefinition->m_sInviteIconURL && !mDefinition->m_sInviteIconURL->empty())
        mHeader->inviteIcon()->setImageUrl(*mDefinition->m_sInviteIconURL);
}

void VRSelectFriendsToInviteController::onSectionsCreated(std::optional<Sections>& sections)
{
    // Only the first section gets the title; absent or empty sections are left as they are, since
    // front() needs at least one element.
    if (sections && !sections->empty())
        sections->front()->setTitle("Friends To Invite");
}

Ref<ViewController> VRSelectFriendsToInviteController::getNoDataFoundViewController()
{
    Ref<ViewController> page = VRControllerLoader::load("HeaderedFullscreenImportFriendsMessage", this);
    if (!page)
        return nullptr;
    // Sent by selector, so this code needs no knowledge of the message page's class.
    page->perform("setOwner:", this);
    // Following somebody while the list is empty means there are friends but none left to invite,
    // so the text is replaced. A player who follows nobody sees the interface file's own message.
    if (mFollowingAnyone) {
        // The message is the label of tag 2 in the headered interface file.
        if (auto* label = dynamic_cast<Label*>(page->view()->viewWithTag(kImportMessageTag)))
            label->setText("All of your friends have " + VudaRovod::applicationDisplayName().value_or("") +
                           ". You can make more friends by importing them from Facebook or Twitter or find friends by their "
                           "VudaRovod name.");
    }
    return page;
}

// The check is drawn for the resource the cell now shows, so a cell that moves to another user
// does not keep the former user's mark.
void VRSelectFriendsToInviteController::onCellResourceChanged(VRTableCellHelper* cell, Object* resource)
{
    mSelection.showCheck(cell, resource);
}

void VRSelectFriendsToInviteController::onCellWasClicked(Object* resource, IndexPath)
{
    if (auto* user = dynamic_cast<VRUser*>(resource))
        toggleSelectionOfUser(user);
}

void VRSelectFriendsToInviteController::toggleSelectionOfUser(VRUser* user)
{
    mSelection.toggle(*this, user);
}

void VRSelectFriendsToInviteController::advance()
{
    // An empty selection stops here with an alert, so the compose page is not built without
    // recipients.
    if (mSelection.empty()) {
        mLastAlert = VRPageAlert::show(*this, kNoneSelectedTitle, kNoneSelectedMessage, "OK");
        return;
    }
    NavigationController* navigation = navigationController();
    Ref<VRInviteFriendsController> compose = VRInviteFriendsController::composeWith(mSelection.users(), mDefinition.get());
    if (!compose || navigation == nullptr)
        return;
    // Set before the push, so the compose page already knows how to end the flow when it appears.
    // The call comes back to this page because only it knows how it was opened.
    compose->setCloseInvocation(VRInvocation::invocationWithTarget(this, Selector::named("_closeInviteFlow")).get());
    navigation->pushViewController(compose.get(), true);
}

void VRSelectFriendsToInviteController::_closeInviteFlow()
{
    // Leaving can drop the last outside reference to this page while the method still runs; this
    // one keeps it alive until the return.
    const Ref<VRSelectFriendsToInviteController> keep(this);
    // Where the flow began: the modal's own way out, the page before this one, or the root.
    if (BarButtonItem* left = navigationItem().leftBarButtonItem()) {
        left->activate();
        return;
    }
    NavigationController* navigation = navigationController();
    if (navigation == nullptr)
        return;
    // Popping to the page before this one also removes the compose page above it, which a single
    // pop would not. With no earlier page, the stack goes back to its root.
    if (ViewController* before = VRNavigationCategory::previousViewController(*navigation, this))
        navigation->popToViewController(before, true);
    else
        navigation->popToRootViewControllerAnimated(true);
}

namespace {
// Registered before main: the invite service and the fan club open it by name.
const bool s_bVRSelectFriendsToInviteControllerRegistered = (VRSelectFriendsToInviteController::staticClass(), VRSelectFriendsToInviteHeaderController::staticClass(), true);
} // namespace
