// Single-resource pages.
#include "ControllerHelpers/VRTableSingleControllerHelper.h"

#include "Common/VRLog.h"
#include "ControllerHelpers/VRTableSectionCellDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Services/Bases/VRService.h"

#include "objects/ClassDefinition.h"

using namespace platform;
using namespace platform::ui;

// Fetches one resource by its id and lays it out as table sections. The opener sets the id,
// doIndexActionOnSuccess asks the service for that object, and _onDataLoaded hands the first
// object of the result to tableSectionDescriptionsForResource, which a derived page overrides. The
// row lookups then read the cell name and the resource from the same description object. The id
// has to be set before the request, because it is read at that moment.
const ClassInfo& VRTableSingleControllerHelper::staticClass()
{
    return defineClassOnce<VRTableSingleControllerHelper, VRTableControllerHelper>(
        "VRTableSingleControllerHelper", [](ClassInfo& cls) {
            cls.addAction(Selector::named("setResourceId:"), [](Object& self, Object* value, Object*) {
                auto* page = dynamic_cast<VRTableSingleControllerHelper*>(&self);
                auto* text = dynamic_cast<String*>(value);
                // A null value or one that is not a string resets the id to empty instead of
                // keeping the former one.
                if (page != nullptr)
                    page->setResourceId(text != nullptr ? text->value() : std::string());
                return Ref<Object>();
            });
            // Openers by name (a link, a notice) may give the id.
            VRControllerLoader::registerParameterSetter(cls, "setResourceId:");
        });
}

VRTableControllerHelper::Sections VRTableSingleControllerHelper::tableSectionDescriptionsForResource(Object*)
{
    forgotToOverride("tableSectionDescriptionsForResource:");
    return {};
}

void VRTableSingleControllerHelper::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // When the page names no service, nothing is requested and neither delegate is called from
    // here.
    if (const ClassInfo* service = getService())
        VRService::requestShow(*service, mResourceId, onSuccess, onFailure);
}

std::string VRTableSingleControllerHelper::getCellControllerNameFromSection(const Objects& objects, size_t row)
{
    // A row past the end and an object of another class both end as null, so one test below covers
    // the two cases.
    const auto* description = row < objects.size() ? dynamic_cast<VRTableSectionCellDescription*>(objects[row].get()) : nullptr;
    if (description == nullptr) {
        VRLog("Row %d of %s has no cell description", static_cast<int>(row), classInfo().name().c_str());
        return "";
    }
    return description->controllerName();
}

Ref<Object> VRTableSingleControllerHelper::getResourceFromSection(const Objects& objects, size_t row)
{
    const auto* description = row < objects.size() ? dynamic_cast<VRTableSectionCellDescription*>(objects[row].get()) : nullptr;
    return Ref<Object>(description != nullptr ? description->resource() : nullptr);
}

void VRTableSingleControllerHelper::_onDataLoaded(VRPaginatedSeries* result, bool)
{
    // A null result and an empty one are treated alike: the sections are unset, not set to an
    // empty list.
    if (result == nullptr || result->count() == 0)
        setSections(std::nullopt);
    else
        setSections(tableSectionDescriptionsForResource(result->objectAtIndex(0)));
    // The sections are replaced before the reload, so the table asks for its rows from the new
    // ones.
    if (TableView* table = tableView())
        table->reloadData();
}

namespace {
// Registered before main: pages made by name derive from the class.
const bool s_bVRTableSingleControllerHelperRegistered = (VRTableSingleControllerHelper::staticClass(), true);
} // namespace
