// The game's announcements ("AnnouncementBrowser", titled "Announcements") as thread rows,
// refreshed each time it shows. Opened for the running game it records the newest
// announcement's date for the player (the latest across every section of the reply) and marks
// all announcements read; for another game it asks for that game's and records nothing.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

#include <optional>

class VRAnnouncementBrowserController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Announcements";
    static constexpr const char* kNoAnnouncements = "There are no announcements";

    VRAnnouncementBrowserController() = default;

    // Loads "AnnouncementBrowser".
    static platform::Ref<VRAnnouncementBrowserController> announcementBrowser();
    // The latest date (seconds since 1970) of the announcements of a reply, in its objects and in
    // the pages of its sections; none when no announcement has a date.
    static std::optional<double> latestDate(const VRPaginatedSeries& series);

    void viewWillAppear(bool bAnimated) override;
    bool shouldAlwaysRefreshWhenShown() override { return true; }
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void onResourcesDownloaded(VRPaginatedSeries* series) override;
    std::string getNoDataFoundMessage() override { return kNoAnnouncements; }
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

private:
    // The id of the page's game when it is another game than the running one.
    std::optional<std::string> otherGameId() const;
};
