// One challenge and its start.
#include "PageControllers/Challenges/VRChallengeDetailController.h"

#include "Common/VRPageAlert.h"
#include "PageControllers/Challenges/VRChallengePageSupport.h"
#include "PageControllers/Profile/VRProfileController.h"
#include "PageControllers/VRPageHelpers.h"

#include "Challenge/VRChallengeService.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"

using namespace platform;
using namespace platform::ui;

// Shows one challenge with its recipients and takes the player through starting it. When the
// resources arrive, the page stores the first record and tells its header, which reads that record
// back from the page, fills the frame, decides on the start button and sets its own height.
// Starting can wait on two things, a warning and a data download; each one's handler checks
// whether the other is still open, and the later one calls startChallenge. The stored record, the
// pending alert and the downloaded data are the state these handlers share.
const ClassInfo& VRChallengeDetailHeaderController::staticClass()
{
    using Self = VRChallengeDetailHeaderController;
    return defineClassOnce<Self, ViewController>("VRChallengeDetailHeaderController", [](ClassInfo& cls) {
        cls.action<&Self::setChallengeDetailController>("setChallengeDetailController:");
        cls.action<&Self::setStartChallengeButton>("setStartChallengeButton:");
        cls.action<&Self::setChallengeDescriptionContainer>("setChallengeDescriptionContainer:");
        cls.action<&Self::setChallengeToUser>("setChallengeToUser:");
        cls.action<&Self::_challengeDefinitionDownloadFailed>("_challengeDefinitionDownloadFailed");
    });
}

void VRChallengeDetailHeaderController::setChallengeDetailController(Object* page)
{
    // An object of another class leaves the pointer null, and then viewDidLoad and
    // setChallengeToUser do nothing.
    mChallengeDetailController = dynamic_cast<VRChallengeDetailController*>(page);
}

void VRChallengeDetailHeaderController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The record may reach the page before this view loads; in that case it is shown here instead
    // of by onResourcesDownloaded.
    if (mChallengeDetailController != nullptr && mChallengeDetailController->userChallenge() != nullptr)
        setChallengeToUser(mChallengeDetailController->userChallenge());
}

bool VRChallengeDetailHeaderController::offersStart(const VRChallengeToUser& record)
{
    return VRChallengePages::isLocalUser(record.m_pRecipient.get()) && !record.m_bIsCompleted &&
           VRChallengePages::belongsToThisGame(VRChallengePages::definitionOf(record));
}

// Works out how far down the header's content reaches; both callers add kBottomMargin to get the
// header's height. A hidden button does not count, so its visibility has to be settled before this
// is called.
double VRChallengeDetailHeaderController::contentBottom(View* fallback)
{
    View* bottom = mStartChallengeButton && !mStartChallengeButton->isHidden() ? mStartChallengeButton.get() : fallback;
    if (bottom == nullptr)
        return 0.0;
    // The view's lower edge is converted from its own coordinates, so nesting does not matter. A
    // button 44 high placed at y 200 directly in the header gives 244, and with the margin the
    // header becomes 264 high.
    return bottom->convertPointTo({0, bottom->bounds().size.height}, view()).y;
}

void VRChallengeDetailHeaderController::setChallengeToUser(VRChallengeToUser*)
{
    // The page's record is used, not the argument, so the page must store a new record before
    // calling this.
    VRChallengeToUser* record = mChallengeDetailController != nullptr ? mChallengeDetailController->userChallenge() : nullptr;
    if (record == nullptr)
        return;
    (void)view();
    // The bare view() call above comes first so that the view is loaded and its outlets are filled
    // before they are tested here.
    if (mChallengeDescriptionContainer)
        mChallengeDescriptionContainer->setChallengeToUser(record);
    if (mStartChallengeButton)
        mStartChallengeButton->setHidden(!offersStart(*record));
    const Rect frame = view()->frame();
    // Only the height changes; origin and width stay. This comes after setHidden because
    // contentBottom measures the button only while it shows.
    view()->setFrame({frame.origin, {frame.size.width, contentBottom(mChallengeDescriptionContainer.get()) + kBottomMargin}});
    view()->layoutIfNeeded();
}

void VRChallengeDetailHeaderController::resizeView(View* screenView)
{
    if (screenView == nullptr)
        return;
    // Here the speech bubble is the fallback for a missing or hidden button, where
    // setChallengeToUser measures the whole container.
    View* bubble = mChallengeDescriptionContainer ? mChallengeDescriptionContainer->speechBubble() : nullptr;
    view()->setFrame({0, 0, screenView->bounds().size.width, contentBottom(bubble) + kBottomMargin});
    view()->layoutIfNeeded();
}

// Registers the page's selectors. The two id setters take text and are also loader parameters; the
// challenge list calls both by name before it pushes the page. The two download selectors must
// match the names acceptChallenge puts in its delegates.
const ClassInfo& VRChallengeDetailController::staticClass()
{
    using Self = VRChallengeDetailController;
    return defineClassOnce<Self, VRTableSequenceControllerHelper>("VRChallengeDetailController", [](ClassInfo& cls) {
        VRPageHelpers::addTextSetter<Self, &Self::setChallengeId>(cls, "setChallengeId:");
        VRPageHelpers::addTextSetter<Self, &Self::setClientApplicationId>(cls, "setClientApplicationId:");
        VRControllerLoader::registerParameterSetter(cls, "setChallengeId:");
        VRControllerLoader::registerParameterSetter(cls, "setClientApplicationId:");
        cls.action<&Self::setUserChallenge>("setUserChallenge:");
        cls.action<&Self::acceptChallenge>("acceptChallenge:");
        cls.action<&Self::startChallenge>("startChallenge");
        cls.action<&Self::_challengeDataDownloaded>("_challengeDataDownloaded:");
        cls.action<&Self::_challengeDataDownloadFailed>("_challengeDataDownloadFailed");
    });
}

VRChallengeDetailController::~VRChallengeDetailController() = default;

const ClassInfo* VRChallengeDetailController::getService()
{
    return &VRChallengeService::staticClass();
}

void VRChallengeDetailController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRChallengeToUser::staticClass(), "ChallengeDetail");
}

void VRChallengeDetailController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Pages count from 1, so the plain index action is a request for the first page.
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRChallengeDetailController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Both ids are read at the time of the request, so they have to be set before the page starts
    // loading.
    VRChallengeService::getUsersWhoReceivedChallengeWithId(mChallengeId, mClientApplicationId, page, onSuccess, onFailure);
}

void VRChallengeDetailController::onSectionsCreated(std::optional<Sections>& sections)
{
    // The size check also guards front(); with no sections, or more than one, the titles are left
    // alone.
    if (sections && sections->size() == 1)
        sections->front()->setTitle("People Who Received This Challenge");
}

Ref<View> VRChallengeDetailController::createPlainTableSectionHeader(int section)
{
    return VRChallengePages::sectionHeader(*this, section);
}

void VRChallengeDetailController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    setTitle(kTitle);
}

std::string VRChallengeDetailController::getNoDataFoundMessage()
{
    return "You have not received any challenges yet. You can send challenges to your friends from within " +
           VudaRovod::applicationDisplayName().value_or("") + ".";
}

void VRChallengeDetailController::onResourcesDownloaded(VRPaginatedSeries* series)
{
    // The record is looked for in the metadata first, and only when none is found there in the
    // first row of the series. If neither holds one, the page keeps what it had.
    const Objects records = getMetaDataOfType(VRChallengeToUser::staticClass());
    VRChallengeToUser* record = records.empty() ? nullptr : dynamic_cast<VRChallengeToUser*>(records.front().get());
    if (record == nullptr && series != nullptr)
        record = dynamic_cast<VRChallengeToUser*>(series->objectAtIndex(0));
    if (record == nullptr)
        return;
    // Stored before the header is told, because the header reads userChallenge() and ignores the
    // pointer it is passed.
    mUserChallenge.reset(record);
    if (auto* header = dynamic_cast<VRChallengeDetailHeaderController*>(tableHeaderController()))
        header->setChallengeToUser(record);
}

void VRChallengeDetailController::onCellWasClicked(Object* resource, IndexPath)
{
    if (auto* record = dynamic_cast<VRChallengeToUser*>(resource))
        VRProfileController::showProfileForUser(record->m_pRecipient.get());
}

// Decides what the start has to wait for. A one-shot challenge shows a warning, a challenge with
// data begins a download, and both can run at once. With neither, the challenge starts right here.
void VRChallengeDetailController::acceptChallenge(Object*)
{
    if (!mUserChallenge)
        return;
    showLoadingScreen();
    const VRChallenge* challenge = VRChallengePages::challengeOf(*mUserChallenge);
    const VRChallengeDefinition* definition = VRChallengePages::definitionOf(*mUserChallenge);
    // A missing definition is treated as one-shot, so the player is warned rather than left to
    // find out.
    if (definition == nullptr || !definition->m_bMultiAttempt) {
        // A warning left from an earlier press is taken down before its reference is replaced;
        // willDismissWithButtonIndex acts only on the current one.
        if (mOneShotAlertView)
            mOneShotAlertView->removeFromSuperview();
        mOneShotAlertView = AlertView::make(kOneShotTitle, kOneShotMessage, this, "OK", {});
        // The page now holds a reference to itself. willDismissWithButtonIndex must clear it, or
        // the page would never be freed.
        mKeptForWarning.reset(this);
        VRPageAlert::present(*this, *mOneShotAlertView);
    }
    // The download begins after the warning is stored, because _challengeDataDownloaded tests
    // mOneShotAlertView to see whether it must wait.
    if (challenge != nullptr && challenge->usesChallengeData()) {
        VRChallengeService::downloadChallengeData(*challenge->m_sChallengeDataUrl, VRDelegate(this, Selector::named("_challengeDataDownloaded:")),
                                                  VRDelegate(this, Selector::named("_challengeDataDownloadFailed")));
    } else if (!mOneShotAlertView) {
        startChallenge();
    }
}

void VRChallengeDetailController::_challengeDataDownloaded(Object* data)
{
    mChallengeData.reset(dynamic_cast<Data*>(data));
    // While the warning still shows, the data is only kept, and dismissing the warning starts the
    // challenge.
    if (!mOneShotAlertView)
        startChallenge();
}

void VRChallengeDetailController::_challengeDataDownloadFailed(Object*)
{
    hideLoadingScreen();
    mLastAlert = VRPageAlert::showFailure(*this, "Error downloading data", "Please try again.", "OK");
}

void VRChallengeDetailController::willDismissWithButtonIndex(AlertView& alert, int)
{
    // Other alerts may report here too; only the one-shot warning leads to a start.
    if (&alert != mOneShotAlertView.get())
        return;
    // Taken before mKeptForWarning is cleared, since that may be the last other reference to the
    // page.
    const Ref<VRChallengeDetailController> keep(this);
    mOneShotAlertView = nullptr;
    mKeptForWarning = nullptr;
    // With data to come the download's success starts the challenge; a failed download already
    // told the player.
    const VRChallenge* challenge = mUserChallenge ? VRChallengePages::challengeOf(*mUserChallenge) : nullptr;
    // If OK is pressed before the data is in, this returns, and _challengeDataDownloaded then
    // finds no warning and starts. If the data came first, it is already stored and the start
    // follows below.
    if (challenge != nullptr && challenge->usesChallengeData() && !mChallengeData)
        return;
    startChallenge();
}

void VRChallengeDetailController::startChallenge()
{
    hideLoadingScreen();
    // When the game's delegate does not answer this selector, the dashboard stays open and nothing
    // is launched.
    if (VRChallengePages::delegateAnswers("userLaunchedChallenge:withChallengeData:")) {
        const Ref<VRChallengeDetailController> keep(this);
        VudaRovod::dismissDashboard();
        VRChallengePages::tellDelegate("userLaunchedChallenge:withChallengeData:", mUserChallenge.get(), mChallengeData.get());
    }
    mChallengeData = nullptr;
}

namespace {
// Registered before main: the challenge list and the challenge service open it by name.
const bool s_bVRChallengeDetailControllerRegistered = (VRChallengeDetailController::staticClass(), VRChallengeDetailHeaderController::staticClass(), true);
} // namespace
