// Writing and sending the invitation.
#include "PageControllers/Invite/VRInviteFriendsController.h"

#include "Common/VRPageAlert.h"
#include "PageControllers/Invite/VRInviteCompleteController.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Friends/VRFriendsService.h"
#include "Invite/VRInviteService.h"
#include "Kernel/Network/Reachability/VRReachability.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Font.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Lets the player word an invitation and send it to friends chosen beforehand. composeWith stores
// the friends and the definition; the table then lists those friends without a request, and the
// header starts with the definition's suggested message. inviteFriends checks the selection, the
// connection and the definition, locks "Send" and calls VRInviteService, which answers through
// inviteSuccess or inviteFailure. Success pushes the completion page, failure unlocks the button
// for another try. Meanwhile the header keeps track of whether its text is the suggestion or the
// player's own.
const ClassInfo& VRInviteFriendsHeaderController::staticClass()
{
    return defineClassOnce<VRInviteFriendsHeaderController, ViewController>(
        "VRInviteFriendsHeaderController", [](ClassInfo& cls) {
            cls.action<&VRInviteFriendsHeaderController::setTitleLabel>("setTitleLabel:");
            cls.action<&VRInviteFriendsHeaderController::setInviteText>("setInviteText:");
            cls.action<&VRInviteFriendsHeaderController::setInviteFriendsController>("setInviteFriendsController:");
            cls.action<&VRInviteFriendsHeaderController::awakeFromNib>("awakeFromNib");
        });
}

// Something else may still hold the text view after the header is gone, so its pointer back to
// this object is cleared.
VRInviteFriendsHeaderController::~VRInviteFriendsHeaderController()
{
    if (mInviteText)
        mInviteText->setDelegate(nullptr);
}

void VRInviteFriendsHeaderController::awakeFromNib()
{
    if (!mInviteText)
        return;
    mInviteText->setFont(Font::systemFont(11.0));
    mInviteText->setTextColour(Colour::rgb255(89, 89, 89));
    mInviteText->setDelegate(this);
    mInviteTextHasDefaultText = true;
}

// Overwrites whatever the text view shows, so it belongs before the player starts writing. The
// message is kept even without a text view, because textViewDidEndEditing compares against it.
void VRInviteFriendsHeaderController::setSuggestedMessage(const std::string& message)
{
    mSuggestedMessage = message;
    if (mInviteText)
        mInviteText->setText(message);
    mInviteTextHasDefaultText = true;
}

// Clears only the suggestion, giving the player an empty field. Text of their own stays, so they
// can go on editing it.
void VRInviteFriendsHeaderController::textViewDidBeginEditing(TextView& textView)
{
    if (mInviteTextHasDefaultText)
        textView.setText("");
}

void VRInviteFriendsHeaderController::textViewDidEndEditing(TextView& textView)
{
    const std::string text = textView.text();
    // Leaving the field empty brings the suggestion back. If the player writes "Join me", the flag
    // turns false and the next edit keeps those words; typing the suggestion word for word still
    // counts as the default.
    if (text.empty() || text == mSuggestedMessage) {
        textView.setText(mSuggestedMessage);
        mInviteTextHasDefaultText = true;
    } else {
        mInviteTextHasDefaultText = false;
    }
}

// A touch that ends on the header takes the focus away from the text view, which finishes the
// edit.
void VRInviteFriendsHeaderController::touchesEnded(const TouchList&)
{
    if (mInviteText)
        mInviteText->resignFirstResponder();
}

void VRInviteFriendsHeaderController::resizeView(View* screenView)
{
    if (screenView == nullptr || !mInviteText)
        return;
    // Finds the text view's lower edge in the header's own coordinates. A text view 80 points high
    // that starts at 40 ends at 120, so the header becomes 130 points high with the margin.
    const double bottom = mInviteText->convertPointTo({0, mInviteText->bounds().size.height}, view()).y;
    view()->setFrame({0, 0, screenView->bounds().size.width, bottom + kBottomMargin});
    // Applies the new size at once instead of at the next layout pass.
    view()->layoutIfNeeded();
}

const ClassInfo& VRInviteFriendsController::staticClass()
{
    return defineClassOnce<VRInviteFriendsController, VRTableSequenceControllerHelper>(
        "VRInviteFriendsController", [](ClassInfo& cls) {
            cls.action<&VRInviteFriendsController::inviteFriends>("inviteFriends");
            cls.action<&VRInviteFriendsController::cancel>("cancel");
            cls.action<&VRInviteFriendsController::inviteSuccess>("inviteSuccess:");
            cls.action<&VRInviteFriendsController::inviteFailure>("inviteFailure:");
        });
}

Ref<VRInviteFriendsController> VRInviteFriendsController::composeWith(const std::vector<Ref<VRUser>>& users,
                                                                      VRInviteDefinition* definition)
{
    Ref<ViewController> loaded = VRControllerLoader::load("InviteFriends", nullptr);
    Ref<VRInviteFriendsController> page(dynamic_cast<VRInviteFriendsController*>(loaded.get()));
    if (!page)
        return nullptr;
    // The table data and the header are made from these two values, so they must be set before the
    // page loads its content.
    page->setSelectedUsers(users);
    page->setDefinition(definition);
    return page;
}

void VRInviteFriendsController::viewDidLoad()
{
    VRTableSequenceControllerHelper::viewDidLoad();
    Ref<BarButtonItem> send = BarButtonItem::withTitle("Send", BarButtonItemStyle::Plain);
    send->setTarget(this, Selector::named("inviteFriends"));
    navigationItem().setRightBarButtonItem(send);
    setTitle(kTitle);
}

// Names the friends' service, although doIndexActionOnSuccess below answers from memory and never
// calls it.
const ClassInfo* VRInviteFriendsController::getService()
{
    return &VRFriendsService::staticClass();
}

void VRInviteFriendsController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRUser::staticClass(), "User");
}

void VRInviteFriendsController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate&)
{
    VRPaginatedSeries::Objects users(mSelectedUsers.begin(), mSelectedUsers.end());
    // Two levels of series: the inner one holds the friends, the outer one holds this single
    // section.
    Ref<VRTableSectionDescription> section =
        makeRef<VRTableSectionDescription>("Selected Friends", VRPaginatedSeries::paginatedSeriesFromArray(users));
    // Runs before this method returns. The failure delegate is left unnamed because no request is
    // made that could fail.
    onSuccess.invoke(VRPaginatedSeries::paginatedSeriesWithObject(section).get());
}

void VRInviteFriendsController::onTableHeaderCreated(ViewController* created)
{
    auto* header = dynamic_cast<VRInviteFriendsHeaderController*>(created);
    if (header == nullptr)
        return;
    // Has the header's view created first, so that the label and the text view can be filled.
    header->view();
    // Without a definition the suggestion is empty, and the message starts blank.
    header->setSuggestedMessage(mDefinition ? mDefinition->m_sSuggestedSenderMessage.value_or("") : "");
    if (header->titleLabel() != nullptr)
        header->titleLabel()->setText("Invite Friends to play " + VudaRovod::applicationDisplayName().value_or(""));
}

std::string VRInviteFriendsController::getNoDataFoundMessage()
{
    return "All of your friends have " + VudaRovod::applicationDisplayName().value_or("") + ".  Make some more!";
}

Ref<ViewController> VRInviteFriendsController::getNoDataFoundViewController()
{
    Ref<ViewController> page = VRControllerLoader::load("FullscreenImportFriendsMessage", this);
    if (page)
        page->perform("setOwner:", this);
    return page;
}

// Does nothing when no close invocation was set.
void VRInviteFriendsController::cancel()
{
    if (mCloseInvocation)
        mCloseInvocation->invoke();
}

void VRInviteFriendsController::showAlert(const std::string& title, const std::string& message)
{
    mLastAlert = VRPageAlert::show(*this, title, message, "OK");
}

// The checks come before the button is disabled, so a player stopped by the first two can correct
// the matter and tap "Send" again.
void VRInviteFriendsController::inviteFriends()
{
    if (mSelectedUsers.empty()) {
        showAlert("No Friends Selected", "You must select at least one friend to invite.");
        return;
    }
    if (!VRReachability::IsGameServerReachable()) {
        showAlert("No internet connection", "You must have an internet connection to invite friends.");
        return;
    }
    if (!mDefinition) {
        // Without the invitation's definition there is nothing to send.
        inviteFailure(nullptr);
        return;
    }
    // Keeps a second tap from sending the invitation twice while the first request runs;
    // inviteFailure enables the button again.
    if (BarButtonItem* send = navigationItem().rightBarButtonItem())
        send->setEnabled(false);
    showLoadingScreen();
    VRInviteFriendsHeaderController* shownHeader = header();
    // Reads the text as it stands in the view, suggested or not; a missing header or text view
    // gives an empty message.
    const std::string message = shownHeader != nullptr && shownHeader->inviteText() != nullptr ? shownHeader->inviteText()->text() : "";
    VRInviteService::sendInvite(*mDefinition, message, mSelectedUsers, VRDelegate(this, Selector::named("inviteSuccess:")),
                                VRDelegate(this, Selector::named("inviteFailure:")));
}

void VRInviteFriendsController::inviteSuccess(Object*)
{
    hideLoadingScreen();
    // Chooses the wording: one friend gives "Invitation Sent", three give "Invitations Sent".
    // inviteFriends has already turned away an empty selection.
    const bool one = mSelectedUsers.size() == 1;
    Ref<VRInviteCompleteController> complete = VRInviteCompleteController::completeWithIcon(
        mDefinition ? mDefinition->m_sInviteIconURL.value_or("") : "", one ? "Your invitation was sent!" : "Your invitations were sent!",
        one ? "Invitation Sent" : "Invitations Sent", mCloseInvocation.get());
    NavigationController* navigation = navigationController();
    if (complete && navigation != nullptr)
        navigation->pushViewController(complete.get(), true);
}

// Ignores its argument, which is why inviteFriends can call it directly with null. On that path
// the button was not yet disabled, and enabling it again changes nothing.
void VRInviteFriendsController::inviteFailure(Object*)
{
    if (BarButtonItem* send = navigationItem().rightBarButtonItem())
        send->setEnabled(true);
    mLastAlert = VRPageAlert::showFailure(*this, "An error occurred", "Your invite was not submitted. Please try again.", "OK");
    hideLoadingScreen();
}

namespace {
// Runs staticClass for both classes during static initialization; the header needs it too, as its
// page is requested by name and not constructed here.
const bool s_bVRInviteFriendsControllerRegistered = (VRInviteFriendsController::staticClass(), VRInviteFriendsHeaderController::staticClass(), true);
} // namespace
