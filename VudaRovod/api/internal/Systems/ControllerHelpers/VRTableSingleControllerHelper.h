// A page showing one resource fetched by its id, laid out in sections the page describes: their
// pages hold VRTableSectionCellDescription objects, each a cell name with its resource.
#pragma once

#include "ControllerHelpers/VRTableControllerHelper.h"

#include <string>

class VRTableSingleControllerHelper : public VRTableControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRTableSingleControllerHelper() = default;

    // The id of the resource to show (the opener sets it).
    const std::string& resourceId() const { return mResourceId; }
    void setResourceId(std::string resourceId) { mResourceId = std::move(resourceId); }

    // Must be filled: the page's sections for the fetched resource.
    virtual Sections tableSectionDescriptionsForResource(platform::Object* resource);

    // The service's show request for the resource id.
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    // A row's cell name and resource are its description's.
    std::string getCellControllerNameFromSection(const Objects& objects, size_t row) override;
    platform::Ref<platform::Object> getResourceFromSection(const Objects& objects, size_t row) override;
    // No sections for an empty result, else the page's sections for its first object; the table
    // is reloaded as it is (no leading or trailing names are asked for).
    void _onDataLoaded(VRPaginatedSeries* result, bool isIncremental) override;

private:
    std::string mResourceId;
};
