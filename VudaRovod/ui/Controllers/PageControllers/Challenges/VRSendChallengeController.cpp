// Sending a challenge, or a won result back as a new one.
#include "PageControllers/Challenges/VRSendChallengeController.h"

#include "Common/VRPageAlert.h"
#include "PageControllers/Challenges/VRChallengePageSupport.h"
#include "PageControllers/Challenges/VRCompletedChallengeHeaderController.h"
#include "PageControllers/Profile/VRUserCell.h"
#include "PageControllers/VRPageHelpers.h"

#include "Challenge/VRChallengeDefinition.h"
#include "Challenge/VRChallengeDefinitionService.h"
#include "Challenge/VRChallengeService.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Friends/VRFriendsService.h"
#include "Kernel/Network/Reachability/VRReachability.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "ui/TableView.h"


using namespace platform;
using namespace platform::ui;

const ClassInfo& VRSendChallengeHeaderController::staticClass()
{
    using Self = VRSendChallengeHeaderController;
    // The definition request answers through the two selectors at the end of this table, so their
    // names must stay the same as those viewDidLoad puts in its delegates.
    return defineClassOnce<Self, ViewController>("VRSendChallengeHeaderController", [](ClassInfo& cls) {
        cls.action<&Self::setSendChallengeController>("setSendChallengeController:");
        cls.action<&Self::setTitleLabel>("setTitleLabel:");
        cls.action<&Self::setDescriptionLabel>("setDescriptionLabel:");
        cls.action<&Self::setSendChallengeButton>("setSendChallengeButton:");
        cls.action<&Self::setTryAgainButton>("setTryAgainButton:");
        cls.action<&Self::setChallengeIconImageView>("setChallengeIconImageView:");
        cls.action<&Self::setDescriptionContainer>("setDescriptionContainer:");
        cls.action<&Self::setUserMessageTextField>("setUserMessageTextField:");
        cls.action<&Self::awakeFromNib>("awakeFromNib");
        cls.action<&Self::createStrongerChallenge>("createStrongerChallenge");
        cls.action<&Self::setChallenge>("setChallenge:");
        cls.action<&Self::_newChallengeDefinitionDownloaded>("_newChallengeDefinitionDownloaded:");
        cls.action<&Self::_challengeDefinitionDownloadFailed>("_challengeDefinitionDownloadFailed");
    });
}

void VRSendChallengeHeaderController::setSendChallengeController(Object* page)
{
    // An object of another class leaves the page null; the header then asks for the definition
    // with an empty id and shows an empty description.
    mSendChallengeController = dynamic_cast<VRSendChallengeController*>(page);
}

void VRSendChallengeHeaderController::awakeFromNib()
{
    // A definition that has already been shown must not be covered by the loading text again.
    if (!mFinishedDownloadingChallenge) {
        if (mTitleLabel)
            mTitleLabel->setText(kLoadingTitle);
        if (mDescriptionLabel)
            mDescriptionLabel->setText("");
    }
}

void VRSendChallengeHeaderController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Both references are taken before the request goes out. Were they set afterwards, an answer
    // delivered at once would run dropRetainers too early, and the header, holding a reference to
    // itself, would never be freed.
    mSelfRetainer.reset(this);
    mParentRetainer.reset(mSendChallengeController);
    // The id is read from the page now, so the page and its challenge id must be set before this
    // view loads.
    VRChallengeDefinitionService::getChallengeDefinitionWithId(
        mSendChallengeController != nullptr ? mSendChallengeController->challengeDefinitionId() : "",
        VRDelegate(this, Selector::named("_newChallengeDefinitionDownloaded:")),
        VRDelegate(this, Selector::named("_challengeDefinitionDownloadFailed")));
    if (mUserMessageTextField) {
        mUserMessageTextField->setCloseKeyboardOnReturn(true);
        mUserMessageTextField->setManageScrollViewOnFocus(true);
    }
    // With no autoresizing the view keeps the frame that resizeView gives it when its parent
    // changes size.
    view()->setAutoresizingMask(0);
    if (mTryAgainButton)
        mTryAgainButton->setHidden(!allowCreateStrongerChallenge());
}

void VRSendChallengeHeaderController::dropRetainers()
{
    // Clearing the self reference may drop the last one to this header. The local reference puts
    // off its destruction until the method returns, so callers must touch no member after this
    // call.
    const Ref<Object> keep(this);
    mParentRetainer = nullptr;
    mSelfRetainer = nullptr;
}

void VRSendChallengeHeaderController::_newChallengeDefinitionDownloaded(Object* result)
{
    auto* series = dynamic_cast<VRPaginatedSeries*>(result);
    // Only the first object of the reply is used. A reply that is not a series, or whose first
    // object is not a definition, ends up null and takes the failure path.
    auto* definition = series != nullptr ? dynamic_cast<VRChallengeDefinition*>(series->objectAtIndex(0)) : nullptr;
    if (definition == nullptr) {
        // An empty reply counts as a failure.
        _challengeDefinitionDownloadFailed(nullptr);
        // The failure handler has already dropped the retainers, so nothing more may be done with
        // this header here.
        return;
    }
    setChallenge(definition);
    // Comes last because the header may be gone afterwards.
    dropRetainers();
}

void VRSendChallengeHeaderController::_challengeDefinitionDownloadFailed(Object*)
{
    mLastAlert = VRPageAlert::showFailure(*this, "Error Occurred",
                                          "VudaRovod failed downloading data. Please check your connection and try again.", "OK");
    dropRetainers();
}

void VRSendChallengeHeaderController::setChallenge(VRChallengeDefinition* definition)
{
    if (definition == nullptr)
        return;
    // From now on awakeFromNib leaves the labels alone.
    mFinishedDownloadingChallenge = true;
    VRChallengePages::showIcon(mChallengeIconImageView.get(), VRChallengePages::kDefaultChallengeIcon, definition->m_sIconUrl);
    if (mTitleLabel)
        mTitleLabel->setText(definition->m_sTitle.value_or(""));
    // The description is the text the page was opened with, not one from the downloaded
    // definition; only the title and the icon come from there.
    if (mDescriptionLabel)
        mDescriptionLabel->setText(mSendChallengeController != nullptr ? mSendChallengeController->challengeText() : "");
}

bool VRSendChallengeHeaderController::allowCreateStrongerChallenge()
{
    return VRChallengePages::delegateAnswers("userRestartedCreateChallenge");
}

void VRSendChallengeHeaderController::createStrongerChallenge()
{
    const Ref<Object> keep(this);
    VRChallengePages::tellDelegate("createStrongerChallenge");
    VRChallengePages::dismissAndTell("sendChallengeScreenClosed");
}

void VRSendChallengeHeaderController::resizeView(View* screenView)
{
    if (screenView == nullptr)
        return;
    // The try-again button sets the height only when it is shown; otherwise the message field
    // does. The same test hides the button in viewDidLoad, so the two must change together.
    View* lowest = allowCreateStrongerChallenge() ? static_cast<View*>(mTryAgainButton.get()) : mUserMessageTextField.get();
    // The lower edge is taken in this view's own coordinates: a control ending at 200 gives a
    // height of 200 + 20 = 220. Without a control only the margin is left.
    const double bottom = lowest != nullptr ? lowest->convertPointTo({0, lowest->bounds().size.height}, view()).y : 0.0;
    view()->setFrame({0, 0, screenView->bounds().size.width, bottom + kBottomMargin});
    view()->layoutIfNeeded();
}

const ClassInfo& VRSendChallengeController::staticClass()
{
    using Self = VRSendChallengeController;
    return defineClassOnce<Self, VRTableSequenceControllerHelper>("VRSendChallengeController", [](ClassInfo& cls) {
        VRPageHelpers::addTextSetter<Self, &Self::setChallengeDefinitionId>(cls, "setChallengeDefinitionId:");
        VRPageHelpers::addTextSetter<Self, &Self::setChallengeText>(cls, "setChallengeText:");
        VRPageHelpers::addTextSetter<Self, &Self::setHiddenText>(cls, "setHiddenText:");
        cls.action<&Self::setChallengeData>("setChallengeData:");
        cls.action<&Self::setResultData>("setResultData:");
        cls.action<&Self::setUserChallenge>("setUserChallenge:");
        // The flag arrives as a boxed number, so it needs a hand-written action to unbox it. Null
        // or an object of another class reads as false.
        cls.addAction(Selector::named("setIsCompleted:"), [](Object& self, Object* value, Object*) {
            const auto* number = dynamic_cast<const Number*>(value);
            static_cast<Self&>(self).setIsCompleted(number != nullptr && number->boolValue());
            return Ref<Object>();
        });
        cls.action<&Self::submitChallenge>("submitChallenge");
        // Performed by name from the completed header's button, so this name must stay equal to
        // the selector chosen there.
        cls.action<&Self::submitChallengeBack>("submitChallengeBack");
        cls.action<&Self::challengeSubmittedSuccess>("challengeSubmittedSuccess:");
        cls.action<&Self::challengeSubmittedFailure>("challengeSubmittedFailure:");
        cls.action<&Self::cancel>("cancel");
        cls.action<&Self::tryChallengeAgain>("tryChallengeAgain");
        cls.action<&Self::toggleSelectionOfUser>("toggleSelectionOfUser:");
        // A page link names the challenge: "vudarovod://controller/SendChallenge?challengeDefinitionId=7".
        VRControllerLoader::registerParameterSetter(cls, "setChallengeDefinitionId:");
        // Of the setters above, a page link reaches just the id and the text; the data, the record
        // and the completed flag have to be set in code.
        VRControllerLoader::registerParameterSetter(cls, "setChallengeText:");
    });
}

VRSendChallengeController::~VRSendChallengeController()
{
    // A stalled refresh never reaches a page that is gone.
    if (mStallTimer != 0)
        RunLoop::main().cancelTimer(mStallTimer);
}

const ClassInfo* VRSendChallengeController::getService()
{
    // Names the friends service as the list's service, though the users themselves are fetched
    // through VRChallengeService in doIndexActionWithPage.
    return &VRFriendsService::staticClass();
}

void VRSendChallengeController::populateResourceMap(VRResourceControllerMap& map)
{
    // onCellWasClicked accepts only VRSelectableUserCell rows, so the cell loaded under this name
    // has to be of that class.
    map.addResource(VRUser::staticClass(), "SelectableUser");
}

void VRSendChallengeController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    doIndexActionWithPage(1, onSuccess, onFailure);
    // Set by the first load and not cleared anywhere in this class, which is why the delay applies
    // to every later refresh and not just to the next one. Loading a further page directly through
    // doIndexActionWithPage does not set it.
    mStallNextRefresh = true;
}

void VRSendChallengeController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    std::string challengerId;
    // The challenger's id is passed on only in completed mode, and only when the challenger is
    // somebody else. With a local user "7", a challenge from "42" passes "42", while one the
    // player sent to himself passes an empty id.
    if (mIsCompleted && mUserChallenge) {
        const VRUser* challenger = VRChallengePages::challengerOf(*mUserChallenge);
        if (challenger != nullptr && !VRChallengePages::isLocalUser(challenger))
            challengerId = challenger->resourceId();
    }
    // The id is worked out anew for each page, so every page of the list is asked for in the same
    // way.
    VRChallengeService::getUsersToChallenge(challengerId, page, onSuccess, onFailure);
}

void VRSendChallengeController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    // Only an empty title is filled in, so a page that appears again keeps the one it has.
    if (title().empty())
        setTitle(mIsCompleted ? "Challenge Result" : "Challenge Friends");
}

void VRSendChallengeController::_refreshData()
{
    // Shown before the delay is decided, so a waiting refresh looks busy from the start.
    showLoadingScreen();
    if (!mStallNextRefresh) {
        VRTableSequenceControllerHelper::_refreshData();
        return;
    }
    // The base method is called by its qualified name: a plain call would come back to this
    // override, find the flag still set and wait again without end. The timer's work uses this
    // page, so the destructor must cancel it.
    RunLoop::main().restartAfter(mStallTimer, kStallMicros, [this] { VRTableSequenceControllerHelper::_refreshData(); }, this);
}

std::string VRSendChallengeController::getTableHeaderControllerName()
{
    // The completed flag must be set before the table builds its header, since
    // onTableHeaderCreated relies on the same flag to fill it.
    return mIsCompleted ? "CompletedChallengeHeader" : "SendChallengeHeader";
}

void VRSendChallengeController::onTableHeaderCreated(ViewController* header)
{
    // The plain send header needs nothing from here: it fetches its own definition when its view
    // loads.
    if (!mIsCompleted)
        return;
    // The completed header ignores a null record, so the page's record must be in place by now or
    // the button gets no action.
    if (auto* completed = dynamic_cast<VRCompletedChallengeHeaderController*>(header))
        completed->setChallenge(mUserChallenge.get());
}

void VRSendChallengeController::onSectionsCreated(std::optional<Sections>& sections)
{
    // The title is given only to a list of exactly one section; with none or several, the sections
    // stay as they were built.
    if (!mIsCompleted && sections && sections->size() == 1)
        sections->front()->setTitle("Friends To Challenge");
}

std::string VRSendChallengeController::getNoDataFoundMessage()
{
    return "You have no friends with " + VudaRovod::applicationDisplayName().value_or("") + ".";
}

Ref<ViewController> VRSendChallengeController::getNoDataFoundViewController()
{
    Ref<ViewController> page = VRControllerLoader::load("FullscreenImportFriendsMessage", this);
    // The message page is handed this page as its owner only if it takes one. A page that failed
    // to load is returned as null.
    if (page && page->respondsTo(Selector::named("setOwner:")))
        page->perform("setOwner:", this);
    return page;
}

void VRSendChallengeController::onCellResourceChanged(VRTableCellHelper* cell, Object* resource)
{
    // Table cells are reused while scrolling, so the check mark is set again from the selection
    // each time a cell takes a user; otherwise it would show the previous user's state.
    mSelectedUsers.showCheck(cell, resource);
}

void VRSendChallengeController::onCellWasClicked(Object* resource, IndexPath indexPath)
{
    auto* user = dynamic_cast<VRUser*>(resource);
    TableView* table = tableView();
    // The cell is looked up by its row, so a click is dropped when the row has no cell or one
    // without a check box.
    if (user == nullptr || table == nullptr || dynamic_cast<VRSelectableUserCell*>(table->cellForRow(indexPath)) == nullptr)
        return;
    toggleSelectionOfUser(user);
}

void VRSendChallengeController::toggleSelectionOfUser(VRUser* user)
{
    // Row clicks and the completed header's choice of the challenger both come through here, so
    // the recipients are kept in a single selection.
    mSelectedUsers.toggle(*this, user);
}

std::string VRSendChallengeController::getUserMessage(Object* header) const
{
    VRDefaultTextField* field = nullptr;
    // Each of the two headers has its own message field, so the header's class decides which to
    // read. No header, or one of another class, gives an empty message.
    if (auto* send = dynamic_cast<VRSendChallengeHeaderController*>(header))
        field = send->userMessageTextField();
    else if (auto* completed = dynamic_cast<VRCompletedChallengeHeaderController*>(header))
        field = completed->userMessageTextField();
    if (field == nullptr)
        return "";
    const std::string text = field->text();
    return text.empty() ? field->placeholder() : text;
}

void VRSendChallengeController::showAlert(const std::string& title, const std::string& message)
{
    mLastAlert = VRPageAlert::show(*this, title, message, "OK");
}

void VRSendChallengeController::send(const Data* data, const std::optional<std::string>& inResponseTo)
{
    // Both checks come before the loading screen goes up, so leaving early never strands the
    // player behind it. The selection is checked first, so with no friend chosen and no connection
    // the player hears about the friend.
    if (mSelectedUsers.empty()) {
        showAlert("No Friends Selected", "You must select at least one friend to challenge.");
        return;
    }
    if (!VRReachability::IsGameServerReachable()) {
        showAlert("No internet connection", "You must have an internet connection to submit challenges.");
        return;
    }
    std::vector<std::string> ids;
    for (const Ref<VRUser>& user : mSelectedUsers.users())
        ids.push_back(user->resourceId());
    // Stays up until the answer arrives; the success and failure handlers each take it down.
    showLoadingScreen();
    // Missing data goes out as an empty block, and the message is read from the header at this
    // moment, so edits made up to the press are included.
    VRChallengeService::sendChallenge(mChallengeDefinitionId, mChallengeText, data != nullptr ? data->bytes() : VRData(),
                                      getUserMessage(tableHeaderController()), mHiddenText, ids, inResponseTo,
                                      VRDelegate(this, Selector::named("challengeSubmittedSuccess:")),
                                      VRDelegate(this, Selector::named("challengeSubmittedFailure:")));
}

void VRSendChallengeController::submitChallenge()
{
    // A new challenge carries the challenge data and answers no earlier record.
    send(mChallengeData.get(), std::nullopt);
}

void VRSendChallengeController::submitChallengeBack()
{
    // Sends the result data in place of the challenge data, with the id of the record being
    // answered. Without a record it goes out as a new challenge.
    send(mResultData.get(), mUserChallenge ? std::optional<std::string>(mUserChallenge->resourceId()) : std::nullopt);
}

void VRSendChallengeController::challengeSubmittedSuccess(Object*)
{
    // The game's code and the closing dashboard may both let go of this page before the method
    // ends.
    const Ref<VRSendChallengeController> keep(this);
    hideLoadingScreen();
    // The game hears first that the challenges were sent; then cancel closes the dashboard and
    // reports the page closed.
    VRChallengePages::tellDelegate("userSentChallenges");
    cancel();
}

void VRSendChallengeController::challengeSubmittedFailure(Object*)
{
    // The page stays open with its selection and texts untouched, so the player can press send
    // again.
    mLastAlert = VRPageAlert::showFailure(*this, "An error occurred", "Your challenge was not submitted. Please try again.", "OK");
    hideLoadingScreen();
}

void VRSendChallengeController::cancel()
{
    VRChallengePages::dismissAndTell("sendChallengeScreenClosed");
}

void VRSendChallengeController::tryChallengeAgain()
{
    // The restart message takes the place of the closing one here: unlike cancel, this doesn't
    // send sendChallengeScreenClosed.
    VRChallengePages::dismissAndTell("userRestartedChallenge");
}

namespace {
// Registered before main: the challenge service presents it by name.
const bool s_bVRSendChallengeControllerRegistered = (VRSendChallengeController::staticClass(), VRSendChallengeHeaderController::staticClass(), true);
} // namespace
