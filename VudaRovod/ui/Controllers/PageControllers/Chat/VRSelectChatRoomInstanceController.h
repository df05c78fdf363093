// The instances of one room definition ("SelectChatRoomInstance"), as the definition list
// fetched them: no request of its own. A row joins its room.
#pragma once

#include "PageControllers/Chat/VRChatRoomChooser.h"

#include "VRPaginatedSeries.h"

class VRSelectChatRoomInstanceController : public VRChatRoomChooser {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNoInstances = "There are no available chat room instances";

    VRSelectChatRoomInstanceController() = default;

    VRPaginatedSeries* preLoadedChatRoomInstances() const { return mPreLoadedChatRoomInstances.get(); }
    void setPreLoadedChatRoomInstances(VRPaginatedSeries* instances) { mPreLoadedChatRoomInstances.reset(instances); }

    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    // The instances already fetched, handed to the success delegate at once.
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getNoDataFoundMessage() override { return kNoInstances; }
    std::string getTableHeaderControllerName() override { return ""; }
    void onTableHeaderCreated(platform::ui::ViewController*) override {}
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

private:
    platform::Ref<VRPaginatedSeries> mPreLoadedChatRoomInstances;
};
