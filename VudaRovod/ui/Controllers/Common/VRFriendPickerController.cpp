// The friend picker.
#include "Common/VRFriendPickerController.h"

#include "Common/VRDeadEndErrorController.h"
#include "Common/VRFramedNavigationController.h"
#include "Common/VRSharedCells.h"
#include "PageControllers/VRPageHelpers.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Friends/VRFriendsService.h"
#include "Session/VRByName.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Loads a friend list page, shows it in a popover or a modal navigation, and reports the outcome
// to a delegate through selectors. launchPickerWithDelegate fills in the prompt, delegate and
// application id before showing the page, because the header and the list request read them later.
// Picking a friend and cancelling both go through dismiss first and message the delegate
// afterwards. Error screens are switched off when the page appears and on again by each closing
// path.
constexpr const char* kUserCellClass = "VRUserCell";

using VRPageHelpers::textOf;

} // namespace

const ClassInfo& VRFriendPickerController::staticClass()
{
    return defineClassOnce<VRFriendPickerController, VRTableSequenceControllerHelper>(
        "VRFriendPickerController", [](ClassInfo& cls) {
            cls.action<&VRFriendPickerController::cancel>("cancel");
            cls.action<&VRFriendPickerController::dismiss>("dismiss");
            cls.addClassAction(Selector::named("launchPickerWithDelegate:"), [](const ClassInfo&, Object* delegate, Object*) {
                return Ref<Object>(launchPickerWithDelegate(delegate));
            });
            cls.addClassAction(Selector::named("launchPickerWithDelegate:promptText:"), [](const ClassInfo&, Object* delegate, Object* prompt) {
                return Ref<Object>(launchPickerWithDelegate(delegate, textOf(prompt)));
            });
        });
}

Ref<VRFriendPickerController> VRFriendPickerController::launchPickerWithDelegate(Object* delegate, const std::string& promptText,
                                                                                 const std::optional<std::string>& applicationId)
{
    Ref<ViewController> loaded = VRControllerLoader::load("FriendPicker", nullptr);
    // A failed load and a page of another class both end up as null here, so the caller gets null
    // and nothing is shown.
    Ref<VRFriendPickerController> picker(dynamic_cast<VRFriendPickerController*>(loaded.get()));
    if (!picker)
        return nullptr;
    picker->mDelegate.reset(delegate);
    picker->mPromptText = promptText;
    // The title is the default prompt even when promptText differs; the caller's text goes into
    // the table header instead.
    picker->setTitle(kDefaultPrompt);
    // An empty id leaves the member unset, so doIndexActionOnSuccess only has to test for
    // presence.
    if (applicationId && !applicationId->empty())
        picker->mScopedByApplicationId = applicationId;
    VRNavigationController::addCloseButtonToViewController(*picker, picker.get(), Selector::named("cancel"));
    Object* root = VudaRovod::getRootController();
    // Without a root controller the popover is not tried. Otherwise presentInPopover does the
    // showing itself when it answers true, and the modal below is used only on a small screen or
    // when it answers false.
    if (root == nullptr) {
        VudaRovod::presentRootControllerWithModal(VRFramedNavigationController::initWithRootViewController(picker.get()).get());
    } else if (!VudaRovod::isLargeScreen() || !picker->presentInPopover()) {
        // A delegate whose right bar button does not show gets the picker as on a small screen.
        Ref<VRFramedNavigationController> frame = VRFramedNavigationController::initWithRootViewController(picker.get());
        root->perform("presentModalViewController:animated:", frame.get(), Number::fromBool(true).get());
    }
    return picker;
}

// Looked up afresh on each call, for the anchor when opening and for re-enabling the button after
// closing. Null when the delegate is not a view controller or has no right item.
BarButtonItem* VRFriendPickerController::delegatesBarButtonItem() const
{
    auto* page = dynamic_cast<ViewController*>(mDelegate.get());
    return page != nullptr ? page->navigationItem().rightBarButtonItem() : nullptr;
}

// Answers false before changing anything, so the caller can still present the same picker modally.
bool VRFriendPickerController::presentInPopover()
{
    // Where the delegate's right bar button shows: its custom view, or the bar's right button
    // while the delegate's item is the bar's top one.
    auto* page = dynamic_cast<ViewController*>(mDelegate.get());
    BarButtonItem* item = delegatesBarButtonItem();
    NavigationController* navigation = page != nullptr ? page->navigationController() : nullptr;
    View* anchor = item != nullptr ? item->customView() : nullptr;
    // The bar's right button belongs to whichever item is on top, so it serves as anchor only
    // while that item is the delegate's own.
    if (anchor == nullptr && item != nullptr && navigation != nullptr && navigation->navigationBar().topItem() == &page->navigationItem())
        anchor = navigation->navigationBar().rightButton();
    Ref<PopoverController> popover(dynamic_cast<PopoverController*>(ClassRegistry::instance().create("UIPopoverController").get()));
    // An anchor without a window is not on screen, which leaves the popover nothing to point at.
    if (anchor == nullptr || anchor->window() == nullptr || !popover)
        return false;
    // Removes the close button added at launch. This must stay after the checks above, since the
    // modal fallback still needs that button.
    navigationItem().setRightBarButtonItem(nullptr);
    // The popover holds the navigation and so the picker; the picker holds the popover while it
    // shows, until it is dismissed either way.
    popover->setContentViewController(VRNavigationController::navigationWithRootController(*this).get());
    popover->setDelegate(this);
    // A set mOwningPopover is what makes dismiss close the popover rather than the root
    // controller's modal.
    mOwningPopover = popover;
    popover->presentPopoverFromRect(anchor->bounds(), *anchor, PopoverController::ArrowAny, true);
    return true;
}

void VRFriendPickerController::popoverControllerDidDismissPopover(PopoverController&)
{
    // Clearing mOwningPopover below can drop the last hold on the popover, and with it on this
    // picker, so the picker keeps itself alive until the end.
    const Ref<VRFriendPickerController> keep(this);
    VudaRovod::allowErrorScreens(true);
    if (BarButtonItem* item = delegatesBarButtonItem())
        item->setEnabled(true);
    mOwningPopover = nullptr;
}

void VRFriendPickerController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    // Paired with allowErrorScreens(true) in dismiss and popoverControllerDidDismissPopover; a new
    // way of closing the picker has to switch them on again too.
    VudaRovod::allowErrorScreens(false);
}

void VRFriendPickerController::cancel()
{
    // Closing may release the picker's last owner, yet mDelegate is still read afterwards.
    const Ref<VRFriendPickerController> keep(this);
    dismiss();
    const Selector cancelled = Selector::named("pickerCancelled");
    if (mDelegate && mDelegate->respondsTo(cancelled))
        mDelegate->perform(cancelled);
}

void VRFriendPickerController::dismiss()
{
    VudaRovod::allowErrorScreens(true);
    // Taking the popover out of the member ends the mutual hold between it and the picker, while
    // the local reference keeps it alive through the dismissal. The picker itself may go away
    // here, so callers that continue afterwards hold their own reference.
    if (const Ref<PopoverController> popover = std::move(mOwningPopover)) {
        popover->dismissPopoverAnimated(true);
        return;
    }
    VudaRovod::dismissRootControllerOrItsModal();
}

const ClassInfo* VRFriendPickerController::getService()
{
    return &VRFriendsService::staticClass();
}

void VRFriendPickerController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    if (mScopedByApplicationId)
        VRFriendsService::getAllUsersWithApp(mScopedByApplicationId, std::nullopt, onSuccess, onFailure);
    else
        VRFriendsService::getAllUsersFollowedByLocalUserAlphabetical(onSuccess, onFailure);
}

void VRFriendPickerController::onTableHeaderCreated(ViewController* header)
{
    if (auto* plain = dynamic_cast<VRPlainTableHeaderController*>(header)) {
        // Called for its effect: the view is loaded before the label is asked for.
        plain->view();
        if (plain->headerLabel() != nullptr)
            plain->headerLabel()->setText(mPromptText);
    }
}

void VRFriendPickerController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRUser::staticClass(), "User");
}

Ref<ViewController> VRFriendPickerController::getNoDataFoundViewController()
{
    // The substitute page is handed this picker only if it answers setController:, and a failed
    // load returns null.
    Ref<ViewController> page = VRControllerLoader::load("ImportFriends", nullptr);
    if (page && page->respondsTo(Selector::named("setController:")))
        page->perform("setController:", this);
    return page;
}

void VRFriendPickerController::_onDataFailedLoading(Object* failure)
{
    VRTableSequenceControllerHelper::_onDataFailedLoading(failure);
    Ref<VRDeadEndErrorController> error = VRDeadEndErrorController::deadEndErrorWithMessage(kDownloadFailed);
    NavigationController* navigation = navigationController();
    if (!error || navigation == nullptr)
        return;
    // The button's target is the picker, not the error page, so closing the error closes the whole
    // picker and sends pickerCancelled.
    VRNavigationController::addCloseButtonToViewController(*error, this, Selector::named("cancel"));
    navigation->pushViewController(error.get(), true);
}

void VRFriendPickerController::onCellWasClicked(Object* resource, IndexPath indexPath)
{
    auto* user = dynamic_cast<VRUser*>(resource);
    TableView* table = tableView();
    TableViewCell* cell = table != nullptr ? table->cellForRow(indexPath) : nullptr;
    // Taps on rows that do not hold a user, or whose cell is not a user cell, leave the picker
    // open.
    if (user == nullptr || !VRByName::isKindOf(cell, kUserCellClass))
        return;
    const Ref<VRFriendPickerController> keep(this);
    // The user is held as well, because closing the picker may free the list that owned it before
    // the delegate receives it.
    const Ref<VRUser> picked(user);
    dismiss();
    const Selector finished = Selector::named("pickerFinishedWithSelectedUser:");
    if (mDelegate && mDelegate->respondsTo(finished))
        mDelegate->perform(finished, picked.get());
}

namespace {
// Runs staticClass during static initialisation, so the class and its selectors are registered
// without anyone calling it first.
const bool s_bVRFriendPickerControllerRegistered = (VRFriendPickerController::staticClass(), true);
} // namespace
