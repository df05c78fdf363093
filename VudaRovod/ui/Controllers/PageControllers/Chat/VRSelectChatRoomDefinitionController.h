// The chat rooms ("SelectChatRoomDefinition"): the room definitions of the kinds its opener asked
// for (global, developer, application), the room last visited on top under "Last Visited Room"
// (one row, replaced on each return, never repeated). A definition with one instance goes
// straight into that room; with several, their list shows without a second request; with none,
// or when they cannot be loaded, a dead end says so. The instance list is titled with the room.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"
#include "PageControllers/Chat/VRChatRoomChooser.h"

class VRSelectChatRoomDefinitionController : public VRChatRoomChooser, public VRProfileFrame {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kLastVisitedRoomTitle = "Last Visited Room";
    static constexpr const char* kNoRooms = "There are no available chat rooms";
    static constexpr const char* kRoomsFailed = "An error occurred when trying to download available rooms. Please try again.";

    VRSelectChatRoomDefinitionController() = default;

    bool includeGlobalRooms() const { return mIncludeGlobalRooms; }
    bool includeDeveloperRooms() const { return mIncludeDeveloperRooms; }
    bool includeApplicationRooms() const { return mIncludeApplicationRooms; }
    void setIncludeGlobalRooms(bool b) { mIncludeGlobalRooms = b; }
    void setIncludeDeveloperRooms(bool b) { mIncludeDeveloperRooms = b; }
    void setIncludeApplicationRooms(bool b) { mIncludeApplicationRooms = b; }

    void onLoadedInstances(platform::Object* reply);
    void onFailedLoadingInstances();

    // The last visited room goes on top, then the table reloads.
    void viewWillAppear(bool bAnimated) override;
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getNoDataFoundMessage() override { return kNoRooms; }
    bool usePlainTableSectionHeaders() override { return true; }
    std::string getTableHeaderControllerName() override { return ""; }
    void onTableHeaderCreated(platform::ui::ViewController*) override {}
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

private:
    void showLastVisitedRoom();

    platform::Ref<VRChatRoomDefinition> mChosenDefinition;  // the row whose instances are asked for
    bool mIncludeGlobalRooms = false;
    bool mIncludeDeveloperRooms = false;
    bool mIncludeApplicationRooms = false;
};
