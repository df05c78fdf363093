// The leaderboards list.
#include "PageControllers/GameLists/VRLeaderboardController.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Leaderboard/VRLeaderboard.h"
#include "Leaderboard/VRLeaderboardService.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows a game's leaderboards as titled rows and opens the scores of the one tapped. The game
// comes in as a profile info object, which supplies the id for the request, the name for the empty
// message and the context handed on to the scores page. Before each request the controller
// compares the current comparison state with the one it last noted and rebuilds its resource map
// if that has changed. Both classes are defined before main, so they can be found by name.
const ClassInfo& VRLeaderboardCell::staticClass()
{
    return defineClassOnce<VRLeaderboardCell, VRTableCellHelper>("VRLeaderboardCell", [](ClassInfo& cls) {
        cls.action<&VRLeaderboardCell::setLeaderboardIcon>("setLeaderboardIcon:");
        cls.action<&VRLeaderboardCell::setTitleLabel>("setTitleLabel:");
    });
}

// A board without a name clears the title, so no earlier row's text stays behind. Any other
// resource leaves the row as it was.
void VRLeaderboardCell::onResourceChanged(Object* resource)
{
    if (const auto* board = dynamic_cast<const VRLeaderboard*>(resource))
        if (mTitleLabel)
            mTitleLabel->setText(board->m_sName.value_or(""));
}

const ClassInfo& VRLeaderboardController::staticClass()
{
    return defineClassOnce<VRLeaderboardController, VRTableSequenceControllerHelper>(
        "VRLeaderboardController", [](ClassInfo& cls) {
            cls.action<&VRLeaderboardController::setGameProfileInfo>("setGameProfileInfo:");
        });
}

// The info is stored as a plain object, so the type is checked at each use. The result is null
// when nothing or something else was set, and the callers allow for that.
VRGameProfilePageInfo* VRLeaderboardController::gameProfileInfo() const
{
    return dynamic_cast<VRGameProfilePageInfo*>(mGameProfileInfo.get());
}

const ClassInfo* VRLeaderboardController::getService()
{
    return &VRLeaderboardService::staticClass();
}

void VRLeaderboardController::populateResourceMap(VRResourceControllerMap& map)
{
    ++mResourceMapBuilds;
    map.addResource(VRLeaderboard::staticClass(), "Leaderboard");
}

void VRLeaderboardController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    const auto* compared = dynamic_cast<const VRResource*>(getPageComparisonUser());
    // Only a switch between comparing and not comparing rebuilds the map: from nobody to one
    // player does, from that player to another does not, and back to nobody does again. It happens
    // before the request, so the map is current when the boards arrive.
    if ((compared != nullptr) != mIsComparison) {
        mIsComparison = compared != nullptr;
        rebuildResourceMap();
    }
    // Without profile info the request still goes out, with no game id.
    const VRGameProfilePageInfo* info = gameProfileInfo();
    VRLeaderboardService::getLeaderboardsForApplication(
        info != nullptr ? std::optional<std::string>(info->resourceId()) : std::nullopt,
        compared != nullptr ? std::optional<std::string>(compared->resourceId()) : std::nullopt, onSuccess, onFailure);
}

std::string VRLeaderboardController::getNoDataFoundMessage()
{
    const VRGameProfilePageInfo* info = gameProfileInfo();
    return "There are no leaderboards for " + (info != nullptr ? info->m_sName.value_or("") : std::string());
}

void VRLeaderboardController::onCellWasClicked(Object* resource, IndexPath)
{
    auto* board = dynamic_cast<VRLeaderboard*>(resource);
    NavigationController* navigation = navigationController();
    if (board == nullptr || navigation == nullptr)
        return;
    Ref<ViewController> scores = VRControllerLoader::load("HighScore", nullptr);
    if (!scores)
        return;
    // The scores page is loaded by name, so its class is unknown here; each selector is checked
    // before it is performed.
    if (scores->respondsTo(Selector::named("setLeaderboard:")))
        scores->perform("setLeaderboard:", board);
    if (scores->respondsTo(Selector::named("setGameProfileInfo:")))
        scores->perform("setGameProfileInfo:", mGameProfileInfo.get());
    // Pushed last, so the page already has its leaderboard and game when it comes on screen.
    navigation->pushViewController(scores.get(), true);
}

namespace {
// Registered before main: loaded as "Leaderboard", page and row.
const bool s_bVRLeaderboardControllerRegistered = (VRLeaderboardController::staticClass(), VRLeaderboardCell::staticClass(), true);
} // namespace
