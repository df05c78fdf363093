// The high-score page.
#include "PageControllers/HighScore/VRHighScoreController.h"

#include "Common/VRPageAlert.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "HighScore/VRHighScoreService.h"
#include "PageControllers/HighScore/VRHighScoreCells.h"
#include "PageControllers/VRPageHelpers.h"
#include "TabBar/VRTabbedPageHeaderController.h"
#include "USer/VRUser.h"
#include "VRPaginatedSeries.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <cstdio>

using namespace platform;
using namespace platform::ui;

namespace {

// Runs the high-score page: picks which scores to ask for, requests them and decides what stands
// in for an empty list. The show methods, run from the header's tabs, set the filter flags and the
// no-data message, raise the loading screen and then start the request; the paging methods read
// those flags, so they must be set first. Replies enter through _onDataLoadedWrapper, which may
// put the import-friends page in place of a short friends list. The remaining methods choose the
// near-me section's extra rows, open the map and hand a score's downloaded data to the game.
constexpr double kKilometresPerMile = 1.6093444978925633;

using VRPageHelpers::textOf;

} // namespace

const ClassInfo& VRHighScoreController::staticClass()
{
    // Tabs, rows, delegates and links reach the page through these selector strings, so each
    // string has to match the one its caller uses, such as "_clickedMap" in the near-me row.
    return defineClassOnce<VRHighScoreController, VRTableSequenceControllerHelper>(
        "VRHighScoreController", [](ClassInfo& cls) {
            cls.action<&VRHighScoreController::showGlobalLeaderboard>("showGlobalLeaderboard");
            cls.action<&VRHighScoreController::showFriendsLeaderboard>("showFriendsLeaderboard");
            cls.action<&VRHighScoreController::showLocationLeaderboard>("showLocationLeaderboard");
            cls.action<&VRHighScoreController::showLocalLeaderboard>("showLocalLeaderboard");
            cls.action<&VRHighScoreController::_clickedMap>("_clickedMap");
            cls.action<&VRHighScoreController::downloadBlobForHighScore>("downloadBlobForHighScore:");
            cls.action<&VRHighScoreController::onBlobDownloadedForHighScore>("onBlobDownloadedForHighScore:");
            cls.action<&VRHighScoreController::onBlobFailedDownloading>("onBlobFailedDownloading");
            cls.action<&VRHighScoreController::userSharedLocation>("userSharedLocation");
            // The page's own success entry in place of the table helper's.
            cls.action<&VRHighScoreController::_onDataLoadedWrapper>("_onDataLoadedWrapper:");
            cls.action<&VRHighScoreController::setLeaderboard>("setLeaderboard:");
            cls.action<&VRHighScoreController::setGameProfileInfo>("setGameProfileInfo:");
            // A board by id (and name) from a link: "vudarovod://controller/HighScore?leaderboardId=5".
            cls.addAction(Selector::named("setLeaderboardId:"), [](Object& self, Object* id, Object*) {
                auto& page = static_cast<VRHighScoreController&>(self);
                // Reuses the board already set, so the id and the name can come in either order
                // and end up on one board. The held object is changed in place, which anyone else
                // holding it sees.
                Ref<VRLeaderboard> board = page.leaderboard() != nullptr ? Ref<VRLeaderboard>(page.leaderboard()) : makeRef<VRLeaderboard>();
                board->setResourceId(textOf(id));
                page.setLeaderboard(board.get());
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setLeaderboardName:"), [](Object& self, Object* name, Object*) {
                auto& page = static_cast<VRHighScoreController&>(self);
                // As for the id: a name that comes first creates the board, and a later id is
                // added to it.
                Ref<VRLeaderboard> board = page.leaderboard() != nullptr ? Ref<VRLeaderboard>(page.leaderboard()) : makeRef<VRLeaderboard>();
                board->m_sName = textOf(name);
                page.setLeaderboard(board.get());
                return Ref<Object>();
            });
            VRControllerLoader::registerParameterSetter(cls, "setLeaderboardId:");
            VRControllerLoader::registerParameterSetter(cls, "setLeaderboardName:");
        });
}

VRHighScoreController::~VRHighScoreController()
{
    // The share-location page may be kept alive elsewhere and would be left with a pointer to a
    // destroyed page.
    if (mShareLocationController)
        mShareLocationController->setDelegate(nullptr);
}

std::string VRHighScoreController::boardName() const
{
    return mLeaderboard ? mLeaderboard->m_sName.value_or("") : std::string();
}

std::string VRHighScoreController::distanceText(double miles, int unit)
{
    char text[64];
    // Distances come in as miles. Any unit other than kUnitMiles prints kilometres: 2.0 miles
    // gives "2.00 miles away" or 2 x 1.60934 = "3.22 kms away".
    if (unit == kUnitMiles)
        std::snprintf(text, sizeof text, "%.2f %s away", miles, "miles");
    else
        std::snprintf(text, sizeof text, "%.2f %s away", miles * kKilometresPerMile, "kms");
    return text;
}

const ClassInfo* VRHighScoreController::getService()
{
    return &VRHighScoreService::staticClass();
}

void VRHighScoreController::populateResourceMap(VRResourceControllerMap& map)
{
    // Ties each VRHighScore in the list to the "HighScore" row.
    map.addResource(VRHighScore::staticClass(), "HighScore");
}

void VRHighScoreController::onTableHeaderCreated(ViewController* header)
{
    auto* tabs = dynamic_cast<VRTabbedPageHeaderController*>(header);
    if (tabs == nullptr)
        return;
    // The tabs carry only selectors, and this is the object they are performed on.
    tabs->setCallbackTarget(this);
    (void)tabs->view();
    if (VudaRovod::isOnline()) {
        tabs->addTab("Global", Selector::named("showGlobalLeaderboard"));
        tabs->addTab("Friends", Selector::named("showFriendsLeaderboard"));
        // The leading spaces are part of the tab's name, and the showTab call below repeats them
        // to find it.
        tabs->addTab("  Near Me", Selector::named("showLocationLeaderboard"));
        // Back on the page, the header shows the filter the list holds.
        if (mGeolocation && !mLocal)
            tabs->showTab("  Near Me");
        else if (mFriendsOnly && !mLocal)
            tabs->showTab("Friends");
    } else {
        // Offline the scores on the device are the only ones to be had, so there is a single tab
        // and nothing to restore.
        tabs->addTab("My Scores", Selector::named("showLocalLeaderboard"));
    }
}

std::optional<std::string> VRHighScoreController::comparedUserId() const
{
    // Gives no id both when nobody is being compared and when the comparison object is not a
    // VRUser.
    const auto* user = dynamic_cast<const VRUser*>(getPageComparisonUser());
    return user != nullptr ? std::optional<std::string>(user->resourceId()) : std::nullopt;
}

void VRHighScoreController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The connection, not mLocal, decides here: online it is page 1 under the current flags,
    // offline the scores stored on the device. Without a board an empty id is passed.
    if (VudaRovod::isOnline())
        doIndexActionWithPage(1, onSuccess, onFailure);
    else
        VRHighScoreService::getLocalHighScores(mLeaderboard ? mLeaderboard->resourceId() : std::string(), onSuccess, onFailure);
}

void VRHighScoreController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Near-me is tested first and wins over mFriendsOnly. Because the flag is read for each page,
    // later pages of a near-me list stay near-me; they carry no comparison user.
    if (mGeolocation) {
        doIndexActionWithPageForLocation(std::nullopt, 0, page, onSuccess, onFailure);
        return;
    }
    VRHighScoreService::getPage(static_cast<int>(page), kPageSize, mLeaderboard ? mLeaderboard->resourceId() : std::string(),
                                comparedUserId(), mFriendsOnly, false, onSuccess, onFailure);
}

void VRHighScoreController::doIndexActionWithPageForLocation(const std::optional<Location>& location, int radius, unsigned page,
                                                             const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The page's own callers pass no place and radius 0, leaving both to the service.
    VRHighScoreService::getHighScoresFromLocation(location, radius, static_cast<int>(page),
                                                  mLeaderboard ? mLeaderboard->resourceId() : std::string(), std::nullopt, onSuccess,
                                                  onFailure);
}

void VRHighScoreController::_willShowGlobalLeaderboardTab()
{
    // Starts no request, since viewWillAppear also calls this just to prepare the default message.
    // It leaves mGeolocation and mLocal alone, so showGlobalLeaderboard clears those itself.
    mFriendsOnly = false;
    mNoDataFoundMessage = VRPageHelpers::filled("No one has posted high scores for %@ yet.", {boardName()});
}

void VRHighScoreController::showGlobalLeaderboard()
{
    mFilterChosen = true;
    mLocal = false;
    // Must be cleared before the request: doIndexActionWithPage would otherwise ask for near-me
    // scores again.
    mGeolocation = false;
    _willShowGlobalLeaderboardTab();
    showLoadingScreen();
    doIndexActionOnSuccess(getOnSuccessDelegate(), getOnFailureDelegate());
}

void VRHighScoreController::showFriendsLeaderboard()
{
    mFilterChosen = true;
    // Read twice: by the request, to narrow it to friends, and by _onDataLoadedWrapper, to decide
    // about the import-friends page.
    mFriendsOnly = true;
    mGeolocation = false;
    mLocal = false;
    mNoDataFoundMessage = VRPageHelpers::filled("None of your friends have posted high scores for %@.", {boardName()});
    showLoadingScreen();
    doIndexActionOnSuccess(getOnSuccessDelegate(), getOnFailureDelegate());
}

void VRHighScoreController::showLocationLeaderboard()
{
    mFilterChosen = true;
    // Without a shared location there is nothing to ask for. The list is emptied with an empty
    // series, and the share-location page takes the place of the empty-list view, with this page
    // as its delegate.
    if (VudaRovod::userDistanceUnit() == VRShareLocationController::kUnitNotShared) {
        _onDataLoaded(VRPaginatedSeries::paginatedSeries().get(), false);
        Ref<ViewController> loaded = VRControllerLoader::load("ShareLocation", nullptr);
        // Detaches the page from an earlier visit to this tab before its reference is replaced, so
        // that only the newest one reports back.
        if (mShareLocationController)
            mShareLocationController->setDelegate(nullptr);
        mShareLocationController.reset(dynamic_cast<VRShareLocationController*>(loaded.get()));
        if (mShareLocationController)
            mShareLocationController->setDelegate(this);
        hideLoadingScreen();
        _displayEmptyDataSetView(loaded, "");
        return;
    }
    mGeolocation = true;
    mFriendsOnly = false;
    mLocal = false;
    // An unknown place changes only the message; the request below goes out all the same.
    if (!VudaRovod::getUserLocation()) {
        mNoDataFoundMessage = "Unable to determine your location.";
    } else {
        // The same radius in both units: 100 miles are 160.9 km, written as a plain 160. It only
        // words the message and is not sent with the request.
        const std::string radius = VudaRovod::userDistanceUnit() == kUnitMiles ? "100 miles" : "160 kms";
        mNoDataFoundMessage = VRPageHelpers::filled("No players within %@ have posted a high score for %@.", {radius, boardName()});
    }
    showLoadingScreen();
    // Goes straight to the near-me request, past the online check in doIndexActionOnSuccess.
    doIndexActionWithPageForLocation(std::nullopt, 0, 1, getOnSuccessDelegate(), getOnFailureDelegate());
}

void VRHighScoreController::showLocalLeaderboard()
{
    mFilterChosen = true;
    mLocal = true;
    // Also needed for the null results below: they count as 0 scores, and with this flag still set
    // _onDataLoadedWrapper could show the import-friends page instead of the message.
    mFriendsOnly = false;
    mGeolocation = false;
    showLoadingScreen();
    const Ref<VRGameProfilePageInfo> localGame = VudaRovod::localGameProfileInfo();
    // Device scores belong to the player alone, so a comparison has nothing to fetch. Invoking the
    // success delegate with null ends the load as an empty reply, and the message set just before
    // explains why.
    if (getPageComparisonUser() != nullptr) {
        mNoDataFoundMessage =
            VRPageHelpers::filled("Personal highscores for %@ are stored on your device and can not be compared with other users.", {boardName()});
        getOnSuccessDelegate().invoke(nullptr);
        return;
    }
    // Only a page with a non-empty game id can count as another game's. With no local game known,
    // any such id does.
    if (mGameProfileInfo && !mGameProfileInfo->resourceId().empty() &&
        (!localGame || mGameProfileInfo->resourceId() != localGame->resourceId())) {
        mNoDataFoundMessage = VRPageHelpers::filled("Personal highscores for %@ are stored on your device and can only be viewed from within %@.",
                                     {boardName(), mGameProfileInfo->m_sName.value_or("")});
        getOnSuccessDelegate().invoke(nullptr);
        return;
    }
    mNoDataFoundMessage = VRPageHelpers::filled("All of your high scores for %@ will show up here. You have not posted any yet.", {boardName()});
    VRHighScoreService::getLocalHighScores(mLeaderboard ? mLeaderboard->resourceId() : std::string(), getOnSuccessDelegate(),
                                           getOnFailureDelegate());
}

void VRHighScoreController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    setTitle(boardName());
    // Coming back to the page keeps the filter its list shows: resetting it here made the next
    // reload of the friends list fetch the global scores into it.
    if (!mFilterChosen)
        _willShowGlobalLeaderboardTab();
    // Has to follow the global default above, which writes the same message field.
    if (!VudaRovod::isOnline())
        mNoDataFoundMessage = VRPageHelpers::filled("All of your high scores for %@ will show up here. You have not posted any yet.", {boardName()});
}

void VRHighScoreController::_onDataLoadedWrapper(Object* result)
{
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    // A null result, or one that is not a series, counts as 0 scores.
    const size_t count = series != nullptr ? series->count() : 0;
    // One score is still too few: a friends list of 0 or 1 entries leads to the import page, while
    // 2 entries show as a list. A player who had friends at startup gets the list whatever its
    // length.
    if (mFriendsOnly && !VudaRovod::lastLoggedInUserHadFriendsOnBootup() && count <= 1) {
        hideLoadingScreen();
        _onDataLoaded(VRPaginatedSeries::paginatedSeries().get(), false);
        mImportFriendsController = VRControllerLoader::load("ImportFriends", nullptr);
        // Hands the import page a way back to this page, if it takes one.
        if (mImportFriendsController && mImportFriendsController->respondsTo(Selector::named("setController:")))
            mImportFriendsController->perform("setController:", this);
        if (mImportFriendsController) {
            _displayEmptyDataSetView(mImportFriendsController, "");
            return;
        }
        // No import-friends page in this build: the list shows as it came.
    }
    // Lets go of an import page from an earlier load, since a real list is about to show.
    mImportFriendsController = nullptr;
    VRTableSequenceControllerHelper::_onDataLoadedWrapper(result);
}

void VRHighScoreController::onCellWasClicked(Object* resource, IndexPath)
{
    auto* score = dynamic_cast<VRHighScore*>(resource);
    // A score without a registered user has no profile to open.
    if (score == nullptr || !VudaRovod::isOnline() || !score->m_pUser)
        return;
    // The profile page is looked up by name at run time, so this file needs none of its headers;
    // if the class is not registered, the tap does nothing.
    if (const ClassInfo* profile = ClassRegistry::instance().find("VRProfileController"))
        if (profile->respondsToClassAction(Selector::named("showProfileForUser:")))
            profile->performClassAction(Selector::named("showProfileForUser:"), score->m_pUser.get());
}

void VRHighScoreController::profileUsersChanged(Object*, Object*)
{
    // Reloads through the show methods because they read the comparison user afresh, for the
    // request or for the message. From the near-me list the page goes to the global one.
    if (mLocal)
        showLocalLeaderboard();
    else if (mFriendsOnly)
        showFriendsLeaderboard();
    else
        showGlobalLeaderboard();
}

bool VRHighScoreController::nearMeCellsApply() const
{
    // Shared by the three section overrides below, so the map row, the message row and its ignored
    // tap are switched on and off together.
    return mGeolocation && VudaRovod::isTargetAndSystemVersionThreeOh();
}

std::string VRHighScoreController::getLeadingCellControllerNameForSection(VRTableSectionDescription* section)
{
    // The mark may stand anywhere in the identifier, unlike kNoScoresSection below, which must
    // match exactly.
    if (section != nullptr && nearMeCellsApply() && section->identifier().find(kMapSectionMark) != std::string::npos)
        return "HighScoreNearMeLeading";
    return VRTableSequenceControllerHelper::getLeadingCellControllerNameForSection(section);
}

std::string VRHighScoreController::getTrailingCellControllerNameForSection(VRTableSectionDescription* section)
{
    if (section != nullptr && nearMeCellsApply() && section->identifier() == kNoScoresSection)
        return "EmptyDataSetTrailing";
    return VRTableSequenceControllerHelper::getTrailingCellControllerNameForSection(section);
}

void VRHighScoreController::onTrailingCellWasLoaded(VRTableCellHelper* cell, VRTableSectionDescription* section)
{
    // Other kinds of trailing row fail the cast and get only the base handling. The text is the
    // one the last show method set, so it must be set before the rows load.
    if (auto* trailing = dynamic_cast<VREmptyDataSetTrailingCell*>(cell); trailing != nullptr && trailing->messageLabel() != nullptr)
        trailing->messageLabel()->setText(mNoDataFoundMessage);
    VRTableSequenceControllerHelper::onTrailingCellWasLoaded(cell, section);
}

void VRHighScoreController::onTrailingCellWasClickedForSection(VRTableSectionDescription* section)
{
    if (section != nullptr && nearMeCellsApply() && section->identifier() == kNoScoresSection)
        return;  // the empty near-me section's message leads nowhere
    VRTableSequenceControllerHelper::onTrailingCellWasClickedForSection(section);
}

void VRHighScoreController::_clickedMap()
{
    Ref<ViewController> map = VRControllerLoader::load("Mapping", nullptr);
    NavigationController* navigation = navigationController();
    // Without a navigation controller there is nowhere to push the map, so it is dropped before
    // any query starts.
    if (!map || navigation == nullptr)
        return;
    // The board goes in before getScores, whose query is for that board. perform passes objects,
    // hence the id wrapped in a String.
    if (map->respondsTo(Selector::named("setLeaderboard:")))
        map->perform("setLeaderboard:", String::make(mLeaderboard ? mLeaderboard->resourceId() : std::string()).get());
    navigation->pushViewController(map.get(), true);
    if (map->respondsTo(Selector::named("getScores")))
        map->perform("getScores");
}

void VRHighScoreController::downloadBlobForHighScore(VRHighScore* highScore)
{
    // Returning before the loading screen goes up matters: only the two reply handlers below take
    // it down again.
    if (highScore == nullptr || !highScore->hasBlob())
        return;
    showLoadingScreen();
    VRHighScoreService::downloadBlobForHighScore(*highScore, VRDelegate(this, Selector::named("onBlobDownloadedForHighScore:")),
                                                 VRDelegate(this, Selector::named("onBlobFailedDownloading")));
}

void VRHighScoreController::onBlobDownloadedForHighScore(Object* highScore)
{
    // Comes before the checks, so the loading screen also goes away when there is no game delegate
    // to tell.
    hideLoadingScreen();
    auto* score = dynamic_cast<VRHighScore*>(highScore);
    Object* game = VudaRovod::getDelegate();
    const Selector downloaded = Selector::named("userDownloadedBlob:forHighScore:");
    if (score == nullptr || game == nullptr || !game->respondsTo(downloaded))
        return;
    // Stays null if the score came back without data; the game is still told, with a null blob.
    Ref<Object> blob;
    if (score->m_blob)
        blob = makeRef<Data>(*score->m_blob);
    game->perform(downloaded, blob.get(), score);
}

void VRHighScoreController::onBlobFailedDownloading()
{
    // The counterpart of the success handler: the screen comes down first, then the alert tells
    // the player.
    hideLoadingScreen();
    showAlert(kBlobErrorTitle, kBlobErrorMessage, "OK");
}

void VRHighScoreController::showAlert(const std::string& title, const std::string& message, const std::string& button)
{
    mLastAlert = VRPageAlert::show(*this, title, message, button);
}

namespace {
// Defines the class during static initialisation, so it can be found by name as
// VRProfileController is above.
const bool s_bVRHighScoreControllerRegistered = (VRHighScoreController::staticClass(), true);
} // namespace
