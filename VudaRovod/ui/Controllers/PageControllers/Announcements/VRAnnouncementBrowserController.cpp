// The announcement list.
#include "PageControllers/Announcements/VRAnnouncementBrowserController.h"

#include "PageControllers/Announcements/VRAnnouncementDetailController.h"

#include "Announcement/VRAnnouncement.h"
#include "Announcement/VRAnnouncementService.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

// Shows the announcements page and opens a detail page for a tapped row. The class action and the
// tap handler both go through page loaders, while otherGameId decides which service call fills the
// list. The same test runs again when the reply arrives, so the request and the bookkeeping for
// the player follow one rule. latestDate reduces a reply to the single date that is stored.
const ClassInfo& VRAnnouncementBrowserController::staticClass()
{
    return defineClassOnce<VRAnnouncementBrowserController, VRTableSequenceControllerHelper>(
        "VRAnnouncementBrowserController", [](ClassInfo& cls) {
            cls.addClassAction(Selector::named("announcementBrowser"), [](const ClassInfo&, Object*, Object*) {
                return Ref<Object>(announcementBrowser());
            });
        });
}

Ref<VRAnnouncementBrowserController> VRAnnouncementBrowserController::announcementBrowser()
{
    Ref<ViewController> loaded = VRControllerLoader::load("AnnouncementBrowser", nullptr);
    // The cast gives a null reference when the loaded controller is of another class, so callers
    // must test the result.
    return Ref<VRAnnouncementBrowserController>(dynamic_cast<VRAnnouncementBrowserController*>(loaded.get()));
}

// Walks the series and calls itself for a section's page, so nesting may be of any depth. A
// section without a page, an undated announcement and any other object add nothing. For dates 100,
// then a section holding 300 and 200, the inner call returns 300 and that replaces 100.
std::optional<double> VRAnnouncementBrowserController::latestDate(const VRPaginatedSeries& series)
{
    std::optional<double> latest;
    for (const Ref<Object>& object : series) {
        std::optional<double> date;
        if (const auto* announcement = dynamic_cast<const VRAnnouncement*>(object.get()))
            date = announcement->m_date;
        else if (const auto* section = dynamic_cast<const VRTableSectionDescription*>(object.get()))
            date = section->page() != nullptr ? latestDate(*section->page()) : std::nullopt;
        if (date && (!latest || *date > *latest))
            latest = date;
    }
    return latest;
}

void VRAnnouncementBrowserController::viewWillAppear(bool bAnimated)
{
    setTitle(kTitle);
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
}

const ClassInfo* VRAnnouncementBrowserController::getService()
{
    return &VRAnnouncementService::staticClass();
}

void VRAnnouncementBrowserController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRAnnouncement::staticClass(), "ForumThread");
}

// No value means the running game, which covers both a page without a game and a page whose game
// has the running application's id.
std::optional<std::string> VRAnnouncementBrowserController::otherGameId() const
{
    const auto* game = dynamic_cast<const VRResource*>(getPageContextGame());
    if (game == nullptr || game->resourceId() == VudaRovod::clientApplicationId().value_or(""))
        return std::nullopt;
    return game->resourceId();
}

void VRAnnouncementBrowserController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    if (const std::optional<std::string> other = otherGameId())
        VRAnnouncementService::recentAnnouncementsForApplication(*other, onSuccess, onFailure);
    else
        VRAnnouncementService::getIndex(onSuccess, onFailure);
}

void VRAnnouncementBrowserController::onResourcesDownloaded(VRPaginatedSeries* series)
{
    // Another game's reply must not touch the player's stored date or read marks.
    if (otherGameId())
        return;
    // An empty, null or undated reply keeps the date stored earlier, but the announcements are
    // still marked as read below.
    if (series != nullptr && series->count() > 0)
        if (const std::optional<double> latest = latestDate(*series))
            VudaRovod::setLastAnnouncementDateForLocalUser(*latest);
    VRAnnouncementService::markAllAnnouncementsAsRead();
}

void VRAnnouncementBrowserController::onCellWasClicked(Object* resource, IndexPath)
{
    auto* announcement = dynamic_cast<VRAnnouncement*>(resource);
    NavigationController* navigation = navigationController();
    if (announcement == nullptr || navigation == nullptr)
        return;
    // The detail page is null when its loader yields another class, and then nothing is pushed.
    if (Ref<VRAnnouncementDetailController> detail = VRAnnouncementDetailController::announcementDetail(announcement))
        navigation->pushViewController(detail.get(), true);
}

namespace {
// Registered before main: the fan club opens it by name.
const bool s_bVRAnnouncementBrowserControllerRegistered = (VRAnnouncementBrowserController::staticClass(), true);
} // namespace
