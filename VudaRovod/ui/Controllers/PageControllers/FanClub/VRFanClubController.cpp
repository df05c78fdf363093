// The fan club.
#include "PageControllers/FanClub/VRFanClubController.h"

#include "PageControllers/Forums/VRForumThreadListController.h"

#include "Announcement/VRAnnouncementService.h"
#include "ClientApplication/VRClientApplicationService.h"
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Forums/VRForumTopic.h"
#include "ImageManagement/VRImageLoader.h"
#include "Session/VRByName.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

using namespace platform;
using namespace platform::ui;

// Builds the fan club's menu as one section of static cells and opens what the tapped cell names.
// Each cell carries either the name of a controller to load or a selector to perform on the page,
// and onCellWasClicked reads these back from the cell, so no row number has a fixed meaning. The
// pages opened go through push(). contextGame() supplies the game for the viewed report, the
// announcement badge and the suggestions topic.
const ClassInfo& VRFanClubCell::staticClass()
{
    return defineClassOnce<VRFanClubCell, VRTableCellHelper>("VRFanClubCell", [](ClassInfo& cls) {
        cls.action<&VRFanClubCell::setIconView>("setIconView:");
        cls.action<&VRFanClubCell::setTitleLabel>("setTitleLabel:");
        cls.action<&VRFanClubCell::setBadgeView>("setBadgeView:");
    });
}

Ref<VRFanClubCell> VRFanClubCell::loadFor(VRTableControllerHelper& page, const std::string& title, const std::string& iconName)
{
    Ref<TableViewCell> loaded = page.loadCell("FanClub");
    Ref<VRFanClubCell> cell(dynamic_cast<VRFanClubCell*>(loaded.get()));
    // Null when nothing was loaded or the cell is of another class; createCell passes the null on
    // and the row is left out.
    if (!cell)
        return nullptr;
    if (cell->titleLabel() != nullptr)
        cell->titleLabel()->setText(title);
    // An empty icon name clears the image.
    if (cell->iconView() != nullptr)
        cell->iconView()->setImage(iconName.empty() ? nullptr : VRImageLoader::loadImage(iconName));
    return cell;
}

void VRFanClubCell::awakeFromNib()
{
    VRTableCellHelper::awakeFromNib();
    // A badge already connected through setBadgeView: is kept with its own frame.
    if (mBadgeView)
        return;
    mBadgeView = VRBadgeView::redBadge();
    const Size size = mBadgeView->frame().size;
    const Rect cell = bounds();
    // Centred vertically, 12 points from the right edge. In a cell of 320 by 44, a badge of 30 by
    // 20 lands at x 320 - 30 - 12 = 278 and y (44 - 20) / 2 = 12.
    mBadgeView->setFrame({cell.size.width - size.width - 12, (cell.size.height - size.height) / 2, size.width, size.height});
    // The left margin takes up a change of the cell's width, so the 12 points on the right stay.
    mBadgeView->setAutoresizingMask(FlexibleLeftMargin);
    mBadgeView->setValue(0);
    addSubview(mBadgeView.get());
}

const ClassInfo& VRFanClubController::staticClass()
{
    return defineClassOnce<VRFanClubController, VRTableStaticControllerHelper>(
        "VRFanClubController", [](ClassInfo& cls) {
            // These names must match the selectors that buildTableSectionDescriptions stores in
            // the cells, as a tap performs them by name.
            cls.action<&VRFanClubController::inviteFriends>("inviteFriends");
            cls.action<&VRFanClubController::createSuggestionBrowser>("createSuggestionBrowser");
            cls.action<&VRFanClubController::createDeveloperRecommendationsBrowser>("createDeveloperRecommendationsBrowser");
        });
}

Ref<VRFanClubCell> VRFanClubController::createCell(const std::string& title, const std::string& iconName,
                                                   const std::string& controllerName, const std::string& selector)
{
    Ref<VRFanClubCell> cell = VRFanClubCell::loadFor(*this, title, iconName);
    if (!cell)
        return nullptr;
    cell->setControllerName(controllerName);
    cell->setCreateControllerSelector(selector);
    return cell;
}

Object* VRFanClubController::contextGame()
{
    if (Object* game = getPageContextGame())
        return game;
    // Opened outside a game's pages: the running game's club.
    mRunningGame = VudaRovod::localGameProfileInfo();
    // The member keeps the game alive behind the bare pointer returned. A later call can replace
    // it, so the pointer should not be kept from one call to the next.
    return mRunningGame.get();
}

VRTableControllerHelper::Sections VRFanClubController::buildTableSectionDescriptions()
{
    Objects cells;
    // A cell that failed to load is skipped and the rows below it close up.
    const auto add = [&](Ref<VRFanClubCell> cell) {
        if (cell)
            cells.emplace_back(cell);
    };
    add(createCell("Add Game as Favorite", "VRFanClubIconStar.png", "FavoriteThisGame", ""));
    const Ref<VRGameProfilePageInfo> local = VudaRovod::localGameProfileInfo();
    // This depends on the running game, even when the page was opened for another one. The row
    // shifts those after it: the announcements are row 2 with it and row 1 without.
    if (local && local->m_bHasiPurchase)
        add(createCell("Invite a Friend to Play", "VRFanClubIconSendInvite.png", "", "inviteFriends"));
    add(createCell("Developer Announcements", "VRFanClubIconDevAnnouncements.png", kAnnouncementBrowser, ""));
    add(createCell("Subscribe to Newsletter", "VRFanClubIconNewsLetter.png", "NewsLetter", ""));
    if (VudaRovod::allowUserGeneratedContent())
        add(createCell("Suggest a Feature", "VRFanClubIconIdea.png", "", "createSuggestionBrowser"));
    if (VudaRovod::appHasFeaturedApplication())
        add(createCell("More Games", "VRFanClubIconMoreGames.png", "", "createDeveloperRecommendationsBrowser"));
    return {VRTableSectionDescription::sectionWithTitle("", std::move(cells))};
}

void VRFanClubController::viewWillAppear(bool bAnimated)
{
    VRTableStaticControllerHelper::viewWillAppear(bAnimated);
    // The view is reported once in the life of the page, while the badge below is brought up to
    // date on each appearance.
    if (!mRegisteredView) {
        mRegisteredView = true;
        const auto* game = dynamic_cast<const VRResource*>(contextGame());
        // A context game that is missing or is no VRResource is reported without an id.
        VRClientApplicationService::viewedFanClub(game != nullptr ? std::optional<std::string>(game->resourceId()) : std::nullopt);
    }
    // The unread count is asked for without naming a game, so the badge is set only when the page
    // is about the local one.
    const auto* game = dynamic_cast<const VRGameProfilePageInfo*>(contextGame());
    if (!sections() || sections()->empty() || game == nullptr || !game->isLocalGameInfo())
        return;
    for (const Ref<Object>& object : sections()->front()->staticCells()) {
        auto* cell = dynamic_cast<VRFanClubCell*>(object.get());
        // Found by its controller name, since the optional invite row above it changes its index.
        if (cell != nullptr && cell->controllerName() == kAnnouncementBrowser) {
            if (cell->badgeView() != nullptr)
                cell->badgeView()->setValue(static_cast<int>(VRAnnouncementService::unreadAnnouncements()));
            break;
        }
    }
}

void VRFanClubController::onCellWasClicked(Object*, IndexPath indexPath)
{
    if (!sections() || sections()->empty() || indexPath.section != 0)
        return;
    const Objects& statics = sections()->front()->staticCells();
    // The row is signed, so a negative one is ruled out before the cast to size_t. With six cells,
    // rows 0 to 5 pass.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= statics.size())
        return;
    // The reference holds the cell through the action below, even if the sections were rebuilt
    // meanwhile.
    const Ref<VRFanClubCell> cell(dynamic_cast<VRFanClubCell*>(statics[static_cast<size_t>(indexPath.row)].get()));
    if (!cell)
        return;
    // The selector goes first: rows that have one were created with an empty controller name,
    // which could not be loaded.
    if (!cell->createControllerSelector().empty()) {
        perform(cell->createControllerSelector());
        // The action may end without a new page, as when push() is given null, so the row is not
        // left selected.
        if (TableView* table = tableView())
            table->deselectRow(indexPath, true);
        return;
    }
    Ref<ViewController> page = VRControllerLoader::load(cell->controllerName(), nullptr);
    push(page.get());
}

void VRFanClubController::push(ViewController* page)
{
    NavigationController* navigation = navigationController();
    // Both are checked here, so callers can pass the result of a load or a cast unchecked. Without
    // a navigation controller nothing opens.
    if (page != nullptr && navigation != nullptr)
        navigation->pushViewController(page, true);
}

void VRFanClubController::inviteFriends()
{
    // Reached by class and action name, without including its header. If the result is no view
    // controller, the cast gives null and push() does nothing.
    Ref<Object> page = VRByName::classAction("VRSelectFriendsToInviteController", "inviteController");
    push(dynamic_cast<ViewController*>(page.get()));
}

void VRFanClubController::createSuggestionBrowser()
{
    const auto* game = dynamic_cast<const VRGameProfilePageInfo*>(contextGame());
    // A context game without profile information gives no forum id, and the topic is then asked
    // for with nullopt.
    Ref<VRForumTopic> topic = VRForumTopic::suggestionsTopic(game != nullptr ? game->m_sSuggestionsForumId : std::nullopt);
    Ref<VRForumThreadListController> page = VRForumThreadListController::threadBrowser(topic.get());
    push(page.get());
}

void VRFanClubController::createDeveloperRecommendationsBrowser()
{
    Ref<ViewController> page = VRControllerLoader::load("PlayedGame", nullptr);
    // push() would accept null, but the calls below use the page first.
    if (!page)
        return;
    // perform() takes objects, so the number and the string are boxed. Both are set before the
    // push, so the page has them when it is shown.
    page->perform("setScope:", Number::fromInteger(2).get());
    page->perform("setTargetDiscoveryPageName:", String::make("developers_picks").get());
    page->setTitle("More Games");
    push(page.get());
}

namespace {
// Registered before main: the game's page opens the club by name, and its rows load as "FanClub".
const bool s_bVRFanClubControllerRegistered = (VRFanClubController::staticClass(), VRFanClubCell::staticClass(), true);
} // namespace
